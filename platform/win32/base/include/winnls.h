// National-language support: code pages and conversions, character types and case, string
// comparison, locales, and date and time formatting.
#pragma once
#include "windef.h"
#include "winerror.h"

// ---- code pages ---------------------------------------------------------------------------------
#define CP_ACP 0
// These low numbers are selectors, not real page numbers. On a machine with the default settings
// CP_ACP stands for 1252 and CP_OEMCP for 437, so code that records which page a text is in should
// record what GetACP answers, not 0.
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
// From here on the numbers name fixed code pages that do not depend on the machine's settings.
#define CP_UTF7 65000
#define CP_UTF8 65001

// Each flag is one bit, so they combine with |, but MB_PRECOMPOSED and MB_COMPOSITE ask for
// opposite forms and exclude each other.
#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

// These belong to WideCharToMultiByte and are not interchangeable with the MB_ flags: rejecting
// invalid characters is 0x80 here and 0x08 there.
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// Room for five lead byte ranges of two bytes each and a closing pair of zeros: 5 * 2 + 2 = 12.
#define MAX_LEADBYTES 12
// Two bytes, because the default character of a double-byte page may itself need two.
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    // Pairs of first and last lead byte, both inclusive, ended by a pair of zeros. For 932 the
    // pairs are 0x81-0x9F and 0xE0-0xFC; a single-byte page such as 1252 starts with the zeros at
    // once.
    BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

// Begins with the same three fields as CPINFO in the same order, then adds the replacement
// character in Unicode, the page number and a display name. MAX_PATH bounds the name with its
// terminator.
typedef struct _cpinfoexA {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
    WCHAR UnicodeDefaultChar;
    UINT CodePage;
    CHAR CodePageName[MAX_PATH];
} CPINFOEXA, *LPCPINFOEXA;
typedef CPINFOEXA CPINFOEX;
typedef LPCPINFOEXA LPCPINFOEX;

// The ANSI code page is emulated: 1252 unless $KAVLO_ACP or machine.ini [Machine] CodePage says
// 1255 or 1256 (932 and 936 also work). The OEM code page is 437.
UINT WINAPI GetACP(void);
UINT WINAPI GetOEMCP(void);
BOOL WINAPI IsValidCodePage(UINT CodePage);
BOOL WINAPI GetCPInfo(UINT CodePage, LPCPINFO lpCPInfo);
BOOL WINAPI GetCPInfoExA(UINT CodePage, DWORD dwFlags, LPCPINFOEXA lpCPInfoEx);
BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
// Takes the page as an argument, where IsDBCSLeadByte is tied to the ANSI code page. Use this form
// for text whose page is known to differ from the machine's.
BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
// The source length counts bytes and the destination length counts wide characters, so sizeof is
// wrong for the second. By the Win32 contract a source length of -1 includes the terminator and a
// destination length of 0 asks for the size: "abc" with -1 and 0 answers 4.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
// The units are reversed here: wide characters in, bytes out. One wide character may need several
// bytes, as an accented e takes two in UTF-8, so size the buffer with a first call rather than
// from cchWideChar. Win32 wants both default-character arguments NULL for CP_UTF7 and CP_UTF8.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);
#define GetCPInfoEx GetCPInfoExA

// ---- locales ------------------------------------------------------------------------------------
#define MAKELANGID(p, s) ((WORD)((((WORD)(s)) << 10) | (WORD)(p)))
// The low ten bits hold the primary language: 1033 is 0x0409, and 0x0409 & 0x3ff gives 0x09,
// LANG_ENGLISH.
#define PRIMARYLANGID(lgid) ((WORD)(lgid)&0x3ff)
// The upper six bits hold the sublanguage: 3073 is 0x0C01, and 0x0C01 >> 10 gives 3,
// SUBLANG_ARABIC_EGYPT.
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)
// The language sits in the low word and the sort order above it. With SORT_DEFAULT, which is 0,
// the locale number equals the language number, which is why 1033 serves as both.
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
// The version starts at bit 20, just above the four bits of the sort id. A sort id over 15 would
// spill into the version.
#define MAKESORTLCID(lgid, srtid, ver) \
    ((DWORD)((MAKELCID(lgid, srtid)) | (((DWORD)((WORD)(ver))) << 20)))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
