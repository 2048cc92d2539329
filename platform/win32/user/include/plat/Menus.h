// The menu, clipboard and drag-and-drop layer's doors for tests and for the framework: scripted
// answers for menu loops, what menu and drag loops do when nothing answers them, and the record
// of the menus that ran.
//
// A menu loop (the menu bar, TrackPopupMenu) or a drag loop (DoDragDrop) runs until it ends.
// Whenever its thread runs out of messages it tries, in this order:
//   1. WM_ENTERIDLE to the owner (menus) and the window manager's modal idle hook (plat/User.h,
//      ModalKind::Menu or ModalKind::DragDrop), where a test may inject input;
//   2. for menus, the next scripted answer (PushMenuAnswer);
//   3. the unanswered policy: wait for real input (the default while a display presents the
//      desktop), or end as a user giving up would (the default when headless): a menu closes
//      without a command, a drag whose button is still down is cancelled as with Escape.
#pragma once
#include <string>
#include <vector>

#include "../winmenu.h"

namespace plat::menus {

// The next menu loop that runs out of input chooses the enabled item with this command id in the
// menus it shows or can open (as a click would, with every notification), or closes without a
// command for 0. An id that none of its menus holds closes it too.
void PushMenuAnswer(UINT command);
size_t PendingMenuAnswers();
void ClearMenuAnswers();

enum class Unanswered {
    Automatic,  // Wait while the display presents the desktop, otherwise give up
    Wait,
    GiveUp,
};
void SetUnansweredPolicy(Unanswered policy);  // menus and drags alike
Unanswered UnansweredPolicy();

// Every menu loop, in the order they ended.
struct RecordedMenu {
    HWND owner = nullptr;
    HMENU menu = nullptr;  // the bar or the pop-up menu tracked
    bool popup = false;    // TrackPopupMenu
    UINT command = 0;      // chosen, 0 for none
    enum class How { Input, Scripted, Policy } how = How::Input;
};
std::vector<RecordedMenu> RecordedMenus();
void ClearRecordedMenus();

// Back to the start state: no answers, Automatic policy, no records.
void ResetMenuTesting();

// Number of live menus and accelerator tables of this process (leak checks).
int MenuCount();
int AcceleratorTableCount();

}  // namespace plat::menus
