// A make-movie panel of the make-movie window: the tape panel or the file panel. The base has the
// three transport buttons (make, stop, pause), the state of the run (0 making, 1 paused, 2 idle,
// 3 rendering sound first) and the rendering of CD and MIDI clips into wave files before a run:
// Prepare counts what needs rendering, RenderNextAudio is called every 100 ms while rendering and
// answers 0 once nothing is left.
#pragma once
#include <afxwin.h>

#include <memory>

#include "model/ClipList.h"
#include "model/Dib.h"
#include "output/AudioPreRender.h"
#include "model/MovieFormat.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"
#include "shell/DibButton.h"

class Clip;

// A transport button of the panels: its skin images carry the sign, and the caption in the
// program's language is painted beside it.
class ConformerButton : public DibButton {
public:
    // Creates the button from the skin images of the prefix at the point; FALSE without them.
    BOOL Create(LPCTSTR prefix, UINT caption, CPoint at, CWnd* parent, UINT id, int flags);
    void DrawCaptionBeside(LPCTSTR text);
};



class Conformer : public CWnd {
public:
    enum { stateMaking = 0, statePaused = 1, stateIdle = 2, stateRendering = 3 };
    enum { idMake = 1268, idPause = 1269, idStop = 1270 };
    // Kept for the callers that name the idle state by its old name.
    enum { stateReady = stateIdle };

    Conformer() = default;
    ~Conformer() override;

    // The panel's window, a hidden child placed over the make-movie window's panel area; 0 when
    // it cannot be made.
    virtual BOOL Create(UINT templateId, CWnd* parent);
    UINT GetTemplateId() const { return m_nTemplateId; }
    // Shows and enables, or hides, the panel; a shown panel points the player at the movie.
    virtual void Activate(bool show);
    bool IsActivated() const { return m_bActive; }

    virtual void OnMake() {}
    virtual void OnPause() {}
    virtual void OnCancel() {}
    virtual void OnOptions() {}
    // Command states: idle (state 2), busy (not 2), making (state 0); the options are off.
    virtual void UpdateIdleCommand(CCmdUI* ui) { ui->Enable(m_nState == stateIdle); }
    virtual void UpdateBusyCommand(CCmdUI* ui) { ui->Enable(m_nState != stateIdle); }
    virtual void UpdateMakingCommand(CCmdUI* ui) { ui->Enable(m_nState == stateMaking); }
    virtual void UpdateOptionsCommand(CCmdUI* ui) { ui->Enable(FALSE); }
    // The make-movie window's make command: only a panel that is idle makes.
    void UpdateMake(CCmdUI* ui) { ui->Enable(m_nState == stateIdle); }
    void UpdatePause(CCmdUI* ui) { UpdateMakingCommand(ui); }
    int GetState() const { return m_nState; }
    // Stores the state; the make button shows pushed while making, pause while paused.
    virtual void SetState(int state);

    // ---- rendering sound before a run ----
    // Keeps the list and the range to make (end 0: the list's length) and counts the frames of
    // the clips inside it that need their sound rendered; shows the progress bars.
    void Prepare(ClipList* list, Timecode start, Timecode end, bool cd, bool midi);
    // One step of rendering: 1 while a clip is being rendered, 0 when nothing is left (or a disc
    // is missing, which cancels the run, or a recording cannot start).
    int RenderNextAudio();
    void StopAudioRender();
    void EndProgress();
    Clip* FindClipToRender();
    BOOL NeedsAudioRender(Clip* clip);
    int GetTotalToRender() const { return m_nTotalToRender; }
    int GetFramesRendered() const { return m_nFramesRendered; }
    ClipList* GetClipList() const { return m_clipList; }
    Timecode GetMovieLength() const { return m_movieLength; }
    MovieFormat& GetFormat() { return m_format; }
    CButton& GetButton(UINT id);
    // Sets the text over the movie window's title bar (empty clears it).
    static void SetTitleBarText(const CString& text);
    // The windows a run keeps from the user, or gives back: the movie window, the make-movie
    // window's bar (the conformer window) and, with topBar, the main view's top bar. The panel
    // itself stays enabled, so that its stop button and Esc end the run.
    static void EnableMovieWindows(BOOL enable, BOOL topBar = FALSE);
    // Moves the movie's current position there without an undo step and scrolls the movie view
    // to show it; the keyboard stays where it was.
    static void ShowMoviePosition(Timecode position);
    // TRUE, after telling the user, when the current movie holds nothing to make: a run over an
    // empty movie would record or write nothing.
    static BOOL RefuseEmptyMovie();
    // Tool tips: the tool is the child control under the point, and its tip is the string of the
    // control's id while "Tool tips" is on; a control without a string has none.
    int OnToolHitTest(CPoint point, TOOLINFO* info) const override;

protected:
    // The transport buttons and their captions; the kinds add their own controls.
    virtual void CreateControls();
    void PlaceButton(CButton& button, UINT id, UINT caption, int x, int y, int w, int h, DWORD style = BS_PUSHBUTTON);
    // The panel's picture from the skin (its kind's background bitmap), painted under everything
    // the panel shows; beyond the picture the panel takes the colour of its edge.
    void LoadBackground(LPCTSTR name);
    void PaintBackground(CDC* dc);
    // The kinds' own drawing over the background.
    virtual void PaintOver(CDC*) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Esc in the panel is its stop, as in a dialog, while a run goes.
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnToolTipText(UINT, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()
    // A run has started: the stop button takes the keyboard when nothing enabled in the panel has
    // it, so that Esc reaches the panel whatever was disabled; a finished run gives it to make.
    void FocusStop();
    void FocusMake();

    UINT m_nTemplateId = 0;
    MovieFormat m_format;
    Timecode m_movieStart, m_movieEnd, m_movieLength;
    int m_nTotalToRender = 0;
    int m_nFramesRendered = 0;
    int m_nProgress = 0;
    int m_nState = stateIdle;
    std::unique_ptr<ClipSoundRecorder> m_pRecorder;
    CString m_workingFile;
    RefPtr<Clip> m_renderClip;
    bool m_bCd = false, m_bMidi = false;
    RefPtr<ClipList> m_clipList;
    ConformerButton m_make, m_stop, m_pause;
    bool m_bActive = false;
    Dib m_background;
    // The colour of the panel's face, and a brush of the panel's skin (its picture, then its face)
    // for the panel and the controls standing on it.
    COLORREF m_faceColour = 0;
    CBrush m_faceBrush;
};
