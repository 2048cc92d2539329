#include "output/UiRelay.h"

namespace {
const UINT kRelayMessage = WM_APP + 0x267;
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
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    };
    wc.hInstance = ::GetModuleHandleA(NULL);
    wc.lpszClassName = kRelayClass;
    registered = ::RegisterClassA(&wc) != 0;
}
}  // namespace

UiRelay::~UiRelay() {
    if (m_hWnd)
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

void UiRelay::Pump() {
    MSG message;
    ::PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
}
