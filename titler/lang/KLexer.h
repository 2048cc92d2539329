// The lexer of the K language: one token per call, straight from the text, delivered as a KVAL
// whose kind is the token code. Operands (INT, DOUBLE, STRING) carry their value; a lexical error
// is token 255 with its message. The lexer keeps no state between calls and never writes into the
// text it reads.
#pragma once
#include <afx.h>

class KVAL;

// Token codes shared with the compiler and the evaluator (one table of names).
#define TK_UNDEF 0
#define TK_INT 1
#define TK_DOUBLE 2
#define TK_STRING 3
#define TK_OBJ 4
#define TK_SYSVAR 5
#define TK_ASSIGN 6
#define TK_SUBSCRIPT 7
#define TK_COLON 8
#define TK_NEGATE 9
#define TK_NOT 10
#define TK_COMPLEMENT 11
#define TK_EQ 12
#define TK_NE 13
#define TK_LT 14
#define TK_GT 15
#define TK_LE 16
#define TK_GE 17
#define TK_PLUS 18
#define TK_MINUS 19
#define TK_TIMES 20
#define TK_DIVIDE 21
#define TK_REMAINDER 22
#define TK_SHR 23
#define TK_SHL 24
#define TK_JOIN 25
#define TK_AND 26
#define TK_OR 27
#define TK_XOR 28
#define TK_LAND 29
#define TK_LOR 30
#define TK_PLUS_ASSIGN 31   // 31..41: += -= *= /= %= >>= <<= %%= &= |= ^=
#define TK_XOR_ASSIGN 41
#define TK_BLANK 50
#define TK_EOS 52
#define TK_END 53
#define TK_KEY 54
#define TK_LPAREN 55
#define TK_RPAREN 56
#define TK_LBRACKET 57
#define TK_RBRACKET 58
#define TK_PAD 254
#define TK_ERROR 255

// Reads the token at text (the read position; start is the beginning of the program text, for
// positions) and answers the address after it. With wantBlank, blank runs come back as TK_BLANK.
// A null text answers null and leaves the token empty.
const char* k_next_token(const char* text, const char* start, BOOL wantBlank, KVAL* token);
const char* k_scan_operator(const char* text, const char* start, KVAL* token);
const char* k_scan_name(const char* text, const char* start, KVAL* token);
// Null when the characters are not a number (the caller then scans a name).
const char* k_scan_number(const char* text, const char* start, KVAL* token);
// The integer part with its sign; null when there are no digits. Out of 32 bits sets overflow.
const char* k_scan_digits(const char* text, long long* value, BOOL* overflow);
void k_token_error(KVAL* token, const char* message, int position);
// The message of an error token.
const char* k_token_message(const KVAL* token);
BOOL is_name_char(int ch);
BOOL is_name_start(int ch);
const char* skip_newline(const char* text);
// Steps over backslash-newline continuations.
const char* skip_continuations(const char* text);

CString token_name(int code);
