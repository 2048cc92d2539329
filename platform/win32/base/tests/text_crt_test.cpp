/*
 * Checks the Windows C run-time text functions: path splitting and joining, bounded formatting,
 * number conversion, and the narrow, multibyte and wide string calls. Expected values are spelled
 * out, often byte by byte, because results hang on fixed buffer sizes, a 32-bit long and the ANSI
 * code page. The double-byte tests set page 932 through AnsiPage before their first call, and its
 * destructor resets the page for the next test. Parts gives the path tests output buffers with
 * guard bytes, so a write past a limit shows as a failed comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kavlo/TempRoot.h"
#include "mbstring.h"
#include "plat/CodePage.h"
#include "tchar.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

// Holds the page for a scope. It must be a named local: a temporary would reset the page at the
// end of its own statement.
struct AnsiPage {
    explicit AnsiPage(UINT cp) { plat::SetAnsiCodePage(cp); }
    ~AnsiPage() { plat::ResetAnsiCodePage(); }
};

class Crt : public ::testing::Test {
protected:
    TempRoot root;
};

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// Buffers of exactly the documented sizes, each followed by guard bytes that must survive.
struct Parts {
    char drive[_MAX_DRIVE + 4];
    char dir[_MAX_DIR + 4];
    char fname[_MAX_FNAME + 4];
    char ext[_MAX_EXT + 4];
    // Filling the whole object also keeps an untouched part from passing as an empty string. This
    // works because the struct holds nothing but char arrays.
    Parts() { std::memset(this, '#', sizeof *this); }
    void Split(const std::string& path) { _splitpath(path.c_str(), drive, dir, fname, ext); }
    bool GuardsIntact() const {
        return !std::memcmp(drive + _MAX_DRIVE, "####", 4) &&
               !std::memcmp(dir + _MAX_DIR, "####", 4) &&
               !std::memcmp(fname + _MAX_FNAME, "####", 4) &&
               !std::memcmp(ext + _MAX_EXT, "####", 4);
    }
};

TEST_F(Crt, SplitPathParts) {
    // The last dot after the last separator starts the extension, so file.name.ext gives .ext,
    // dir.d/name has none and .profile is all extension. Both kinds of slash end a directory, and
    // a server name stays in the directory part, not the drive.
    struct Case {
        const char *path, *drive, *dir, *fname, *ext;
    } cases[] = {
        {"C:\\dir\\sub\\file.name.ext", "C:", "\\dir\\sub\\", "file.name", ".ext"},
        {"file", "", "", "file", ""},
        {"\\\\server\\share\\a.txt", "", "\\\\server\\share\\", "a", ".txt"},
        {"dir.d/name", "", "dir.d/", "name", ""},
        {"C:", "C:", "", "", ""},
        {"D:rel\\x.", "D:", "rel\\", "x", "."},
        {".profile", "", "", "", ".profile"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Parts p;
        p.Split(c.path);
        EXPECT_STREQ(p.drive, c.drive);
        EXPECT_STREQ(p.dir, c.dir);
        EXPECT_STREQ(p.fname, c.fname);
        EXPECT_STREQ(p.ext, c.ext);
    }
    char fname[_MAX_FNAME];
    _splitpath("C:\\a\\b.c", nullptr, nullptr, fname, nullptr);  // parts not wanted may be NULL
    EXPECT_STREQ(fname, "b");
}

TEST_F(Crt, SplitPathCutsOverLongPartsToTheirBuffers) {
    const std::string longDir(300, 'd'), longName(300, 'n'), longExt(300, 'e');
    Parts p;
    // The directory part is 302 characters with its two backslashes and the extension 301 with its
    // dot, so both exceed their buffers, as the name does, and must lose their tails to leave room
    // for the terminator.
    p.Split("C:\\" + longDir + "\\" + longName + "." + longExt);
    EXPECT_TRUE(p.GuardsIntact());
    EXPECT_EQ(std::strlen(p.dir), size_t(_MAX_DIR - 1));
    EXPECT_EQ(std::string(p.dir, 2), "\\d");
    EXPECT_EQ(std::string(p.fname), longName.substr(0, _MAX_FNAME - 1));
    EXPECT_EQ(std::strlen(p.ext), size_t(_MAX_EXT - 1));
    EXPECT_EQ(p.ext[0], '.');
}

TEST_F(Crt, SplitPathKnowsDoubleByteTrailBytes) {
    AnsiPage japanese(932);
    // 表 is 0x95 0x5C: its trail byte looks like a backslash but is no separator.
    Parts p;
    p.Split("C:\\dir\\\x95\x5C.txt");
    EXPECT_STREQ(p.dir, "\\dir\\");
    // If 0x5C counted as a separator, the directory would run on to the end of these two bytes and
    // the name would be empty.
    EXPECT_STREQ(p.fname, "\x95\x5C");
    EXPECT_STREQ(p.ext, ".txt");
}

TEST_F(Crt, MakePathAddsTheSeparatorsAndNeverOverflows) {
    char path[_MAX_PATH + 4];
    _makepath(path, "C", "\\dir", "file", "txt");
    EXPECT_STREQ(path, "C:\\dir\\file.txt");
    _makepath(path, "C:", "\\dir\\", "file", ".txt");
    EXPECT_STREQ(path, "C:\\dir\\file.txt");
    _makepath(path, nullptr, "dir/", "f", nullptr);
    EXPECT_STREQ(path, "dir/f");
    _makepath(path, "", "", "f", "");
    EXPECT_STREQ(path, "f");

    // The guards are laid here, before the call that could overrun: 2 + 300 + 1 + 300 + 4
    // characters are 607, and only _MAX_PATH - 1 may be kept.
    std::memset(path, '#', sizeof path);
    const std::string longDir(300, 'd'), longName(300, 'n');
    _makepath(path, "C", longDir.c_str(), longName.c_str(), "ext");
    EXPECT_EQ(std::strlen(path), size_t(_MAX_PATH - 1));
    EXPECT_EQ(std::string(path, 3), "C:d");
    EXPECT_EQ(std::memcmp(path + _MAX_PATH, "####", 4), 0);

    // Split then made again gives the path back.
    Parts p;
    p.Split("C:\\PROGRAM FILES\\KAVLO 400\\Message.log");
    _makepath(path, p.drive, p.dir, p.fname, p.ext);
    EXPECT_STREQ(path, "C:\\PROGRAM FILES\\KAVLO 400\\Message.log");
}

TEST_F(Crt, BoundedFormattingFollowsWindows) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(_snprintf(buffer, 8, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(_snprintf(buffer, 4, "abcd"), 4);  // fills exactly: no terminator
    EXPECT_EQ(std::string(buffer, 5), "abcd#");
    std::memset(buffer, '#', sizeof buffer);
    // Text that does not fit gives -1, where C99's snprintf would give the full length, 6.
    EXPECT_EQ(_snprintf(buffer, 4, "abcdef"), -1);
    EXPECT_EQ(std::string(buffer, 5), "abcd#");
    // Five for the padded number, three for the padded x and one for each bar make 10; the count
    // leaves out the terminator.
    EXPECT_EQ(_scprintf("%05.1f|%-3c|", 2.25, 'x'), 10);
}

TEST_F(Crt, FormatConversionsInTheWindowsSense) {
    char out[64];
    // LONG and DWORD are 32 bits, so %ld, %lx and %lu must each take a 32-bit argument even where
    // the compiler's own long is 64 bits wide.
    LONG minus = -5;
    DWORD all = 0xFFFFFFFF;
    _snprintf(out, sizeof out, "%ld %lx %lu", minus, all, all);
    EXPECT_STREQ(out, "-5 ffffffff 4294967295");
    _snprintf(out, sizeof out, "%I64d %I64X", 1ll << 40, 0xABCDEF012345ull);
    EXPECT_STREQ(out, "1099511627776 ABCDEF012345");
    _snprintf(out, sizeof out, "%S|%ls|%ws|%C", u"wide", u"w2", u"w3", u'\u00E9');
    EXPECT_STREQ(out, "wide|w2|w3|\xE9");
    _snprintf(out, sizeof out, "%-6s|%.2s|%*d|%%", "ab", "xyz", 4, 7);
    EXPECT_STREQ(out, "ab    |xy|   7|%");
    _snprintf(out, sizeof out, "%p", reinterpret_cast<void*>(0x1234));
    EXPECT_STREQ(out, "0000000000001234");
    _snprintf(out, sizeof out, "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(out, "(null)");
    // A precision bounds what is read: the text need not end within it.
    const char narrow[3] = {'x', 'y', 'z'};
    const char16_t wide[2] = {u'v', u'w'};
    _snprintf(out, sizeof out, "%.3s|%.2S|%-5.1s|", narrow, wide, narrow);
    EXPECT_STREQ(out, "xyz|vw|x    |");
    int count = 99;
    _snprintf(out, sizeof out, "ab%nc", &count);  // %n writes nothing back
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(count, 99);
}

TEST_F(Crt, NumberTexts) {
    char out[72];
    EXPECT_STREQ(_itoa(-255, out, 10), "-255");
    // Only base 10 shows a minus sign; other bases print the bits as unsigned, so the width of the
    // type sets the number of f digits: 8 here, 16 for _i64toa.
    EXPECT_STREQ(_itoa(-1, out, 16), "ffffffff");
    EXPECT_STREQ(_itoa(255, out, 2), "11111111");
    EXPECT_STREQ(_itoa(35, out, 36), "z");
    EXPECT_STREQ(_ltoa(-1, out, 16), "ffffffff");  // Windows' long is 32 bits
    EXPECT_STREQ(_ultoa(0xFFFFFFFFul, out, 10), "4294967295");
    EXPECT_STREQ(_i64toa(-1, out, 16), "ffffffffffffffff");
    EXPECT_STREQ(_i64toa(-9223372036854775807ll - 1, out, 10), "-9223372036854775808");
    EXPECT_EQ(_atoi64("  -9223372036854775807x"), -9223372036854775807ll);
    EXPECT_EQ(_atoi64("+42"), 42);
}

TEST_F(Crt, CaseInsensitiveStringsFoldToLowerCase) {
    EXPECT_LT(_stricmp("ABC_", "abc{"), 0);
    // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61): folding to upper case would turn this result
    // round.
    EXPECT_LT(_stricmp("_", "A"), 0);  // '_' below the folded letters
    EXPECT_EQ(_stricmp("MiXeD", "mixed"), 0);
    EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
    EXPECT_GT(strnicmp("abcX", "ABCa", 4), 0);
    EXPECT_EQ(stricmp("x", "X"), 0);
    char text[] = "Caf\xC9 Ok";
    EXPECT_STREQ(_strupr(text), "CAF\xC9 OK");
    EXPECT_STREQ(_strlwr(text), "caf\xC9 ok");  // the run time's C locale: ASCII only
    // The literal is split because f, a and c are hex digits and would join the \xC9 escape.
    EXPECT_STREQ(_strrev(text),
                 "ko \xC9"
                 "fac");
    char* copy = _strdup("dup");
    EXPECT_STREQ(copy, "dup");
    std::free(copy);
}

TEST_F(Crt, MultibyteStringsInASingleBytePage) {
    EXPECT_EQ(_mbsicmp(U("Arial"), U("ARIAL")), 0);
    EXPECT_EQ(_mbsicmp(U("\xE9t\xE9"), U("\xC9T\xC9")), 0);  // letters of 1252 fold too
    EXPECT_LT(_mbsicmp(U("Times_New"), U("TimesA")), 0);
    EXPECT_LT(_mbscmp(U("B"), U("a")), 0);  // byte order
    // Bytes compare as unsigned: 0xE9 is above 'z' (0x7A), but as a signed char it would be
    // negative.
    EXPECT_GT(_mbscmp(U("\xE9"), U("z")), 0);
    EXPECT_EQ(_mbslen(U("abc")), 3u);
    EXPECT_TRUE(_ismbcdigit('7'));
    EXPECT_FALSE(_ismbcdigit(0xB2));  // superscript two is no digit for the lexer
    EXPECT_TRUE(_ismbcalpha(0xE9));
    EXPECT_FALSE(_ismbblead(0x82));
    EXPECT_EQ(_mbctoupper('q'), unsigned('Q'));
    EXPECT_EQ(_mbctolower(0xC9), 0xE9u);
}

TEST_F(Crt, MultibyteStringsInADoubleBytePage) {
    AnsiPage japanese(932);
    // Six bytes, four characters: a at 0, あ at 1, b at 3, 表 at 4. The literal is split so that b
    // is not read as part of the \xA0 escape.
    const unsigned char* text =
        U("a\x82\xA0"
          "b\x95\x5C");  // a あ b 表
    EXPECT_EQ(_mbslen(text), 4u);
    EXPECT_EQ(_mbschr(text, 0x82A0), text + 1);
    EXPECT_EQ(_mbschr(text, '\\'), nullptr);  // the trail byte of 表 is not a character
    EXPECT_EQ(_mbsrchr(text, 'b'), text + 3);
    EXPECT_EQ(_mbsinc(text + 1), text + 3);
    EXPECT_EQ(_mbsdec(text, text + 3), text + 1);
    EXPECT_EQ(_mbsdec(text, text), nullptr);
    EXPECT_EQ(_mbsnextc(text + 4), 0x955Cu);
    EXPECT_EQ(_mbsstr(text, U("b")), text + 3);
    EXPECT_TRUE(_ismbblead(0x82));
    EXPECT_TRUE(_ismbcdigit(0x824F));         // full-width zero
    unsigned char fullWidth[] = "\x82\x81x";  // full-width small a, then x
    _mbsupr(fullWidth);
    EXPECT_STREQ(reinterpret_cast<char*>(fullWidth), "\x82\x60X");
    // Four bytes end after the lead byte 0x82, equal on both sides; the fifth takes in the trail
    // bytes 0xA0 and 0xA1, which differ.
    EXPECT_EQ(_mbsnbicmp(U("abc\x82\xA0"), U("ABC\x82\xA1"), 4),
              0);  // the cut pair counts by its lead byte
    EXPECT_NE(_mbsnbicmp(U("abc\x82\xA0"), U("ABC\x82\xA1"), 5), 0);
}

TEST_F(Crt, GenericTextNamesAreTheMultibyteFunctions) {
    AnsiPage japanese(932);
    const TCHAR* text = _T("\x95\x5C\\x");  // 表, '\', 'x'
    EXPECT_EQ(_tcsinc(text), text + 2);
    // The first 0x5C, at offset 1, is a trail byte, so the match is the one at 2.
    EXPECT_EQ(_tcschr(text, '\\'), text + 2);
    EXPECT_EQ(_tcsclen(text), 3u);
    EXPECT_EQ(_tcsicmp(_T("Abc"), _T("aBC")), 0);
    EXPECT_EQ(_tcslen(text), 4u);
}

TEST_F(Crt, WideStringHelpers) {
    const WCHAR* text = u"Hello, World";
    EXPECT_EQ(wcslen(text), 12u);
    EXPECT_EQ(wcscmp(u"abc", u"abd"), -1);
    EXPECT_EQ(wcscmp(u"\u00E9", u"z"), 1);
    EXPECT_EQ(_wcsicmp(u"Abc", u"aBC"), 0);
    EXPECT_LT(_wcsicmp(u"_", u"a"), 0);
    EXPECT_EQ(wcschr(text, u'W'), text + 7);
    EXPECT_EQ(wcsrchr(text, u'o'), text + 8);
    EXPECT_EQ(wcsstr(text, u"World"), text + 7);
    WCHAR buffer[8];
    // The buffer is uninitialised, so buffer[3] is zero only if wcsncpy pads up to its count of 4.
    // The wcscat below needs that terminator too.
    wcsncpy(buffer, u"ab", 4);
    EXPECT_EQ(buffer[3], 0);
    wcscat(buffer, u"cd");
    EXPECT_EQ(std::u16string(buffer), u"abcd");
    WCHAR* copy = _wcsdup(buffer);
    EXPECT_EQ(std::u16string(_wcsupr(copy)), u"ABCD");
    std::free(copy);
}

}  // namespace
