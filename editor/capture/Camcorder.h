// The camcorder panel: the upper half of the capture window. It drives the source deck, shows its
// state, counter and timecode indicator with turning reels, and runs the capture of a source
// tape: the capture settings, positioning the tape (rewinding it when needed), building the capture
// graph, starting at the right tape position, watching the capture on a 100 ms timer and stopping
// it on the user's word, the time limit, a stopped deck, a disk running low or a write the drive
// refuses.
#pragma once
#include <afxwin.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "model/Dib.h"
#include "model/Timecode.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class Capturer;
class Deck;

class Camcorder : public TDialog {
public:
    enum { IDD = 812, kTimer = 3039, kReelImages = 30, kButtonCount = 10, kPositionLimit = 252000 };
    enum State { stateIdle = 0, statePreviewing = 1, stateStarting = 2, stateCapturing = 3, stateFinished = 4,
                 stateRewinding = 5, stateSeeking = 6, stateAtStart = 7 };
    enum { idPlay = 1215, idPause = 1216, idFastForward = 1217, idRewind = 1218, idCommand16 = 1219,
           idCommand14 = 1220, idCommand21 = 1221, idRecord = 1222, idStopCapture = 1223, idDeckStop = 1224 };

    explicit Camcorder(CWnd* parent);
    ~Camcorder() override;

    static Camcorder* GetExisting();

    void Activate(BOOL show);
    void Show(BOOL show);
    void OnRecord();
    void OnStop();
    void StartCapture(BOOL fromTapeStart);
    void FinishCapture();
    void OnTimerTick();
    void SeekThread();
    void StartPreview();
    BOOL IsDiskLow();
    void AnimateReels(double speed);
    void UpdateTransportButtons();

    int GetCaptureState() const { return m_nCaptureState.load(); }
    Capturer* GetCapturer() const { return m_pCapturer; }
    const CString& GetCaptureFileName() const { return m_captureFileName; }
    Timecode GetCaptureStart() const { return m_captureStart; }
    BOOL IsUsingTimecode() const { return m_bUsingTimecode; }
    int GetShownDeckState() const { return m_nShownDeckState; }
    const CString& GetCounterText() const { return m_lastCounterText; }
    int GetReelFrame() const { return m_nShownReelFrame; }
    double GetReelPosition() const { return m_dReelPosition; }
    UINT_PTR GetTimerId() const { return m_nTimer; }
    DibButton& GetButton(UINT id);
    // The status text the seek thread left for the UI thread (applied at the next tick).
    CString TakePendingStatus(BOOL* has);
    // Waits for a running seek thread to end (the panel's end and tests).
    void JoinSeekThread();
    // Stop at the counter data's capacity even without a time limit.
    static BOOL CounterDataFull();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnTimer(UINT id);
    afx_msg void OnTransport(UINT id);
    afx_msg void OnRecordButton() { OnRecord(); }
    afx_msg void OnStopButton() { OnStop(); }
    afx_msg void OnDeckStop() { OnTransport(idDeckStop); }
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    void SendCommand(int command);
    int PollDeck();
    void DrawDeckState(int state);
    void DrawCounter(int position);
    void DrawTimecodeFlag();
    void ShowCaptureControls(BOOL capturing);
    void BeginCaptureFile();
    void SetStatus(const CString& text);
    void RestoreScreenSaver();
    Deck* SourceDeck(BOOL create);
    BOOL IsInfraredSource(Deck* deck) const;
    int DeckPosition();

    Dib m_background;
    Dib m_reels[kReelImages];
    std::atomic<int> m_nCaptureState{stateIdle};
    UINT_PTR m_nTimer = 0;
    int m_nShownDeckState = 0;
    int m_bShownTimecodeFlag = 0;
    BOOL m_bFromTapeStart = FALSE;
    Timecode m_captureStart;
    Capturer* m_pCapturer;
    CString m_lastCounterText;
    CString m_captureFileName;
    BOOL m_bReelsLoaded = FALSE;
    int m_nShownReelFrame = -1;
    double m_dReelPosition = 0;
    DWORD m_dwReelClock = 0;
    int m_nSavedScreenSaver = -1;
    int m_nStopCount = 0;
    DWORD m_dwStopSince = 0;
    BOOL m_bPreviewPaused = FALSE;
    Timecode m_tapeStartOffset;
    BOOL m_bUsingTimecode = FALSE;
    DWORD m_dwCaptureStartTime = 0;
    BOOL m_bRewindConfirming = FALSE;  // the infrared rewind dialog is open
    DibButton m_buttons[kButtonCount];

    std::thread m_seekThread;
    std::atomic<int> m_bSeekFailed{0};
    std::mutex m_statusLock;
    CString m_pendingStatus;
    BOOL m_bStatusPending = FALSE;
};

Camcorder* GetCamcorder();
