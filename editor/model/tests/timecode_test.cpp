// Timecode: parsing, the three text forms, fields, unit conversions and the class-wide rates.
#include <gtest/gtest.h>
#include <kavlo/HeldClock.h>
#include <kavlo/TempRoot.h>
#include <plat/Clock.h>

#include <climits>
#include <memory>
#include <string>

#include "model/Timecode.h"
#include "shell/MessageLog.h"
#include "log_kit.h"

namespace {

// Puts the class-wide rates back after each test.
class TimecodeTest : public ::testing::Test {
protected:
    // Saves the three static rates before the test body runs. A test may then change them freely
    // without affecting the tests that follow.
    void SetUp() override {
        m_fps = Timecode::GetFramesPerSecond();
        m_perSample = Timecode::GetFramesPerSample();
        m_rate = Timecode::GetVideoRate();
    }
    void TearDown() override {
        // The video rate goes last because SetVideoRate works out the frames per sample from the
        // frames per second in force. With 30 and 14.985 that is 30 / 14.985 + 0.5, cut to 2,
        // which agrees with the value just restored.
        Timecode::SetFramesPerSecond(m_fps);
        Timecode::SetFramesPerSample(m_perSample);
        Timecode::SetVideoRate(m_rate);
    }
    static void Pal() {
        // Already having 2 frames per sample matches what 25 frames per second at 12.5 works out
        // to.
        Timecode::SetFramesPerSample(2);
        Timecode::SetVideoStandard(1);
    }
    static void Ntsc() {
        // The rates are set one by one because SetVideoStandard(0) gives a video rate of 15.0, not
        // 14.985. The frames per second must come before the rate that is divided into it.
        Timecode::SetFramesPerSample(2);
        Timecode::SetFramesPerSecond(30);
        Timecode::SetVideoRate(14.985);
    }
    // Builds only where TCHAR is char, since std::string cannot be made from a wide pointer.
    static std::string S(const CString& s) { return std::string(static_cast<LPCTSTR>(s)); }

    int m_fps = 30;
    int m_perSample = 2;
    double m_rate = 14.985;
};

TEST_F(TimecodeTest, StartsAtThirtyFramesWithTwoFramesPerSample) {
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 30);
    EXPECT_EQ(Timecode::GetFramesPerSample(), 2);
    EXPECT_DOUBLE_EQ(Timecode::GetVideoRate(), 14.985);
}

struct TextCase {
    int fps;
    const char* text;
    int frames;
    const char* full;
    const char* shortForm;
    const char* compact;
};

