// The toolbox's frame grabber panel (dialog template 1016): grabs a still picture through the box,
// either from the source deck as it runs (or, paused, the frame at the deck's position) or the
// movie's frame under the player, fetched from the scene's source tape. It shows the picture and
// inserts it into the movie or saves it as a picture file. The source deck's panel sits in it.
#pragma once
#include <atomic>

#include "model/Timecode.h"

#include "output/SmallCamcorder.h"
#include "shell/DibButton.h"
#include "shell/SmallDialogs.h"
#include "views/FrameGrab.h"
#include "views/Tool.h"

class Clip;
class SourceTape;
class TapeMaker;

// Winds the source tape to a frame for the movie-frame grab: re-synchronises the tape, then plays
// from the position with the video in step; the dialog ends when it is done.
class TapeSeekCallback : public ProgressDlgCallback {
public:
    TapeSeekCallback(TapeMaker* maker, SourceTape* tape, Timecode position)
        : m_pMaker(maker), m_pTape(tape), m_position(position) {}
    void Run(ProgressDlg* dialog) override;
    void Cancel(ProgressDlg* dialog) override;
    BOOL Succeeded() const { return m_bSucceeded.load(); }

private:
    TapeMaker* m_pMaker;
    SourceTape* m_pTape;
    Timecode m_position;
    std::atomic<BOOL> m_bSucceeded{FALSE};
};

class FrameGrabberTool : public Tool {
    DECLARE_DYNAMIC(FrameGrabberTool)
public:
    enum { IDD = 1016, idGrab = 1878, idInsert = FrameGrab::kInsertCommand, idSave = FrameGrab::kSaveCommand,
           idPicture = 1886, idSourceDeck = 1883, idMovieScene = 1884, idLabel = 1885, idReduceFlicker = 1957 };
    enum { sourceDeck = 0, sourceMovie = 1 };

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

    int GetGrabberSource() const { return m_grabberSource; }
    // The movie's scene under the player, with the movie-frame source; null otherwise.
    Clip* GetMovieClip() const { return m_pMovieClip; }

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
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg void OnReduceFlicker();
    afx_msg void OnSourceDeck();
    afx_msg void OnMovieScene();
    DECLARE_MESSAGE_MAP()

    void ChangeSource(int source);
    // Fetches the movie's frame under the player from its scene's source tape.
    void GrabMovieFrameFromTape();
    // The picture of a grab: 24 bits, the "Video height" high and 4:3 wide.
    static RefPtr<Dib> MakeGrabPicture();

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
    XButton m_sourceDeckButton;
    XButton m_movieSceneButton;
    XButton m_reduceFlickerButton;
    CStatic m_label;
    int m_grabberSource = sourceDeck;
    int m_reduceFlicker = 0;
    Clip* m_pMovieClip = NULL;
    int m_active = 0;
    std::atomic<int> m_previewState{previewNone};
    CWinThread* m_pPreviewThread = NULL;
    CWnd* m_pStillView = NULL;
    Dib* m_pStillPicture = NULL;
};
