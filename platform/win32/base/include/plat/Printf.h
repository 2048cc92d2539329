// The run time's printf rules as a string, for callers that build their own texts (the
// framework's Format); _vsnprintf, wsprintf and FormatMessage's inserts use the same engine.
#pragma once
#include <cstdarg>
#include <string>

namespace plat {

// "l" is 32 bits, "I64" and "ll" 64, "I" pointer sized; "%S", "%ls", "%ws" take 16-bit strings
// and "%C", "%lc" 16-bit characters (in the ANSI code page); "%p" is upper-case hexadecimal of
// pointer width; "%n" writes nothing. A null format gives an empty text.
std::string FormatPrintfV(const char* format, va_list args);

}  // namespace plat
