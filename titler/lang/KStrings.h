// String, number and formatting functions over the framework string, and the debug trace.
//
// Formatting goes through a 4096-byte buffer with the platform's printf rules and is bounded: a
// longer text is cut to 4095 characters. Formats are the program's own; user text is passed as an
// argument ("%s"), never as a format.
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <cstdarg>
#include <functional>

// ---- strings -----------------------------------------------------------------------------------------
// The first min(length, strlen(text)) characters; a null text gives an empty string.
void make_fixed_string(CString& result, int length, const char* text);
// Room for at least length characters, keeping the text.
void cstring_reserve(CString& string, int length);
// Length 0 and a terminator in place.
void cstring_clear(CString& string);
// Destroys a string held in raw storage whose buffer pointer may still be null.
void destroy_cstring(CString* string);
// The language library's text of the id (empty when missing).
void load_string(CString& string, UINT id);
// The text of the id used as the format.
void format_string_id(CString& result, UINT id, ...);
void format_string(CString& result, const char* format, ...) __attribute__((format(printf, 2, 3)));
void format_string_v(CString& result, const char* format, va_list args);
// The framework's string form; a loaded string that is exactly one zero character becomes empty.
void serialize_cstring(CString& string, CArchive& ar);
// The position of the text ignoring case, -1 when absent.
int str_find_nocase(const CString& string, const char* text);
void str_replace_char(CString& string, char from, char to);
// Every occurrence of old (left to right over what is left after each replacement); an empty old
// text changes nothing.
void str_replace(CString& string, const char* oldText, const char* newText);
void str_remove_char(CString& string, char ch);
// Lower case, then the first character upper case.
void str_capitalize(CString& string);
// table: pairs of strings ended by an empty string. For each pair in order, a string equal to the
// pair's first (second when reverse) becomes the other; later pairs see the replaced value.
void str_translate(CString& string, const char* const* table, BOOL reverse);
// Character 3 becomes a tab, 4 a blank.
void str_unmark_breaks(CString& string);
// The text in double quotes, every quote inside doubled.
void str_quote(CString& result, const char* text);
// Wraps K text at width columns (72 when 0 or less) with a backslash continuation, breaking after
// a mark character (3 tab, 4 blank) where there is one, the next line then starting with a tab.
void str_wrap(CString& string, int width);
void str_trim(CString& string);
// Splits at every ';' and blank; each non-empty part is added in order.
void split_list(const char* text, CStringList& list);
CString& assign_string(CString& string, const CString& other);

// ---- numbers -------------------------------------------------------------------------------------------
void format_int(CString& result, int n);
// Groups of three digits separated by ',' (1234567 gives 1,234,567).
void format_int_text(CString& result, int n);
// The decimal integer when the whole text is one that fits 32 bits; 0x80000000 otherwise.
int parse_int(const char* text);
// The double when the whole text is a number; 123987654332465.84 otherwise.
double parse_double(const char* text);
// The shortest readable text of a double: a whole value keeps its point ("2."), a leading zero
// goes (".5"), tiny values are "0.", large and small ones "%.9g".
void format_double_text(CString& result, double x);
// Shortens a fixed-point number text (leading zero, trailing zeros).
void trim_number_text(CString& string);

// ---- the debug trace -----------------------------------------------------------------------------------
// Formats into a 4096-byte buffer and hands the text to debug_output.
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Discards the text, unless a sink was installed (for debugging).
void debug_output(const char* text);
void set_debug_sink(std::function<void(const char*)> sink);
