// What the framework's window tests share whichever kit they use: clearing away the windows a
// test left, and reading a window's text.
#pragma once
#include <string>
#include <vector>

#include "afxwin.h"

namespace mfctest {

// Destroys every top-level window the test's thread still has, so the next test starts on an
// empty desktop.
inline void DestroyThreadWindows() {
    std::vector<HWND> tops;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops)
        if (::IsWindow(h))
            ::DestroyWindow(h);
}

inline std::string TextOf(HWND hWnd) {
    char buf[512] = {};
    ::GetWindowTextA(hWnd, buf, sizeof buf);
    return buf;
}

}  // namespace mfctest
