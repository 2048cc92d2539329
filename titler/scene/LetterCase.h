// The case command: func 0 capitalize, 1 lower, 2 upper over a scope (32: the selection when
// there is one, else the current field). Answers the number of letters changed.
#pragma once
#include <cstdint>

int cmd_case(int func, int what);
intptr_t perform_case(int flags, int func, int what);
void register_case_command();
