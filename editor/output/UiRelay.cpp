/*
 * Passes std::function work to the thread that owns a hidden window, by way of two private window
 * messages. Call sends the address of the caller's own object, which stays valid because
 * SendMessage blocks until the work is done. Post sends a heap copy instead, which is deleted by
 * the window procedure, by the destructor or, when posting fails, by Post itself.
 */
#include "output/UiRelay.h"

#include <memory>

namespace {
const UINT kRelayMessage = WM_APP + 0x267;
const UINT kRelayPost = WM_APP + 0x268;
const char kRelayClass[] = "KavloUiRelay";

void RegisterRelayClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == kRelayMessage && lParam) {
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return 1;
        }
        if (message == kRelayPost && lParam) {
            std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lParam));
            (*work)();
            return 1;
        }
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    };
    wc.hInstance = ::GetModuleHandleA(NULL);
    wc.lpszClassName = kRelayClass;
    registered = ::RegisterClassA(&wc) != 0;
}
}  // namespace

UiRelay::~UiRelay() {
    if (!m_hWnd)
        return;
    // Work left and not yet done goes with the window.
    MSG message;
    // Destroying the window drops its queued messages but not the heap copies they point to. This
    // has to run on the attaching thread, as PeekMessage and DestroyWindow work only on the
    // calling thread's windows.
    while (::PeekMessageA(&message, m_hWnd, kRelayPost, kRelayPost, PM_REMOVE))
        delete reinterpret_cast<std::function<void()>*>(message.lParam);
    ::DestroyWindow(m_hWnd);
}

void UiRelay::Attach() {
    if (m_hWnd)
        return;
    RegisterRelayClass();
    m_hWnd = ::CreateWindowExA(0, kRelayClass, "UiRelay", WS_POPUP, 0, 0, 0, 0, NULL, NULL,
                               ::GetModuleHandleA(NULL), NULL);
    m_threadId = ::GetCurrentThreadId();
}

void UiRelay::Call(const std::function<void()>& work) {
    if (!m_hWnd || ::GetCurrentThreadId() == m_threadId) {
        work();
        return;
    }
    ::SendMessageA(m_hWnd, kRelayMessage, 0, reinterpret_cast<LPARAM>(&work));
}

void UiRelay::Post(std::function<void()> work) {
    if (!m_hWnd || ::GetCurrentThreadId() == m_threadId) {
        work();
        return;
    }
    auto* left = new std::function<void()>(std::move(work));
    if (!::PostMessageA(m_hWnd, kRelayPost, 0, reinterpret_cast<LPARAM>(left)))
        delete left;
}

void UiRelay::Pump() {
    // The peek without removal lets Windows deliver messages sent by Call; the loop then takes out
    // only posted work, so other posted messages stay in the queue.
    MSG message;
    ::PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
    while (::PeekMessageA(&message, NULL, kRelayPost, kRelayPost, PM_REMOVE))
        ::DispatchMessageA(&message);
}