// Parts fill from the left, so a lone "5" means five hours: 5 * 3600 * 25 = 450000 frames. A
// non-digit such as x separates parts like a colon, and text without digits gives zero. The full
// form pads hours to two digits, the short form does not, and the compact form drops leading zero
// parts, down to ".00" for zero.
TEST_F(TimecodeTest, ParsesAndFormatsAtBothRates) {
    const TextCase cases[] = {
        {25, "0:00:01.24", 49, "00:00:01.24", "0:00:01.24", "1.24"},
        {25, "1:02:03.04", ((3600 + 120 + 3) * 25) + 4, "01:02:03.04", "1:02:03.04", "1:02:03.04"},
        {25, "5", 5 * 3600 * 25, "05:00:00.00", "5:00:00.00", "5:00:00.00"},
        {30, "0:01:05.00", 65 * 30, "00:01:05.00", "0:01:05.00", "1:05.00"},
        {30, "0:00:05.12", 162, "00:00:05.12", "0:00:05.12", "5.12"},
        {30, "0", 0, "00:00:00.00", "0:00:00.00", ".00"},
        {30, "100:00:00.00", 100 * 3600 * 30, "100:00:00.00", "100:00:00.00", "100:00:00.00"},
        {30, "1x2y3z4", ((3600 + 120 + 3) * 30) + 4, "01:02:03.04", "1:02:03.04", "1:02:03.04"},
        {30, "0:00", 0, "00:00:00.00", "0:00:00.00", ".00"},
        {30, "", 0, "00:00:00.00", "0:00:00.00", ".00"},
        {30, "abc", 0, "00:00:00.00", "0:00:00.00", ".00"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Must come before parsing, because a Timecode holds a frame count: "0:00:01.24" is 49
        // frames at 25 per second but would be 54 at 30.
        Timecode::SetFramesPerSecond(c.fps);
        Timecode t(c.text);
        EXPECT_EQ(t.GetValue(), c.frames);
        EXPECT_EQ(S(t.Format()), c.full);
        EXPECT_EQ(S(t.FormatShort()), c.shortForm);
        EXPECT_EQ(S(t.FormatCompact()), c.compact);
        Timecode parsed;
        parsed.Parse(c.full);
        EXPECT_EQ(parsed.GetValue(), c.frames);
    }
}

TEST_F(TimecodeTest, NegativeValuesGetASignInFrontOfTheirMagnitude) {
    Timecode::SetFramesPerSecond(30);
    Timecode t(-30);
    EXPECT_EQ(S(t.Format()), "-00:00:01.00");
    EXPECT_EQ(S(t.FormatShort()), "-0:00:01.00");
    EXPECT_EQ(S(t.FormatCompact()), "-1.00");
    EXPECT_EQ(t.GetSeconds(), -1);
    EXPECT_EQ((-t).GetValue(), 30);
    // INT_MIN has no positive counterpart in an int, so only the sign is checked, not the digits.
    EXPECT_EQ(S(Timecode(INT_MIN).FormatShort()).substr(0, 1), "-");
}

TEST_F(TimecodeTest, HugeNumbersInTextDoNotOverflow) {
    // Each part is held at the 32-bit ends before the frame count is made.
    Timecode t("99999999999999999999:99999999999");
    // Both sides use whatever rate is in force, so the check holds without setting one.
    EXPECT_EQ(t.GetValue(), Timecode::ToFrames(INT_MAX, INT_MAX, 0, 0));
    (void)t.Format();
    Timecode u("-99999999999999999999");
    EXPECT_EQ(u.GetValue(), Timecode::ToFrames(INT_MIN, 0, 0, 0));
    (void)u.FormatCompact();
}

TEST_F(TimecodeTest, FieldsAndFieldSetters) {
    Timecode::SetFramesPerSecond(25);
    Timecode t(1, 2, 3, 4);
    int h, m, s, f;
    t.Split(h, m, s, f);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(f, 4);
    EXPECT_EQ(t.GetTotalSeconds(), 3723);
    // Shorter constructors drop parts from the left: three arguments are minutes, seconds and
    // frames, and two are seconds and frames, so (3, 4) is 3 * 25 + 4 = 79.
    EXPECT_EQ(Timecode(2, 3, 4).GetValue(), Timecode(0, 2, 3, 4).GetValue());
    EXPECT_EQ(Timecode(3, 4).GetValue(), 79);

    t.SetFrames(25);  // held to the last frame
    EXPECT_EQ(t.GetFrames(), 24);
    EXPECT_EQ(t.GetSeconds(), 3);
    // Unlike frames, an out-of-range minute, second or hour becomes 0. It is neither held at the
    // maximum nor carried, so 75 minutes leaves the hour at 1.
    t.SetMinutes(75);
    EXPECT_EQ(t.GetMinutes(), 0);
    EXPECT_EQ(t.GetHours(), 1);
    t.SetSeconds(60);
    EXPECT_EQ(t.GetSeconds(), 0);
    t.SetSeconds(59);
    EXPECT_EQ(t.GetSeconds(), 59);
    t.SetHours(100);
    EXPECT_EQ(t.GetHours(), 0);
    EXPECT_EQ(t.GetFrames(), 24);
    t.SetHours(99);
    // Shows that each setter left the other fields alone: 99 is accepted as an hour, and the 59
    // seconds and 24 frames set earlier are still there.
    EXPECT_EQ(S(t.Format()), "99:00:59.24");
}

TEST_F(TimecodeTest, ArithmeticAndComparison) {
    Timecode a(10), b(4);
    EXPECT_EQ((a + b).GetValue(), 14);
    EXPECT_EQ((a - 12).GetValue(), -2);
    EXPECT_EQ((a * 3).GetValue(), 30);
    a += 5;
    a -= b;
    EXPECT_EQ(a.GetValue(), 11);
    EXPECT_TRUE(b < a);
    // The order is signed, so a negative time sorts before zero.
    EXPECT_TRUE(Timecode(-1) < Timecode(0));
    EXPECT_TRUE(a >= Timecode(11));
    EXPECT_TRUE(a <= 11);
}

TEST_F(TimecodeTest, MillisecondConversionsDoNotOverflowOnLongTimes) {
    Timecode::SetFramesPerSecond(30);
    Timecode t(99, 0, 0, 0);  // the longest generated music
    // The result, 356400000, fits an int, but 10692000 frames * 1000 does not, so the product
    // needs a wider type on the way. The same holds for the way back.
    EXPECT_EQ(t.GetMilliseconds(), 99 * 3600 * 1000);
    Timecode u;
    u.SetMilliseconds(99 * 3600 * 1000);
    EXPECT_EQ(u.GetValue(), t.GetValue());
    EXPECT_EQ(Timecode::FramesToMilliseconds(45), 1500);
    // Rounds down: 1999 * 30 / 1000 is 59.97, which gives 59.
    EXPECT_EQ(Timecode::MillisecondsToFrames(1999), 59);
    Timecode::SetFramesPerSample(4);
    u.SetSamples(300000000);
    EXPECT_EQ(u.GetValue(), 1200000000);
    EXPECT_EQ(u.GetSamples(), 300000000);
}

TEST_F(TimecodeTest, ReferenceTimes) {
    Ntsc();
    // Reference time counts units of 100 ns. Two frames per sample at 14.985 make 29.97 frames per
    // second, and 10000000 / 29.97 rounds to 333667.
    EXPECT_EQ(Timecode(1).ToReferenceTime(0), 333667);
    EXPECT_EQ(Timecode(0).ToReferenceTime(3), 60000);
    for (int rate = 0; rate < 2; rate++) {
        if (rate)
            Pal();
        SCOPED_TRACE(rate ? "PAL at 12.5" : "NTSC at 14.985");
        int wrong = 0;
        // An NTSC frame is not a whole number of units, so rounding in either direction could
        // shift a frame somewhere in the range. A PAL frame is exactly 400000 units.
        for (int v = 0; v <= 200000; v++) {
            Timecode back;
            back.FromReferenceTime(Timecode(v).ToReferenceTime(0));
            // The count rises for every mismatch, but only the first five are reported one by one.
            if (back.GetValue() != v && wrong++ < 5)
                ADD_FAILURE() << "frame " << v << " came back as " << back.GetValue();
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TimecodeTest, StoredFormIsOneLittleEndianWord) {
    CMemFile file;
    {
        // The archive buffers its output, so it lives in its own block: its destructor flushes
        // into the file before the length is read.
        CArchive ar(&file, CArchive::store);
        Timecode t(0x01020304);
        t.Serialize(ar);
        ar << Timecode(-2);
    }
    EXPECT_EQ(file.GetLength(), 8u);
    file.SeekToBegin();
    BYTE bytes[8];
    file.Read(bytes, 8);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 0xFE);
    EXPECT_EQ(bytes[7], 0xFF);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    Timecode a, b;
    // Written by Serialize and read by the operator, then the other way round for the second
    // value, so both must share one format.
    ar >> a;
    b.Serialize(ar);
    EXPECT_EQ(a.GetValue(), 0x01020304);
    EXPECT_EQ(b.GetValue(), -2);
}

// The rate traces go to the message log.
class TimecodeRateTest : public TimecodeTest {
protected:
    void SetUp() override {
        // The base SetUp must still run, because the inherited TearDown puts back the rates saved
        // there.
        TimecodeTest::SetUp();
        m_log = std::make_unique<MessageLog>(CString("C:\\timecode.log"));
    }
    std::string Traces() {
        return log_kit::TracesAfterHeader("C:\\timecode.log");
    }
    // Declared before the log so that it is built first and destroyed after it.
    kavlo::test::TempRoot m_root;
    std::unique_ptr<MessageLog> m_log;
};

TEST_F(TimecodeRateTest, SetVideoRate) {
    Ntsc();
    // The rejected result leaves the frames per sample at 2, yet the rate itself is stored.
    Timecode::SetVideoRate(100);  // 30 / 100 + 0.5 is below 1
    EXPECT_EQ(Timecode::GetFramesPerSample(), 2);
    EXPECT_DOUBLE_EQ(Timecode::GetVideoRate(), 100);
    EXPECT_EQ(Traces(), "Timecode::SetVideoRate: Invalid video_rate\r\n");

    Pal();
    // 25 / 12.5 + 0.5 cuts to 2, the value already set, so nothing new is traced. Traces returns
    // everything since the log began, which is why the earlier line is still expected.
    Timecode::SetVideoRate(12.5);
    EXPECT_EQ(Timecode::GetFramesPerSample(), 2);
    EXPECT_EQ(Traces(), "Timecode::SetVideoRate: Invalid video_rate\r\n");

    // 25 / 6.25 + 0.5 = 4.5 cuts to 4, a change, so it is traced.
    Timecode::SetVideoRate(6.25);
    EXPECT_EQ(Timecode::GetFramesPerSample(), 4);
    EXPECT_EQ(Traces(),
              "Timecode::SetVideoRate: Invalid video_rate\r\n"
              "Timecode::SetVideoRate: frames_per_sample = 4\r\n");
    Timecode::SetVideoRate(0);
    EXPECT_EQ(Timecode::GetFramesPerSample(), 4);
}

TEST_F(TimecodeTest, VideoStandardSetsTheRates) {
    Timecode::SetFramesPerSample(2);
    Timecode::SetVideoStandard(1);
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 25);
    EXPECT_DOUBLE_EQ(Timecode::GetVideoRate(), 12.5);
    Timecode::SetVideoStandard(0);
    EXPECT_EQ(Timecode::GetFramesPerSecond(), 30);
    EXPECT_DOUBLE_EQ(Timecode::GetVideoRate(), 15.0);
}

TEST_F(TimecodeTest, WaitPollsTheClockForTheDuration) {
    // Created before the first reading, so that both readings and the wait run under it.
    kavlo::test::HeldClock clock;
    Timecode::SetFramesPerSecond(25);
    const uint64_t start = plat::Clock::PeekMs();
    Timecode(50).Wait();  // two seconds
    const uint64_t waited = plat::Clock::PeekMs() - start;
    EXPECT_GE(waited, 2000u);
    // Leaves less than 100 ms for the last poll to overshoot the 50 / 25 * 1000 = 2000 ms.
    EXPECT_LT(waited, 2100u);
}

}  // namespace
