// The system menu of a window: a copy of the standard one made on first use, its items enabled
// for the window's state whenever it shows.
#include <map>

#include "MenuInternal.h"

namespace plat::menus {
namespace {

std::map<HWND, HMENU>& Copies() {  // under the menu lock
    // Allocated once and never deleted, so no static destructor can take the map away while
    // windows are still being destroyed at exit.
    static auto* m = new std::map<HWND, HMENU>;
    return *m;
}

HMENU MakeStandard(HWND hwnd) {
    LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
    // One of the two boxes is enough to bring in Restore, Minimize and Maximize together;
    // RefreshSystemMenu then grays the entry whose style bit is lacking.
    bool boxes = (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
    bool child = (style & WS_CHILD) != 0;
    HMENU m = CreatePopupMenu();
    if (boxes || child)
        AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    if ((style & WS_THICKFRAME) || child)
        AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
    if (boxes || child) {
        AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
        AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    }
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, SC_CLOSE, child ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
    if (child)
        AppendMenuA(m, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
    // FALSE makes SC_CLOSE a command id here; TRUE would have it read as a position.
    SetMenuDefaultItem(m, SC_CLOSE, FALSE);
    return m;
}

HHOOK g_destroyHook = nullptr;

// A window's copy goes with the window.
LRESULT CALLBACK DestroyHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_DESTROYWND) {
        MenuGuard lock(MenuLock());
        auto it = Copies().find(reinterpret_cast<HWND>(wParam));
        if (it != Copies().end()) {
            // The entry leaves the map before the tree is destroyed, and systemOf must still name
            // this window, so a menu handle that has come to mean something else is left alone.
            HMENU menu = it->second;
            Copies().erase(it);
            if (Menu* m = FindMenu(menu); m && m->systemOf == reinterpret_cast<HWND>(wParam))
                DestroyTree(menu);
        }
    }
    return CallNextHookEx(g_destroyHook, code, wParam, lParam);
}

void WatchDestruction() {
    static std::once_flag once;
    std::call_once(once, [] { g_destroyHook = SetWindowsHookExA(WH_CBT, DestroyHook, nullptr, 0); });
}

// Drops the copies of windows that are gone (destroyed in a way the hook did not see).
void Purge() {
    // Working on a snapshot lets IsWindow run without the menu lock and lets entries be erased
    // without disturbing the loop.
    std::map<HWND, HMENU> copies;
    {
        MenuGuard lock(MenuLock());
        copies = Copies();
    }
    for (auto& [hwnd, menu] : copies) {
        if (IsWindow(hwnd))
            continue;
        MenuGuard lock(MenuLock());
        Copies().erase(hwnd);
        if (Menu* m = FindMenu(menu); m && m->systemOf == hwnd)
            DestroyTree(menu);
    }
}

}  // namespace

HMENU SystemMenuOf(HWND hwnd, bool make) {
    if (!IsWindow(hwnd) || !(GetWindowLongA(hwnd, GWL_STYLE) & WS_SYSMENU))
        return nullptr;
    Purge();
    {
        MenuGuard lock(MenuLock());
        auto it = Copies().find(hwnd);
        // An entry whose menu no longer exists counts as no copy; a call with make set then
        // overwrites it below.
        if (it != Copies().end() && FindMenu(it->second))
            return it->second;
    }
    if (!make)
        return nullptr;
    WatchDestruction();
    HMENU menu = MakeStandard(hwnd);
    MenuGuard lock(MenuLock());
    // This mark is what IsSystemMenu tests and what DestroyHook and Purge compare before they
    // destroy a menu.
    if (Menu* m = FindMenu(menu))
        m->systemOf = hwnd;
    Copies()[hwnd] = menu;
    return menu;
}

bool IsSystemMenu(HMENU menu) {
    MenuGuard lock(MenuLock());
    Menu* m = FindMenu(menu);
    return m && m->systemOf;
}

void RefreshSystemMenu(HWND hwnd, HMENU menu) {
    LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
    // For a maximized window with both boxes and a sizing frame, Restore and Minimize come out
    // enabled while Move, Size and Maximize are grayed; Close depends on the class style alone.
    bool iconic = IsIconic(hwnd), zoomed = IsZoomed(hwnd);
    auto set = [&](UINT id, bool on) { EnableMenuItem(menu, id, on ? MF_ENABLED : MF_GRAYED); };
    set(SC_RESTORE, iconic || zoomed);
    set(SC_MOVE, !zoomed);
    set(SC_SIZE, (style & WS_THICKFRAME) && !iconic && !zoomed);
    set(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !iconic);
    set(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !zoomed);
    set(SC_CLOSE, !(GetClassLongA(hwnd, GCL_STYLE) & CS_NOCLOSE));
}

}  // namespace plat::menus

using namespace plat::menus;

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!revert)
        return SystemMenuOf(hwnd, true);
    // With make false nothing is built just to be thrown away. Reverting leaves the window without
    // a copy, so the next call with revert FALSE builds a new standard menu.
    HMENU menu = SystemMenuOf(hwnd, false);
    if (menu) {
        MenuGuard lock(MenuLock());
        Copies().erase(hwnd);
        DestroyTree(menu);
    }
    return nullptr;
}
