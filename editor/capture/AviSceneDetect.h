// Scene detection over a captured video file: the frames from a first to a last one go through
// the detector, and the frames that start a scene are collected. Files in the box's own formats
// are read raw, their samples straight from the coded lines; any other file is decoded.
#pragma once
#include <afxwin.h>

#include <atomic>

#include "capture/SceneDetect.h"
#include "model/RefPtr.h"
#include "shell/SmallDialogs.h"

class MediaFile;

class AviSceneDetect : public SceneDetect {
public:
    // A frame that cannot be decoded is tried this often before it is skipped.
    enum { kMaxFrameTries = 3 };

    explicit AviSceneDetect(const CString& name);
    ~AviSceneDetect() override;

    void SetStart(int frame);
    void SetEnd(int frame);
    int GetStart() const { return m_nFirst; }
    int GetFramesToExamine() const { return m_nFrames; }
    // The detection loop, on the progress dialog's worker; posts the end to the dialog.
    void Run(ProgressDlg* dialog);
    // From the user-interface thread: the loop stops before its next frame.
    void Cancel() { m_bCancel.store(1); }
    BOOL IsCancelled() const { return m_bCancel.load() != 0; }
    // One frame: the cut it decided (a file frame), -1 for none, 0 when nothing was processed.
    int ProcessNextFrame();

    // File frames that start a scene, in order.
    const CDWordArray& GetCuts() const { return m_cuts; }
    // Frames that could not be decoded and were passed over as a repeat of the frame before.
    int GetSkippedFrames() const { return m_nSkipped; }

private:
    CString m_name;
    RefPtr<MediaFile> m_media;
    RECT m_frameRect = {};
    CDWordArray m_cuts;
    int m_nFrames = 0;
    std::atomic<int> m_bCancel{0};
    int m_nFirst = 0;
    int m_nLast = 0;
    int m_nFailures = 0;  // tries of the frame now due
    int m_nSkipped = 0;
};

// Runs a detector in a progress dialog.
class AviSceneDetectCallback : public ProgressDlgCallback {
public:
    explicit AviSceneDetectCallback(AviSceneDetect* detect) : m_pDetect(detect) {}
    void Run(ProgressDlg* dialog) override { m_pDetect->Run(dialog); }
    void Cancel(ProgressDlg*) override { m_pDetect->Cancel(); }

private:
    AviSceneDetect* m_pDetect;
};
