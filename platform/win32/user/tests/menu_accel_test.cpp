// Accelerator tables: loaded from a module, made, copied, and translating key messages into
// commands with the menu notifications the platform sends.
#include <vector>

#include "UserTestKit.h"
#include "plat/Menus.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;

// Ids of the resource test module (tools/rc/tests/data/restest.rc).
constexpr UINT kAccelTable = 600;
// The loaded table is compared with these three values, so they have to stay equal to the command
// ids in the module's resource script.
constexpr WORD kMenuAccelFileOpen = 0xE101;
constexpr WORD kMenuAccelFileSave = 0xE103;
constexpr WORD kEditCut = 0xE123;

// Gives the tests a visible frame whose handler logs command and menu-initialising messages as
// (message, wParam) pairs in order of arrival. A test sets the keyboard with Keys, hands a message
// built by Key straight to TranslateAcceleratorA, and then compares log_ with the exact sequence
// it expects. No message loop is needed, because the messages arrive during the call.
class AccelTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        rec_.handler = [this](HWND, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
            if (m == WM_COMMAND || m == WM_SYSCOMMAND || m == WM_INITMENU ||
                m == WM_INITMENUPOPUP)
                log_.push_back({m, w});
            // The wParam of WM_INITMENUPOPUP is the pop-up itself. Greying the item here changes
            // its state after the key was matched but before the command would go out, which is
            // the moment a program updates its menus.
            if (m == WM_INITMENUPOPUP && greyOnInit_)
                EnableMenuItem(reinterpret_cast<HMENU>(w), greyOnInit_, MF_BYCOMMAND | MF_GRAYED);
            if (m == WM_SYSCOMMAND) {
                *handled = true;  // no window is closed by these tests
                return 0;
            }
            return 0;
        };
        frame_ = Make(&rec_, Class("AccelFrame"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    }
    // Sets the keyboard as it is while a key message is handled.
    static void Keys(std::initializer_list<UINT> down) {
        // The array starts zeroed, so a call replaces the whole keyboard: keys held by an earlier
        // call are up again unless named anew, and Keys({}) releases all of them. 0x80 is the bit
        // that marks a key as down.
        BYTE state[256] = {};
        for (UINT vk : down)
            state[vk] = 0x80;
        SetKeyboardState(state);
    }
    // The default lParam of 1 is a repeat count of one. The Alt cases pass 0x20000001 instead,
    // which adds bit 29, the context code set while Alt is held.
    static MSG Key(UINT msg, WPARAM key, LPARAM lParam = 1) {
        MSG m{};
        m.message = msg;
        m.wParam = key;
        m.lParam = lParam;
        return m;
    }
    std::vector<std::pair<UINT, WPARAM>> log_;
    Recorder rec_;
    HWND frame_ = nullptr;
    // Command to grey whenever a pop-up is initialised; 0 turns this off, so command 0 itself
    // cannot be greyed this way.
    UINT greyOnInit_ = 0;
};

