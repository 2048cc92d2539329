// The bindings of the language's own commands (the box, the arithmetic, edit, extract, learn,
// filename_util), and the way every subsystem gives its command rows their bodies.
//
// A row has a wrapper, which unpacks the argument values into C arguments, calls the body and
// stores the result by the row's result kind in the first value, and the body (its C routine).
// Beside them a command may have an action builder (action_X: the ACTION that calls the command
// with given C arguments, for MakeAction) and a C-call entry (perform_X: runs the command from C
// through the executor with the caller's flags). Each subsystem keeps a table of its bindings and
// plugs it at start-up with k_plug_commands; nobody edits the command tables.
#pragma once
#include <cstdint>

#include "lang/CMD_DESC.h"

class ACTION;
class KOBJ;
class KVAL;

struct K_BINDING {
    const char* name;
    CMD_WRAPPER wrapper;   // null for a row called as it is
    const void* routine;   // the body
    CMD_DIRECT direct;     // the body of a row without wrapper
};
// Plugs each binding (the table ends with a null name); answers the number of rows that took one.
int k_plug_commands(const K_BINDING* bindings);

// Action builders of the language's commands.
ACTION* action_box(int top, int bottom, int left, int right);
// The list values come last, as perform_cmd takes them.
ACTION* action_edit(KOBJ* object, int delete_, int thru, int insert, int relative, KOBJ* all,
                    int conservative, const KVAL* values, int count);

// Gives the language's own commands their bodies.
void register_lang_commands();
