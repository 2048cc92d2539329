// The K compilers: statements into action lists, expressions into postfix values, block
// statements and declarations, and the symbols they resolve.
#pragma once
#include <afx.h>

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

// ---- symbols -----------------------------------------------------------------------------------------
KNODE* head_symlist(int scope);
KOBJ* find_symbol(const char* name);  // a KSYM, or a KPARAM for a $name
KSYM* find_symbol_in(const char* name, int scope);
KSYM* find_symbol_in_list(const char* name, KNODE* list);
KSYM* new_symbol(const char* name, int kind);
KOBJ* find_symbol_or_arg(const char* name, int kind);
KPARAM* make_positional_params(int n);
VAR* symbol_value(KSYM* symbol);
// The same without the error: null when no frame runs the local's program.
VAR* symbol_value_or_null(KSYM* symbol);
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
// Runs integer expressions, branches and labels one after another in the frame, as the statement
// loop does, without its checks between them (none changes the frame, its kind or its stop flag);
// the first action of another kind is left as the frame's next action, and an expression off the
// integer path is run the general way before answering. False when the first action is of another
// kind: nothing was done.
bool k_run_quiet_actions(KFRAME* frame, ACTION* action);
// Loops of integer expressions run as fused steps (on by default, per thread); off, they run
// action by action, which tests compare them with.
void k_set_loop_fusion(bool on);
void k_evaluate_value(KVAL* value);
VAR* k_var_of(KOBJ* object);
VAR* k_array_element(VAR* variable, int index);
CString k_list_values(KVAL* result, BOOL separated);
// Compiles tokens (ended by TK_EOS) into postfix values; the caller owns the array.
KVAL* compile_expression(KVAL* tokens, int count, int* outCount);
// Applies an arithmetic or bitwise operator (unary minus with no b) to two numeric constants into
// a, as the run time would; false, a unchanged, for anything else or for a zero divisor.
BOOL k_fold_constants(int op, KVAL* a, const KVAL* b);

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
                   int notSaved, KOBJ* first = nullptr, KOBJ* second = nullptr,
                   const char* text = nullptr);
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
