// The menu layer's shared state: menu objects behind HMENU handles, their layout and drawing, and
// the loop that tracks them.
//
// Locking: one recursive lock guards the menu table. It is a leaf: nothing of the window manager
// is called while it is held (the window manager calls the bar hooks with its own lock held), and
// messages (WM_MEASUREITEM, WM_DRAWITEM ...) go out only after copying what they need.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plat/Menus.h"
#include "plat/User.h"
#include "windows.h"

namespace plat::menus {

std::recursive_mutex& MenuLock();
using MenuGuard = std::unique_lock<std::recursive_mutex>;

struct Item {
    UINT type = MFT_STRING;  // MFT_ flags
    UINT state = 0;          // MFS_ flags
    UINT id = 0;
    HMENU sub = nullptr;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    ULONG_PTR data = 0;
    std::string text;
    HBITMAP bitmap = nullptr;  // the picture of an MFT_BITMAP item, or hbmpItem
    // Owner-drawn size from WM_MEASUREITEM, asked once.
    bool measured = false;
    SIZE ownerSize{0, 0};
    // Where the item was laid out last: bar coordinates (origin at the bar's top-left) or the
    // pop-up window's client coordinates.
    RECT rect{0, 0, 0, 0};
    int tabX = 0;  // where a pop-up item's accelerator text starts, from the item's left
};

struct Menu {
    HMENU handle = nullptr;
    bool popup = false;
    std::vector<Item> items;
    DWORD helpId = 0;
    HWND systemOf = nullptr;  // a window's system menu
    HWND window = nullptr;    // the pop-up window showing it, while shown
    SIZE size{0, 0};          // pop-up size of the last layout
};

// Under the lock.
Menu* FindMenu(HMENU menu);
HMENU NewMenu(bool popup);
// The menu and position an item names: MF_BYPOSITION, or MF_BYCOMMAND searching the sub-menus
// depth first. Under the lock.
bool Locate(HMENU menu, UINT item, UINT flags, Menu** owner, int* pos);
// Destroys a menu and, recursively, its sub-menus. Under the lock.
void DestroyTree(HMENU menu);
int LiveMenus();

// Items with the mnemonic character (after a single '&'), case-insensitive, in the ANSI code page.
char MnemonicOf(const std::string& text);
// The text without '&' markers ("&&" stays one '&'), for measuring.
std::string StripMnemonics(const std::string& text);

// ---- layout and drawing (MenuDraw.cpp) ----------------------------------------------------------
HFONT MenuFont();
HFONT MenuBoldFont();
int TextWidth(const std::string& text, bool bold);
int MenuTextHeight();

// Lays out a bar of that width: item rectangles in bar coordinates; answers the height.
int LayoutBar(HMENU menu, int width);
// Lays out a pop-up (asking the owner to measure owner-drawn items once); answers its window size.
SIZE LayoutPopup(HMENU menu, HWND owner);
void PaintBar(HWND owner, HDC dc, const RECT& bar, HMENU menu);
void PaintPopup(HWND owner, HDC dc, HMENU menu);
// Redraws one bar of a window now (after a highlight change).
void RedrawBar(HWND hwnd);
// The bar's rectangle in screen coordinates; false without a bar.
bool BarRect(HWND hwnd, RECT* screen);
constexpr int kPopupBorder = 3;

// ---- tracking (MenuTrack.cpp) -------------------------------------------------------------------
// Runs the bar of a window: hitTest HTMENU or HTSYSMENU with a screen point, or 0 for the keyboard
// (key: the mnemonic typed with Alt, ' ' for the system menu, 0 for Alt or F10 alone).
void TrackBar(HWND hwnd, int hitTest, POINT screen, UINT key);
// The pop-up window of a shown menu, or nullptr.
HWND ShownWindow(HMENU menu);

// ---- system menus (SystemMenu.cpp) --------------------------------------------------------------
// The window's system menu, made when asked; nullptr for windows without WS_SYSMENU.
HMENU SystemMenuOf(HWND hwnd, bool make);
// Enables the standard items for the window's state before the menu shows.
void RefreshSystemMenu(HWND hwnd, HMENU menu);
bool IsSystemMenu(HMENU menu);

// ---- test doors (Doors.cpp) ---------------------------------------------------------------------
std::optional<UINT> TakeMenuAnswer();
void RecordMenu(const RecordedMenu& record);
// Whether a loop that ran dry should give up now (headless, or the GiveUp policy).
bool ShouldGiveUp();

}  // namespace plat::menus
