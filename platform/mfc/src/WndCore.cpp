// Windows of the framework: handle maps, the creation hook, the framework's window procedure,
// creation, subclassing and destruction.
#include <cstdio>
#include <cstring>

#include "WndInternal.h"
#include "afxmt.h"

// Ties window handles to CWnd objects and carries the system's messages to them. Creation leaves
// the waiting object in per-thread state; a CBT hook attaches it to the new window and puts
// AfxWndProc in front of the window's procedure. From then on AfxWndProc finds the object in the
// permanent map, AfxCallWndProc records the message and catches exceptions, and WindowProc tries
// the object's handlers before the saved previous procedure. OnNcDestroy undoes this in reverse
// and calls PostNcDestroy last. AfxHookWindowCreate and AfxUnhookWindowCreate must bracket each
// creating call as a pair.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const char _afxWnd[] = "AfxWnd42";
const char _afxWndControlBar[] = "AfxControlBar42";
const char _afxWndMDIFrame[] = "AfxMDIFrame42";
const char _afxWndFrameOrView[] = "AfxFrameOrView42";
const char _afxWndOleControl[] = "AfxOleControl42";

// These hold special insert-after values instead of real windows and are not entered in the handle
// map.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// Stays null until something sets it; OnNcDestroy tests it before the call.
void (*CWnd::s_pfnRevokeDropTarget)(COleDropTarget* pDropTarget) = nullptr;

namespace plat::mfc {

HandleMap<HWND, CWnd>& WndMap() {
    // outlives every window object
    static auto* map = new HandleMap<HWND, CWnd>([](CWnd* p) { p->m_hWnd = NULL; });
    return *map;
}

// Answers false for an invalid window. The name to compare must fit in 63 characters plus the
// terminator.
bool IsClassName(HWND hWnd, const char* name) {
    char buf[64];
    if (!::GetClassNameA(hWnd, buf, sizeof buf))
        return false;
    return _stricmp(buf, name) == 0;
}

}  // namespace plat::mfc

using plat::mfc::WndMap;

namespace {

// Per thread, so that two threads creating windows at once do not take each other's waiting object
// or last message.
thread_local _AFX_THREAD_STATE t_threadState{};

// Attaches the window being created to the object waiting for it, before its first message.
LRESULT CALLBACK CbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (code == HCBT_CREATEWND && pState->m_pWndInit) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        CWnd* pWndInit = pState->m_pWndInit;
        // Cleared before anything else, so that further windows created from PreSubclassWindow or
        // during the same system call are not taken for this object. The cleared pointer also
        // tells AfxUnhookWindowCreate that the attachment happened.
        pState->m_pWndInit = NULL;
        // Must precede the change of procedure: AfxWndProc looks the object up in the permanent
        // map and gives messages without an object to DefWindowProcA.
        pWndInit->Attach(hWnd);
        pWndInit->PreSubclassWindow();
        WNDPROC* ppfnSuper = pWndInit->GetSuperWndProcAddr();
        auto oldProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // Saving AfxWndProc as its own previous procedure would make DefWindowProc call back into
        // the framework without end.
        if (oldProc != &AfxWndProc)
            *ppfnSuper = oldProc;
    }
    // The next hook's answer is returned because a nonzero result for HCBT_CREATEWND would stop
    // the creation.
    return ::CallNextHookEx(pState->m_hHookOldCbtFilter, code, wParam, lParam);
}

}  // namespace

_AFX_THREAD_STATE* AFXAPI AfxGetThreadState() { return &t_threadState; }

