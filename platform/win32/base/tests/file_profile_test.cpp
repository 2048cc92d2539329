// Profile (INI) files: look-up rules, lists, truncation, quotes, deletes, and concurrent writers.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include "kavlo/TempRoot.h"
#include "plat/IniFile.h"
#include "plat/Shared.h"
#include "windows.h"

using kavlo::test::RunInChildProcess;
using kavlo::test::TempRoot;
namespace fs = std::filesystem;

namespace {

std::string FileProfileSlurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class IniFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(root.Linux("drive_c/WINDOWS/test.ini"), std::ios::binary)
            << "; comment\r\n"
               "[Alpha]\r\n"
               "Name = Value with blanks   \r\n"
               "Quoted=\"  kept  \"\r\n"
               "Single='x'\r\n"
               "Odd=\"unbalanced\r\n"
               "Number=-42abc\r\n"
               "Text=abc\r\n"
               "Empty=\r\n"
               "name=duplicate\r\n"
               "\r\n"
               "[Beta]\r\n"
               "k1=1\r\n"
               "k2=2\r\n";
    }
    TempRoot root;
    const std::string file = root.Linux("drive_c/WINDOWS/test.ini");
};

std::string Get(const char* section, const char* key, const char* def = "dflt", DWORD size = 256,
                const char* file = "test.ini", DWORD* result = nullptr) {
    std::string buf(size + 8, '#');
    DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(), size, file);
    if (result)
        *result = n;
    return buf.substr(0, n);
}

TEST_F(IniFiles, ValuesAndDefaults) {
    EXPECT_EQ(Get("alpha", "NAME"), "Value with blanks");  // names ignore case, first one wins
    EXPECT_EQ(Get("Alpha", "Quoted"), "  kept  ");
    EXPECT_EQ(Get("Alpha", "Single"), "x");
    EXPECT_EQ(Get("Alpha", "Odd"), "\"unbalanced");
    EXPECT_EQ(Get("Alpha", "Empty"), "");
    EXPECT_EQ(Get("Alpha", "Missing"), "dflt");
    EXPECT_EQ(Get("Alpha", "Missing", "spaced   "), "spaced");
    EXPECT_EQ(Get("Alpha", "Missing", nullptr), "");
    EXPECT_EQ(Get("Gamma", "k1"), "dflt");
    EXPECT_EQ(Get("Alpha", "Name", "d", 256, "nofile.ini"), "d");
    EXPECT_EQ(Get("Alpha", "Name", "d", 256, "C:\\WINDOWS\\TEST.INI"), "Value with blanks");
    EXPECT_EQ(Get("Alpha", "Name", "d", 256, "Q:\\elsewhere.ini"), "d");  // no such drive: cleanly

    // truncation keeps nSize - 1 characters
    DWORD n = 0;
    EXPECT_EQ(Get("Alpha", "Name", "", 6, "test.ini", &n), "Value");
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(Get("Alpha", "Missing", "long default", 5, "test.ini", &n), "long");

    EXPECT_EQ(GetPrivateProfileIntA("Alpha", "Number", 7, "test.ini"), static_cast<UINT>(-42));
    EXPECT_EQ(GetPrivateProfileIntA("Alpha", "Text", 7, "test.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Beta", "k2", 7, "test.ini"), 2u);
    EXPECT_EQ(GetPrivateProfileIntA("Beta", "k3", 7, "test.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileIntA("Beta", "k1", 7, "none.ini"), 7u);
}

TEST_F(IniFiles, ListsAreDoubleNulTerminated) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    DWORD n = GetPrivateProfileStringA("Beta", nullptr, "", buf, sizeof buf, "test.ini");
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(buf, 7), std::string("k1\0k2\0\0", 7));

    n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, "test.ini");
    EXPECT_EQ(std::string(buf, n + 1), std::string("Alpha\0Beta\0\0", 12));
    n = GetPrivateProfileSectionNamesA(buf, sizeof buf, "test.ini");
    EXPECT_EQ(std::string(buf, n + 1), std::string("Alpha\0Beta\0\0", 12));

    // too small: cut, still double-NUL terminated, nSize - 2
    std::memset(buf, '#', sizeof buf);
    n = GetPrivateProfileStringA("Beta", nullptr, "", buf, 6, "test.ini");
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buf, 7), std::string("k1\0k\0\0#", 7));

    n = GetPrivateProfileSectionA("Beta", buf, sizeof buf, "test.ini");
    EXPECT_EQ(std::string(buf, n + 1), std::string("k1=1\0k2=2\0\0", 11));

    // an empty section and a missing file give an empty list
    std::ofstream(root.Linux("drive_c/WINDOWS/irsrc.ini")) << "[IR Files]\r\n";
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(GetPrivateProfileStringA("IR Files", nullptr, "", buf, sizeof buf, "irsrc.ini"), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);
    EXPECT_EQ(GetPrivateProfileStringA("X", nullptr, "", buf, sizeof buf, "none.ini"), 0u);
}

