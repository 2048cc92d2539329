// The K executor (calls from C and from K text) and the program player: one action per tick,
// the handlers of the call kinds, macro files, the player's wait deadline and the running modal
// (interactive) command.
#pragma once
#include <afx.h>
#include <cstdint>

class ACTION;
class KCOMMAND;
class KFRAME;
class KOBJ;
class KVAL;
class PGM;

// While a K program runs, it waits until now + milliseconds; otherwise the wait is cleared.
void k_set_wait(DWORD milliseconds);
// The tick count until which the player stays idle; 0 for none.
DWORD k_wait_deadline();
// The interactive command now running (null when none), and forgetting it.
KCOMMAND* k_modal_command();
void clear_running_command();

// The compile frames: every one but the base is popped when the frame chain returns to its base.
// None exists until the compiler does.
void cpl_pop_to_base();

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
// Runs the current frame from its next action and pops back to the frame; null when the frame is
// gone meanwhile.
KVAL* run_frame_program(KFRAME* frame);
void k_execute_action(ACTION* action);
// The recorder of K text: the macro editor's hook.
BOOL k_recorder_on();  // the macro recorder is on (KEDIT_DOC)

// ---- player -----------------------------------------------------------------------------------------------------
int k_play();
void k_play_tick();
void k_play_resume();
int k_frame_ready();
// Whether the current frame's document (its kind data; -1 every open document) has finished
// rendering; a document that is not open counts as done.
int k_render_done();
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
// The path of a macro, first match wins: an open macro document of that path (also handed out
// through document), the document folder with the name made a macro file name, the working folder
// (render programs only), the macro folder, the name itself made a macro file name. Empty when
// none; with report, a missing macro is a K error.
CString find_macro_file(const char* name, BOOL forProgram, void** document, BOOL report);
// The folders the application keeps for macros; each answers an empty text while it has none.
struct K_MACRO_FOLDERS {
    CString (*documentFolder)();  // the folder last used for documents
    CString (*workingFolder)();   // the working-directory preference
    CString (*macroFolder)();     // the macro-directory preference
};
void k_set_macro_folders(const K_MACRO_FOLDERS& folders);
// The macro-directory preference (the folder of document kind 2); empty while there is none.
CString k_macro_folder();
void read_k_program(PGM* program);
void k_stop_program();
// The interactive step state: 0 none, 1 waiting to be run, 2 being run.
int k_modal_state();