void AFXAPI AfxHookWindowCreate(CWnd* pWnd) {
    AfxInstallWndHooks();
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    // Only the outermost creation installs the hook, and only for this thread. A window created
    // inside another's WM_CREATE handler takes the depth from 1 to 2 and shares the hook; the
    // unhook that brings the depth back to 0 removes it.
    if (pState->m_nHookDepth++ == 0 && !pState->m_hHookOldCbtFilter)
        pState->m_hHookOldCbtFilter =
            ::SetWindowsHookExA(WH_CBT, &CbtFilterHook, NULL, ::GetCurrentThreadId());
    pState->m_pWndInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate() {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (pState->m_nHookDepth > 0 && --pState->m_nHookDepth == 0 && pState->m_hHookOldCbtFilter) {
        ::UnhookWindowsHookEx(pState->m_hHookOldCbtFilter);
        pState->m_hHookOldCbtFilter = NULL;
    }
    // Still set means CbtFilterHook never ran for this object. A window that was attached and then
    // failed in WM_CREATE answers TRUE here, because its destruction has already gone through
    // OnNcDestroy.
    if (pState->m_pWndInit) {
        pState->m_pWndInit = NULL;
        return FALSE;  // the window was never made
    }
    return TRUE;
}

// ---- the window procedure -----------------------------------------------------------------------

WNDPROC AFXAPI AfxGetAfxWndProc() { return &AfxWndProc; }

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    // Answered before the map lookup, so a window whose object has been detached still reports the
    // framework's procedure.
    if (nMsg == WM_QUERYAFXWNDPROC)
        return 1;
    // Looks at permanent entries alone, so a message does not create a temporary wrapper.
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd || pWnd->m_hWnd != hWnd)
        return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    // Handlers can send messages that re-enter this function. The saved copy is put back at the
    // end, so that Default() called after such a nested send still forwards the outer message.
    MSG oldState = pState->m_lastSentMsg;
    pState->m_lastSentMsg.hwnd = hWnd;
    pState->m_lastSentMsg.message = nMsg;
    pState->m_lastSentMsg.wParam = wParam;
    pState->m_lastSentMsg.lParam = lParam;

    // A modal dialog that its initialisation leaves where it was gets centred.
    RECT rectOld = {};
    DWORD dwStyleOld = 0;
    // Position and style are taken before the handlers run, since these may move or show the
    // dialog.
    if (nMsg == WM_INITDIALOG) {
        ::GetWindowRect(hWnd, &rectOld);
        dwStyleOld = static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE));
    }

    if (nMsg == WM_ENTERIDLE)
        plat::mfc::KickIdleOnEnterIdle(wParam, lParam);

    LRESULT lResult = 0;
    try {
        lResult = pWnd->WindowProc(nMsg, wParam, lParam);
        // The handler may have destroyed the window, and the object with it, so pWnd is used again
        // only while the handle is valid.
        if (nMsg == WM_INITDIALOG && ::IsWindow(hWnd))
            AfxCenterDialogAfterInit(pWnd, rectOld, dwStyleOld);
    } catch (CException* e) {
        MSG msg = pState->m_lastSentMsg;
        CWinThread* pThread = AfxGetThread();
        // Without a thread object the exception is swallowed with result 0, subject to the
        // WM_CREATE case below.
        lResult = pThread ? pThread->ProcessWndProcException(e, &msg) : 0;
        // A failed creation fails the window; a failed paint must not repaint forever.
        if (nMsg == WM_CREATE)
            lResult = -1;
        else if (nMsg == WM_PAINT)
            ::ValidateRect(hWnd, NULL);
        // Deleted here after ProcessWndProcException has used it, so that function must leave the
        // exception alive.
        e->Delete();
    }
    pState->m_lastSentMsg = oldState;
    return lResult;
}

void AFXAPI AfxCenterDialogAfterInit(CWnd* pWnd, const RECT& rectOld, DWORD dwStyleOld) {
    // Only a dialog that was hidden, is still hidden and unmoved, not a child, and whose owner is
    // absent or disabled (a modal dialog) is centred.
    if (dwStyleOld & WS_VISIBLE)
        return;
    if (pWnd->GetStyle() & (WS_VISIBLE | WS_CHILD))
        return;
    CRect rect;
    pWnd->GetWindowRect(rect);
    // Only the top left corner is compared: a dialog that went from 200 to 300 wide at the same
    // position is still centred.
    if (rectOld.left != rect.left || rectOld.top != rect.top)
        return;
    HWND hOwner = ::GetWindow(pWnd->m_hWnd, GW_OWNER);
    if (hOwner && ::IsWindowEnabled(hOwner))
        return;
    pWnd->CenterWindow();
}

// ---- construction and handle maps ---------------------------------------------------------------

CWnd::CWnd()
    : m_hWnd(NULL),
      m_nFlags(0),
      m_pfnSuper(NULL),
      m_nModalResult(0),
      m_pDropTarget(NULL) {}

// Stores the handle without a map entry. FromHandle makes its temporary wrappers this way, and the
// destructor therefore leaves their windows alone.
CWnd::CWnd(HWND hWnd) : CWnd() { m_hWnd = hWnd; }

