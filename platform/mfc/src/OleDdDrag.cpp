// Drags: COleDataSource::DoDragDrop with the drop source's wait for the start of the drag, the
// drop source's answers to the drag loop, and COleDropTarget turning the loop's calls into the
// framework's handlers (with scrolling near the edges of views).
#include "FrameInternal.h"
#include "afxole.h"
#include "plat/Display.h"
#include "plat/Menus.h"
#include "plat/User.h"

// Runs both ends of a drag. DoDragDrop starts at once or lets OnBeginDrag wait for the mouse, then
// enters OLE's loop, which asks the drop source whether to go on and which cursor to show. On the
// other end XDropTarget converts the point to client coordinates, offers it to OnDragScroll during
// the drag, passes other cases to the view's handlers and trims the effect with FilterDropEffect.
// m_lpDataObject is kept from DragEnter until DragLeave or Drop, and m_nTimerID tells whether the
// drag is scrolling. A target receives calls only after Register.
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

BEGIN_INTERFACE_MAP(COleDropSource, CCmdTarget)
    INTERFACE_PART(COleDropSource, IID_IDropSource, DropSource)
END_INTERFACE_MAP()

BEGIN_INTERFACE_MAP(COleDropTarget, CCmdTarget)
    INTERFACE_PART(COleDropTarget, IID_IDropTarget, DropTarget)
END_INTERFACE_MAP()

UINT COleDropSource::nDragMinDist = DD_DEFDRAGMINDIST;
// Milliseconds, compared with GetTickCount differences in OnBeginDrag.
UINT COleDropSource::nDragDelay = DD_DEFDRAGDELAY;
// Width in pixels of the band inside the client area's edge where a drag scrolls.
int COleDropTarget::nScrollInset = DD_DEFSCROLLINSET;
// Milliseconds the cursor must stay in one scroll direction before the first step; nScrollInterval
// is the pause between the steps after that.
UINT COleDropTarget::nScrollDelay = DD_DEFSCROLLDELAY;
UINT COleDropTarget::nScrollInterval = DD_DEFSCROLLINTERVAL;

namespace {

// Neither axis scrolls. 0 could not serve as this mark, because MAKEWORD(SB_LINEUP, SB_LINEUP) is
// 0 and stands for the top left corner.
constexpr UINT kNoScroll = 0xFFFF;  // MAKEWORD(-1, -1)

// The effect the target may take among those the source allows: copy and move stand in for each
// other; a link is never made in place of anything; the scroll flag stays.
DWORD FilterDropEffect(DWORD dropEffect, DWORD dwEffects) {
    if ((dropEffect & dwEffects) != 0)
        return dropEffect;
    DWORD dwScroll = dropEffect & DROPEFFECT_SCROLL;
    // Link is the last resort for copy and move. A wanted copy (1) with move and link allowed (2 |
    // 4 = 6) becomes a move, and with only link allowed a link. A wanted link that is not allowed
    // matches no case and becomes none.
    switch (dropEffect & ~DROPEFFECT_SCROLL) {
    case DROPEFFECT_COPY:
        if (dwEffects & DROPEFFECT_MOVE)
            return DROPEFFECT_MOVE | dwScroll;
        if (dwEffects & DROPEFFECT_LINK)
            return DROPEFFECT_LINK | dwScroll;
        break;
    case DROPEFFECT_MOVE:
        if (dwEffects & DROPEFFECT_COPY)
            return DROPEFFECT_COPY | dwScroll;
        if (dwEffects & DROPEFFECT_LINK)
            return DROPEFFECT_LINK | dwScroll;
        break;
    default:
        break;
    }
    return DROPEFFECT_NONE | dwScroll;
}

void RevokeOnWindowGone(COleDropTarget* pDropTarget) {
    if (pDropTarget)
        pDropTarget->Revoke();
}

struct InstallRevokeHook {
    // The constructor of the global object stores the function during static initialization, so
    // CWnd can revoke a drop target through the pointer without calling this code by name.
    InstallRevokeHook() { CWnd::s_pfnRevokeDropTarget = &RevokeOnWindowGone; }
} g_installRevokeHook;

}  // namespace

