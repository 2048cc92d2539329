/*
 * Checks the window manager through its public calls: creation, classes, destruction order,
 * z-order, placement, properties, lookup and coordinates. Most tests take a class from Class and
 * build windows with Make, which ties a Recorder to each one; they then compare the recorded
 * messages, or state read back through Win32, with exact values. A handler on a Recorder can watch
 * messages, edit the structures they carry, or set handled so that its own return value becomes
 * the answer. Where a test clears the recorded messages or sizes first, that keeps creation
 * traffic out of the later checks.
 */
#include "UserTestKit.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;

class WindowTest : public UserTest {};

TEST_F(WindowTest, CreationSendsTheMessagesInOrder) {
    const char* cls = Class("WinOrder");
    Recorder r;
    HWND w = Make(&r, cls, WS_OVERLAPPEDWINDOW, 10, 20, 200, 150);
    ASSERT_TRUE(w);
    // The vector is compared whole, so an extra, missing or swapped message fails.
    // WM_GETMINMAXINFO comes even before WM_NCCREATE, so a procedure must cope with it before its
    // own setup has run.
    std::vector<UINT> expected = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE,
                                  WM_CREATE,        WM_SIZE,     WM_MOVE};
    EXPECT_EQ(r.messages, expected);
    // WS_OVERLAPPEDWINDOW does not include WS_VISIBLE, which is also why no WM_SHOWWINDOW appears
    // in the list above.
    EXPECT_FALSE(IsWindowVisible(w));

    // The default frame: 4-pixel sizing border, 19-pixel caption.
    RECT wr, cr;
    GetWindowRect(w, &wr);
    GetClientRect(w, &cr);
    EXPECT_EQ(wr.left, 10);
    EXPECT_EQ(wr.top, 20);
    // With the default metrics the client area is 200 - 8 = 192 wide and 150 - 8 - 19 = 123 high.
    EXPECT_EQ(cr.right, 200 - 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(cr.bottom, 150 - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION));
    POINT p{0, 0};
    ClientToScreen(w, &p);
    // Client (0,0) lies inside the frame: 10 + 4 across, and border plus caption down, giving (14,
    // 43).
    EXPECT_EQ(p.x, 14);
    EXPECT_EQ(p.y, 20 + 4 + 19);

    char text[32];
    SetWindowTextA(w, "Hello");
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 5);
    EXPECT_STREQ(text, "Hello");
    EXPECT_EQ(GetWindowTextLengthA(w), 5);
    // The size counts the terminator: three bytes hold "He" and the null, and the result counts
    // the two characters only.
    EXPECT_EQ(GetWindowTextA(w, text, 3), 2);
    EXPECT_STREQ(text, "He");
}