// Destroys the window only if the map names this object as its permanent owner. Derived parts are
// already gone by now, so virtual calls made while the window is destroyed reach CWnd's versions
// and not a derived class's overrides.
CWnd::~CWnd() {
    // The insert-after stand-ins and temporary wrappers hold no window of their own.
    if (m_hWnd && this != &wndTop && this != &wndBottom && this != &wndTopMost &&
        this != &wndNoTopMost && WndMap().LookupPermanent(m_hWnd) == this)
        DestroyWindow();
}

// Gives NULL for a NULL object, which lets the creation functions pass on an absent parent
// directly.
HWND CWnd::GetSafeHwnd() const {
    const CWnd* p = plat::mfc::Laundered(this);
    return p ? p->m_hWnd : NULL;
}

// NULL gives NULL. A result that is not a permanent object is a wrapper that lives until this
// thread's DeleteTempMap, so callers must not keep it.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
    return WndMap().FromHandle(hWnd, [](HWND h) { return new CWnd(h); });
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
    return hWnd ? WndMap().LookupPermanent(hWnd) : NULL;
}

void PASCAL CWnd::DeleteTempMap() {
    WndMap().DeleteTemp();
}

// Only records the pairing; the window's procedure stays as it is. An earlier permanent entry for
// the same handle is replaced.
BOOL CWnd::Attach(HWND hWndNew) {
    if (!hWndNew)
        return FALSE;
    m_hWnd = hWndNew;
    WndMap().SetPermanent(hWndNew, this);
    return TRUE;
}

// The map entry goes only if it names this object. With m_hWnd cleared, the destructor no longer
// destroys the window; the procedure is not restored here, which is UnsubclassWindow's work.
HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    if (hWnd)
        WndMap().RemoveHandle(hWnd, this);
    m_hWnd = NULL;
    return hWnd;
}

// ---- subclassing --------------------------------------------------------------------------------

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

// An override finds m_hWnd valid but AfxWndProc not yet installed; for a window being created,
// this is before its first message.
void CWnd::PreSubclassWindow() {}

// Takes over an existing window. Call UnsubclassWindow before the object dies if the window is to
// survive, because the destructor destroys a window that is still attached.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    AfxInstallWndHooks();
    if (!::IsWindow(hWnd) || !Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC* ppfnSuper = GetSuperWndProcAddr();
    auto oldProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window already running through the framework keeps its previous procedure.
    if (oldProc != &AfxWndProc && *ppfnSuper == NULL)
        *ppfnSuper = oldProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND hWndControl = ::GetDlgItem(pParent->GetSafeHwnd(), static_cast<int>(nID));
    return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    WNDPROC* ppfnSuper = GetSuperWndProcAddr();
    // The procedure is put back while m_hWnd is still known. If none was saved, AfxWndProc stays
    // in place, finds no object after Detach and uses DefWindowProcA.
    if (m_hWnd && *ppfnSuper)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*ppfnSuper));
    *ppfnSuper = NULL;
    return Detach();
}

// ---- window classes -----------------------------------------------------------------------------

BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass) {
    WNDCLASS wndcls;
    // An existing class of that name counts as success whatever its style or brush; wndcls merely
    // receives its data.
    if (::GetClassInfoA(lpWndClass->hInstance, lpWndClass->lpszClassName, &wndcls))
        return TRUE;  // already there
    return ::RegisterClassA(lpWndClass) != 0;
}

