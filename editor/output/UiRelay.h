// Runs work on the thread that attached the relay and waits for it: a worker's message boxes,
// dialogs and window updates happen on the user interface thread, one after the other, in the
// order the worker asks for them. Work that nothing waits for (a status text) can be left there
// instead. Without an attached window, or on that thread itself, the work runs at once on the
// caller's thread.
#pragma once
#include <afxwin.h>

#include <functional>

class UiRelay {
public:
    UiRelay() = default;
    ~UiRelay();
    UiRelay(const UiRelay&) = delete;
    UiRelay& operator=(const UiRelay&) = delete;

    // Makes the relay's hidden window on the calling thread (once).
    void Attach();
    void Call(const std::function<void()>& work);
    // Leaves the work to that thread without waiting for it.
    void Post(std::function<void()> work);
    // Handles the work sent to this thread while it waits for something else.
    static void Pump();
    BOOL IsAttached() const { return m_hWnd != NULL; }

private:
    HWND m_hWnd = NULL;
    DWORD m_threadId = 0;
};
