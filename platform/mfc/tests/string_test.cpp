// CString: sharing and copy-on-write, buffers, parts, case in the ANSI code page, searching with
// double-byte characters, comparison, and formatting with the platform's printf rules.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "afx.h"
#include "plat/CodePage.h"

namespace {

// Checks CString through its text, lengths, returned counts and positions, and tells by raw
// pointers whether two strings share a buffer. The fixture sets the ANSI code page to 1252 before
// each test and resets it afterwards, so case changes and wide conversions give the same bytes on
// every machine. A test may therefore switch the page for itself, as the search test does with
// 932.
class StringTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetAnsiCodePage(1252); }
    void TearDown() override { plat::ResetAnsiCodePage(); }
};

TEST_F(StringTest, CopiesShareUntilOneChanges) {
    CString a("shared text");
    CString b = a;
    CString c;
    c = b;
    // The casts make this a comparison of buffer addresses, not of text.
    EXPECT_EQ(static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(b));
    EXPECT_EQ(static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(c));
    // Writing first gives b a buffer of its own, while a and c go on sharing the old one.
    b.SetAt(0, 'S');
    EXPECT_NE(static_cast<LPCTSTR>(a), static_cast<LPCTSTR>(b));
    EXPECT_STREQ(a, "shared text");
    EXPECT_STREQ(b, "Shared text");
    EXPECT_STREQ(c, "shared text");
    c += "!";
    EXPECT_STREQ(a, "shared text");
    EXPECT_STREQ(c, "shared text!");

    // The pointer is stable until the string changes, and passes through "%s".
    LPCTSTR p = a;
    CString d = a;
    EXPECT_EQ(static_cast<LPCTSTR>(a), p);
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%s]", static_cast<LPCTSTR>(a));
    EXPECT_STREQ(buf, "[shared text]");

    // Empty strings share one buffer that is never written.
    CString e1, e2("");
    EXPECT_EQ(static_cast<LPCTSTR>(e1), static_cast<LPCTSTR>(e2));
    EXPECT_EQ(static_cast<LPCTSTR>(e1), _afxPchNil);
    EXPECT_TRUE(e1.IsEmpty());
    // The cast selects the constructor for narrow text, which treats null as empty.
    EXPECT_EQ(CString(static_cast<LPCSTR>(nullptr)).GetLength(), 0);
}

TEST_F(StringTest, SelfReferenceAndAliasing) {
    CString s("abc");
    // The source is the very buffer that has to grow, so its text must be copied before that
    // buffer is let go.
    s += s;
    EXPECT_STREQ(s, "abcabc");
    s = static_cast<LPCTSTR>(s) + 2;  // assigning a tail of itself
    EXPECT_STREQ(s, "cabc");
    s = s;
    EXPECT_STREQ(s, "cabc");
    CString t = s + s + 'x' + "y";
    EXPECT_STREQ(t, "cabccabcxy");
    EXPECT_STREQ('<' + CString("a") + '>', "<a>");
    EXPECT_STREQ("pre" + CString("fix"), "prefix");
}