TEST_F(WindowTest, CreateFailsOnRequestAndForMissingThings) {
    const char* cls = Class("WinFail");
    Recorder r;
    // Only WM_CREATE is marked handled, so -1 is the answer to that message alone and WM_NCCREATE
    // still succeeds. A -1 from WM_CREATE makes the creation fail.
    r.handler = [](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        *handled = m == WM_CREATE;
        return -1;
    };
    EXPECT_EQ(Make(&r, cls, WS_POPUP, 0, 0, 10, 10), nullptr);
    // A window refused in WM_CREATE already exists, so it still gets both destruction messages and
    // its procedure can release what it set up earlier.
    EXPECT_TRUE(r.Has(WM_DESTROY));
    EXPECT_TRUE(r.Has(WM_NCDESTROY));

    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    // A WS_CHILD window needs a parent; without one the call fails with an error of its own,
    // distinct from the unknown class above.
    EXPECT_EQ(CreateWindowExA(0, cls, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
}

TEST_F(WindowTest, ClassesRegisterOnceAndKeepTheirData) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW;
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbClsExtra = 8;
    // Twelve bytes give one 8-byte slot at offset 0 and one 4-byte slot at offset 8, which the
    // window data checks below use.
    wc.cbWndExtra = 12;
    wc.lpszClassName = "WinData";
    ATOM atom = RegisterClassA(&wc);
    ASSERT_NE(atom, 0);
    // String atoms start at 0xC000. The atom can stand in for the class name, as the creation
    // below does.
    EXPECT_GE(atom, 0xC000);
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    WNDCLASSA info{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "windata", &info));  // names ignore case
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS | CS_HREDRAW));
    EXPECT_EQ(info.cbWndExtra, 12);

    HWND w = CreateWindowExA(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_TRUE(w);
    char name[32];
    // Seven characters without the terminator. The spelling given at registration is kept although
    // lookups ignore case.
    EXPECT_EQ(GetClassNameA(w, name, sizeof name), 7);
    EXPECT_STREQ(name, "WinData");
    EXPECT_EQ(GetClassLongA(w, GCL_STYLE), static_cast<ULONG_PTR>(CS_DBLCLKS | CS_HREDRAW));
    // Indexes from 0 up address the class's extra bytes, while the negative GCL_ constants name
    // its fixed fields.
    SetClassLongA(w, 0, 0x1234);
    EXPECT_EQ(GetClassLongA(w, 0), 0x1234u);

    // Window bytes: pointer-sized and 32-bit slots; out of range fails.
    SetWindowLongA(w, 0, 0x112233445566LL);
    // The value needs more than 32 bits, so a slot cut down to a 32-bit LONG would fail here.
    EXPECT_EQ(GetWindowLongA(w, 0), 0x112233445566LL);
    // Offset 8 has room for four bytes only: 8 + 4 = 12 just fits, while a pointer-sized write
    // would end at 16.
    SetWindowLongA(w, 8, 7);
    EXPECT_EQ(GetWindowLongA(w, 8), 7);
    // Even a 4-byte read at 9 would end at 13, past the 12 bytes. The result 0 could also be a
    // stored value, so the last error tells the two apart.
    EXPECT_EQ(GetWindowLongA(w, 9), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    // A class cannot be removed while one of its windows lives; the same call succeeds once the
    // window is destroyed.
    EXPECT_FALSE(UnregisterClassA("WinData", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassA("WinData", nullptr));
    EXPECT_FALSE(GetClassInfoA(nullptr, "WinData", &info));
}

TEST_F(WindowTest, BuiltInClassesCanBeReplaced) {
    EXPECT_TRUE(plat::user::IsSystemClass("button"));
    // The first member is the structure size, which the Ex calls expect to be set. This copy also
    // serves to put the original class back at the end.
    WNDCLASSEXA before{sizeof(WNDCLASSEXA)};
    ASSERT_TRUE(GetClassInfoExA(nullptr, "BUTTON", &before));
    // The button is a real control: its procedure is its own, not the default one.
    ASSERT_NE(before.lpfnWndProc, nullptr);
    EXPECT_NE(before.lpfnWndProc, DefWindowProcA);

    // Static because a window procedure is a plain function pointer: the lambda can capture
    // nothing, yet it can reach a static.
    static int calls = 0;
    WNDCLASSEXA wc = before;
    // Names ignore case, so this replaces the class found as "BUTTON" and does not add a second
    // one.
    wc.lpszClassName = "Button";
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        ++calls;
        return DefWindowProcA(h, m, wp, lp);
    };
    plat::user::RegisterSystemClass(wc);
    HWND b = CreateWindowExA(0, "button", "OK", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_TRUE(b);
    // The messages sent during creation have already gone through the replacement procedure.
    EXPECT_GT(calls, 0);
    WNDCLASSEXA replaced{sizeof(WNDCLASSEXA)};
    ASSERT_TRUE(GetClassInfoExA(nullptr, "BUTTON", &replaced));
    EXPECT_NE(replaced.lpfnWndProc, before.lpfnWndProc);
    DestroyWindow(b);
    // Built-in classes outlive this test, so the original has to return or later buttons in the
    // process would get the counting procedure.
    plat::user::RegisterSystemClass(before);
    WNDCLASSEXA restored{sizeof(WNDCLASSEXA)};
    ASSERT_TRUE(GetClassInfoExA(nullptr, "BUTTON", &restored));
    EXPECT_EQ(restored.lpfnWndProc, before.lpfnWndProc);
}

TEST_F(WindowTest, DestructionGoesDownThenBackUp) {
    const char* cls = Class("WinDestroy");
    std::vector<std::pair<HWND, UINT>> log;
    Recorder rp, rc, rg;
    // One log shared by all four windows records the order between them, which the separate
    // message lists of the Recorders could not show.
    auto logger = [&](HWND h, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        if (m == WM_DESTROY || m == WM_NCDESTROY)
            log.emplace_back(h, m);
        return 0;
    };
    rp.handler = rc.handler = rg.handler = logger;
    HWND parent = Make(&rp, cls, WS_OVERLAPPED, 0, 0, 100, 100);
    HWND child = Make(&rc, cls, WS_CHILD, 0, 0, 50, 50, parent);
    HWND grand = Make(&rg, cls, WS_CHILD, 0, 0, 10, 10, child);
    Recorder ro;
    ro.handler = logger;
    // A popup given a parent is owned, not a child: GetParent and GW_OWNER both name the parent,
    // but IsChild is false.
    HWND owned = Make(&ro, cls, WS_POPUP, 0, 0, 10, 10, parent);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), parent);
    EXPECT_EQ(GetParent(owned), parent);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_TRUE(IsChild(parent, grand));
    EXPECT_FALSE(IsChild(parent, owned));

    ASSERT_TRUE(DestroyWindow(parent));
    // The owned popup goes first and completely. Then WM_DESTROY runs from the parent down while
    // the children still exist, and WM_NCDESTROY comes back from the deepest window up.
    std::vector<std::pair<HWND, UINT>> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {parent, WM_DESTROY},  {child, WM_DESTROY},
        {grand, WM_DESTROY}, {grand, WM_NCDESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(log, expected);
    for (HWND h : {parent, child, grand, owned})
        EXPECT_FALSE(IsWindow(h));
    // The handle is stale by now, so destroying it again reports failure.
    EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowTest, ChildrenReportToTheirParents) {
    const char* cls = Class("WinNotify");
    Recorder rp;
    std::vector<WPARAM> notes;
    rp.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool*) -> LRESULT {
        if (m == WM_PARENTNOTIFY)
            notes.push_back(wp);
        return 0;
    };
    HWND parent = Make(&rp, cls, WS_OVERLAPPED, 0, 0, 100, 100);
    Recorder rc;
    HWND child = Make(&rc, cls, WS_CHILD, 0, 0, 10, 10, parent, 0, 77);
    Recorder quiet;
    // WS_EX_NOPARENTNOTIFY keeps this child silent; no entry with id 78 may reach the parent's
    // list.
    HWND silent = Make(&quiet, cls, WS_CHILD, 0, 0, 10, 10, parent, WS_EX_NOPARENTNOTIFY, 78);
    EXPECT_EQ(GetWindowLongA(child, GWL_ID), 77);
    DestroyWindow(child);
    DestroyWindow(silent);
    // The low word holds the event and the high word the child's id, so one value identifies both.
    std::vector<WPARAM> expected = {MAKEWPARAM(WM_CREATE, 77), MAKEWPARAM(WM_DESTROY, 77)};
    EXPECT_EQ(notes, expected);
}

