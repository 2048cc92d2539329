// Clipboard text for cut, copy and paste in the edit control: CF_TEXT in global memory.
#include <cstring>

#include "Controls.h"
#include "w32kernel.h"
#include "windows.h"

namespace plat::user::ctrl {

// Returns nullopt when the clipboard can't be opened or holds no CF_TEXT, so an empty string means
// that text was there but had no characters.
std::optional<std::string> ReadClipboardText(HWND owner) {
    if (!OpenClipboard(owner))
        return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (auto* p = static_cast<const char*>(GlobalLock(data))) {
            SIZE_T size = GlobalSize(data);
            // The scan stops at the block's size: GlobalSize may exceed the text, and the block
            // need not hold a terminator.
            text = std::string(p, strnlen(p, size));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool WriteClipboardText(HWND owner, const std::string& text) {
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
        // Once SetClipboardData succeeds the system owns the block; it is freed here just when
        // that hand-over did not happen.
        if (!ok)
            GlobalFree(mem);
    }
    CloseClipboard();
    return ok;
}

}  // namespace plat::user::ctrl
