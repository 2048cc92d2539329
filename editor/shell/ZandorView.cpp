/*
 * Builds the main screen and runs it: the view makes each panel's window at the place the screen
 * layout gives it, shows or hides the panels by mode, and offers a command to one target after
 * another until one takes it. Most panel objects exist from the constructor, but their windows
 * come with OnInitialUpdate or on demand, so much of the code tests for a window first. Choosing a
 * mode, a movie view or a tool goes through a command object, so that it can be undone. The
 * capture window and the two routing flags are state of the file, not of the view.
 */
#include "shell/ZandorView.h"

#include <memory>

#include "audio/CdDevice.h"
#include "audio/RemoveVolumeSettingsCommand.h"
#include "audio/VoiceoverRecorder.h"
#include "capture/CaptureWnd.h"
#include "capture/TapeAlbum.h"
#include "capture/AutoCalDlg.h"
#include "capture/HardwareManager.h"
#include "capture/SetupVideoStream.h"
#include "capture/VornicDlg.h"
#include "output/EzSourceWizard.h"
#include "output/EzRecordWizard.h"
#include "output/VaZazivDlg.h"
#include "content/Library.h"
#include "content/SonicDesktop.h"
#include "content/Titler.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/SetMovieViewCommand.h"
#include "model/Undoer.h"
#include "shell/LanguageDlg.h"
#include "shell/MessageLog.h"
#include "shell/OptionsPages.h"
#include "shell/StringUtil.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/SmallDialogs.h"
#include "shell/Settings.h"
#include "shell/TDialog.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorCntrItem.h"
#include "views/Album.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"
#include "views/OpenToolboxCommand.h"
#include "views/SelectToolCommand.h"
#include "views/Toolbox.h"
#include "capture/FrameGrabberTool.h"
#include "views/TopBar.h"

namespace {

// Tested first in RouteCommand: while it is nonzero, not even the view's own handlers are asked.
int g_bCaptureRoutingOnly = 0;
int g_bRouting = 0;

// Control ids of the panels the view makes.
enum { idTopBar = 842, idPlayer = 828, idLibrary = 827, idMovieWnd = 822, idCaptureWnd = 868,
       idMovieMakerWnd = 820, idToolbox = 1008 };

// Menu bar positions of the mode menus, and of the item the bar does without.
const int kModeMenuPos = 3;
// Counted in the bar as loaded. The mode menus stand at 3, 4 and 5, so this item lies behind them.
const int kDroppedItemPos = 8;

// Made by GetCaptureWnd on demand and deleted by the view's destructor. It is null until capture
// is first needed, so code that uses it has to test it.
CaptureWnd* g_pCaptureWnd = NULL;

// Work handed to the UI thread by another thread (lParam: the work).
const UINT kRunOnUiThread = WM_APP + 0x40;

}  // namespace

// The caller blocks until the UI thread has run the work, so it must not hold a lock that the UI
// thread may be waiting for.
LRESULT RunOnUiThread(const std::function<LRESULT()>& work) {
    CWinApp* app = AfxGetApp();
    ZandorView* view = ZandorView::Get();
    // Without a view window there is nothing to send to, and on the UI thread itself no switch is
    // needed; in both cases the work runs in place.
    if (!app || !view || !view->GetSafeHwnd() || ::GetCurrentThreadId() == app->m_nThreadID)
        return work();
    // Only the address of the caller's function object travels. That holds because SendMessage
    // returns after WindowProc has run the work, so the object outlives its use; a posted message
    // would break this.
    return ::SendMessageA(view->GetSafeHwnd(), kRunOnUiThread, 0, reinterpret_cast<LPARAM>(&work));
}

// The skin behind a panel: the dialog background over the whole panel, with a raised edge so that
// the layout reads, under what the panel paints itself.
class PanelSkin : public CMsgHook {
public:
    // Takes over the erase message of the hooked panel and passes the rest on. The panel's own
    // erase handling is not reached, so its painting starts from this background.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_ERASEBKGND)
            return CMsgHook::WindowProc(message, wParam, lParam);
        TDialog::LoadDialogBitmaps();
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        CRect client;
        ::GetClientRect(m_hWndHooked, &client);
        // When the tile cannot be drawn, a plain pale green fill takes its place, so the panel
        // does not keep stale pixels.
        if (!GetDialogBitmap(dialogBgd).DrawTiled(dc, &client))
            dc->FillSolidRect(&client, RGB(192, 220, 192));
        dc->Draw3dRect(&client, RGB(255, 255, 255), RGB(96, 96, 96));
        // Nonzero tells Windows that the background is done.
        return 1;
    }
};

void SetCaptureCommandRouting(int on) { g_bCaptureRoutingOnly = on; }
int GetCaptureCommandRouting() { return g_bCaptureRoutingOnly; }

