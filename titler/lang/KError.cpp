/*
 * Turns an error into a message in the shared status buffer, a beep, a status line or box, and a
 * thrown exception. Most of the raising functions format their text, settle the source position
 * and parameter, and pass through Sink to k_error_sink, which adds the context and records the
 * error for later display. The position and the parameter to name are state set ahead of the
 * error, so they must be set before the raising call. The interrupt functions at the end use the
 * same frame unwinding and exception.
 */
#include "lang/KError.h"

#include <cstdarg>

#include "app/TARSO_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "lang/ACTION.h"
#include "lang/KCOMMAND.h"
#include "lang/KFRAME.h"
#include "lang/KLexer.h"
#include "lang/KPARAM.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"
#include "lang/KVAL.h"
#include "lang/PGM.h"

int kerror_detail::position = 0;

namespace {

// The error state of the user-interface thread.
KPARAM* g_errorParam = nullptr;
// Written by k_error_sink; k_error, k_fatal and the k_message functions leave it as it was.
K_LAST_ERROR g_lastError = {FALSE, 0, 0, 0, CString(), CString(), CString()};
int g_interrupt = 0;

CString Format(const char* format, va_list args) {
    CString text;
    format_string_v(text, format, args);
    return text;
}

// Shows the thread's buffer: in the status bar when a frame on the chain asks for it, else in a
// warning box.
void ShowBuffer() {
    if (kframe_find_status_output(kframe_current())) {
        StatusShow();
        return;
    }
    CString text(StatusBuffer());
    message_box(text, MB_OK | MB_ICONEXCLAMATION, 0);
}

// The text is stored first, because ShowBuffer and a following ThrowBuffer read it from the buffer
// and take no text themselves.
void Report(const char* text) {
    StatusStore(text);
    TarsoBeep();
    ShowBuffer();
}

[[noreturn]] void ThrowBuffer(int code) { THROW(new TARSO_EXCEPTION(StatusBuffer(), code)); }

// A null parameter does not clear one set earlier through k_set_error_param, so that one is still
// named in the message.
[[noreturn]] void Sink(KPARAM* parameter, const CString& message) {
    if (parameter)
        g_errorParam = parameter;
    k_error_sink(message);
}

}  // namespace

const char* k_message_buffer() { return StatusBuffer(); }

KPARAM* k_set_error_param(KPARAM* parameter) {
    KPARAM* before = g_errorParam;
    g_errorParam = parameter;
    return before;
}

const K_LAST_ERROR& k_last_error() { return g_lastError; }

void k_error(const char* format, ...) {
    // With a null or empty format nothing is stored or shown, and the exception carries the text
    // already in the buffer.
    if (format && *format) {
        va_list args;
        va_start(args, format);
        CString text = Format(format, args);
        va_end(args);
        Report(text);
    }
    ThrowBuffer(0);
}

void k_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString text = Format(format, args);
    va_end(args);
    StatusStore(text);
    CString shown(StatusBuffer());
    message_box(shown, MB_OK | MB_ICONEXCLAMATION, 0);
    ThrowBuffer(4);
}

void k_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString text = Format(format, args);
    va_end(args);
    Report(text);
}

void k_message_text(const char* text) { Report(text ? text : ""); }

void k_error_sink(const char* message) {
    KFRAME* current = kframe_current();
    // Text queued for the player is not to blame: the program that queued it is.
    KFRAME* blamed = current;
    // Walks outwards to the first frame that is not running queued text. If all of them are, the
    // outermost frame is blamed.
    for (KNODE* f = current; f; f = f->GetPrev()) {
        PGM* program = kframe_program(static_cast<KFRAME*>(f));
        blamed = static_cast<KFRAME*>(f);
        if (!program || program->m_kind != PGM_QUEUED)
            break;
    }
    PGM* program = kframe_program(blamed);

    CString prefix;
    if (g_errorParam) {
        KCOMMAND* command = g_errorParam->GetCommand();
        prefix.Format("[%s:%s]  ", command ? static_cast<LPCSTR>(command->GetName()) : "",
                      static_cast<LPCSTR>(g_errorParam->GetName()));
    }

    // The current frame decides where the message is shown, while program and position come from
    // the blamed frame. The global position belongs to the current frame's source, so another
    // blamed frame gives the position of its own action, or 0 without one.
    g_lastError.toBox = kframe_find_status_output(current) ? FALSE : TRUE;
    g_lastError.frameKind = current->m_kind;
    if (blamed == current)
        g_lastError.position = kerror_detail::position;
    else
        g_lastError.position = blamed->m_currentAction ? blamed->m_currentAction->m_position : 0;
    g_lastError.programKind = program ? program->m_kind : 0;
    g_lastError.programName = program ? program->m_name : CString();
    g_lastError.programPath = program ? program->m_path : CString();

    // No program counts as kind 0 with an empty name. For a kind 0 program "intro", an error on
    // parameter speed of WIPE reads "[WIPE:speed]  bad value. K file 'intro'"; with no parameter
    // to name it reads "intro: bad value".
    int kind = program ? program->m_kind : 0;
    CString name = program ? program->m_name : CString();
    CString text;
    if (kind == 0 && name.IsEmpty())
        text = prefix + message;
    else if (kind == 0 && !prefix.IsEmpty())
        text.Format("%s%s. %s '%s'", static_cast<LPCSTR>(prefix), message, "K file",
                    static_cast<LPCSTR>(name));
    else if (!name.IsEmpty())
        text.Format("%s: %s", static_cast<LPCSTR>(name), message);
    else
        text = prefix + message;

    // Forgotten before the throw, or the next unrelated error would name this parameter too.
    g_errorParam = nullptr;
    Report(text);
    // Read back from the buffer, so the record matches the stored text, and done before the throw
    // leaves the function.
    g_lastError.message = StatusBuffer();
    ThrowBuffer(0);
}

