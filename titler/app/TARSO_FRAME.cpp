/*
 * Runs the program's main MDI window: it creates and docks the bars, routes commands, keeps the
 * window's placement in the settings and closes the program. OnCreate builds the bars, the look
 * library and the caption painter; DockBars and RestoreBars lay the bars out afterwards and need
 * them to exist. Commands pass through OnCmdMsg to the frame, the layouts and the documents, while
 * some work is posted back to the frame as private messages. m_closeState carries a close from
 * OnClose to PrepareExit, and m_hidden tells OnSize whether ForceDisable has put the frame under a
 * hidden owner.
 */
#include "app/TARSO_FRAME.h"

#include <afxpriv.h>
#include <afxres.h>

#include "app/CHILD_FRAME.h"
#include "app/CaptionPainter.h"
#include "app/DOC_MANAGER.h"
#include "app/INSYNC.h"
#include "app/JUSTIFY_PICKER_DLG.h"
#include "app/THUMBNAIL_CACHE.h"
#include "app/LAYOUT_LIST.h"
#include "app/PRESETS_DOC.h"
#include "app/PRESETS_VIEW.h"
#include "app/PREFERENCE.h"
#include "app/SETTINGS.h"
#include "app/STYLE_DOC.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_DOC.h"
#include "lang/KBOX.h"
#include "lang/KClass.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KRect.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/LOOK_LIBRARY.h"
#include "render/RASTER.h"
#include "scene/FONT.h"
#include "scene/FONT_NAME_LIST.h"
#include "scene/UNDERLINE.h"
#include "render/GraphicCommands.h"
#include "render/LOOK.h"
#include "app/TarsoSysvars.h"
#include "scene/Justify.h"

