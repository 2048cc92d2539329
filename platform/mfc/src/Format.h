// Text formatting with the platform's printf and message-insert rules, for CString and the
// framework's messages.
#pragma once
#include <cstdarg>
#include <string>

namespace plat::mfc {

// printf as the platform has it: "l" is 32 bits, "I64" and "ll" are 64 bits, "I" is pointer
// sized, "%S", "%ls", "%ws" take 16-bit strings and "%C", "%lc" 16-bit characters (converted
// to the ANSI code page), "%p" is upper-case hexadecimal of pointer width, "%n" writes nothing.
std::string FormatV(const char* format, va_list args);

// Message inserts: %1 .. %99, each optionally with !printf format! (plain inserts are strings);
// %0 ends the text, %n is CR LF, %% %. %! and "% " give the character.
std::string FormatMessageV(const char* format, va_list args);

// Inserts %1 .. %9 from a table of strings (the framework's %1/%2 messages).
std::string FormatInserts(const char* format, const char* const* inserts, int count);

}  // namespace plat::mfc