void k_runtime_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString message = Format(format, args);
    va_end(args);
    Sink(nullptr, message);
}

void k_param_error(const void* routine, int index, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString message = Format(format, args);
    va_end(args);

    ACTION* action = kframe_current()->m_currentAction;
    KCOMMAND* command = action ? action->GetCommand() : nullptr;
    // A routine can run while the current action belongs to another command. The index then refers
    // to the routine's own command, so that command wins.
    if (routine) {
        KCOMMAND* own = find_command_by_routine(routine);
        if (own && own != command)
            command = own;
    }
    if (!command)
        Sink(nullptr, message);
    if (index < 0)
        index = 0;
    KPARAM* parameter = command->GetParam(index);
    if (!parameter) {
        CString text;
        text.Format("%s;invalid param error!!", static_cast<LPCSTR>(message));
        Sink(nullptr, text);
    }
    // The action's values are searched only when they belong to the command being named; another
    // command's values follow its own parameter numbering.
    if (action && action->GetCommand() == command) {
        // The position of the parameter's value; for the list parameter the value read last.
        bool list = parameter->GetDesc() && (parameter->GetDesc()->flags & PARAM_LIST);
        // The cursor is one past the value read last: at 3, wanted is 2 and the third value with
        // this index gives the position. Other parameters stop at their first value. With no match
        // the earlier position stays.
        int wanted = list && kframe_current()->m_listCursor > 0 ? kframe_current()->m_listCursor - 1
                                                                 : 0;
        int seen = 0;
        for (int i = 0; i < action->GetCount(); i++) {
            const KVAL& v = action->GetValues()[i];
            if (v.paramIndex != index)
                continue;
            if (seen++ == wanted || !list) {
                k_set_error_position(v.position);
                break;
            }
        }
    }
    Sink(parameter, message);
}

void k_node_error(KPARAM* parameter, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString message = Format(format, args);
    va_end(args);
    Sink(parameter, message);
}

void k_command_error(const void* routine, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString message = Format(format, args);
    va_end(args);
    ACTION* action = kframe_current()->m_currentAction;
    // The routine's command comes first, then the current action's; with neither the brackets stay
    // empty.
    KCOMMAND* command = routine ? find_command_by_routine(routine) : nullptr;
    if (!command && action)
        command = action->GetCommand();
    CString text;
    text.Format("[%s]  %s", command ? static_cast<LPCSTR>(command->GetName()) : "",
                static_cast<LPCSTR>(message));
    if (action)
        k_set_error_position(action->m_position);
    Sink(nullptr, text);
}

void k_value_error(const KVAL* value, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString message = Format(format, args);
    va_end(args);
    if (value)
        k_set_error_position(value->position);
    Sink(nullptr, message);
}

void k_error_at(int position, const char* format, ...) {
    va_list args;
    va_start(args, format);
    CString message = Format(format, args);
    va_end(args);
    k_set_error_position(position);
    Sink(nullptr, message);
}

int k_error_position() { return kerror_detail::position; }

// Writes the variable directly, because k_set_error_position ignores 0.
void k_clear_error_position() { kerror_detail::position = 0; }

void k_unexpected_token(const KVAL* token) {
    CString name = token_name(token ? token->type : 0);
    k_error_at(token ? token->position : 0, "unexpected %s", static_cast<LPCSTR>(name));
}

// ---- unwinding ---------------------------------------------------------------------------------------

void k_unwind_frames(int level) {
    // Level 1 pops frames of level 0 and 1 and stops at the first frame above that, or at the
    // base, which is never popped.
    KFRAME* base = kframe_base();
    while (kframe_current() != base &&
           static_cast<int>(kframe_current()->m_flags & KF_LEVEL) <= level)
        kframe_pop();
    // The base stays, so its action is cleared here; later errors would otherwise take their
    // command and position from it.
    if (kframe_current() == base)
        base->m_currentAction = nullptr;
}

void k_unwind_to_level(int level) {
    KFRAME* current = kframe_current();
    // When the current frame is already above the level nothing changes, not even the running
    // command.
    if (static_cast<int>(current->m_flags & KF_LEVEL) > level)
        return;
    clear_running_command();
    // At level 0 a pause frame keeps its place, though the running command has already been
    // cleared.
    if (current->m_kind == KFK_PAUSE && level == 0)
        return;
    k_unwind_frames(level);
}

// ---- the interrupt ----------------------------------------------------------------------------------

void k_set_interrupt(int value) { g_interrupt = value; }

int k_interrupt_pending() { return g_interrupt; }

void k_poll_interrupt() {
    if (!g_interrupt)
        return;
    PGM* program = kframe_program(kframe_current());
    // The flag stays set, so a later poll under a program of another kind still handles it.
    if (program && program->m_kind == 5)
        return;
    k_handle_interrupt();
}

void k_handle_interrupt() {
    // Read before unwinding, which may pop this frame. A quiet frame makes the function return
    // normally; otherwise it throws, so callers must allow for both.
    bool quiet = (kframe_current()->m_flags & KF_QUIET_LEVEL) != 0;
    // Cleared before the throw, so the same interrupt is not handled again at the next poll.
    g_interrupt = 0;
    k_unwind_to_level(1);
    if (quiet)
        return;
    CString text;
    load_string(text, 2137);
    StatusSetText(text);
    ThrowBuffer(0);
}

// Drops the interrupt without a message or an exception. The frames are unwound even when none was
// pending; the answer only tells whether one was.
int k_clear_interrupt() {
    int was = g_interrupt;
    g_interrupt = 0;
    k_unwind_to_level(1);
    return was ? 1 : 0;
}