void SaveMainWindowPlacement() {
    ZandorApp* app = GetApp();
    CFrameWnd* frame = app ? app->GetMainFrame() : NULL;
    Settings* settings = GetSettings();
    if (!frame || !frame->GetSafeHwnd() || !settings)
        return;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!frame->GetWindowPlacement(&placement))
        return;
    // A minimized frame is stored as not maximized. Like a maximized one it leaves the saved
    // position alone, so the last position of a normal frame survives.
    settings->SetMaximized(placement.showCmd == SW_SHOWMAXIMIZED);
    if (placement.showCmd == SW_SHOWNORMAL)
        settings->SetWindowPosition(CRect(placement.rcNormalPosition));
}

// ---- SetModeCommand ----------------------------------------------------------------------------

IMPLEMENT_SERIAL(SetModeCommand, Command, VERSIONABLE_SCHEMA | 1)

void SetModeCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    if (ar.IsStoring()) {
        // Stored as a DWORD and read back through a DWORD, so both directions move the same four
        // bytes.
        ar << static_cast<DWORD>(m_nMode);
    } else {
        DWORD mode = 0;
        ar >> mode;
        m_nMode = static_cast<int>(mode);
    }
}

UINT SetModeCommand::GetNameId() {
    // Modes 0, 1 and 2 give the string ids 50205, 50206 and 50207; any other mode has no name and
    // gives 0.
    return m_nMode >= 0 && m_nMode <= 2 ? 50205 + m_nMode : 0;
}

void SetModeCommand::Do(CArchive& ar) {
    ZandorApp* app = GetApp();
    if (!app)
        return;
    // The mode in force is written before the switch, because afterwards GetMode would answer the
    // new one. Going from edit (1) to make movie (2) stores 1, and Undo reads that 1 back.
    ar << static_cast<DWORD>(app->GetMode());
    app->SetMode(m_nMode);
}

void SetModeCommand::Undo(CArchive& ar) {
    DWORD former = 0;
    ar >> former;
    if (ZandorApp* app = GetApp())
        app->SetMode(static_cast<int>(former));
}

// ---- ZandorView --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(ZandorView, CFormView)

BEGIN_MESSAGE_MAP(ZandorView, CFormView)
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_SIZE()
    ON_COMMAND(33019, ZandorView::OnModeCapture)
    ON_COMMAND(33020, ZandorView::OnModeEdit)
    ON_COMMAND(33021, ZandorView::OnModeMakeMovie)
    ON_UPDATE_COMMAND_UI(33019, ZandorView::OnUpdateModeCapture)
    ON_UPDATE_COMMAND_UI(33020, ZandorView::OnUpdateModeEdit)
    ON_UPDATE_COMMAND_UI(33021, ZandorView::OnUpdateModeMakeMovie)
    ON_COMMAND(33031, ZandorView::OnStoryboard)
    ON_COMMAND(33032, ZandorView::OnTimeline)
    ON_COMMAND(33033, ZandorView::OnTextList)
    ON_UPDATE_COMMAND_UI(33031, ZandorView::OnUpdateStoryboard)
    ON_UPDATE_COMMAND_UI(33032, ZandorView::OnUpdateTimeline)
    ON_UPDATE_COMMAND_UI(33033, ZandorView::OnUpdateTextList)
    ON_COMMAND_RANGE(33022, 33027, ZandorView::OnToolCommand)
    ON_COMMAND_RANGE(33029, 33029, ZandorView::OnToolCommand)
    ON_UPDATE_COMMAND_UI_RANGE(33022, 33027, ZandorView::OnUpdateToolCommand)
    ON_UPDATE_COMMAND_UI_RANGE(33029, 33029, ZandorView::OnUpdateToolCommand)
    ON_COMMAND(33043, ZandorView::OnRemoveVolumeSettings)
    ON_UPDATE_COMMAND_UI(33043, ZandorView::OnUpdateRemoveVolumeSettings)
    ON_COMMAND(33047, ZandorView::OnToolTips)
    ON_UPDATE_COMMAND_UI(33047, ZandorView::OnUpdateToolTips)
    ON_COMMAND(33055, ZandorView::OnLanguage)
    ON_COMMAND(32823, ZandorView::OnOptions)
    ON_COMMAND(32824, ZandorView::OnCableSetup)
    ON_COMMAND(idBoxConnection, ZandorView::OnBoxConnection)
    ON_COMMAND(idRecordDeckCalibration, ZandorView::OnRecordDeckCalibration)
    ON_COMMAND(idSourceDeckWizard, ZandorView::OnSourceDeckWizard)
    ON_COMMAND(idRecordDeckWizard, ZandorView::OnRecordDeckWizard)
    ON_COMMAND(32784, ZandorView::OnClosePlayer)
    ON_COMMAND(32828, ZandorView::OnDumpMovie)
    ON_COMMAND(57856, ZandorView::InsertObject)
    ON_MESSAGE(WM_GUIDED_TOUR_OR_CREDITS, ZandorView::ShowGuidedTourOrCredits)
    ON_COMMAND(32789, ZandorView::CancelInPlaceEdit)
