// The K error machinery: every error of the language and of most commands composes its message
// (with the command and parameter that caused it and the K file it came from), beeps, shows it in
// the status bar or a warning box, and throws a TARSO_EXCEPTION that unwinds to the caller of the
// command. The message is also left in the thread's 2048-byte message buffer.
//
// Formats come from the program, never from user text; user text travels as an argument.
#pragma once
#include <afx.h>
#include "lang/KOBJ.h"

class KPARAM;
class KVAL;

// Code 0: an error of the language, shown to the user.
[[noreturn]] void k_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Code 4: an internal consistency error, always in a warning box, no beep.
[[noreturn]] void k_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reported like k_error, without throwing.
void k_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void k_message_text(const char* text);
// The final report of a composed error: prefix, program, position; shows and throws.
[[noreturn]] void k_error_sink(const char* message);
// An error with no further context.
[[noreturn]] void k_runtime_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error naming the parameter at the index of the command of the current action (or of the
// routine's command when it differs).
[[noreturn]] void k_param_error(const void* routine, int index, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// A command's C routine as the error functions and the command lookups take it.
template <class F>
inline const void* k_routine(F* routine) {
    return reinterpret_cast<const void*>(routine);
}
[[noreturn]] void k_node_error(KPARAM* parameter, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// "[%s]  %s" with the command of the routine and the message.
[[noreturn]] void k_command_error(const void* routine, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// At the value's source position.
[[noreturn]] void k_value_error(const KVAL* value, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void k_error_at(int position, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Sets the position of the next error; 0 leaves it.
namespace kerror_detail {
extern int position;
}
// A position of 0 leaves the one set before.
inline void k_set_error_position(int position) {
    if (position != 0)
        kerror_detail::position = position;
}
int k_error_position();
void k_clear_error_position();
// "unexpected %s" with the token's name, at its position.
[[noreturn]] void k_unexpected_token(const KVAL* token);

// The last reported error, for later display.
struct K_LAST_ERROR {
    BOOL toBox;
    int frameKind;
    int position;
    int programKind;
    CString programName;
    CString programPath;
    CString message;
};
const K_LAST_ERROR& k_last_error();

// The thread's message buffer (2048 bytes, the status text).
const char* k_message_buffer();

// The parameter that the next error names when its raiser names none (a value being converted for
// it); the error forgets it. Answers the one before.
KPARAM* k_set_error_param(KPARAM* parameter);

// Frames: pops while the current frame is not the base and its level is not above the level.
void k_unwind_frames(int level);
void k_unwind_to_level(int level);

// The user interrupt.
void k_set_interrupt(int value);
int k_interrupt_pending();
void k_poll_interrupt();
void k_handle_interrupt();
int k_clear_interrupt();
