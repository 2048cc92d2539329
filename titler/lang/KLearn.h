// The learn listing: K text, written into the macro editor's text, that re-creates variables,
// system variables and the objects they hold; each object reached more than once written once and
// referred to by a variable afterwards, tree nodes with their children in braces.
#pragma once

#include <afx.h>

class ACTION;
class KOBJ;
class KVAL;
struct SYSVAR_DESC;

// Body of the learn command (count: the number of list values, the names to list); 0 when
// nothing was asked, else 1.
int cmd_learn(int count, int commands, int vars, const char* string, int clear, int declare);
// The walk (count list values naming variables, every global with vars, then a line of text).
void learn_variables(int count, int vars, const char* string, int declare);
// A system variable's lines, every index when its current index is 0xFFFF.
void learn_sysvar(SYSVAR_DESC* row);
// One "%-8s = " line for a name and its value.
void learn_variable(const CString& name, const KVAL* value);
// An object and what it needs before it; a depth below 0 is a top-level object named by the
// variable being written.
void learn_value(KOBJ* object, int depth);
// The object's own line; given a name, that one.
void learn_object_line(KOBJ* object, ACTION* action, int depth, const CString* given);
// An equal shareable object listed already, or the object.
KOBJ* learn_dedupe(KOBJ* object);