BOOL AFXAPI AfxDeferRegisterClass(LONG fToRegister) {
    static std::mutex s_lock;
    static LONG s_registered = 0;
    std::lock_guard<std::mutex> guard(s_lock);
    // Leaves the classes still to be registered: asking for bits 0x3 when 0x1 is done leaves 0x2.
    // A class that fails is not recorded, so a later call tries it again.
    fToRegister &= ~s_registered;
    if (fToRegister == 0)
        return TRUE;

    WNDCLASS wndcls = {};
    // Objects still see their messages, because the creation hook replaces this procedure for each
    // attached window and keeps it as the previous one.
    wndcls.lpfnWndProc = &::DefWindowProcA;
    wndcls.hInstance = NULL;  // every module of the process finds them
    wndcls.hCursor = ::LoadCursorA(NULL, IDC_ARROW);
    LONG fRegistered = 0;
    // The calls share one WNDCLASS, so whatever differs between classes must be set inside the
    // lambda, or it would carry over from the class before.
    auto reg = [&](LONG bit, const char* name, UINT style, HBRUSH background) {
        if (!(fToRegister & bit))
            return;
        wndcls.lpszClassName = name;
        wndcls.style = style;
        wndcls.hbrBackground = background;
        if (AfxRegisterClass(&wndcls))
            fRegistered |= bit;
    };
    const UINT dbl = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    reg(AFX_WND_REG, _afxWnd, dbl, NULL);
    reg(AFX_WNDOLECONTROL_REG, _afxWndOleControl, dbl, NULL);
    // A system colour used as a class brush is passed as its index plus one, so that index 0 is
    // not mistaken for no brush.
    reg(AFX_WNDCONTROLBAR_REG, _afxWndControlBar, 0, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    reg(AFX_WNDMDIFRAME_REG, _afxWndMDIFrame, dbl, NULL);
    reg(AFX_WNDFRAMEORVIEW_REG, _afxWndFrameOrView, dbl,
        reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    if (fToRegister & AFX_WNDCOMMCTLS_REG)
        fRegistered |= AFX_WNDCOMMCTLS_REG;  // the common controls are built in
    s_registered |= fRegistered;
    return (fToRegister & ~fRegistered) == 0;
}

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground,
                                   HICON hIcon) {
    static std::mutex s_lock;
    static CStringList* s_names = new CStringList;  // the names stay valid for the process
    HINSTANCE hInst = AfxGetInstanceHandle();
    char name[128];
    // Equal parameters give equal names, which is how a repeated request finds its class. Instance
    // 0x400000, style 3 and no cursor, brush or icon give "Afx:400000:3:0:0:0". With 64-bit
    // handles the name takes at most 80 characters.
    std::snprintf(name, sizeof name, "Afx:%llx:%x:%llx:%llx:%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hInst)), nClassStyle,
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hCursor)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hbrBackground)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(hIcon)));
    std::lock_guard<std::mutex> guard(s_lock);
    for (POSITION pos = s_names->GetHeadPosition(); pos;) {
        const CString& s = s_names->GetNext(pos);
        if (s == name)
            return s;
    }
    WNDCLASS wndcls = {};
    wndcls.style = nClassStyle;
    wndcls.lpfnWndProc = &::DefWindowProcA;
    wndcls.hInstance = hInst;
    wndcls.hIcon = hIcon;
    wndcls.hCursor = hCursor;
    wndcls.hbrBackground = hbrBackground;
    wndcls.lpszClassName = name;
    if (!AfxRegisterClass(&wndcls))
        AfxThrowResourceException();
    // Added only after a successful registration. The result must point into the list's copy,
    // since the local buffer ends with this call.
    POSITION pos = s_names->AddTail(name);
    return s_names->GetAt(pos);
}

// ---- creation -----------------------------------------------------------------------------------

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // An override that has already chosen a class keeps it. Returning FALSE from an override makes
    // CreateEx give up.
    if (cs.lpszClass == NULL) {
        // Children without a class of their own get the framework's plain window class.
        AfxDeferRegisterClass(AFX_WND_REG);
        cs.lpszClass = _afxWnd;
    }
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                    DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                    HMENU nIDorHMenu, LPVOID lpParam) {
    CREATESTRUCT cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // A refused creation gets the same final call as a destroyed window, so an object that
        // deletes itself in PostNcDestroy may be gone when CreateEx returns FALSE.
        PostNcDestroy();
        return FALSE;
    }
    AfxHookWindowCreate(this);
    // WM_NCCREATE and WM_CREATE reach the object's handlers before this call returns.
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                  static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();  // never attached: the object's own clean-up
    // Uses the local handle, not m_hWnd, because the object may have deleted itself by now.
    return hWnd != NULL;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName,
                    DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                    LPVOID lpParam) {
    // Sides become extents: left 10 and right 110 give a width of 100. The system reads the ID as
    // a child's identifier only with WS_CHILD; otherwise the same value is taken as a menu handle.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    plat::mfc::RectExtent(rect.left, rect.right),
                    plat::mfc::RectExtent(rect.top, rect.bottom), pParentWnd->GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // WS_CHILD and WS_POPUP exclude each other, so a popup bit from the caller is dropped. The
    // context reaches WM_CREATE as the creation parameter.
    return CreateEx(0, lpszClassName, lpszWindowName, (dwStyle & ~WS_POPUP) | WS_CHILD,
                    rect.left, rect.top, plat::mfc::RectExtent(rect.left, rect.right),
                    plat::mfc::RectExtent(rect.top, rect.bottom),
                    pParentWnd->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)),
                    static_cast<LPVOID>(pContext));
}

