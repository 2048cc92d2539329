/*
 * Checks how the Win32 text calls classify characters, change their case, step through strings and
 * fold them, in ANSI and wide forms. TypeA and TypeW fetch the type word of a single character,
 * which the tests compare with C1_, C2_ or C3_ flags. The ANSI forms depend on the current ANSI
 * code page, which is state shared between tests, so a test that needs another page holds an
 * AnsiPage for a scope. Elsewhere bytes are read as 1252, unless the call names its own page or
 * locale.
 */
#include <gtest/gtest.h>

#include <string>

#include "kavlo/TempRoot.h"
#include "plat/CodePage.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

// Sets the ANSI page for a scope. The destructor runs even when an ASSERT_ leaves the test early,
// so the page does not leak into the next test. It resets to the default choice and does not bring
// back the page set before, so nested scopes would lose the outer page. Give it a name: a
// temporary would reset at once.
struct AnsiPage {
    explicit AnsiPage(UINT cp) { plat::SetAnsiCodePage(cp); }
    ~AnsiPage() { plat::ResetAnsiCodePage(); }
};

// GoogleTest builds a new fixture object per test, so root exists before the body starts and
// outlives an AnsiPage declared inside it.
class TextCharType : public ::testing::Test {
protected:
    TempRoot root;
};

// The type of one ANSI byte as the title designer asks for it: user default locale, ANSI page.
WORD TypeA(DWORD kind, unsigned char byte) {
    char c = static_cast<char>(byte);
    // Starts at a value that no test expects. Some characters rightly have type 0, so starting at
    // 0 could hide a call that wrote nothing.
    WORD type = 0xFFFF;
    EXPECT_TRUE(GetStringTypeA(LOCALE_USER_DEFAULT, kind, &c, 1, &type));
    return type;
}

WORD TypeW(DWORD kind, char16_t c) {
    WORD type = 0xFFFF;
    EXPECT_TRUE(GetStringTypeW(kind, &c, 1, &type));
    return type;
}

// The title designer's combining-mark test: non-spacing, and neither kashida nor alpha.
bool CombiningMark(WORD type3) {
    // U+0301 and the Hebrew and Arabic vowel points pass. Tatweel fails, because it carries the
    // kashida flag.
    return (type3 & C3_NONSPACING) && !(type3 & (C3_KASHIDA | C3_ALPHA));
}

// Rows hold the whole type word and are compared for equality, so an extra flag fails just like a
// missing one. 'A' is also a hexadecimal digit while 'g' is not, and superscript two counts as
// digit and punctuation together.
TEST_F(TextCharType, LatinLettersDigitsAndPunctuation) {
    struct Case {
        char16_t c;
        WORD type1, type2, type3;
    } cases[] = {
        {u'A', C1_UPPER | C1_ALPHA | C1_XDIGIT, C2_LEFTTORIGHT, C3_ALPHA | C3_HALFWIDTH},
        {u'g', C1_LOWER | C1_ALPHA, C2_LEFTTORIGHT, C3_ALPHA | C3_HALFWIDTH},
        {u'5', C1_DIGIT | C1_XDIGIT, C2_EUROPENUMBER, C3_HALFWIDTH},
        {u' ', C1_SPACE | C1_BLANK, C2_WHITESPACE, C3_HALFWIDTH},
        {u'\t', C1_CNTRL | C1_SPACE | C1_BLANK, C2_SEGMENTSEPARATOR, 0},
        {u'\n', C1_CNTRL | C1_SPACE, C2_BLOCKSEPARATOR, 0},
        {u'?', C1_PUNCT, C2_OTHERNEUTRAL, C3_HALFWIDTH},
        {u'+', C1_PUNCT, C2_EUROPESEPARATOR, C3_SYMBOL | C3_HALFWIDTH},
        {u'$', C1_PUNCT, C2_EUROPETERMINATOR, C3_SYMBOL | C3_HALFWIDTH},
        {u',', C1_PUNCT, C2_COMMONSEPARATOR, C3_HALFWIDTH},
        {u'^', C1_PUNCT, C2_OTHERNEUTRAL, C3_SYMBOL | C3_DIACRITIC | C3_HALFWIDTH},
        {u'\u00E9', C1_LOWER | C1_ALPHA, C2_LEFTTORIGHT, C3_ALPHA},
        {u'\u00B2', C1_DIGIT | C1_PUNCT, C2_EUROPENUMBER, 0},
        {u'\u00A0', C1_SPACE | C1_BLANK, C2_COMMONSEPARATOR, 0},
        {u'\u0301', C1_ALPHA, C2_NOTAPPLICABLE, C3_NONSPACING | C3_DIACRITIC},
    };
    for (const Case& c : cases) {
        // All rows share the same checks, so the trace tells which character failed. The cast to
        // int makes it print as a number.
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << (int)c.c);
        EXPECT_EQ(TypeW(CT_CTYPE1, c.c), c.type1);
        EXPECT_EQ(TypeW(CT_CTYPE2, c.c), c.type2);
        EXPECT_EQ(TypeW(CT_CTYPE3, c.c), c.type3);
    }
}

