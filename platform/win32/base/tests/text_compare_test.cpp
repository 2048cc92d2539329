/*
 * Checks string comparison and the lstr copy calls. Comparison goes by byte value, and the forms
 * that ignore case first fold ASCII letters to lower case, so punctuation keeps its place around
 * the letters. A shared table runs lstrcmp and CompareString over the same pairs, which keeps the
 * two families in agreement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

class TextCompare : public ::testing::Test {
protected:
    TempRoot root;
};

// Reduces a result to -1, 0 or 1, so the tests rely on its sign and not its size.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST_F(TextCompare, NameOrderFoldsLettersAndKeepsPunctuationByByteValue) {
    // '_' (0x5F) sorts before every letter once letters are folded to lower case; '{' and '}'
    // (0x7B, 0x7D) after them; upper and lower case are equal.
    std::vector<std::string> names = {"}b",   "zeta",   "Alpha", "_x", "{a",
                                      "beta", "ALPHA2", "a_b",   "aB"};
    // "a_b" comes before "aB" because '_' (0x5F) is below the folded 'b' (0x62).
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> expected = {"_x",   "a_b",  "aB", "Alpha", "ALPHA2",
                                         "beta", "zeta", "{a", "}b"};
    EXPECT_EQ(names, expected);
}

// "a" against "B" shows the difference: 0x61 is above 0x42, but folded, 'a' is below 'b'.
TEST_F(TextCompare, CaseSensitiveFormIsPlainByteOrder) {
    struct Case {
        const char *a, *b;
        int sensitive, insensitive;
    } cases[] = {
        {"abc", "abc", 0, 0}, {"ABC", "abc", -1, 0},    {"a", "B", 1, -1},
        {"Z", "_", -1, 1},    {"z", "_", 1, 1},         {"{", "z", 1, 1},
        {"}", "{", 1, 1},     {"ab", "abc", -1, -1},    {"", "a", -1, -1},
        {"\xE9", "e", 1, 1},  {"\xC9", "\xE9", -1, -1},  // bytes above ASCII are not folded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Sign(lstrcmpA(c.a, c.b)), c.sensitive);
        EXPECT_EQ(Sign(lstrcmpiA(c.a, c.b)), c.insensitive);
        // CompareString returns 1, 2 or 3 and keeps 0 for failure, so adding CSTR_EQUAL (2) turns
        // -1 into CSTR_LESS_THAN.
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, c.a, -1, c.b, -1),
                  c.sensitive + CSTR_EQUAL);
        EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, c.a, -1, c.b, -1),
                  c.insensitive + CSTR_EQUAL);
    }
}

TEST_F(TextCompare, CompareStringCountsAndErrors) {
    // The counts stop before the last letters, which differ.
    EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, 0, "abcX", 3, "abcY", 3), CSTR_EQUAL);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"Name_", -1, u"NAMEa", -1),
              CSTR_LESS_THAN);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0x80000, "a", 1, "a", 1), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, 1, "a", 1), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // Null sorts before a string and equals another null.
    EXPECT_EQ(lstrcmpA(nullptr, "a"), -1);
    EXPECT_EQ(lstrcmpiA(nullptr, nullptr), 0);
}

TEST_F(TextCompare, LstrCopiesStayInsideTheirBuffers) {
    char buffer[6] = "?????";
    // The count of 4 includes the terminator, so three letters are copied and buffer[4] is not
    // touched.
    EXPECT_EQ(lstrcpynA(buffer, "abcdefgh", 4), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '?');
    lstrcpynA(buffer, "xyz", 0);  // no room at all: untouched
    EXPECT_STREQ(buffer, "abc");
    // Five letters and the terminator fill the six bytes exactly; lstrcatA is given no size to
    // check.
    lstrcatA(buffer, "de");
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(lstrlenA(buffer), 5);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    WCHAR wide[8];
    lstrcpyW(wide, u"ab");
    lstrcatW(wide, u"c");
    EXPECT_EQ(lstrlenW(wide), 3);
    EXPECT_EQ(lstrcmpiW(wide, u"ABC"), 0);
}

}  // namespace