// ---- COleDataSource::DoDragDrop -----------------------------------------------------------------

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT lpRectStartDrag,
                                      COleDropSource* pDropSource) {
    COleDropSource dropSource;
    if (!pDropSource)
        pDropSource = &dropSource;
    pDropSource->m_bDragStarted = FALSE;
    if (lpRectStartDrag) {
        pDropSource->m_rectStartDrag.CopyRect(lpRectStartDrag);
    } else {
        // A point: the rectangle around the cursor.
        CPoint ptCursor;
        ::GetCursorPos(&ptCursor);
        // All four sides come from the cursor position, which gives an empty rectangle that is
        // widened below.
        pDropSource->m_rectStartDrag.SetRect(ptCursor.x, ptCursor.y, ptCursor.x, ptCursor.y);
    }
    if (pDropSource->m_rectStartDrag.IsRectNull()) {
        // No rectangle at all: the drag starts at once.
        pDropSource->m_bDragStarted = TRUE;
    } else if (pDropSource->m_rectStartDrag.IsRectEmpty()) {
        // With the cursor at (100, 50) and a distance of 2 the rectangle becomes (98, 48, 102,
        // 52). PtInRect leaves out the right and bottom sides, so the drag starts at x = 97 or x =
        // 102.
        pDropSource->m_rectStartDrag.InflateRect(static_cast<int>(COleDropSource::nDragMinDist),
                                                 static_cast<int>(COleDropSource::nDragMinDist));
    }
    // The window that holds the capture while waiting: the one under the cursor, else the main one,
    // else the thread's active one. Only a window of this thread will do: the capture sends the
    // mouse to its window's thread, and a window that another thread runs (a renderer's video
    // window) would take the release away from this thread's wait.
    auto ours = [](CWnd* w) {
        // A wrapper without a window handle is refused as well, so the search below goes on past
        // it.
        return w && w->m_hWnd && ::GetWindowThreadProcessId(w->m_hWnd, NULL) == ::GetCurrentThreadId();
    };
    // A window of this thread that already has the capture is preferred to the one under the
    // cursor.
    CWnd* pWnd = CWnd::GetCapture();
    if (!ours(pWnd)) {
        CPoint ptCursor;
        ::GetCursorPos(&ptCursor);
        pWnd = CWnd::WindowFromPoint(ptCursor);
    }
    if (!ours(pWnd))
        pWnd = AfxGetMainWnd();
    if (!ours(pWnd))
        pWnd = CWnd::FromHandle(::GetActiveWindow());
    if (!ours(pWnd))
        pWnd = NULL;
    // A window is needed only for waiting. A drag that has already started goes on without one,
    // while a refused or abandoned wait never enters the OLE loop.
    if (!pDropSource->m_bDragStarted && (!pWnd || !pDropSource->OnBeginDrag(pWnd)))
        return DROPEFFECT_NONE;
    // OnBeginDrag did not run in this case, so nothing has set the buttons yet; a source that
    // brings its own drop button keeps it. If no button is down both masks stay 0, and
    // QueryContinueDrag then reports a drop on its first call unless Escape is pressed.
    if (pDropSource->m_bDragStarted && pDropSource->m_dwButtonDrop == 0) {
        // Started without waiting: the buttons are taken as they are now.
        if (::GetKeyState(VK_LBUTTON) < 0) {
            pDropSource->m_dwButtonDrop = MK_LBUTTON;
            pDropSource->m_dwButtonCancel = MK_RBUTTON;
        } else if (::GetKeyState(VK_RBUTTON) < 0) {
            pDropSource->m_dwButtonDrop = MK_RBUTTON;
            pDropSource->m_dwButtonCancel = MK_LBUTTON;
        }
    }
    LPDATAOBJECT lpDataObject = &m_xDataObject;
    LPDROPSOURCE lpDropSource = &pDropSource->m_xDropSource;
    DWORD dwResultEffect = DROPEFFECT_NONE;
    HRESULT hr = ::DoDragDrop(lpDataObject, lpDropSource, dwEffects, &dwResultEffect);
    // The effect has a meaning only after a real drop. Cancelling and errors both end as
    // DROPEFFECT_NONE, so a caller does not delete its data after a move that never took place.
    if (hr != DRAGDROP_S_DROP)
        return DROPEFFECT_NONE;
    return dwResultEffect;
}

// ---- COleDropSource -----------------------------------------------------------------------------

COleDropSource::COleDropSource()
    : m_bDragStarted(FALSE), m_dwButtonCancel(0), m_dwButtonDrop(0), m_rectStartDrag(0, 0, 0, 0) {
    AfxInstallFrameHooks();
}

COleDropSource::~COleDropSource() = default;