TEST_F(TextCharType, HebrewThroughItsCodePage) {
    // Under 1255 the byte 0xE0 is alef, U+05D0; under 1252 it would be a left-to-right à.
    AnsiPage hebrew(1255);
    // Alef: a right-to-left letter. Sheva: a vowel point, drawn over the letter before it.
    EXPECT_EQ(TypeA(CT_CTYPE1, 0xE0), C1_ALPHA);
    EXPECT_EQ(TypeA(CT_CTYPE2, 0xE0), C2_RIGHTTOLEFT);
    EXPECT_EQ(TypeA(CT_CTYPE3, 0xE0), C3_ALPHA);
    WORD sheva = TypeA(CT_CTYPE3, 0xC0);
    EXPECT_TRUE(sheva & C3_VOWELMARK);
    EXPECT_TRUE(CombiningMark(sheva));
    EXPECT_EQ(TypeA(CT_CTYPE2, 0xC0), C2_NOTAPPLICABLE);
    EXPECT_EQ(TypeA(CT_CTYPE2, 0xFE), C2_RIGHTTOLEFT);  // the right-to-left mark
    EXPECT_EQ(TypeA(CT_CTYPE1, 0xFE), C1_CNTRL);
}

TEST_F(TextCharType, ArabicThroughItsCodePage) {
    AnsiPage arabic(1256);
    EXPECT_EQ(TypeA(CT_CTYPE2, 0xC7), C2_RIGHTTOLEFT);  // alef
    EXPECT_EQ(TypeA(CT_CTYPE3, 0xC7), C3_ALPHA);
    // Tatweel stretches a word and is no mark over a letter, so CombiningMark must turn it down,
    // while the fatha at 0xF3 must pass.
    WORD tatweel = TypeA(CT_CTYPE3, 0xDC);
    EXPECT_TRUE(tatweel & C3_KASHIDA);
    EXPECT_FALSE(CombiningMark(tatweel));
    WORD fatha = TypeA(CT_CTYPE3, 0xF3);
    EXPECT_TRUE(CombiningMark(fatha));
    EXPECT_TRUE(fatha & C3_VOWELMARK);
    // Arabic-Indic digits are Arabic numbers; Latin digits stay European.
    EXPECT_EQ(TypeW(CT_CTYPE2, 0x0663), C2_ARABICNUMBER);
    EXPECT_EQ(TypeA(CT_CTYPE2, '3'), C2_EUROPENUMBER);
}

TEST_F(TextCharType, HebrewInAWesternPageIsAQuestionMark) {
    // The title designer narrows to the ANSI page first: an alef becomes '?', punctuation and
    // neutral.
    char narrow[2] = {};
    // No AnsiPage is held, so CP_ACP is 1252 here. The count of 1 leaves out the terminator, hence
    // one byte out.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u05D0", 1, narrow, 2, nullptr, nullptr), 1);
    EXPECT_EQ(TypeA(CT_CTYPE1, static_cast<unsigned char>(narrow[0])), C1_PUNCT);
    EXPECT_EQ(TypeA(CT_CTYPE2, static_cast<unsigned char>(narrow[0])), C2_OTHERNEUTRAL);
}

