// Binding the arguments of a K command call to the command's parameters, and the lookups of
// keyword tables by name, prefix and value.
#pragma once
#include <afx.h>
#include <cstdint>

#include "lang/CHOICE_DESC.h"

class ACTION;
class KCOMMAND;
class KVAL;

// ---- binding -------------------------------------------------------------------------------------------
ACTION* compile_arguments(KCOMMAND* command, KVAL* tokens, int count, int position);
ACTION* bind_keywords(KCOMMAND* command, ACTION* action, int flags);
ACTION* compile_arguments_default(KCOMMAND* command, ACTION* action);

// ---- keyword tables --------------------------------------------------------------------------------
#define K_AMBIGUOUS_CHOICE (reinterpret_cast<const CHOICE_DESC*>(static_cast<uintptr_t>(1)))
const CHOICE_DESC* kwtab_find_exact(const CHOICE_DESC* table, const char* name);
int kwtab_value(const CHOICE_DESC* table, const char* name);
const CHOICE_DESC* kwtab_find(const CHOICE_DESC* table, const char* text);
const CHOICE_DESC* kwtab_find_value(const CHOICE_DESC* table, int value);
CString kwtab_name(const CHOICE_DESC* table, int value);
CString kwtab_help(const CHOICE_DESC* table, int value);
int kwtab_count(const CHOICE_DESC* table);
