// Generic-text names for the narrow multibyte build: TCHAR is char and the _tcs functions are the
// multibyte (_mbs) functions where the two differ, taking and giving char pointers.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "mbstring.h"
#include "wincrt.h"
#include "windef.h"

// Lets code written with the generic _tcs names run on narrow multibyte text. The inline wrappers
// recast char pointers to the unsigned char pointers of the _mbs functions, and recast returned
// pointers, so callers need no casts; the macros below are plain renames. Byte-oriented names go
// to the str functions and character-oriented ones to the _mbs or _mbc functions, so a count means
// bytes or characters depending on the name used.
inline const unsigned char* _tchar_u(const char* s) {
    return reinterpret_cast<const unsigned char*>(s);
}
inline unsigned char* _tchar_u(char* s) { return reinterpret_cast<unsigned char*>(s); }
// Takes only a writable pointer, so the search wrappers depend on _mbschr and its relatives
// returning one even for const text.
inline char* _tchar_c(unsigned char* s) { return reinterpret_cast<char*>(s); }

inline int _tcscmp(const char* a, const char* b) { return _mbscmp(_tchar_u(a), _tchar_u(b)); }
inline int _tcsicmp(const char* a, const char* b) { return _mbsicmp(_tchar_u(a), _tchar_u(b)); }
// n counts bytes, not characters: n = 3 covers one single-byte and one double-byte character.
inline int _tcsncmp(const char* a, const char* b, size_t n) {
    return _mbsnbcmp(_tchar_u(a), _tchar_u(b), n);
}
inline int _tcsnicmp(const char* a, const char* b, size_t n) {
    return _mbsnbicmp(_tchar_u(a), _tchar_u(b), n);
}
inline char* _tcschr(const char* s, unsigned int c) { return _tchar_c(_mbschr(_tchar_u(s), c)); }
inline char* _tcsrchr(const char* s, unsigned int c) { return _tchar_c(_mbsrchr(_tchar_u(s), c)); }
inline char* _tcsstr(const char* s, const char* f) {
    return _tchar_c(_mbsstr(_tchar_u(s), _tchar_u(f)));
}
inline char* _tcsinc(const char* p) { return _tchar_c(_mbsinc(_tchar_u(p))); }
// Needs the start of the text as well as p, because a trail byte can have the value of a lead byte
// and cannot be told apart by looking backwards alone.
inline char* _tcsdec(const char* s, const char* p) {
    return _tchar_c(_mbsdec(_tchar_u(s), _tchar_u(p)));
}
inline unsigned int _tcsnextc(const char* p) { return _mbsnextc(_tchar_u(p)); }
// Counts characters, where _tcslen counts bytes: one single-byte and one double-byte character
// give 2 here and 3 there. Size buffers with _tcslen.
inline size_t _tcsclen(const char* s) { return _mbslen(_tchar_u(s)); }
inline char* _tcsupr(char* s) { return _tchar_c(_mbsupr(_tchar_u(s))); }
inline char* _tcslwr(char* s) { return _tchar_c(_mbslwr(_tchar_u(s))); }

#define _tcslen strlen
#define _tcscpy strcpy
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcsncat strncat
#define _tcsspn strspn
#define _tcscspn strcspn
#define _tcspbrk strpbrk
#define _tcstok strtok
#define _tcsdup _strdup
#define _tcsrev _strrev
#define _tcstol strtol
#define _tcstoul strtoul
#define _tcstod strtod
#define _ttoi atoi
#define _ttol atol
#define _tstoi atoi
#define _ttoi64 _atoi64
#define _itot _itoa
#define _ltot _ltoa
#define _ultot _ultoa
#define _stprintf sprintf
#define _sntprintf _snprintf
#define _vstprintf vsprintf
#define _vsntprintf _vsnprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _stscanf sscanf
#define _tsplitpath _splitpath
#define _tmakepath _makepath
#define _istdigit _ismbcdigit
#define _istalpha _ismbcalpha
#define _istupper _ismbcupper
#define _istlower _ismbclower
#define _istspace _ismbcspace
// Tests a single byte, while the _ismbc tests above take a whole character such as _tcsnextc
// returns.
#define _istlead _ismbblead
#define _totupper _mbctoupper
#define _totlower _mbctolower
#define _tclen _mbclen
