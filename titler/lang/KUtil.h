// General utilities shared by the whole title designer: natural-order name comparison, character
// conversions between the ANSI code page, UTF-16 and the double-byte pages of font character sets,
// numeric tolerances and rounding, bounded string copies, byte moves, and the security attributes
// of objects shared with other processes.
#pragma once
#include <afx.h>
#include <cstdint>

// ---- the K epsilon ---------------------------------------------------------------------------------------
// The system variable `epsilon` (1e-16 at start) and the integer tolerance kept beside it
// (10000 x epsilon).
extern double k_epsilon;
extern double k_int_tolerance;
void set_k_epsilon(double epsilon);

// ---- names and strings ---------------------------------------------------------------------------------
// Natural order: runs of digits compare by value ("layer2" before "layer10", "a01" before "a1");
// the rest byte by byte, letters folded to lower case when case is ignored. A null string sorts
// before any other; two nulls are equal.
int k_strcmp_ex(const char* a, const char* b, BOOL ignoreCase);
int k_strcmp(const char* a, const char* b);       // case ignored
int k_strcmp_case(const char* a, const char* b);  // case kept
int char_index(char ch, const char* text);
// 0 when equal, else the difference of the first differing bytes (as signed characters).
int compare_bytes(const void* a, const void* b, int n);
// At most n - 1 characters, always terminated; answers the terminator's address.
char* copy_string_bounded(char* destination, const char* source, int n);
// Never writes past end - 1 (the terminator included); answers the terminator's address.
char* append_bounded(char* cursor, const char* end, const char* source);
char* copy_string_end(char* destination, const char* source);
// Hexadecimal digits; any other character, or a value beyond 32 bits, answers FALSE and leaves out
// alone; an empty string gives 0.
BOOL parse_hex(const char* text, uint32_t* out);
CString format_double(double x);
CString format_int_cstring(int n);
// Raises "%s not yet implemented" (or "???" for an empty name).
[[noreturn]] void not_implemented(const char* name);

// ---- characters (a UTF-16 unit in the low 16 bits) ----------------------------------------------------
unsigned int char_to_wide(unsigned char ch);
unsigned char wchar_to_char(unsigned int wc);
// In the code page of a font character set (128: 932, 134: 936, 178: 1256, else the ANSI page);
// a double-byte result is lead x 256 + trail.
unsigned int wchar_to_mbchar(unsigned int wc, int charset);
// Two bytes of the ANSI code page, in memory order, to one UTF-16 character.
unsigned int mbchar_to_wchar(const unsigned char* bytes);
unsigned int bytes_to_word(const unsigned char* p);
// Case through the ANSI code page; a character that does not round-trip stays as it is.
unsigned int char_to_upper(unsigned int wc);
unsigned int char_to_lower(unsigned int wc);

// ---- numbers ------------------------------------------------------------------------------------------------
int min_int(int a, int b);
int max_int(int a, int b);
double min_double(double a, double b);
double abs_double(double x);
// The ceiling; values outside the 32-bit range and non-finite values are answered as they are.
double ceil_double(double x);
BOOL is_within_epsilon(double x);
BOOL is_near_zero(double x);
// The nearest multiple of step, halves away from zero: s x trunc(x / s + 0.5) with s taking x's
// sign ("add one half and truncate").
double round_to_step(double x, double step);
// trunc(x), plus one when x lies within the integer tolerance below the next integer.
int int_part_tolerant(double x);
// The largest power of ten not above |x|; 0 for 0 and for non-finite values.
double decade_of(double x);
// Scaled by, and compared with, the canvas height.
double scale_by_span(double x);
BOOL is_within_span_epsilon(double x);

// ---- memory -----------------------------------------------------------------------------------------------
void move_bytes(const void* source, void* destination, int n);
void reverse_bytes(void* p, int n);
uint32_t fill_words(uint32_t* destination, int count, uint32_t value);
BOOL is_valid_byte(const void* p);

// The security attributes for objects shared with other processes: inheritable handles with the
// default descriptor, which gives the owner alone access (no DACL that opens them to everyone).
SECURITY_ATTRIBUTES* null_dacl_security_attributes();