END_MESSAGE_MAP()

ZandorView::ZandorView()
    : CFormView(static_cast<UINT>(IDD)),
      m_pMovieWnd(new MovieWnd(this)),
      m_pPlayer(new Player(this)),
      m_pTopBar(new TopBar(this)),
      m_pMovieMakerWnd(new MovieMakerWnd(this)),
      m_pLibrary(new Library(this)),
      m_pTitler(NULL),
      m_pToolbox(NULL),
      m_pCdDevice(NULL),
      m_pVoiceoverRecorder(NULL),
      m_pSonicDesktop(NULL),
      m_hCaptureMenu(NULL),
      m_hEditMenu(NULL),
      m_hMakeMovieMenu(NULL),
      m_hCurrentModeMenu(NULL),
      m_bToolboxShown(0),
      m_clientRect(0, 0, 0, 0),
      m_pSelection(NULL) {
    // Lets ZandorView::Get find the view. The panels were constructed in the initializer list, so
    // Get does not yet answer this view while their constructors run.
    if (ZandorApp* app = GetApp())
        app->m_pView = this;
    // The movie's playee belongs to the movie window.
    if (Movie* movie = Movie::GetCurrent()) {
        if (!movie->GetPlayee())
            movie->CreatePlayee(m_pMovieWnd);
        // The player starts out on the movie, so RouteCommand offers commands to the movie window
        // from the beginning.
        m_pPlayer->SetPlayee(movie->GetPlayee());
    }
}

ZandorView::~ZandorView() {
    ZandorApp* app = GetApp();
    // Cleared only if it still names this view; another view that has registered itself since
    // stays registered.
    if (app && app->m_pView == this)
        app->m_pView = NULL;
    // The frame grabber's preview worker draws into the player's still view: it ends before
    // anything it uses goes.
    if (m_pToolbox)
        if (FrameGrabberTool* grabber = m_pToolbox->GetFrameGrabberTool(0))
            grabber->Stop();
    // The capture window first: its graph's video window lives in the player.
    delete g_pCaptureWnd;
    // The pointer outlives the view, so it is reset: a later view then makes its own capture
    // window instead of finding a dead one.
    g_pCaptureWnd = NULL;
    delete m_pTopBar;
    delete m_pPlayer;
    delete m_pLibrary;
    delete m_pMovieWnd;
    delete m_pCdDevice;
    delete m_pMovieMakerWnd;
    delete m_pToolbox;
    delete m_pTitler;
    m_pTitler = NULL;
    delete m_pVoiceoverRecorder;
    delete m_pSonicDesktop;
    DestroyModeMenus();
}

ZandorView* ZandorView::Get() {
    ZandorApp* app = GetApp();
    return app ? app->m_pView : NULL;
}

// A panel that already has a window is left alone, so asking twice is harmless. The window is made
// without WS_VISIBLE and stays hidden until a mode shows it. A null rectangle gives an empty
// window at the origin.
void ZandorView::CreatePanel(CWnd* panel, const RECT* rect, UINT id) {
    if (!panel || panel->GetSafeHwnd())
        return;
    // Registered once and shared by the panels. CS_DBLCLKS lets them receive double clicks, and
    // there is no background brush because PanelSkin does the erasing.
    static CString panelClass;
    if (panelClass.IsEmpty())
        panelClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(NULL, IDC_ARROW), NULL, NULL);
    CRect place = rect ? CRect(*rect) : CRect(0, 0, 0, 0);
    if (!panel->CreateEx(0, panelClass, "", WS_CHILD | WS_CLIPSIBLINGS, place, this, id))
        return;
    auto skin = std::make_unique<PanelSkin>();
    skin->HookWindow(panel);
    // The view owns the skins. Its destructor body deletes the panels before this member vector is
    // destroyed, so a skin outlasts the panel it hooks.
    m_panelSkins.push_back(std::move(skin));
}

