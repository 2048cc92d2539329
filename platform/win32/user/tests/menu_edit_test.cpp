// Building, editing and querying menus, and menus from templates.
#include <cstddef>
#include <cstring>

#include "UserTestKit.h"
#include "plat/Menus.h"
#include "w32res.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;

// Ids of the resource test module (tools/rc/tests/data/restest.rc).
constexpr UINT kMainMenu = 500;
// Both ids must match the module's menu templates; kFileOpen is looked up in the standard and in
// the extended one.
constexpr UINT kFileOpen = 0xE101;
constexpr UINT kFileSave = 0xE103;

// Checks menus through the public calls and, in most tests, through the number of live menus:
// whatever a test makes has to be gone again by its end. A pop-up attached to a menu is destroyed
// with it, while one taken out by RemoveMenu belongs to the test.
class MenuEditTest : public UserTest {
protected:
    void SetUp() override {
        UserTest::SetUp();
        // Taken after the base set-up, so menus that exist by then belong to the baseline and are
        // not mistaken for leaks.
        baseline_ = plat::menus::MenuCount();
    }
    // A menu bar of nine items as the editor's main menu has them: pop-ups at 3, 4, 5 and 8.
    HMENU MainBar(HMENU subs[4]) {
        // The pop-ups are stored in subs in the order they are met, so subs[0] to subs[3] are
        // those at positions 3, 4, 5 and 8; the caller must supply room for four. The bar owns
        // them from the moment they are appended.
        HMENU bar = CreateMenu();
        const char* names[] = {"&File", "&Edit", "&View", "&Capture", "E&dit movie", "&Make movie",
                               "&Tools", "&Window", "&Debug"};
        int k = 0;
        for (int i = 0; i < 9; ++i) {
            if (i == 3 || i == 4 || i == 5 || i == 8) {
                HMENU sub = CreatePopupMenu();
                // Ids follow the position: the pop-ups hold the commands 103, 104, 105 and 108,
                // and the plain bar items are 200, 201, 202, 206 and 207.
                AppendMenuA(sub, MF_STRING, 100 + i, "Item");
                subs[k++] = sub;
                AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), names[i]);
            } else {
                AppendMenuA(bar, MF_STRING, 200 + i, names[i]);
            }
        }
        return bar;
    }
    int baseline_ = 0;
};