BOOL CWnd::CreateDlg(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
    // A missing template returns before the object is changed or PostNcDestroy is called.
    HRSRC hResource = ::FindResourceA(hInst, lpszTemplateName, RT_DIALOG);
    if (!hResource)
        return FALSE;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    auto lpTemplate = static_cast<LPCDLGTEMPLATE>(::LockResource(hTemplate));
    return lpTemplate && CreateDlgIndirect(lpTemplate, pParentWnd, hInst);
}

BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd,
                             HINSTANCE hInst) {
    if (!hInst)
        hInst = AfxGetResourceHandle();
    // Set before the window exists, because WM_INITDIALOG is handled inside the creating call and
    // a handler's changes to either field must not be overwritten afterwards.
    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(hInst, lpDialogTemplate, pParentWnd->GetSafeHwnd(),
                                             &AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();
    if (!hWnd) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    // Looked up before destroying, since WM_NCDESTROY removes the entry. Afterwards only pointer
    // values are compared, which does not touch an object that may be deleted.
    CWnd* pPermanent = WndMap().LookupPermanent(m_hWnd);
    BOOL bResult = ::DestroyWindow(m_hWnd);
    // A permanent object was detached by WM_NCDESTROY (and may be gone); a wrapper lets go now.
    if (pPermanent != this)
        Detach();
    return bResult;
}

// The last call an object gets for its window; an override may delete the object here.
void CWnd::PostNcDestroy() {}

void CWnd::OnNcDestroy() {
    // The thread's main and active windows are this one no longer.
    if (CWinThread* pThread = AfxGetThread()) {
        if (pThread->m_pMainWnd == this) {
            // The main window closing ends its thread's message loop.
            ::PostQuitMessage(0);
            pThread->m_pMainWnd = NULL;
        }
        if (pThread->m_pActiveWnd == this)
            pThread->m_pActiveWnd = NULL;
    }
    if (m_pDropTarget) {
        if (s_pfnRevokeDropTarget)
            s_pfnRevokeDropTarget(m_pDropTarget);
        // The pointer is only dropped; the drop target itself is not deleted here.
        m_pDropTarget = NULL;
    }
    if (m_nFlags & WF_TOOLTIPS)
        plat::mfc::RemoveToolsOf(this);

    // The previous procedure's own clean-up, then back to it (unless someone subclassed the
    // window after the framework did).
    LONG_PTR pfnWndProc = ::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC);
    // Forwards the recorded message, so this relies on WM_NCDESTROY still being the thread's
    // current one.
    Default();
    if (::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == pfnWndProc) {
        WNDPROC pfnSuper = *GetSuperWndProcAddr();
        if (pfnSuper)
            ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pfnSuper));
    }
    // Comes after all uses of m_hWnd above. Nothing may touch the object after PostNcDestroy,
    // which may have deleted it.
    Detach();
    PostNcDestroy();
}

// ---- the message path ---------------------------------------------------------------------------

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    // A handled message keeps the result that OnWndMsg stored; an unhandled one takes the previous
    // procedure's.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
    // The saved value may be a system handle for a procedure and not its address, so it is called
    // through CallWindowProcA.
    WNDPROC pfnSuper = *GetSuperWndProcAddr();
    if (pfnSuper)
        return ::CallWindowProcA(pfnSuper, m_hWnd, nMsg, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, nMsg, wParam, lParam);
}

// Repeats the message as it arrived, so parameters that a handler changed locally have no effect.
// It makes sense only while AfxCallWndProc is delivering a message on this thread.
LRESULT CWnd::Default() {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    return DefWindowProc(pState->m_lastSentMsg.message, pState->m_lastSentMsg.wParam,
                         pState->m_lastSentMsg.lParam);
}

// ---- temporary objects --------------------------------------------------------------------------

void AFXAPI AfxDeleteTempMaps() {
    // Window wrappers that FromHandle made on this thread are invalid after this; permanent
    // objects stay.
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    plat::mfc::DeleteOtherTempMaps();
}