// Waits until the mouse leaves m_rectStartDrag or the delay runs out, and returns whether the drag
// started. pWnd must be a window of the calling thread. The button masks set here are the ones
// QueryContinueDrag tests later.
BOOL COleDropSource::OnBeginDrag(CWnd* pWnd) {
    m_bDragStarted = FALSE;
    // The other button cancels the drag.
    m_dwButtonCancel = 0;
    m_dwButtonDrop = 0;
    if (::GetKeyState(VK_LBUTTON) < 0) {
        m_dwButtonDrop |= MK_LBUTTON;
        m_dwButtonCancel |= MK_RBUTTON;
    } else if (::GetKeyState(VK_RBUTTON) < 0) {
        m_dwButtonDrop |= MK_RBUTTON;
        m_dwButtonCancel |= MK_LBUTTON;
    }
    // The elapsed time is an unsigned difference, so it stays right when the tick count wraps: a
    // start at 0xFFFFFFF0 and a check at 0x00000010 give 32 milliseconds.
    DWORD dwStart = ::GetTickCount();
    // With the capture the window keeps getting mouse messages after the cursor has left it, which
    // is just the movement waited for.
    pWnd->SetCapture();
    bool bIdleCalled = false;
    while (!m_bDragStarted) {
        // Somebody took the capture: no drag.
        if (CWnd::GetCapture() != pWnd)
            break;
        MSG msg;
        // Only mouse and keyboard messages are taken, and they are removed without being
        // dispatched, so no window reacts to them during the wait. Other posted messages stay in
        // the queue.
        if (::PeekMessageA(&msg, NULL, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE) ||
            ::PeekMessageA(&msg, NULL, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            bIdleCalled = false;
            // A button going down or up ends the wait without a drag, as does Escape.
            if (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP ||
                msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN)
                break;
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                break;
            // msg.pt is in screen coordinates, so m_rectStartDrag has to be given in them too.
            // Once this turns true the loop condition ends the wait.
            m_bDragStarted = !m_rectStartDrag.PtInRect(msg.pt);
            continue;
        }
        // Nothing queued: a test may inject input now.
        if (!bIdleCalled) {
            // The hook is called once per quiet spell. Looping again picks up whatever it may have
            // queued before the code below decides to give up or sleep.
            bIdleCalled = true;
            plat::user::CallModalIdleHook(plat::user::ModalKind::DragDrop, pWnd->m_hWnd);
            continue;
        }
        // Nobody will ever answer: the drag does not start.
        auto policy = plat::menus::UnansweredPolicy();
        // Under the Automatic policy waiting makes sense only while the display is presenting; a
        // policy other than Wait and Automatic ends the attempt here.
        bool bMayWait = policy == plat::menus::Unanswered::Wait ||
                        (policy == plat::menus::Unanswered::Automatic &&
                         plat::display::IsPresenting());
        if (!bMayWait)
            break;
        // Waiting long enough starts the drag anyway.
        if (::GetTickCount() - dwStart > nDragDelay) {
            m_bDragStarted = TRUE;
            break;
        }
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, nDragDelay, QS_ALLINPUT);
        // The sleep ends with new input or after nDragDelay milliseconds, so the time limit is
        // checked even if the mouse does not move.
        bIdleCalled = false;
    }
    ::ReleaseCapture();
    return m_bDragStarted;
}

// Cancelling is tested before dropping. In a drag with the left button the drop mask is MK_LBUTTON
// (1) and the cancel mask MK_RBUTTON (2): key state 1 goes on, 0 drops, and 3 cancels because the
// right button joined in.
SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
    if (bEscapePressed || (dwKeyState & m_dwButtonCancel) != 0) {
        m_bDragStarted = FALSE;
        return DRAGDROP_S_CANCEL;
    }
    // The drop button went up: drop (when the drag had started).
    if ((dwKeyState & m_dwButtonDrop) == 0)
        return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) {
    // S_OK tells the loop that the source has set the cursor itself, so the default drag cursors
    // appear only once the drag has started.
    return m_bDragStarted ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK;
}