// MFC may call this more than once for the same view, so the helper objects are made only where
// the pointer is still null, and CreatePanel passes over existing windows.
void ZandorView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    SetWindowText("ZandorView");
    // The panels fill the view edge to edge, and its background never paints over them.
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    ModifyStyle(0, WS_CLIPCHILDREN);
    m_pSelection = NULL;
    // The menus are taken out of the bar before a mode is set below, since ShowModeMenu does
    // nothing until they are known.
    SetupModeMenus();
    ScreenLayout* layout = GetScreenLayout();
    if (layout)
        layout->Calculate(0);
    m_background.LoadResource("KAVLO_GREY_TEXTURE");
    if (layout) {
        CreatePanel(m_pTopBar, layout->GetTopBarRect(), idTopBar);
        CreatePanel(m_pPlayer, layout->GetPlayerRect(), idPlayer);
    }
    if (!m_pCdDevice) {
        m_pCdDevice = new CdDevice;
        // The drive's notifications need a window handle, which exists by now but not in the
        // constructor. WindowProc hands them back to the drive object.
        m_pCdDevice->SetNotifyWindow(GetSafeHwnd());
    }
    if (layout) {
        CreatePanel(m_pLibrary, layout->GetLibraryRect(), idLibrary);
        CreatePanel(m_pMovieWnd, layout->GetMovieWndRect(), idMovieWnd);
    }
    if (!m_pTitler)
        m_pTitler = new Titler;
    // Covers a movie that did not exist when the constructor looked; a playee already made is
    // kept.
    if (Movie* movie = Movie::GetCurrent())
        if (!movie->GetPlayee())
            movie->CreatePlayee(m_pMovieWnd);
    if (!m_pVoiceoverRecorder)
        m_pVoiceoverRecorder = new VoiceoverRecorder;
    if (!m_pSonicDesktop)
        m_pSonicDesktop = new SonicDesktop;
    // Comes after the panels' windows and the mode menus are made, because the view's own SetMode
    // and ShowModeMenu pass over whatever is not there yet.
    if (ZandorApp* app = GetApp())
        app->SetMode(ZandorApp::modeEdit);
    Settings* settings = GetSettings();
    if (settings) {
        m_pMovieWnd->SetViewType(settings->GetMovieView());
        // Relative file names resolve from the folder of the movie file in the settings; with no
        // folder the current directory stays as it was.
        CString folder = PathToFolder(settings->GetMovieFile());
        if (!folder.IsEmpty())
            ::SetCurrentDirectoryA(folder);
    }
    UpdateScrollSizes();
}

void ZandorView::SetupModeMenus() {
    CFrameWnd* frame = GetParentFrame();
    // The test below also stops a second run. A bar of nine items has six left after the first
    // run, which is too few to be taken apart again.
    CMenu* bar = frame ? frame->GetMenu() : NULL;
    if (!bar || bar->GetMenuItemCount() <= kDroppedItemPos)
        return;
    // Both arrays follow the order of the bar, which is also the order of the mode numbers:
    // capture 0 at position 3, edit 1 at 4, make movie 2 at 5. The captions are kept because
    // ShowModeMenu must supply the text anew on each insertion.
    HMENU* menus[3] = {&m_hCaptureMenu, &m_hEditMenu, &m_hMakeMovieMenu};
    CString* captions[3] = {&m_captureMenuCaption, &m_editMenuCaption, &m_makeMovieMenuCaption};
    for (int i = 0; i < 3; ++i) {
        *menus[i] = ::GetSubMenu(bar->GetSafeHmenu(), kModeMenuPos + i);
        char caption[257] = {};
        ::GetMenuStringA(bar->GetSafeHmenu(), kModeMenuPos + i, caption, 256, MF_BYPOSITION);
        *captions[i] = caption;
    }
    // Deleted first, while its position still counts from the full bar; after the two removals
    // below, the item from 8 would stand at 6.
    bar->DeleteMenu(kDroppedItemPos, MF_BYPOSITION);
    // Capture and edit leave the bar without being destroyed; make movie stands in for all three.
    bar->RemoveMenu(kModeMenuPos, MF_BYPOSITION);
    // The same position again: with capture gone, edit has moved from 4 to 3. After this call make
    // movie stands at 3.
    bar->RemoveMenu(kModeMenuPos, MF_BYPOSITION);
    m_hCurrentModeMenu = m_hMakeMovieMenu;
}

// Position 3 holds one mode menu at a time. With no current menu the bar was never set up, and
// removing position 3 would take out a menu that has nothing to do with the modes.
void ZandorView::ShowModeMenu(int mode) {
    if (mode < 0 || mode > 2 || !m_hCurrentModeMenu)
        return;
    CFrameWnd* frame = GetParentFrame();
    CMenu* bar = frame ? frame->GetMenu() : NULL;
    if (!bar)
        return;
    HMENU menus[3] = {m_hCaptureMenu, m_hEditMenu, m_hMakeMovieMenu};
    const CString* captions[3] = {&m_captureMenuCaption, &m_editMenuCaption, &m_makeMovieMenuCaption};
    // RemoveMenu detaches the popup without destroying it, so its handle can be inserted again
    // later.
    bar->RemoveMenu(kModeMenuPos, MF_BYPOSITION);
    bar->InsertMenu(kModeMenuPos, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(menus[mode]),
                    *captions[mode]);
    m_hCurrentModeMenu = menus[mode];
    // Windows does not redraw a menu bar by itself when its items change.
    frame->DrawMenuBar();
}

// The menu now in the bar is destroyed together with the bar. The other two belong to no window
// and would leak: in edit mode, capture and make movie are destroyed here and edit is left to the
// bar.
void ZandorView::DestroyModeMenus() {
    for (HMENU* menu : {&m_hCaptureMenu, &m_hEditMenu, &m_hMakeMovieMenu}) {
        if (*menu && *menu != m_hCurrentModeMenu)
            ::DestroyMenu(*menu);
        *menu = NULL;
    }
    m_hCurrentModeMenu = NULL;
}

