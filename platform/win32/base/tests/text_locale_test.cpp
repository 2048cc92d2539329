/*
 * Checks the locale calls: which locale the user, the machine and a thread have, what
 * GetLocaleInfo answers, and how GetDateFormat and GetTimeFormat turn a SYSTEMTIME into text. The
 * tests change locale and code page settings that outlast a single call, so the Locale fixture
 * resets both after each test. Date, DateW and Time wrap the formatting calls and turn a failure
 * into "<failed>", after which a test can still read GetLastError. Fixed supplies the moment that
 * the format tests start from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "kavlo/TempRoot.h"
#include "plat/CodePage.h"
#include "plat/System.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

// An LCID holds the primary language in its low 10 bits and the sublanguage above them: 3073 is 3
// * 1024 + 1, sublanguage 3 of language 1.
const LCID kEnglishUS = 1033, kHebrew = 1037, kArabicEgypt = 3073, kKorean = 1042;

class Locale : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too. The member root is destroyed only after this body, so it
    // still exists during both resets.
    ~Locale() override {
        plat::ResetUserLocale();
        plat::ResetAnsiCodePage();
    }
    TempRoot root;
};

// Tuesday 5 March 2024, 14:07:09; the day of the week is wrong on purpose (it is never trusted).
SYSTEMTIME Fixed() {
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 5;
    // 6 would be Saturday, so a formatter that used it could not give the expected Tuesday.
    st.wDayOfWeek = 6;
    st.wHour = 14;
    st.wMinute = 7;
    st.wSecond = 9;
    return st;
}

// A null picture means the locale's own format. Tests read GetLastError after this returns, so
// nothing added after the formatting call may change the last error.
std::string Date(LCID lcid, DWORD flags, const char* picture, const SYSTEMTIME& st) {
    char out[128] = {};
    int n = GetDateFormatA(lcid, flags, &st, picture, out, sizeof out);
    // Success counts the terminator, so "3/5/2024" gives 9; 0 means failure and is let through for
    // the caller to see as "<failed>".
    EXPECT_EQ(n, n ? static_cast<int>(std::strlen(out)) + 1 : 0);
    return n ? out : "<failed>";
}

std::u16string DateW(LCID lcid, DWORD flags, const SYSTEMTIME& st) {
    WCHAR out[128] = {};
    return GetDateFormatW(lcid, flags, &st, nullptr, out, 128) ? out : u"<failed>";
}

std::string Time(LCID lcid, DWORD flags, const char* picture, const SYSTEMTIME& st) {
    char out[128] = {};
    return GetTimeFormatA(lcid, flags, &st, picture, out, sizeof out) ? out : "<failed>";
}

TEST_F(Locale, IdentifiersAndTheirMacros) {
    EXPECT_EQ(MAKELANGID(LANG_ARABIC, SUBLANG_ARABIC_EGYPT), kArabicEgypt);
    EXPECT_EQ(MAKELANGID(LANG_HEBREW, SUBLANG_DEFAULT), kHebrew);
    EXPECT_EQ(PRIMARYLANGID(kKorean), LANG_KOREAN);
    EXPECT_EQ(SUBLANGID(kArabicEgypt), SUBLANG_ARABIC_EGYPT);
    EXPECT_EQ(MAKELCID(kHebrew, SORT_DEFAULT), kHebrew);
    EXPECT_EQ(LOCALE_USER_DEFAULT, 0x400u);
    EXPECT_EQ(LOCALE_SYSTEM_DEFAULT, 0x800u);

    EXPECT_EQ(GetUserDefaultLCID(), kEnglishUS);
    EXPECT_EQ(GetUserDefaultLangID(), kEnglishUS);
    EXPECT_EQ(GetSystemDefaultLCID(), kEnglishUS);
    EXPECT_EQ(GetThreadLocale(), kEnglishUS);
}

TEST_F(Locale, UserLocaleFromMachineIniAndFromTests) {
    {
        // The inner block closes the stream, so the text is in the file before ResetUserLocale
        // runs.
        std::ofstream ini(root.Linux("machine.ini"), std::ios::trunc);
        ini << "[Machine]\r\nLocale=1037\r\n";
    }
    plat::ResetUserLocale();
    EXPECT_EQ(GetUserDefaultLCID(), kHebrew);
    EXPECT_EQ(GetSystemDefaultLangID(), kHebrew);

    plat::SetUserLocale(kKorean);
    EXPECT_EQ(GetUserDefaultLCID(), kKorean);
    EXPECT_EQ(GetSystemDefaultLCID(), kHebrew);  // the machine's own locale stays
    EXPECT_EQ(GetThreadLocale(), kKorean);
    plat::SetUserLocale(0x0436);  // not known: refused
    EXPECT_EQ(GetUserDefaultLCID(), kKorean);

    // On a thread of its own: a thread keeps the locale it was given, and later tests on this
    // one expect it to follow the user's.
    std::thread([] {
        EXPECT_TRUE(SetThreadLocale(kArabicEgypt));
        EXPECT_EQ(GetThreadLocale(), kArabicEgypt);
        EXPECT_EQ(GetUserDefaultLCID(), kKorean);
        // LOCALE_USER_DEFAULT stands for the user's choice, so the thread reports Korean again and
        // not the 0x400 it was given.
        EXPECT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
        EXPECT_EQ(GetThreadLocale(), kKorean);
    }).join();
}

TEST_F(Locale, InformationOfTheKnownLocales) {
    // Numbers come back as text: LOCALE_ILANGUAGE is four hex digits, 0409 for 1033, and
    // LOCALE_ITIME is 1 for a 24-hour clock. The last row names a language without a country,
    // which resolves to the United States.
    struct Case {
        LCID lcid;
        LCTYPE type;
        const char* value;
    } cases[] = {
        {LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, "."},
        {LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, ","},
        {LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, "M/d/yyyy"},
        {LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, "dddd, MMMM dd, yyyy"},
        {LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, "h:mm:ss tt"},
        {LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, "1252"},
        {LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, "English"},
        {LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, "ENU"},
        {LOCALE_USER_DEFAULT, LOCALE_SLIST, ","},
        {LOCALE_USER_DEFAULT, LOCALE_IMEASURE, "1"},
        {LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE, "0409"},
        {LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1, "Monday"},
        {LOCALE_USER_DEFAULT, LOCALE_SABBREVMONTHNAME12, "Dec"},
        {LOCALE_USER_DEFAULT, LOCALE_S2359, "PM"},
        {LOCALE_USER_DEFAULT, LOCALE_ITIME, "0"},
        {kHebrew, LOCALE_IDEFAULTANSICODEPAGE, "1255"},
        {kHebrew, LOCALE_SABBREVLANGNAME, "HEB"},
        {kHebrew, LOCALE_ITIME, "1"},
        {kArabicEgypt, LOCALE_IDEFAULTANSICODEPAGE, "1256"},
        {kArabicEgypt, LOCALE_SLIST, ";"},
        {kArabicEgypt, LOCALE_IMEASURE, "0"},
        {kKorean, LOCALE_SSHORTDATE, "yyyy-MM-dd"},
        {kKorean, LOCALE_ITIMEMARKPOSN, "1"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL), LOCALE_SENGCOUNTRY, "United States"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lcid << " type 0x" << std::hex << c.type);
        char out[64] = {};
        int n = GetLocaleInfoA(c.lcid, c.type, out, sizeof out);
        EXPECT_STREQ(out, c.value);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.value)) + 1);
    }
}

TEST_F(Locale, InformationBufferRules) {
    // With no buffer the call answers the size needed: the 19 characters of "dddd, MMMM dd, yyyy"
    // and the terminator.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, nullptr, 0), 20);
    char small[5];
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, small, 5), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    WCHAR decimal[2];  // the title designer's two-character buffer
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 2), 2);
    EXPECT_EQ(decimal[0], u'.');
    // Two different refusals: a type that is not answered gives ERROR_INVALID_FLAGS, an unknown
    // locale ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SINTLSYMBOL, small, 5), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    EXPECT_EQ(GetLocaleInfoA(0x0436, LOCALE_SDECIMAL, small, 5), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // The Hebrew day name comes out in the Hebrew page when Hebrew is the machine's page.
    plat::SetAnsiCodePage(1255);
    plat::SetUserLocale(kHebrew);
    char sunday[32] = {};
    ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME7, sunday, sizeof sunday), 0);
    EXPECT_STREQ(sunday, "\xE9\xE5\xED \xF8\xE0\xF9\xE5\xEF");
}

TEST_F(Locale, DatesOfTheUserLocale) {
    const SYSTEMTIME st = Fixed();
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, st), "3/5/2024");
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, nullptr, st), "3/5/2024");
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, DATE_LONGDATE, nullptr, st), "Tuesday, March 05, 2024");
    EXPECT_EQ(Date(2057, DATE_LONGDATE, nullptr, st), "05 March 2024");
    EXPECT_EQ(DateW(kHebrew, DATE_LONGDATE, st), u"יום שלישי 05 מרץ 2024");
    EXPECT_EQ(DateW(kKorean, DATE_LONGDATE, st), u"2024년 3월 5일 화요일");
    EXPECT_EQ(DateW(kArabicEgypt, DATE_SHORTDATE, st), u"05/03/2024");
}

TEST_F(Locale, DatePictures) {
    SYSTEMTIME st = Fixed();
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, "d dd ddd dddd M MM MMM MMMM y yy yyyy gg", st),
              "5 05 Tue Tuesday 3 03 Mar March 24 24 2024 A.D.");
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, "dddd', 'MMMM' 'd", st), "Tuesday, March 5");
    // Quoted text is copied as it stands, so hh:mm is not expanded, and a doubled quote gives one
    // apostrophe, inside quotes or outside.
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, "'It''s' yyyy '(hh:mm)'", st), "It's 2024 (hh:mm)");
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, "''yy", st), "'24");
    st.wYear = 2005;
    // y drops the leading zero of the two-digit year and yy keeps it, which 2024 could not show.
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, "y/yy", st), "5/05");
    st.wMonth = 2;
    st.wDay = 29;
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, "d", st), "<failed>");  // 2005 is no leap year
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // 2000 divides by 400 and so is a leap year; the weekday must be worked out from the date,
    // since wDayOfWeek is still 6.
    st.wYear = 2000;
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, "ddd d", st), "Tue 29");
}

TEST_F(Locale, DateBufferAndFlagRules) {
    const SYSTEMTIME st = Fixed();
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, nullptr, 0), 24);
    char small[8];
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, small, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    // The result would fit, "2024" and its terminator being 5 bytes, so the refusal is for the
    // flag: a format flag and a picture exclude each other.
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, "yyyy", small, 8), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);
    EXPECT_EQ(
        GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE | DATE_LONGDATE, &st, nullptr, small, 8),
        0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FLAGS);

    // No date is today.
    SYSTEMTIME now;
    GetLocalTime(&now);
    char year[8];
    // An ASSERT, because year is uninitialised if the call fails and atoi would read it.
    ASSERT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, nullptr, "yyyy", year, 8), 5);
    EXPECT_EQ(std::atoi(year), now.wYear);
}

TEST_F(Locale, TimesAndTheirFlags) {
    SYSTEMTIME st = Fixed();
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, 0, nullptr, st), "2:07:09 PM");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, TIME_NOSECONDS, nullptr, st), "2:07 PM");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, TIME_NOMINUTESORSECONDS, nullptr, st), "2 PM");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, TIME_NOTIMEMARKER, nullptr, st), "2:07:09");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, nullptr, st),
              "14:07:09");
    // The Korean marker stands before the time, so dropping it must leave no blank in front.
    EXPECT_EQ(Time(kKorean, TIME_NOTIMEMARKER | TIME_NOSECONDS, nullptr, st), "2:07");
    EXPECT_EQ(Time(kHebrew, 0, nullptr, st), "14:07:09");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, 0, "hh:mm:ss t", st), "02:07:09 P");
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, 0, "H'h'm s", st), "14h7 9");
    st.wHour = 0;
    // The 12-hour clock has no 0, so midnight shows as 12.
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, 0, "h tt", st), "12 AM");
    st.wHour = 24;
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, 0, nullptr, st), "<failed>");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    // st now holds the invalid hour 24, so a new time is taken. The size is the 10 characters of
    // "2:07:09 PM" plus the terminator.
    const SYSTEMTIME fixed = Fixed();
    EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &fixed, nullptr, nullptr, 0), 11);
}

}  // namespace
