/*
 * Runs the frame grabber panel, with one FrameGrab object, m_grab, shared by the preview worker
 * and the grab commands. Refresh is the centre: it sets the buttons from the held picture and the
 * chosen source, and starts or stops the worker that shows the box's input. OnGrab stops that
 * worker first, since both would use the box and m_grab, then takes either the movie's frame
 * through a tape wind under a progress dialog or the deck's input directly. A failed grab leaves
 * m_grab.m_pPicture null, which is what keeps insert and save off.
 */
#include "capture/FrameGrabberTool.h"

#include <thread>

#include "capture/Scene.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "output/TapeMaker.h"
#include "shell/Fonts.h"
#include "shell/StringUtil.h"

#include "capture/HardwareManager.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"
#include "model/DibScale.h"
#include "output/Deck.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(FrameGrabberTool, Tool)

BEGIN_MESSAGE_MAP(FrameGrabberTool, Tool)
    ON_COMMAND(FrameGrabberTool::idGrab, FrameGrabberTool::OnGrab)
    ON_COMMAND(FrameGrabberTool::idInsert, FrameGrabberTool::OnInsertFrame)
    ON_COMMAND(FrameGrabberTool::idSave, FrameGrabberTool::OnSaveFrame)
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(FrameGrabberTool::idReduceFlicker, FrameGrabberTool::OnReduceFlicker)
    ON_BN_CLICKED(FrameGrabberTool::idSourceDeck, FrameGrabberTool::OnSourceDeck)
    ON_BN_CLICKED(FrameGrabberTool::idMovieScene, FrameGrabberTool::OnMovieScene)
END_MESSAGE_MAP()

namespace {

const UINT kGrabTitle = 50722, kWindingText = 50701;

// The tape maker of one movie-frame grab; the grab asks for the scene's tape itself.
class GrabTapeMaker : public TapeMaker {
public:
    using TapeMaker::TapeMaker;
    using TapeMaker::AskForSourceTape;
};

}  // namespace

// Winds the tape for the progress dialog. The done message is posted after a failure too, so that
// the dialog ends either way; the result has to be read from Succeeded(), which stays FALSE unless
// both steps worked. A null dialog is accepted and merely skips the window calls.
void TapeSeekCallback::Run(ProgressDlg* dialog) {
    HWND window = dialog ? dialog->m_hWnd : NULL;
    if (window)
        ::ShowWindow(::GetDlgItem(window, ProgressDlg::kProgressId), SW_HIDE);
    // Playing to the position is tried only after the tape has been recalibrated; if that fails,
    // m_bSucceeded keeps its initial FALSE.
    if (m_pMaker->RecalibrateTape(m_pTape, TRUE, TRUE))
        m_bSucceeded.store(m_pMaker->SourcePlayAndSync(m_pTape, m_position));
    if (window)
        ::PostMessageA(window, WM_PROGRESS_DONE, 0, 0);
}

// Passes the cancel on to the maker; GrabMovieFrameFromTape asks the maker afterwards whether it
// was cancelled, so no flag is kept here.
void TapeSeekCallback::Cancel(ProgressDlg*) { m_pMaker->Cancel(); }

FrameGrabberTool::FrameGrabberTool(CWnd* parent) : Tool(IDD, parent) {}

FrameGrabberTool::~FrameGrabberTool() {
    delete m_pDeckPanel;
    // The worker runs on this object's members, so it has to be finished before they go. With 0
    // the player and the movie are left alone.
    StopPreviewThread(0);
}

// An id other than insert or save gives the grab button, so the caller gets a valid reference for
// any id.
DibButton& FrameGrabberTool::GetButton(UINT id) {
    return id == idInsert ? m_insertButton : id == idSave ? m_saveButton : m_grabButton;
}