STDMETHODIMP_(ULONG) COleDropSource::XDropSource::AddRef() {
    // pThis is the drop source that contains this interface member, and its reference count serves
    // the interface too.
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDropSource::XDropSource::Release() {
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDropSource::XDropSource::QueryInterface(REFIID iid, LPVOID* ppvObj) {
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}

STDMETHODIMP COleDropSource::XDropSource::QueryContinueDrag(BOOL fEscapePressed,
                                                            DWORD grfKeyState) {
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->QueryContinueDrag(fEscapePressed, grfKeyState);
}

STDMETHODIMP COleDropSource::XDropSource::GiveFeedback(DWORD dwEffect) {
    METHOD_PROLOGUE(COleDropSource, DropSource)
    return pThis->GiveFeedback(dwEffect);
}

// ---- COleDropTarget -----------------------------------------------------------------------------

COleDropTarget::COleDropTarget()
    : m_hWnd(NULL), m_lpDataObject(NULL), m_nTimerID(kNoScroll), m_dwLastTick(0),
      m_nScrollDelay(nScrollDelay) {
    AfxInstallFrameHooks();
}

// Revoking comes first, so OLE makes no further calls while the object goes. A data object is
// still held here if the target is destroyed in the middle of a drag.
COleDropTarget::~COleDropTarget() {
    if (m_hWnd)
        Revoke();
    if (m_lpDataObject) {
        m_lpDataObject->Release();
        m_lpDataObject = NULL;
    }
}

BOOL COleDropTarget::Register(CWnd* pWnd) {
    // One target serves one window at a time; Revoke must come before it can be registered again.
    if (!pWnd || !pWnd->GetSafeHwnd() || m_hWnd)
        return FALSE;
    if (::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget) != S_OK)
        return FALSE;
    // Both links are set only after OLE has accepted the target, so a failed call leaves nothing
    // to undo.
    m_hWnd = pWnd->m_hWnd;
    pWnd->m_pDropTarget = this;
    return TRUE;
}

void COleDropTarget::Revoke() {
    if (!m_hWnd)
        return;
    HWND hWnd = m_hWnd;
    // Cleared before the OLE call, so that a second Revoke arriving meanwhile, or the destructor,
    // finds nothing more to do.
    m_hWnd = NULL;
    ::RevokeDragDrop(hWnd);
    // FromHandlePermanent does not create a temporary wrapper: a window without a CWnd of its own
    // has no m_pDropTarget to clear.
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd)) {
        // The window may have been given another target in the meantime, and that one keeps its
        // place.
        if (pWnd->m_pDropTarget == this)
            pWnd->m_pDropTarget = NULL;
    }
}

// The default handlers forward to a CView and refuse for other windows, which therefore need a
// derived target to accept data.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                       CPoint point) {
    if (auto* pView = DYNAMIC_DOWNCAST(CView, pWnd))
        return pView->OnDragEnter(pDataObject, dwKeyState, point);
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState,
                                      CPoint point) {
    if (auto* pView = DYNAMIC_DOWNCAST(CView, pWnd))
        return pView->OnDragOver(pDataObject, dwKeyState, point);
    return DROPEFFECT_NONE;
}

BOOL COleDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect,
                            CPoint point) {
    if (auto* pView = DYNAMIC_DOWNCAST(CView, pWnd))
        return pView->OnDrop(pDataObject, dropEffect, point);
    return FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd* pWnd, COleDataObject* pDataObject,
                                    DROPEFFECT dropDefault, DROPEFFECT dropList, CPoint point) {
    if (auto* pView = DYNAMIC_DOWNCAST(CView, pWnd))
        return pView->OnDropEx(pDataObject, dropDefault, dropList, point);
    // -1 means not handled, and Drop then goes on to OnDrop. DROPEFFECT_NONE would instead count
    // as a final answer.
    return static_cast<DROPEFFECT>(-1);
}

void COleDropTarget::OnDragLeave(CWnd* pWnd) {
    if (auto* pView = DYNAMIC_DOWNCAST(CView, pWnd))
        pView->OnDragLeave();
}