// The mask keeps out the sort version that MAKESORTLCID places above the sort id.
#define SORTIDFROMLCID(lcid) ((WORD)((((DWORD)(lcid)) >> 16) & 0xf))

// Primary languages, to be joined with a sublanguage through MAKELANGID. The numbers have gaps, so
// they cannot be walked as a range or used as dense table indexes.
#define LANG_NEUTRAL 0x00
#define LANG_ARABIC 0x01
#define LANG_CHINESE 0x04
#define LANG_CZECH 0x05
#define LANG_DANISH 0x06
#define LANG_GERMAN 0x07
#define LANG_GREEK 0x08
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FINNISH 0x0b
#define LANG_FRENCH 0x0c
#define LANG_HEBREW 0x0d
#define LANG_HUNGARIAN 0x0e
#define LANG_ITALIAN 0x10
#define LANG_JAPANESE 0x11
#define LANG_KOREAN 0x12
#define LANG_DUTCH 0x13
#define LANG_NORWEGIAN 0x14
#define LANG_POLISH 0x15
#define LANG_PORTUGUESE 0x16
#define LANG_RUSSIAN 0x19
#define LANG_SWEDISH 0x1d
#define LANG_THAI 0x1e
#define LANG_TURKISH 0x1f

// A sublanguage means something only beside its primary language: 0x02 is the UK under English and
// simplified script under Chinese, where (2 << 10) | 4 gives 2052.
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ARABIC_SAUDI_ARABIA 0x01
#define SUBLANG_ARABIC_EGYPT 0x03
#define SUBLANG_CHINESE_TRADITIONAL 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_GERMAN 0x01
#define SUBLANG_FRENCH 0x01
#define SUBLANG_KOREAN 0x01
#define SUBLANG_SPANISH 0x01

#define SORT_DEFAULT 0x0

// The default identifiers are placeholders rather than languages: this one is 0x0800 and the
// user's is 0x0400. Comparing them with a real number such as 1033 never matches;
// ConvertDefaultLocale is the call that turns a placeholder into a locale.
#define LANG_SYSTEM_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT))
#define LANG_USER_DEFAULT (MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT))
#define LOCALE_SYSTEM_DEFAULT (MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT))
#define LOCALE_USER_DEFAULT (MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT))
#define LOCALE_NEUTRAL (MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), SORT_DEFAULT))

// Choices for the dwFlags argument of IsValidLocale.
#define LCID_INSTALLED 0x00000001
#define LCID_SUPPORTED 0x00000002

