/*
 * Keeps the editor's single main window reachable through one global pointer and steers its life
 * from first placement to close. The first non-client paint triggers the placement from the
 * settings and screen layout, and later size, focus and palette messages are passed on to the
 * view, player, capture hardware and application object. A shared flag that bars minimizing is
 * read by both the size and the activation handlers. Closing runs in a fixed order, because the
 * document may still refuse and other starting editors wait on a mark.
 */
#include "shell/ZandorFrame.h"

#include <algorithm>

#include "capture/Camcorder.h"
#include "capture/CaptureWnd.h"
#include "capture/Capturer.h"
#include "capture/HardwareManager.h"
#include "content/MediaFile.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/MovieOpenCommand.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/Tool.h"
#include "views/Toolbox.h"

namespace {

ZandorFrame* g_pMainFrame = NULL;
// Kept outside the frame, so a setting made before the frame exists still holds once it does.
int g_bMinimizeNotAllowed = 0;

const DWORD kFrameStyle = 0xCF8000;

}  // namespace

ZandorFrame* GetMainZandorFrame() { return g_pMainFrame; }
int IsFrameMinimizeAllowed() { return !g_bMinimizeNotAllowed; }

// The result tells whether the window style changed, so asking twice for the same state gives 0
// the second time, as does having no frame or window.
int EnableFrameMinimize(int allow) {
    g_bMinimizeNotAllowed = !allow;
    if (!g_pMainFrame)
        return 0;
    SetCaptureCommandRouting(!allow);
    g_pMainFrame->SetForegroundWindow();
    if (!g_pMainFrame->GetSafeHwnd())
        return 0;
    return g_pMainFrame->ShowMinimizeBox(allow);
}

BOOL IsMainFrameForeground() {
    // With no frame yet, the answer is true.
    return !g_pMainFrame || ::GetForegroundWindow() == g_pMainFrame->GetSafeHwnd();
}

