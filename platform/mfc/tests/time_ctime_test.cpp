// CTime and CTimeSpan: construction in local time, the calendar fields, strftime formatting,
// arithmetic, the 32-bit stored form, and the platform clock behind GetCurrentTime.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "afx.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"

namespace {

// Local time is US Eastern with the rules of the time (DST from the first Sunday of April to the
// last Sunday of October), whatever the machine's zone.
class TimeZoneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        hadZone_ = old != nullptr;
        if (old)
            oldZone_ = old;
        setenv("TZ", "EST5EDT,M4.1.0,M10.5.0", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone_)
            setenv("TZ", oldZone_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadZone_ = false;
    std::string oldZone_;
};

using TimeCTime = TimeZoneFixture;

constexpr int32_t kWinterUtc = 916407005;  // 1999-01-15 13:30:05 UTC, a Friday
constexpr int32_t kSummerUtc = 899568000;  // 1998-07-04 16:00:00 UTC, a Saturday

TEST_F(TimeCTime, LocalConstructionAndFields) {
    CTime winter(1999, 1, 15, 8, 30, 5);  // EST, UTC-5
    EXPECT_EQ(winter.GetTime(), kWinterUtc);
    EXPECT_EQ(winter.GetYear(), 1999);
    EXPECT_EQ(winter.GetMonth(), 1);
    EXPECT_EQ(winter.GetDay(), 15);
    EXPECT_EQ(winter.GetHour(), 8);
    EXPECT_EQ(winter.GetMinute(), 30);
    EXPECT_EQ(winter.GetSecond(), 5);
    EXPECT_EQ(winter.GetDayOfWeek(), 6);  // Friday; Sunday is 1

    CTime summer(1998, 7, 4, 12, 0, 0);  // EDT, UTC-4
    EXPECT_EQ(summer.GetTime(), kSummerUtc);
    EXPECT_EQ(summer.GetDayOfWeek(), 7);
    // Saying daylight saving does not apply reads the same clock time as standard time.
    EXPECT_EQ(CTime(1998, 7, 4, 12, 0, 0, 0).GetTime(), kSummerUtc + 3600);

    struct tm gmt;
    ASSERT_EQ(winter.GetGmtTm(&gmt), &gmt);
    EXPECT_EQ(gmt.tm_hour, 13);
    struct tm* local = winter.GetLocalTm();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->tm_hour, 8);

    SYSTEMTIME st{};
    ASSERT_TRUE(winter.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 1999);
    EXPECT_EQ(st.wDayOfWeek, 5);
    EXPECT_EQ(st.wHour, 8);
}

TEST_F(TimeCTime, OtherSources) {
    SYSTEMTIME st{};
    st.wYear = 1999;
    st.wMonth = 1;
    st.wDay = 15;
    st.wHour = 8;
    st.wMinute = 30;
    st.wSecond = 5;
    EXPECT_EQ(CTime(st).GetTime(), kWinterUtc);
    st.wYear = 1899;
    EXPECT_EQ(CTime(st).GetTime(), 0);

    // A file time is UTC.
    ULONGLONG ticks = (static_cast<ULONGLONG>(kWinterUtc) + 11644473600ULL) * 10000000ULL;
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_EQ(CTime(ft).GetTime(), kWinterUtc);

    // DOS date and time: two-second steps.
    EXPECT_EQ(CTime(WORD(0x262F), WORD(0x43C2)).GetTime(), kWinterUtc - 1);

    // Outside the 32-bit range the time is invalid.
    EXPECT_EQ(CTime(2040, 1, 1, 0, 0, 0).GetTime(), -1);
}

TEST_F(TimeCTime, FormatCodes) {
    const CTime winter(kWinterUtc);
    const CTime summer(kSummerUtc);
    struct Case {
        const CTime& time;
        const char* format;
        const char* local;
    } cases[] = {
        {winter, "%m/%d/%y", "01/15/99"},
        {winter, "%H:%M:%S", "08:30:05"},
        {winter, "%a %A %b %B", "Fri Friday Jan January"},
        {winter, "%c", "01/15/99 08:30:05"},
        {winter, "%#c", "Friday, January 15, 1999, 08:30:05"},
        {winter, "%x|%#x|%X", "01/15/99|Friday, January 15, 1999|08:30:05"},
        {winter, "%d %j %U %w %W %y %Y", "15 015 02 5 02 99 1999"},
        {winter, "%#d %#j %#H %#m", "15 15 8 1"},
        {winter, "%I %p %Z", "08 AM EST"},
        {summer, "%I %p %Z %#I", "12 PM EDT 12"},
        {summer, "%d %#d %j %U %W %a", "04 4 185 26 26 Sat"},
        {winter, "100%% %q.", "100% ."},  // an unknown code writes nothing
        {winter, "%", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.time.Format(c.format), c.local);
    }
    EXPECT_EQ(winter.FormatGmt("%m/%d/%y %H:%M:%S"), "01/15/99 13:30:05");
    EXPECT_EQ(summer.FormatGmt("%H %Z"), "16 EST");
}

