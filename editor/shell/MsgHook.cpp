/*
 * Puts chains of hook objects in front of window procedures. The first hook on a window swaps the
 * window's procedure for HookedWindowProc, and the hook map leads from the handle to the newest
 * hook. A message enters at HookedWindowProc, goes to that hook's virtual WindowProc and, through
 * the base version, down m_pNext to the saved procedure. The hooks of a chain share that saved
 * procedure, which returns to the window when the last hook leaves or at WM_NCDESTROY.
 */
#include "shell/MsgHook.h"

namespace {

// The message each thread's hooked window is handling, for CMsgHook::Default.
thread_local MSG t_current = {};

}  // namespace

IMPLEMENT_DYNAMIC(CMsgHook, CObject)

CMsgHook::CMsgHook() : m_pWndHooked(NULL), m_hWndHooked(NULL), m_pOldWndProc(NULL), m_pNext(NULL) {}

CMsgHook::~CMsgHook() {
    // A hook that dies on its window must not stay in the chain.
    if (m_pWndHooked)
        HookWindow(NULL);
}

BOOL CMsgHook::HookWindow(CWnd* window) {
    if (window) {
        // A hook sits on one window at a time, so it leaves the old one first. Hooking the same
        // window again moves it to the front and cannot link it to itself.
        if (m_pWndHooked)
            HookWindow(NULL);
        GetHookMap().Add(window->m_hWnd, this);
        m_pWndHooked = window;
    } else if (m_pWndHooked) {
        GetHookMap().Remove(this);
    }
    return TRUE;
}

LRESULT CMsgHook::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pNext)
        return m_pNext->WindowProc(message, wParam, lParam);
    if (!m_pOldWndProc || !m_pWndHooked)
        return 0;
    return ::CallWindowProcA(m_pOldWndProc, m_hWndHooked, message, wParam, lParam);
}

// The qualified call skips a derived WindowProc; a virtual call would re-enter the override that
// asked for the default.
LRESULT CMsgHook::Default() { return CMsgHook::WindowProc(t_current.message, t_current.wParam, t_current.lParam); }

CMsgHookMap::~CMsgHookMap() {
    // Hooks still on windows at exit give their windows back.
    while (!IsEmpty()) {
        // RemoveAll deletes the entry, so the walk starts afresh each time instead of keeping a
        // position in a changed map.
        POSITION pos = GetStartPosition();
        void* key = NULL;
        void* value = NULL;
        GetNextAssoc(pos, key, value);
        RemoveAll(static_cast<HWND>(key));
    }
}

void CMsgHookMap::Add(HWND window, CMsgHook* hook) {
    CMsgHook* first = Lookup(window);
    hook->m_pNext = first;
    SetAt(window, hook);
    if (first) {
        hook->m_pOldWndProc = first->m_pOldWndProc;
    } else {
        hook->m_pOldWndProc = reinterpret_cast<WNDPROC>(::GetWindowLongA(window, GWL_WNDPROC));
        ::SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&HookedWindowProc));
    }
    hook->m_pWndHooked = CWnd::FromHandle(window);
    hook->m_hWndHooked = window;
}

void CMsgHookMap::Remove(CMsgHook* hook) {
    if (!hook->m_pWndHooked)
        return;
    HWND window = hook->m_hWndHooked;
    CMsgHook* first = Lookup(window);
    // With hooks C, B, A from newest to oldest, removing C makes B the map's entry, while removing
    // B links C to A. The window gets its procedure back only with its last hook.
    if (first == hook) {
        if (hook->m_pNext) {
            SetAt(window, hook->m_pNext);
        } else {
            RemoveKey(window);
            ::SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(hook->m_pOldWndProc));
        }
    } else {
        for (CMsgHook* p = first; p; p = p->m_pNext) {
            if (p->m_pNext == hook) {
                p->m_pNext = hook->m_pNext;
                break;
            }
        }
    }
    hook->m_pNext = NULL;
    hook->m_pWndHooked = NULL;
    hook->m_hWndHooked = NULL;
    hook->m_pOldWndProc = NULL;
}

void CMsgHookMap::RemoveAll(HWND window) {
    while (CMsgHook* hook = Lookup(window))
        Remove(hook);
}

CMsgHook* CMsgHookMap::Lookup(HWND window) {
    void* hook = NULL;
    if (!CMapPtrToPtr::Lookup(window, hook))
        return NULL;
    return static_cast<CMsgHook*>(hook);
}

CMsgHookMap& GetHookMap() {
    static CMsgHookMap map;
    return map;
}

LRESULT CALLBACK HookedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handler may send messages that arrive here before it returns; the saved copy lets Default
    // see the outer message again afterwards.
    MSG saved = t_current;
    t_current.hwnd = window;
    t_current.message = message;
    t_current.wParam = wParam;
    t_current.lParam = lParam;

    LRESULT result = 0;
    CMsgHookMap& map = GetHookMap();
    CMsgHook* first = map.Lookup(window);
    if (message == WM_NCDESTROY) {
        // The window goes: it gets its own procedure back before its last message, and every hook
        // forgets it.
        WNDPROC previous = first ? first->m_pOldWndProc : NULL;
        map.RemoveAll(window);
        if (previous)
            result = ::CallWindowProcA(previous, window, message, wParam, lParam);
    } else if (first) {
        result = first->WindowProc(message, wParam, lParam);
    } else {
        result = ::DefWindowProcA(window, message, wParam, lParam);
    }
    t_current = saved;
    return result;
}