namespace {
TARSO_FRAME* g_mainFrame = nullptr;
BOOL g_updatePosted = FALSE;
// This and the next two are message numbers of the frame's own; they lie between WM_USER (0x0400)
// and 0x7FFF, the range Windows leaves to a window class for private use.
const UINT kKStep = 0x240A;
const UINT kDeferredUpdate = 0x240C;
const UINT kLinkRequest = 0x2420;
const UINT kIdleTimer = 100;
const UINT kIdleTimerMs = 59000;
const UINT kHostWatchTimer = 101;
const UINT kHostWatchMs = 1000;

// Toolbars in creating order: control id, bitmap, title string, buttons (0 a separator).
struct BarRow {
    UINT id;
    UINT bitmap;
    UINT title;
    UINT buttons[8];
    // Separators count too, and count may not exceed the 8 places in buttons, because
    // CreateToolbars passes both to SetButtons: the second row has 6 commands and 1 separator, so
    // 7.
    int count;
};
// The row index is also the index into m_toolbars, and DockBars relies on it: 0 undo, 1 file, 2
// view, 3 mode. Moving a row means changing DockBars and the check buttons set up in
// CreateToolbars as well.
const BarRow kBars[4] = {
    {0xE806, 209, 2432, {ID_EDIT_UNDO, ID_EDIT_REDO}, 2},
    {0xE804, 208, 2433, {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_SEPARATOR, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}, 7},
    {0xE805, 206, 2434, {34047, 34044, 34045, ID_SEPARATOR, 34040, 34041}, 6},
    {0xE808, 210, 2435, {34001, 34000}, 2},
};
const DWORD kBarStyle = 0x50002834;
// The order fixes the pane indexes. Pane 0 is the message pane that ShowStatusText writes; 34129
// and 34131 get their texts from OnUpdateCoordinates and OnUpdateInsert during idle updates.
const UINT kStatusPanes[] = {ID_SEPARATOR, 34130, 34129, 34131, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
}  // namespace

// ---- the MDI client ----

BEGIN_MESSAGE_MAP(TARSO_CLIENT, CWnd)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

TARSO_CLIENT::~TARSO_CLIENT() {
    // The window belongs to the frame, not to this object. Left attached, it would be destroyed by
    // the CWnd destructor.
    if (m_hWnd)
        UnsubclassWindow();
}

// Tiles the client area with a bitmap, or fills it with the system's workspace colour when there
// is no usable one. Returning TRUE tells Windows that the background is done.
BOOL TARSO_CLIENT::OnEraseBkgnd(CDC* dc) {
    if (!m_loaded) {
        m_background.LoadBitmap(213);
        // Set whether or not the load worked, so a missing bitmap is tried once and not at each
        // repaint.
        m_loaded = TRUE;
    }
    CRect client;
    GetClientRect(&client);
    BITMAP info{};
    // The size checks also protect the tiling loops, which step by width and height and would
    // never end on a step of 0.
    if (!m_background.GetSafeHandle() || !m_background.GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight == 0) {
        dc->FillSolidRect(&client, GetSysColor(COLOR_APPWORKSPACE));
        return TRUE;
    }
    const int w = info.bmWidth;
    const int h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* old = source.SelectObject(&m_background);
    // Tiles start at the top left and the last ones are clipped by the window: a 400 by 300 bitmap
    // in a 1000 by 700 client is drawn at x 0, 400, 800 and y 0, 300, 600, nine copies.
    for (int y = 0; y < client.bottom; y += h)
        for (int x = 0; x < client.right; x += w)
            dc->BitBlt(x, y, w, h, &source, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that DC is destroyed at the end of the method, as
    // it is used again at the next erase.
    source.SelectObject(old);
    return TRUE;
}

// ---- the frame ----

IMPLEMENT_DYNAMIC(TARSO_FRAME, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(TARSO_FRAME, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_CLOSE()
ON_WM_SYSCOMMAND()
ON_WM_TIMER()
ON_WM_MENUCHAR()
ON_WM_PALETTECHANGED()
ON_WM_QUERYNEWPALETTE()
ON_COMMAND(JUSTIFY_CMD_ANCHOR, OnJustifyDialog)
ON_COMMAND(JUSTIFY_CMD_ROW, OnJustifyPopup)
ON_COMMAND(JUSTIFY_CMD_CROSS, OnCrossJustifyPopup)
ON_MESSAGE(kKStep, OnKStep)
ON_MESSAGE(kDeferredUpdate, OnDeferredUpdate)
ON_MESSAGE(kLinkRequest, OnLinkRequest)
ON_COMMAND(34133, OnNextWindow)
ON_COMMAND(34010, OnResetToolbars)
ON_COMMAND(34011, OnResetWindows)
ON_COMMAND(34007, OnResetAll)
ON_COMMAND(34134, OnCenterGraphic)
ON_COMMAND(34008, OnReturnTitle)
ON_COMMAND(34009, OnCancelTitle)
ON_UPDATE_COMMAND_UI(34008, OnUpdateReturnTitle)
ON_UPDATE_COMMAND_UI(34009, OnUpdateCancelTitle)
ON_UPDATE_COMMAND_UI(34129, OnUpdateCoordinates)
ON_UPDATE_COMMAND_UI(34131, OnUpdateInsert)
ON_COMMAND(ID_EDIT_UNDO, OnUndo)
ON_COMMAND(ID_EDIT_REDO, OnRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateRedo)
ON_UPDATE_COMMAND_UI(ID_APP_ABOUT, OnUpdateAbout)
ON_UPDATE_COMMAND_UI(ID_HELP_INDEX, OnUpdateHelp)
ON_UPDATE_COMMAND_UI(ID_HELP_USING, OnUpdateHelp)
ON_COMMAND(ID_HELP_USING, CMDIFrameWnd::OnHelpUsing)
ON_COMMAND(ID_CONTEXT_HELP, CMDIFrameWnd::OnContextHelp)
ON_COMMAND_EX_RANGE(59396, 59401, OnBarCheck)
ON_UPDATE_COMMAND_UI_RANGE(59396, 59401, OnUpdateControlBarMenu)
ON_COMMAND_RANGE(CMD_BOLD, CMD_UNDERLINE, OnTextStyle)
ON_COMMAND(CMD_FONT_BROWSER, OnBrowseTypefaces)
ON_COMMAND(CMD_LOOK_BROWSER, OnBrowseLooks)
ON_COMMAND(CMD_LOOK_EDITOR, OnLookEditor)
ON_COMMAND(34151, OnRunMacro)
ON_UPDATE_COMMAND_UI(34151, OnUpdateRunMacro)
ON_COMMAND(34152, OnRunMacroFile)
ON_COMMAND(34153, OnCommandLine)
ON_COMMAND(34154, OnOpenMacro)
ON_COMMAND(34155, OnRecordMacro)
ON_UPDATE_COMMAND_UI(34155, OnUpdateRecordMacro)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

TARSO_FRAME::TARSO_FRAME() {
    // The first frame made becomes the main one and later frames do not replace it. The destructor
    // clears the pointer only when it is its own.
    if (!g_mainFrame)
        g_mainFrame = this;
}

TARSO_FRAME::~TARSO_FRAME() {
    delete m_thumbnails;
    if (m_lookLibrary) {
        // The frame owns its look library, installed or not.
        if (GetLookLibrary() == m_lookLibrary)
            SetLookLibrary(nullptr);
        // This comes after the library has been uninstalled, so GetLookLibrary no longer returns
        // it while it is emptied and deleted.
        m_lookLibrary->Clear();
        delete m_lookLibrary;
    }
    delete m_captionPainter;
    if (m_hiddenOwner) {
        if (m_hiddenOwner->GetSafeHwnd())
            m_hiddenOwner->DestroyWindow();
        delete m_hiddenOwner;
    }
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

TARSO_FRAME* GetMainFrame() { return g_mainFrame; }

// Bold and italic turn off a selection (else the style) that is wholly bold or italic and turn
// on any other, a mixed one too; underline takes the underline detail away when the whole
// selection shows one, or adds one made from the object named "underline" to the style's look.
// Each is one recorded command.
void TARSO_FRAME::OnTextStyle(UINT id) {
    KGEN_DOC* doc = FindCurrentKgenDoc();
    switch (id) {
    case CMD_BOLD:
        perform_bold(1, KGEN_DOC::SelectionIsBold(doc) != 1);
        return;
    case CMD_ITALIC:
        perform_italic(1, KGEN_DOC::SelectionIsItalic(doc) != 1);
        return;
    default:
        break;
    }
    STYLE_DOC* style = GetStyleDoc();
    if (!style)
        return;
    const uint32_t underlineTag = ktag("ulin");
    if (KGEN_DOC::SelectionHasDetail(doc, underlineTag) == 1) {
        LOOK* look = style->GetLook();
        const DETAIL* detail = look ? look->FindDetail(underlineTag) : nullptr;
        // The selection can show an underline that the style's look does not hold; then nothing is
        // deleted, and nothing is added either. IndexOfDetail is shifted by one for the command,
        // so index 0 is passed as 1.
        if (detail)
            perform_detail_delete(1, look->IndexOfDetail(detail) + 1);
        return;
    }
    KPTR<UNDERLINE> underline = tarso_make_default<UNDERLINE>("underline");
    if (underline)
        perform_detail_insert(1, underline.Get(), 1);
}

BOOL TARSO_FRAME::PreCreateWindow(CREATESTRUCT& cs) {
    // The base class goes first because it fills in the framework's default class name, which is
    // replaced below only when the program's own class is registered.
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The program registers its class at start-up; frames made without it keep the framework's.
    WNDCLASSA registered{};
    if (::GetClassInfoA(AfxGetInstanceHandle(), "VexaMainClass", &registered))
        cs.lpszClass = "VexaMainClass";
    return TRUE;
}

// Creates the four table toolbars, the font bar and the justify toolbar, undocked as yet. The
// first failure returns FALSE, which makes OnCreate fail and with it the creation of the frame.
BOOL TARSO_FRAME::CreateToolbars() {
    for (int i = 0; i < 4; i++) {
        CToolBar& bar = m_toolbars[i];
        const BarRow& row = kBars[i];
        if (!bar.Create(this, kBarStyle, row.id) || !bar.LoadBitmap(row.bitmap) ||
            !bar.SetButtons(row.buttons, row.count))
            return FALSE;
        CString title;
        load_string(title, row.title);
        bar.SetWindowText(title);
        bar.EnableDocking(CBRS_ALIGN_ANY);
    }
    // The view toolbar's first three buttons are check buttons with images 0, 1 and 2.
    for (int i = 0; i < 3; i++)
        m_toolbars[2].SetButtonInfo(i, kBars[2].buttons[i], TBBS_CHECKBOX, i);
    CString title;
    if (!m_fontBar.Create(this))
        return FALSE;
    load_string(title, 2436);
    m_fontBar.SetWindowText(title);
    m_fontBar.EnableDocking(CBRS_ALIGN_TOP);
    SetFontToolbar(&m_fontBar);
    if (!m_justifyToolbar.Create(this))
        return FALSE;
    load_string(title, 2682);
    m_justifyToolbar.SetWindowText(title);
    m_justifyToolbar.EnableDocking(CBRS_ALIGN_ANY);
    return TRUE;
}

// Builds what the frame owns, in an order that later steps need: the status bar before its panes
// are sized, and docking enabled before the toolbars are created. A result of -1 makes Windows
// give up the window.
int TARSO_FRAME::OnCreate(LPCREATESTRUCT create) {
    if (CMDIFrameWnd::OnCreate(create) == -1)
        return -1;
    if (CWinApp* app = AfxGetApp())
        SetWindowText(app->m_pszAppName);
    // From here on the client window's messages reach TARSO_CLIENT first, which is how its
    // background gets painted.
    if (m_hWndMDIClient)
        m_client.SubclassWindow(m_hWndMDIClient);
    m_typeface = new TYPEFACE;
    GetFontNameList().Fill(1, 0);
    if (!m_statusBar.Create(this, 0x50008200, 0xE801) ||
        !m_statusBar.SetIndicators(kStatusPanes, sizeof kStatusPanes / sizeof kStatusPanes[0])) {
        debug_printf("Failed to create status bar\n");
        return -1;
    }
    SizeStatusPanes();
    m_lookLibrary = new LOOK_LIBRARY;
    SetLookLibrary(m_lookLibrary);
    m_thumbnails = new THUMBNAIL_CACHE;
    ModifyStyle(0xB0000, 0);
    m_captionPainter = new CaptionPainter;
    // A failed attach is only logged: the frame goes on without the painted caption, while a
    // missing status bar or toolbar ends the creation.
    if (!m_captionPainter->Attach(this))
        debug_printf("Could not initialize caption painter\n");
    EnableToolTips(TRUE);
    EnableDocking(CBRS_ALIGN_ANY);
    if (!CreateToolbars())
        return -1;
    return 0;
}

// Docks a bar on the same side as another, just after it. The side comes from the other bar's
// current style, so that bar must have been docked or floated already.
void TARSO_FRAME::DockBeside(CControlBar* bar, CControlBar* previous) {
    // The layout is brought up to date first, because a bar docked a moment ago does not have its
    // final rectangle until then.
    RecalcLayout();
    CRect rect;
    previous->GetWindowRect(&rect);
    // The dock bar places a newcomer by the rectangle it is given. One pixel to the right, for
    // example 11 to 311 for a bar at 10 to 310, is enough to sort it after the other bar.
    rect.OffsetRect(1, 0);
    const DWORD style = previous->GetBarStyle();
    UINT dock = AFX_IDW_DOCKBAR_TOP;
    if (previous->IsFloating())
        dock = AFX_IDW_DOCKBAR_FLOAT;
    else if (style & CBRS_ALIGN_BOTTOM && !(style & CBRS_ALIGN_TOP))
        dock = AFX_IDW_DOCKBAR_BOTTOM;
    else if (style & CBRS_ALIGN_LEFT && !(style & CBRS_ALIGN_TOP))
        dock = AFX_IDW_DOCKBAR_LEFT;
    else if (style & CBRS_ALIGN_RIGHT && !(style & CBRS_ALIGN_TOP))
        dock = AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(bar, dock, &rect);
}

// Puts the bars in their standard places: file, font and undo along the top, then mode, view and
// justify from the left side. Each bar is placed relative to the one before it, so the order of
// the calls is the order on screen.
void TARSO_FRAME::DockBars() {
    EnableDocking(CBRS_ALIGN_ANY);
    SetBarTips(TRUE);
    ShowControlBar(&m_statusBar, TRUE, FALSE);
    CToolBar& undo = m_toolbars[0];
    CToolBar& file = m_toolbars[1];
    CToolBar& view = m_toolbars[2];
    CToolBar& mode = m_toolbars[3];
    DockControlBar(&file, AFX_IDW_DOCKBAR_TOP);
    CControlBar* last = &file;
    // Without a font toolbar, last stays on the file bar and the undo bar goes directly beside it.
    if (m_fontToolbar) {
        DockBeside(m_fontToolbar, last);
        last = m_fontToolbar;
    }
    DockBeside(&undo, last);
    DockControlBar(&mode, AFX_IDW_DOCKBAR_LEFT);
    DockBeside(&view, &mode);
    DockBeside(&m_justifyToolbar, &view);
}

void TARSO_FRAME::RestoreBars() {
    DockBars();
    // The standard layout above always comes first. The saved state is laid over it only when the
    // settings match the present screen, so positions stored for another screen are not used.
    if (GetTarsoSettings()->MatchesScreen()) {
        CString section;
        load_string(section, 2444);
        LoadBarState(section);
    }
}

void TARSO_FRAME::SetBarTips(BOOL on) {
    const DWORD tips = CBRS_TOOLTIPS | CBRS_FLYBY;
    // Bars that are null or have no window yet are passed over, so the callers below need no
    // checks, not even for a child frame's control bar. Only the two tip flags change; the other
    // style bits stay.
    auto apply = [&](CControlBar* bar) {
        if (!bar || !bar->GetSafeHwnd())
            return;
        const DWORD style = bar->GetBarStyle();
        bar->SetBarStyle(on ? style | tips : style & ~tips);
    };
    apply(&m_statusBar);
    apply(&m_toolbars[0]);
    apply(&m_toolbars[2]);
    apply(&m_toolbars[3]);
    apply(m_fontToolbar);
    apply(&m_justifyToolbar);
    CHILD_FRAME_ITERATOR frames(nullptr, FALSE, FALSE, FALSE);
    while (CHILD_FRAME* frame = frames.Next())
        apply(frame->GetControlBar());
}

// Supplies tooltips for the two caption buttons, which are painted and have no windows of their
// own. It answers only while there is a link; the result is the tip's string id, or -1 for no tool
// at this point.
int TARSO_FRAME::OnToolHitTest(CPoint point, TOOLINFO* info) const {
    if (!GetInsync() || !m_captionPainter)
        return -1;
    CRect accept, cancel;
    m_captionPainter->GetButtonRects(accept, cancel);
    // The button rectangles are in window coordinates; the point is a client point.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    // The caption lies above the client area, so the offset is negative: with the window at (100,
    // 100) and its client at (108, 150) it is (-8, -50), and a button at (200, 5) moves to (192,
    // -45).
    const CPoint offset = window.TopLeft() - client.TopLeft();
    accept.OffsetRect(offset);
    cancel.OffsetRect(offset);
    UINT text = 0;
    CRect hit;
    if (accept.PtInRect(point)) {
        text = 2422;
        hit = accept;
    } else if (cancel.PtInRect(point)) {
        text = 2418;
        hit = cancel;
    } else {
        return -1;
    }
    if (info) {
        CString tip;
        load_string(tip, text);
        info->hwnd = m_hWnd;
        info->uId = text;
        info->rect = hit;
        // The tip needs its own copy, as the CString ends with this block. MFC takes over the
        // pointer and releases it with free, so it has to come from the C heap.
        info->lpszText = _strdup(tip);
    }
    return static_cast<int>(text);
}

BOOL TARSO_FRAME::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_RBUTTONDOWN) {
        // The context menu of the bars, on a bar itself.
        CWnd* target = CWnd::FromHandlePermanent(msg->hwnd);
        if (dynamic_cast<CControlBar*>(target) && target->GetParentFrame() == this) {
            CMenu menu;
            if (menu.LoadMenu(501)) {
                if (CMenu* popup = menu.GetSubMenu(0)) {
                    // The message holds client coordinates, but the menu needs screen ones. The
                    // casts to short keep negative values negative.
                    CPoint at(static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam)));
                    ::ClientToScreen(msg->hwnd, &at);
                    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
                }
            }
            // The click is used up even when the menu could not be loaded.
            return TRUE;
        }
    }
    return CMDIFrameWnd::PreTranslateMessage(msg);
}

BOOL TARSO_FRAME::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handler) {
    // Looks only through the message maps of this class and its bases, without the MDI routing to
    // the active child, so the frame's own handlers win over those of the layouts and documents.
    // The first target that handles the command ends the search.
    if (CCmdTarget::OnCmdMsg(id, code, extra, handler))
        return TRUE;
    if (TARSO_APP* app = GetTarsoApp())
        if (CCmdTarget* layouts = app->GetLayoutCommands())
            if (layouts->OnCmdMsg(id, code, extra, handler))
                return TRUE;
    // This document is asked before the others, so its window answers first when several could
    // handle the command.
    DOC_MANAGER* manager = GetDocManager();
    TARSO_DOC* last = manager->FindDoc(-3, 0);
    if (last)
        if (CFrameWnd* frame = last->GetFrame(); frame && frame->OnCmdMsg(id, code, extra, handler))
            return TRUE;
    DOC_ITERATOR docs(-1, 0, CHANNEL_ANY, FALSE, "");
    while (TARSO_DOC* doc = docs.Next()) {
        // It has been asked above and has declined.
        if (doc == last)
            continue;
        if (CFrameWnd* frame = doc->GetFrame(); frame && frame->OnCmdMsg(id, code, extra, handler))
            return TRUE;
        // A document without a window still answers its own commands (the clipboard ones).
        if (!doc->GetFrame() && doc->OnCmdMsg(id, code, extra, handler))
            return TRUE;
    }
    return CMDIFrameWnd::OnCmdMsg(id, code, extra, handler);
}