TEST_F(TextCharType, KanaAndIdeographs) {
    const WORD kanaOrIdeograph = C3_KATAKANA | C3_HIRAGANA | C3_IDEOGRAPH;
    EXPECT_EQ(TypeW(CT_CTYPE3, 0x3042), C3_HIRAGANA | C3_FULLWIDTH | C3_ALPHA);
    EXPECT_EQ(TypeW(CT_CTYPE3, 0x30A2), C3_KATAKANA | C3_FULLWIDTH | C3_ALPHA);
    // The half-width form of the katakana one line up: the width flag is what differs.
    EXPECT_EQ(TypeW(CT_CTYPE3, 0xFF71), C3_KATAKANA | C3_HALFWIDTH | C3_ALPHA);
    EXPECT_EQ(TypeW(CT_CTYPE3, 0x4E2D), C3_IDEOGRAPH | C3_FULLWIDTH | C3_ALPHA);
    EXPECT_EQ(TypeW(CT_CTYPE3, u'A') & kanaOrIdeograph, 0);
    // Types are given per UTF-16 unit, so half of a surrogate pair gets an answer of its own.
    EXPECT_EQ(TypeW(CT_CTYPE3, 0xD800), C3_HIGHSURROGATE);
}

TEST_F(TextCharType, StringFormsAndErrors) {
    WORD types[8];
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, u"a1", -1, types));  // -1 covers the terminator
    EXPECT_EQ(types[0], C1_LOWER | C1_ALPHA | C1_XDIGIT);
    EXPECT_EQ(types[1], C1_DIGIT | C1_XDIGIT);
    EXPECT_EQ(types[2], C1_CNTRL);
    // The kinds are alternatives, not flags to combine; one call answers one kind.
    EXPECT_FALSE(GetStringTypeW(CT_CTYPE1 | CT_CTYPE2, u"a", 1, types));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    // A count of 0 is an error, not an empty string.
    EXPECT_FALSE(GetStringTypeW(CT_CTYPE1, u"a", 0, types));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(GetStringTypeA(0x12345, CT_CTYPE1, "a", 1, types));
    ASSERT_TRUE(GetStringTypeExA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, "A b", 3, types));
    EXPECT_EQ(types[1], C1_SPACE | C1_BLANK);
    // An explicit Hebrew locale reads its bytes as 1255 even while the ANSI page is 1252.
    ASSERT_TRUE(GetStringTypeA(MAKELCID(MAKELANGID(LANG_HEBREW, SUBLANG_DEFAULT), SORT_DEFAULT),
                               CT_CTYPE2, "\xE0", 1, types));
    EXPECT_EQ(types[0], C2_RIGHTTOLEFT);
}

TEST_F(TextCharType, ClassificationOfAnsiCharacters) {
    EXPECT_TRUE(IsCharAlphaA('a'));
    EXPECT_FALSE(IsCharAlphaA('5'));
    EXPECT_TRUE(IsCharAlphaNumericA('5'));
    // '_' (0x5F) lies between 'Z' and 'a', and '{' (0x7B) right after 'z', so a sloppy range test
    // would take them for letters.
    EXPECT_FALSE(IsCharAlphaNumericA('_'));
    EXPECT_FALSE(IsCharAlphaNumericA('{'));
    EXPECT_TRUE(IsCharAlphaA('\xE9'));  // é in 1252
    EXPECT_TRUE(IsCharUpperA('\xC9'));
    EXPECT_TRUE(IsCharLowerA('\xFF'));
    EXPECT_TRUE(IsCharAlphaW(0x05D0));
    EXPECT_FALSE(IsCharAlphaA('\xA0'));  // no-break space
    AnsiPage hebrew(1255);
    EXPECT_TRUE(IsCharAlphaA('\xE0'));
    EXPECT_FALSE(IsCharUpperA('\xE0'));  // Hebrew has no case
}