// Locale information types.
#define LOCALE_NOUSEROVERRIDE 0x80000000
// This and LOCALE_NOUSEROVERRIDE are modifier bits to be ORed onto one information type; the types
// themselves stay in the low bits, clear of them.
#define LOCALE_USE_CP_ACP 0x40000000
// The types are plain numbers, not bits, and each call takes one. LOCALE_ILANGUAGE |
// LOCALE_SLANGUAGE would make 3, which is LOCALE_SABBREVLANGNAME.
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_SNATIVELANGNAME 0x00000004
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_SABBREVCTRYNAME 0x00000007
#define LOCALE_SNATIVECTRYNAME 0x00000008
#define LOCALE_IDEFAULTLANGUAGE 0x00000009
#define LOCALE_IDEFAULTCOUNTRY 0x0000000A
// This is the locale's OEM code page; LOCALE_IDEFAULTANSICODEPAGE below names the ANSI one.
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_SLIST 0x0000000C
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
// Group sizes as text separated by semicolons, where a closing 0 repeats the last size: "3;0"
// turns 1234567 into 1,234,567.
#define LOCALE_SGROUPING 0x00000010
#define LOCALE_IDIGITS 0x00000011
#define LOCALE_ILZERO 0x00000012
#define LOCALE_INEGNUMBER 0x00001010
#define LOCALE_SNATIVEDIGITS 0x00000013
#define LOCALE_SCURRENCY 0x00000014
#define LOCALE_SINTLSYMBOL 0x00000015
#define LOCALE_SMONDECIMALSEP 0x00000016
#define LOCALE_SMONTHOUSANDSEP 0x00000017
#define LOCALE_SMONGROUPING 0x00000018
#define LOCALE_ICURRDIGITS 0x00000019
#define LOCALE_IINTLCURRDIGITS 0x0000001A
#define LOCALE_ICURRENCY 0x0000001B
#define LOCALE_INEGCURR 0x0000001C
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDATE 0x00000021
#define LOCALE_ILDATE 0x00000022
#define LOCALE_ITIME 0x00000023
#define LOCALE_ITIMEMARKPOSN 0x00001005
#define LOCALE_ICENTURY 0x00000024
#define LOCALE_ITLZERO 0x00000025
#define LOCALE_IDAYLZERO 0x00000026
#define LOCALE_IMONLZERO 0x00000027
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_ICALENDARTYPE 0x00001009
#define LOCALE_IOPTIONALCALENDAR 0x0000100B
// Counts from Monday as 0, unlike wDayOfWeek in SYSTEMTIME, where 0 is Sunday.
#define LOCALE_IFIRSTDAYOFWEEK 0x0000100C
#define LOCALE_IFIRSTWEEKOFYEAR 0x0000100D
// Day 1 is Monday, while SYSTEMTIME counts from Sunday as 0. LOCALE_SDAYNAME1 + (wDayOfWeek + 6) %
// 7 picks the right type: Sunday gives 0x2A + 6 = 0x30, LOCALE_SDAYNAME7.
#define LOCALE_SDAYNAME1 0x0000002A
#define LOCALE_SDAYNAME2 0x0000002B
#define LOCALE_SDAYNAME3 0x0000002C
#define LOCALE_SDAYNAME4 0x0000002D
#define LOCALE_SDAYNAME5 0x0000002E
#define LOCALE_SDAYNAME6 0x0000002F
#define LOCALE_SDAYNAME7 0x00000030
// Same order as the full day names, each exactly 7 higher, so one index serves both runs.
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SABBREVDAYNAME2 0x00000032
#define LOCALE_SABBREVDAYNAME3 0x00000033
#define LOCALE_SABBREVDAYNAME4 0x00000034
#define LOCALE_SABBREVDAYNAME5 0x00000035
#define LOCALE_SABBREVDAYNAME6 0x00000036
#define LOCALE_SABBREVDAYNAME7 0x00000037
// The months run without a gap, so LOCALE_SMONTHNAME1 + wMonth - 1 selects a name: December gives
// 0x38 + 11 = 0x43. The abbreviated names follow 12 higher.
#define LOCALE_SMONTHNAME1 0x00000038
#define LOCALE_SMONTHNAME2 0x00000039
#define LOCALE_SMONTHNAME3 0x0000003A
#define LOCALE_SMONTHNAME4 0x0000003B
#define LOCALE_SMONTHNAME5 0x0000003C
#define LOCALE_SMONTHNAME6 0x0000003D
#define LOCALE_SMONTHNAME7 0x0000003E
#define LOCALE_SMONTHNAME8 0x0000003F
#define LOCALE_SMONTHNAME9 0x00000040
#define LOCALE_SMONTHNAME10 0x00000041
#define LOCALE_SMONTHNAME11 0x00000042
#define LOCALE_SMONTHNAME12 0x00000043
#define LOCALE_SABBREVMONTHNAME1 0x00000044
#define LOCALE_SABBREVMONTHNAME2 0x00000045
#define LOCALE_SABBREVMONTHNAME3 0x00000046
#define LOCALE_SABBREVMONTHNAME4 0x00000047
#define LOCALE_SABBREVMONTHNAME5 0x00000048
#define LOCALE_SABBREVMONTHNAME6 0x00000049
#define LOCALE_SABBREVMONTHNAME7 0x0000004A
#define LOCALE_SABBREVMONTHNAME8 0x0000004B
#define LOCALE_SABBREVMONTHNAME9 0x0000004C
#define LOCALE_SABBREVMONTHNAME10 0x0000004D
#define LOCALE_SABBREVMONTHNAME11 0x0000004E
#define LOCALE_SABBREVMONTHNAME12 0x0000004F
#define LOCALE_SPOSITIVESIGN 0x00000050
#define LOCALE_SNEGATIVESIGN 0x00000051

