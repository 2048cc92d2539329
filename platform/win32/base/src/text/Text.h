// Internals shared by the text and system areas: code-page tables, character types, locales and
// the printf engine.
#pragma once
#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace plat::text {

inline constexpr char16_t kNoChar = 0xFFFF;   // a byte or pair without a character
inline constexpr uint16_t kNoBytes = 0xFFFF;  // a character without bytes in the page

struct CodePageTable {
    UINT codePage = 0;
    bool doubleByte = false;
    char16_t unicodeDefault = u'?';      // what an undecodable sequence becomes
    std::array<char16_t, 256> single{};  // kNoChar for lead bytes
    std::array<bool, 256> lead{};
    std::vector<char16_t> pairs;     // lead << 8 | trail -> character (double-byte pages)
    std::vector<uint16_t> fromWide;  // character -> byte, or lead << 8 | trail, or kNoBytes;
                                     // includes the page's best-fit (one-way) entries
    std::array<uint8_t, 256> upper{};
    std::array<uint8_t, 256> lower{};

    // The character of a byte or pair code as fromWide holds it.
    char16_t Decode(uint16_t code) const {
        return code < 0x100 && !lead[code] ? single[code] : (doubleByte ? pairs[code] : kNoChar);
    }
    // The character round-trips through the page.
    bool Exact(char16_t c) const { return fromWide[c] != kNoBytes && Decode(fromWide[c]) == c; }
};

// CP_ACP and CP_THREAD_ACP become the ANSI code page, CP_OEMCP 437.
UINT ResolveCodePage(UINT codePage);
// The table of a resolved page, nullptr for UTF-8 and pages without a table.
const CodePageTable* FindTable(UINT codePage);
const CodePageTable& AnsiTable();

struct Decoded {
    char16_t ch;  // kNoChar when the sequence is not valid in the page
    int used;     // bytes taken
};
Decoded DecodeOne(const CodePageTable& t, const unsigned char* p, size_t n);
// Bytes of a character with the page's best fit (table fallbacks, then the compatibility
// decomposition without its marks); kNoBytes when none.
uint16_t BestFit(const CodePageTable& t, char16_t c);

std::u16string Utf8Decode(std::string_view utf8, bool* invalid);
std::string Utf8Encode(std::u16string_view text, bool* invalid);

// Character types of one UTF-16 unit.
WORD CharType1(char16_t c);
WORD CharType2(char16_t c);
WORD CharType3(char16_t c);
bool IsNonSpacingMark(char16_t c);

// Locales: 0 when the locale is not known.
LCID ResolveLocale(LCID locale);
// The code page an A function of the locale converts through (see GetStringTypeA).
UINT CodePageForLocale(LCID locale, DWORD flags);

// printf with the Windows run time's rules: %I64, %I32 and %I size prefixes, l as 32 bits,
// %S/%ls/%ws and %C/%lc/%wc for WCHAR text, %p as upper-case hexadecimal; %n writes nothing.
class ArgReader {
public:
    virtual ~ArgReader() = default;
    virtual int32_t Int32() = 0;
    virtual int64_t Int64() = 0;
    virtual double Double() = 0;
    virtual long double LongDouble() = 0;
    virtual const void* Pointer() = 0;
};
class VaArgReader : public ArgReader {
public:
    explicit VaArgReader(va_list args) { va_copy(args_, args); }
    ~VaArgReader() override { va_end(args_); }
    int32_t Int32() override { return va_arg(args_, int32_t); }
    int64_t Int64() override { return va_arg(args_, int64_t); }
    double Double() override { return va_arg(args_, double); }
    long double LongDouble() override { return va_arg(args_, long double); }
    const void* Pointer() override { return va_arg(args_, const void*); }

private:
    va_list args_;
};
std::string FormatPrintf(std::string_view format, ArgReader& args);

}  // namespace plat::text