TEST_F(WindowTest, ZOrderAndTheWindowWalk) {
    const char* cls = Class("WinZ");
    Recorder ra, rb, rc;
    HWND a = Make(&ra, cls, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND b = Make(&rb, cls, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND c = Make(&rc, cls, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    // New top-level windows go on top.
    EXPECT_EQ(GetTopWindow(nullptr), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
    // Creating a visible top-level window also activates it, so the last one made is the active
    // one.
    EXPECT_EQ(GetActiveWindow(), c);

    // SWP_NOACTIVATE keeps activation out of the z-order checks. From c, b, a this gives a, c, b;
    // the move to the bottom then gives c, b, a again.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetTopWindow(nullptr), a);
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
    SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // A topmost window stays above the others brought to the top.
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Order is now a, b, c: HWND_TOP raised b only to the top of the windows that are not topmost.
    EXPECT_EQ(GetTopWindow(nullptr), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongA(a, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // Children: creation order is z-order, first on top.
    Recorder r1, r2;
    HWND k1 = Make(&r1, cls, WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, c);
    HWND k2 = Make(&r2, cls, WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, c);
    EXPECT_EQ(GetWindow(c, GW_CHILD), k1);
    EXPECT_EQ(GetWindow(k1, GW_HWNDNEXT), k2);
    std::vector<HWND> seen;
    EnumChildWindows(
        c,
        [](HWND h, LPARAM p) {
            // The callback is a plain function pointer, so the vector's address travels through
            // the LPARAM.
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            // TRUE continues the enumeration; FALSE would end it after the first child.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<HWND>{k1, k2}));
    EXPECT_EQ(GetAncestor(k2, GA_PARENT), c);
    // GA_ROOT stops at the top-level window, whereas GA_PARENT of a top-level window goes on to
    // the desktop.
    EXPECT_EQ(GetAncestor(k2, GA_ROOT), c);
    EXPECT_EQ(GetAncestor(c, GA_PARENT), GetDesktopWindow());
}

TEST_F(WindowTest, WindowPosChangingCanBeRewritten) {
    const char* cls = Class("WinPos");
    Recorder r;
    // As the frame does while disabled: no activation, no z-order change.
    r.handler = [](HWND, UINT m, WPARAM, LPARAM lp, bool*) -> LRESULT {
        if (m == WM_WINDOWPOSCHANGING) {
            // The structure belongs to the SetWindowPos call in progress, so changes made here
            // decide what it does next.
            auto* wp = reinterpret_cast<WINDOWPOS*>(lp);
            // 0x214 is SWP_NOOWNERZORDER (0x200), SWP_NOACTIVATE (0x10) and SWP_NOZORDER (0x4).
            wp->flags |= 0x214;
            wp->cx = 123;
        }
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    Recorder other;
    HWND top = Make(&other, cls, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    EXPECT_EQ(GetActiveWindow(), top);
    r.messages.clear();
    // The flags are 0, so this asks for a move, a resize, raising and activation; the handler
    // takes back the last two and replaces the width 80 with 123.
    SetWindowPos(w, HWND_TOP, 5, 6, 80, 90, 0);
    RECT rc;
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 5);
    EXPECT_EQ(rc.right - rc.left, 123);
    EXPECT_EQ(rc.bottom - rc.top, 90);
    // The other window stays on top and active, although the position and height took effect as
    // asked.
    EXPECT_EQ(GetTopWindow(nullptr), top);
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_TRUE(r.Has(WM_WINDOWPOSCHANGED));
    EXPECT_TRUE(r.Has(WM_SIZE));
    EXPECT_TRUE(r.Has(WM_MOVE));

    // No size change: no WM_SIZE; FRAMECHANGED asks for WM_NCCALCSIZE.
    r.messages.clear();
    SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    EXPECT_TRUE(r.Has(WM_NCCALCSIZE));
    EXPECT_FALSE(r.Has(WM_SIZE));
}

TEST_F(WindowTest, MinimiseMaximiseRestoreAndPlacement) {
    const char* cls = Class("WinPlace");
    Recorder r;
    std::vector<WPARAM> sizes;
    r.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool*) -> LRESULT {
        if (m == WM_SIZE)
            sizes.push_back(wp);
        return 0;
    };
    HWND w = Make(&r, cls, WS_OVERLAPPEDWINDOW, 30, 40, 300, 200);
    // Creation sends a WM_SIZE too; dropping it leaves only the changes made by the ShowWindow
    // calls.
    sizes.clear();
    // The result is whether the window was visible before the call, not whether the call worked.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(r.Has(WM_SHOWWINDOW));

    ShowWindow(w, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w));
    RECT rc;
    GetWindowRect(w, &rc);
    // A maximised window pushes its sizing border off the screen: left is -4 and the width is 640
    // + 8 = 648.
    EXPECT_EQ(rc.left, -GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(rc.right - rc.left, 640 + 2 * GetSystemMetrics(SM_CXFRAME));
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &rc);
    // Minimised windows are parked far off screen, so their window rectangle says nothing of the
    // place they return to.
    EXPECT_EQ(rc.left, -32000);

    WINDOWPLACEMENT wp{sizeof wp};
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(sizeof(WINDOWPLACEMENT), 44u);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // The window was maximised when it was minimised, so the next restore leads back to maximised
    // and only the one after that to the normal rectangle.
    EXPECT_EQ(wp.flags, static_cast<UINT>(WPF_RESTORETOMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition.left, 30);
    // The normal rectangle survives both state changes and is stored as edges: 30 + 300 = 330.
    EXPECT_EQ(wp.rcNormalPosition.right, 330);

    ShowWindow(w, SW_RESTORE);  // back to maximised, as it was before
    EXPECT_TRUE(IsZoomed(w));
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 30);
    EXPECT_EQ(rc.bottom, 240);
    // The first show adds no entry, since it changed visibility and not size.
    std::vector<WPARAM> expected = {SIZE_MAXIMIZED, SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_RESTORED};
    EXPECT_EQ(sizes, expected);

    wp.showCmd = SW_SHOWNORMAL;
    // Clearing the flags drops the return to maximised that was read into this structure earlier.
    wp.flags = 0;
    // These are edges, not a size: the window becomes 100 wide and 200 high.
    wp.rcNormalPosition = RECT{5, 6, 105, 206};
    SetWindowPlacement(w, &wp);
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.left, 5);
    EXPECT_EQ(rc.bottom, 206);

    // A minimised window asked to open may refuse.
    r.handler = [](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        *handled = m == WM_QUERYOPEN;
        // FALSE in answer to WM_QUERYOPEN refuses the restore, so the window stays minimised.
        return FALSE;
    };
    ShowWindow(w, SW_MINIMIZE);
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(IsIconic(w));
}

TEST_F(WindowTest, StylesLongsAndSubclassingThroughLongs) {
    const char* cls = Class("WinLongs");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100);
    LONG_PTR style = GetWindowLongA(w, GWL_STYLE);
    r.messages.clear();
    SetWindowLongA(w, GWL_STYLE, style | WS_MINIMIZEBOX);
    EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_MINIMIZEBOX);
    // Writing the style sends this pair and nothing else. The frame is not recalculated; that
    // takes SetWindowPos with SWP_FRAMECHANGED.
    EXPECT_EQ(r.messages, (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    SetWindowLongA(w, GWL_USERDATA, 99);
    EXPECT_EQ(GetWindowLongA(w, GWL_USERDATA), 99);
    EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(usertest::RecordingProc));
    // Zero is also a possible style, so only the last error shows that the handle was bad.
    EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, PropertiesByNameAndAtom) {
    const char* cls = Class("WinProps");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    // The 5 is just a value to store and compare; it names no real object.
    EXPECT_TRUE(SetPropA(w, "Hook", reinterpret_cast<HANDLE>(5)));
    // A property key may be an atom in place of a string, and both kinds live side by side on one
    // window.
    EXPECT_TRUE(SetPropA(w, MAKEINTATOM(0xC123), reinterpret_cast<HANDLE>(6)));
    EXPECT_EQ(GetPropA(w, "hook"), reinterpret_cast<HANDLE>(5));
    EXPECT_EQ(GetPropA(w, MAKEINTATOM(0xC123)), reinterpret_cast<HANDLE>(6));
    // Removal hands back the stored value, which lets the caller release whatever it stood for.
    EXPECT_EQ(RemovePropA(w, "HOOK"), reinterpret_cast<HANDLE>(5));
    EXPECT_EQ(GetPropA(w, "Hook"), nullptr);
}

TEST_F(WindowTest, FindWindowByClassAndTitle) {
    const char* cls = Class("FindMeClass");
    Recorder r1, r2;
    HWND a = Make(&r1, cls, WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, "First");
    HWND b = Make(&r2, cls, WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, "Second");
    EXPECT_EQ(FindWindowA("findmeclass", "First"), a);
    EXPECT_EQ(FindWindowA(nullptr, "Second"), b);
    EXPECT_EQ(FindWindowA("FindMeClass", nullptr), b);  // the top of the z-order
    // The search starts below b in the z-order, so it goes on to a, the earlier window.
    EXPECT_EQ(FindWindowExA(nullptr, b, "FindMeClass", nullptr), a);
    EXPECT_EQ(FindWindowA("NoSuchClassHere", nullptr), nullptr);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(a, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
}

TEST_F(WindowTest, DefaultPlacementAndCoordinateMapping) {
    const char* cls = Class("WinMap");
    Recorder r, rc;
    // CW_USEDEFAULT for x and for the width leaves both position and size to the system, which
    // ignores the zeros beside them.
    HWND top = Make(&r, cls, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0);
    RECT wr;
    GetWindowRect(top, &wr);
    // Three quarters of the 640 by 480 screen: 480 by 360.
    EXPECT_EQ(wr.right - wr.left, 640 * 3 / 4);
    EXPECT_EQ(wr.bottom - wr.top, 480 * 3 / 4);
    MoveWindow(top, 100, 50, 300, 200, FALSE);
    HWND child = Make(&rc, cls, WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 50, 40, top);
    POINT p{0, 0};
    MapWindowPoints(child, top, &p, 1);
    // The child's client area starts inside its 1-pixel border: 10 + 1 and 20 + 1.
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    p = POINT{0, 0};
    ClientToScreen(child, &p);
    // Adding the parent's position and frame gives 100 + 4 + 11 = 115 across and 50 + 4 + 19 + 21
    // = 94 down.
    EXPECT_EQ(p.x, 100 + 4 + 11);
    EXPECT_EQ(p.y, 50 + 4 + 19 + 21);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 0);

    // WindowFromPoint passes over hidden windows, so the parent must be shown; SW_SHOWNA does so
    // without activating it.
    ShowWindow(top, SW_SHOWNA);
    // This is (15, 25) in the parent's client area, inside the child, which spans 10 to 60 across
    // and 20 to 60 down.
    POINT inChild{100 + 4 + 15, 50 + 23 + 25};
    EXPECT_EQ(WindowFromPoint(inChild), child);
    POINT inParent{12, 22};
    EXPECT_EQ(ChildWindowFromPoint(top, inParent), child);
    // A point in the client area but over no child gives the parent itself; one outside gives
    // null.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{200, 150}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{-5, 5}), nullptr);
    EnableWindow(child, FALSE);
    // WindowFromPoint skips disabled windows by itself, while the child search does so only with
    // CWP_SKIPDISABLED.
    EXPECT_EQ(WindowFromPoint(inChild), top);
    EXPECT_EQ(ChildWindowFromPointEx(top, inParent, CWP_SKIPDISABLED), top);

    RECT adj{0, 0, 100, 100};
    AdjustWindowRectEx(&adj, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // The input is the wanted client area, so the result grows outward: 4 on each side, and 4 + 19
    // = 23 at the top.
    EXPECT_EQ(adj.left, -4);
    EXPECT_EQ(adj.top, -23);
    EXPECT_EQ(adj.right, 104);
}

TEST_F(WindowTest, SetParentMovesTheWindow) {
    const char* cls = Class("WinSetParent");
    Recorder ra, rb, rc;
    HWND a = Make(&ra, cls, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND b = Make(&rb, cls, WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    HWND c = Make(&rc, cls, WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, a);
    // The result is the former parent.
    EXPECT_EQ(SetParent(c, b), a);
    EXPECT_EQ(GetParent(c), b);
    EXPECT_TRUE(IsWindowVisible(c));
    RECT r;
    GetWindowRect(c, &r);
    // The child keeps its offset within the parent: 200 + 5 = 205.
    EXPECT_EQ(r.left, 205);
    // A window cannot be its own parent, so the call is refused with null.
    EXPECT_EQ(SetParent(c, c), nullptr);
}

}  // namespace
