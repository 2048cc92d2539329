// The ANSI code pages scripts may be written in, converted to 16-bit characters by the compiler's
// own tables (the compiler runs at build time and uses nothing of the platform layer).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rc {

constexpr int kDefaultCodePage = 1252;

// 1252, 1255, 1256 and 65001 (UTF-8) are known.
bool IsKnownCodePage(int codePage);

// One byte of a single-byte code page as a 16-bit character.
char16_t ByteToWide(uint8_t byte, int codePage);

// Appends the 16-bit characters of bytes in the code page; answers false on malformed UTF-8.
bool AppendWide(std::u16string& out, std::string_view bytes, int codePage);

}  // namespace rc
