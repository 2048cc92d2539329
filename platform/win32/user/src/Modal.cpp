// Modal loops and the hooks that answer them, the message-box records, the menu-bar hooks, and the
// wsprintf family.
#include <cstdio>
#include <cstring>

#include "UserInternal.h"
#include "wincrt.h"

namespace plat::user {
namespace {

// Keeps the replaceable hooks of the modal code and runs the message loop shared by modal windows.
// The hooks and the message-box list are set from outside and read back here, and the setters and
// the record functions take g_hookLock. RunModalLoop pumps messages until its done callback
// answers true or WM_QUIT arrives, and calls the idle hook whenever the queue runs dry. The
// wsprintf pair stands apart and shares none of this state.
std::mutex g_hookLock;
ModalIdleHook g_idleHook;
MessageBoxAnswerer g_answerer;
std::vector<RecordedMessageBox> g_boxes;
MenuBarHooks g_menuHooks;
thread_local int t_modalDepth = 0;

}  // namespace

void SetModalIdleHook(ModalIdleHook hook) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_idleHook = std::move(hook);
}

void CallModalIdleHook(ModalKind kind, HWND window) {
    // The hook is copied under the lock and called after it is released, so a hook may itself call
    // SetModalIdleHook without deadlocking on the non-recursive mutex.
    ModalIdleHook hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = g_idleHook;
    }
    if (hook)
        hook(kind, window);
}

int ModalDepth() { return t_modalDepth; }

bool RunModalLoop(HWND window, ModalKind kind, int filterCode, const std::function<bool()>& done,
                  const std::function<bool(MSG&)>& preTranslate) {
    ++t_modalDepth;
    bool quit = false;
    HWND owner = window ? GetWindow(window, GW_OWNER) : nullptr;
    bool sendIdle =
        kind == ModalKind::Dialog || kind == ModalKind::MessageBox || kind == ModalKind::Menu;
    while (!done()) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (sendIdle && owner)
                SendMessageA(owner, WM_ENTERIDLE,
                             kind == ModalKind::Menu ? MSGF_MENU : MSGF_DIALOGBOX,
                             reinterpret_cast<LPARAM>(window));
            CallModalIdleHook(kind, window);
            // The idle hook or the owner's WM_ENTERIDLE handler may have ended the loop or posted
            // messages, so both are checked again before WaitMessage, which could otherwise block
            // with nothing left to wake it.
            if (done())
                break;
            if (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE))
                continue;
            WaitMessage();
            continue;
        }
        if (m.message == WM_QUIT) {
            // The quit is posted again so that the loop outside this one also sees it; the false
            // result tells the caller that done was not what ended the loop.
            PostQuitMessage(static_cast<int>(m.wParam));
            quit = true;
            break;
        }
        if (CallMsgFilterA(&m, filterCode))
            continue;
        if (preTranslate && preTranslate(m))
            continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    --t_modalDepth;
    return !quit;
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_answerer = std::move(answerer);
}

int AskMessageBoxAnswerer(HWND owner, const char* text, const char* caption, UINT type) {
    MessageBoxAnswerer answerer;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        answerer = g_answerer;
    }
    if (!answerer)
        return 0;
    return answerer(owner, text ? text : "", caption ? caption : "", type);
}

void RecordMessageBox(const RecordedMessageBox& box) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_boxes.push_back(box);
}

std::vector<RecordedMessageBox> RecordedMessageBoxes() {
    std::lock_guard<std::mutex> guard(g_hookLock);
    return g_boxes;
}

void ClearRecordedMessageBoxes() {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_boxes.clear();
}

void SetMenuBarHooks(const MenuBarHooks& hooks) {
    std::lock_guard<std::mutex> guard(g_hookLock);
    g_menuHooks = hooks;
}

const MenuBarHooks& GetMenuBarHooks() { return g_menuHooks; }

}  // namespace plat::user

int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args) {
    if (!out || !format)
        return 0;
    // The platform writes at most 1024 characters and always ends the text.
    int n = _vsnprintf(out, 1024, format, args);
    // _vsnprintf leaves the text unterminated when it fills all 1024 places, and returns a
    // negative value when the text is longer. Both cases end at index 1023, so overlong output
    // reports 1023 characters.
    if (n < 0 || n >= 1024) {
        out[1023] = 0;
        n = static_cast<int>(std::strlen(out));
    }
    return n;
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(out, format, args);
    va_end(args);
    return n;
}