// A result with DROPEFFECT_SCROLL tells DragEnter and DragOver to leave out their ordinary
// handlers for this call. m_lpDataObject must already be set, because the way back from scrolling
// uses it.
DROPEFFECT COleDropTarget::OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point) {
    auto* pView = DYNAMIC_DOWNCAST(CView, pWnd);
    if (!pView)
        return DROPEFFECT_NONE;  // only views scroll
    DROPEFFECT dropEffect = pView->OnDragScroll(dwKeyState, point);
    // Plain DROPEFFECT_SCROLL from the view asks for the default behaviour below.
    if (dropEffect != DROPEFFECT_SCROLL)
        return dropEffect;  // the view decided itself

    // Near an edge the view scrolls towards it.
    CRect rectClient;
    pWnd->GetClientRect(&rectClient);
    CRect rect = rectClient;
    // Negative amounts shrink the rectangle. A client area of 200 by 100 with an inset of 11
    // leaves (11, 11, 189, 89), and the point (195, 50) lies in the band to its right.
    rect.InflateRect(-nScrollInset, -nScrollInset);
    UINT nTimerID = kNoScroll;
    if (rectClient.PtInRect(point) && !rect.PtInRect(point)) {
        BYTE bx = 0xFF, by = 0xFF;
        if (point.x < rect.left)
            bx = SB_LINEUP;
        else if (point.x >= rect.right)
            bx = SB_LINEDOWN;
        if (point.y < rect.top)
            by = SB_LINEUP;
        else if (point.y >= rect.bottom)
            by = SB_LINEDOWN;
        // One byte holds each axis, horizontal in the low one, with 0xFF for no movement. The
        // point (195, 50) of that example gives SB_LINEDOWN (1) and 0xFF, which is 0xFF01.
        nTimerID = MAKEWORD(bx, by);
        // FALSE as the last argument only asks whether the view could scroll; the step itself is
        // made further down with TRUE.
        if (!pView->OnScroll(nTimerID, 0, FALSE))
            nTimerID = kNoScroll;  // nothing to scroll that way
    }
    if (nTimerID == kNoScroll) {
        if (m_nTimerID != kNoScroll) {
            // From scrolling back to an ordinary drag: the target is entered again.
            COleDataObject dataObject;
            // Borrowed without a reference, so the local object's destructor does not release what
            // m_lpDataObject still holds.
            dataObject.Attach(m_lpDataObject, FALSE);
            OnDragEnter(pWnd, &dataObject, dwKeyState, point);
            m_nTimerID = kNoScroll;
        }
        // Without the scroll flag the caller continues with its ordinary handler.
        return DROPEFFECT_NONE;
    }
    DWORD dwTick = ::GetTickCount();
    // Entering the band or changing direction starts the longer first delay again.
    if (nTimerID != m_nTimerID) {
        m_dwLastTick = dwTick;
        m_nScrollDelay = nScrollDelay;
    }
    // No timer is involved: the loop's repeated calls drive the scrolling. With a delay of 50, a
    // band entered at tick 1000 scrolls on the first call from tick 1051 on, and nScrollInterval
    // applies after that.
    if (dwTick - m_dwLastTick > m_nScrollDelay) {
        pView->OnScroll(nTimerID, 0, TRUE);
        m_dwLastTick = dwTick;
        m_nScrollDelay = nScrollInterval;
    }
    // The view is told that the drag has left, so it can remove its drop feedback before scrolling
    // goes on.
    if (m_nTimerID == kNoScroll)
        OnDragLeave(pWnd);  // from an ordinary drag to scrolling
    m_nTimerID = nTimerID;
    // The keys say what a drop would do.
    if ((dwKeyState & (MK_CONTROL | MK_SHIFT)) == (MK_CONTROL | MK_SHIFT))
        return DROPEFFECT_SCROLL | DROPEFFECT_LINK;
    if (dwKeyState & MK_CONTROL)
        return DROPEFFECT_SCROLL | DROPEFFECT_COPY;
    // These are wishes only. FilterDropEffect still fits them to what the source allows and keeps
    // the scroll flag.
    return DROPEFFECT_SCROLL | DROPEFFECT_MOVE;
}

STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::AddRef() {
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::Release() {
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDropTarget::XDropTarget::QueryInterface(REFIID iid, LPVOID* ppvObj) {
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return static_cast<HRESULT>(pThis->ExternalQueryInterface(&iid, ppvObj));
}

STDMETHODIMP COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState,
                                                    POINTL pt, DWORD* pdwEffect) {
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect || !pDataObj)
        return E_INVALIDARG;
    // The object of this drag is kept for the scroll transitions.
    pDataObj->AddRef();
    // The new object got its reference before the old one is released, so being handed the same
    // object twice does not destroy it.
    if (pThis->m_lpDataObject)
        pThis->m_lpDataObject->Release();
    pThis->m_lpDataObject = pDataObj;
    CWnd* pWnd = CWnd::FromHandle(pThis->m_hWnd);
    if (!pWnd) {
        *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    CPoint point(static_cast<int>(pt.x), static_cast<int>(pt.y));
    // OLE passes screen coordinates, while the handlers and the scroll band work in client
    // coordinates.
    pWnd->ScreenToClient(&point);
    try {
        DROPEFFECT dropEffect = pThis->OnDragScroll(pWnd, grfKeyState, point);
        // pdwEffect brings in the effects the source allows and takes out the chosen one, so it
        // must not be written before the filter has read it.
        if ((dropEffect & DROPEFFECT_SCROLL) == 0) {
            COleDataObject dataObject;
            dataObject.Attach(pDataObj, FALSE);
            dropEffect = pThis->OnDragEnter(pWnd, &dataObject, grfKeyState, point);
        }
        *pdwEffect = FilterDropEffect(dropEffect, *pdwEffect);
    } catch (CException* e) {
        // The exception ends here because it must not pass through OLE; the effect becomes none.
        e->Delete();
        *pdwEffect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt,
                                                   DWORD* pdwEffect) {
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect)
        return E_INVALIDARG;
    // No data object means that no drag is in progress for this target.
    if (!pThis->m_lpDataObject) {
        *pdwEffect = DROPEFFECT_NONE;
        return S_OK;
    }
    CWnd* pWnd = CWnd::FromHandle(pThis->m_hWnd);
    CPoint point(static_cast<int>(pt.x), static_cast<int>(pt.y));
    pWnd->ScreenToClient(&point);
    try {
        DROPEFFECT dropEffect = pThis->OnDragScroll(pWnd, grfKeyState, point);
        if ((dropEffect & DROPEFFECT_SCROLL) == 0) {
            COleDataObject dataObject;
            // The wrapper is made anew for each call and only borrows the object kept since
            // DragEnter.
            dataObject.Attach(pThis->m_lpDataObject, FALSE);
            dropEffect = pThis->OnDragOver(pWnd, &dataObject, grfKeyState, point);
        }
        *pdwEffect = FilterDropEffect(dropEffect, *pdwEffect);
    } catch (CException* e) {
        e->Delete();
        *pdwEffect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragLeave() {
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    CWnd* pWnd = CWnd::FromHandle(pThis->m_hWnd);
    // The scroll state must not carry over into the next drag, where it would set off a false
    // return from scrolling.
    pThis->m_nTimerID = kNoScroll;
    if (pWnd) {
        try {
            pThis->OnDragLeave(pWnd);
        } catch (CException* e) {
            e->Delete();
        }
    }
    // Done even if the window is gone or its handler threw, so the reference is not kept beyond
    // the drag.
    if (pThis->m_lpDataObject) {
        pThis->m_lpDataObject->Release();
        pThis->m_lpDataObject = NULL;
    }
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState,
                                               POINTL pt, DWORD* pdwEffect) {
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect || !pDataObj)
        return E_INVALIDARG;
    // OnDragScroll is not called for a drop, so a release inside the scroll band is treated as an
    // ordinary drop at that point.
    pThis->m_nTimerID = kNoScroll;
    CWnd* pWnd = CWnd::FromHandle(pThis->m_hWnd);
    CPoint point(static_cast<int>(pt.x), static_cast<int>(pt.y));
    pWnd->ScreenToClient(&point);
    COleDataObject dataObject;
    dataObject.Attach(pDataObj, FALSE);
    DROPEFFECT dropEffect = DROPEFFECT_NONE;
    try {
        // The drop must still be allowed where it lands.
        dropEffect = FilterDropEffect(pThis->OnDragOver(pWnd, &dataObject, grfKeyState, point),
                                      *pdwEffect);
        // OnDropEx is asked first, even when the default effect is none, and gets both that
        // default and the full list the source allows. Its answer is final unless it is -1; then
        // OnDrop runs if there is an effect to carry out.
        DROPEFFECT temp = pThis->OnDropEx(pWnd, &dataObject, dropEffect, *pdwEffect, point);
        if (temp != static_cast<DROPEFFECT>(-1)) {
            dropEffect = temp;
        } else if (dropEffect != DROPEFFECT_NONE) {
            if (!pThis->OnDrop(pWnd, &dataObject, dropEffect, point))
                dropEffect = DROPEFFECT_NONE;
        } else {
            // Refused: the target is left.
            pThis->OnDragLeave(pWnd);
        }
    } catch (CException* e) {
        e->Delete();
        dropEffect = DROPEFFECT_NONE;
    }
    // Drop ends the drag without a DragLeave call from OLE, so the kept object is released here.
    if (pThis->m_lpDataObject) {
        pThis->m_lpDataObject->Release();
        pThis->m_lpDataObject = NULL;
    }
    *pdwEffect = dropEffect & ~DROPEFFECT_SCROLL;
    // Also returned after an exception, when the effect none tells the source that nothing was
    // taken. The scroll flag is masked out because it has no meaning once the drag is over.
    return S_OK;
}