// ---- size, placement and hiding ----

void TARSO_FRAME::OnSize(UINT type, int cx, int cy) {
    CMDIFrameWnd::OnSize(type, cx, cy);
    // Size messages arrive as early as window creation, so this asks only for settings that
    // already exist.
    SETTINGS* settings = GetTarsoSettingsIfMade();
    if (!settings)
        return;
    int state = -1;
    if (type == SIZE_RESTORED) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(&placement);
        // The normal position is stored, not the current rectangle, and remains the size to return
        // to from a minimised or maximised window.
        const CRect& r = placement.rcNormalPosition;
        settings->SetRestoreBox(new KBOX(r.left, r.top, r.right, r.bottom));
        state = 1;
    } else if (type == SIZE_MINIMIZED) {
        state = 0;
    } else if (type == SIZE_MAXIMIZED) {
        state = 2;
    } else {
        return;
    }
    if (type == SIZE_MINIMIZED || cx == 0 || cy == 0) {
        ForceDisable(TRUE);
    } else {
        // Read before the call, so that the title is centred only when the frame really comes out
        // of hiding and not at every resize.
        const BOOL wasHidden = m_hidden;
        ForceDisable(FALSE);
        if (wasHidden != m_hidden)
            CenterGraphicView();
    }
    settings->SetStartupWindow(state);
}

