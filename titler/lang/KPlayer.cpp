/*
 * Plays compiled K programs a step at a time and compiles block statements into the flat action
 * lists being played. k_play moves the current frame's next-action pointer on and then hands the
 * action to k_run_action; the handlers steer the run by pushing a frame or by changing that
 * pointer. The block functions turn if, while and loop into branches and NOP labels, which
 * k_branch follows at run time. A K file is located, compiled in a pushed play frame, bound to its
 * arguments and then entered like a K function. The frame chain, the wait deadline and the
 * interactive command with its state are shared by these paths.
 */
#include "lang/KPlayer.h"

#include <windows.h>

#include <cstring>

#include "app/DOC_MANAGER.h"
#include "app/DOC_TEMPLATE.h"
#include "app/PREFERENCE.h"
#include "app/TARSO_DOC.h"
#include "app/TarsoStatus.h"
#include "lang/ACTION.h"
#include "lang/CPLFRAME.h"
#include "lang/KBinding.h"
#include "lang/KCOMMAND.h"
#include "lang/KCompiler.h"
#include "lang/KEDIT_DOC.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KKinds.h"
#include "lang/KPARAM.h"
#include "lang/KPaths.h"
#include "lang/KRegistry.h"
#include "lang/KSYM.h"
#include "lang/KStrings.h"
#include "lang/KValues.h"
#include "lang/PGM.h"
#include "lang/VAR.h"

namespace {
DWORD g_waitDeadline = 0;
KCOMMAND* g_modalCommand = nullptr;
// The state goes 0 to 1 when k_play meets an interactive action, 1 to 2 in k_play_resume, and back
// to 0 when the action runs.
int g_modalState = 0;
}  // namespace

BOOL k_recorder_on() { return macro_recorder_on(); }

void k_set_wait(DWORD milliseconds) {
    // The base frame being current means that no program runs, so a wait asked for there drops any
    // earlier deadline instead of setting one.
    if (kframe_current() != kframe_base())
        g_waitDeadline = GetTickCount() + milliseconds;
    else
        g_waitDeadline = 0;
}

DWORD k_wait_deadline() { return g_waitDeadline; }

KCOMMAND* k_modal_command() { return g_modalCommand; }

void clear_running_command() {
    g_modalCommand = nullptr;
    g_modalState = 0;
}

int k_modal_state() { return g_modalState; }

// ---- handlers ----------------------------------------------------------------------------------------

void k_run_action(ACTION* action) {
    switch (action->GetKind()) {
    case ACTION_COMMAND: k_call_command(action); break;
    case ACTION_KFUNC: k_call_kfunc(action); break;
    case ACTION_KFILE: k_call_kfile(action); break;
    case ACTION_EXPRESSION: k_run_expression(action); break;
    case ACTION_BRANCH: k_branch(action); break;
    case ACTION_MEMBER: k_member_action(action); break;
    case ACTION_RETURN: k_return(action); break;
    // NOP labels end up here: they do no work, and k_play has already moved past them.
    default: break;
    }
}

void k_call_command(ACTION* action) {
    KCOMMAND* command = action->GetCommand();
    CMD_DESC* row = command ? command->GetDesc() : nullptr;
    // Commands with either flag never touch g_modalCommand, so they may run while another command
    // is still active.
    if (row && (row->flags & (CMD_COMPILE_TIME | CMD_RUNS_THROUGH))) {
        perform_argaction(PA_REBIND | PA_TEXT_OUT * 0 | PA_USER | 0x20, nullptr, 0, action, nullptr, 0);
        return;
    }
    if (g_modalCommand)
        k_error("'%s' still running when '%s' called", static_cast<LPCSTR>(g_modalCommand->GetName()),
                static_cast<LPCSTR>(command ? command->GetName() : CString()));
    g_modalCommand = command;
    // The command is forgotten on a throw as well; otherwise the next command would be reported as
    // called while this one was still running.
    try {
        perform_argaction(PA_REBIND | PA_USER | 0x20, nullptr, 0, action, nullptr, 0);
    } catch (...) {
        g_modalCommand = nullptr;
        throw;
    }
    g_modalCommand = nullptr;
}

