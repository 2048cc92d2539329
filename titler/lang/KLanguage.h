// The K language run time in one place: the command registry and its lookups, symbols, the
// statement and expression compilers, argument binding, parameter values, the executor, the
// program player, block statements and the system variables. The classes (ACTION, PGM, KCOMMAND,
// KPARAM, KSYM, VAR, CPLFRAME, KFRAME) keep their own headers; these are the routines over them.
#pragma once
#include <afx.h>
#include <cstdint>

#include "lang/CHOICE_DESC.h"
#include "lang/CMD_DESC.h"
#include "lang/PARAM_DESC.h"
#include "lang/SYSVAR_DESC.h"

class ACTION;
class KCOMMAND;
class KFRAME;
class KNODE;
class KOBJ;
class KPARAM;
class KSYM;
class KVAL;
class PGM;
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
// Builds (once) and frees the sorted registry.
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
KPARAM* new_kparam(const char* name, const KVAL* defaultValue, const char* secondName);
const CHOICE_DESC* param_choices(const KPARAM* parameter);
CString param_value_to_text(KPARAM* parameter, const KVAL* value, int mode);
CString param_choice_name(KPARAM* parameter, const KVAL* value);
CString quote_if_needed(KPARAM* parameter, const char* text);
BOOL needs_quotes(const char* text);
CString sysvar_name_text(const SYSVAR_DESC* row);
CString var_name_text(const VAR* variable);
uint32_t param_flags(const KPARAM* parameter);

// ---- keyword tables --------------------------------------------------------------------------------
#define K_AMBIGUOUS_CHOICE (reinterpret_cast<const CHOICE_DESC*>(static_cast<uintptr_t>(1)))
const CHOICE_DESC* kwtab_find_exact(const CHOICE_DESC* table, const char* name);
int kwtab_value(const CHOICE_DESC* table, const char* name);
const CHOICE_DESC* kwtab_find(const CHOICE_DESC* table, const char* text);
const CHOICE_DESC* kwtab_find_value(const CHOICE_DESC* table, int value);
CString kwtab_name(const CHOICE_DESC* table, int value);
CString kwtab_help(const CHOICE_DESC* table, int value);
int kwtab_count(const CHOICE_DESC* table);

// ---- symbols -----------------------------------------------------------------------------------------
KNODE* head_symlist(int scope);
KOBJ* find_symbol(const char* name);  // a KSYM, or a KPARAM for a $name
KSYM* find_symbol_in(const char* name, int scope);
KSYM* find_symbol_in_list(const char* name, KNODE* list);
KSYM* new_symbol(const char* name, int kind);
KOBJ* find_symbol_or_arg(const char* name, int kind);
KPARAM* make_positional_params(int n);
VAR* symbol_value(KSYM* symbol);
KNODE* global_symbol_list();

// ---- compiler ------------------------------------------------------------------------------------------
void compile_command_text(const char* text, int programKind);
void compile_program(BOOL scanOnly);
BOOL is_plain_name(const KVAL* token);
BOOL is_variable_name(const KVAL* token);
BOOL is_var_text(const char* text);
ACTION* new_cframe_action(int kind, int count);
void append_cframe_action(ACTION* action);
void finish_action(ACTION* action);
void number_local_symbols(PGM* program);
// The program and command being compiled (null when nothing is compiled).
PGM* cpl_program();
KCOMMAND* cpl_command();

// ---- expressions ---------------------------------------------------------------------------------------
void resolve_variable_token(KVAL* token);
void k_run_expression(ACTION* action);
void k_evaluate_value(KVAL* value);
VAR* k_var_of(KOBJ* object);
VAR* k_array_element(VAR* variable, int index);
CString k_list_values(KVAL* result, BOOL separated);
// Compiles tokens (ended by TK_EOS) into postfix values; the caller owns the array.
KVAL* compile_expression_tokens(KVAL* tokens, int count, int* outCount);

