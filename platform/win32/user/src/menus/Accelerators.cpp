// Accelerator tables: from resources (8-byte entries, the last flagged 0x80), made from arrays,
// copied out, and the translation of key messages into commands.
#include <map>
#include <unordered_map>

#include "MenuInternal.h"
#include "w32res.h"

namespace plat::menus {
namespace {

// Keeps accelerator tables as plain vectors behind made-up handle values and turns matching key
// messages into menu commands. Loading and creating both end in Add, which stores the entries
// under a fresh handle; lookups go through Entries, which hands back a copy. TranslateAcceleratorA
// scans that copy in order and passes the first match to AccelDispatch, which finds the command in
// the system menu or the bar and sends the messages. One mutex guards the tables, the resource map
// and the next handle value, and it is not held while messages are sent, because window procedures
// may call back in here.
struct Tables {
    std::mutex lock;
    std::unordered_map<HACCEL, std::vector<ACCEL>> tables;
    std::map<const void*, HACCEL> loaded;  // by resource data: loading again gives the same table
    uintptr_t next = 0x00200000;
};

Tables& A() {
    // Allocated once and not deleted, so the lock and the tables still exist while static objects
    // are destroyed at exit.
    static auto* t = new Tables;
    return *t;
}

// Takes the lock itself, and std::mutex cannot be locked twice by one thread, so callers must have
// released it. Handle values step up by 4 and are not handed out again after a table is destroyed.
HACCEL Add(std::vector<ACCEL> entries) {
    Tables& a = A();
    std::lock_guard<std::mutex> guard(a.lock);
    auto h = reinterpret_cast<HACCEL>(a.next);
    a.next += 4;
    a.tables.emplace(h, std::move(entries));
    return h;
}

// Copies the entries out, so the caller can go on using them after the lock is gone, even if
// another thread destroys the table.
bool Entries(HACCEL h, std::vector<ACCEL>* out) {
    Tables& a = A();
    std::lock_guard<std::mutex> guard(a.lock);
    auto it = a.tables.find(h);
    if (it == a.tables.end())
        return false;
    *out = it->second;
    return true;
}

// The sub-menus leading to the item with this command, each with its position in its parent.
bool PathTo(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>* path, int depth = 0) {
    // The depth limit ends the search even if a menu has been made its own descendant.
    if (depth > 16)
        return false;
    Menu* m = FindMenu(menu);
    if (!m)
        return false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        // An item with a sub-menu is searched through and not compared itself. With the command in
        // a sub-menu at position 3 of the first bar menu, path ends as (first menu, 0), (sub-menu,
        // 3); a branch without the command is popped again.
        if (it.sub) {
            path->emplace_back(it.sub, static_cast<int>(i));
            if (PathTo(it.sub, id, path, depth + 1))
                return true;
            path->pop_back();
        } else if (it.id == id && !(it.type & MFT_SEPARATOR)) {
            return true;
        }
    }
    return false;
}

// Holds the menu lock for the whole walk, since PathTo reads Menu objects in place. An empty path
// with a true result means the item sits in the top-level menu.
bool AccelHolds(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>* path) {
    if (!menu)
        return false;
    MenuGuard lock(MenuLock());
    path->clear();
    return PathTo(menu, id, path);
}

// The command of a matched entry: WM_INITMENU and WM_INITMENUPOPUP first when it is a menu item
// (so that the program can update the item), nothing when that item is greyed or the window is
// minimised, WM_SYSCOMMAND for the items of the system menu.
void AccelDispatch(HWND hwnd, UINT cmd) {
    LONG_PTR style = GetWindowLongA(hwnd, GWL_STYLE);
    // For a child window GetMenu gives the control ID and not a menu, so it has no bar here.
    HMENU bar = (style & WS_CHILD) ? nullptr : GetMenu(hwnd);
    HMENU sys = SystemMenuOf(hwnd, false);
    std::vector<std::pair<HMENU, int>> path;
    bool inSys = AccelHolds(sys, cmd, &path);
    if (!inSys && !sys && (style & WS_SYSMENU) && cmd >= SC_SIZE && cmd <= SC_CONTEXTHELP) {
        // The standard system menu, not made yet: its commands are system commands.
        sys = SystemMenuOf(hwnd, true);
        inSys = AccelHolds(sys, cmd, &path);
    }
    bool inBar = !inSys && AccelHolds(bar, cmd, &path);
    if (inSys || inBar) {
        HMENU menu = inSys ? sys : bar;
        if (IsWindowEnabled(hwnd) && !GetCapture()) {
            SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
            // The path runs from the outermost sub-menu inwards, the order in which a user would
            // open them. The high word of lParam is 1 for the system menu.
            for (auto& [sub, pos] : path)
                SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                             MAKELPARAM(pos, inSys ? 1 : 0));
            if (inSys)
                RefreshSystemMenu(hwnd, menu);
        }
        // Read after the messages above, so a handler's change to the item counts. UINT_MAX means
        // that the item is no longer found, and the command is still sent.
        UINT state = GetMenuState(menu, cmd, MF_BYCOMMAND);
        if (state != UINT_MAX && (state & (MF_GRAYED | MF_DISABLED)))
            return;
        if (inBar && IsIconic(hwnd))
            return;
    }
    if (inSys)
        SendMessageA(hwnd, WM_SYSCOMMAND, cmd, 0);
    else
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
}

}  // namespace

