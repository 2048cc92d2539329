// The emulated ANSI code page and the conversions at the Linux boundary (file names, fonts, the
// display), which speak UTF-8.
#pragma once
#include <string>
#include <string_view>
#include "../windef.h"

namespace plat {

// 1252 by default; 1255 and 1256 can be chosen (also through $KAVLO_ACP for child processes).
UINT AnsiCodePage();
void SetAnsiCodePage(UINT codePage);

std::u16string AnsiToWide(std::string_view text, UINT codePage = 0);  // 0: the ANSI code page
std::string WideToAnsi(std::u16string_view text, UINT codePage = 0);   // unmapped: '?'
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
std::string WideToUtf8(std::u16string_view text);
std::u16string Utf8ToWide(std::string_view utf8);

// Upper and lower case of an ANSI string in the ANSI code page (letters outside ASCII included).
std::string AnsiUpper(std::string_view text);
std::string AnsiLower(std::string_view text);

}  // namespace plat
