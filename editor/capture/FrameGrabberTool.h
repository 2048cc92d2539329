// The toolbox's frame grabber panel (dialog template 1016): grabs a still picture from the box's
// running input (or, with the source deck paused, the frame at the deck's position), shows it,
// and inserts it into the movie or saves it as a picture file. The source deck's panel sits in it.
#pragma once
#include <atomic>

#include "output/SmallCamcorder.h"
#include "shell/DibButton.h"
#include "shell/SmallDialogs.h"
#include "views/FrameGrab.h"
#include "views/Tool.h"

class FrameGrabberTool : public Tool {
    DECLARE_DYNAMIC(FrameGrabberTool)
public:
    enum { IDD = 1016, idGrab = 1878, idInsert = FrameGrab::kInsertCommand, idSave = FrameGrab::kSaveCommand,
           idPicture = 1886 };

    enum { previewNone = 0, previewRunning = 1, previewStopRequested = 2, previewStopped = 3 };

    explicit FrameGrabberTool(CWnd* parent = NULL);
    ~FrameGrabberTool() override;

    void Activate(bool activate, bool animated) override;
    // While active: insert and save are enabled, and the picture shown, only while a picture is held.
    // The live preview runs while the tool is shown and the player holds no graph.
    void Refresh() override;
    // Ends the preview and leaves its last picture in the player.
    void Stop() override;

    // Shows the box's running input in the player's still view from a worker thread.
    void StartPreviewThread();
    // Ends the preview worker and waits for it; with restore set the player shows the movie again.
    void StopPreviewThread(int restore);
    int GetPreviewState() const { return m_previewState.load(); }

    FrameGrab& GetGrab() { return m_grab; }
    // The source deck's panel inside the tool.
    SmallCamcorder* GetDeckPanel() { return m_pDeckPanel; }
    DibButton& GetButton(UINT id);
    PiconWnd& GetPicture() { return m_picture; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnGrab();
    afx_msg void OnInsertFrame();
    afx_msg void OnSaveFrame();
    DECLARE_MESSAGE_MAP()

    // Grabs the running input at once, or the paused deck's frame through a seek to its position.
    void GrabLive();

    static UINT PreviewThreadEntry(LPVOID tool);
    void PreviewThread();

    FrameGrab m_grab;
    SmallCamcorder* m_pDeckPanel = NULL;  // owned
    DibButton m_grabButton;
    DibButton m_insertButton;
    DibButton m_saveButton;
    PiconWnd m_picture;
    int m_active = 0;
    std::atomic<int> m_previewState{previewNone};
    CWinThread* m_pPreviewThread = NULL;
    CWnd* m_pStillView = NULL;
    Dib* m_pStillPicture = NULL;
};
