// printf and message inserts with the platform's rules (not the C library's: "l" is 32 bits,
// "%S" is a 16-bit string), so that formats written for the platform give the same text here.
#include "Format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "plat/CodePage.h"
#include "windef.h"

namespace plat::mfc {
namespace {

// Where a conversion takes its argument from: a va_list, or one value fetched beforehand.
class ArgSource {
public:
    virtual ~ArgSource() = default;
    // With a va_list behind it, each call uses up one argument. A conversion must therefore call
    // the method matching its type exactly once, in the order of the format.
    virtual int Int() = 0;
    virtual long long LongLong() = 0;
    virtual intptr_t IntPtr() = 0;
    virtual double Double() = 0;
    virtual const void* Pointer() = 0;
};

class VaSource final : public ArgSource {
public:
    explicit VaSource(va_list& args) : args_(args) {}
    int Int() override { return va_arg(args_, int); }
    long long LongLong() override { return va_arg(args_, long long); }
    intptr_t IntPtr() override { return va_arg(args_, intptr_t); }
    double Double() override { return va_arg(args_, double); }
    const void* Pointer() override { return va_arg(args_, const void*); }

private:
    // Held by reference so that each fetch moves the caller's list forward; the list must outlive
    // this object.
    va_list& args_;
};

// One argument of a message insert, fetched in order before the text is built.
struct StoredArg {
    // The default kind matters for numbers that no insert uses: they are still fetched, as
    // pointers, to reach the arguments after them.
    enum Kind { kInt, kLongLong, kIntPtr, kDouble, kPointer } kind = kPointer;
    long long i = 0;
    double d = 0;
    const void* p = nullptr;
};

// Gives the same stored value however often it is asked, so one argument can serve several
// inserts. When the conversion wants another type than was fetched, the value is converted.
class StoredSource final : public ArgSource {
public:
    explicit StoredSource(const StoredArg& arg) : arg_(arg) {}
    int Int() override { return static_cast<int>(Integer()); }
    long long LongLong() override { return Integer(); }
    intptr_t IntPtr() override { return static_cast<intptr_t>(Integer()); }
    double Double() override { return arg_.kind == StoredArg::kDouble ? arg_.d : 0.0; }
    const void* Pointer() override {
        return arg_.kind == StoredArg::kPointer ? arg_.p : reinterpret_cast<const void*>(Integer());
    }

private:
    long long Integer() const {
        if (arg_.kind == StoredArg::kPointer)
            return static_cast<long long>(reinterpret_cast<intptr_t>(arg_.p));
        if (arg_.kind == StoredArg::kDouble)
            return static_cast<long long>(arg_.d);
        return arg_.i;
    }
    const StoredArg& arg_;
};

// kLong32 is kept apart from kNone because it makes strings and characters wide; for integers both
// read an int. kLongDouble has no case of its own, and floating conversions always fetch a double.
enum class Size { kNone, kShort, kChar, kLong32, kLong64, kPtr, kLongDouble, kWide };

struct Conversion {
    std::string flags;
    // For width and precision, -1 means not given. A precision of 0 is different: it prints no
    // characters of a string.
    int width = -1;
    int precision = -1;
    Size size = Size::kNone;
    char conv = 0;
};

int ParseNumber(const char*& p) {
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits past the limit are read but ignored, so the result never exceeds 999,999,999 and
        // fits an int: "12345678901" gives 123456789. With no digits the result is 0, which is
        // what a lone "." means as a precision.
        if (n < 100000000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int>(n);
}

// Parses flags, width, precision, size and conversion after the '%'. Stars take their values
// from the source. Answers false when the text ends inside a conversion.
bool ParseConversion(const char*& p, Conversion& conv, ArgSource* stars) {
    // The test of *p is needed because strchr also finds the terminating zero and would run past
    // the end of the text.
    while (*p && std::strchr("-+ #0", *p))
        conv.flags += *p++;
    if (*p == '*') {
        ++p;
        // Message inserts pass no source, so a star there counts as 0 and takes no argument.
        int w = stars ? stars->Int() : 0;
        // A negative star width means left alignment: -8 becomes the '-' flag and width 8. The
        // smallest int has no positive counterpart, so it is replaced by the largest.
        if (w < 0) {
            conv.flags += '-';
            w = w == INT32_MIN ? INT32_MAX : -w;
        }
        conv.width = w;
    } else if (*p >= '0' && *p <= '9') {
        conv.width = ParseNumber(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++p;
            int prec = stars ? stars->Int() : 0;
            // A negative star precision counts as not given.
            conv.precision = prec < 0 ? -1 : prec;
        } else {
            conv.precision = ParseNumber(p);
        }
    }
    switch (*p) {
    case 'h':
        ++p;
        conv.size = Size::kShort;
        if (*p == 'h') {
            ++p;
            conv.size = Size::kChar;
        }
        break;
    case 'l':
        ++p;
        conv.size = Size::kLong32;
        if (*p == 'l') {
            ++p;
            conv.size = Size::kLong64;
        }
        break;
    case 'L':
        ++p;
        conv.size = Size::kLongDouble;
        break;
    case 'q':
        ++p;
        conv.size = Size::kLong64;
        break;
    case 'w':
        ++p;
        conv.size = Size::kWide;
        break;
    case 'z':
    case 'j':
    case 't':
        ++p;
        conv.size = Size::kPtr;
        break;
    case 'I':
        // "I64" and "I32" are sizes of their own, while "I" before anything else is pointer sized,
        // as in "%Id". The comparisons stop at the first mismatch, so they do not read past the
        // end of the text.
        if (p[1] == '6' && p[2] == '4') {
            p += 3;
            conv.size = Size::kLong64;
        } else if (p[1] == '3' && p[2] == '2') {
            p += 3;
            conv.size = Size::kLong32;
        } else {
            ++p;
            conv.size = Size::kPtr;
        }
        break;
    default:
        break;
    }
    if (!*p)
        return false;
    conv.conv = *p++;
    return true;
}

// Used for text, characters and pointers, where only the '-' flag counts: "ab" in width 5 gets
// three spaces before it, or after it with '-'. Text longer than the width is not cut.
void Pad(std::string& out, std::string_view text, const Conversion& conv) {
    size_t width = conv.width > 0 ? static_cast<size_t>(conv.width) : 0;
    bool left = conv.flags.find('-') != std::string::npos;
    if (!left && text.size() < width)
        out.append(width - text.size(), ' ');
    out.append(text);
    if (left && text.size() < width)
        out.append(width - text.size(), ' ');
}

// The C library formats one number; the conversion is rebuilt without the platform's sizes.
template <class T>
void Number(std::string& out, const Conversion& conv, const char* length, T value) {
    // The length given must match the type of value, since snprintf trusts the format. Integers
    // arrive widened to 64 bits with "ll", so the platform's "%08lX" becomes "%08llX".
    std::string f = "%" + conv.flags;
    if (conv.width >= 0)
        f += std::to_string(conv.width);
    if (conv.precision >= 0)
        f += "." + std::to_string(conv.precision);
    f += length;
    f += conv.conv;
    char small[128];
    int n = std::snprintf(small, sizeof small, f.c_str(), value);
    if (n < 0)
        return;
    // n leaves out the terminating zero, so a result of exactly 128 characters does not fit.
    // Longer ones, such as "%.200f", are formatted a second time into a string of the right size.
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), f.c_str(), value);
    big.resize(static_cast<size_t>(n));
    out += big;
}

// 'S' and 'C' are wide unless marked with 'h'; the small letters are wide only with 'l' or 'w'.
bool IsWideString(const Conversion& conv) {
    if (conv.conv == 'S' || conv.conv == 'C')
        return conv.size != Size::kShort;
    return conv.size == Size::kLong32 || conv.size == Size::kWide;
}

void Render(std::string& out, const Conversion& conv, ArgSource& src) {
    switch (conv.conv) {
    case 'd':
    case 'i': {
        // Narrow sizes are cut to their type before widening, so the sign comes out right: "%hd"
        // of 65535 prints -1.
        long long v;
        switch (conv.size) {
        case Size::kShort: v = static_cast<short>(src.Int()); break;
        case Size::kChar: v = static_cast<signed char>(src.Int()); break;
        case Size::kLong64: v = src.LongLong(); break;
        case Size::kPtr: v = src.IntPtr(); break;
        default: v = src.Int(); break;
        }
        Number(out, conv, "ll", v);
        break;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
        // Going through the unsigned type of the right size fills the upper bits with zeros: "%x"
        // of -1 prints ffffffff rather than sixteen digits.
        unsigned long long v;
        switch (conv.size) {
        case Size::kShort: v = static_cast<unsigned short>(src.Int()); break;
        case Size::kChar: v = static_cast<unsigned char>(src.Int()); break;
        case Size::kLong64: v = static_cast<unsigned long long>(src.LongLong()); break;
        case Size::kPtr: v = static_cast<uintptr_t>(src.IntPtr()); break;
        default: v = static_cast<unsigned int>(src.Int()); break;
        }
        Number(out, conv, "ll", v);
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
        Number(out, conv, "", src.Double());
        break;
    case 'c':
    case 'C': {
        // Characters arrive as int through the default promotions of variadic calls.
        int v = src.Int();
        std::string text;
        if (IsWideString(conv)) {
            char16_t w = static_cast<char16_t>(v);
            text = plat::WideToAnsi(std::u16string_view(&w, 1));
        } else {
            text.assign(1, static_cast<char>(v));
        }
        Pad(out, text, conv);
        break;
    }
    case 's':
    case 'S': {
        const void* v = src.Pointer();
        std::string text;
        if (!v) {
            text = "(null)";
        } else if (IsWideString(conv)) {
            const auto* w = static_cast<const char16_t*>(v);
            size_t n = 0;
            while (w[n] && (conv.precision < 0 || n < static_cast<size_t>(conv.precision)))
                ++n;
            text = plat::WideToAnsi(std::u16string_view(w, n));
        } else {
            const char* s = static_cast<const char*>(v);
            // strnlen looks no further than the precision, so a narrow string given with one need
            // not be zero terminated.
            size_t n = conv.precision < 0 ? std::strlen(s)
                                          : ::strnlen(s, static_cast<size_t>(conv.precision));
            text.assign(s, n);
        }
        // The precision also limits the bytes after conversion, which can outnumber the 16-bit
        // units read. It cuts "(null)" too: "%.3s" with a null pointer gives "(nu".
        if (conv.precision >= 0 && text.size() > static_cast<size_t>(conv.precision))
            text.resize(static_cast<size_t>(conv.precision));
        Pad(out, text, conv);
        break;
    }
    case 'p': {
        char buf[32];
        // Two digits for each byte of a pointer, zero filled and without a "0x": with 8-byte
        // pointers 0x1234 prints as 0000000000001234.
        std::snprintf(buf, sizeof buf, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(src.Pointer())));
        Pad(out, buf, conv);
        break;
    }
    // The argument is still taken, so that the conversions after it get their own.
    case 'n':
        (void)src.Pointer();  // never written through
        break;
    default:
        // An unknown conversion prints only its letter and takes no argument: "%y" gives "y".
        out += conv.conv;
        break;
    }
}

// What a message insert's conversion takes from the argument list.
StoredArg::Kind KindOf(const Conversion& conv) {
    // The kinds must agree with what Render fetches for each conversion. A difference would shift
    // every argument after it in FormatMessageV.
    switch (conv.conv) {
    case 'd':
    case 'i':
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        if (conv.size == Size::kLong64)
            return StoredArg::kLongLong;
        return conv.size == Size::kPtr ? StoredArg::kIntPtr : StoredArg::kInt;
    case 'c':
    case 'C':
        return StoredArg::kInt;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        return StoredArg::kDouble;
    // Covers strings, "%p" and "%n", and also unknown conversions, whose argument is passed over
    // as a pointer.
    default:
        return StoredArg::kPointer;
    }
}

}  // namespace