int AcceleratorTableCount() {
    std::lock_guard<std::mutex> guard(A().lock);
    return static_cast<int>(A().tables.size());
}

}  // namespace plat::menus

using namespace plat::menus;

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    HRSRC res = FindResourceA(instance, name, RT_ACCELERATOR);
    if (!res)
        return nullptr;
    HGLOBAL block = LoadResource(instance, res);
    const auto* data = static_cast<const uint8_t*>(block ? LockResource(block) : nullptr);
    DWORD size = SizeofResource(instance, res);
    if (!data)
        return nullptr;
    {
        // The block ends the lock before Add, which takes the same mutex.
        std::lock_guard<std::mutex> guard(A().lock);
        auto it = A().loaded.find(data);
        if (it != A().loaded.end() && A().tables.count(it->second))
            return it->second;
    }
    std::vector<ACCEL> entries;
    // Six of the eight bytes are read, so a last entry without its padding still counts: with 14
    // bytes, the entries at 0 and 8 are both taken. The size ends the loop when no entry carries
    // the end flag.
    for (DWORD at = 0; at + 6 <= size; at += 8) {
        ACCEL a{};
        WORD flags = static_cast<WORD>(data[at] | (data[at + 1] << 8));
        // Bit 0x80 marks the end of the resource and is not a key modifier, so it is kept out of
        // fVirt; the test below uses the unmasked flags.
        a.fVirt = static_cast<BYTE>(flags & 0x7F);
        a.key = static_cast<WORD>(data[at + 2] | (data[at + 3] << 8));
        a.cmd = static_cast<WORD>(data[at + 4] | (data[at + 5] << 8));
        entries.push_back(a);
        if (flags & 0x80)
            break;
    }
    if (entries.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    HACCEL h = Add(std::move(entries));
    std::lock_guard<std::mutex> guard(A().lock);
    A().loaded[data] = h;
    return h;
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL accel, int count) {
    if (!accel || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<ACCEL> entries(accel, accel + count);
    for (ACCEL& a : entries)
        a.fVirt &= 0x7F;
    return Add(std::move(entries));
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL h) {
    Tables& a = A();
    std::lock_guard<std::mutex> guard(a.lock);
    // A handle that was already destroyed fails here and cannot hit a newer table, because Add
    // does not reuse values.
    if (!a.tables.count(h)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    // Tables loaded from resources are shared by every load and stay.
    for (auto& [data, loaded] : a.loaded)
        if (loaded == h)
            return TRUE;
    a.tables.erase(h);
    return TRUE;
}

int WINAPI CopyAcceleratorTableA(HACCEL h, LPACCEL out, int count) {
    std::vector<ACCEL> entries;
    if (!Entries(h, &entries)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    // Without a buffer the result is the number of entries, whatever count says, so a caller can
    // size its array first.
    if (!out)
        return static_cast<int>(entries.size());
    int n = std::min<int>(count, static_cast<int>(entries.size()));
    for (int i = 0; i < n; ++i)
        out[i] = entries[i];
    // A negative count copies nothing and gives 0.
    return std::max(n, 0);
}

int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL h, LPMSG msg) {
    if (!msg)
        return 0;
    UINT m = msg->message;
    bool keyMsg = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool charMsg = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyMsg && !charMsg)
        return 0;
    std::vector<ACCEL> entries;
    if (!Entries(h, &entries)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : entries) {
        bool wantAlt = (a.fVirt & FALT) != 0;
        // Virtual-key entries match key-down messages and need Shift, Ctrl and Alt to be exactly
        // as flagged: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
        if (a.fVirt & FVIRTKEY) {
            if (!keyMsg || a.key != (msg->wParam & 0xFFFF))
                continue;
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl ||
                wantAlt != alt)
                continue;
        } else {
            if (!charMsg || a.key != (msg->wParam & 0xFFFF))
                continue;
            // Character entries ignore the Shift and Ctrl flags, as the character code already
            // reflects those keys. Bit 29 of lParam says that Alt was down.
            bool msgAlt = (msg->lParam & 0x20000000) != 0 || (m == WM_SYSCHAR && alt);
            if (wantAlt != msgAlt)
                continue;
        }
        // The result is 1 even when AccelDispatch drops the command of a greyed item, so the
        // caller treats the key as used up.
        AccelDispatch(hwnd, a.cmd);
        return 1;
    }
    return 0;
}