// ---- binding -------------------------------------------------------------------------------------------
ACTION* compile_arguments(KCOMMAND* command, KVAL* tokens, int count, int position);
ACTION* bind_keywords(KCOMMAND* command, ACTION* action, int flags);
ACTION* compile_arguments_default(KCOMMAND* command, ACTION* action);

// ---- parameter values ------------------------------------------------------------------------------------
int kparam_value_type(uint32_t flags);
void kparam_default_value(KPARAM* parameter, KVAL* value);
void kparam_value_or_default(KPARAM* parameter, KVAL* value);
void kparam_convert(KPARAM* parameter, const KVAL* supplied, KVAL* value);
int kparam_validate(KPARAM* parameter, KVAL* value);
void kparam_check_value(KPARAM* parameter, KVAL* value);
int kparam_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString kparam_fail_text();
int kparam_enum_value(const CHOICE_DESC* choices, KVAL* value);
void kframe_bind_params(ACTION* action);
KVAL* list_next_value();
int list_next_int();
CString list_next_string();
void list_restart();
void list_rewind();
int list_count();
void kframe_set_list_values(KVAL* values, int count);
KPARAM* kcommand_list_param(KCOMMAND* command);
void kframe_set_result_object(KOBJ* object);

// ---- executor ------------------------------------------------------------------------------------------------
#define PA_USER 0x1
#define PA_RECORD_ALWAYS 0x2
#define PA_NO_ECHO 0x4
#define PA_TEXT_TO_RECORDER 0x8
#define PA_STORED_VALUES 0x10
#define PA_CHANNEL_ECHO 0x40
#define PA_KEYWORDS 0x8000
#define PA_TEXT_OUT 0x10000
#define PA_KEEP_MARKS 0x20000
#define PA_COMMAND_GIVEN 0x40000
#define PA_REBIND 0x80000
#define PA_BUILD_ONLY 0x100000
#define PA_CHECKPOINT 0x200000
// A call from C: first is the C routine (or the KCOMMAND with PA_COMMAND_GIVEN, or the ACTION
// with PA_REBIND); args are the C arguments in parameter order, the list parameter's values last.
// Unsupplied: UNDEF, INT 0x80000000, the real 123987654332465.84, a null string or object. With
// PA_TEXT_OUT the call's K text is copied into text (at most size - 1 characters).
intptr_t perform_argaction(int flags, char* text, int size, const void* first, const KVAL* args,
                           int count);
intptr_t perform_cmd(int flags, const void* routine, const KVAL* args, int count);
ACTION* make_action(const void* routine, const KVAL* args, int count);
ACTION* new_command_action(int flags, KCOMMAND* command, const KVAL* args, int count);
ACTION* rebind_action(int flags, ACTION* action);
ACTION* kobj_creating_action(KOBJ* object);
KVAL* execute_command_text(const char* text);
KVAL* eval_command_text(const char* text);
KVAL* try_command_text(const char* text, CString* message);
KVAL* run_command_text(const char* text, int mode);
void k_execute_action(ACTION* action);
// The recorder of K text: the macro editor's hook.
BOOL k_recorder_on();  // the macro recorder is on (KEDIT_DOC)

// ---- player -----------------------------------------------------------------------------------------------------
int k_play();
void k_play_tick();
void k_play_resume();
int k_frame_ready();
void k_run_action(ACTION* action);
void k_call_command(ACTION* action);
void k_call_kfunc(ACTION* action);
void k_call_kfile(ACTION* action);
void k_branch(ACTION* action);
void k_return(ACTION* action);
void run_kfile(ACTION* action, const char* path, const char* name);
// Pushes a play frame with a new command for the K file at path, ready to compile.
KCOMMAND* push_kfile_command(const char* name, const char* path);
int run_macro_file(const char* name);
CString find_macro_file(const char* name, BOOL forProgram, void** document, BOOL report);
void read_k_program(PGM* program);
void k_stop_program();
// The interactive step state: 0 none, 1 waiting to be run, 2 being run.
int k_modal_state();

