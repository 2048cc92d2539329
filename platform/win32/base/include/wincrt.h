// Additions of the Windows C run time: path splitting, case-insensitive and numeric string helpers,
// bounded formatting with Windows' rules, and string helpers for 16-bit WCHAR strings (overloads
// beside the standard wchar_t ones, which stay as they are).
#pragma once
#include <cstdarg>
#include <cstddef>
#include "windef.h"

#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

// Splits a path into drive ("C:"), folder (with its trailing separator), name and extension (with
// its dot); any part may be NULL. Each part is cut to its _MAX_ size less the terminator, so an
// over-long path never overflows the caller's buffers.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// Joins the parts into path (a buffer of _MAX_PATH), adding the ':' after the drive letter, a
// backslash after a folder that lacks a separator, and the '.' before an extension that lacks
// one. The result is cut to _MAX_PATH - 1 characters.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// Case-insensitive comparisons fold ASCII letters to lower case and compare unsigned bytes.
int _stricmp(const char* string1, const char* string2);
int _strnicmp(const char* string1, const char* string2, size_t count);
int _strcmpi(const char* string1, const char* string2);
int stricmp(const char* string1, const char* string2);
int strnicmp(const char* string1, const char* string2, size_t count);
// In place, ASCII letters only (the C locale of the run time).
char* _strupr(char* string);
char* _strlwr(char* string);
char* _strrev(char* string);
char* _strdup(const char* string);  // freed with free()

// Radix 2 to 36; only radix 10 gives a sign, other radixes show the 32-bit (or 64-bit) pattern.
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(long value, char* buffer, int radix);  // long as Windows has it: 32 bits
char* _ultoa(unsigned long value, char* buffer, int radix);
char* _i64toa(long long value, char* buffer, int radix);
char* _ui64toa(unsigned long long value, char* buffer, int radix);
long long _atoi64(const char* string);

// Windows printf rules (%I64d, %ld as 32 bits, %S for WCHAR text). When the text fills the buffer
// exactly no terminator is written; when it does not fit, count bytes are written and the answer
// is -1.
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
// The length the text would have.
int _scprintf(const char* format, ...);
int _vscprintf(const char* format, va_list args);

// Gives the heap's free memory back to the system; 0.
int _heapmin(void);

// ---- WCHAR strings
// ----------------------------------------------------------------------------------
size_t wcslen(const WCHAR* string);
WCHAR* wcscpy(WCHAR* dest, const WCHAR* src);
WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count);
WCHAR* wcscat(WCHAR* dest, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dest, const WCHAR* src, size_t count);
int wcscmp(const WCHAR* string1, const WCHAR* string2);
int wcsncmp(const WCHAR* string1, const WCHAR* string2, size_t count);
// ASCII letters folded to lower case, as _stricmp.
int _wcsicmp(const WCHAR* string1, const WCHAR* string2);
int _wcsnicmp(const WCHAR* string1, const WCHAR* string2, size_t count);
const WCHAR* wcschr(const WCHAR* string, WCHAR c);
WCHAR* wcschr(WCHAR* string, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* string, WCHAR c);
WCHAR* wcsrchr(WCHAR* string, WCHAR c);
const WCHAR* wcsstr(const WCHAR* string, const WCHAR* search);
WCHAR* wcsstr(WCHAR* string, const WCHAR* search);
WCHAR* _wcsdup(const WCHAR* string);  // freed with free()
WCHAR* _wcsupr(WCHAR* string);        // ASCII letters only
WCHAR* _wcslwr(WCHAR* string);
