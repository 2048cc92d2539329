/*
 * Shows one clip in a child window and decides when a mouse press becomes a drag. Until SetClip
 * supplies a clip, drawing and preview do nothing and the tool tip is empty. Draw only fills
 * m_frame; it does not paint the window. DropSource::OnBeginDrag runs its own message loop until a
 * drag starts or is given up.
 */
#include "views/Snapshot.h"

#include <plat/Display.h>
#include <plat/Menus.h>
#include <plat/User.h>

#include "model/ClipList.h"
#include "model/DibScale.h"
#include "shell/ResourceLibraries.h"
#include "shell/ZandorApp.h"

namespace {

const char* SnapshotClass() {
    static CString name;
    if (name.IsEmpty()) {
        // The move cursor lives in the common library, not in the language library the framework reads.
        ResourceLibraries* libraries = GetResourceLibraries();
        HCURSOR cursor = libraries ? libraries->LoadCursor(MAKEINTRESOURCE(151)) : NULL;
        if (!cursor)
            cursor = ::LoadCursorA(NULL, IDC_ARROW);
        // The name is copied into the static CString because AfxRegisterWndClass returns a pointer
        // to a buffer that it reuses.
        name = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, cursor, NULL, NULL);
    }
    return name;
}

}  // namespace

Snapshot::~Snapshot() {
    // The window is destroyed while the clip reference and the frame still exist.
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL Snapshot::PreCreateWindow(CREATESTRUCT& cs) {
    cs.lpszClass = SnapshotClass();
    return CWnd::PreCreateWindow(cs);
}

BOOL Snapshot::Create(const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(SnapshotClass(), "ZandorSnapshot", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void Snapshot::SetClip(int index, ClipList* list) {
    m_nIndex = index;
    m_clip = list ? RefPtr<Clip>(list->GetAt(index)) : RefPtr<Clip>();
}

void Snapshot::Clear() {
    m_nIndex = -1;
    m_clip = RefPtr<Clip>();
}

void Snapshot::GetToolTipText(CString& text) { text = m_clip ? m_clip->GetDescription() : CString(); }

BOOL Snapshot::IsCentreInRect(const RECT& rect) {
    if (!GetSafeHwnd())
        return FALSE;
    CRect own;
    GetWindowRect(&own);
    CPoint centre((own.left + own.right) / 2, (own.top + own.bottom) / 2);
    return CRect(rect).PtInRect(centre);
}

void Snapshot::PreviewInRect(const RECT& rect, int keyFlags) {
    if (!m_clip)
        return;
    BOOL inside = IsCentreInRect(rect);
    BOOL shown = (keyFlags & MK_CONTROL) ? (inside != m_clip->IsSelected()) : inside;
    // An unchanged highlight returns early, which spares a repaint on repeated calls with a
    // growing rectangle.
    if (shown == m_clip->IsHighlighted())
        return;
    m_clip->SetHighlighted(shown);
    if (GetSafeHwnd()) {
        InvalidateRect(NULL, TRUE);
        UpdateWindow();
    }
}

void Snapshot::Draw(const Dib& frameBitmap, const RECT& pictureRect) {
    if (!m_clip)
        return;
    m_clip->EnsurePicon(pictureRect);
    CRect client(0, 0, 0, 0);
    if (GetSafeHwnd())
        GetClientRect(&client);
    // The frame takes the client size, or 0 by 0 without a window. If there is no picon, it keeps
    // just the frame bitmap.
    m_frame.CreateDIBSection(client.Width(), client.Height(), 24);
    m_frame.Copy(frameBitmap);
    Dib* picon = m_clip->GetPicon();
    if (!picon || picon->Width() <= 0)
        return;
    CRect target(pictureRect);
    // Only the widths are compared: for a target 80 wide, a picon 80 wide is copied directly and
    // one 160 wide goes through a scaled copy.
    if (picon->Width() == target.Width()) {
        m_frame.Copy(*picon, &target);
        return;
    }
    DibSection scaled(target.Width(), target.Height(), 24);
    DibScale(&scaled, picon, 0);
    m_frame.Copy(scaled, &target);
}

BOOL DropSource::OnBeginDrag(CWnd* window) {
    m_bDragStarted = FALSE;
    m_dwButtonDrop = m_dwButtonCancel = 0;
    // The button held now becomes the drop button and the other one cancels.
    if (::GetKeyState(VK_LBUTTON) < 0) {
        m_dwButtonDrop = MK_LBUTTON;
        m_dwButtonCancel = MK_RBUTTON;
    } else if (::GetKeyState(VK_RBUTTON) < 0) {
        m_dwButtonDrop = MK_RBUTTON;
        m_dwButtonCancel = MK_LBUTTON;
    }
    window->SetCapture();
    bool idleCalled = false;
    // Losing the capture also ends the loop, with no drag.
    while (!m_bDragStarted && CWnd::GetCapture() == window) {
        MSG msg;
        if (::PeekMessageA(&msg, NULL, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE) ||
            ::PeekMessageA(&msg, NULL, WM_KEYDOWN, 0x108, PM_REMOVE)) {
            idleCalled = false;
            // These leave before m_bDragStarted is set, so a release outside the start rectangle
            // still gives no drag.
            if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN ||
                msg.message == WM_RBUTTONUP)
                break;
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                break;
            // msg.pt is in screen coordinates, so the start rectangle must be too.
            m_bDragStarted = !m_rectStartDrag.PtInRect(msg.pt);
            continue;
        }
        // Nothing queued: a scripted input may come now.
        if (!idleCalled) {
            // The hook runs once per quiet spell; a message or a finished wait arms it again.
            idleCalled = true;
            plat::user::CallModalIdleHook(plat::user::ModalKind::DragDrop, window->m_hWnd);
            continue;
        }
        // Only leaving the start rectangle starts a drag; without input to come there is none.
        auto policy = plat::menus::UnansweredPolicy();
        bool mayWait = policy == plat::menus::Unanswered::Wait ||
                       (policy == plat::menus::Unanswered::Automatic && plat::display::IsPresenting());
        if (!mayWait)
            break;
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, INFINITE, QS_ALLINPUT);
        idleCalled = false;
    }
    ::ReleaseCapture();
    return m_bDragStarted;
}