TEST_F(MenuEditTest, ModeMenusSwapAtPositionThreeAsTheMainViewDoes) {
    HMENU subs[4];
    HMENU bar = MainBar(subs);
    // Keep the three mode menus with their captions.
    HMENU mode[3];
    char caption[3][256];
    for (int i = 0; i < 3; ++i) {
        // Reading the handle does not take the pop-up out of the bar; it stays owned there until
        // RemoveMenu.
        mode[i] = GetSubMenu(bar, 3 + i);
        EXPECT_EQ(mode[i], subs[i]);
        EXPECT_GT(GetMenuStringA(bar, 3 + i, caption[i], 256, MF_BYPOSITION), 0);
    }
    EXPECT_STREQ(caption[1], "E&dit movie");
    // Item 8 goes with its pop-up; items 3 and 4 leave the bar but live on.
    ASSERT_TRUE(DeleteMenu(bar, 8, MF_BYPOSITION));
    // DeleteMenu destroys the attached pop-up, unlike RemoveMenu below, which only detaches it.
    EXPECT_FALSE(IsMenu(subs[3]));
    // Position 3 twice is right: once the first item is out, the one from position 4 has moved
    // down to 3.
    ASSERT_TRUE(RemoveMenu(bar, 3, MF_BYPOSITION));
    ASSERT_TRUE(RemoveMenu(bar, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(mode[0]));
    EXPECT_TRUE(IsMenu(mode[1]));
    // Nine items less the deleted one and the two removed ones leave six, and the pop-up that
    // began at position 5 is now at 3.
    EXPECT_EQ(GetMenuItemCount(bar), 6);
    EXPECT_EQ(GetSubMenu(bar, 3), mode[2]);
    // ShowModeMenu(0): out with the current one, in with the capture menu.
    ASSERT_TRUE(RemoveMenu(bar, 3, MF_BYPOSITION));
    ASSERT_TRUE(InsertMenuA(bar, 3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(mode[0]),
                            caption[0]));
    EXPECT_EQ(GetSubMenu(bar, 3), mode[0]);
    char text[256];
    // The length counts the ampersand: one plus the seven letters of Capture.
    EXPECT_EQ(GetMenuStringA(bar, 3, text, 256, MF_BYPOSITION), 8);
    EXPECT_STREQ(text, "&Capture");
    EXPECT_EQ(GetMenuItemCount(bar), 6);
    // Destroying the bar takes the mode menu in it, not those outside.
    DestroyMenu(bar);
    EXPECT_FALSE(IsMenu(mode[0]));
    EXPECT_TRUE(IsMenu(mode[1]) && IsMenu(mode[2]));
    // These two were removed from the bar and never put back, so nothing else destroys them;
    // without these calls the count would stay two above the baseline.
    DestroyMenu(mode[1]);
    DestroyMenu(mode[2]);
    EXPECT_EQ(plat::menus::MenuCount(), baseline_);
}

TEST_F(MenuEditTest, QueriesFindItemsByCommandInSubMenusAndAnswerTheirDocumentedValues) {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 10, "&Open...\tCtrl+O");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING | MF_GRAYED | MF_CHECKED, 11, "&Save");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_STRING, 20, "&Help");

    UINT popup = GetMenuState(bar, 0, MF_BYPOSITION);
    EXPECT_EQ(popup & MF_POPUP, static_cast<UINT>(MF_POPUP));
    // For a pop-up item the low byte holds the flags and the high byte the number of items in its
    // menu: Open, the separator and Save.
    EXPECT_EQ(HIBYTE(LOWORD(popup)), 3);  // the sub-menu's item count
    // The search by command starts at the bar and finds 11 inside the File pop-up.
    EXPECT_EQ(GetMenuState(bar, 11, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED | MF_CHECKED));
    EXPECT_EQ(GetMenuState(bar, 99, MF_BYCOMMAND), UINT_MAX);
    EXPECT_EQ(GetMenuItemID(bar, 0), UINT_MAX);  // a pop-up
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);       // a separator
    EXPECT_EQ(GetMenuItemID(file, 2), 11u);
    // Positions count from 0, so 3 is one past the last of the three items.
    EXPECT_EQ(GetMenuItemID(file, 3), UINT_MAX);
    EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x1234)), -1);

    // Previous states come back; a missing item answers -1.
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    // The answer is the earlier enable state alone: item 11 is checked as well, yet the check bit
    // does not show in it.
    EXPECT_EQ(EnableMenuItem(bar, 11, MF_GRAYED), static_cast<UINT>(MF_ENABLED));
    // Position 1 of the bar is Help, which was never disabled before.
    EXPECT_EQ(EnableMenuItem(bar, 1, MF_BYPOSITION | MF_DISABLED), static_cast<UINT>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION) & MF_DISABLED, static_cast<UINT>(MF_DISABLED));
    EXPECT_EQ(EnableMenuItem(bar, 99, MF_GRAYED), UINT_MAX);
    // As with enabling, the answer is the state before the call, so checking and then unchecking
    // answers unchecked and then checked.
    EXPECT_EQ(CheckMenuItem(bar, 10, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 10, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 99, MF_CHECKED), UINT_MAX);

    // Texts: the length without a buffer, truncation to the buffer, nothing for separators.
    char buf[8];
    // Eight characters of "&Open...", one tab and six of "Ctrl+O" make 15; the terminating zero is
    // not counted.
    EXPECT_EQ(GetMenuStringA(bar, 10, nullptr, 0, MF_BYCOMMAND), 15);
    // Eight bytes hold seven characters and the terminating zero, so the last dot and the shortcut
    // are cut off.
    EXPECT_EQ(GetMenuStringA(bar, 10, buf, sizeof buf, MF_BYCOMMAND), 7);
    EXPECT_STREQ(buf, "&Open..");
    EXPECT_EQ(GetMenuStringA(file, 1, buf, sizeof buf, MF_BYPOSITION), 0);
    // The buffer still held "&Open.." from the call before, so this proves that an item without
    // text empties it.
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(GetMenuStringA(bar, 99, buf, sizeof buf, MF_BYCOMMAND), 0);

    // By command, deleting reaches into the sub-menu; inserting before a command does too.
    ASSERT_TRUE(InsertMenuA(bar, 11, MF_BYCOMMAND | MF_STRING, 12, "Save &As..."));
    // The new item took position 2, where Save was, and pushed Save to 3; deleting it by command
    // brings Save back to 2.
    EXPECT_EQ(GetMenuItemID(file, 2), 12u);
    ASSERT_TRUE(DeleteMenu(bar, 12, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemID(file, 2), 11u);
    EXPECT_FALSE(DeleteMenu(bar, 12, MF_BYCOMMAND));
    // The bar has two items, so position 7 does not exist.
    EXPECT_FALSE(RemoveMenu(bar, 7, MF_BYPOSITION));
    DestroyMenu(bar);
    // Destroying the bar took the attached pop-up with it.
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(plat::menus::MenuCount(), baseline_);
}