void TARSO_FRAME::OnMove(int x, int y) {
    CMDIFrameWnd::OnMove(x, y);
    SETTINGS* settings = GetTarsoSettingsIfMade();
    // While the frame is minimised or maximised its move says nothing new about the normal
    // position.
    if (!settings || IsIconic() || IsZoomed())
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(&placement);
    const CRect& r = placement.rcNormalPosition;
    settings->SetRestoreBox(new KBOX(r.left, r.top, r.right, r.bottom));
}

// Puts the frame under an invisible owner window, or takes it out again, and does so only in a
// program started with SW_HIDE. FALSE means the call came in while another was still at work; TRUE
// is also the answer when there is nothing to change.
BOOL TARSO_FRAME::ForceDisable(BOOL hide) {
    if (m_inForceDisable)
        return FALSE;
    CWinApp* app = AfxGetApp();
    if (hide == m_hidden || !app || app->m_nCmdShow != SW_HIDE)
        return TRUE;
    // Changing the owner, enabling and destroying windows can send messages that lead back here
    // through OnSize; the flag turns such calls away.
    m_inForceDisable = TRUE;
    if (hide) {
        // The class is registered once for the process. After a failure the flag stays FALSE, so
        // the next hide tries again.
        static BOOL registered = FALSE;
        if (!registered) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = ::DefWindowProcA;
            wc.hInstance = AfxGetInstanceHandle();
            wc.lpszClassName = "VexaHiddenClass";
            registered = ::RegisterClassA(&wc) != 0;
            if (!registered)
                debug_printf("ForceDisable:: couldn't register class\n");
        }
        CRect window;
        GetWindowRect(&window);
        if (!m_hiddenOwner)
            m_hiddenOwner = new CWnd;
        if (!m_hiddenOwner->GetSafeHwnd())
            m_hiddenOwner->CreateEx(0xA0, "VexaHiddenClass", "TitleVexa Hidden Frame", 0x82000000, window, nullptr, 0);
        // Owned, not parented: the frame stays a top-level window that the host finds by class.
        if (m_hiddenOwner->GetSafeHwnd())
            ::SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_hiddenOwner->m_hWnd));
    } else {
        // The owner is cleared before the hidden window is destroyed, because Windows destroys
        // owned windows together with their owner and the frame would go too.
        if (m_hiddenOwner) {
            ::SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, 0);
            if (m_hiddenOwner->GetSafeHwnd())
                m_hiddenOwner->DestroyWindow();
            delete m_hiddenOwner;
            m_hiddenOwner = nullptr;
        }
        EnableWindow(TRUE);
    }
    m_hidden = hide;
    m_inForceDisable = FALSE;
    return TRUE;
}