TEST_F(AccelTest, TablesFromAModuleAreSharedAndCopyOut) {
    HMODULE module = LoadLibraryA("ResTest.dll");
    ASSERT_NE(module, nullptr);
    HACCEL table = LoadAcceleratorsA(module, MAKEINTRESOURCEA(kAccelTable));
    ASSERT_NE(table, nullptr);
    // A second load of the same resource answers the same handle, not a second table.
    EXPECT_EQ(LoadAcceleratorsA(module, MAKEINTRESOURCEA(kAccelTable)), table);
    // A null buffer asks for the number of entries; it sizes the array below.
    ASSERT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 4);
    ACCEL a[4] = {};
    ASSERT_EQ(CopyAcceleratorTableA(table, a, 4), 4);
    EXPECT_EQ(a[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(a[0].key, 'O');
    EXPECT_EQ(a[0].cmd, kMenuAccelFileOpen);
    EXPECT_EQ(a[1].fVirt, FVIRTKEY | FSHIFT | FNOINVERT);  // the last-entry flag is not shown
    EXPECT_EQ(a[1].key, VK_DELETE);
    EXPECT_EQ(a[1].cmd, kEditCut);
    EXPECT_EQ(a[2].fVirt, 0);
    // A character entry without FVIRTKEY holds the control code: 'S' is 0x53, and 0x53 - 0x40 =
    // 0x13.
    EXPECT_EQ(a[2].key, 0x13);  // "^S"
    EXPECT_EQ(a[3].fVirt, FALT);
    EXPECT_EQ(a[3].key, 'a');
    EXPECT_EQ(a[3].cmd, 9);
    // A buffer shorter than the table takes the leading entries and the answer is the number
    // copied: 2 of 4 here, so two[1] is the same entry as a[1].
    ACCEL two[2] = {};
    EXPECT_EQ(CopyAcceleratorTableA(table, two, 2), 2);
    EXPECT_EQ(two[1].cmd, kEditCut);
    EXPECT_EQ(LoadAcceleratorsA(module, MAKEINTRESOURCEA(1399)), nullptr);  // as table 1399
    FreeLibrary(module);
}

TEST_F(AccelTest, MadeTablesAreTheirOwnAndGoWhenDestroyed) {
    // Counted first so that the checks hold whatever tables already exist in the process.
    int before = plat::menus::AcceleratorTableCount();
    ACCEL entries[] = {{FVIRTKEY, VK_F1, 57670}, {FVIRTKEY | FSHIFT, VK_TAB, 33054}};
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 2);
    EXPECT_EQ(plat::menus::AcceleratorTableCount(), before + 1);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_EQ(plat::menus::AcceleratorTableCount(), before);
    // The handle is dead after the first destroy: destroying again fails, copying counts 0 entries
    // and translating finds nothing.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
    // An empty table cannot be made; the answer is null.
    EXPECT_EQ(CreateAcceleratorTableA(entries, 0), nullptr);
    // F1 is the key of the destroyed table's first entry, so the message is one the table would
    // have been asked about while it lived.
    MSG m = Key(WM_KEYDOWN, VK_F1);
    EXPECT_EQ(TranslateAcceleratorA(frame_, table, &m), 0);
}

TEST_F(AccelTest, KeysMatchWithExactlyTheirModifiersAndCharactersByCase) {
    // Tab is listed twice, with Shift first. If the modifiers were not compared exactly, plain Tab
    // would stop at the first of the two and send 33054 instead of 33053.
    ACCEL entries[] = {
        {FVIRTKEY | FCONTROL, 'O', kMenuAccelFileOpen},
        {FVIRTKEY | FSHIFT, VK_TAB, 33054},
        {FVIRTKEY, VK_TAB, 33053},
        {0, 0x13, kMenuAccelFileSave},   // Ctrl+S as a character
        {FALT, 'a', 9},         // Alt+a as a character
    };
    HACCEL table = CreateAcceleratorTableA(entries, 5);
    // The keys lists refer to arrays that live as long as cases because Case is a plain aggregate
    // initialised with braces. Giving it a constructor that takes the list would leave them
    // dangling by the time the loop reads them.
    struct Case {
        std::initializer_list<UINT> keys;
        MSG msg;
        int translated;
        WORD command;
    } cases[] = {
        {{VK_CONTROL}, Key(WM_KEYDOWN, 'O'), 1, kMenuAccelFileOpen},
        {{}, Key(WM_KEYDOWN, 'O'), 0, 0},
        {{VK_CONTROL, VK_SHIFT}, Key(WM_KEYDOWN, 'O'), 0, 0},
        {{VK_CONTROL}, Key(WM_KEYUP, 'O'), 0, 0},
        {{VK_SHIFT}, Key(WM_KEYDOWN, VK_TAB), 1, 33054},
        {{}, Key(WM_KEYDOWN, VK_TAB), 1, 33053},
        {{VK_CONTROL}, Key(WM_CHAR, 0x13), 1, kMenuAccelFileSave},
        {{VK_MENU}, Key(WM_SYSCHAR, 'a', 0x20000001), 1, 9},
        {{}, Key(WM_CHAR, 'a'), 0, 0},
        {{VK_MENU}, Key(WM_SYSCHAR, 'A', 0x20000001), 0, 0},
    };
    for (Case& c : cases) {
        log_.clear();
        Keys(c.keys);
        EXPECT_EQ(TranslateAcceleratorA(frame_, table, &c.msg), c.translated)
            << std::hex << c.msg.message << " " << c.msg.wParam;
        if (c.translated) {
            // The frame has no menu in this test, so no menu notification precedes the command and
            // the log holds exactly one message.
            ASSERT_EQ(log_.size(), 1u);
            EXPECT_EQ(log_[0].first, static_cast<UINT>(WM_COMMAND));
            // The high word 1 marks a command from an accelerator: 0xE101 arrives as 0x1E101.
            EXPECT_EQ(log_[0].second, MAKEWPARAM(c.command, 1));
        } else {
            EXPECT_TRUE(log_.empty());
        }
    }
    // Releases the keys of the last case so that no later test starts with Alt held.
    Keys({});
    DestroyAcceleratorTable(table);
}