TEST_F(MenuEditTest, ItemInfoSetsAndGetsEveryPart) {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    char text[] = "&Properties";
    MENUITEMINFOA mii{};
    mii.cbSize = sizeof mii;
    // MIIM_TYPE covers the type flags and the text together, so fType and dwTypeData are both read
    // from the record.
    mii.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_DATA;
    mii.fType = MFT_STRING | MFT_RADIOCHECK;
    mii.fState = MFS_CHECKED | MFS_DEFAULT;
    mii.wID = 42;
    mii.dwItemData = 0xABCD;
    mii.dwTypeData = text;
    ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &mii));
    MENUITEMINFOA subInfo{};
    subInfo.cbSize = offsetof(MENUITEMINFOA, hbmpItem);  // the older, shorter record
    subInfo.fMask = MIIM_SUBMENU | MIIM_STRING | MIIM_ID;
    subInfo.hSubMenu = sub;
    subInfo.wID = 43;
    char more[] = "More";
    subInfo.dwTypeData = more;
    // Also inserted at position 0, so More comes first and Properties moves to position 1. The
    // calls by position below rely on this order.
    ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &subInfo));

    // Room for five characters and the terminating zero, less than the eleven of the text, so that
    // the cut can be seen.
    char out[6];
    MENUITEMINFOA get{};
    get.cbSize = sizeof get;
    get.fMask = MIIM_TYPE | MIIM_ID | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU;
    get.dwTypeData = out;
    get.cch = sizeof out;
    // FALSE makes 42 an id; TRUE further down makes the number a position.
    ASSERT_TRUE(GetMenuItemInfoA(menu, 42, FALSE, &get));
    EXPECT_EQ(get.fType, static_cast<UINT>(MFT_STRING | MFT_RADIOCHECK));
    EXPECT_EQ(get.fState, static_cast<UINT>(MFS_CHECKED | MFS_DEFAULT));
    EXPECT_EQ(get.wID, 42u);
    EXPECT_EQ(get.dwItemData, 0xABCDu);
    EXPECT_EQ(get.hSubMenu, nullptr);
    EXPECT_STREQ(out, "&Prop");
    // cch goes in as the size of the buffer, 6, and comes back as the number of characters copied,
    // 5.
    EXPECT_EQ(get.cch, 5u);
    get.dwTypeData = nullptr;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 42, FALSE, &get));
    // Without a buffer the full length comes back: the ampersand and the ten letters of
    // Properties.
    EXPECT_EQ(get.cch, 11u);

    ASSERT_TRUE(GetMenuItemInfoA(menu, 0, TRUE, &get));
    EXPECT_EQ(get.hSubMenu, sub);
    EXPECT_EQ(get.wID, 43u);
    EXPECT_EQ(GetSubMenu(menu, 0), sub);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 42u);
    // The same default item, answered as a position: 42 is the second item.
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 1u);

    MENUITEMINFOA set{};
    set.cbSize = sizeof set;
    set.fMask = MIIM_STATE;
    // Setting the state replaces it as a whole. Greyed is the one flag given, so the item also
    // stops being the default.
    set.fState = MFS_GRAYED;
    ASSERT_TRUE(SetMenuItemInfoA(menu, 1, TRUE, &set));
    EXPECT_EQ(GetMenuState(menu, 42, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), UINT_MAX);  // no longer default

    // A copy of the record that was just accepted, with nothing but its size changed, so the size
    // must be the cause of the refusal.
    MENUITEMINFOA bad = set;
    bad.cbSize = 12;
    EXPECT_FALSE(SetMenuItemInfoA(menu, 1, TRUE, &bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetMenuItemInfoA(menu, 7, TRUE, &get));
    DestroyMenu(menu);
    // The pop-up attached through hSubMenu is owned like one attached by AppendMenuA and goes with
    // its menu.
    EXPECT_FALSE(IsMenu(sub));
}