IMPLEMENT_DYNCREATE(ZandorFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(ZandorFrame, CFrameWnd)
    ON_WM_PALETTECHANGED()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_CLOSE()
    ON_WM_GETMINMAXINFO()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ACTIVATEAPP()
    ON_COMMAND(57667, ZandorFrame::OnHelpFinder)
    ON_COMMAND(33050, ZandorFrame::OnHelpFinder)
    ON_COMMAND(57669, ZandorFrame::OnHelpFinder)
    ON_COMMAND(57671, ZandorFrame::OnHelpFinder)
    ON_MESSAGE(WM_OPEN_FILE_REQUEST, ZandorFrame::OnOpenFileRequest)
END_MESSAGE_MAP()

ZandorFrame::ZandorFrame() : m_nMaxTrackWidth(-1), m_nMaxTrackHeight(-1), m_bEnabled(1), m_bPlaced(0) {
    g_pMainFrame = this;
}

ZandorFrame::~ZandorFrame() {
    // Cleared only by the frame that is registered, so a late destructor cannot wipe out a newer
    // frame's pointer.
    if (g_pMainFrame == this)
        g_pMainFrame = NULL;
}

void ZandorFrame::EnableFrame(int enable) {
    // WindowProc reads this flag too: while it is zero, position changes keep the z-order and do
    // not activate.
    m_bEnabled = enable;
    EnableWindow(enable);
}

int ZandorFrame::ShowMinimizeBox(int show) {
    BOOL changed = show ? ModifyStyle(0, WS_MINIMIZEBOX, SWP_FRAMECHANGED)
                        : ModifyStyle(WS_MINIMIZEBOX, 0, SWP_FRAMECHANGED);
    return changed;
}

void ZandorFrame::SetMaxTrackSize(const RECT& rect) {
    m_nMaxTrackWidth = rect.right - rect.left;
    m_nMaxTrackHeight = rect.bottom - rect.top;
}

BOOL ZandorFrame::PreCreateWindow(CREATESTRUCT& cs) {
    // ActivateRunningInstance finds a running editor by this class name, so the frame has to be
    // created with it.
    cs.lpszClass = ZandorApp::GetWindowClassName();
    cs.style = kFrameStyle;
    return CFrameWnd::PreCreateWindow(cs);
}

BOOL ZandorFrame::PreTranslateMessage(MSG* msg) {
    // Enter has no meaning in the main window; a dialog's Enter never arrives here.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && msg->wParam == VK_RETURN)
        return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}

LRESULT ZandorFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCPAINT && !m_bPlaced) {
        // Set before anything else, because the hiding, moving and redrawing below send further
        // WM_NCPAINT messages, which must reach the base class instead of placing again.
        m_bPlaced = 1;
        ShowWindow(SW_HIDE);
        PlaceFirstTime();
        // A maximized placement has already shown the window.
        if (!IsZoomed())
            ShowWindow(SW_SHOW);
        // Whatever the earlier placement showed is drawn anew at the final one.
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return 1;
    }
    if (message == WM_WINDOWPOSCHANGING && !m_bEnabled) {
        // While the title designer runs, the frame neither activates nor changes its z-order.
        reinterpret_cast<WINDOWPOS*>(lParam)->flags |= SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
        return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

// Settles the first position: the saved rectangle or a default, then the forced size if set, then
// either maximized or moved within the track limit.
void ZandorFrame::PlaceFirstTime() {
    Settings* settings = GetSettings();
    ScreenLayout* layout = GetScreenLayout();
    if (!settings || !layout)
        return;
    CRect position = settings->GetWindowPosition();
    // A zero height counts as no saved position. Right and bottom shrink to two thirds: a view
    // rectangle of 0, 0, 900, 600 gives 0, 0, 600, 400, which is stored at once.
    if (position.Height() == 0) {
        position = *layout->GetViewRect();
        position.right = 2 * position.right / 3;
        position.bottom = 2 * position.bottom / 3;
        settings->SetWindowPosition(position);
    }
    CView* view = GetActiveView();
    if (settings->GetForceResolution() && view) {
        layout->Calculate(0);
        const RECT* viewRect = layout->GetViewRect();
        view->MoveWindow(viewRect);
        view->ShowWindow(SW_SHOW);
        RecalcLayout();
        if (CScrollView* scroll = DYNAMIC_DOWNCAST(CScrollView, view)) {
            scroll->ResizeParentToFit(FALSE);
            RecalcLayout();
            scroll->ResizeParentToFit(TRUE);
        }
        CRect frame;
        GetWindowRect(&frame);
        frame.right -= 6;
        frame.bottom -= 6;
        MoveWindow(&frame);
        // The limit is taken after the 6 pixels are cut off, so a fitted frame 806 wide can be
        // dragged to 800 at most.
        SetMaxTrackSize(CRect(0, 0, frame.Width(), frame.Height()));
    }
    if (settings->GetMaximized() && ::GetSystemMetrics(SM_CXSCREEN) >= 800) {
        ShowWindow(SW_SHOWMAXIMIZED);
        return;
    }
    // Left and top stay while the far edges are pulled in: with a limit of 800, a position from 50
    // to 1000 ends at 850.
    if (m_nMaxTrackWidth > 0) {
        position.right = std::min<LONG>(position.right, position.left + m_nMaxTrackWidth);
        position.bottom = std::min<LONG>(position.bottom, position.top + m_nMaxTrackHeight);
    }
    MoveWindow(&position);
    if (ZandorView* zandorView = ZandorView::Get())
        zandorView->UpdateScrollSizes();
}

void ZandorFrame::OnUpdateFrameTitle(BOOL) {
    CString caption = GetTitle();
    if (CDocument* document = GetActiveDocument()) {
        caption += " - " + document->GetTitle();
        if (document->IsModified())
            caption += " *";
    }
    CString current;
    GetWindowText(current);
    // Set only when the text differs, which spares the title bar needless repainting.
    if (current != caption)
        SetWindowText(caption);
}

void ZandorFrame::OnPaletteChanged(CWnd* focusWnd) {
    // Realizing a palette sends this message to the frame as well; answering its own change could
    // loop forever.
    if (focusWnd != this)
        if (ZandorApp* app = GetApp())
            app->RealizePalette(1);
}

BOOL ZandorFrame::OnQueryNewPalette() {
    if (ZandorApp* app = GetApp())
        app->RealizePalette(0);
    return TRUE;
}

void ZandorFrame::OnClose() {
    // Saved before the document is asked, so the placement is kept even if the close is then
    // refused.
    SaveMainWindowPlacement();
    Movie* movie = Movie::GetCurrent();
    if (movie && !movie->CanCloseFrame(this))
        return;
    // The base OnClose asks the document again; with the flag cleared it finds nothing to save.
    if (movie)
        movie->SetModifiedFlag(FALSE);
    if (ZandorApp* app = GetApp())
        app->SetShuttingDown(1);
    // Comes after the close is accepted and before the window goes, so a new start waits instead
    // of handing its file to this editor. It can block for up to a minute if another start holds
    // the mark, and ExitInstance lets go of it.
    MarkEditorClosing();
    Toolbox* toolbox = GetToolbox(0);
    if (Tool* tool = toolbox ? toolbox->GetCurrentTool() : NULL)
        tool->Stop();
    if (Player* player = GetPlayer())
        player->Close();
    MediaFile::CloseShared();
    CFrameWnd::OnClose();
}

void ZandorFrame::OnGetMinMaxInfo(MINMAXINFO* info) {
    CFrameWnd::OnGetMinMaxInfo(info);
    // Both limits start at -1, which leaves the framework's own maximum in force.
    if (m_nMaxTrackWidth > 0) {
        info->ptMaxTrackSize.x = m_nMaxTrackWidth;
        info->ptMaxTrackSize.y = m_nMaxTrackHeight;
    }
}

void ZandorFrame::OnMinimizeOrRestore(int visible) {
    if (Player* player = GetPlayer())
        player->Activate(visible);
    ZandorApp* app = GetApp();
    HardwareManager* hardware = GetHardwareManager();
    if (app && app->GetMode() == ZandorApp::modeCapture) {
        ZandorView* view = ZandorView::Get();
        CaptureWnd* wnd = view ? view->GetCaptureWnd(FALSE) : NULL;
        if (Camcorder* camcorder = wnd ? wnd->GetCamcorder() : NULL)
            camcorder->Show(visible);
    } else if (visible && hardware && GetMixerSetupDone()) {
        hardware->GetKestor();
    }
    // Going down closes Kestor and deletes the capture graph; coming back does not rebuild that
    // graph here.
    if (!visible) {
        if (hardware)
            hardware->CloseKestor();
        if (Capturer* capturer = GetCapturer())
            capturer->DeleteGraph();
    }
}

void ZandorFrame::OnSize(UINT type, int cx, int cy) {
    // A barred minimize is dropped before the player, hardware or base class hear of it.
    if (type == SIZE_MINIMIZED && g_bMinimizeNotAllowed)
        return;
    if (type == SIZE_MINIMIZED)
        if (Capturer* capturer = GetCapturer())
            capturer->Stop();
    OnMinimizeOrRestore(type != SIZE_MINIMIZED);
    CFrameWnd::OnSize(type, cx, cy);
    if (type == SIZE_MAXIMIZED)
        if (ZandorView* view = ZandorView::Get())
            view->RelayoutAfterResize();
}

void ZandorFrame::OnSetFocus(CWnd*) {
    if (ZandorApp* app = GetApp())
        app->SetFocusToView();
}

void ZandorFrame::OnActivateApp(BOOL active, HTASK task) {
    CFrameWnd::OnActivateApp(active, task);
    // While minimizing is barred, the frame asks for the foreground back as soon as another
    // application takes it.
    if (!active && g_bMinimizeNotAllowed)
        SetForegroundWindow();
}

void ZandorFrame::OnHelpFinder() {
    if (ZandorApp* app = GetApp())
        app->OnHelpFinder();
}

// Receives the file name that a second start posted as a global atom. The sender does not delete
// the atom, so this side does once the name is copied; an atom that yields no name opens nothing.
LRESULT ZandorFrame::OnOpenFileRequest(WPARAM wParam, LPARAM) {
    char name[257] = {};
    ATOM atom = static_cast<ATOM>(wParam);
    if (!::GlobalGetAtomNameA(atom, name, 256))
        return 1;
    ::GlobalDeleteAtom(atom);
    MovieOpenCommand(name).Execute(TRUE);
    return 1;
}