// The object is there from the constructor; only its window waits for the first call. Before the
// view has a window, the answer is an object without one.
MovieMakerWnd* ZandorView::GetMovieMakerWnd() {
    if (!m_pMovieMakerWnd->GetSafeHwnd() && GetSafeHwnd()) {
        CWaitCursor wait;
        ScreenLayout* layout = GetScreenLayout();
        CreatePanel(m_pMovieMakerWnd, layout ? layout->GetMovieMakerWndRect() : NULL, idMovieMakerWnd);
    }
    return m_pMovieMakerWnd;
}

// With create 0 this only asks, and the answer may be null. Menu updates use it that way, so that
// opening a menu does not build the toolbox.
Toolbox* ZandorView::GetToolbox(int create) {
    if (!m_pToolbox && create) {
        m_pToolbox = new Toolbox(this);
        if (GetSafeHwnd())
            m_pToolbox->Create(idToolbox, this);
    }
    return m_pToolbox;
}

// The toolbox and the library take turns: showing one hides the other. Hiding does not create a
// toolbox that was never made.
void ZandorView::ShowToolbox(int show, int animate) {
    if (show) {
        Toolbox* toolbox = GetToolbox(1);
        if (toolbox && toolbox->GetSafeHwnd()) {
            // Slides open only from hidden.
            if (animate && !toolbox->IsWindowVisible())
                toolbox->Animate(1);
            else
                toolbox->ShowWindow(SW_SHOW);
        }
        m_pLibrary->Show(FALSE);
    } else {
        if (m_pToolbox && m_pToolbox->GetSafeHwnd()) {
            if (animate && m_pToolbox->IsWindowVisible())
                m_pToolbox->Animate(0);
            else
                m_pToolbox->ShowWindow(SW_HIDE);
        }
        m_pLibrary->Show(TRUE);
    }
    // Remembered for SetMode, which passes it back here on entering edit mode so that the toolbox
    // returns as it was.
    m_bToolboxShown = show;
    if (MovieTitleBar* bar = m_pMovieWnd->GetTitleBar())
        bar->SetToolboxButton(show != 0);
}

// The capture window is a child of the view, so none is made before the view has a window; the
// answer is then null, even with create set.
CaptureWnd* ZandorView::GetCaptureWnd(BOOL create) {
    if (!g_pCaptureWnd && create && GetSafeHwnd())
        g_pCaptureWnd = new CaptureWnd(this);
    return g_pCaptureWnd;
}

// Brings the screen in line with a mode but keeps no record of it: the menu handlers read the mode
// from the application. A number outside the three modes leaves the mode's panels as they are.
void ZandorView::SetMode(int mode) {
    if (m_pTopBar->GetSafeHwnd()) {
        m_pTopBar->ShowWindow(SW_SHOW);
        m_pTopBar->UpdateWindow();
    }
    // Passes over null pointers and panels without a window, since the toolbox may never have been
    // made.
    auto showWnd = [](CWnd* wnd, BOOL show) {
        if (wnd && wnd->GetSafeHwnd())
            wnd->ShowWindow(show ? SW_SHOW : SW_HIDE);
    };
    switch (mode) {
    case ZandorApp::modeCapture: {
        GetCaptureWnd(TRUE);
        if (m_bToolboxShown && m_pToolbox)
            m_pToolbox->CloseCurrentTool(0);
        if (g_pCaptureWnd)
            g_pCaptureWnd->ShowPanels(TRUE);
        m_pMovieMakerWnd->Show(FALSE);
        m_pLibrary->Show(TRUE);
        showWnd(m_pPlayer, TRUE);
        showWnd(m_pMovieWnd, FALSE);
        break;
    }
    case ZandorApp::modeEdit:
        if (g_pCaptureWnd)
            g_pCaptureWnd->ShowPanels(FALSE);
        m_pMovieMakerWnd->Show(FALSE);
        m_pLibrary->Show(TRUE);
        showWnd(m_pPlayer, TRUE);
        showWnd(m_pMovieWnd, TRUE);
        // Must follow the library's Show: if the toolbox was open, this call hides the library
        // again.
        ShowToolbox(m_bToolboxShown, 0);
        break;
    case ZandorApp::modeMakeMovie:
        // Makes the window on the first visit, before it is shown below.
        GetMovieMakerWnd();
        if (m_bToolboxShown && m_pToolbox)
            m_pToolbox->CloseCurrentTool(0);
        m_pMovieMakerWnd->Show(TRUE);
        if (g_pCaptureWnd)
            g_pCaptureWnd->ShowPanels(FALSE);
        m_pLibrary->Show(FALSE);
        // Hidden directly, because ShowToolbox(0, 0) would bring the library back and clear
        // m_bToolboxShown.
        showWnd(m_pToolbox, FALSE);
        showWnd(m_pPlayer, TRUE);
        showWnd(m_pMovieWnd, TRUE);
        break;
    default:
        break;
    }
    m_pPlayer->ShowControls(mode == ZandorApp::modeCapture ? 16 : 7);
    if (MovieTitleBar* bar = m_pMovieWnd->GetTitleBar())
        bar->EnableToolboxButton(mode);
    // Capture names its own tape: the album shows it instead of the tape list.
    if (TapeAlbum* album = FindTapeAlbum())
        album->ShowTapeControls(mode != ZandorApp::modeCapture);
    ShowModeMenu(mode);
    if (GetSafeHwnd())
        UpdateWindow();
}

