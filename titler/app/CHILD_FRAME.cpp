/*
 * Implements the MDI child window around a document and turns window switches and closes into
 * recorded, undoable commands. On a switch the frame being left does the work in OnMDIActivate,
 * since it knows both sides: it builds a view_show text for the next frame, makes an undo step and
 * passes the text to RecordActivation. File-wide flags hold back the recording while view_show
 * runs, skip one announced switch, or let a close bypass the command. The iterator and helpers at
 * the end list child frames and show, hide or restore windows.
 */
#include "app/CHILD_FRAME.h"

#include <algorithm>

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/DocCommands.h"
#include "app/LAYOUT_LIST.h"
#include "app/TARSO_DOC.h"
#include "app/TARSO_FRAME.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KOBJ.h"
#include "lang/KRegistry.h"
#include "lang/UNDOER.h"
#include "scene/MacroRecording.h"

namespace {
BOOL g_viewShowRunning = FALSE;
// Good for one switch: OnMDIActivate of the frame being left uses it up, and a mouse click clears
// a leftover.
BOOL g_skipActivation = FALSE;
BOOL g_closingByCommand = FALSE;
}  // namespace

// SendMessage returns only after the close has been handled, so the flag covers just that call,
// and OnClose goes straight to the framework instead of running the close command. Restoring the
// earlier value keeps a nested call from clearing the flag too soon.
void CloseFrameAsUser(CFrameWnd* frame) {
    const BOOL before = g_closingByCommand;
    g_closingByCommand = TRUE;
    frame->SendMessage(WM_CLOSE);
    g_closingByCommand = before;
}

BOOL IsViewShowRunning() { return g_viewShowRunning; }
void SetViewShowRunning(BOOL running) { g_viewShowRunning = running; }

IMPLEMENT_DYNCREATE(CHILD_FRAME, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CHILD_FRAME, CMDIChildWnd)
ON_WM_MDIACTIVATE()
ON_WM_CLOSE()
ON_WM_MOUSEACTIVATE()
END_MESSAGE_MAP()

CHILD_FRAME::CHILD_FRAME()
    : m_activeCaption(GetSysColor(COLOR_ACTIVECAPTION)),
      m_activeCaptionText(GetSysColor(COLOR_CAPTIONTEXT)),
      m_inactiveCaption(GetSysColor(COLOR_INACTIVECAPTION)),
      m_inactiveCaptionText(GetSysColor(COLOR_INACTIVECAPTIONTEXT)),
      m_serial(static_cast<int32_t>(next_kobj_id())) {}

void CHILD_FRAME::SkipNextActivation(BOOL skip) { g_skipActivation = skip; }

TARSO_DOC* CHILD_FRAME::GetFrameDoc() { return dynamic_cast<TARSO_DOC*>(GetActiveDocument()); }

void CHILD_FRAME::ActivateFrame(int show) {
    // The framework's activation is not the user's: view_show or the layout asked for it.
    const BOOL suspended = SuspendRecording(TRUE);
    CMDIChildWnd::ActivateFrame(show);
    SuspendRecording(suspended);
    // Hidden, minimized or shown without activation, the frame must not take the keyboard focus.
    if (show == SW_HIDE || show == SW_SHOWNOACTIVATE || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE)
        return;
    CView* view = GetActiveView();
    CWnd* focus = GetFocus();
    if (view && !(focus && (focus == this || IsChild(focus))))
        view->SetFocus();
}

void CHILD_FRAME::RecordActivation(const char* text) {
    if (IsViewShowRunning())
        return;
    GetChannelManager()->CommandHook(text);
    if (IsRecording())
        RecordCommandText(text, TRUE, TRUE);
}

BOOL CHILD_FRAME::IsFixedSize() { return (GetStyle() & WS_THICKFRAME) == 0; }

// Every child frame is visited, so at most one stays marked, and FALSE clears them all.
void CHILD_FRAME::MarkCurrent(BOOL on) {
    CHILD_FRAME_ITERATOR frames(nullptr, FALSE, FALSE, FALSE);
    while (CHILD_FRAME* frame = frames.Next())
        frame->m_currentMark = on && frame == this ? 1 : 0;
}