TEST_F(TextCharType, CaseOfCharactersAndStrings) {
    // CharUpperA treats a pointer whose high bits are zero as a single character and returns the
    // result in the low bits. The parameter must be unsigned: 0xE9 as a signed char would widen to
    // a value with its high bits set and be read as an address.
    auto upper = [](unsigned char c) {
        return static_cast<unsigned char>(
            reinterpret_cast<ULONG_PTR>(CharUpperA(reinterpret_cast<LPSTR>(c))));
    };
    auto lower = [](unsigned char c) {
        return static_cast<unsigned char>(
            reinterpret_cast<ULONG_PTR>(CharLowerA(reinterpret_cast<LPSTR>(c))));
    };
    EXPECT_EQ(upper('a'), 'A');
    EXPECT_EQ(upper(0xE9), 0xC9);
    EXPECT_EQ(upper(0xFF), 0x9F);  // ÿ and Ÿ are both in 1252
    EXPECT_EQ(upper(0xDF), 0xDF);  // ß has no single capital
    EXPECT_EQ(upper(0xB5), 0xB5);  // µ's capital is Greek, not in 1252
    EXPECT_EQ(lower('Q'), 'q');
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(0x3B1))), 0x391u);

    // An array and not a pointer to a literal, because the string is changed in place and the same
    // pointer comes back.
    char text[] = "Caf\xE9 \x9Cuvre";
    EXPECT_EQ(CharUpperA(text), text);
    EXPECT_STREQ(text, "CAF\xC9 \x8CUVRE");
    // There is no terminator: the Buff form goes by its count, so 'c' and 'd' stay as they are.
    char buffer[] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(CharUpperBuffA(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 4), "ABcd");
    WCHAR wide[] = u"\u00C9T\u00C9";
    CharLowerW(wide);
    EXPECT_EQ(std::u16string(wide), u"\u00E9t\u00E9");
}

TEST_F(TextCharType, CharNextAndPrevStepOverDoubleByteCharacters) {
    AnsiPage japanese(932);
    // "a", 表 (whose trail byte is '\'), '\'.
    const char text[] = "a\x95\x5C\\";
    // Offsets: 'a' at 0, the lead byte at 1, its trail at 2, the real backslash at 3, the
    // terminator at 4. Stepping by bytes would stop at 2 and see a backslash that is not there.
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_EQ(CharNextA(text + 1), text + 3);
    EXPECT_EQ(CharNextA(text + 4), text + 4);  // stays on the terminator
    // Stepping back needs the start of the string, since the byte 0x5C alone does not tell whether
    // it is a trail byte.
    EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
    EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
    EXPECT_EQ(CharPrevA(text, text), text);
    // The page passed in wins over the ANSI page: in 1252 the byte 0x95 is a whole character.
    EXPECT_EQ(CharNextExA(1252, text + 1, 0), text + 2);
}

TEST_F(TextCharType, FoldStringComposesALetterAndItsMark) {
    // Two characters in, room for two out: one out means the pair composed.
    WCHAR out[2];
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, u"e\u0301", 2, out, 2), 1);
    EXPECT_EQ(out[0], 0x00E9);
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, u"e\u0308", 2, out, 2), 1);
    EXPECT_EQ(out[0], 0x00EB);
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, u"q\u0301", 2, out, 2), 2);
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, u"\u05E9\u05C1", 2, out, 2),
              2);  // a presentation form only
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED, u"ab", 2, out, 2), 2);

    WCHAR wide[8];
    // A size of 0 asks for the length: é comes apart into e and U+0301, so the one-unit buffer
    // below is too small.
    EXPECT_EQ(FoldStringW(MAP_COMPOSITE, u"\u00E9", 1, nullptr, 0), 2);
    EXPECT_EQ(FoldStringW(MAP_COMPOSITE, u"\u00E9", 1, wide, 1), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The -1 includes the terminator, so the four units are '3', '2', 'x' and 0.
    EXPECT_EQ(FoldStringW(MAP_FOLDDIGITS, u"\u0663\u00B2x", -1, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"32x");
    EXPECT_EQ(FoldStringW(MAP_FOLDCZONE, u"\uFF21\uFE8D", 2, wide, 8),
              2);  // full-width A, isolated alef
    // Built with a length, because a count of 2 wrote no terminator and wide[2] still holds the
    // 'x' from the digits above.
    EXPECT_EQ(std::u16string(wide, 2), u"A\u0627");
    EXPECT_EQ(FoldStringW(MAP_PRECOMPOSED | MAP_COMPOSITE, u"a", 1, wide, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
}

}  // namespace