std::string FormatV(const char* format, va_list args) {
    std::string out;
    if (!format)
        return out;
    va_list ap;
    // Reading from a copy leaves the caller's list where it was.
    va_copy(ap, args);
    VaSource src(ap);
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* q = std::strchr(p, '%');
            if (!q)
                q = p + std::strlen(p);
            out.append(p, q);
            p = q;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        Conversion conv;
        if (!ParseConversion(p, conv, &src)) {
            // An incomplete conversion at the end of the text is printed as written: "abc%5" stays
            // "abc%5".
            out += start;
            break;
        }
        Render(out, conv, src);
    }
    va_end(ap);
    return out;
}

// Scans the format twice with one fetch between. Arguments must be read in the order of their
// numbers, but the text may use them in another order or more than once, so the types have to be
// known before the first is read.
std::string FormatMessageV(const char* format, va_list args) {
    std::string out;
    if (!format)
        return out;
    struct Insert {
        const char* at;      // the '%'
        const char* next;    // after the insert
        int index;           // 1..99
        std::string conv;    // printf conversion without '%' ("s" by default)
    };
    // First the inserts, so that the arguments can be fetched in order with their types.
    std::vector<Insert> inserts;
    int maxIndex = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        const char* at = p;
        if (p[1] >= '1' && p[1] <= '9') {
            int index = p[1] - '0';
            p += 2;
            // At most two digits belong to the number: "%123" is insert 12 followed by a "3".
            if (*p >= '0' && *p <= '9')
                index = index * 10 + (*p++ - '0');
            std::string conv = "s";
            if (*p == '!') {
                const char* end = std::strchr(p + 1, '!');
                // Without a closing '!' the insert stays a plain string and the '!' is printed as
                // text.
                if (end) {
                    conv.assign(p + 1, end);
                    p = end + 1;
                }
            }
            inserts.push_back({at, p, index, conv});
            if (index > maxIndex)
                maxIndex = index;
            // Steps back one because the loop moves forward again; otherwise an insert directly
            // after this one would be missed.
            --p;
        } else if (p[1]) {
            // Skips the escaped character, so that in "%%1" the second '%' does not begin an
            // insert.
            ++p;
        }
    }
    // Slot 0 is unused, so that an insert's number is its index.
    std::vector<StoredArg> values(static_cast<size_t>(maxIndex) + 1);
    for (const Insert& ins : inserts) {
        Conversion conv;
        const char* s = ins.conv.c_str();
        // When several inserts share a number, the last one in the text decides how the argument
        // is fetched.
        if (ParseConversion(s, conv, nullptr))
            values[static_cast<size_t>(ins.index)].kind = KindOf(conv);
    }
    va_list ap;
    va_copy(ap, args);
    // Runs through every number up to the highest, including those missing from the text: "%3"
    // alone still takes arguments 1 and 2.
    for (int i = 1; i <= maxIndex; ++i) {
        StoredArg& v = values[static_cast<size_t>(i)];
        switch (v.kind) {
        case StoredArg::kInt: v.i = va_arg(ap, int); break;
        case StoredArg::kLongLong: v.i = va_arg(ap, long long); break;
        case StoredArg::kIntPtr: v.i = va_arg(ap, intptr_t); break;
        case StoredArg::kDouble: v.d = va_arg(ap, double); break;
        case StoredArg::kPointer: v.p = va_arg(ap, const void*); break;
        }
    }
    va_end(ap);

    size_t next = 0;
    for (const char* p = format; *p;) {
        // The inserts were collected in text order, so one index moving forward is enough to match
        // them.
        if (next < inserts.size() && inserts[next].at == p) {
            const Insert& ins = inserts[next++];
            Conversion conv;
            const char* s = ins.conv.c_str();
            // An empty "%1!!" does not parse and prints nothing, although its argument has been
            // fetched.
            if (ParseConversion(s, conv, nullptr)) {
                StoredSource src(values[static_cast<size_t>(ins.index)]);
                Render(out, conv, src);
            }
            p = ins.next;
            continue;
        }
        if (*p != '%') {
            out += *p++;
            continue;
        }
        char c = p[1];
        // Inserts after "%0" are not printed, but the first scan has already counted them, so
        // their arguments are expected.
        if (c == '0')
            break;
        if (c == 'n')
            out += "\r\n";
        else if (c == 't')
            out += '\t';
        else if (c == 'r')
            out += '\r';
        else if (c)
            out += c;
        // A single '%' at the end of the text is dropped, and the step of 1 keeps p from passing
        // the terminator.
        p += c ? 2 : 1;
    }
    return out;
}

std::string FormatInserts(const char* format, const char* const* inserts, int count) {
    std::string out;
    // Only one digit is read, so "%10" is the first insert followed by "0". Inserted text is not
    // scanned again, and a '%' without a digit from 1 to 9 is copied as it stands.
    for (const char* p = format; p && *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int i = p[1] - '1';
            // A number beyond the table or a null entry puts in nothing, and the two characters
            // are still removed.
            if (i < count && inserts[i])
                out += inserts[i];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace plat::mfc