TEST_F(MenuEditTest, RadioChecksDefaultsAndTextChangesKeepTheRest) {
    HMENU menu = CreatePopupMenu();
    for (UINT id = 1; id <= 4; ++id)
        AppendMenuA(menu, MF_STRING, id, "Choice");
    // The range is commands 1 to 3, and 2 gets the mark. The by-position call further down names
    // positions 0 to 2 and marks position 0, which is command 1.
    ASSERT_TRUE(CheckMenuRadioItem(menu, 1, 3, 2, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED | MFT_RADIOCHECK));
    ASSERT_TRUE(CheckMenuRadioItem(menu, 0, 2, 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    // Marking one item of the range clears the others, so the check moved from command 2 to
    // command 1.
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // No item has command 9, so the range cannot be found and the call fails.
    EXPECT_FALSE(CheckMenuRadioItem(menu, 1, 9, 2, MF_BYCOMMAND));

    ASSERT_TRUE(SetMenuDefaultItem(menu, 3, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 3u);
    // UINT_MAX stands for no item: the default is cleared and nothing takes its place.
    ASSERT_TRUE(SetMenuDefaultItem(menu, UINT_MAX, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), UINT_MAX);

    // A new text as the framework's command UI gives it: the state it read goes back in.
    EnableMenuItem(menu, 4, MF_GRAYED);
    CheckMenuItem(menu, 4, MF_CHECKED);
    // Position 3 is command 4. The masked bits say what kind of item it is; they are taken out so
    // that what goes back in is the state and the new item is a plain text.
    UINT state = GetMenuState(menu, 3, MF_BYPOSITION) & ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR);
    ASSERT_TRUE(ModifyMenuA(menu, 3, MF_BYPOSITION | MF_STRING | state, 4, "&Renamed"));
    char text[32];
    GetMenuStringA(menu, 4, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Renamed");
    // ModifyMenuA takes the item's whole state from its flags, so grey and check survive because
    // they were passed back in.
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED | MF_CHECKED));

    // A pop-up replaced by a command takes its menu along.
    HMENU sub = CreatePopupMenu();
    // The item of command 1 becomes a pop-up and owns sub from here on, which is why the next
    // change at this position destroys it.
    ASSERT_TRUE(ModifyMenuA(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                            "Sub"));
    EXPECT_EQ(GetSubMenu(menu, 0), sub);
    ASSERT_TRUE(ModifyMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 9, "Plain"));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(ModifyMenuA(menu, 77, MF_BYCOMMAND, 9, "x"));
    // The value is no menu handle, so the item is refused instead of being added with a broken
    // pop-up.
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, 0x777777, "Not a menu"));
    DestroyMenu(menu);
    EXPECT_EQ(plat::menus::MenuCount(), baseline_);
}

