// What another process can post to this one: datagrams for the window manager's receiver, each a
// message with any number and parameters for any window handle (this process's windows, the
// controls inside them, the drop-down list of a combo box, a tool tip, or no window). Every
// datagram is taken or refused without a crash, and the windows run what was taken.
#include <windows.h>

#include <commctrl.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_kit.h"
#include "plat/User.h"

namespace {

std::vector<HWND> g_windows;

LRESULT CALLBACK AppProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

BOOL CALLBACK Collect(HWND hwnd, LPARAM) {
    g_windows.push_back(hwnd);
    return TRUE;
}

// The windows a message may be meant for, made again when a message closed them.
void MakeWindows() {
    static HWND frame = nullptr;
    if (frame && IsWindow(frame))
        return;
    for (HWND w : g_windows)
        if (IsWindow(w) && !GetParent(w))
            DestroyWindow(w);
    g_windows.clear();
    static const bool registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = AppProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FuzzFrame";
        RegisterClassA(&wc);
        return true;
    }();
    (void)registered;
    frame = CreateWindowExA(0, "FuzzFrame", "Fuzz", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400,
                            300, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "EDIT", "text", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 100, 50, frame,
                    reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0,
                                 60, 100, 120, frame, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 120, 0, 100, 80, frame,
                    reinterpret_cast<HMENU>(3), nullptr, nullptr);
    CreateWindowExA(0, STATUSCLASSNAMEA, "status", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, frame,
                    reinterpret_cast<HMENU>(4), nullptr, nullptr);
    CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, frame, nullptr, nullptr,
                    nullptr);
    EnumWindows(Collect, 0);
    EnumChildWindows(frame, Collect, 0);
}

template <class T>
T Take(const uint8_t*& p, const uint8_t* end) {
    T v{};
    size_t n = std::min<size_t>(sizeof v, static_cast<size_t>(end - p));
    std::memcpy(&v, p, n);
    p += n;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KAVLO_HEADLESS", "1", 1);
    setenv("KAVLO_VIRTUAL_CLOCK", "1", 1);
    fuzz_kit::MakeRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_kit::MakeRoot();
    MakeWindows();
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    for (int i = 0; i < 64 && p < end; ++i) {
        uint8_t how = Take<uint8_t>(p, end);
        if (how == 0xFF) {
            // a datagram of any length and bytes
            size_t n = std::min<size_t>(Take<uint8_t>(p, end), static_cast<size_t>(end - p));
            plat::user::ReceiveRemotePacket(p, n);
            p += n;
            continue;
        }
        HWND target = g_windows.empty() ? nullptr : g_windows[how % g_windows.size()];
        if (how >= 0xF0)
            target = reinterpret_cast<HWND>(static_cast<uintptr_t>(Take<uint32_t>(p, end)));
        UINT msg = Take<uint16_t>(p, end);
        WPARAM wParam = Take<uint64_t>(p, end);
        LPARAM lParam = Take<int64_t>(p, end);
        std::string packet = plat::user::RemotePacket(target, msg, wParam, lParam);
        plat::user::ReceiveRemotePacket(packet.data(), packet.size());
    }
    plat::user::PumpUntilIdle(2000);
    // A posted quit is put back for the real loop; there is none here.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ReleaseCapture();
    return 0;
}
