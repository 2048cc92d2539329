// The code pages scripts may be written in. Text is converted through the platform's own
// code-page functions, so a script's string becomes what the program itself makes of the bytes.
#pragma once
#include <string>
#include <string_view>

namespace rc {

constexpr int kDefaultCodePage = 1252;

// 1252, 1255, 1256 and 65001 (UTF-8): the single-byte pages, whose strings may be cut anywhere
// by escapes, and UTF-8.
bool IsKnownCodePage(int codePage);

// Appends the 16-bit characters of bytes in the code page; page 0 keeps each byte as its own
// unit. Answers false on malformed UTF-8.
bool AppendWide(std::u16string& out, std::string_view bytes, int codePage);

}  // namespace rc