CRect TARSO_FRAME::DefaultRestoreBox() {
    KBOX* box = default_restore_box();
    // Keeps the box alive until its four sides have been copied into the returned rectangle, then
    // lets go of it.
    KPTR<KBOX> hold(box);
    return CRect(box->m_left, box->m_top, box->m_right, box->m_bottom);
}

KBOX* TARSO_FRAME::GetPlacementBox() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(&placement);
    const CRect& r = placement.rcNormalPosition;
    return new KBOX(r.left, r.top, r.right, r.bottom);
}

void TARSO_FRAME::ApplyPlacement() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // Reading the present placement first keeps its other fields, such as the minimised and
    // maximised positions, unchanged; only the normal rectangle and the show command are replaced.
    GetWindowPlacement(&placement);
    KBOX* box = GetTarsoSettings()->GetRestoreBox();
    placement.rcNormalPosition = box ? CRect(box->m_left, box->m_top, box->m_right, box->m_bottom) : DefaultRestoreBox();
    placement.showCmd = GetStartupShowCommand();
    SetWindowPlacement(&placement);
}

void TARSO_FRAME::RestorePlacement(BOOL minimiseWhenHidden) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(&placement);
    KBOX* box = GetTarsoSettings()->GetRestoreBox();
    placement.rcNormalPosition = box ? CRect(box->m_left, box->m_top, box->m_right, box->m_bottom) : DefaultRestoreBox();
    placement.showCmd = GetStartupShowCommand();
    CWinApp* app = AfxGetApp();
    // A program started hidden is minimised instead of shown. The size message this causes takes
    // the frame to ForceDisable(TRUE) by way of OnSize.
    if (minimiseWhenHidden && app && app->m_nCmdShow == SW_HIDE)
        placement.showCmd = SW_MINIMIZE;
    SetWindowPlacement(&placement);
}