void CHILD_FRAME::PaintCaption(BOOL active) {
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    const int border = GetSystemMetrics(SM_CXFRAME);
    const int box = GetSystemMetrics(SM_CXSIZE) + 1;
    // The text area lies between the caption's buttons: one box width comes off on the left for a
    // system menu, and one on the right for each of maximize and minimize.
    CRect area(border, border, window.Width() - border, border + GetSystemMetrics(SM_CYCAPTION) - 1);
    const DWORD style = GetStyle();
    if (style & WS_SYSMENU)
        area.left += box;
    if (style & WS_MAXIMIZEBOX)
        area.right -= box;
    if (style & WS_MINIMIZEBOX)
        area.right -= box;
    CFont font;
    CFont* old = nullptr;
    if (!m_captionFace.IsEmpty() && font.CreateFont(-area.Height() + 2, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                                                    0, 0, m_captionFace))
        old = dc.SelectObject(&font);
    else
        old = static_cast<CFont*>(dc.SelectStockObject(SYSTEM_FONT));
    CString text;
    GetWindowText(text);
    const CSize size = dc.GetTextExtent(text);
    dc.SetTextColor(active ? m_activeCaptionText : m_inactiveCaptionText);
    dc.SetBkColor(active ? m_activeCaption : m_inactiveCaption);
    // Text 80 wide in an area 200 wide starting at 30 is drawn from 30 + 60 = 90; text that does
    // not fit starts at the left edge and is clipped.
    const int x = size.cx < area.Width() ? area.left + (area.Width() - size.cx) / 2 : area.left;
    const int y = area.top + (area.Height() - size.cy) / 2;
    dc.ExtTextOut(x, y, ETO_OPAQUE | ETO_CLIPPED, &area, text, text.GetLength(), nullptr);
    // The font object is destroyed before dc, so it must be out of the device context by then.
    if (old)
        dc.SelectObject(old);
}

// Returns the command that would activate the frame, or an empty string when there is no document
// or no name for its type. A preview numbered 3 on channel B is treated as type 1 and gives
// view_show, that type's keyword, 3 and channel=b; the 3 is dropped if FindDoc(1, 0) already
// returns a document of that number.
CString CHILD_FRAME::BuildActivationCommand(CFrameWnd* frame) {
    auto* doc = frame ? dynamic_cast<TARSO_DOC*>(frame->GetActiveDocument()) : nullptr;
    if (!doc)
        return CString();
    int type = doc->GetDocType();
    if ((type == -5 || type == -6) && CHANNEL_MANAGER::HasNumberedPreviews(doc))
        type = 1;
    const CString keyword = GetDocManager()->GetTypeName(type);
    if (keyword.IsEmpty())
        return CString();
    CString text = "view_show " + keyword;
    if (type != -5 && type != -6) {
        TARSO_DOC* found = GetDocManager()->FindDoc(type, 0);
        if (!found || found->m_number != doc->m_number) {
            CString number;
            number.Format(" %d", doc->m_number);
            text += number;
        }
    }
    if (doc->m_channel == CHANNEL_B)
        text += " channel=b";
    return text;
}

void CHILD_FRAME::OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) {
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    if (activate) {
        if (!GetLayoutList()->IsSwitching())
            m_layoutMark = 1;
        auto* before = dynamic_cast<CHILD_FRAME*>(deactivated);
        TARSO_FRAME* main = GetMainFrame();
        // The find and replace dialog does not carry over to a frame whose document has another
        // m_docType.
        if (before && main && main->GetFindReplaceDialog()) {
            TARSO_DOC* a = before->GetFrameDoc();
            TARSO_DOC* b = GetFrameDoc();
            if (a && b && a->m_docType != b->m_docType)
                main->GetFindReplaceDialog()->SendMessage(WM_CLOSE);
        }
        return;
    }
    auto* next = dynamic_cast<CHILD_FRAME*>(activated);
    if (!next)
        return;
    if (g_skipActivation) {
        g_skipActivation = FALSE;
        return;
    }
    if (IsRecordingSuspended())
        return;
    const CString text = BuildActivationCommand(next);
    // One undo step that makes this frame's document active again; none for the activation an
    // undo makes, which would be a new step that ends the redo chain.
    UNDOER* undoer = get_undoer();
    TARSO_FRAME* main = GetMainFrame();
    if (!text.IsEmpty() && undoer->IsEnabled() && !undoer->IsUndoing() && (!main || main->GetCloseState() == 0) &&
        UNDOER::GetFrameClosing() == 0) {
        const int opened = undoer->BeginCheckpoint(0, 0);
        record_active_doc(GetFrameDoc());
        if (opened) {
            undoer->SetCommandText(text);
            undoer->SetCheckpointName(command_undo_text(text));
            undoer->FinishCheckpoint();
        }
    }
    next->RecordActivation(text);
}