TEST_F(StringTest, Buffers) {
    CString s("hello");
    CString shared = s;
    LPTSTR p = s.GetBuffer(100);
    EXPECT_STREQ(p, "hello");
    EXPECT_GE(s.GetAllocLength(), 100);
    std::strcpy(p, "hi");
    s.ReleaseBuffer();  // up to the terminator
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_STREQ(shared, "hello");  // the buffer was its own
    // Drops the unused room, from at least 100 characters down to the two in use.
    s.FreeExtra();
    EXPECT_EQ(s.GetAllocLength(), 2);

    // The length is 4 at once and the terminator is already in place, so copying four bytes
    // without one is enough.
    p = s.GetBufferSetLength(4);
    EXPECT_EQ(s.GetLength(), 4);
    std::memcpy(p, "abcd", 4);
    // An explicit length cuts the text there without looking for a terminator.
    s.ReleaseBuffer(3);
    EXPECT_STREQ(s, "abc");

    // A locked buffer is never shared: copies get their own text.
    LPTSTR locked = s.LockBuffer();
    CString copy = s;
    EXPECT_NE(static_cast<LPCTSTR>(copy), locked);
    locked[0] = 'X';
    EXPECT_STREQ(copy, "abc");
    s.UnlockBuffer();
    CString shared2 = s;
    EXPECT_EQ(static_cast<LPCTSTR>(shared2), static_cast<LPCTSTR>(s));

    CString empty;
    // Must leave the shared empty buffer alone, since this string has none of its own.
    empty.ReleaseBuffer();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(StringTest, PartsClampTheirArguments) {
    CString s("abcdef");
    EXPECT_STREQ(s.Mid(2), "cdef");
    EXPECT_STREQ(s.Mid(2, 2), "cd");
    // A negative start counts as 0, not as a distance from the end.
    EXPECT_STREQ(s.Mid(-3, 2), "ab");
    EXPECT_STREQ(s.Mid(4, 100), "ef");
    EXPECT_STREQ(s.Mid(10), "");
    EXPECT_STREQ(s.Left(3), "abc");
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_STREQ(s.Left(99), "abcdef");
    EXPECT_STREQ(s.Right(2), "ef");
    EXPECT_STREQ(s.Right(99), "abcdef");
    EXPECT_STREQ(CString("123abc").SpanIncluding("0123456789"), "123");
    EXPECT_STREQ(CString("name.ext").SpanExcluding("."), "name");
}

TEST_F(StringTest, EditingMembers) {
    CString s("a-b-c");
    EXPECT_EQ(s.Replace('-', '+'), 2);
    EXPECT_STREQ(s, "a+b+c");
    EXPECT_EQ(s.Replace("+", "--"), 2);
    EXPECT_STREQ(s, "a--b--c");
    EXPECT_EQ(s.Replace("--", ""), 2);
    EXPECT_STREQ(s, "abc");
    // An empty search text matches nowhere and changes nothing.
    EXPECT_EQ(s.Replace("", "x"), 0);
    CString aaa("aaaa");
    // The search goes on behind each match, so "aaaa" gives two matches and not three overlapping
    // ones.
    EXPECT_EQ(aaa.Replace("aa", "a"), 2);  // left to right over what is left
    EXPECT_STREQ(aaa, "aa");
    EXPECT_EQ(s.Remove('b'), 1);
    EXPECT_STREQ(s, "ac");
    // Insert and Delete return the new length. A position beyond the end, like 99 below, appends.
    EXPECT_EQ(s.Insert(1, 'b'), 3);
    EXPECT_EQ(s.Insert(99, "de"), 5);
    EXPECT_STREQ(s, "abcde");
    EXPECT_EQ(s.Delete(1, 2), 3);
    EXPECT_STREQ(s, "ade");
    EXPECT_EQ(s.Delete(2, 10), 2);
    EXPECT_STREQ(s, "ad");
    s.MakeReverse();
    EXPECT_STREQ(s, "da");

    CString t(" \t text \r\n");
    t.TrimLeft();
    EXPECT_STREQ(t, "text \r\n");
    t.TrimRight();
    EXPECT_STREQ(t, "text");
    CString u("xxabcxx");
    u.TrimLeft('x');
    EXPECT_STREQ(u, "abcxx");
    // The argument is a set of characters, not a suffix: both x go first, then the c.
    u.TrimRight("cx");
    EXPECT_STREQ(u, "ab");
    CString v("  both  ");
    v.Trim();
    EXPECT_STREQ(v, "both");
}

TEST_F(StringTest, CaseFollowsTheAnsiCodePage) {
    // The literal is split because a hex escape takes in every hex digit that follows, and e is
    // one.
    CString s("Stra\xDF" "e \xE9t\xC9");
    s.MakeUpper();
    // 0xDF has no single-byte capital in code page 1252 and stays, while 0xE9 becomes 0xC9.
    EXPECT_STREQ(s, "STRA\xDF" "E \xC9T\xC9");
    s.MakeLower();
    EXPECT_STREQ(s, "stra\xDF" "e \xE9t\xE9");
}

TEST_F(StringTest, ComparisonOrders) {
    // Byte order, unsigned; no case folding.
    EXPECT_LT(CString("B").Compare("a"), 0);
    // As an unsigned byte 0x80 is 128, above the 97 of 'a'; as a signed one it would sort below.
    EXPECT_GT(CString("\x80").Compare("a"), 0);
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    // ASCII letters fold to lower case, so '_' (0x5F) sorts after letters; other bytes stay.
    EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);
    // 0x5F is below 'a' at 0x61 but above 'A' at 0x41, so the result shows which way letters are
    // folded.
    EXPECT_LT(CString("_").CompareNoCase("A"), 0);  // folded to lower case, not upper
    EXPECT_LT(CString("[").CompareNoCase("a"), 0);
    // MakeLower pairs these two bytes under this code page, but the comparison folds ASCII letters
    // only.
    EXPECT_NE(CString("\xE9").CompareNoCase("\xC9"), 0);
    EXPECT_LT(CString("Zebra").CompareNoCase("zoo"), 0);
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE("x" == CString("x"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("a") != "b");
    EXPECT_TRUE(CString("b") >= "a");
}

TEST_F(StringTest, SearchingSkipsTrailBytes) {
    CString s("a\\b\\c");
    EXPECT_EQ(s.Find('\\'), 1);
    // The search starts at index 2, but the result still counts from the start of the string.
    EXPECT_EQ(s.Find('\\', 2), 3);
    EXPECT_EQ(s.ReverseFind('\\'), 3);
    EXPECT_EQ(s.Find("b\\"), 2);
    EXPECT_EQ(s.Find("zz"), -1);
    EXPECT_EQ(s.Find('a'), 0);
    EXPECT_EQ(s.Find('q'), -1);
    // The earliest character from the set wins, whatever its place in the set: b at 2 comes before
    // c at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);

    // In code page 932 the second byte of 0x95 0x5C is not a backslash.
    plat::SetAnsiCodePage(932);
    // The bytes are x, 95, 5C, y, 5C, z. Index 2 belongs to the double-byte character, so the
    // first real backslash is at 4.
    CString path("x\x95\\y\\z");
    EXPECT_EQ(path.Find('\\'), 4);
    EXPECT_EQ(path.ReverseFind('\\'), 4);
    EXPECT_EQ(path.FindOneOf("\\"), 4);
    // Reversing moves the pair 95 5C as one character and keeps its two bytes in order.
    CString rev("\x95\\ab");
    rev.MakeReverse();
    EXPECT_STREQ(rev, "ba\x95\\");
}

TEST_F(StringTest, FormatFollowsThePlatformsPrintf) {
    CString s;
    s.Format("%d|%5d|%-4d|%05.1f|%x|%X|%o|%u", -7, 42, 3, 2.26, 255, 255, 8, 4000000000u);
    EXPECT_STREQ(s, "-7|   42|3   |002.3|ff|FF|10|4000000000");
    // "l" is 32 bits, "I64" and "ll" 64, "h" 16.
    s.Format("%ld %lu %I64d %lld %I64u %hd %hu", static_cast<LONG>(-5), static_cast<DWORD>(7),
             static_cast<LONGLONG>(-1234567890123LL), 9876543210LL, 18000000000000000000ULL,
             0x12345, 0x1FFFF);
    // "h" keeps the low 16 bits: 0x12345 becomes 0x2345, which is 9029, and 0x1FFFF becomes 65535.
    EXPECT_STREQ(s, "-5 7 -1234567890123 9876543210 18000000000000000000 9029 65535");
    // In code page 1252 0xE9 keeps its value and 0x20AC becomes the byte 0x80.
    const WCHAR wide[] = {'w', 0xE9, 0x20AC, 0};
    s.Format("%s|%S|%ls|%ws|%hs|%c|%C|%lc", "narrow", wide, wide, wide, "h", 'c',
             static_cast<int>(0xE9), static_cast<int>(0x20AC));
    EXPECT_STREQ(s, "narrow|w\xE9\x80|w\xE9\x80|w\xE9\x80|h|c|\xE9|\x80");
    // Each star takes an argument of its own: 4 is the width for 7, and 2 the precision for
    // 3.14159.
    s.Format("%.3s|%5s|%-5s|%*d|%.*f|%%|%s", "abcdef", "ab", "ab", 4, 7, 2, 3.14159,
             static_cast<LPCTSTR>(nullptr));
    EXPECT_STREQ(s, "abc|   ab|ab   |   7|3.14|%|(null)");
    s.Format("%p", reinterpret_cast<void*>(0xABCDEF));
    EXPECT_STREQ(s, "0000000000ABCDEF");
    CString arg("as argument");
    s.Format("<%s>", static_cast<LPCTSTR>(arg));
    EXPECT_STREQ(s, "<as argument>");
    s.Format("a%cb", 0);  // the text ends at the NUL
    EXPECT_STREQ(s, "a");
    EXPECT_EQ(s.GetLength(), 1);
    s.Format("%s", CString('z', 5000).operator LPCTSTR());
    EXPECT_EQ(s.GetLength(), 5000);
}

TEST_F(StringTest, FormatMessageInserts) {
    CString s;
    // An insert without a format between exclamation marks is text and may be used again. "%n"
    // gives a line break, "%%" a percent sign, and "%0" ends the message.
    s.FormatMessage("%1 has %2!d! items, %1 again%%%n%3!5.1f!|%0 never shown", "list", 3, 2.5);
    EXPECT_STREQ(s, "list has 3 items, list again%\r\n  2.5|");
    CString two;
    // The temporary array lives until the end of the full expression, so its data stays valid
    // during the call.
    AfxFormatStrings(two, "File '%1': %2", std::array<LPCTSTR, 2>{"a.txt", "bad"}.data(), 2);
    EXPECT_STREQ(two, "File 'a.txt': bad");
}

TEST_F(StringTest, WideConversionAndRepeat) {
    // 0x4E00 has no byte in code page 1252 and turns into a question mark.
    const WCHAR wide[] = {'A', 0x20AC, 0x4E00, 0};
    CString s(wide);
    EXPECT_STREQ(s, "A\x80?");
    CString r('-', 3);
    EXPECT_STREQ(r, "---");
    EXPECT_TRUE(CString('-', 0).IsEmpty());
    CString part("abcdef", 3);
    EXPECT_STREQ(part, "abc");
}

TEST_F(StringTest, MissingStringResourcesLeaveTheStringEmpty) {
    CString s("keep?");
    // A failed load also clears the text the string had before.
    EXPECT_FALSE(s.LoadString(65000));
    EXPECT_TRUE(s.IsEmpty());
    // MAKEINTRESOURCE packs the number into a pointer, which the constructor takes as a resource
    // id and not as the address of text.
    CString byId(MAKEINTRESOURCE(65001));
    EXPECT_TRUE(byId.IsEmpty());
}

}  // namespace
