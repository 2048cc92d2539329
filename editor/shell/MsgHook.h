// Message hooks: objects that see a window's messages before the window does, so that the editor can
// change windows whose procedure it does not own (dialogs from templates, property sheets). Several
// hooks may sit on one window, newest first; the window is subclassed once, by the first hook.
//
// Needs nothing else of the shell, so the title designer builds the same source.
#pragma once
#include <afxwin.h>

class CMsgHook : public CObject {
    DECLARE_DYNAMIC(CMsgHook)
public:
    CMsgHook();
    ~CMsgHook() override;

    // With a window, installs this hook as its first hook; with NULL, takes it off its window.
    BOOL HookWindow(CWnd* window);
    BOOL IsHooked() const { return m_pWndHooked != NULL; }
    CWnd* GetHookedWindow() const { return m_pWndHooked; }

    // The default handling: the next hook, or the window's procedure from before the hooks.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The same for the message the window is handling now.
    LRESULT Default();

protected:
    friend class CMsgHookMap;
    friend LRESULT CALLBACK HookedWindowProc(HWND, UINT, WPARAM, LPARAM);

    CWnd* m_pWndHooked;
    HWND m_hWndHooked;  // the handle, which outlives a temporary window object
    WNDPROC m_pOldWndProc;
    CMsgHook* m_pNext;
};

// Window handle to the window's first (newest) hook.
class CMsgHookMap : public CMapPtrToPtr {
public:
    CMsgHookMap() : CMapPtrToPtr(10) {}
    ~CMsgHookMap();

    void Add(HWND window, CMsgHook* hook);
    void Remove(CMsgHook* hook);
    void RemoveAll(HWND window);
    CMsgHook* Lookup(HWND window);
    using CMapPtrToPtr::Lookup;
};

CMsgHookMap& GetHookMap();
LRESULT CALLBACK HookedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
