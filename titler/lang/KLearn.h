// The learn listing: K text, written into the macro editor's text, that re-creates variables,
// system variables and the objects they hold; each object reached more than once written once and
// referred to by a variable afterwards, tree nodes with their children in braces.
#pragma once

class KOBJ;
struct SYSVAR_DESC;

// Body of the learn command (count: the number of list values, the names to list); 0 when
// nothing was asked, else 1.
int cmd_learn(int count, int commands, int vars, const char* string, int clear, int declare);
