// What the frame machinery uses of the program player: the player's wait deadline and the running
// modal (interactive) command. The player itself comes later.
#pragma once
#include <afx.h>

class KCOMMAND;

// While a K program runs, it waits until now + milliseconds; otherwise the wait is cleared.
void k_set_wait(DWORD milliseconds);
// The tick count until which the player stays idle; 0 for none.
DWORD k_wait_deadline();
// The interactive command now running (null when none), and forgetting it.
KCOMMAND* k_modal_command();
void k_forget_modal_command();

// The compile frames: every one but the base is popped when the frame chain returns to its base.
// None exists until the compiler does.
void cpl_pop_to_base();