TEST_F(MenuEditTest, LoadsStandardAndExtendedTemplatesFromAModule) {
    HMODULE module = LoadLibraryA("ResTest.dll");
    ASSERT_NE(module, nullptr);
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(kMainMenu));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    char text[64];
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), kFileOpen);
    GetMenuStringA(file, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Open...\tCtrl+O");
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    // Save is looked up from the top of the menu by its command and found in the File pop-up, with
    // both states taken from the template.
    EXPECT_EQ(GetMenuState(menu, kFileSave, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED | MF_CHECKED));
    EXPECT_EQ(GetMenuItemID(menu, 1), 9u);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) & MF_HELP, static_cast<UINT>(MF_HELP));
    DestroyMenu(menu);

    // The German MENUEX of the same name through its template.
    HRSRC res = FindResourceExA(module, RT_MENU, MAKEINTRESOURCEA(kMainMenu),
                                MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    ASSERT_NE(res, nullptr);
    // The template lies in the module's own resource data, so it can be read until FreeLibrary;
    // the menu has to be built before that.
    const void* tmpl = LockResource(LoadResource(module, res));
    HMENU ex = LoadMenuIndirectA(tmpl);
    ASSERT_NE(ex, nullptr);
    ASSERT_EQ(GetMenuItemCount(ex), 1);
    HMENU datei = GetSubMenu(ex, 0);
    ASSERT_NE(datei, nullptr);
    GetMenuStringA(ex, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Datei");
    EXPECT_EQ(GetMenuItemID(datei, 0), kFileOpen);
    EXPECT_EQ(GetMenuState(datei, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    DestroyMenu(ex);

    // The module has no menu under this id, so the answer is null.
    EXPECT_EQ(LoadMenuA(module, MAKEINTRESOURCEA(501)), nullptr);
    FreeLibrary(module);
    EXPECT_EQ(plat::menus::MenuCount(), baseline_);
}

TEST_F(MenuEditTest, TemplatesInMemoryAndTheirVersion) {
    // Standard layout: the header, then one item (flags, id, text) flagged as the last.
    const uint16_t good[] = {0, 0, MF_END | MF_GRAYED, 7, u'A', 0};
    // The first two words are the version, 0 for the standard layout, and the extra header size,
    // 0; the item begins right after them. Its text is "A" with a terminating zero.
    HMENU ok = LoadMenuIndirectA(good);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(GetMenuItemID(ok, 0), 7u);
    EXPECT_EQ(GetMenuState(ok, 7, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    DestroyMenu(ok);
    const uint16_t badVersion[] = {5, 0, MF_END, 7, u'A', 0};
    // Same layout with version 5. Templates are version 0 (standard) or 1 (extended), so this one
    // is refused and leaves no half-built menu in the count.
    EXPECT_EQ(LoadMenuIndirectA(badVersion), nullptr);
    EXPECT_EQ(plat::menus::MenuCount(), baseline_);
}

TEST_F(MenuEditTest, AWindowsMenuGoesWithTheWindowAndItsSystemMenuIsItsOwn) {
    const char* cls = Class("MenuEditFrame");
    Recorder r;
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&One");
    HWND frame = Make(&r, cls, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200);
    // From here the window owns the bar, so the test never destroys it itself.
    ASSERT_TRUE(SetMenu(frame, bar));
    EXPECT_EQ(GetMenu(frame), bar);
    HMENU sys = GetSystemMenu(frame, FALSE);
    ASSERT_NE(sys, nullptr);
    // Asking again gives the same handle: the window keeps one system menu of its own instead of
    // making one per call.
    EXPECT_EQ(GetSystemMenu(frame, FALSE), sys);
    EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), UINT_MAX);
    EXPECT_NE(GetMenuState(sys, SC_MAXIMIZE, MF_BYCOMMAND), UINT_MAX);
    EXPECT_EQ(GetMenuDefaultItem(sys, FALSE, 0), static_cast<UINT>(SC_CLOSE));
    // TRUE resets the system menu to the standard one. That call answers null, and the handle
    // obtained earlier is no longer a menu.
    EXPECT_EQ(GetSystemMenu(frame, TRUE), nullptr);
    EXPECT_FALSE(IsMenu(sys));
    DestroyWindow(frame);
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_EQ(plat::menus::MenuCount(), baseline_);
}

}  // namespace