void FrameGrabberTool::DoDataExchange(CDataExchange* dx) {
    Tool::DoDataExchange(dx);
    DDX_Control(dx, idGrab, m_grabButton);
    DDX_Control(dx, idInsert, m_insertButton);
    DDX_Control(dx, idSave, m_saveButton);
    DDX_Control(dx, idPicture, m_picture);
    DDX_Control(dx, idSourceDeck, m_sourceDeckButton);
    DDX_Control(dx, idMovieScene, m_movieSceneButton);
    DDX_Control(dx, idReduceFlicker, m_reduceFlickerButton);
    DDX_Control(dx, idLabel, m_label);
}

BOOL FrameGrabberTool::OnInitDialog() {
    m_background.LoadResource("TOOL_FRAME_GRABBER_BGD");
    Tool::OnInitDialog();
    for (DibButton* button : {&m_grabButton, &m_insertButton, &m_saveButton})
        button->Initialize(2, 3);
    Settings* settings = GetSettings();
    // Anything but sourceMovie in the settings, or no settings at all, falls back to the deck.
    m_grabberSource = settings && settings->GetGrabberSource() == sourceMovie ? sourceMovie : sourceDeck;
    m_reduceFlicker = settings && settings->GetReduceFlicker() ? 1 : 0;
    m_reduceFlickerButton.SetCheck(m_reduceFlicker ? BST_CHECKED : BST_UNCHECKED);
    ScreenLayout* layout = GetScreenLayout();
    // Without a layout the panel stays unplaced, the picture gets no surface and m_pDeckPanel
    // stays null. Activate and OnGrab test for these before using them.
    if (!layout)
        return TRUE;
    Fonts* fonts = GetFonts();
    // Label and choices on the background; German texts are longer on the small screen.
    const bool german = settings && settings->GetLanguage() == "DE" && layout->GetScreenWidth() == 800;
    // The shifts apply only to German at a width of 800. A source choice whose rectangle starts at
    // x = 100 then stands at 105, and the flicker box with the same start at 86.
    struct Choice {
        XButton* button;
        const RECT* rect;
        int shift;
    } choices[] = {{&m_sourceDeckButton, layout->GetFrameGrabberToolRect6(), german ? 5 : 0},
                   {&m_movieSceneButton, layout->GetFrameGrabberToolRect7(), german ? 5 : 0},
                   {&m_reduceFlickerButton, layout->GetFrameGrabberToolRect8(), german ? -14 : 0}};
    for (const Choice& c : choices) {
        CRect r(*c.rect);
        r.OffsetRect(c.shift, 0);
        c.button->SetWindowPos(NULL, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        if (fonts)
            c.button->SetFont(fonts->GetArial14());
        // The rectangle handed over is the shifted one, so that the piece of background matches
        // where the button really stands.
        c.button->SetImage(r, m_background);
    }
    const RECT* label = layout->GetFrameGrabberToolControl1885Rect();
    m_label.SetWindowPos(NULL, label->left, label->top, label->right - label->left, label->bottom - label->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    if (fonts)
        m_label.SetFont(fonts->GetArial16());
    const RECT* picture = layout->GetFrameGrabberToolRect1();
    m_picture.CreateSurface(*picture);
    m_picture.Fill(RGB(0, 0, 0));
    m_picture.SetWindowPos(NULL, picture->left, picture->top, picture->right - picture->left,
                           picture->bottom - picture->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Moves and shows a control without resizing it: with SWP_NOSIZE the two zero sizes are
    // ignored, so the buttons keep the size they already have.
    auto moveTo = [](CWnd& control, const RECT* r) {
        control.SetWindowPos(NULL, r->left, r->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    moveTo(m_grabButton, layout->GetFrameGrabberToolRect3());
    moveTo(m_insertButton, layout->GetFrameGrabberToolRect4());
    moveTo(m_saveButton, layout->GetFrameGrabberToolRect5());
    // The deck panel: right-aligned in the row of its rectangle, its bottom on the first source
    // choice, over the tool's picture.
    m_pDeckPanel = new SmallCamcorder(this);
    // The panel is placed only if its window was made. The pointer is kept regardless and deleted
    // in the destructor.
    if (m_pDeckPanel->GetSafeHwnd()) {
        CRect panel;
        m_pDeckPanel->GetWindowRect(&panel);
        const RECT* row = layout->GetFrameGrabberToolRect2();
        const RECT* choices = layout->GetFrameGrabberToolRect6();
        // For example, a row ending at x = 300 and a panel 120 wide give a left edge of 180;
        // choices starting at y = 200 and a panel 80 high give a top of 120.
        m_pDeckPanel->SetWindowPos(NULL, row->right - panel.Width(), choices->top - panel.Height(), 0, 0,
                                   SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_pDeckPanel->PlaceOverParent(m_background);
    }
    return TRUE;
}

// Sets m_active before the base class runs, because Refresh does nothing while it is 0. Leaving
// the tool drops the held picture, ends the preview and closes the box, in that order.
void FrameGrabberTool::Activate(bool activate, bool animated) {
    m_active = activate ? 1 : 0;
    if (activate) {
        m_grab.m_lastSavedPath.Empty();
        // The deck's grabs need the box, not a player graph; the movie frame keeps the player.
        if (m_grabberSource == sourceDeck)
            if (Player* player = GetPlayer())
                player->ReleaseGraph();
    } else {
        m_grab.m_pPicture = NULL;
        // The worker grabs through the box, so it must have ended before CloseKestor. The 1 also
        // gives the player its movie picture back.
        StopPreviewThread(1);
        if (HardwareManager* hardware = GetHardwareManager())
            hardware->CloseKestor();
    }
    Tool::Activate(activate, animated);
    // The panel polls the deck only while the tool is active; it is null when OnInitDialog found
    // no layout.
    if (m_pDeckPanel)
        m_pDeckPanel->SetPollTimer(activate);
}

// Brings the controls and the preview into line with the current state. It may be called at any
// time and repeatedly: starting a running preview and stopping one that is not running both do
// nothing.
void FrameGrabberTool::Refresh() {
    if (!m_active || !GetSafeHwnd())
        return;
    Tool::Refresh();
    CheckRadioButton(idSourceDeck, idMovieScene, m_grabberSource == sourceMovie ? idMovieScene : idSourceDeck);
    // A held picture is the one condition for insert, save and the picture window, so a command
    // that changes m_grab must be followed by a Refresh.
    const BOOL held = m_grab.m_pPicture ? TRUE : FALSE;
    if (m_insertButton.GetSafeHwnd())
        m_insertButton.EnableWindow(held);
    if (m_saveButton.GetSafeHwnd())
        m_saveButton.EnableWindow(held);
    if (m_picture.GetSafeHwnd())
        m_picture.ShowWindow(held ? SW_SHOW : SW_HIDE);
    // Looked up afresh on each pass, so that a clip from an earlier player position is not kept.
    // With the deck as source it stays null.
    m_pMovieClip = NULL;
    if (m_grabberSource == sourceMovie) {
        // Only a scene under the player has a tape frame to fetch.
        Movie* movie = Movie::GetCurrent();
        ClipList* clips = movie ? movie->GetClipList() : NULL;
        if (clips)
            m_pMovieClip = clips->FindClipAt(movie->GetPlayerTime(), 0, Asset::typeScene, 0);
        if (m_grabButton.GetSafeHwnd())
            m_grabButton.EnableWindow(m_pMovieClip != NULL);
    } else if (m_grabButton.GetSafeHwnd()) {
        m_grabButton.EnableWindow(TRUE);
    }
    Player* player = GetPlayer();
    PlayerWnd* graph = player ? player->GetPlayerWnd() : NULL;
    // The live preview needs the deck as source, a visible tool and a player with nothing to show:
    // no player window, or one whose duration is 0. In every other case a running preview is ended
    // below and the player gets its picture back.
    if (m_grabberSource == sourceDeck && (!graph || graph->GetDuration().GetValue() == 0) && IsWindowVisible()) {
        StartPreviewThread();
        return;
    }
    StopPreviewThread(1);
}

void FrameGrabberTool::Stop() { StopPreviewThread(0); }

// Gets the player's still view ready and starts the worker that fills it. Called on the window's
// thread; the worker itself touches only what is set up here before it starts.
void FrameGrabberTool::StartPreviewThread() {
    // Any state but previewNone means that a worker exists or is being ended, and a second one
    // would compete for the box and m_grab.
    if (m_previewState.load() != previewNone)
        return;
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware || !hardware->GetKestor(1))
        return;
    LogMessage("FrameGrabberTool::StartPreviewThread()\n");
    Player* player = GetPlayer();
    StillView* view = NULL;
    if (player) {
        player->ReleaseGraph();
        view = player->GetStillView();
    }
    // Both pointers are set before the thread exists and stay unchanged while it runs, which is
    // why the worker can read them without a lock. Without a player both are null and the worker
    // just idles.
    m_pStillView = view;
    m_pStillPicture = view ? &view->m_picture : NULL;
    if (view) {
        view->m_picture.Set(0);
        view->ShowWindow(SW_SHOW);
    }
    // Running before the worker exists: a stop that comes before its first look is seen by it, and
    // a second start finds the preview already running.
    m_previewState.store(previewRunning);
    // Kept after it ends, so that a stop can wait for the thread itself.
    m_pPreviewThread =
        AfxBeginThread(&FrameGrabberTool::PreviewThreadEntry, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    // The state has to go back to previewNone, or every later start would be refused as already
    // running.
    if (!m_pPreviewThread) {
        m_previewState.store(previewNone);
        return;
    }
    // This must be set before the thread runs, hence the suspended start. With auto-delete on, MFC
    // would free the thread object when the thread ends, and StopPreviewThread would wait on a
    // handle that is gone.
    m_pPreviewThread->m_bAutoDelete = FALSE;
    m_pPreviewThread->ResumeThread();
}

UINT FrameGrabberTool::PreviewThreadEntry(LPVOID tool) {
    static_cast<FrameGrabberTool*>(tool)->PreviewThread();
    return 0;
}

// Grabs frame after frame straight into the still view's picture until the state changes from
// previewRunning. A stop is noticed between two grabs, so it can take as long as one grab.
void FrameGrabberTool::PreviewThread() {
    while (m_previewState.load() == previewRunning) {
        if (m_pStillPicture) {
            m_grab.GrabFrame(m_pStillPicture, 1);
            ::InvalidateRect(m_pStillView->GetSafeHwnd(), NULL, FALSE);
        } else {
            std::this_thread::yield();
        }
    }
    // Shows that the loop is over. StopPreviewThread replaces it with previewNone once the thread
    // itself has ended.
    m_previewState.store(previewStopped);
}

// Asks the worker to end and blocks the caller until it has. Must not be called from the worker,
// which would wait for itself.
void FrameGrabberTool::StopPreviewThread(int restore) {
    if (m_previewState.load() != previewRunning)
        return;
    LogMessage("FrameGrabberTool::StopPreviewThread(%d)\n", restore);
    m_previewState.store(previewStopRequested);
    // The worker sees the request after its grab and ends; the box is free once it has.
    if (m_pPreviewThread) {
        ::WaitForSingleObject(m_pPreviewThread->m_hThread, INFINITE);
        // Auto-delete was turned off at the start, so the thread object is deleted here, after the
        // wait.
        delete m_pPreviewThread;
        m_pPreviewThread = NULL;
    }
    // Set only after the wait: a start that saw previewNone earlier could run a second worker
    // beside the first.
    m_previewState.store(previewNone);
    if (!restore)
        return;
    // Hides the still view and sets the player to the movie's own time again, so that it shows the
    // movie instead of the last preview picture.
    if (m_pStillView && m_pStillView->GetSafeHwnd())
        m_pStillView->ShowWindow(SW_HIDE);
    if (Player* player = GetPlayer()) {
        if (player->GetSafeHwnd())
            player->Invalidate();
        if (Movie* movie = Movie::GetCurrent())
            player->SetPosition(movie->GetPlayerTime());
    }
}

// Grabs one picture from the chosen source. The old picture is dropped first, so a grab that fails
// or is cancelled leaves nothing to insert or save.
void FrameGrabberTool::OnGrab() {
    if (Player* player = GetPlayer())
        player->Stop();
    // Called with 0, so the last preview picture stays in the player during the grab. The final
    // Refresh starts the preview again if its conditions hold.
    StopPreviewThread(0);
    m_grab.m_pPicture = NULL;
    if (m_grabberSource == sourceMovie) {
        ClipList* clips = Movie::GetCurrentClipList();
        // The tapes are unified for the length of the grab. All early exits are inside
        // GrabMovieFrameFromTape, so the matching FALSE call is reached after each of them.
        if (clips)
            clips->UnifySourceTapes(TRUE);
        GrabMovieFrameFromTape();
        if (clips)
            clips->UnifySourceTapes(FALSE);
    } else {
        GrabLive();
    }
    if (m_grab.m_pPicture && m_picture.GetSafeHwnd() && !m_picture.m_picture.IsEmpty()) {
        // Only the panel's own picture is scaled; m_grab keeps the full-size one for insert and
        // save.
        DibScale(&m_picture.m_picture, m_grab.m_pPicture, 1);
        m_picture.Invalidate(TRUE);
    }
    Refresh();
}

// Makes the empty 24-bit target of a grab. The width follows from the height and is cut to a whole
// number: 480 lines at 4:3 give 640. A missing or non-positive height setting counts as 480.
RefPtr<Dib> FrameGrabberTool::MakeGrabPicture() {
    Settings* settings = GetSettings();
    const int height = settings && settings->GetMixerVideoHeight() > 0 ? settings->GetMixerVideoHeight() : 480;
    return RefPtr<Dib>(new Dib(static_cast<int>(height * GetDisplayAspectRatio()), height, 24));
}

// Winds the scene's source tape to the frame under the player and grabs it. It relies on
// m_pMovieClip from the last Refresh; without a clip, deck or tape it returns quietly, with no
// picture held.
void FrameGrabberTool::GrabMovieFrameFromTape() {
    Clip* clip = m_pMovieClip;
    HardwareManager* hardware = GetHardwareManager();
    Movie* movie = Movie::GetCurrent();
    if (!clip || !hardware || !movie)
        return;
    Kestor* box = hardware->GetKestor(1);
    Deck* deck = box ? hardware->GetSourceDeck(1, 0) : NULL;
    if (!deck)
        return;
    Scene* scene = clip->GetScene();
    SourceTape* tape = scene ? scene->GetSourceTape() : NULL;
    if (!tape)
        return;
    GrabTapeMaker maker(NULL, box);
    // The distance into the clip carries over to the tape. With the player at 12 s, a clip
    // starting at 10 s and lying at 100 s on the tape, the frame is at 102 s.
    const Timecode offset = movie->GetPlayerTime() - clip->GetStart();
    const Timecode position = clip->GetTapePosition() + offset;
    const CString title = LoadResString(kGrabTitle);
    if (!maker.AskForSourceTape(tape, title))
        return;
    RefPtr<Dib> picture = MakeGrabPicture();
    TapeSeekCallback callback(&maker, tape, position);
    ProgressDlg dialog(title, InsertText(LoadResString(kWindingText), position.FormatShort()), &callback,
                       AfxGetMainWnd());
    // The callback, the maker and the picture live on this stack frame, which the modal dialog
    // keeps in place while the tape is wound.
    const INT_PTR answer = dialog.DoModal();
    // All three are needed: the dialog ends with the done message after a failed wind as well, and
    // a cancel may reach the maker separately from the dialog's answer.
    if (answer == IDOK && !maker.IsCancelled() && callback.Succeeded()) {
        m_grab.m_pPicture = picture;
        if (!m_grab.GrabFrame(picture, 0))
            m_grab.m_pPicture = NULL;
    } else {
        m_grab.m_pPicture = NULL;
    }
    Sleep(50);
    // Sent after success and failure alike, since the wind may have left the tape playing. The
    // early returns above come before any winding and skip it.
    deck->SendCommand(1);
}

// Switches the source and stores the choice. Picking the current source again does nothing, so the
// player is not stopped for it. The closing Refresh looks up the clip and starts or ends the
// preview for the new source.
void FrameGrabberTool::ChangeSource(int source) {
    if (source == m_grabberSource)
        return;
    m_grabberSource = source;
    if (Settings* settings = GetSettings())
        settings->SetGrabberSource(source);
    if (Player* player = GetPlayer()) {
        player->Stop();
        Movie* movie = Movie::GetCurrent();
        player->SetPlayee(movie ? movie->GetPlayee() : NULL);
    }
    Refresh();
}

HBRUSH FrameGrabberTool::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    HBRUSH brush = Tool::OnCtlColor(dc, control, kind);
    // The label's text is drawn without a background, so its place is painted from the skin first.
    if (kind == CTLCOLOR_STATIC && control && control->GetDlgCtrlID() == idLabel && !m_background.IsEmpty()) {
        CRect r;
        control->GetWindowRect(&r);
        ScreenToClient(&r);
        const CRect area(0, 0, r.Width(), r.Height());
        // The skin covers the whole dialog, so the label's place in it is the point to copy from,
        // while the target area starts at 0,0 in the label's own coordinates. A label at 40,200
        // gets the skin from 40,200 on.
        const CPoint origin = r.TopLeft();
        m_background.Draw(dc, &area, &origin);
    }
    return brush;
}

void FrameGrabberTool::OnSourceDeck() { ChangeSource(sourceDeck); }
void FrameGrabberTool::OnMovieScene() { ChangeSource(sourceMovie); }

void FrameGrabberTool::OnReduceFlicker() {
    m_reduceFlicker = m_reduceFlickerButton.GetCheck() == BST_CHECKED ? 1 : 0;
    if (Settings* settings = GetSettings())
        settings->SetReduceFlicker(m_reduceFlicker);
}

// Grabs from the deck side. The kind of grab depends on the deck's state, and m_grab.m_pPicture is
// set beforehand because GrabFromTape is given no picture of its own.
void FrameGrabberTool::GrabLive() {
    CWaitCursor wait;
    RefPtr<Dib> picture = MakeGrabPicture();
    int position = 0;
    int state = 1;  // without a deck: as stopped
    HardwareManager* hardware = GetHardwareManager();
    // The first 0 means that no deck is opened just for this; with none open, the defaults above
    // choose the direct grab.
    if (Deck* deck = hardware ? hardware->GetSourceDeck(0, 0) : NULL)
        deck->GetStatus(&position, &state);
    m_grab.m_pPicture = picture;
    if (state == 3) {
        // The paused deck's frame, reached again by a seek to where it stands.
        m_grab.GrabFromTape(Timecode(position));
    } else if (!m_grab.GrabFrame(picture, 0)) {
        // Nothing was read (no box): no picture, rather than a black one to insert or save.
        m_grab.m_pPicture = NULL;
    }
    if (Player* player = GetPlayer())
        player->ReleaseGraph();
}

// The Refresh sets the buttons by whether m_grab still holds a picture after the command.
void FrameGrabberTool::OnInsertFrame() {
    m_grab.OnInsertFrame();
    Refresh();
}

void FrameGrabberTool::OnSaveFrame() {
    m_grab.OnSaveFrame();
    Refresh();
}
