// The printf engine with the Windows run time's rules, the one behind _vsnprintf, wsprintf,
// FormatMessage's inserts and the framework's Format. Each conversion is parsed here and handed
// to the C library one at a time, so that the argument types follow Windows (long is 32 bits,
// %I64 is 64 bits, %S is a WCHAR string) rather than the Linux ABI.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "plat/CodePage.h"
#include "plat/Printf.h"
#include "text/Text.h"

namespace plat::text {
namespace {

// The format must hold exactly one conversion whose length modifier fits the type of value. It is
// built at run time, so the compiler can't check the match.
std::string Format1(const std::string& format, auto value) {
    char small[128];
    int n = std::snprintf(small, sizeof small, format.c_str(), value);
    if (n < 0)
        return {};
    // The length excludes the terminator, so 127 characters still fit in small, while 128 need the
    // second pass with n + 1 bytes.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, n);
    std::string big(n + 1, '\0');
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    big.resize(n);
    return big;
}

// A precision bounds what is read: the text need not be terminated within it.
std::u16string_view WideView(const void* p, int precision) {
    auto s = static_cast<const char16_t*>(p);
    size_t n = 0;
    // The limit is tested before s[n] is read: with a precision of 3 the fourth unit is never
    // touched. A negative precision means no limit.
    while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n])
        ++n;
    return {s, n};
}

std::string_view NarrowView(const void* p, int precision) {
    auto s = static_cast<const char*>(p);
    return {s, precision < 0 ? std::strlen(s) : ::strnlen(s, static_cast<size_t>(precision))};
}

}  // namespace

