// The K command tables, the sorted registry of built-in commands, the command lists of the
// other scopes and the lookups of commands and of their parameters.
#pragma once
#include <afx.h>
#include <cstdint>

#include "lang/CHOICE_DESC.h"
#include "lang/CMD_DESC.h"
#include "lang/PARAM_DESC.h"
#include "lang/SYSVAR_DESC.h"

class KCOMMAND;
class KENUM;
class KNODE;
class KOBJ;
class KPARAM;
class KVAL;
class VAR;

// ---- command tables and registry ----------------------------------------------------------------
#define K_TABLE_COUNT 10
// The rows of table t (ended by a row whose name is null) and the number of its commands.
CMD_DESC* command_table(int t);
int command_table_rows(int t);
// The statements of the language (if, loop, end ...): compile-time commands outside the ten
// tables, registered with them.
CMD_DESC* statement_table();
// Gives a row its body: the wrapper that unpacks the values and the C routine. Subsystems call it
// from their start-up registration, before build_command_registry. Answers 0 for an unknown name.
int k_plug_command(const char* name, CMD_WRAPPER wrapper, const void* routine);
// A row without parameters whose body is called as it is.
int k_plug_command(const char* name, CMD_DIRECT direct);
// Gives a parameter row of a built-in command its check and default routines (either may be
// null), as the subsystem that owns the command defines them. Answers 0 for an unknown pair.
int k_plug_param_routines(const char* command, const char* parameter, PARAM_ROUTINE validator,
                          PARAM_ROUTINE defaultRoutine);
// A row's own routine, else the plugged one.
PARAM_ROUTINE param_validator(const PARAM_DESC* row);
PARAM_ROUTINE param_default_routine(const PARAM_DESC* row);
// Builds (once) and frees the sorted registry; a freed registry is sorted again on the next build
// or look-up, its commands kept.
void build_command_registry();
void free_command_registry();
int command_registry_count();
KCOMMAND* find_command_entry(const char* name, int direction);
KCOMMAND* find_command_in(const char* name, int scope, int direction);
KCOMMAND* find_command_in_list(KNODE* list, const char* name, int direction);
KCOMMAND* find_command(const char* name);
KNODE* head_cmdlist(int scope);
int command_scope();
void add_command(KCOMMAND* command, int scope);
CString command_undo_text(const char* name);
CString next_command_name(const char* text, int direction);
CMD_DESC* next_command_row(const char* name, int direction);
// Runs a typed command line (remembered; an empty text repeats the last one).
void run_command_line(const char* text);
int kobj_name_text(KOBJ* object, CString& text);
CString kobj_text_result(KOBJ* object);
// The body of a row that has none: "'%s' is not available yet".
int k_command_not_available(KVAL* arguments);

// ---- parameters and choices ----------------------------------------------------------------------
KPARAM* find_param_by_index(KCOMMAND* command, int index);
KPARAM* find_param(KCOMMAND* command, const char* name);
// The parameter, null, or K_AMBIGUOUS.
KPARAM* find_param_abbrev(KCOMMAND* command, const char* name);
#define K_AMBIGUOUS_PARAM (reinterpret_cast<KPARAM*>(static_cast<uintptr_t>(1)))
void number_params(KCOMMAND* command);
// The order of parameters declared in K: their names compared case-sensitively.
int compare_params(KPARAM* a, KPARAM* b);
// A choice list's rows: its own, or those of the parameter or system variable it stands for.
const CHOICE_DESC* kenum_of_value(const KENUM* choices);
KPARAM* new_kparam(const char* name, const KVAL* defaultValue, const char* secondName);
const CHOICE_DESC* param_choices(const KPARAM* parameter);
CString param_value_to_text(KPARAM* parameter, const KVAL* value, int mode);
CString param_choice_name(KPARAM* parameter, const KVAL* value);
CString quote_if_needed(KPARAM* parameter, const char* text);
BOOL needs_quotes(const char* text);
CString sysvar_name_text(const SYSVAR_DESC* row);
CString var_name_text(const VAR* variable);
// Difference texts: "name=value" and a soft space appended to text when the value is not its base.
// Reals differ by more than 1e-6; a colour is three components from 0 to 1, written as rgb.
void param_diff_double(CString& text, const char* name, double value, double base);
void param_diff_int(CString& text, const char* name, int value, int base);
void param_diff_choice(CString& text, KPARAM* parameter, int value, int base);
void param_diff_string(CString& text, const char* name, const char* value, const char* base);
void param_diff_object(CString& text, const char* name, KOBJ* value, KOBJ* base);
void param_diff_rgb(CString& text, const char* name, const double rgb[3], const double base[3]);
// A non-empty text (after the command's name) added to the macro text.
void macro_append_text(const char* text);
void macro_append_command(const char* command, const char* text);
uint32_t param_flags(const KPARAM* parameter);