// Sets the presets window at the right edge and centres the title window in the room left over,
// keeping the raster's aspect. Without a presets frame it does nothing, and very small client
// areas are left alone.
void TARSO_FRAME::CenterGraphicView() {
    TARSO_DOC* presets = GetDocManager()->FindDoc(6, 0);
    CFrameWnd* presetsFrame = presets ? presets->GetFrame() : nullptr;
    if (!presetsFrame || !m_hWndMDIClient)
        return;
    CRect client;
    ::GetClientRect(m_hWndMDIClient, &client);
    if (client.Width() < 100 || client.Height() < 100)
        return;
    RecalcLayout();
    ::GetClientRect(m_hWndMDIClient, &client);
    int available = client.Width();
    const BOOL presetsShown = presetsFrame->IsWindowVisible();
    if (presetsShown) {
        CRect place;
        presetsFrame->GetWindowRect(&place);
        const int width = place.Width();
        presetsFrame->SetWindowPos(nullptr, client.right - 20 - width, 10, width, client.Height() - 20,
                                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (auto* fit = dynamic_cast<PRESETS_FRAME*>(presetsFrame))
            fit->FitToButtons();
        // FitToButtons may have changed the width, so it is measured again. In a 1000-wide client
        // a 200-wide presets window starts at 1000 - 20 - 200 = 780, and 1000 - 220 = 780 pixels
        // remain for the title.
        presetsFrame->GetWindowRect(&place);
        available -= place.Width() + 20;
    }
    KGEN_DOC* title = FindCurrentKgenDoc();
    CFrameWnd* titleFrame = title ? title->GetFrame() : nullptr;
    if (!titleFrame)
        return;
    CRect inner(0, 0, available - 20, client.Height() - 20);
    if (inner.Width() <= 0 || inner.Height() <= 0)
        return;
    // A raster without a usable aspect counts as 4:3.
    const double aspect = RASTER::Current().aspect > 0 ? RASTER::Current().aspect : 4.0 / 3.0;
    rect_fit_aspect(inner, aspect);
    // The aspect belongs to the picture, so the client rectangle is fitted first and the borders
    // and caption are added around it afterwards.
    CRect outer = inner;
    titleFrame->CalcWindowRect(&outer, CWnd::adjustOutside);
    // Only the outer size counts from here: with 780 available and an outer width of 768, x is
    // (780 - 768) / 2 = 6.
    const int x = (available - outer.Width()) / 2;
    const int y = presetsShown ? 10 : (client.Height() - outer.Height()) / 2;
    titleFrame->SetWindowPos(nullptr, x, y, outer.Width(), outer.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    titleFrame->Invalidate();
    presetsFrame->Invalidate();
}

// ---- close ----

void TARSO_FRAME::OnClose() {
    // The closing marks go up before the base class asks the documents, and are taken back at the
    // end if the frame stays open. A fatal state of -1 is never lowered to an ordinary close.
    TARSO_APP::SetClosing(TRUE);
    if (m_closeState != -1)
        m_closeState = 1;
    UNDOER::SetFrameClosing(m_closeState);
    const BOOL fatal = m_closeState == -1;
    // A frame that closes deletes itself with its window: only the handle kept here tells.
    const HWND window = m_hWnd;
    CMDIFrameWnd::OnClose();
    // The object may already be deleted, so no member is read before this test; it compares only
    // the handle and the pointer value.
    if (!::IsWindow(window) || GetMainFrame() != this)
        return;  // closed: the frame is gone
    // The user kept a document open.
    if (fatal) {
        // A fatal error does not let the program go on: the documents go without asking.
        DestroyWindow();
        return;
    }
    m_closeState = 0;
    UNDOER::SetFrameClosing(0);
    TARSO_APP::SetClosing(FALSE);
}

// Does the last work before the program ends. m_closeState moves from 0 or 1 to 2 as the settings
// are saved, so a second call returns at once and they are stored only once. With -1 the saving is
// skipped, but undo is still disabled and the K programs are still unwound.
void TARSO_FRAME::PrepareExit() {
    if (m_closeState == 0)
        m_closeState = 1;
    if (m_closeState == 2)
        return;
    // After a fatal error nothing is stored: what is in memory may be what went wrong.
    if (m_closeState == 1) {
        m_closeState = 2;
        SaveSettingsOnExit();
    }
    get_undoer()->Disable();
    k_unwind_frames(4);
}

void TARSO_FRAME::OnSysCommand(UINT id, LPARAM lParam) {
    // Neither sequences nor screen-saver queries exist here, so nothing is swallowed.
    CMDIFrameWnd::OnSysCommand(id, lParam);
}

void TARSO_FRAME::OnTimer(UINT id) {
    if (id != kHostWatchTimer)
        return;
    // A host that ended without letting go (killed, or ended by a signal it does not handle) posts
    // nothing more: the designer ends as it does when the host lets go of it on its way out, with
    // the request taken back and the frame closed, shown or not. A title being edited has nowhere
    // to go back to.
    INSYNC* link = GetInsync();
    if (!link || !link->HostGone())
        return;
    // Stopped first, so that no further tick repeats the disconnect while the posted close is
    // waiting.
    KillTimer(kHostWatchTimer);
    debug_printf("INSYNC: the host has gone; the designer ends\n");
    link->OnRequest(vexalink::kRequestDisconnect, 0);
    PostMessage(WM_CLOSE);
}

// The current title's view realises the program's palette: in the background when another
// window changed the system palette, in the foreground when this one comes to the front.
void TARSO_FRAME::OnPaletteChanged(CWnd* changer) {
    // Windows sends this message to the window that caused the change as well; answering its own
    // change could set off an endless round of palette messages.
    if (changer == this)
        return;
    if (KGEN_VIEW* view = GetKgenView(GetCurrentKgenDoc()))
        view->SelectViewPalette(TRUE);
}

BOOL TARSO_FRAME::OnQueryNewPalette() {
    if (KGEN_VIEW* view = GetKgenView(GetCurrentKgenDoc()))
        view->SelectViewPalette(FALSE);
    return TRUE;
}

LRESULT TARSO_FRAME::OnMenuChar(UINT ch, UINT flags, CMenu* menu) {
    // Zero tells Windows to drop the key instead of looking for a menu item.
    if (ch == '-')
        return 0;
    return CMDIFrameWnd::OnMenuChar(ch, flags, menu);
}

// ---- private messages ----

LRESULT TARSO_FRAME::OnKStep(WPARAM, LPARAM) {
    k_play_tick();
    return 1;
}

void TARSO_FRAME::PostDeferredUpdate() {
    // While the flag is set, more calls post nothing. It is ClearDeferredUpdate that opens the way
    // for the next post, not the handler of the message.
    if (g_updatePosted || !m_hWnd)
        return;
    g_updatePosted = TRUE;
    PostMessage(kDeferredUpdate);
}

void TARSO_FRAME::ClearDeferredUpdate() { g_updatePosted = FALSE; }

LRESULT TARSO_FRAME::OnDeferredUpdate(WPARAM, LPARAM) { return 1; }

LRESULT TARSO_FRAME::OnLinkRequest(WPARAM wParam, LPARAM lParam) {
    INSYNC* link = GetInsync();
    return link ? link->OnRequest(wParam, lParam) : 0;
}

// Runs one idle pass at once, in which MFC refreshes the state of bars and menus, then queues a
// step of the K player, which OnKStep carries out.
void TARSO_FRAME::PostIdleRefresh() {
    if (CWinApp* app = AfxGetApp())
        app->OnIdle(0);
    PostKStep();
}

void TARSO_FRAME::PostKStep() {
    if (m_hWnd)
        PostMessage(kKStep, 0, 0);
}

void TARSO_FRAME::StartHostWatch() {
    CWinApp* app = AfxGetApp();
    INSYNC* link = GetInsync();
    // Only a program started hidden and linked to a host is watched; in other cases no timer is
    // started.
    if (!m_hWnd || !app || app->m_nCmdShow != SW_HIDE || !link)
        return;
    link->HostGone();  // notes the host's block while it is there
    SetTimer(kHostWatchTimer, kHostWatchMs, nullptr);
}

void TARSO_FRAME::StartIdleTimer() {
    if (m_hWnd && m_statusBar.GetSafeHwnd() && m_statusBar.IsWindowVisible() && !IsIconic())
        SetTimer(kIdleTimer, kIdleTimerMs, nullptr);
}

void TARSO_FRAME::ShowStatusText(const char* text) {
    // The status bar belongs to the thread that made the frame, so a call from another thread is
    // logged and dropped.
    if (!m_hWnd || GetWindowThreadProcessId(m_hWnd, nullptr) != GetCurrentThreadId()) {
        debug_printf("Can't put out status message from thread\n");
        return;
    }
    if (!m_statusBar.m_hWnd)
        return;
    m_statusBar.SetPaneText(0, text ? text : "");
    // Paints at once, so the text is seen even when the caller goes on working and no paint
    // message is fetched.
    m_statusBar.UpdateWindow();
}

// ---- commands ----

void TARSO_FRAME::OnNextWindow() {
    if (m_hWndMDIClient)
        ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

void TARSO_FRAME::OnResetToolbars() {
    CControlBar* bars[] = {&m_toolbars[0], &m_toolbars[1], &m_toolbars[2], &m_toolbars[3], m_fontToolbar, &m_justifyToolbar};
    for (CControlBar* bar : bars) {
        if (!bar)
            continue;
        // Floating takes each bar out of its old dock first, so DockBars starts from the same
        // state whatever the user had arranged; showing it brings back bars that were closed.
        FloatControlBar(bar, CPoint(250, 250), CBRS_ALIGN_TOP);
        ShowControlBar(bar, TRUE, FALSE);
    }
    DockBars();
}

void TARSO_FRAME::OnResetWindows() {
    GetTarsoSettings()->ResetWindows(TRUE);
    ApplyPlacement();
    GetLayoutList()->ApplyCurrentLayout();
}

void TARSO_FRAME::OnResetAll() {
    GetTarsoSettings()->ResetWindows(TRUE);
    // The new placement can set off OnSize and OnMove, which write to the settings. Hence the
    // second reset and placement, once the toolbars have moved.
    ApplyPlacement();
    OnResetToolbars();
    GetTarsoSettings()->ResetWindows(TRUE);
    ApplyPlacement();
    GetLayoutList()->ApplyCurrentLayout();
    SendMessage(WM_COMMAND, 34012);
}

void TARSO_FRAME::OnCenterGraphic() { CenterGraphicView(); }

void TARSO_FRAME::OnReturnTitle() {
    INSYNC* link = GetInsync();
    // The request is posted, so the link handles it in OnLinkRequest after this command has
    // returned. Returning and cancelling send the same request and differ only in the last value,
    // 0 or -3.
    if (link && link->IsEditLinked())
        PostMessage(kLinkRequest, 20, 0);
}

void TARSO_FRAME::OnCancelTitle() {
    INSYNC* link = GetInsync();
    if (link && link->IsEditLinked())
        PostMessage(kLinkRequest, 20, static_cast<LPARAM>(-3));
}

namespace {
void UpdateLinkItem(CCmdUI* cmd, UINT text) {
    INSYNC* link = GetInsync();
    if (!link) {
        cmd->Enable(FALSE);
        return;
    }
    CString format, item;
    load_string(format, text);
    // The loaded string serves as the format, so it must take exactly one string argument, the
    // host's name.
    item.Format(format, static_cast<LPCSTR>(link->GetHostName()));
    cmd->SetText(item);
    cmd->Enable(link->IsEditLinked());
}
}  // namespace

void TARSO_FRAME::OnUpdateReturnTitle(CCmdUI* cmd) { UpdateLinkItem(cmd, 2420); }
void TARSO_FRAME::OnUpdateCancelTitle(CCmdUI* cmd) { UpdateLinkItem(cmd, 2419); }

void TARSO_FRAME::OnUpdateCoordinates(CCmdUI* cmd) {
    CString text;
    KGEN_DOC* title = FindCurrentKgenDoc();
    // The nudge steps: fine (mode 1) or coarse; without a title the pane is greyed on the latter.
    load_string(text, title && KGEN_DOC::GetCoordinateMode() == 1 ? 2047 : 2046);
    cmd->SetText(text);
    cmd->Enable(title != nullptr);
}

void TARSO_FRAME::OnUpdateInsert(CCmdUI* cmd) {
    KGEN_DOC* title = FindCurrentKgenDoc();
    // Without a title the pane keeps the text it had.
    if (!title)
        return;
    CString text;
    load_string(text, title->m_insertMode ? 2438 : 2437);
    cmd->SetText(text);
}

void TARSO_FRAME::OnUndo() {
    if (confirm_linked_edit())
        perform_undo(1);
}

void TARSO_FRAME::OnRedo() {
    if (confirm_linked_edit())
        perform_redo(1);
}

namespace {
// A menu item's text from its two strings, enabled while there is something to do.
void UpdateHistoryItem(CCmdUI* cmd, UINT first, UINT second, BOOL possible) {
    CString a, b;
    load_string(a, first);
    load_string(b, second);
    // Toolbar buttons go through the same handler but have no menu; for them only the enabled
    // state is set.
    if (cmd->m_pMenu)
        cmd->SetText(a + b);
    cmd->Enable(possible);
}
}  // namespace

void TARSO_FRAME::UpdateUndo(CCmdUI* cmd) { UpdateHistoryItem(cmd, 1509, 1510, get_undoer()->CanUndo()); }
void TARSO_FRAME::UpdateRedo(CCmdUI* cmd) { UpdateHistoryItem(cmd, 1511, 1512, get_undoer()->CanRedo()); }

void TARSO_FRAME::OnUpdateUndo(CCmdUI* cmd) { UpdateUndo(cmd); }
void TARSO_FRAME::OnUpdateRedo(CCmdUI* cmd) { UpdateRedo(cmd); }

void TARSO_FRAME::OnUpdateAbout(CCmdUI* cmd) {
    CString text;
    load_string(text, 2030);
    CWinApp* app = AfxGetApp();
    text += app ? app->m_pszAppName : "";
    text += "...";
    cmd->SetText(text);
}

void TARSO_FRAME::OnUpdateHelp(CCmdUI* cmd) { cmd->Enable(TRUE); }

// ---- justification ----

void TARSO_FRAME::ShowJustifyDialog() {
    {
        // The inner block destroys the dialog before a document is activated.
        JUSTIFY_DLG dialog(this);
        dialog.DoModal();
    }
    GetDocManager()->ActivateDoc(0, 0);
}

void TARSO_FRAME::ShowJustifyPopup() {
    {
        JUSTIFY_POPUP_DLG popup(this);
        popup.DoModal();
    }
    GetDocManager()->ActivateDoc(0, 0);
}

void TARSO_FRAME::ShowCrossJustifyPopup() {
    auto* picker = new JUSTIFY_PICKER_DLG(this);
    picker->DoModal();
    GetDocManager()->ActivateDoc(0, 0);
    delete picker;
}

// A linked title is changed only when the user agrees.
void TARSO_FRAME::ShowIfEditAllowed(void (TARSO_FRAME::*show)()) {
    // The three justify commands all pass through here, so a refusal opens no dialog and leaves
    // the active document as it was.
    if (confirm_linked_edit())
        (this->*show)();
}

void TARSO_FRAME::OnJustifyDialog() { ShowIfEditAllowed(&TARSO_FRAME::ShowJustifyDialog); }
void TARSO_FRAME::OnJustifyPopup() { ShowIfEditAllowed(&TARSO_FRAME::ShowJustifyPopup); }
void TARSO_FRAME::OnCrossJustifyPopup() { ShowIfEditAllowed(&TARSO_FRAME::ShowCrossJustifyPopup); }
