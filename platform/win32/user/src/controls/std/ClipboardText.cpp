// Clipboard text for cut, copy and paste in the edit control.
//
// The clipboard functions belong to the menu and clipboard part of the window layer. They are
// referenced weakly: once that part is linked in, the edit goes through it with CF_TEXT in global
// memory; until then a process-wide text store (ControlsClipboardFallback) stands in.
#include <cstring>
#include <mutex>

#include "Controls.h"
#include "w32kernel.h"

#ifndef CF_TEXT
#define CF_TEXT 1
#endif

__attribute__((weak)) BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
__attribute__((weak)) BOOL WINAPI CloseClipboard(void);
__attribute__((weak)) BOOL WINAPI EmptyClipboard(void);
__attribute__((weak)) HANDLE WINAPI GetClipboardData(UINT uFormat);
__attribute__((weak)) HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);

namespace plat::user::ctrl {
namespace {

bool HaveClipboard() {
    return &OpenClipboard && &CloseClipboard && &EmptyClipboard && &GetClipboardData &&
           &SetClipboardData;
}

struct ControlsClipboardFallback {
    std::mutex lock;
    std::optional<std::string> text;
};
ControlsClipboardFallback& Fallback() {
    static auto* store = new ControlsClipboardFallback;
    return *store;
}

}  // namespace

std::optional<std::string> ReadClipboardText(HWND owner) {
    if (!HaveClipboard()) {
        std::lock_guard<std::mutex> guard(Fallback().lock);
        return Fallback().text;
    }
    if (!OpenClipboard(owner))
        return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto* p = static_cast<const char*>(GlobalLock(data))) {
            SIZE_T size = GlobalSize(data);
            text = std::string(p, strnlen(p, size));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool WriteClipboardText(HWND owner, const std::string& text) {
    if (!HaveClipboard()) {
        std::lock_guard<std::mutex> guard(Fallback().lock);
        Fallback().text = text;
        return true;
    }
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    bool ok = false;
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (auto* p = static_cast<char*>(GlobalLock(mem))) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(mem);
            ok = SetClipboardData(CF_TEXT, mem) != nullptr;
        }
        if (!ok)
            GlobalFree(mem);
    }
    CloseClipboard();
    return ok;
}

}  // namespace plat::user::ctrl