// The framework's buffer holds 127 characters; a longer result is empty.
TEST_F(TimeCTime, FormatLimit) {
    CTime t(kWinterUtc);
    EXPECT_EQ(t.Format(std::string(125, '-').append("%y").c_str()).GetLength(), 127);
    EXPECT_TRUE(t.Format(std::string(126, '-').append("%y").c_str()).IsEmpty());
    EXPECT_TRUE(t.Format(std::string(100, '-').append("%#c").c_str()).IsEmpty());
}

TEST(TimeCTimeSpan, PartsAndFormat) {
    CTimeSpan span(3, 4, 5, 6);
    EXPECT_EQ(span.GetTotalSeconds(), 3 * 86400 + 4 * 3600 + 5 * 60 + 6);
    EXPECT_EQ(span.GetDays(), 3);
    EXPECT_EQ(span.GetHours(), 4);
    EXPECT_EQ(span.GetTotalHours(), 76);
    EXPECT_EQ(span.GetMinutes(), 5);
    EXPECT_EQ(span.GetTotalMinutes(), 76 * 60 + 5);
    EXPECT_EQ(span.GetSeconds(), 6);
    EXPECT_EQ(span.Format("%D days %H:%M:%S %% %X"), "3 days 04:05:06 % X");
    EXPECT_EQ(span.Format("cut%"), "cut");
    CTimeSpan negative(-3661);
    EXPECT_EQ(negative.Format("%D %H:%M:%S"), "0 -1:-1:-1");
    EXPECT_EQ(CTimeSpan(0, 0, 0, -125).Format("%M:%S"), "-2:-5");
}

TEST(TimeCTimeSpan, Arithmetic) {
    CTime t(1000000);
    CTimeSpan day(1, 0, 0, 0);
    EXPECT_EQ((t + day).GetTime(), 1086400);
    EXPECT_EQ((t - day).GetTime(), 913600);
    EXPECT_EQ((t + day) - t, day);
    CTime u = t;
    u += CTimeSpan(10);
    u -= CTimeSpan(4);
    EXPECT_EQ(u.GetTime(), 1000006);
    EXPECT_TRUE(t < u && u > t && t <= t && t >= t && t != u);
    EXPECT_TRUE(day > CTimeSpan(86399) && CTimeSpan(1) + CTimeSpan(2) == CTimeSpan(3));
    // 32 bits, as stored: the time wraps.
    EXPECT_EQ((CTime(INT32_MAX) + CTimeSpan(1)).GetTime(), INT32_MIN);
}

TEST(TimeStored, CTimeAndSpanAsThirtyTwoBits) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CTime(0x01020304) << CTime(-1) << CTimeSpan(-90);
        ar.Close();
    }
    const BYTE expect[] = {4, 3, 2, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xA6, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(file.GetLength(), sizeof expect);
    BYTE bytes[sizeof expect];
    file.SeekToBegin();
    file.Read(bytes, sizeof bytes);
    EXPECT_EQ(0, memcmp(bytes, expect, sizeof expect));

    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CTime a, b;
    CTimeSpan s;
    ar >> a >> b >> s;
    EXPECT_EQ(a.GetTime(), 0x01020304);
    EXPECT_EQ(b.GetTime(), -1);
    EXPECT_EQ(s.GetTotalSeconds(), -90);
}

// The current time follows the platform clock, so skipping the clock moves it. Run in a child so
// the skip stays there. Each reading is bracketed by readings of the platform clock, so neither a
// stall nor the skips of earlier tests in the same process shift what is compared.
TEST(TimeClock, CurrentTimeFollowsThePlatformClock) {
    kavlo::test::TempRoot root;
    int result = kavlo::test::RunInChildProcess([] {
        auto platformSeconds = [] { return plat::Clock::WallUs() / 1000000; };
        const int64_t real = std::time(nullptr);
        const int64_t start = platformSeconds();
        const CTime before = CTime::GetCurrentTime();
        const int64_t started = platformSeconds();
        // The calendar: never behind the system's time, since skips only move it on.
        if (start < real || before.GetTime() < start || before.GetTime() > started)
            return 1;
        plat::Clock::Advance(90 * 60 * 1000);
        const int64_t end = platformSeconds();
        const CTime after = CTime::GetCurrentTime();
        const int64_t ended = platformSeconds();
        if (after.GetTime() < end || after.GetTime() > ended)
            return 2;
        return (after - before).GetTotalMinutes() >= 90 ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