TEST_F(IniFiles, WritesAndDeletes) {
    EXPECT_TRUE(WritePrivateProfileStringA("Beta", "K1", "one", "test.ini"));  // the stored name stays
    EXPECT_EQ(Get("Beta", "k1"), "one");
    EXPECT_TRUE(WritePrivateProfileStringA("Beta", "k3", "three", "test.ini"));
    EXPECT_TRUE(WritePrivateProfileStringA("New Section", "key", "v", "test.ini"));
    std::string text = FileProfileSlurp(file);
    EXPECT_NE(text.find("k1=one\r\nk2=2\r\nk3=three\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("; comment\r\n"), std::string::npos);
    EXPECT_NE(text.find("[New Section]\r\nkey=v\r\n"), std::string::npos);

    EXPECT_TRUE(WritePrivateProfileStringA("Beta", "k2", nullptr, "test.ini"));  // a key goes
    EXPECT_EQ(Get("Beta", "k2"), "dflt");
    EXPECT_TRUE(WritePrivateProfileStringA("Alpha", nullptr, nullptr, "test.ini"));  // a section goes
    EXPECT_EQ(Get("Alpha", "Name"), "dflt");
    EXPECT_EQ(FileProfileSlurp(file).find("Quoted"), std::string::npos);

    EXPECT_TRUE(WritePrivateProfileSectionA("Beta", "a=1\0b=2\0", "test.ini"));
    char buf[64];
    DWORD n = GetPrivateProfileSectionA("Beta", buf, sizeof buf, "test.ini");
    EXPECT_EQ(std::string(buf, n), std::string("a=1\0b=2\0", 8));

    // a file named without a folder lands in the Windows folder, created when missing
    EXPECT_TRUE(WritePrivateProfileStringA("VideoOutput 1", "Mode", "module", "dvr.ini"));
    EXPECT_TRUE(fs::exists(root.Linux("drive_c/WINDOWS/dvr.ini")));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\No Folder\\x.ini"));
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "Q:\\x.ini"));

    EXPECT_TRUE(WriteProfileStringA("Desktop", "Wallpaper", "none"));
    char wp[16];
    EXPECT_EQ(GetProfileStringA("desktop", "wallpaper", "", wp, sizeof wp), 4u);
    EXPECT_STREQ(wp, "none");
    EXPECT_EQ(GetProfileIntA("desktop", "missing", 3), 3u);
    EXPECT_TRUE(fs::exists(root.Linux("drive_c/WINDOWS/win.ini")));
}

TEST_F(IniFiles, ConcurrentWritersLoseNothing) {
    auto writeMany = [](const char* prefix) {
        for (int i = 0; i < 40; ++i) {
            std::string key = std::string(prefix) + std::to_string(i);
            if (!WritePrivateProfileStringA("Many", key.c_str(), "v", "test.ini"))
                return 1;
        }
        return 0;
    };
    // The child is forked before this process writes (a fork while a writer holds the file's
    // lock would leave the child's copy of it locked), then both write at once; a second thread
    // of this process joins in.
    const std::string forked = root.Linux("forked"), go = root.Linux("go");
    int rc = -1;
    std::thread child([&] {
        rc = RunInChildProcess([&] {
            std::ofstream(forked) << "1";
            while (!fs::exists(go))
                std::this_thread::yield();
            return writeMany("child");
        });
    });
    // The bound only ends a hang.
    for (int i = 0; i < 30000 && !fs::exists(forked); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(fs::exists(forked));
    std::ofstream(go) << "1";
    std::thread other([&] { writeMany("thread"); });
    writeMany("parent");
    other.join();
    child.join();
    EXPECT_EQ(rc, 0);
    char buf[4096];
    DWORD n = GetPrivateProfileStringA("Many", nullptr, "", buf, sizeof buf, "test.ini");
    int count = 0;
    for (DWORD i = 0; i < n; ++i)
        count += buf[i] == 0;
    EXPECT_EQ(count, 120);
}

// A write-only (unreadable) file is never taken for an empty one: writes fail with the read's error
// and leave every byte; reads answer the default with that error. Unreadable is made by the
// platform's read-failure hook (tests run as root, so a cleared read bit alone would not stop them).
TEST_F(IniFiles, UnreadableFileIsLeftUntouchedAndWritesFail) {
    const std::string before = FileProfileSlurp(file);
    const struct {
        int error;
        DWORD expected;
    } cases[] = {{EACCES, ERROR_ACCESS_DENIED}, {EIO, ERROR_READ_FAULT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        plat::InjectReadFailure(file, c.error);
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA("Beta", "k3", "three", "test.ini"));
        EXPECT_EQ(GetLastError(), c.expected);
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileSectionA("Beta", "a=1\0", "test.ini"));
        EXPECT_EQ(GetLastError(), c.expected);
        EXPECT_FALSE(WritePrivateProfileStringA("Alpha", nullptr, nullptr, "test.ini"));
        EXPECT_EQ(FileProfileSlurp(file), before);

        SetLastError(0);
        EXPECT_EQ(Get("Beta", "k1"), "dflt");
        EXPECT_EQ(GetLastError(), c.expected);
    }
    plat::InjectReadFailure(file, 0);
    EXPECT_TRUE(WritePrivateProfileStringA("Beta", "k3", "three", "test.ini"));
    EXPECT_EQ(Get("Beta", "k1"), "1");
    EXPECT_EQ(Get("Alpha", "Text"), "abc");
}

// The bench file rewritten beside itself and renamed over, twice in one step of the file system's
// clock and at one size (the times are set alike to stand for that): the second version is read,
// not the first one's cached values.
TEST(RootFiles, ABenchRewrittenAlikeInTimeAndSizeIsReadAgain) {
    TempRoot root;
    const std::string bench = root.Linux("bench.ini");
    const timespec when[2] = {{1000000000, 0}, {1000000000, 0}};
    auto rewrite = [&](const char* disc) {
        std::ofstream(bench + ".new", std::ios::binary | std::ios::trunc) << "[CD]\nDisc=" << disc << "\n";
        ASSERT_EQ(utimensat(AT_FDCWD, (bench + ".new").c_str(), when, 0), 0);
        ASSERT_EQ(std::rename((bench + ".new").c_str(), bench.c_str()), 0);
    };
    rewrite("odd7001");
    EXPECT_EQ(plat::BenchSetting("CD", "Disc"), "odd7001");
    rewrite("odd7002");
    EXPECT_EQ(plat::BenchSetting("CD", "Disc"), "odd7002");
}

}  // namespace
