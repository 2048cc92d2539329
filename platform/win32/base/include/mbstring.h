// The run time's multibyte string functions. They work in the ANSI code page: single bytes for
// 1252, 1255 and 1256, lead and trail bytes when the page is 932 or 936. A double-byte character
// is the value lead * 256 + trail. Case follows the ANSI code page's letters.
#pragma once
#include <cstddef>

int _mbscmp(const unsigned char* string1, const unsigned char* string2);
int _mbsicmp(const unsigned char* string1, const unsigned char* string2);
// At most count characters.
int _mbsncmp(const unsigned char* string1, const unsigned char* string2, size_t count);
int _mbsnicmp(const unsigned char* string1, const unsigned char* string2, size_t count);
// At most count bytes.
int _mbsnbcmp(const unsigned char* string1, const unsigned char* string2, size_t count);
int _mbsnbicmp(const unsigned char* string1, const unsigned char* string2, size_t count);
size_t _mbslen(const unsigned char* string);
unsigned char* _mbschr(const unsigned char* string, unsigned int c);
unsigned char* _mbsrchr(const unsigned char* string, unsigned int c);
unsigned char* _mbsstr(const unsigned char* string, const unsigned char* search);
// The next character; a lead byte followed by the terminator counts as one byte.
unsigned char* _mbsinc(const unsigned char* current);
// The character before current, or NULL when current is at start.
unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current);
unsigned int _mbsnextc(const unsigned char* string);
size_t _mbclen(const unsigned char* c);
unsigned char* _mbslwr(unsigned char* string);
unsigned char* _mbsupr(unsigned char* string);
int _ismbblead(unsigned int c);
int _ismbbtrail(unsigned int c);
// Digits are '0' to '9' for single bytes and the double-byte digits of the page.
int _ismbcdigit(unsigned int c);
int _ismbcalpha(unsigned int c);
int _ismbcupper(unsigned int c);
int _ismbclower(unsigned int c);
int _ismbcspace(unsigned int c);
unsigned int _mbctolower(unsigned int c);
unsigned int _mbctoupper(unsigned int c);