std::string FormatPrintf(std::string_view format, ArgReader& args) {
    std::string out;
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // The position of the percent sign is kept so that an unfinished or unknown conversion can
        // be copied out as written.
        const size_t start = i++;
        if (i < n && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags, width, precision;
        while (i < n && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            flags += format[i++];
        if (i < n && format[i] == '*') {
            // Arguments are taken in the order width, precision, value. Changing that order would
            // hand each of them the wrong argument.
            int w = args.Int32();
            // A negative width means left alignment: -8 becomes the flag '-' and width 8. INT_MIN
            // has no positive counterpart, so INT_MAX replaces it.
            if (w < 0) {
                flags += '-';
                w = w == INT_MIN ? INT_MAX : -w;
            }
            width = std::to_string(w);
            ++i;
        } else {
            while (i < n && format[i] >= '0' && format[i] <= '9')
                width += format[i++];
        }
        bool hasPrecision = false;
        if (i < n && format[i] == '.') {
            hasPrecision = true;
            ++i;
            if (i < n && format[i] == '*') {
                int p = args.Int32();
                // A negative precision from an argument counts as none given. A bare "." differs:
                // hasPrecision stays true with no digits, which means 0.
                precision = p < 0 ? "" : std::to_string(p);
                hasPrecision = p >= 0;
                ++i;
            } else {
                while (i < n && format[i] >= '0' && format[i] <= '9')
                    precision += format[i++];
            }
        }
        // Size prefixes, in Windows' sense.
        enum Size {
            Default,
            Short,
            Char,
            Long32,
            Long64,
            Pointer,
            LongDouble,
            Wide,
            Narrow
        } size = Default;
        // The three-character forms must be tried before the single 'I' below, which would
        // otherwise take the first letter and leave "64" to be read as the conversion. At the end
        // of the format, substr merely returns less.
        if (format.substr(i, 3) == "I64") {
            size = Long64;
            i += 3;
        } else if (format.substr(i, 3) == "I32") {
            size = Long32;
            i += 3;
        } else if (i < n) {
            switch (format[i]) {
                case 'I':
                case 'z':
                case 't':
                case 'j':
                    // The integer conversions read this size as 64 bits.
                    size = Pointer;
                    ++i;
                    break;
                case 'L':
                    size = LongDouble;
                    ++i;
                    break;
                case 'q':
                    size = Long64;
                    ++i;
                    break;
                case 'w':
                    size = Wide;
                    ++i;
                    break;
                case 'h':
                    ++i;
                    size = Short;
                    if (i < n && format[i] == 'h') {
                        size = Char;
                        ++i;
                    }
                    break;
                case 'l':
                    ++i;
                    // One l stays at 32 bits, as long is on Windows; only a second one makes it
                    // 64.
                    size = Long32;
                    if (i < n && format[i] == 'l') {
                        size = Long64;
                        ++i;
                    }
                    break;
            }
        }
        // The format ended before its conversion letter, so the piece from the percent sign on is
        // printed as it stands.
        if (i >= n) {
            out.append(format.substr(start));
            break;
        }
        const char conv = format[i++];
        // The size prefix is left out, since each case adds the C library's own: "%-8.3I64d" is
        // passed on as "%-8.3lld".
        std::string head = "%" + flags + width + (hasPrecision ? "." + precision : "");
        switch (conv) {
            case 'd':
            case 'i': {
                long long v;
                // Small sizes arrive as a full int and are cut here, so %hd of 0x12345 prints 9029
                // (0x2345). Everything is then widened to long long to match the "lld" below.
                if (size == Long64 || size == Pointer)
                    v = args.Int64();
                else if (size == Short)
                    v = static_cast<short>(args.Int32());
                else if (size == Char)
                    v = static_cast<signed char>(args.Int32());
                else
                    v = args.Int32();
                out += Format1(head + "lld", v);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                // The 32-bit value goes through uint32_t before it is widened, which prevents sign
                // extension: %x of -1 prints ffffffff, not sixteen f's.
                unsigned long long v;
                if (size == Long64 || size == Pointer)
                    v = static_cast<uint64_t>(args.Int64());
                else if (size == Short)
                    v = static_cast<unsigned short>(args.Int32());
                else if (size == Char)
                    v = static_cast<unsigned char>(args.Int32());
                else
                    v = static_cast<uint32_t>(args.Int32());
                out += Format1(head + "ll" + conv, v);
                break;
            }
            case 'c':
            case 'C': {
                int v = args.Int32();
                // %c is narrow and %C wide unless a prefix says otherwise: l or w makes either
                // wide, and h makes %C narrow.
                bool wide = size == Wide || size == Long32 || (conv == 'C' && size != Short);
                std::string ch = wide ? WideToAnsi(std::u16string(1, static_cast<char16_t>(v)))
                                      : std::string(1, static_cast<char>(v));
                if (ch.size() == 1)  // a NUL character is written too, as %c does
                    out += Format1(head + "c", static_cast<int>(static_cast<unsigned char>(ch[0])));
                else
                    out += Format1(head + "s", ch.c_str());
                break;
            }
            case 's':
            case 'S': {
                const void* p = args.Pointer();
                bool wide = size == Wide || size == Long32 || (conv == 'S' && size != Short);
                // -1 means no limit, while a bare "." gives 0 and so an empty text. The loop below
                // stops at INT_MAX instead of overflowing on a long row of digits.
                int limit = hasPrecision ? 0 : -1;
                for (char d : precision)
                    limit = limit < INT_MAX / 10 ? limit * 10 + (d - '0') : INT_MAX;
                std::string text;
                // The replacement still goes through width and precision, so "%.3s" of a null
                // pointer prints "(nu".
                if (!p)
                    text = "(null)";
                else if (wide)
                    text = WideToAnsi(WideView(p, limit));
                else
                    text = NarrowView(p, limit);
                out += Format1(head + "s", text.c_str());
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                // Only L changes the argument type; other prefixes such as the l in %lf are
                // dropped and a double is read.
                if (size == LongDouble)
                    out += Format1(head + "L" + conv, args.LongDouble());
                else
                    out += Format1(head + conv, args.Double());
                break;
            case 'p': {  // all digits of a pointer; flags and width as given
                auto v = reinterpret_cast<uintptr_t>(args.Pointer());
                // The precision is set to two digits per byte, in place of one given in the
                // format, so with 8-byte pointers 0x1234 prints as 0000000000001234.
                out += Format1("%" + flags + width + "." + std::to_string(2 * sizeof(void*)) + "llX",
                               static_cast<unsigned long long>(v));
                break;
            }
            case 'n':
                // The argument is still taken, so that the conversions after it get their own.
                args.Pointer();  // counts are not written back: a format string is no way to poke
                                 // memory
                break;
            default:  // not a conversion: the text stands as written
                // No value is taken for an unknown letter, though a '*' before it has already used
                // its argument.
                out.append(format.substr(start, i - start));
                break;
        }
    }
    return out;
}

}  // namespace plat::text

namespace plat {

std::string FormatPrintfV(const char* format, va_list args) {
    // A null format gives an empty string, and no argument is read.
    if (!format)
        return {};
    text::VaArgReader reader(args);
    return text::FormatPrintf(format, reader);
}

}  // namespace plat
