// Subclassing as the message hooks do it: each hook replaces the window procedure and passes on to
// the one it replaced.
#include "UserTestKit.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;

class SubclassTest : public UserTest {};

// Records the order in which the procedures run. All three write to it, so the tests clear it
// before each step they check.
std::vector<std::string> g_trail;
// The procedure each hook passes on to, taken from what SetWindowLongA returned. It has to be set
// before a message goes through the hook.
WNDPROC g_prevA = nullptr, g_prevB = nullptr;

// Answers WM_USER with 1, the number the hooks then work on.
LRESULT CALLBACK Original(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER || m == WM_NCDESTROY)
        g_trail.push_back("original");
    if (m == WM_USER)
        return 1;
    return DefWindowProcA(h, m, wp, lp);
}

// Passes the message on first and multiplies the answer by 10 on the way back.
LRESULT CALLBACK HookA(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER)
        g_trail.push_back("A");
    if (m == WM_NCDESTROY) {
        // Give the window its procedure back before the last message reaches it.
        g_trail.push_back("A unhooks");
        WNDPROC prev = g_prevA;
        SetWindowLongA(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
        return CallWindowProcA(prev, h, m, wp, lp);
    }
    LRESULT r = CallWindowProcA(g_prevA, h, m, wp, lp);
    return m == WM_USER ? r * 10 : r;
}

// Adds 2 to the answer. Together with the other hook's multiplication this makes the result depend
// on the nesting.
LRESULT CALLBACK HookB(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER)
        g_trail.push_back("B");
    LRESULT r = CallWindowProcA(g_prevB, h, m, wp, lp);
    return m == WM_USER ? r + 2 : r;
}

TEST_F(SubclassTest, ChainsRunNewestFirstAndUnhookCleanly) {
    WNDCLASSA wc{};
    // Registered by hand because the window needs Original as its class procedure.
    wc.lpfnWndProc = Original;
    wc.lpszClassName = "SubclassMe";
    ASSERT_TRUE(RegisterClassA(&wc));
    registered_.push_back("SubclassMe");
    HWND w = CreateWindowExA(0, "SubclassMe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
    g_prevA = reinterpret_cast<WNDPROC>(
        SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(HookA)));
    EXPECT_EQ(g_prevA, Original);
    g_prevB = reinterpret_cast<WNDPROC>(
        SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(HookB)));
    // The second hook replaced the first, so it calls that one and not the original.
    EXPECT_EQ(g_prevB, HookA);

    g_trail.clear();
    // 1 * 10 + 2 = 12. With the hooks nested the other way it would be (1 + 2) * 10 = 30.
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 12);
    EXPECT_EQ(g_trail, (std::vector<std::string>{"B", "A", "original"}));

    // Posted messages take the same way.
    g_trail.clear();
    PostMessageA(w, WM_USER, 0, 0);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(g_trail, (std::vector<std::string>{"B", "A", "original"}));

    // Unhooking the newer leaves the older.
    SetWindowLongA(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevB));
    g_trail.clear();
    // Only the multiplying hook is left: 1 * 10.
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 10);
    EXPECT_EQ(g_trail, (std::vector<std::string>{"A", "original"}));

    // Destruction: the hook gives the procedure back and the original sees WM_NCDESTROY.
    g_trail.clear();
    DestroyWindow(w);
    // The hook restores the procedure and then calls it itself, so the original sees the message
    // once.
    EXPECT_EQ(g_trail, (std::vector<std::string>{"A unhooks", "original"}));
}

TEST_F(SubclassTest, ClassProceduresStayWhenAWindowIsSubclassed) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Original;
    wc.lpszClassName = "SubclassOne";
    ASSERT_TRUE(RegisterClassA(&wc));
    registered_.push_back("SubclassOne");
    HWND a = CreateWindowExA(0, "SubclassOne", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    HWND b = CreateWindowExA(0, "SubclassOne", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
    g_prevB = reinterpret_cast<WNDPROC>(
        SetWindowLongA(a, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(HookB)));
    g_trail.clear();
    // Goes to the window that was not hooked: replacing a procedure changes one window, not its
    // class.
    SendMessageA(b, WM_USER, 0, 0);
    EXPECT_EQ(g_trail, (std::vector<std::string>{"original"}));
    // The class still names Original, though the window asked about is running the hook.
    EXPECT_EQ(GetClassLongA(a, GCL_WNDPROC), reinterpret_cast<ULONG_PTR>(Original));
    // Takes the hook out again, so later messages to this window go straight to the original.
    SetWindowLongA(a, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevB));
}

}  // namespace
