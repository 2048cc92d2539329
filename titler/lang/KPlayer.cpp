#include "lang/KPlayer.h"

#include <windows.h>

#include "lang/KFRAME.h"

namespace {
DWORD g_waitDeadline = 0;
KCOMMAND* g_modalCommand = nullptr;
}  // namespace

void k_set_wait(DWORD milliseconds) {
    if (kframe_current() != kframe_base())
        g_waitDeadline = GetTickCount() + milliseconds;
    else
        g_waitDeadline = 0;
}

DWORD k_wait_deadline() { return g_waitDeadline; }

KCOMMAND* k_modal_command() { return g_modalCommand; }

void k_forget_modal_command() {
    g_modalCommand = nullptr;
}

void cpl_pop_to_base() {}