void ZandorView::UpdateScrollSizes() {
    if (!GetSafeHwnd())
        return;
    CFrameWnd* frame = GetParentFrame();
    // For a maximized frame this stands in for a size smaller than the window, so no scroll bars
    // appear. Otherwise the size of the layout's view rectangle is used, and a window pulled
    // smaller can scroll to the rest.
    CSize size(100, 100);
    if (!frame || !frame->IsZoomed()) {
        ScreenLayout* layout = GetScreenLayout();
        if (!layout)
            return;
        const RECT* view = layout->GetViewRect();
        size = CSize(view->right - view->left, view->bottom - view->top);
    }
    // An empty rectangle leaves the former scroll sizes in force.
    if (size.cx > 0 && size.cy > 0)
        SetScrollSizes(MM_TEXT, size);
}

void ZandorView::RelayoutAfterResize() {
    ScreenLayout* layout = GetScreenLayout();
    Settings* settings = GetSettings();
    if (layout)
        layout->Calculate(settings && settings->GetForceResolution());
    CRect client;
    GetClientRect(&client);
    // The layout is calculated on each call, but the costlier redrawing happens only when the
    // client area has changed. m_clientRect starts out empty, so the first call with a visible
    // area always redraws.
    if (client != m_clientRect) {
        m_clientRect = client;
        m_pTopBar->CreateBackground();
        m_pMovieWnd->RefreshAll();
    }
}

BOOL ZandorView::IsSelected(const CObject* object) const {
    // Compares addresses only. The null test keeps a null object from counting as selected while
    // there is no selection.
    return object != NULL && object == reinterpret_cast<const CObject*>(m_pSelection);
}

BOOL ZandorView::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // A command sent while another is routed is not handled, so routing never recurses.
    if (g_bRouting)
        return FALSE;
    // The handler itself runs inside RouteCommand, so the flag stays on while a modal dialog
    // opened by a command is up. A handler that needs another action should call it directly, not
    // send a command through this view.
    g_bRouting = 1;
    BOOL handled = RouteCommand(id, code, extra, handlerInfo);
    g_bRouting = 0;
    return handled;
}

// The order is the precedence: the first target to answer TRUE ends the search. Menu updates
// arrive by the same path as the commands, so an item's state comes from the same chain as its
// action.
BOOL ZandorView::RouteCommand(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (g_bCaptureRoutingOnly)
        return g_pCaptureWnd && g_pCaptureWnd->OnCmdMsg(id, code, extra, handlerInfo);
    if (CFormView::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // The movie window and the album are asked while the player plays what they show; the zooms
    // have no other owner and go to the movie window whatever plays.
    Playee* playing = m_pPlayer->GetPlayee();
    Movie* movie = Movie::GetCurrent();
    if (movie && movie->GetPlayee() && (playing == movie->GetPlayee() || MovieWnd::IsZoomCommand(id)) &&
        m_pMovieWnd->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    Album* album = GetCurrentAlbum();
    if (album && album->GetPlayee() && playing == album->GetPlayee() &&
        album->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    // Entries may be null, as the capture window is until first used. Undo and redo come last, so
    // a target in the chain can claim such a command for itself.
    CCmdTarget* chain[] = {m_pPlayer, m_pLibrary, m_pMovieMakerWnd, g_pCaptureWnd, m_pTitler, m_pVoiceoverRecorder};
    for (CCmdTarget* target : chain)
        if (target && target->OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    Undoer* undoer = Undoer::Get();
    return undoer && undoer->OnCmdMsg(id, code, extra, handlerInfo);
}

LRESULT ZandorView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Keys belong to the main frame, whose accelerators and handlers give them their meaning.
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST) {
        // Posted, not sent: MFC looks up accelerators only for messages taken from the queue.
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(message, wParam, lParam);
        return 0;
    }
    if (message == MM_MCINOTIFY)
        return m_pCdDevice ? m_pCdDevice->OnMciNotify(wParam, lParam) : 0;
    // Sent by RunOnUiThread, whose caller is blocked until this returns, so the function object
    // behind lParam is still alive.
    if (message == kRunOnUiThread)
        return (*reinterpret_cast<const std::function<LRESULT()>*>(lParam))();
    return CFormView::WindowProc(message, wParam, lParam);
}

BOOL ZandorView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    static int calls = 0;
    LogMessage("ZandorView::OnNotify %d\n", ++calls);
    return CFormView::OnNotify(wParam, lParam, result);
}

BOOL ZandorView::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    m_background.DrawTiled(dc, &client);
    return TRUE;
}