// ---- block statements ----------------------------------------------------------------------------------------
void compile_if(ACTION* condition);
void compile_elseif(ACTION* condition);
void compile_else(ACTION* action);
void compile_loop(ACTION* count);
void compile_while_block(ACTION* init, ACTION* condition, ACTION* step);
void compile_while(ACTION* condition);
void compile_continue();
void compile_break();
void compile_return(ACTION* value);
void compile_end();

// ---- declarations --------------------------------------------------------------------------------------------
// Opens the definition of a command written in K (its body is compiled until the matching end);
// without a name it changes the command being defined.
void define_command(const char* name, const char* help, int global, int hidden, int flag,
                    KOBJ* owner);
void declare_param(const char* name, ACTION* defaultAction, const char* declaration,
                   const char* choiceList, int type, int classTag, int kindBits, int list,
                   int notSaved);
// The choices are the running call's list values (name, then help with withHelp).
void declare_choice_list(const char* name, int count, int flag, int withHelp);
// Declares the running call's list values as variables of the scope (-1: the program's default),
// or with a count of 0 sets the default scope of the program.
void compile_declare(int kind, int scope, int count);
void compile_declare_global(int count);
void compile_declare_local(int count);
void compile_pass_action();
void clear_param_values(KNODE* list);
// Deletes the named commands and variables (the running call's list values); the switches clear
// whole groups first.
void cmd_forget(int count, int commands, int variables, int values, int sysvars, int all);
// Detaches a command from its list; a command written in K that is not running also lets go of
// its compiled program (which may call the command itself).
void kcommand_drop(KCOMMAND* command);
// A command of the K-file scope, else one read from a macro file of that name; null when none.
KCOMMAND* autoload_command(const char* name);

// ---- system variables -----------------------------------------------------------------------------------------
#define K_SYSVAR_COUNT 68
SYSVAR_DESC* sysvar_table();
void sysvar_install();
SYSVAR_DESC* find_sysvar_entry(const char* name);
SYSVAR_DESC* find_named_value(const char* name, int subscript);
void sysvar_get(SYSVAR_DESC* row, KVAL* value);
void get_sysvar_val(const char* name, KVAL* value);
KOBJ* find_sysvar(const char* name);
void set_sysvar_val(const char* name, KVAL* value);
void set_sysvar_object(const char* name, KOBJ* object);
int sysvar_subscript(KVAL* value, SYSVAR_DESC* row);
[[noreturn]] void sysvar_bad_assignment(const char* name, KVAL* value);
int sysvar_set_choice(KVAL* value, SYSVAR_DESC* row);
void* sysvar_storage(SYSVAR_DESC* row);
int sysvar_index(SYSVAR_DESC* row);
void sysvar_store_ref(KOBJ* object, SYSVAR_DESC* row);
void sysvar_release_row(SYSVAR_DESC* row);
void sysvar_reset_indexes();
int kval_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Gives a system variable owned by another subsystem its getter (and setter); until then it
// answers "not available yet". Answers 0 for an unknown name.
int k_plug_sysvar(const char* name, SYSVAR_ROUTINE getter, SYSVAR_ROUTINE setter,
                  SYSVAR_ROUTINE defaultRoutine);
// The matrix tolerance beside the K epsilon.
extern double k_matrix_tolerance;
// Random numbers of @random.
double k_random_next();
void k_random_seed(double x);
uint32_t ticker_now();

// ---- edit and extract ------------------------------------------------------------------------------------------
KOBJ* cmd_edit(KOBJ* object, int delete_, int thru, int insert, int relative, KOBJ* all,
               int conservative);
KVAL* cmd_extract(KOBJ* object, KVAL* name, int index);
void k_member_action(ACTION* action);
void kobj_become(KOBJ* object, KOBJ* other);
KOBJ* run_creating_action(ACTION* action);