// Only prepares the call: it binds the arguments, pushes a frame and points it at the first
// action. The body is run by later k_play steps.
void k_call_kfunc(ACTION* action) {
    // Binding comes before the push, while the caller is still the current frame; the new frame
    // then reaches its arguments through the caller's m_paramVars.
    kframe_bind_params(action);
    KFRAME* caller = kframe_current();
    KFRAME* frame = kframe_push();
    KCOMMAND* command = action->GetCommand();
    frame->m_command = command;
    frame->m_callerParams = caller->m_paramVars;
    PGM* program = command->GetProgram();
    if (program) {
        kframe_alloc_vars(frame->m_localVars, program->m_localCount, program->m_symbols);
        frame->m_localCount = program->m_localCount;
        // The program asks for its argument count. Parameters named with a leading digit are
        // skipped, and so are values that are undefined or filled in by default: three named
        // parameters with one left at its default give 2.
        if (program->m_argumentCount) {
            int supplied = 0;
            for (KNODE* n = command->GetFirstChild(); n; n = n->GetNext()) {
                auto* p = kobj_as_param(n);
                if (!p || !(p->GetName()[0] >= '0' && p->GetName()[0] <= '9'))
                    continue;
                VAR& v = caller->m_paramVars[p->GetIndex()];
                if (v.m_value.type != KV_UNDEF && !(v.m_value.flags & KVF_DEFAULT))
                    supplied++;
            }
            if (VAR* count = symbol_value(program->m_argumentCount))
                kval_set_int(supplied, &count->m_value);
        }
        // A program without actions leaves no next action, and k_play pops such a frame at its
        // next step.
        KNODE* first = program->m_actions ? program->m_actions->GetFirstChild() : nullptr;
        frame->m_nextAction = kobj_as_action(first);
    }
}

void k_call_kfile(ACTION* action) {
    CString name = kval_chars(&action->GetValues()[0]);
    // A command already known by this name is called directly, without looking for a file. The
    // keywords are bound on a copy, so the action in the calling program keeps its own values.
    if (KCOMMAND* command = find_command(name)) {
        KPTR<ACTION> copy(action_copy(action));
        bind_keywords(command, copy, 0);
        k_call_kfunc(copy);
        // After k_call_kfunc the current frame is the called one, so the copy is stored with the
        // call it belongs to.
        kframe_current()->m_builtAction = copy;
        return;
    }
    CString path = find_macro_file(name, kframe_in_render_program(kframe_current()), nullptr, TRUE);
    if (!path.IsEmpty())
        run_kfile(action, path, name);
}

// Value 0 holds the target for a zero result and value 1 the one for a nonzero result. A null
// target means going on with the following action, which k_play has already set.
void k_branch(ACTION* action) {
    KVAL* values = action->GetValues();
    auto target = [&](int i) {
        return values[i].type == KV_OBJ ? kobj_as_action(values[i].payload.object) : nullptr;
    };
    ACTION* zero = target(0);
    ACTION* nonzero = target(1);
    KFRAME* frame = kframe_current();
    ACTION* next;
    // Equal targets make an unconditional jump, so the frame's last result is not looked at.
    if (zero == nonzero) {
        next = zero;
    } else {
        KVAL& r = frame->m_result;
        // A real counts by its integer value: 0.5 is false.
        bool truth = r.type != KV_UNDEF && kval_int(&r) != 0;
        next = truth ? nonzero : zero;
    }
    if (next)
        frame->m_nextAction = next;
}

// Clearing the pointer ends the body; the frame itself is popped by k_play when it finds no next
// action. The frame's result is left as it is.
void k_return(ACTION*) { kframe_current()->m_nextAction = nullptr; }

// ---- playing -----------------------------------------------------------------------------------------

void k_stop_program() {
    // Unwinds until the base frame or a level 3 frame is current, neither of which is popped. A
    // status output frame is popped too, but ends the unwinding. The stop flag is then cleared on
    // the frame that remains, so that it can go on.
    for (;;) {
        KFRAME* frame = kframe_current();
        if (frame == kframe_base() || (frame->m_flags & KF_LEVEL) == 3)
            break;
        bool status = (frame->m_flags & KF_STATUS_OUTPUT) != 0;
        kframe_pop();
        if (status)
            break;
    }
    kframe_current()->m_flags &= ~KF_STOPPED;
}