void ZandorView::OnSetFocus(CWnd*) {
    // FALSE keeps the frame from calling OnActivateView, which would set the focus again from
    // inside this handler.
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this, FALSE);
    SetFocus();
}

void ZandorView::OnSize(UINT type, int cx, int cy) {
    CFormView::OnSize(type, cx, cy);
    UpdateScrollSizes();
}

void ZandorView::RequestMode(int mode) {
    ZandorApp* app = GetApp();
    // Asking for the mode already in force is dropped, so the undo history gains no step that
    // changes nothing.
    if (!app || app->GetMode() == mode)
        return;
    SetModeCommand(mode).Execute(TRUE);
}

void ZandorView::RequestMovieView(int view) {
    if (m_pMovieWnd->GetViewType() == view)
        return;
    SetMovieViewCommand(view).Execute(TRUE);
}

void ZandorView::OnUpdateModeCapture(CCmdUI* ui) { ui->SetCheck(GetApp() && GetApp()->GetMode() == 0); }
void ZandorView::OnUpdateModeEdit(CCmdUI* ui) { ui->SetCheck(GetApp() && GetApp()->GetMode() == 1); }
void ZandorView::OnUpdateModeMakeMovie(CCmdUI* ui) { ui->SetCheck(GetApp() && GetApp()->GetMode() == 2); }

namespace {
void UpdateViewItem(CCmdUI* ui, MovieWnd* wnd, int view) {
    ui->SetCheck(wnd->GetViewType() == view);
    // The check mark stays in capture mode, but the item is disabled, since the movie window is
    // hidden there.
    ui->Enable(GetApp() && GetApp()->GetMode() != ZandorApp::modeCapture);
}
}  // namespace

void ZandorView::OnUpdateStoryboard(CCmdUI* ui) { UpdateViewItem(ui, m_pMovieWnd, 1); }
void ZandorView::OnUpdateTimeline(CCmdUI* ui) { UpdateViewItem(ui, m_pMovieWnd, 2); }
void ZandorView::OnUpdateTextList(CCmdUI* ui) { UpdateViewItem(ui, m_pMovieWnd, 3); }

namespace {

// The toolbox's tool of each Tools menu entry; -1 for the library's command among them.
int ToolOfCommand(UINT id) {
    // The message map sends 33022 to 33027 and 33029 here, and these cases cover all seven. A new
    // entry needs both a case here and a place in the map's ranges, for the command and for its
    // update.
    switch (id) {
    case 33022:
        return Toolbox::toolMedia;
    case 33027:
        return Toolbox::toolVolumeChanger;
    case 33024:
        return Toolbox::toolGraphic;
    case 33025:
        return Toolbox::toolVoiceoverRecorder;
    case 33029:
        return Toolbox::toolMusicGenerator;
    case 33026:
        return Toolbox::toolCd;
    case 33023:
        return Toolbox::toolFrameGrabber;
    default:
        return -1;
    }
}

}  // namespace

void ZandorView::SelectTool(int tool) {
    Toolbox* toolbox = GetToolbox(0);
    // A tool counts as open only when there is a current tool and its number matches; a toolbox
    // without a current tool leads to selecting, not closing.
    if (toolbox && toolbox->GetCurrentTool() && toolbox->GetSelectedTool() == tool)
        CloseToolboxCommand().Execute(TRUE);
    else
        SelectToolCommand(tool).Execute(TRUE);
}

void ZandorView::OnToolCommand(UINT id) {
    const int tool = ToolOfCommand(id);
    if (tool >= 0)
        SelectTool(tool);
}

void ZandorView::OnUpdateToolCommand(CCmdUI* ui) {
    const int tool = ToolOfCommand(ui->m_nID);
    Toolbox* toolbox = GetToolbox(0);
    ui->SetCheck(toolbox && toolbox->GetCurrentTool() && toolbox->GetSelectedTool() == tool);
    BOOL enable = GetApp() && GetApp()->GetMode() == ZandorApp::modeEdit;
    // The editing tool edits the selected clip.
    if (tool == Toolbox::toolMedia) {
        ClipList* clips = Movie::GetCurrentClipList();
        enable = enable && clips && clips->GetFirstSelected(FALSE);
    }
    ui->Enable(enable);
}

void ZandorView::OnToolTips() {
    if (Settings* settings = GetSettings())
        settings->SetToolTips(!settings->GetToolTips());
}

void ZandorView::OnUpdateToolTips(CCmdUI* ui) {
    Settings* settings = GetSettings();
    ui->SetCheck(settings && settings->GetToolTips());
}