void CHILD_FRAME::OnClose() {
    // Through the command, so that closing a window is recorded and undone like the menu's Close.
    TARSO_DOC* doc = GetFrameDoc();
    if (!doc || g_closingByCommand) {
        CMDIChildWnd::OnClose();
        return;
    }
    // The document that FindDoc(0, 0) returns is closed with the unspecific -1, 0 and current
    // channel; any other has to be named by type, number and channel, or the command could not
    // tell which one is meant.
    if (doc == GetDocManager()->FindDoc(0, 0))
        perform_file_close(1, -1, 0, CHANNEL_CURRENT, 0);
    else
        perform_file_close(1, doc->m_docType, doc->m_number, doc->m_channel, 0);
}

int CHILD_FRAME::OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message) {
    const int answer = CMDIChildWnd::OnMouseActivate(desktop, hitTest, message);
    // Cleared after the base class has handled the click, so that a skip not yet used up cannot
    // swallow a later switch.
    g_skipActivation = FALSE;
    CView* view = GetActiveView();
    CWnd* focus = GetFocus();
    if (view && !(focus && (focus == this || IsChild(focus))))
        view->SetFocus();
    return answer;
}

// ---- the iterator ----

CHILD_FRAME_ITERATOR::CHILD_FRAME_ITERATOR(LAYOUT_ITEM* filter, BOOL reverse, BOOL byAge, BOOL visibleOnly) {
    // The frames are gathered here once, topmost first, so bringing windows to the front during
    // the caller's loop changes neither order nor count.
    TARSO_FRAME* main = GetMainFrame();
    if (!main || !main->m_hWndMDIClient)
        return;
    for (HWND child = ::GetTopWindow(main->m_hWndMDIClient); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        auto* frame = dynamic_cast<CHILD_FRAME*>(CWnd::FromHandlePermanent(child));
        if (!frame)
            continue;
        // When a filter is given, it alone decides and visibleOnly is not looked at.
        if (filter ? !filter->MatchesFrame(frame) : visibleOnly && !frame->IsWindowVisible())
            continue;
        m_frames.push_back(frame);
    }
    // Age order rests on m_serial, drawn from next_kobj_id at construction, and reverse has no
    // effect on it.
    if (byAge)
        std::stable_sort(m_frames.begin(), m_frames.end(),
                         [](CHILD_FRAME* a, CHILD_FRAME* b) { return a->m_serial < b->m_serial; });
    else if (reverse)
        std::reverse(m_frames.begin(), m_frames.end());
}

CHILD_FRAME* CHILD_FRAME_ITERATOR::Next() { return m_cursor < m_frames.size() ? m_frames[m_cursor++] : nullptr; }

// ---- helpers ----

BOOL IsNormalVisible(CWnd* window) {
    if (!window || !window->GetSafeHwnd() || !window->IsWindowVisible())
        return FALSE;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    window->GetWindowPlacement(&placement);
    return placement.showCmd != SW_SHOWMINIMIZED && placement.showCmd != SW_SHOWMAXIMIZED && !window->IsIconic() &&
           !window->IsZoomed();
}

void RestoreFrame(CWnd* frame) {
    if (!frame || !frame->GetSafeHwnd())
        return;
    if (frame->IsIconic() || frame->IsZoomed()) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        frame->GetWindowPlacement(&placement);
        placement.showCmd = SW_RESTORE;
        frame->SetWindowPlacement(&placement);
    }
}

void ShowFrame(CFrameWnd* frame, BOOL show) {
    if (!frame || !frame->GetSafeHwnd())
        return;
    if (show) {
        RestoreFrame(frame);
        frame->ShowWindow(SW_SHOW);
        if (CView* view = frame->GetActiveView())
            view->ShowWindow(SW_RESTORE);
    } else {
        // Minimizing before hiding leaves the window iconic, so a later ShowFrame with TRUE goes
        // through the restoring branch of RestoreFrame.
        frame->ShowWindow(SW_MINIMIZE);
        frame->ShowWindow(SW_HIDE);
    }
}
