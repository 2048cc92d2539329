// The emulated ANSI code page and the conversions at the Linux boundary (file names, fonts, the
// display), which speak UTF-8.
#pragma once
#include <string>
#include <string_view>
#include "../windef.h"

namespace plat {

// 1252 by default; 1255 and 1256 can be chosen (932 and 936 work too). Decided at first use from
// $KAVLO_ACP, else machine.ini [Machine] CodePage, and again after a change of machine root unless
// SetAnsiCodePage chose it. A page that cannot be the ANSI page is refused with a trace.
UINT AnsiCodePage();
void SetAnsiCodePage(UINT codePage);
// Forgets SetAnsiCodePage: the next use reads $KAVLO_ACP and machine.ini again.
void ResetAnsiCodePage();

// Pages with conversion tables (437, 1252, 1255, 1256, 932, 936) and UTF-8 (65001).
bool IsKnownCodePage(UINT codePage);
// Lead byte of a double-byte character in the page (0: the ANSI code page).
bool IsLeadByte(unsigned char byte, UINT codePage = 0);

std::u16string AnsiToWide(std::string_view text, UINT codePage = 0);  // 0: the ANSI code page
std::string WideToAnsi(std::u16string_view text, UINT codePage = 0);  // unmapped: '?'
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view utf8);

// Upper and lower case of an ANSI string in the ANSI code page (letters outside ASCII included;
// double-byte characters are left as they are).
std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);
// The same for one single-byte character; a byte without a case partner in the page is unchanged.
unsigned char AnsiUpperByte(unsigned char byte);
unsigned char AnsiLowerByte(unsigned char byte);

}  // namespace plat