// The user locale is en-US (1033) unless machine.ini [Machine] Locale names another (decimal, or
// hexadecimal after 0x); tests set it through plat/System.h. Known locales: 1033 (en-US), 2057
// (en-GB), 1037 (Hebrew), 3073 (Arabic, Egypt), 1042 (Korean), 1041 (Japanese), 2052 (Chinese).
LCID WINAPI GetUserDefaultLCID(void);
LANGID WINAPI GetUserDefaultLangID(void);
LCID WINAPI GetSystemDefaultLCID(void);
LANGID WINAPI GetSystemDefaultLangID(void);
LCID WINAPI GetThreadLocale(void);
BOOL WINAPI SetThreadLocale(LCID Locale);
// dwFlags says whether LCID_INSTALLED or LCID_SUPPORTED is being asked about.
BOOL WINAPI IsValidLocale(LCID Locale, DWORD dwFlags);
LCID WINAPI ConvertDefaultLocale(LCID Locale);

// cchData 0 asks for the size (terminator included); too small fails with
// ERROR_INSUFFICIENT_BUFFER; an information type not kept here fails with ERROR_INVALID_FLAGS.
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
// cchData counts wide characters, not bytes; passing sizeof of a WCHAR array would overstate the
// room.
int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
#define GetLocaleInfo GetLocaleInfoA

// ---- date and time formatting -------------------------------------------------------------------
#define DATE_SHORTDATE 0x00000001
// The short and long forms are alternatives, and they choose among the locale's own patterns, so
// they go with a NULL lpFormat.
#define DATE_LONGDATE 0x00000002
#define DATE_USE_ALT_CALENDAR 0x00000004
#define DATE_LTRREADING 0x00000010
#define DATE_RTLREADING 0x00000020
// The time flags reuse the bits of the date flags: TIME_NOSECONDS and DATE_LONGDATE are both 2.
// The compiler cannot catch a flag handed to the wrong call.
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

// A NULL date or time is now (GetLocalTime). cchDate 0 asks for the size (terminator included).
int WINAPI GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat,
                          LPSTR lpDateStr, int cchDate);
int WINAPI GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat,
                          LPWSTR lpDateStr, int cchDate);
// Case matters in a format string: H is the 24-hour and h the 12-hour clock, and m is minutes
// while M in a date format is the month. "HH:mm" turns five past nine into "09:05", which needs a
// cchTime of 6 with the terminator.
int WINAPI GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat,
                          LPSTR lpTimeStr, int cchTime);
int WINAPI GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat,
                          LPWSTR lpTimeStr, int cchTime);
#define GetDateFormat GetDateFormatA
#define GetTimeFormat GetTimeFormatA

// ---- character types
// ------------------------------------------------------------------------------
#define CT_CTYPE1 0x00000001
// Ask for one class per call. The answer's words only make sense with the class that was asked
// for: 0x0001 is C1_UPPER, C2_LEFTTORIGHT or C3_NONSPACING.
#define CT_CTYPE2 0x00000002
#define CT_CTYPE3 0x00000004

