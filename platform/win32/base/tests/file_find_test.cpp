// Finding files with Windows wildcards, and the drives and volumes of machine.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kavlo/TempRoot.h"
#include "plat/IniFile.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "plat/System.h"
#include "windows.h"

using kavlo::test::TempRoot;
namespace fs = std::filesystem;

namespace {

// Checks file searches and drive queries through the Win32 calls, against a machine root that each
// test sets up as a TempRoot. FileFindTouch puts files into the root from the host side, and
// FindAll then reads them back through FindFirstFileA and its companions. The drive tests change
// bench.ini and machine.ini with FileFindSetIni between calls and expect the next call to answer
// from the new settings.
void FileFindTouch(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// Edits one key by parsing and rewriting the whole file, so that keys set by earlier calls
// survive: the disc label test depends on the Disc value set just before it. The path comes from
// plat::MachineRoot(), so a TempRoot must exist first.
void FileFindSetIni(const std::string& file, const std::string& section, const std::string& key, const std::string& value) {
    std::string path = plat::MachineRoot() + "/" + file;
    std::string text;
    plat::ReadWholeFile(path, &text);
    plat::IniFile ini = plat::IniFile::Parse(text);
    ini.Set(section, key, value);
    plat::WriteFileAtomically(path, ini.Text());
}

// Returns the names in the order the search gives them. The error is written only when the search
// cannot start, and an empty result then goes with it.
std::vector<std::string> FindAll(const char* pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    // The last error has to be read before FindClose runs, as that is another call that may change
    // it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    // A second close of the same handle must be refused.
    EXPECT_FALSE(FindClose(h));
    return names;
}

using Names = std::vector<std::string>;

class FileFind : public ::testing::Test {
protected:
    void SetUp() override {
        // Mixed case, several dots and a missing extension each serve a pattern below. The five
        // bytes of content are the size that DataAndErrors expects.
        for (const char* n : {"clip.avi", "Take2.AVI", "movie.avi.bak", "noext", "_x1.vtl", "_X22.vtl", "a.b.c", "ab"})
            FileFindTouch(root.Linux(std::string("drive_c/Media/") + n), "12345");
        fs::create_directories(root.Linux("drive_c/Media/Sub"));
    }
    TempRoot root;
};

struct FindCase {
    const char* pattern;
    Names expected;
};

// The lists are compared in order, so the sorting is tested along with the matching. "_x?.vtl"
// leaves out "_X22.vtl" because one "?" cannot cover two digits.
TEST_F(FileFind, WildcardsFollowWindowsRules) {
    // Sorted as the Windows file system lists them: by upper-case name, "_" after the letters.
    const FindCase cases[] = {
        {"C:\\Media\\*.avi", {"clip.avi", "Take2.AVI"}},
        {"c:\\media\\*.*", {".", "..", "a.b.c", "ab", "clip.avi", "movie.avi.bak", "noext", "Sub", "Take2.AVI",
                            "_x1.vtl", "_X22.vtl"}},
        {"C:\\Media\\*", {".", "..", "a.b.c", "ab", "clip.avi", "movie.avi.bak", "noext", "Sub", "Take2.AVI",
                          "_x1.vtl", "_X22.vtl"}},
        {"C:\\Media\\_x*", {"_x1.vtl", "_X22.vtl"}},
        {"C:\\Media\\_x?.vtl", {"_x1.vtl"}},
        {"C:\\Media\\_x??.vtl", {"_x1.vtl", "_X22.vtl"}},  // "?" also matches nothing before the dot
        {"C:\\Media\\*.", {".", "..", "ab", "noext", "Sub"}},  // names without an extension
        {"C:\\Media\\noext.*", {"noext"}},
        {"C:\\Media\\a?", {"ab"}},
        {"C:\\Media\\*.c", {"a.b.c"}},
        {"C:\\Media\\CLIP.AVI", {"clip.avi"}},
        {"C:\\Media\\sub", {"Sub"}},
        {"C:\\*", {"PROGRAM FILES", "VORNIC", "WINDOWS", "Media"}},  // a root has no "." and ".."
    };
    for (const auto& c : cases) {
        Names got = FindAll(c.pattern);
        Names want = c.expected;
        // The expected list for the drive root is not written in listing order, so both sides are
        // sorted and only the contents count.
        if (std::string(c.pattern) == "C:\\*") {
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(got, want) << c.pattern;
    }
}

TEST_F(FileFind, DataAndErrors) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("C:\\Media\\clip.avi", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_EQ(d.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // No short 8.3 name is reported.
    EXPECT_EQ(d.cAlternateFileName[0], 0);
    EXPECT_NE(d.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);
    h = FindFirstFileA("C:\\Media\\Sub", &d);
    EXPECT_EQ(d.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);

    DWORD error = 0;
    // An existing folder without a match gives ERROR_FILE_NOT_FOUND, while a missing folder gives
    // ERROR_PATH_NOT_FOUND.
    EXPECT_TRUE(FindAll("C:\\Media\\*.xyz", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FindAll("C:\\NoFolder\\*.*", &error).empty());
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // relative to the current directory, as the recursive finder uses it
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Media"));
    EXPECT_EQ(FindAll("*.avi"), (Names{"clip.avi", "Take2.AVI"}));
    // An empty folder still lists its two dot entries, so the search succeeds.
    EXPECT_EQ(FindAll("sub\\*.*"), (Names{".", ".."}));
}

TEST(FileDrives, TypesAndVolumes) {
    TempRoot root;
    EXPECT_EQ(GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
    EXPECT_EQ(GetDriveTypeA("d:\\"), static_cast<UINT>(DRIVE_CDROM));
    EXPECT_EQ(GetDriveTypeA("E:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_EQ(GetDriveTypeA(nullptr), static_cast<UINT>(DRIVE_FIXED));
    // Only the root of a drive has a type; a folder on it is answered like a missing drive.
    EXPECT_EQ(GetDriveTypeA("C:\\WINDOWS\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    // Bit 0 stands for A:, so 0xC is bits 2 and 3, which are C: and D:.
    EXPECT_EQ(GetLogicalDrives(), 0xCu);
    char buf[32];
    // Two entries of three characters and a zero make 8; the final zero of the list is not
    // counted.
    EXPECT_EQ(GetLogicalDriveStringsA(sizeof buf, buf), 8u);
    EXPECT_EQ(std::string(buf, 9), std::string("C:\\\0D:\\\0\0", 9));
    // When the buffer is too small the answer is the size needed, and this one does include the
    // final zero: 8 + 1 = 9.
    EXPECT_EQ(GetLogicalDriveStringsA(4, buf), 9u);

    char label[32], fs[16];
    DWORD serial = 0, maxLen = 0, flags = 0;
    EXPECT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, &serial, &maxLen, &flags, fs, sizeof fs));
    EXPECT_STREQ(label, "KAVLO");
    EXPECT_EQ(serial, 0x1C2A3E4Fu);
    EXPECT_EQ(maxLen, 255u);
    EXPECT_STREQ(fs, "NTFS");
    // an empty CD drive is not ready until the bench loads a disc
    FileFindSetIni("bench.ini", "CD", "Disc", "");
    // The outputs that are not wanted may be null.
    EXPECT_FALSE(GetVolumeInformationA("D:\\", label, sizeof label, &serial, nullptr, nullptr, fs, sizeof fs));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(GetFileAttributesA("D:\\track01.cda"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    FileFindSetIni("bench.ini", "CD", "Disc", "sample");
    FileFindSetIni("bench.ini", "CD", "Label", "SMARTDISC");
    EXPECT_TRUE(GetVolumeInformationA("D:\\", label, sizeof label, &serial, nullptr, nullptr, fs, sizeof fs));
    EXPECT_STREQ(label, "SMARTDISC");
    EXPECT_STREQ(fs, "CDFS");

    FileFindSetIni("machine.ini", "Drives", "R", "ram");
    // The drive type is accepted without the trailing backslash too.
    EXPECT_EQ(GetDriveTypeA("R:"), static_cast<UINT>(DRIVE_RAMDISK));
    EXPECT_FALSE(GetVolumeInformationA("C:\\WINDOWS", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
}

TEST(FileDrives, FreeSpace) {
    TempRoot root;
    DWORD spc = 0, bps = 0, freeC = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeC, &total));
    // Widening the first factor makes the whole product 64-bit. In 32 bits, 64 * 512 * 131072
    // would wrap to 0.
    EXPECT_GT(uint64_t(spc) * bps * total, 0u);
    EXPECT_LE(freeC, total);
    ULARGE_INTEGER avail, all, freeAll;
    // The extended call takes any existing folder on the drive, not just its root, but a folder
    // that does not exist makes it fail.
    EXPECT_TRUE(GetDiskFreeSpaceExA("C:\\WINDOWS\\TEMP", &avail, &all, &freeAll));
    EXPECT_GT(all.QuadPart, 0u);
    EXPECT_LE(avail.QuadPart, all.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\Nothing\\", &avail, &all, &freeAll));
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &spc, &bps, &freeC, &total));
}

// The drive's size from the machine, as both calls report it: the whole drive on the NT family,
// where the capture meter and the make-file panel must agree; just under 2 GB from the old call on
// the 95 family, as it did there.
TEST(FileDrives, BothCallsGiveTheMachinesDriveSize) {
    struct Case {
        DWORD platformId;
        uint64_t oldCallTotal;
    };
    const uint64_t size = 3ull << 30;
    // 65526 clusters of 32768 bytes are 2147155968 bytes, ten clusters short of 2 GB.
    for (const Case& c : {Case{VER_PLATFORM_WIN32_NT, size}, Case{VER_PLATFORM_WIN32_WINDOWS, 65526ull * 32768}}) {
        TempRoot root;
        // The setting is in kilobytes: 3 GB is written as 3145728.
        FileFindSetIni("machine.ini", "Drive Sizes", "C", std::to_string(size / 1024));
        plat::OsVersion version;
        version.platformId = c.platformId;
        plat::SetOsVersion(version);
        DWORD spc = 0, bps = 0, freeC = 0, total = 0;
        ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &freeC, &total));
        ULARGE_INTEGER avail, all, freeAll;
        ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\PROGRAM FILES\\KAVLO 400\\", &avail, &all, &freeAll));
        // The version override is undone as soon as both calls have answered; the checks below
        // work on the stored numbers.
        plat::ResetOsVersion();
        EXPECT_EQ(uint64_t(spc) * bps * total, c.oldCallTotal) << c.platformId;
        EXPECT_EQ(all.QuadPart, size) << c.platformId;
        // The old call's free space may exceed neither the space really available nor the capped
        // total that it reports itself.
        EXPECT_LE(uint64_t(spc) * bps * freeC, std::min(avail.QuadPart, c.oldCallTotal)) << c.platformId;
    }
}

}  // namespace
