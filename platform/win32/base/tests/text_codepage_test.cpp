/*
 * Checks conversion between code pages and UTF-16 or UTF-8: the mappings themselves, the size and
 * error rules, best fit and default characters, composed and decomposed forms, and how the ANSI
 * page is chosen. Table and loop tests send bytes to wide and back, so a wrong entry in either
 * direction shows. Calls with CP_ACP and the plat helpers follow the current ANSI page, which is
 * 1252 unless a test changes it; calls with a page number do not depend on it. Tests that change
 * the page must reset it, because it outlives the test body.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/CodePage.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

// The ANSI code page for one test; the next test decides it afresh.
struct AnsiPage {
    explicit AnsiPage(UINT cp) { plat::SetAnsiCodePage(cp); }
    ~AnsiPage() { plat::ResetAnsiCodePage(); }
};

// One row of the table, checked in both directions, so bytes and ch must be the page's own pair
// for each other and not a best fit.
struct Mapping {
    UINT page;
    unsigned bytes;  // one byte, or lead * 256 + trail
    char16_t ch;
};

// Writes the lead byte first: 0x82A0 becomes the bytes 82 A0, and 0x41 becomes the single byte 41.
// Values up to 0xFF give one byte, so a pair must have a lead byte other than 0.
std::string TextCodepageBytes(unsigned code) {
    std::string s;
    if (code > 0xFF)
        s += static_cast<char>(code >> 8);
    s += static_cast<char>(code & 0xFF);
    return s;
}

// Representative bytes of every page both ways: letters, the euro, the bytes the page leaves
// undefined (mapped as the system maps them), and double-byte pairs.
const Mapping kMappings[] = {
    {1252, 0x41, u'A'},    {1252, 0x80, 0x20AC},  {1252, 0x81, 0x0081},  {1252, 0x8A, 0x0160},
    {1252, 0x8D, 0x008D},  {1252, 0x9F, 0x0178},  {1252, 0xA0, 0x00A0},  {1252, 0xE9, 0x00E9},
    {1252, 0xFF, 0x00FF},  {1255, 0xE0, 0x05D0},  {1255, 0xFA, 0x05EA},  {1255, 0xA4, 0x20AA},
    {1255, 0xC0, 0x05B0},  {1255, 0xD4, 0x05F0},  {1255, 0xFD, 0x200E},  {1255, 0xFE, 0x200F},
    {1255, 0x81, 0x0081},  {1255, 0xCA, 0xF88C},  {1255, 0xD9, 0xF88D},  {1255, 0xFF, 0xF896},
    {1256, 0xC7, 0x0627},  {1256, 0xE1, 0x0644},  {1256, 0xDC, 0x0640},  {1256, 0xF3, 0x064E},
    {1256, 0x81, 0x067E},  {1256, 0x90, 0x06AF},  {1256, 0xFF, 0x06D2},  {437, 0x80, 0x00C7},
    {437, 0xB0, 0x2591},   {437, 0xE1, 0x00DF},   {437, 0xE6, 0x00B5},   {437, 0x1A, 0x001A},
    {437, 0x7F, 0x007F},   {437, 0xFF, 0x00A0},   {932, 0x5C, u'\\'},    {932, 0xB1, 0xFF71},
    {932, 0x80, 0x0080},   {932, 0xA0, 0xF8F0},   {932, 0xFD, 0xF8F1},   {932, 0x82A0, 0x3042},
    {932, 0x8140, 0x3000}, {932, 0x889F, 0x4E9C}, {932, 0xF040, 0xE000}, {936, 0x80, 0x20AC},
    {936, 0xFF, 0xF8F5},   {936, 0xA1A1, 0x3000}, {936, 0xB0A1, 0x554A}, {936, 0xD6D0, 0x4E2D},
    {936, 0xAAA1, 0xE000},
};

class TextCodePage : public ::testing::Test {
protected:
    TempRoot root;
};

TEST_F(TextCodePage, EveryPageMapsItsRepresentativeBytesBothWays) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(::testing::Message()
                     << "page " << m.page << " bytes 0x" << std::hex << m.bytes);
        std::string bytes = TextCodepageBytes(m.bytes);
        WCHAR wide[4] = {};
        // With this flag an undefined byte would fail instead of turning into a default character.
        // ASSERT_ stops here, since wide[0] means nothing after a failure.
        ASSERT_EQ(MultiByteToWideChar(m.page, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(),
                                      wide, 4),
                  1);
        EXPECT_EQ(wide[0], m.ch);
        char back[4] = {};
        // Starts as TRUE so that the FALSE checked below must have been written by the call.
        BOOL usedDefault = TRUE;
        // Without best fit, a similar character cannot stand in for a missing mapping. The length
        // must match too: one byte for 0x41, two for 0x82A0.
        ASSERT_EQ(WideCharToMultiByte(m.page, WC_NO_BEST_FIT_CHARS, wide, 1, back, 4, nullptr,
                                      &usedDefault),
                  (int)bytes.size());
        EXPECT_EQ(std::string(back, bytes.size()), bytes);
        EXPECT_FALSE(usedDefault);
    }
}

// Getting the same byte back for all 256 values also proves that no two bytes of a page share a
// character.
TEST_F(TextCodePage, SingleBytePagesDefineEveryByteAndRoundTripIt) {
    for (UINT page : {437u, 1252u, 1255u, 1256u}) {
        // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop
        // would not end.
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            WCHAR w = 0;
            ASSERT_EQ(MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &in, 1, &w, 1), 1)
                << page << " " << b;
            char out = 0;
            ASSERT_EQ(
                WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, &w, 1, &out, 1, nullptr, nullptr),
                1);
            EXPECT_EQ(static_cast<unsigned char>(out), b) << "page " << page;
        }
    }
}

TEST_F(TextCodePage, SizeRulesOfMultiByteToWideChar) {
    const char* text = "abc";
    // 0 asks for the size; -1 counts the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, nullptr, 0), 3);
    WCHAR small[3];
    // Clears the old error, so the code read below must come from this call.
    SetLastError(0);
    // "abc" needs four units with its terminator, one more than small holds. A short buffer gives
    // 0, not the number of units that fit.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, small, 3), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    WCHAR exact[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, exact, 4), 4);
    EXPECT_EQ(std::u16string(exact), u"abc");

    SetLastError(0);
    // A length of 0 is refused; it does not mean an empty string.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 0, exact, 4), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 3, exact, 4), 0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, text, 3, exact, 4), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The two flags ask for opposite forms, so together they are an error.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED | MB_COMPOSITE, text, 3, exact, 4), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
}

TEST_F(TextCodePage, SizeRulesOfWideCharToMultiByte) {
    const WCHAR* text = u"h\u00E9!";
    // é is one byte in 1252, so three characters and the terminator make 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
    char small[3];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, small, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    char out[4];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 4, nullptr, nullptr), 4);
    EXPECT_STREQ(out, "h\xE9!");
    // An unknown flag bit is refused, not ignored.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0x8000, text, -1, out, 4, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
}

TEST_F(TextCodePage, DoubleBytePagesJoinLeadAndTrailBytes) {
    // "Aあ中" in 932 and 936: mixed single and double bytes, output sized per byte.
    const WCHAR* text = u"A\u3042";
    char sjis[8] = {};
    // One byte for 'A' and two for あ.
    ASSERT_EQ(WideCharToMultiByte(932, 0, text, 2, sjis, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(sjis, 3), "A\x82\xA0");
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x82));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 'A'));
    // 0xA0 lies between the two lead ranges of 932, 0x81 to 0x9F and 0xE0 to 0xFC, though it can
    // trail, as in あ above.
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xFE));
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));

    // A lead byte at the end, or before a byte that cannot trail, is not a character.
    WCHAR w[4];
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x82", 2, w, 4), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
    // The literal is split because \x821 would be read as one escape. '1' (0x31) cannot trail, so
    // the lead byte alone becomes the default character and '1' is read again as itself.
    ASSERT_EQ(MultiByteToWideChar(932, 0,
                                  "\x82"
                                  "1",
                                  2, w, 4),
              2);
    EXPECT_EQ(w[0], 0x30FB);  // the page's default character
    EXPECT_EQ(w[1], u'1');
    // A pair the page leaves undefined is one character too.
    ASSERT_EQ(MultiByteToWideChar(932, 0, "\x82\x41", 2, w, 4), 1);
    // 0x41 can trail, unlike '1', so it is used up with the lead byte and no 'A' follows.
    EXPECT_EQ(w[0], 0x30FB);

    CPINFO info;
    ASSERT_TRUE(GetCPInfo(932, &info));
    EXPECT_EQ(info.MaxCharSize, 2u);
    EXPECT_EQ(info.DefaultChar[0], '?');
    // Ranges are pairs of first and last byte, both included, and a pair of zeros ends the list.
    const BYTE leads932[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
    EXPECT_EQ(0, std::memcmp(info.LeadByte, leads932, sizeof leads932));
    ASSERT_TRUE(GetCPInfo(936, &info));
    EXPECT_EQ(info.LeadByte[0], 0x81);
    EXPECT_EQ(info.LeadByte[1], 0xFE);
    EXPECT_EQ(info.LeadByte[2], 0);
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    EXPECT_EQ(info.MaxCharSize, 1u);
    // A single-byte page has no lead ranges, so the list ends at once.
    EXPECT_EQ(info.LeadByte[0], 0);
}

TEST_F(TextCodePage, DefaultCharacterAndBestFit) {
    // Hebrew in the Western page has no match: the default character, and the flag says so.
    BOOL used = FALSE;
    char out[8] = {};
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"a\u05D0", 2, out, 8, nullptr, &used), 2);
    EXPECT_EQ(std::string(out, 2), "a?");
    EXPECT_TRUE(used);
    // The caller's character takes the place of the page's own '?'.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u05D0", 1, out, 8, "*", &used), 1);
    EXPECT_EQ(out[0], '*');

    // A letter with a mark the page lacks falls back to its base letter, unless refused.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"\u0100", 1, out, 8, nullptr, &used), 1);
    EXPECT_EQ(out[0], 'A');
    // used was TRUE after the calls above, so this shows that each call sets it again and that a
    // best fit does not count as a default.
    EXPECT_FALSE(used);
    ASSERT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, u"\u0100", 1, out, 8, nullptr, &used),
              1);
    EXPECT_EQ(out[0], '?');
    EXPECT_TRUE(used);

    // A Japanese character in the font's page comes out as a lead and a trail byte.
    ASSERT_EQ(WideCharToMultiByte(932, WC_COMPOSITECHECK, u"\u65E5", 1, out, 8, "?", &used), 2);
    // The two bytes are one character, so code that walks the result must test for a lead byte
    // before it steps.
    EXPECT_TRUE(IsDBCSLeadByteEx(932, static_cast<BYTE>(out[0])));
}

TEST_F(TextCodePage, CompositeCheckJoinsLetterAndMark) {
    char out[8] = {};
    // e + combining acute is é in 1252.
    ASSERT_EQ(
        WideCharToMultiByte(1252, WC_COMPOSITECHECK, u"e\u0301x", 3, out, 8, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(out, 2), "\xE9x");
    // Without the flag each character goes alone.
    ASSERT_EQ(WideCharToMultiByte(1252, 0, u"e\u0301", 2, out, 8, nullptr, nullptr), 2);
    // The mark is converted separately and takes the second byte; the letter is not changed by it.
    EXPECT_EQ(out[0], 'e');
    // q + acute has no precomposed form: separate, discarded or replaced as asked.
    ASSERT_EQ(WideCharToMultiByte(1252, WC_COMPOSITECHECK | WC_DISCARDNS, u"q\u0301", 2, out, 8,
                                  nullptr, nullptr),
              1);
    EXPECT_EQ(out[0], 'q');
    BOOL used = FALSE;
    ASSERT_EQ(WideCharToMultiByte(1252, WC_COMPOSITECHECK | WC_DEFAULTCHAR, u"q\u0301", 2, out, 8,
                                  nullptr, &used),
              1);
    // The default character replaces letter and mark together, so one byte comes out, not "q?".
    EXPECT_EQ(out[0], '?');
    EXPECT_TRUE(used);
    // Discarding the mark and replacing the pair exclude each other, and the call fails even
    // though this text has no mark.
    EXPECT_EQ(WideCharToMultiByte(1252, WC_COMPOSITECHECK | WC_DISCARDNS | WC_DEFAULTCHAR, u"q", 1,
                                  out, 8, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
}

TEST_F(TextCodePage, CompositeInputIsDecomposed) {
    WCHAR w[4] = {};
    // One byte gives two units here, so a buffer sized by the number of bytes can be too small.
    ASSERT_EQ(MultiByteToWideChar(1252, MB_COMPOSITE, "\xE9", 1, w, 4), 2);
    EXPECT_EQ(w[0], u'e');
    EXPECT_EQ(w[1], 0x0301);
    ASSERT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, "\xE9", 1, w, 4), 1);
    EXPECT_EQ(w[0], 0x00E9);
}

TEST_F(TextCodePage, Utf8BothWays) {
    const char* utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    WCHAR w[8];
    // Six units: a, é and € take one each, the emoji a surrogate pair, and the terminator one.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w, 8), 6);
    EXPECT_EQ(std::u16string(w), u"a\u00E9\u20AC\U0001F600");
    char back[16];
    // 1 + 2 + 3 + 4 bytes and the terminator make 11; the surrogate pair is joined into one
    // four-byte sequence.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, w, -1, back, 16, nullptr, nullptr), 11);
    EXPECT_STREQ(back, utf8);

    // Broken input becomes U+FFFD, or fails when asked to.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xC3", 2, w, 8), 2);
    // 0xC3 opens a two-byte sequence that the count cuts short.
    EXPECT_EQ(w[1], 0xFFFD);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, w, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    // A default character makes no sense for UTF-8.
    BOOL used;
    // Passing the pointer is enough to fail, even though 'a' would need no default character. used
    // has no value, so do not read it.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, back, 16, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// The steps build on each other: the default first, then machine.ini, then KAVLO_ACP over the ini,
// then a page set by call. ResetAnsiCodePage is needed after each change to the file or the
// environment, to make the choice again.
TEST_F(TextCodePage, AnsiPageComesFromMachineIniEnvironmentOrChoice) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    {
        // The inner block closes the stream, so the text is on disk before the reset looks for it.
        std::ofstream ini(root.Linux("machine.ini"), std::ios::trunc);
        ini << "[Machine]\r\nCodePage=1255\r\n";
    }
    plat::ResetAnsiCodePage();
    EXPECT_EQ(GetACP(), 1255u);
    setenv("KAVLO_ACP", "1256", 1);
    plat::ResetAnsiCodePage();
    EXPECT_EQ(GetACP(), 1256u);
    setenv("KAVLO_ACP", "437", 1);  // the OEM page cannot be the ANSI page
    plat::ResetAnsiCodePage();
    // A refused environment value does not fall back to the ini, which still says 1255; the result
    // is 1252.
    EXPECT_EQ(GetACP(), 1252u);
    // The environment belongs to the whole process, so the variable would reach later tests.
    unsetenv("KAVLO_ACP");
    {
        AnsiPage hebrew(1255);
        plat::SetAnsiCodePage(65001);  // refused
        // A refused page leaves the earlier choice in place.
        EXPECT_EQ(GetACP(), 1255u);
        WCHAR w;
        ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xE0", 1, &w, 1), 1);
        EXPECT_EQ(w, 0x05D0);
    }
    plat::ResetAnsiCodePage();
}

TEST_F(TextCodePage, ValidPagesAndNames) {
    for (UINT page : {437u, 932u, 936u, 1252u, 1255u, 1256u, 65001u})
        EXPECT_TRUE(IsValidCodePage(page)) << page;
    // CP_ACP stands for whichever page is current and is not itself a page number.
    EXPECT_FALSE(IsValidCodePage(CP_ACP));
    EXPECT_FALSE(IsValidCodePage(1253));
    CPINFOEXA ex;
    ASSERT_TRUE(GetCPInfoExA(CP_OEMCP, 0, &ex));
    // The alias is resolved, so the caller sees the real page number.
    EXPECT_EQ(ex.CodePage, 437u);
    EXPECT_STREQ(ex.CodePageName, "437  (OEM - United States)");
}

TEST_F(TextCodePage, LinuxBoundaryConversionsFollowTheAnsiPage) {
    AnsiPage hebrew(1255);
    // 0xE0 is alef, U+05D0, which is D7 90 in UTF-8.
    EXPECT_EQ(plat::AnsiToUtf8("a\xE0"), "a\xD7\x90");
    // The expected literal is split because \xE1e would be read as one escape.
    EXPECT_EQ(plat::Utf8ToAnsi("\xD7\x91\xC3\xA9\xD0\x96"),
              "\xE1"
              "e?");  // é fits as e, Ж not at all
    EXPECT_EQ(plat::WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
    // These bytes would encode U+D800. Each of the three is replaced separately, hence three
    // U+FFFD and not one.
    EXPECT_EQ(plat::Utf8ToWide("\xED\xA0\x80"),
              std::u16string(3, u'\xFFFD'));  // no encoded surrogates
}

TEST_F(TextCodePage, AnsiCaseFollowsTheLettersOfThePage) {
    // 0xFF and 0x9A have capitals elsewhere in 1252, at 0x9F and 0x8A. 0xDF and 0xB5 have none in
    // the page and stay.
    EXPECT_EQ(plat::AnsiUpper("abc\xE9\xFF\x9A\xDF\xB5"), "ABC\xC9\x9F\x8A\xDF\xB5");
    EXPECT_EQ(plat::AnsiLower("ABC\xC9\x9F\x8A"), "abc\xE9\xFF\x9A");
    // From here case must go by whole characters: the 'a' and 'b' around the pair change, the 0x61
    // inside it does not.
    AnsiPage japanese(932);
    // Trail bytes are never taken for letters: 0x82 0x61 is a full-width letter, not 'a'.
    EXPECT_EQ(plat::AnsiUpper("a\x82\x61"
                              "b"),
              "A\x82\x61"
              "B");
}

}  // namespace
