// "Message.log": its header, each trace exactly as formatted, and traces from many threads.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plat/System.h"
#include "settings_kit.h"
#include "shell/MessageLog.h"

using namespace settings_kit;

namespace {

// Tests the message log by writing through MessageLog and LogMessage and reading the file back as
// raw bytes. The constructor of MessageLog writes a three-line header from the installed version
// and the system version, so a test that checks it sets both up first. Logging state is global:
// LogMessage takes no log object, and IsLogging is asked of the class. The remaining tests cover
// formatting, files that can't be opened and concurrent writers.
class LogTest : public ShellTest {
protected:
    ~LogTest() override { plat::ResetOsVersion(); }

    // Sharing is not restricted, so the file can be read while the log or another holder still has
    // it open.
    static std::string Read(const char* path) {
        CFile file(path, CFile::modeRead | CFile::shareDenyNone);
        std::string text(file.GetLength(), '\0');
        file.Read(text.data(), static_cast<UINT>(text.size()));
        return text;
    }
    // Splits at CR LF only. A last piece without a line end is kept, while a final line end adds
    // no empty line: "a\r\nb" gives two lines, "a\r\n" one.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        if (start < text.size())
            lines.push_back(text.substr(start));
        return lines;
    }
    // What was logged after the three header lines.
    static std::string Traces(const char* path) {
        // The text must hold the three line ends of the header. Each step moves past one of them.
        std::string text = Read(path);
        size_t pos = 0;
        for (int i = 0; i < 3; i++)
            pos = text.find("\r\n", pos) + 2;
        return text.substr(pos);
    }
};

TEST_F(LogTest, HeaderOnWindows98) {
    // Written before StartSettings so that the settings find it. The header shows the number in
    // hundredths, 100 as 1.00.
    PutText(HKEY_LOCAL_MACHINE, "Install", "Update Version", "100");
    StartSettings();
    plat::OsVersion version;
    version.platformId = 1;
    version.major = 4;
    version.minor = 10;
    version.build = 0x040A07CE;  // 9x builds carry the version in the high word
    plat::SetOsVersion(version);

    MessageLog log("C:\\Message.log");
    ASSERT_TRUE(MessageLog::IsLogging());
    std::vector<std::string> lines = Lines(Read("C:\\Message.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex("Kavlo400 Debug Message Log, created \\d\\d/\\d\\d/\\d\\d at "
                             "\\d\\d:\\d\\d:\\d\\d")))
        << lines[0];
    EXPECT_EQ(lines[1], "Software version 1.00");
    EXPECT_EQ(lines[2], "Microsoft Windows 98 4.10 (Build 1998)");
}

TEST_F(LogTest, SystemLineForEachPlatform) {
    struct {
        DWORD platform, major, minor, build;
        const char* line;
    } cases[] = {
        {1, 4, 0, 950, "Microsoft Windows 95 4.0 (Build 950)"},
        {2, 4, 0, 1381, "Microsoft Windows NT 4.0 (Build 1381)"},
        {0, 1, 30, 166, "Microsoft Win32s 1.30 (Build 166)"},
    };
    StartSettings();  // the installed update version 200
    for (const auto& c : cases) {
        plat::OsVersion version;
        version.platformId = c.platform;
        version.major = c.major;
        version.minor = c.minor;
        version.build = c.build;
        plat::SetOsVersion(version);
        // Each round opens the same path again, and the count of three lines shows that a new log
        // replaces the old content instead of adding to it.
        MessageLog log("C:\\Message.log");
        std::vector<std::string> lines = Lines(Read("C:\\Message.log"));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], "Software version 2.00");
        EXPECT_EQ(lines[2], c.line);
    }
}

TEST_F(LogTest, EachTraceIsWrittenAsFormatted) {
    MessageLog log("C:\\Message.log");
    LogMessage("ZandorView::OnNotify %d\n", 42);
    LogMessage("no line end, ");
    LogMessage("%s runs on\n", "so the next");
    // A trace is cut at 511 characters. The line feed at the end of the 600 is lost with the rest,
    // so no CR LF follows.
    LogMessage("%s\n", std::string(600, 'x').c_str());
    std::string traces = Traces("C:\\Message.log");
    EXPECT_EQ(traces, "ZandorView::OnNotify 42\r\nno line end, so the next runs on\r\n" +
                          std::string(511, 'x'));
}

TEST_F(LogTest, ALogThatCannotBeMadeLeavesLoggingOff) {
    { MessageLog first("C:\\first.log"); }
    // The first log object is already gone, yet the trace still reaches its file: destroying the
    // object doesn't end logging. The failed log after it does, and the next trace goes to neither
    // file.
    LogMessage("kept\n");
    MessageLog broken("C:\\no such folder\\Message.log");
    EXPECT_FALSE(MessageLog::IsLogging());
    LogMessage("dropped\n");
    EXPECT_EQ(Traces("C:\\first.log"), "kept\r\n");
}

TEST_F(LogTest, ALogHeldByAnotherProgramLeavesLoggingOff) {
    { CFile("C:\\Message.log", CFile::modeCreate | CFile::modeWrite).Write("old", 3); }
    // The holder denies writing to others, so the log can't be opened, and the old content has to
    // survive the attempt.
    CFile holder("C:\\Message.log", CFile::modeRead | CFile::shareDenyWrite);
    MessageLog log("C:\\Message.log");
    EXPECT_FALSE(MessageLog::IsLogging());
    LogMessage("dropped\n");
    EXPECT_EQ(Read("C:\\Message.log"), "old");
}

TEST_F(LogTest, ThreadsDoNotTearEachOthersEntries) {
    MessageLog log("C:\\Message.log");
    const int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; i++)
                LogMessage("thread %d line %03d %s\n", t, i, std::string(40, 'a' + t).c_str());
        });
    for (auto& t : threads)
        t.join();
    std::istringstream in(Traces("C:\\Message.log"));
    std::vector<int> next(kThreads, 0);
    std::string line;
    int count = 0;
    // getline stops at the line feed and leaves the carriage return, which is why the expected
    // line ends in "\r".
    while (std::getline(in, line)) {
        int t = -1, i = -1;
        char rest[64] = {};
        ASSERT_EQ(sscanf(line.c_str(), "thread %d line %d %63s", &t, &i, rest), 3) << line;
        // Checked before t is used as an index into next.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // Rebuilding the whole line shows any mixing of two entries, which the sscanf above could
        // let through.
        EXPECT_EQ(line, "thread " + std::to_string(t) + " line " +
                            (i < 10    ? "00"
                             : i < 100 ? "0"
                                       : "") +
                            std::to_string(i) + " " + std::string(40, 'a' + t) + "\r");
        EXPECT_EQ(i, next[t]++);  // each thread's entries in its own order
        count++;
    }
    // No entry may be lost: 8 * 200 = 1600.
    EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