namespace {

// The command for the selection of the movie window's insert track; none without a selected clip.
std::unique_ptr<RemoveVolumeSettingsCommand> RemoveVolumeSettingsForSelection() {
    MovieWnd* wnd = GetMovieWnd();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!wnd || !clips)
        return nullptr;
    const int track = wnd->GetInsertTrack();
    // The first selected clip in list order on the insert track gives the start of the range, and
    // the clip list gives its length. Selected clips on other tracks are passed over.
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (clip->GetTrack() == track && clip->IsSelected())
            return std::make_unique<RemoveVolumeSettingsCommand>(track, clip->GetStart(),
                                                                 clips->GetSelectionDuration(track, 0));
    }
    return nullptr;
}

}  // namespace

void ZandorView::OnRemoveVolumeSettings() {
    if (auto command = RemoveVolumeSettingsForSelection())
        command->Execute(TRUE);
}

void ZandorView::OnUpdateRemoveVolumeSettings(CCmdUI* ui) {
    // Builds the same command as the handler, so the item's state and the action agree on the
    // range. This one is only asked and then discarded.
    auto command = RemoveVolumeSettingsForSelection();
    ui->Enable(command && command->CanDo());
}

void ZandorView::OnLanguage() {
    LanguageDlg dialog;
    dialog.DoModal();
}

void ZandorView::OnOptions() {
    OptionsSheet sheet(50710, this, 0);
    sheet.DoModal();
}

void ZandorView::OnCableSetup() {
    VornicDlg dialog(this);
    dialog.DoModal();
}

void ZandorView::OnBoxConnection() {
    VaZazivDlg dialog(this);
    // Any result but OK leaves the stream set-up and the mixer mark as they were.
    if (dialog.DoModal() != IDOK)
        return;
    // Asked for by the user: the stream is measured again for the port found.
    if (Settings* settings = GetSettings())
        settings->SetSetupVideoStream(FALSE);
    SetupVideoStream();
    SetMixerSetupDone(TRUE);
}

void ZandorView::OnRecordDeckCalibration() { RunRecordDeckCalibration(this); }

void ZandorView::OnSourceDeckWizard() {
    EzSourceWizard wizard(this);
    // A wizard sheet answers ID_WIZFINISH only from its Finish button, so leaving it early does
    // not mark the deck.
    if (wizard.DoModal() == ID_WIZFINISH)
        SetSourceDeckSetupDone(TRUE);
}

void ZandorView::OnRecordDeckWizard() {
    EzRecordWizard wizard;
    if (wizard.DoModal() != IDCANCEL)
        SetRecordDeckSetupDone(TRUE);
}

void ZandorView::OnClosePlayer() { m_pPlayer->Close(); }

LRESULT ZandorView::ShowGuidedTourOrCredits(WPARAM state, LPARAM) {
    // Only state 2 tries the tour, and a file that will not play falls through to the credits;
    // other states go straight there.
    if (state == 2) {
        Settings* settings = GetSettings();
        CString path = settings ? settings->GetInstalledFrom() : CString();
        // Ends the path in one backslash: "D:" becomes "D:\", while "D:\" stays as it is. The
        // empty test comes first, because the last character is read at length minus one.
        if (path.IsEmpty() || path[path.GetLength() - 1] != '\\')
            path += '\\';
        path += "Multimedia Tutorials\\GuidedTour\\Video\\Zandor.avi";
        if (m_pPlayer->PlayMediaFile(path))
            return 0;
    }
    CreditsDlg credits(this);
    credits.DoModal();
    return 0;
}

void ZandorView::InsertObject() {
    COleInsertDialog dialog;
    if (dialog.DoModal() != IDOK)
        return;
    // The new item is constructed with the movie, so without one nothing is inserted.
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    CWaitCursor wait;
    ZandorCntrItem* item = new ZandorCntrItem(movie);
    if (!dialog.CreateItem(item)) {
        // No item of a failed insertion stays in the document.
        item->Delete();
        AfxMessageBox(LoadResString(50202), MB_OK);
        return;
    }
    // A new object is shown for editing; one made from a file is not.
    const LONG verbShow = -1;
    if (dialog.GetSelectionType() == COleInsertDialog::createNewItem)
        item->DoVerb(verbShow, this);
    // The view only refers to the item and does not delete it; IsSelected compares against this
    // pointer.
    m_pSelection = item;
    // NULL names no sender, so this view is updated along with the others.
    movie->UpdateAllViews(NULL);
}

void ZandorView::CancelInPlaceEdit() {
    Movie* movie = Movie::GetCurrent();
    // Without a movie, or with no item active in this view, the command does nothing.
    if (COleClientItem* active = movie ? movie->GetInPlaceActiveItem(this) : NULL)
        active->Close();
}

void ZandorView::OnDumpMovie() {
    if (Movie* movie = Movie::GetCurrent())
        movie->Dump();
}