// These are bits, and one character usually has several. An 'A' is upper case, alphabetic and a
// hex digit, which alone makes 0x0181, so test with & and not with ==.
#define C1_UPPER 0x0001
#define C1_LOWER 0x0002
#define C1_DIGIT 0x0004
#define C1_SPACE 0x0008
#define C1_PUNCT 0x0010
#define C1_CNTRL 0x0020
#define C1_BLANK 0x0040
#define C1_XDIGIT 0x0080
#define C1_ALPHA 0x0100
#define C1_DEFINED 0x0200

// Unlike the C1 and C3 sets these are single values to compare with ==. C2_EUROPENUMBER is 3,
// which a bit test would take for left-to-right and right-to-left at once.
#define C2_LEFTTORIGHT 0x0001
#define C2_RIGHTTOLEFT 0x0002
#define C2_EUROPENUMBER 0x0003
#define C2_EUROPESEPARATOR 0x0004
#define C2_EUROPETERMINATOR 0x0005
#define C2_ARABICNUMBER 0x0006
#define C2_COMMONSEPARATOR 0x0007
#define C2_BLOCKSEPARATOR 0x0008
#define C2_SEGMENTSEPARATOR 0x0009
#define C2_WHITESPACE 0x000A
#define C2_OTHERNEUTRAL 0x000B
#define C2_NOTAPPLICABLE 0x0000

// Bits again, to be tested with &, though C3_NOTAPPLICABLE is 0 and can only be found by
// comparison.
#define C3_NONSPACING 0x0001
#define C3_DIACRITIC 0x0002
#define C3_VOWELMARK 0x0004
#define C3_SYMBOL 0x0008
#define C3_KATAKANA 0x0010
#define C3_HIRAGANA 0x0020
#define C3_HALFWIDTH 0x0040
#define C3_FULLWIDTH 0x0080
#define C3_IDEOGRAPH 0x0100
#define C3_KASHIDA 0x0200
#define C3_LEXICAL 0x0400
#define C3_HIGHSURROGATE 0x0800
#define C3_LOWSURROGATE 0x1000
#define C3_ALPHA 0x8000
#define C3_NOTAPPLICABLE 0x0000

// The A forms convert through the ANSI code page when the locale is the user's or the system's
// (on a real machine that is their code page), else through the locale's own ANSI code page. A
// length of -1 covers the terminator too; one type is written per character.
BOOL WINAPI GetStringTypeA(LCID Locale, DWORD dwInfoType, LPCSTR lpSrcStr, int cchSrc,
                           LPWORD lpCharType);
// Has no Locale argument, unlike the A form, so the two cannot be swapped by changing the suffix;
// only the Ex pair has matching lists, and only that pair gets a name without a suffix below.
BOOL WINAPI GetStringTypeW(DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, LPWORD lpCharType);
BOOL WINAPI GetStringTypeExA(LCID Locale, DWORD dwInfoType, LPCSTR lpSrcStr, int cchSrc,
                             LPWORD lpCharType);
BOOL WINAPI GetStringTypeExW(LCID Locale, DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc,
                             LPWORD lpCharType);
#define GetStringTypeEx GetStringTypeExA

// ---- folding ------------------------------------------------------------------------------------
#define MAP_FOLDCZONE 0x00000010
// MAP_PRECOMPOSED and MAP_COMPOSITE work in opposite directions and exclude each other.
#define MAP_PRECOMPOSED 0x00000020
#define MAP_COMPOSITE 0x00000040
#define MAP_FOLDDIGITS 0x00000080

// The result can be longer than the source: under MAP_COMPOSITE an accented e becomes a plain e
// and a combining accent. Do not size the destination from cchSrc.
int WINAPI FoldStringW(DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr,
                       int cchDest);
int WINAPI FoldStringA(DWORD dwMapFlags, LPCSTR lpSrcStr, int cchSrc, LPSTR lpDestStr, int cchDest);
#define FoldString FoldStringA