TEST_F(AccelTest, MenuItemsAreInitialisedFirstAndGreyedOnesSendNothing) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kMenuAccelFileOpen, "&Open...\tCtrl+O");
    AppendMenuA(file, MF_STRING, kMenuAccelFileSave, "&Save\tCtrl+S");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    SetMenu(frame_, bar);
    ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'O', kMenuAccelFileOpen},
                       {FVIRTKEY | FCONTROL, 'S', kMenuAccelFileSave},
                       {FVIRTKEY | FCONTROL, 'Q', 40000},
                       {FVIRTKEY | FALT, VK_F4, SC_CLOSE}};
    HACCEL table = CreateAcceleratorTableA(entries, 4);
    Keys({VK_CONTROL});
    greyOnInit_ = kMenuAccelFileSave;  // the program's command UI greys Save
    MSG m = Key(WM_KEYDOWN, 'O');
    EXPECT_EQ(TranslateAcceleratorA(frame_, table, &m), 1);
    using L = std::vector<std::pair<UINT, WPARAM>>;
    // The bar is announced first, then the pop-up that holds the command, and the command follows
    // once the program had its chance to grey it. Open is not the greyed one, so it goes out.
    EXPECT_EQ(log_, (L{{WM_INITMENU, reinterpret_cast<WPARAM>(bar)},
                       {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file)},
                       {WM_COMMAND, MAKEWPARAM(kMenuAccelFileOpen, 1)}}));
    log_.clear();
    m = Key(WM_KEYDOWN, 'S');
    // The key still counts as translated although its item is greyed, so the caller does not pass
    // it on as ordinary typing.
    EXPECT_EQ(TranslateAcceleratorA(frame_, table, &m), 1);
    // The log ends with the pop-up's notification: no command came after it.
    EXPECT_EQ(log_.back().first, static_cast<UINT>(WM_INITMENUPOPUP));
    // A command no menu has goes straight out.
    log_.clear();
    m = Key(WM_KEYDOWN, 'Q');
    EXPECT_EQ(TranslateAcceleratorA(frame_, table, &m), 1);
    EXPECT_EQ(log_, (L{{WM_COMMAND, MAKEWPARAM(40000, 1)}}));
    // The items of a minimised window's menu are not run; other commands still are.
    ShowWindow(frame_, SW_MINIMIZE);
    // With greying off, and Open never greyed before, the missing command below can only be owed
    // to the minimised window.
    greyOnInit_ = 0;
    log_.clear();
    m = Key(WM_KEYDOWN, 'O');
    EXPECT_EQ(TranslateAcceleratorA(frame_, table, &m), 1);
    EXPECT_TRUE(std::none_of(log_.begin(), log_.end(),
                             [](auto& e) { return e.first == WM_COMMAND; }));
    // A system-menu command is a system command.
    ShowWindow(frame_, SW_RESTORE);
    log_.clear();
    Keys({VK_MENU});
    // With Alt held, F4 comes as WM_SYSKEYDOWN rather than WM_KEYDOWN.
    m = Key(WM_SYSKEYDOWN, VK_F4, 0x20000001);
    EXPECT_EQ(TranslateAcceleratorA(frame_, table, &m), 1);
    ASSERT_FALSE(log_.empty());
    // SC_CLOSE is found in the system menu, so it is sent as WM_SYSCOMMAND although the table
    // entry looks like the others. The handler claims it, which keeps the frame alive to the end
    // of the test.
    EXPECT_EQ(log_.back(), (std::pair<UINT, WPARAM>{WM_SYSCOMMAND, SC_CLOSE}));
    EXPECT_EQ(log_.front().first, static_cast<UINT>(WM_INITMENU));
    Keys({});
    DestroyAcceleratorTable(table);
}

}  // namespace