// Answers 0 after a step or a stop, -1 when there is nothing to run now, and 5 when an interactive
// action is next and must be started through k_play_resume.
int k_play() {
    for (;;) {
        KFRAME* frame = kframe_current();
        if (frame->m_flags & KF_STOPPED) {
            k_stop_program();
            return 0;
        }
        if (frame->m_kind == KFK_FUNC || frame->m_kind == KFK_KFUNC)
            frame->m_kind = KFK_MACRO;
        switch (frame->m_kind) {
        case KFK_USER:
        case KFK_PAUSE:
            return -1;
        case KFK_MACRO: {
            ACTION* next = frame->m_nextAction;
            if (!next) {
                kframe_pop();
                break;
            }
            k_set_error_position(next->m_position);
            // The first meeting returns 5 with the pointer unmoved, so the resumed call finds the
            // same action with state 2 and runs it. A further k_play while the state is still 1 is
            // an error.
            if (next->m_kind & ACTION_INTERACTIVE) {
                if (g_modalState == 0) {
                    g_modalState = 1;
                    return 5;
                }
                if (g_modalState == 1)
                    k_error("Unexpected command");
                g_modalState = 0;
            }
            // The pointer must move before the action runs: a branch or return overwrites it, and
            // moving it afterwards would undo the jump.
            frame->m_nextAction = kobj_as_action(next->GetNext());
            frame->m_currentAction = next;
            k_run_action(next);
            break;
        }
        case KFK_WAIT:
            // The signed difference stays right when the tick count wraps: with a deadline of 0x10
            // and a tick count of 0xFFFFFFF0 it is -32, so the wait goes on.
            if (static_cast<int>(GetTickCount() - static_cast<DWORD>(frame->m_kindData)) >= 0) {
                frame->m_kind = KFK_USER;
                // Either way an expired wait turns into a user frame and answers -1; with KF_WAIT2
                // the flag is also exchanged for KF_WAIT.
                if (frame->m_flags & KF_WAIT2) {
                    frame->m_flags = (frame->m_flags & ~KF_WAIT2) | KF_WAIT;
                    return -1;
                }
                continue;
            }
            return -1;
        case KFK_TRIG:
            frame->m_kind = KFK_USER;
            continue;
        case KFK_RENDER:
            if (!k_render_done())
                return -1;
            frame->m_kind = KFK_USER;
            continue;
        // The frame is only switched back to playing here; its next action runs at the following
        // call.
        case KFK_INPUT:
            frame->m_kind = KFK_MACRO;
            return 0;
        default:
            frame->m_kind = KFK_MACRO;
            return -1;
        }
        // After a step: NOPs and branches run in the same call.
        KFRAME* now = kframe_current();
        // The frame is fetched again because the step may have pushed or popped one. Going round
        // the loop also tests the stop flag again, even between branches.
        ACTION* following = now->m_nextAction;
        if (now->m_kind == KFK_MACRO && following && (following->m_kind == ACTION_NOP || following->m_kind == ACTION_BRANCH))
            continue;
        return 0;
    }
}

void k_play_resume() {
    if (g_modalState != 1)
        k_fatal("do_btn called unexpectedly");
    g_modalState = 2;
    k_play();
}

void k_play_tick() {
    // A pending interrupt uses up this tick: it is cleared and shown in the status line, and no
    // action runs.
    if (k_interrupt_pending()) {
        k_clear_interrupt();
        CString text;
        load_string(text, 2311);
        StatusSetText(text);
        return;
    }
    // An interactive action is resumed within the same tick, so its state does not stay at 1
    // between ticks.
    if (k_play() == 5)
        k_play_resume();
}

int k_render_done() {
    KFRAME* frame = kframe_current();
    const int type = frame ? frame->m_kindData : -1;
    DOC_MANAGER* docs = GetDocManager();
    if (!docs)
        return 1;
    if (type != -1) {
        TARSO_DOC* doc = docs->FindDoc(type, 0);
        return !doc || doc->m_renderingFinished ? 1 : 0;
    }
    // With type -1 a single unfinished document is enough to keep the frame waiting.
    DOC_ITERATOR all(-1, 0, CHANNEL_ANY, FALSE, "");
    while (TARSO_DOC* doc = all.Next())
        if (!doc->m_renderingFinished)
            return 0;
    return 1;
}

