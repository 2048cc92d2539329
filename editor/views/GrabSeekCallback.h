// The job of the progress dialog that winds the source deck to a frame before a grab. It runs on
// the dialog's worker thread; the dialog's cancel button sets its cancel flag on the user-interface
// thread, and the deck driver reads that flag through GrabSeekAbortTest while it winds.
#pragma once
#include <atomic>

#include "model/Timecode.h"
#include "shell/SmallDialogs.h"

class GrabSeekCallback : public ProgressDlgCallback {
public:
    explicit GrabSeekCallback(Timecode target);
    ~GrabSeekCallback() override;

    // Hides the progress bar, winds an open source deck to the target and ends the dialog.
    void Run(ProgressDlg* dialog) override;
    void Cancel(ProgressDlg* dialog) override;

    int IsCancelled() const { return m_nCancel.load(); }
    // 1 when the deck reported the target reached.
    int SeekSucceeded() const { return m_nSeekResult.load(); }

    // The callback whose seek is running; null otherwise.
    static std::atomic<GrabSeekCallback*> s_pRunning;

    Timecode m_target;
    std::atomic<int> m_nCancel{0};
    std::atomic<int> m_nSeekResult{0};
};

// The deck's abort test while winding: the running callback's cancel flag, 0 when none runs.
int GrabSeekAbortTest(int number, int state);
