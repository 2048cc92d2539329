// Narrow and wide strings, the general utilities and the framework string functions, mostly as
// tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lang/ASTR.h"
#include "lang/KPaths.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/WSTR.h"
#include "lang_kit.h"

namespace {
// Reduces a comparison result to -1, 0 or 1, so the ordering table fixes only the direction and
// not how large a value k_strcmp_ex returns.
int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
}  // namespace

// Runs of digits compare as numbers: layer2 comes before layer10 because 2 < 10, though the
// character '2' is above '1'. When the values are equal, the run with more leading zeros comes
// first, so a01 precedes a1. Number order also holds with ignoreCase 0 (file9 before file10);
// there capitals sort first, so B precedes a, while ignoring case puts B after a.
TEST(KNames, NaturalOrder) {
    struct Case {
        const char* a;
        const char* b;
        int ignoreCase;
        int sign;
    };
    const Case cases[] = {
        {"layer2", "layer10", 1, -1},  {"Layer9", "layer10", 1, -1}, {"file9", "file10", 0, -1},
        {"a01", "a1", 1, -1},          {"a1", "a01", 1, 1},          {"a007b", "a7b", 1, -1},
        {"x10y2", "x10y10", 1, -1},    {"abc", "ABC", 1, 0},         {"abc", "ABC", 0, 1},
        {"B", "a", 0, -1},             {"B", "a", 1, 1},             {"a", "a", 0, 0},
        {"", "", 1, 0},                {"a", "ab", 1, -1},           {"ab2", "ab", 1, 1},
        {"a_b", "a{b", 1, -1},         {"99", "100", 1, -1},         {"abc2", "abd1", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(Sign(k_strcmp_ex(c.a, c.b, c.ignoreCase)), c.sign);
    }
    // A null pointer is accepted and sorts before even the empty string, and two nulls are equal.
    // The exact values are checked here, without Sign.
    EXPECT_EQ(k_strcmp(nullptr, ""), -1);
    EXPECT_EQ(k_strcmp("", nullptr), 1);
    EXPECT_EQ(k_strcmp(nullptr, nullptr), 0);
}

TEST(KNumbers, RoundingAndTolerances) {
    struct Round {
        double x, step, expected;
    };
    // Halves go away from zero on both sides: -7.5 by 5 is -1.5 steps, which rounds to -2 steps
    // and gives -10.
    const Round rounds[] = {{2.5, 1, 3},  {-2.5, 1, -3}, {7, 5, 5},      {8, 5, 10},
                            {2.4, 1, 2},  {-2.4, 1, -2}, {0.26, 0.1, 0.3}, {-7.5, 5, -10}};
    for (const Round& r : rounds)
        EXPECT_NEAR(round_to_step(r.x, r.step), r.expected, 1e-12) << r.x << " by " << r.step;

    struct Single {
        double x, expected;
    };
    // The answer is the largest power of ten not above the magnitude, so the sign is dropped (-20
    // gives 10) and zero gives zero. The tolerance below is relative because the expected values
    // run from 0.01 to 1e20; for the zero row it is itself zero, so that answer must be exact.
    const Single decades[] = {{999, 100}, {0.05, 0.01}, {-20, 10},  {1, 1},
                              {0, 0},     {5e20, 1e20}, {0.1, 0.1}, {12345, 10000}};
    for (const Single& d : decades)
        EXPECT_NEAR(decade_of(d.x), d.expected, d.expected * 1e-9) << d.x;
    // Non-finite input ends at once.
    EXPECT_EQ(decade_of(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(decade_of(std::nan("")), 0.0);

    // Rounding is upward, not away from zero: -2.1 gives -2. The last row lies far beyond the
    // range of a 32-bit integer, so a route through int would break it.
    const Single ceils[] = {{2.0, 2}, {2.1, 3}, {-2.1, -2}, {-2.0, -2}, {0.5, 1}, {1e12 + 0.5, 1e12 + 1}};
    for (const Single& c : ceils)
        EXPECT_EQ(ceil_double(c.x), c.expected) << c.x;

    EXPECT_TRUE(is_within_epsilon(1e-17));
    EXPECT_FALSE(is_within_epsilon(1e-15));
    EXPECT_TRUE(is_near_zero(-1e-6));
    EXPECT_FALSE(is_near_zero(2e-6));
    // Truncation, except that a value a hair below a whole number counts as that number:
    // 2.9999999999 is 1e-10 short of 3 and gives 3, while 2.9 gives 2.
    EXPECT_EQ(int_part_tolerant(2.9), 2);
    EXPECT_EQ(int_part_tolerant(2.9999999999), 3);
    // Too large a value is clamped to the greatest int; a plain C++ conversion would be undefined
    // here.
    EXPECT_EQ(int_part_tolerant(1e20), 2147483647);
    EXPECT_EQ(min_double(2, 1), 1);
    EXPECT_EQ(abs_double(-3), 3);
}

TEST(KNumbers, HexAndIntegerText) {
    uint32_t value = 7;
    EXPECT_TRUE(parse_hex("1F", &value));
    EXPECT_EQ(value, 31u);
    EXPECT_TRUE(parse_hex("ffffffff", &value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // Set again to a value no parse here produces, so the check after the two failures shows that
    // the output is left alone. "1G" fails only after a valid digit, so a partial 1 must not be
    // stored either.
    value = 7;
    EXPECT_FALSE(parse_hex("1G", &value));
    EXPECT_FALSE(parse_hex("100000000", &value));  // beyond 32 bits
    EXPECT_EQ(value, 7u);
    // Empty text is a valid zero for parse_hex, whereas parse_double below answers empty text with
    // its no-value constant.
    EXPECT_TRUE(parse_hex("", &value));
    EXPECT_EQ(value, 0u);

    EXPECT_EQ(parse_int("12"), 12);
    EXPECT_EQ(parse_int("-5"), -5);
    // parse_int has no separate error result: trailing characters and overflow both come back as
    // K_NOVAL_INT, so a caller must compare with that constant before using the number.
    EXPECT_EQ(parse_int("12a"), K_NOVAL_INT);
    EXPECT_EQ(parse_int("99999999999"), K_NOVAL_INT);
    EXPECT_EQ(parse_double(""), K_NOVAL_REAL);
    EXPECT_EQ(parse_double("1.5x"), K_NOVAL_REAL);
    EXPECT_EQ(parse_double("1.5"), 1.5);

    struct Grouped {
        int n;
        const char* text;
    };
    const Grouped groups[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}};
    for (const Grouped& g : groups) {
        CString text;
        format_int_text(text, g.n);
        EXPECT_STREQ(text, g.text);
    }
}

TEST(KNumbers, DoubleText) {
    struct Case {
        double x;
        const char* text;
    };
    // Whole numbers keep their point and fractions lose the leading zero, but zero itself stays
    // "0.". A tiny value such as 1e-7 becomes "0." rather than an exponent form, while 0.00005
    // still gives "5e-05". The last row needs ten significant digits, more than the six that
    // printf's %g gives by default.
    const Case cases[] = {
        {2.0, "2."},       {0.5, ".5"},          {-0.5, "-.5"},        {2.5, "2.5"},
        {-0.25, "-.25"},   {1.0, "1."},          {0.0, "0."},          {1e-7, "0."},
        {10000000, "10000000."}, {123.456, "123.456"}, {0.05, ".05"},  {0.0012345, ".0012345"},
        {0.00012345, ".00012345"}, {0.00005, "5e-05"}, {1e12, "1e+12"}, {-3, "-3."},
        {1234567.125, "1234567.125"},
    };
    for (const Case& c : cases) {
        CString text;
        format_double_text(text, c.x);
        EXPECT_STREQ(text, c.text) << c.x;
    }
    struct Trim {
        const char* in;
        const char* out;
    };
    // Zeros are trimmed only behind a decimal point, so "12" stays whole. Text with an exponent is
    // left alone, since cutting its last zero would turn 1.5e10 into 1.5e1. Zero becomes ".0"
    // here, unlike the "0." of format_double_text.
    const Trim trims[] = {{"0.000000", ".0"}, {"2.500000", "2.5"}, {"-0.250000", "-.25"},
                          {"12", "12"},       {"2.000000", "2."},  {"1.5e10", "1.5e10"}};
    for (const Trim& t : trims) {
        CString text(t.in);
        trim_number_text(text);
        EXPECT_STREQ(text, t.out) << t.in;
    }
}

TEST(KText, WrappingAt72ColumnsWithContinuationMarks) {
    // 100 characters without marks: the break comes after the 73rd, with no indent.
    std::string plain(100, 'x');
    CString text(plain.c_str());
    // The inserted break is a backslash followed by CR LF. The 100 characters split into 73 and
    // 27, and none is lost.
    str_wrap(text, 0);
    EXPECT_EQ(std::string(text), std::string(73, 'x') + "\\\r\n" + std::string(27, 'x'));

    // A soft blank at position 50: the line breaks after it and the rest starts with a tab.
    std::string marked = std::string(50, 'a') + '\4' + std::string(49, 'b');
    text = marked.c_str();
    // The soft blank, character 4, is written out as a real blank before the backslash, so joining
    // the lines again keeps the words apart.
    str_wrap(text, 72);
    EXPECT_EQ(std::string(text), std::string(50, 'a') + " \\\r\n\t" + std::string(49, 'b'));

    // A line feed starts a new count; short texts stay as they are apart from the marks.
    text = (std::string(60, 'c') + "\n" + std::string(60, 'd') + "\3e").c_str();
    // The text is over 120 characters long, but neither line reaches the limit, so no break is
    // added. Character 3 still becomes a tab: marks are replaced even where nothing wraps.
    str_wrap(text, 72);
    EXPECT_EQ(std::string(text), std::string(60, 'c') + "\n" + std::string(60, 'd') + "\te");

    // str_unmark_breaks makes the same replacements, tab for 3 and blank for 4, without any
    // wrapping.
    text = "a\3b\4c";
    str_unmark_breaks(text);
    EXPECT_STREQ(text, "a\tb c");
}

TEST(KText, StringFunctions) {
    CString s("one two one");
    str_replace(s, "one", "three");
    EXPECT_STREQ(s, "three two three");
    str_replace(s, "", "x");  // an empty search text changes nothing (and ends)
    EXPECT_STREQ(s, "three two three");
    // The replacement contains the search text, so scanning it again would never end. Each of the
    // three letters is replaced once, giving six.
    s = "aaa";
    str_replace(s, "a", "aa");  // scanning goes on after each replacement
    EXPECT_STREQ(s, "aaaaaa");

    CString quoted;
    // The whole text is put in quotes and each quote inside it is doubled.
    str_quote(quoted, "say \"hi\"");
    EXPECT_STREQ(quoted, "\"say \"\"hi\"\"\"");

    s = "hELLO wORLD";
    // Only the first letter of the text becomes a capital; the second word is lowered completely.
    str_capitalize(s);
    EXPECT_STREQ(s, "Hello world");
    EXPECT_EQ(str_find_nocase(CString("Hello World"), "WORLD"), 6);
    EXPECT_EQ(str_find_nocase(CString("Hello"), "xyz"), -1);

    // The entries are pairs: FALSE looks up the first of a pair and yields the second, TRUE goes
    // the other way. The table is passed without a length, so its closing pair has to mark the
    // end.
    const char* const table[] = {"left", "0", "right", "1", "", ""};
    s = "right";
    str_translate(s, table, FALSE);
    EXPECT_STREQ(s, "1");
    str_translate(s, table, TRUE);
    EXPECT_STREQ(s, "right");

    CStringList parts;
    // Both semicolons and blanks separate, and a run of them counts as one, so the double blank
    // and ";;" add no empty items. The count is asserted first because GetTail needs a list that
    // is not empty.
    split_list("a;b  c;;d", parts);
    ASSERT_EQ(parts.GetCount(), 4);
    EXPECT_STREQ(parts.GetTail(), "d");

    CString fixed;
    make_fixed_string(fixed, 3, "abcdef");
    EXPECT_STREQ(fixed, "abc");
    make_fixed_string(fixed, 3, nullptr);
    EXPECT_TRUE(fixed.IsEmpty());

    // Formatting is bounded and user text travels as an argument.
    std::string big(5000, 'z');
    CString formatted;
    format_string(formatted, "%s", big.c_str());
    EXPECT_EQ(formatted.GetLength(), 4095);
    format_string(formatted, "%s", "100%s");
    EXPECT_STREQ(formatted, "100%s");
}

TEST(KText, BoundedCopies) {
    char buffer[8];
    // Eight bytes hold seven characters and the terminator. The returned pointer stands on the
    // terminator, which is where append_bounded below takes up; that function is given the end of
    // the buffer instead of a size.
    char* end = copy_string_bounded(buffer, "abcdefghij", sizeof buffer);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(end, buffer + 7);
    end = copy_string_bounded(buffer, "ab", sizeof buffer);
    end = append_bounded(end, buffer + sizeof buffer, "cdefghij");
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(char_index('c', "abc"), 2);
    EXPECT_EQ(char_index('z', "abc"), -1);
    // The result is the difference of the first unequal bytes, here -1. With length 2 the
    // comparison stops before reaching them.
    EXPECT_EQ(compare_bytes("abc", "abd", 3), 'c' - 'd');
    EXPECT_EQ(compare_bytes("abc", "abd", 2), 0);
    uint32_t words[11];
    EXPECT_EQ(fill_words(words, 11, 0xABCD), 0xABCDu);
    EXPECT_EQ(words[10], 0xABCDu);
    char bytes[] = "abcde";
    reverse_bytes(bytes, 5);
    EXPECT_STREQ(bytes, "edcba");
    // The source comes first and the destination second, the reverse of memmove. "edc" moves one
    // place right, giving "eedca"; a plain forward copy would overwrite its own source and give
    // "eeeea".
    move_bytes(bytes, bytes + 1, 3);  // overlapping
    EXPECT_STREQ(bytes, "eedca");
}

TEST(KText, Characters) {
    EXPECT_EQ(char_to_wide('A'), 0x41u);
    EXPECT_EQ(char_to_wide(0xE9), 0xE9u);   // e acute in the ANSI page
    EXPECT_EQ(char_to_wide(0x80), 0x20ACu);  // the euro sign
    EXPECT_EQ(wchar_to_char(0x20AC), 0x80);
    EXPECT_EQ(char_to_upper(0xE9), 0xC9u);
    EXPECT_EQ(char_to_lower('Q'), static_cast<unsigned>('q'));
    EXPECT_EQ(char_to_upper(0x3042), 0x3042u);  // outside the ANSI page: unchanged
    EXPECT_EQ(wchar_to_mbchar('A', 128), 65u);
    // A two-byte character is packed with its lead byte in the high half, 0x82 then 0xA0.
    // bytes_to_word below uses the same order.
    unsigned int kana = wchar_to_mbchar(0x3042, 128);  // hiragana a in Shift-JIS
    EXPECT_EQ(kana, 0x82A0u);
    const unsigned char two[] = {0x12, 0x34};
    EXPECT_EQ(bytes_to_word(two), 0x1234u);
}

TEST(KStrings, NarrowAndWide) {
    ASTR empty;
    ASTR copy(empty);
    // Addresses are compared, not texts: a copy of an empty string points at the one shared empty
    // buffer.
    EXPECT_EQ(static_cast<const char*>(copy), ASTR::SharedEmpty());
    ASTR fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.GetLength(), 0);

    ASTR s("hello world");
    int capacity = s.GetCapacity();
    s = "hi";
    EXPECT_EQ(s.GetCapacity(), capacity);  // a shorter text keeps the buffer
    const char* buffer = s;
    s += "!!";
    EXPECT_EQ(static_cast<const char*>(s), buffer);  // appending within the capacity
    EXPECT_STREQ(s, "hi!!");
    EXPECT_EQ(s.Find('h'), 0);
    EXPECT_EQ(s.Find('z'), -1);
    // The position is that of the first character of s found in the set, whatever the order of the
    // set: 'i' at 1 comes before '!' at 2.
    EXPECT_EQ(s.FindOneOf("!i"), 1);

    char* raw = s.GetBuffer(20);
    std::strcpy(raw, "abc");
    // Writing through the raw buffer does not update the stored length; -1 makes ReleaseBuffer
    // measure the text up to its terminator.
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s.GetLength(), 3);
    s.MakeReverse();
    EXPECT_STREQ(s, "cba");
    EXPECT_STREQ(s.Left(2), "cb");
    EXPECT_STREQ(ASTR("ab") + "cd", "abcd");
    EXPECT_LT(ASTR("abc").Compare("abd"), 0);
    ASTR repeated('x', 3);
    EXPECT_STREQ(repeated, "xxx");
    EXPECT_EQ(ASTR('x', 0).GetLength(), 0);

    ASTR full("ab");
    full.GetBufferSetLength(2);
    full += 'c';  // one more character than the capacity: exact growth
    EXPECT_EQ(full.GetCapacity(), 3);

    WSTR wide(ASTR("caf\xE9"));
    ASSERT_EQ(wide.GetLength(), 4);
    EXPECT_EQ(static_cast<const WCHAR*>(wide)[3], 0xE9);
    ASTR back(wide);
    EXPECT_STREQ(back, "caf\xE9");
    const WCHAR upper[] = {'C', 'A', 'F', 0xE9, 0};
    EXPECT_EQ(wide.CompareNoCase(upper), 0);
    EXPECT_GT(wide.Compare(upper), 0);
    const WCHAR kana[] = {0x3042, 0};
    // The braces matter: with parentheses this line would declare a function taking a WSTR named
    // kana.
    ASTR replaced{WSTR(kana)};
    EXPECT_EQ(replaced.GetLength(), 1);
    EXPECT_EQ(replaced[0], '?');  // the platform's default replacement
}

TEST(KPaths, Helpers) {
    struct Case {
        const char* path;
        void (*op)(CString&);
        const char* expected;
    };
    // Dropping the trailing backslash spares a root, so "C:\" stays whole. Incrementing may widen
    // the number (a99 to a100), but abcdef99, already eight characters long, turns to abcdef00
    // instead of growing. Decrementing drops the number at 1 or 0 and leaves a name without digits
    // alone. path_make_relative ignores case when it matches the base.
    const Case cases[] = {
        {"C:\\", [](CString& p) { path_directory(p, TRUE); }, "C:\\"},
        {"C:\\a\\b.txt", [](CString& p) { path_directory(p, TRUE); }, "C:\\a"},
        {"C:\\a\\b.txt", [](CString& p) { path_directory(p, FALSE); }, "C:\\a\\"},
        {"C:\\a\\b.txt", [](CString& p) { path_parent_dir(p, TRUE); }, "\\a"},
        {"C:\\a\\b.txt", [](CString& p) { path_drive(p); }, "C:"},
        {"C:\\a\\b.txt", [](CString& p) { path_name_ext(p); }, "b.txt"},
        {"C:\\a\\b.txt", [](CString& p) { path_name(p); }, "b"},
        {"C:\\a\\b.txt", [](CString& p) { path_extension(p); }, ".txt"},
        {"C:\\a\\b.txt", [](CString& p) { path_set_extension(p, ".mcr"); }, "C:\\a\\b.mcr"},
        {"", [](CString& p) { path_set_extension(p, ".mcr"); }, ""},
        {"C:\\a", [](CString& p) { path_add_backslash(p); }, "C:\\a\\"},
        {"", [](CString& p) { path_add_backslash(p); }, "\\"},
        {"C:\\base\\x\\y.k", [](CString& p) { path_make_relative(p, "c:\\BASE"); }, "x\\y.k"},
        {"x\\y.k", [](CString& p) { path_prepend_dir(p, "C:\\base"); }, "C:\\base\\x\\y.k"},
        {"\\y.k", [](CString& p) { path_prepend_dir(p, "C:\\base\\"); }, "C:\\base\\y.k"},
        {"title.txt", path_increment_number, "title1.txt"},
        {"C:\\t9.txt", path_increment_number, "C:\\t10.txt"},
        {"a99", path_increment_number, "a100"},
        {"a123456", path_increment_number, "a123457"},
        {"abcdef99", path_increment_number, "abcdef00"},
        {"a10", path_decrement_number, "a9"},
        {"a1", path_decrement_number, "a"},
        {"a0", path_decrement_number, "a"},
        {"a25.k", path_decrement_number, "a24.k"},
        {"abc", path_decrement_number, "abc"},
    };
    for (const Case& c : cases) {
        CString path(c.path);
        c.op(path);
        EXPECT_STREQ(path, c.expected) << c.path;
    }
    EXPECT_TRUE(path_is_absolute("C:\\a"));
    EXPECT_TRUE(path_is_absolute("\\\\server\\share"));
    // A leading backslash without a drive is not absolute, since it still depends on the current
    // drive; yet a lone backslash counts as a root below.
    EXPECT_FALSE(path_is_absolute("\\a"));
    EXPECT_TRUE(path_is_root("\\"));
    EXPECT_TRUE(path_is_root("C:\\"));
    EXPECT_FALSE(path_is_root(""));
    EXPECT_FALSE(path_is_root("C:\\a"));
    EXPECT_TRUE(path_in_directory("C:\\a\\b.txt", "C:\\a"));
    // The directory comparison is case-sensitive, unlike the match in path_make_relative.
    EXPECT_FALSE(path_in_directory("C:\\a\\b.txt", "C:\\A"));
    EXPECT_FALSE(path_in_directory("C:\\a\\b.txt", ""));

    CString drive, rest;
    path_split_drive_stem("C:\\dir\\name.ext", drive, rest);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(rest, "\\dir\\name");
    path_split_drive_stem("C:\\name.ext", drive, rest);
    EXPECT_STREQ(rest, "\\name");

    // Splitting a path far beyond the part buffers stays inside them.
    std::string longPath = "C:\\" + std::string(1000, 'd') + "\\" + std::string(600, 'n') + ".e";
    CString d, dir, name, ext;
    path_split(longPath.c_str(), d, dir, name, ext);
    EXPECT_STREQ(d, "C:");
    EXPECT_LT(dir.GetLength(), 256);
    EXPECT_LT(name.GetLength(), 256);
    CString grown(longPath.c_str());
    path_increment_number(grown);
    EXPECT_LT(grown.GetLength(), 260);
}

TEST(KPaths, Resolve) {
    struct Case {
        const char* base;
        const char* path;
        BOOL within;
        int answer;
        const char* result;
    };
    // A path starting with a backslash takes the drive of the base, and is refused when within is
    // TRUE. A drive without a backslash resolves only if it is the base's drive, ignoring case:
    // "c:a.k" joins the base and keeps its small c, "D:a.k" is refused. Paths complete with drive
    // or share come back unchanged.
    const Case cases[] = {
        {"C:\\work\\titles", "a.k", FALSE, 1, "C:\\work\\titles\\a.k"},
        {"C:\\work\\titles", "sub\\a.k", TRUE, 1, "C:\\work\\titles\\sub\\a.k"},
        {"C:\\work\\titles", "\\abs\\a.k", FALSE, 1, "C:\\abs\\a.k"},
        {"C:\\work\\titles", "\\abs\\a.k", TRUE, 0, ""},
        {"C:\\work\\titles", "D:a.k", FALSE, 0, ""},
        {"C:\\work\\titles", "c:a.k", FALSE, 1, "c:\\work\\titles\\a.k"},
        {"C:\\work", "D:\\x\\a.k", FALSE, 1, "D:\\x\\a.k"},
        {"C:\\work", "\\\\srv\\share\\a.k", TRUE, 1, "\\\\srv\\share\\a.k"},
    };
    for (const Case& c : cases) {
        CString result;
        EXPECT_EQ(path_resolve(result, c.base, c.path, c.within), c.answer) << c.path;
        // The result text is compared only on success; for a refused path just the answer 0 is
        // checked.
        if (c.answer) {
            EXPECT_STREQ(result, c.result) << c.path;
        }
    }
}