// Answers 0 while the frame waits for the user, 1 when it can go on, and 2 when its condition is
// not met yet. A timed wait answers the milliseconds left, and at least 1.
int k_frame_ready() {
    KFRAME* frame = kframe_current();
    if (frame->m_flags & KF_STOPPED)
        return 1;
    switch (frame->m_kind) {
    case KFK_RENDER:
        return k_render_done() ? 1 : 2;
    case KFK_USER:
    case KFK_PAUSE:
    case KFK_FUNC:
        return 0;
    case KFK_TRIG:
        return 1;
    case KFK_INPUT:
        // Zero kind data means input without a deadline; any other value is a tick count and is
        // treated like a wait.
        if (frame->m_kindData == 0)
            return 2;
        [[fallthrough]];
    case KFK_WAIT: {
        // A deadline of 5000 at tick 4200 answers 800; one already passed gives a negative
        // difference and answers 1.
        int left = static_cast<int>(static_cast<DWORD>(frame->m_kindData) - GetTickCount());
        return left > 1 ? left : 1;
    }
    default:
        // The deadline set by k_set_wait is cleared here once it has passed, so later calls skip
        // the comparison.
        if (g_waitDeadline) {
            if (static_cast<int>(g_waitDeadline - GetTickCount()) > 0)
                return 2;
            g_waitDeadline = 0;
        }
        return 1;
    }
}

// ---- K files -----------------------------------------------------------------------------------------

void read_k_program(PGM* program) {
    // The text is read once per program; a program without a path has no file to read and is left
    // alone.
    if (program->m_textLoaded || program->m_path.IsEmpty())
        return;
    // An open macro document of that path runs as it stands in its window, unsaved edits and all.
    if (KEDIT_DOC* open = find_open_macro_doc(program->m_path)) {
        CString text;
        if (open->GetText(text)) {
            program->m_text = text;
            program->m_textLoaded = 1;
            return;
        }
    }
    CFile file;
    // Sharing is not denied, so the file can be read while another program has it open for
    // writing.
    if (!file.Open(program->m_path, CFile::modeRead | CFile::shareDenyNone))
        k_error("Could not read K program '%s'", static_cast<LPCSTR>(program->m_path));
    ULONGLONG length = file.GetLength();
    CString text;
    if (length > 0) {
        char* buffer = text.GetBuffer(static_cast<int>(length));
        file.Read(buffer, static_cast<UINT>(length));
        // The explicit length keeps text after an embedded zero byte, where a plain ReleaseBuffer
        // would cut it off.
        text.ReleaseBuffer(static_cast<int>(length));
    }
    file.Close();
    program->m_text = text;
    program->m_textLoaded = 1;
}