// ---- comparison ---------------------------------------------------------------------------------
// The platform's comparison is ASCII with letters folded to lower case, byte by byte (so '_'
// sorts before letters and '{', '}' after them); the case-sensitive form is plain byte order.
#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define SORT_STRINGSORT 0x00001000
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000
// The results start at 1 because 0 is kept for failure. Subtract CSTR_EQUAL to get the usual
// negative, zero or positive sign, after checking for 0.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// By the order described above, "_" against "A" is CSTR_LESS_THAN with NORM_IGNORECASE, as 0x5F
// comes before 0x61, and CSTR_GREATER_THAN without it, as 0x5F comes after 0x41. A list sorted one
// way must not be searched the other way.
int WINAPI CompareStringA(LCID Locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1,
                          LPCSTR lpString2, int cchCount2);
int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1,
                          LPCWSTR lpString2, int cchCount2);
#define CompareString CompareStringA

int WINAPI lstrlenA(LPCSTR lpString);
int WINAPI lstrlenW(LPCWSTR lpString);
// The copying and appending calls without a length take no buffer size, so the caller must have
// made room for the whole result and its terminator.
LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
LPWSTR WINAPI lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2);
// iMaxLength includes the terminator: 4 copies "abc" out of "abcdef".
LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);
LPWSTR WINAPI lstrcatW(LPWSTR lpString1, LPCWSTR lpString2);
// These answer with a negative, zero or positive number, not with the CSTR_ values of
// CompareString.
int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
#define lstrlen lstrlenA
#define lstrcpy lstrcpyA
#define lstrcpyn lstrcpynA
#define lstrcat lstrcatA
#define lstrcmp lstrcmpA
#define lstrcmpi lstrcmpiA

// ---- character case and classification (ANSI forms in the ANSI code page)
// --------------------------
BOOL WINAPI IsCharAlphaA(CHAR ch);
BOOL WINAPI IsCharAlphaW(WCHAR ch);
BOOL WINAPI IsCharAlphaNumericA(CHAR ch);
BOOL WINAPI IsCharAlphaNumericW(WCHAR ch);
BOOL WINAPI IsCharUpperA(CHAR ch);
BOOL WINAPI IsCharUpperW(WCHAR ch);
BOOL WINAPI IsCharLowerA(CHAR ch);
BOOL WINAPI IsCharLowerW(WCHAR ch);
// A pointer whose high bits are zero carries one character in its low word, and the answer is
// the converted character in the same form; any other pointer is a string converted in place.
LPSTR WINAPI CharUpperA(LPSTR lpsz);
LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
LPSTR WINAPI CharLowerA(LPSTR lpsz);
LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
// The Buff forms go by the count, not by a terminator, so they suit text that is not terminated,
// and cchLength must not exceed the buffer.
DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength);
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength);
DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
// Steps over a whole character, which in a double-byte page such as 932 may be two bytes. Adding 1
// to the pointer could land on a trail byte, and a trail byte can equal the backslash.
LPSTR WINAPI CharNextA(LPCSTR lpsz);
LPWSTR WINAPI CharNextW(LPCWSTR lpsz);
// Needs the start of the string because a byte seen from behind may be a trail byte or a character
// of its own; only what comes before it can tell.
LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
LPWSTR WINAPI CharPrevW(LPCWSTR lpszStart, LPCWSTR lpszCurrent);
LPSTR WINAPI CharNextExA(WORD CodePage, LPCSTR lpCurrentChar, DWORD dwFlags);
LPSTR WINAPI CharPrevExA(WORD CodePage, LPCSTR lpStart, LPCSTR lpCurrentChar, DWORD dwFlags);
// The names without a suffix always mean the ANSI forms here; wide callers must write the W
// themselves.
#define IsCharAlpha IsCharAlphaA
#define IsCharAlphaNumeric IsCharAlphaNumericA
#define IsCharUpper IsCharUpperA
#define IsCharLower IsCharLowerA
#define CharUpper CharUpperA
#define CharLower CharLowerA
#define CharUpperBuff CharUpperBuffA
#define CharLowerBuff CharLowerBuffA
#define CharNext CharNextA
#define CharPrev CharPrevA