namespace {

// A null entry makes the lookup fall back to the matching App folder function.
K_MACRO_FOLDERS g_macroFolders = {nullptr, nullptr, nullptr};

// The macro file name: the macro extension added when the name has none.
CString MacroFileName(const CString& name) {
    CString file = name;
    // path_extension changes its string in place, so it works on a copy. "foo" becomes "foo.mcr",
    // while "foo.txt" stays as it is.
    CString extension = file;
    path_extension(extension);
    if (extension.IsEmpty())
        file += ".mcr";
    return file;
}

bool PlayerFileExists(const CString& path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Without folders of its own the player takes the application's, once it has a macro template:
// the folder last used for documents and the working and macro directory preferences.
DOC_TEMPLATE* MacroTemplate() {
    DOC_MANAGER* manager = GetDocManager();
    return manager ? manager->GetTemplate(2) : nullptr;
}
CString AppDocumentFolder() { return MacroTemplate() ? GetDocManager()->GetDirectoryText() : CString(); }
CString AppWorkingFolder() { return MacroTemplate() ? GetPreference()->GetWorkingDirectory() : CString(); }
CString AppMacroFolder() { return MacroTemplate() ? GetPreference()->GetDocDirectory(2) : CString(); }

// The name in the folder, when the folder is known and the file exists there.
bool InFolder(CString (*folder)(), const CString& name, CString& path) {
    // An absolute name gets no directory in front, so it is tested as it stands. The path is
    // overwritten even when the answer is false.
    if (!folder || name.IsEmpty())
        return false;
    CString directory = folder();
    if (directory.IsEmpty())
        return false;
    path = name;
    path_prepend_dir(path, directory);
    return PlayerFileExists(path);
}

}  // namespace

void k_set_macro_folders(const K_MACRO_FOLDERS& folders) { g_macroFolders = folders; }

CString k_macro_folder() { return (g_macroFolders.macroFolder ? g_macroFolders.macroFolder : AppMacroFolder)(); }

CString find_macro_file(const char* name, BOOL forProgram, void** document, BOOL report) {
    if (document)
        *document = nullptr;
    CString text(name ? name : "");
    if (KEDIT_DOC* open = find_open_macro_doc(text)) {
        if (document)
            *document = open;
        return open->GetPathName();
    }
    CString path;
    const K_MACRO_FOLDERS& f = g_macroFolders;
    // Only this step and the last one add the macro extension; the working and macro folders are
    // searched for the name exactly as given.
    if (InFolder(f.documentFolder ? f.documentFolder : AppDocumentFolder, MacroFileName(text), path))
        return path;
    if (forProgram && InFolder(f.workingFolder ? f.workingFolder : AppWorkingFolder, text, path))
        return path;
    if (InFolder(f.macroFolder ? f.macroFolder : AppMacroFolder, text, path))
        return path;
    // The name itself, when it is one of the macro template's file names.
    path = MacroFileName(text);
    DOC_TEMPLATE* macros = MacroTemplate();
    // The empty name is excluded because it would turn into the bare file name ".mcr". Without a
    // macro template an existing file is enough.
    if (!text.IsEmpty() && PlayerFileExists(path) && (!macros || macros->MatchFileName(path)))
        return path;
    if (report) {
        CString message;
        format_string_id(message, 2138, name ? name : "");
        k_error("%s", static_cast<LPCSTR>(message));
    }
    return CString();
}

KCOMMAND* push_kfile_command(const char* name, const char* path) {
    KFRAME* frame = kframe_push();
    auto* command = new KCOMMAND(name, "", nullptr);
    PGM* program = command->GetProgram();
    program->m_kind = PGM_KFILE;
    program->m_name = name;
    program->m_path = path;
    frame->m_command = command;
    // The play kind marks a frame whose program is not compiled yet; run_kfile changes it to a
    // macro frame after compiling.
    frame->m_kind = KFK_PLAY;
    return command;
}

void run_kfile(ACTION* action, const char* path, const char* name) {
    KPTR<ACTION> own;
    // A call without an action gets one of its own, shaped like a K file call: the name first,
    // then the end of the list.
    if (!action) {
        own = new ACTION(ACTION_KFILE, 2);
        kval_set_string(name, &own->GetValues()[0]);
        own->GetValues()[1].type = KV_END_OF_LIST;
        action = own;
    }
    KCOMMAND* command = push_kfile_command(name, path);
    KFRAME* frame = kframe_current();
    PGM* program = command->GetProgram();
    // Compiling works with the frame just pushed, so it must come after push_kfile_command. The
    // command is registered only when compiling has come back.
    compile_program(FALSE);
    frame->m_kind = KFK_MACRO;
    add_command(command, 4);
    // A program with m_passAction gets the caller's action itself, so binding changes that one;
    // otherwise a copy is bound.
    KPTR<ACTION> copy(program->m_passAction ? action : action_copy(action));
    bind_keywords(command, copy, 0);
    // The bound action is stored in the play frame, which lies below the call frame that
    // k_call_kfunc pushes next.
    frame->m_builtAction = copy;
    k_call_kfunc(copy);
}

// An answer of 1 means that the program was found, compiled and entered, not that it has finished.
// A missing file or an MFC exception gives 0; other exceptions pass through.
int run_macro_file(const char* name) {
    CString path = find_macro_file(name, FALSE, nullptr, FALSE);
    if (path.IsEmpty())
        return 0;
    try {
        run_kfile(nullptr, path, name);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

// ---- block statements ---------------------------------------------------------------------------------

namespace {
// Skipping and finished frames: answers true when the body has nothing more to do.
bool BlockState(bool opening, bool closing) {
    CPLFRAME* f = cplframe_current();
    // Nested blocks are counted so that their ends do not close the skipped one: from a count of
    // 1, an inner if makes 2, its end 1 again, and the outer end 0, which stops the skipping.
    if (f->m_state == CPL_SKIPPING) {
        if (opening)
            f->m_skipCount++;
        if (closing && --f->m_skipCount <= 0)
            f->m_state = CPL_SCAN_ONLY;
        return true;
    }
    if (f->m_state != CPL_COMPILING) {
        f->m_state = CPL_FINISHED;
        return true;
    }
    return false;
}
// Branch targets are actions of the same list, which holds them: a counted reference would
// close a cycle through the sibling chain and keep every compiled loop alive.
void SetTarget(ACTION* target, KVAL* value) { kval_set_object_noref(target, value); }
ACTION* Branch(ACTION* zero, ACTION* nonzero) {
    ACTION* branch = new_cframe_action(ACTION_BRANCH, 2);
    SetTarget(zero, &branch->GetValues()[0]);
    SetTarget(nonzero, &branch->GetValues()[1]);
    return branch;
}
// The same target on both sides is what k_branch takes as an unconditional jump.
ACTION* Jump(ACTION* target) { return Branch(target, target); }
int StatementPosition() { return k_error_position(); }
}  // namespace

void compile_if(ACTION* condition) {
    if (BlockState(true, false))
        return;
    int position = StatementPosition();
    CPLFRAME* f = cplframe_push(CPL_CONDITIONAL);
    f->m_openPosition = position;
    append_cframe_action(condition);
    // The end label exists from the start so that branches can point at it, but it joins the list
    // only in compile_end. Until an elseif or else follows, a false condition goes straight there.
    f->m_blockEnd = new ACTION(ACTION_NOP, 0);
    f->m_pendingBranch = Branch(f->m_blockEnd, nullptr);
}

void compile_elseif(ACTION* condition) {
    if (BlockState(false, false))
        return;
    CPLFRAME* f = cplframe_current();
    if (f->m_kind != CPL_CONDITIONAL || !f->m_pendingBranch)
        k_error_at(k_error_position(), "Misplaced elseif");
    // Ends the preceding body by jumping over the rest. "if a, x, elseif b, y, end" becomes: a,
    // branch to b when zero, x, jump to end, b, branch to end when zero, y, end.
    Jump(f->m_blockEnd);
    append_cframe_action(condition);
    SetTarget(condition, &f->m_pendingBranch->GetValues()[0]);
    f->m_pendingBranch = Branch(f->m_blockEnd, nullptr);
}

void compile_else(ACTION* action) {
    if (BlockState(false, false))
        return;
    CPLFRAME* f = cplframe_current();
    if (f->m_kind != CPL_CONDITIONAL || !f->m_pendingBranch)
        k_error_at(k_error_position(), "Misplaced else");
    Jump(f->m_blockEnd);
    // The NOP gives the pending branch a target even when no action follows the else.
    ACTION* start = new_cframe_action(ACTION_NOP, 0);
    SetTarget(start, &f->m_pendingBranch->GetValues()[0]);
    append_cframe_action(action);
    // With no pending branch left, a second else or a later elseif in this block is reported as
    // misplaced.
    f->m_pendingBranch = nullptr;
}

// With a step the list is: init, jump to condition, step, condition, branch to end when zero,
// body, jump to step, end. The first jump keeps the step from running before the first pass.
// Without a step the body jumps back to the condition.
void compile_while_block(ACTION* init, ACTION* condition, ACTION* step) {
    if (BlockState(true, false))
        return;
    int position = StatementPosition();
    CPLFRAME* f = cplframe_push(CPL_LOOP);
    f->m_openPosition = position;
    f->m_endLabel = new ACTION(ACTION_NOP, 0);
    append_cframe_action(init);
    if (step) {
        ACTION* jump = new_cframe_action(ACTION_BRANCH, 2);
        append_cframe_action(step);
        f->m_loopStart = step;
        append_cframe_action(condition);
        SetTarget(condition, &jump->GetValues()[0]);
        SetTarget(condition, &jump->GetValues()[1]);
    } else {
        append_cframe_action(condition);
        f->m_loopStart = condition;
    }
    Branch(f->m_endLabel, nullptr);
}

void compile_while(ACTION* condition) { compile_while_block(nullptr, condition, nullptr); }

void compile_loop(ACTION* count) {
    if (BlockState(true, false))
        return;
    int position = StatementPosition();
    if (!count) {
        auto* always = new ACTION(ACTION_EXPRESSION, 1);
        kval_set_int(1, &always->GetValues()[0]);
        always->m_position = position;
        compile_while_block(nullptr, always, nullptr);
        return;
    }
    PGM* program = cpl_program();
    CString name;
    // The counter is a hidden local named after the current number of locals, for example "3_LOOP"
    // when there are 3.
    name.Format("%d_LOOP", program ? program->m_localCount : 0);
    KSYM* counter = new_symbol(name, 2);
    // counter = count
    auto* init = new ACTION(ACTION_EXPRESSION, 3);
    kval_set_object(counter, &init->GetValues()[0]);
    kval_set_object(count, &init->GetValues()[1]);
    init->GetValues()[2].type = 6;
    // counter > 0
    auto* test = new ACTION(ACTION_EXPRESSION, 3);
    kval_set_object(counter, &test->GetValues()[0]);
    kval_set_int(0, &test->GetValues()[1]);
    test->GetValues()[2].type = 15;
    // counter -= 1
    auto* step = new ACTION(ACTION_EXPRESSION, 3);
    kval_set_object(counter, &step->GetValues()[0]);
    kval_set_int(1, &step->GetValues()[1]);
    step->GetValues()[2].type = 32;
    // k_play takes the error position from each action, so errors in these generated steps point
    // at the loop statement.
    for (ACTION* a : {init, test, step})
        a->m_position = position;
    compile_while_block(init, test, step);
}

namespace {
CPLFRAME* LoopFrame() {
    // Searches outwards through conditions, parentheses and subscripts. Another kind of frame,
    // such as a definition, ends the search, so a break inside it cannot leave a loop around it.
    for (KNODE* n = cplframe_current(); n && n != cplframe_base(); n = n->GetPrev()) {
        auto* f = static_cast<CPLFRAME*>(n);
        if (f->m_kind == CPL_LOOP)
            return f;
        if (f->m_kind != CPL_CONDITIONAL && f->m_kind != CPL_PAREN && f->m_kind != CPL_SUBSCRIPT)
            return nullptr;
    }
    return nullptr;
}
}  // namespace

void compile_break() {
    if (BlockState(false, false))
        return;
    CPLFRAME* loop = LoopFrame();
    if (!loop)
        k_error_at(k_error_position(), "Misplaced break");
    Jump(loop->m_endLabel);
}

void compile_continue() {
    if (BlockState(false, false))
        return;
    CPLFRAME* loop = LoopFrame();
    // Outside a loop it is the same mistake as a misplaced break, and the same message.
    if (!loop)
        k_error_at(k_error_position(), "Misplaced break");
    // In a loop with a step this goes to the step, so a counted loop still counts down after a
    // continue.
    Jump(loop->m_loopStart);
}

void compile_return(ACTION* value) {
    if (BlockState(false, false))
        return;
    // The value's action comes before the return, so its result is already there when the body
    // ends.
    append_cframe_action(value);
    new_cframe_action(ACTION_RETURN, 0);
}

void compile_end() {
    if (BlockState(false, true))
        return;
    CPLFRAME* f = cplframe_current();
    if (f->m_kind == CPL_CONDITIONAL) {
        append_cframe_action(f->m_blockEnd);
        cplframe_pop();
    } else if (f->m_kind == CPL_LOOP) {
        // The jump back precedes the end label, so a false condition or a break lands behind it
        // and leaves the loop.
        Jump(f->m_loopStart);
        append_cframe_action(f->m_endLabel);
        cplframe_pop();
    } else if (f->m_kind == CPL_DEFINITION) {
        number_local_symbols(f->m_program);
        cplframe_pop();
    } else {
        k_error_at(k_error_position(), "Misplaced end");
    }
}
