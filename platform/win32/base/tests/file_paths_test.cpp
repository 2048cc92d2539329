// Windows paths in the machine root: normalisation, the mapping to Linux folders with
// case-insensitive look-up, UNC and network drives, the way back, and the current directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "kavlo/TempRoot.h"
#include "plat/IniFile.h"
#include "plat/Paths.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "windows.h"

using kavlo::test::TempRoot;
namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and a one-byte file. The temporary stream closes at the end of
// the statement, so the file is complete on disk when this returns.
void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

// Changes one key of the current root's machine.ini and keeps the rest, so it needs a live
// TempRoot.
void SetMachineIni(const std::string& section, const std::string& key, const std::string& value) {
    std::string path = plat::MachineRoot() + "/machine.ini";
    std::string text;
    plat::ReadWholeFile(path, &text);
    plat::IniFile ini = plat::IniFile::Parse(text);
    ini.Set(section, key, value);
    plat::WriteFileAtomically(path, ini.Text());
}

// Each test gets a fresh root, built before SetUp runs because it is a member. N: is connected in
// upper case to a share whose folder is "fileserver/Media", so paths on N: also exercise the
// case-insensitive look-up.
class PathMapping : public ::testing::Test {
protected:
    void SetUp() override {
        Touch(root.Linux("unc/fileserver/Media/clip.avi"));
        SetMachineIni("Connections", "N", "\\\\FILESERVER\\MEDIA");
    }
    TempRoot root;
};

// The meaning of "out" depends on the test: a full Windows path in the first, a path relative to
// the machine root in the second.
struct FullCase {
    const char* in;
    const char* out;
};

// Excess ".." stops at the drive root or at the share: from the program folder, two levels deep,
// "..\..\..\x" gives C:\x. "D:x" starts at the root of D: because only C: has a current folder
// here. Trailing dots and blanks are dropped from a component, but "..." stays a name.
TEST_F(PathMapping, FullWindowsPathNormalises) {
    // The current directory starts as the program folder.
    const FullCase cases[] = {
        {"c:/a//b/./c/../d", "C:\\a\\b\\d"},
        {"C:\\a\\..", "C:\\"},
        {"C:\\..\\..\\x", "C:\\x"},
        {"C:", "C:\\PROGRAM FILES\\KAVLO 400"},
        {"C:x", "C:\\PROGRAM FILES\\KAVLO 400\\x"},
        {"D:x", "D:\\x"},
        {"foo.txt", "C:\\PROGRAM FILES\\KAVLO 400\\foo.txt"},
        {"..\\..\\..\\x", "C:\\x"},
        {"\\x\\y", "C:\\x\\y"},
        {"/x/y", "C:\\x\\y"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\dir\\name. .", "C:\\dir\\name"},
        {"C:\\dir.\\name", "C:\\dir\\name"},
        {"C:\\a\\...\\b", "C:\\a\\...\\b"},
        {"\\\\srv\\share\\a\\..\\..\\..\\b", "\\\\srv\\share\\b"},
        {"//srv/share", "\\\\srv\\share\\"},
        {"\\\\?\\C:\\long\\..\\x", "C:\\x"},
        {"\\\\.\\LPT1", "\\\\.\\LPT1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::FullWindowsPath(c.in), c.out) << c.in;
}

// No input climbs out of its drive or share: "C:\..\..\etc\passwd" ends in drive_c/etc/passwd.
// ".." is resolved on the text before the look-up, so "n:/Sub/../CLIP.avi" finds the clip although
// there is no Sub folder.
TEST_F(PathMapping, WindowsPathsMapIntoTheRoot) {
    // Gives the folder and the file a mixed spelling that differs from the inputs, so a match
    // proves that the stored names are returned.
    Touch(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Temp/_g0005.vtl"));
    const FullCase cases[] = {
        // existing components take their stored spelling, missing ones stay as written
        {"C:\\windows\\system32", "drive_c/WINDOWS/SYSTEM32"},
        {"c:/Windows/Temp/new FILE.txt", "drive_c/WINDOWS/TEMP/new FILE.txt"},
        {"C:\\PROGRAM FILES\\KAVLO 400\\TEMP\\_G0005.VTL", "drive_c/PROGRAM FILES/KAVLO 400/Temp/_g0005.vtl"},
        {"temp", "drive_c/PROGRAM FILES/KAVLO 400/Temp"},
        {"\\WINDOWS\\..\\windows\\.\\TEMP\\", "drive_c/WINDOWS/TEMP"},
        {"C:\\..\\..\\etc\\passwd", "drive_c/etc/passwd"},
        {"D:\\x", "drive_d/x"},
        {"\\\\FileServer\\MEDIA\\CLIP.AVI", "unc/fileserver/Media/clip.avi"},
        {"\\\\fileserver\\media\\..\\..\\..\\x", "unc/fileserver/Media/x"},
        {"N:\\clip.avi", "unc/fileserver/Media/clip.avi"},
        {"n:/Sub/../CLIP.avi", "unc/fileserver/Media/clip.avi"},
        {"\\\\..\\..\\x", "unc/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::ToLinuxPath(c.in), root.Path() + "/" + c.out) << c.in;
    // A device name has no file in the root, which is reported as an empty string.
    EXPECT_EQ(plat::ToLinuxPath("\\\\.\\LPT1"), "");
}

TEST_F(PathMapping, ToWindowsPathIsTheWayBack) {
    EXPECT_EQ(plat::ToWindowsPath(root.Linux("drive_c/WINDOWS/win.ini")), "C:\\WINDOWS\\win.ini");
    EXPECT_EQ(plat::ToWindowsPath(root.Linux("drive_d")), "D:\\");
    EXPECT_EQ(plat::ToWindowsPath(root.Linux("unc/srv/share/a")), "\\\\srv\\share\\a");
    // The dots are resolved before the check: x, drive_c and the root itself are climbed out of,
    // so the result lies outside and has no Windows name. The cases below are empty too, including
    // folders inside the root that are neither a drive nor unc.
    EXPECT_EQ(plat::ToWindowsPath(root.Linux("drive_c/x/../../../etc")), "");
    EXPECT_EQ(plat::ToWindowsPath(root.Linux("system/registry")), "");
    EXPECT_EQ(plat::ToWindowsPath("/etc/passwd"), "");
    EXPECT_EQ(plat::ToWindowsPath(root.Path()), "");
}

TEST_F(PathMapping, NamesOutsideAsciiFoldInTheAnsiCodePage) {
    // "Ä" is 0xC4 in the ANSI code page and UTF-8 on disk.
    Touch(root.Linux("drive_c/\xC3\x84rger.txt"));
    // The single byte 0xC4 has to become the two bytes C3 84 for the disk, while the remaining
    // letters match without regard to case.
    EXPECT_EQ(plat::ToLinuxPath("C:\\\xC4RGER.TXT"), root.Linux("drive_c/\xC3\x84rger.txt"));
    EXPECT_EQ(plat::ToWindowsPath(root.Linux("drive_c/\xC3\x84rger.txt")), "C:\\\xC4rger.txt");
}

TEST_F(PathMapping, LookUpFollowsCreationAndRenameAtOnce) {
    // Names created right after a look-up (in the same clock tick) must be found.
    const std::string folder = root.Linux("drive_c/WINDOWS/TEMP");
    // Many quick rounds make it likely that a change falls in the same clock tick as the look-up
    // before it, where a cache that trusts folder times alone would answer with stale names.
    for (int i = 0; i < 200; ++i) {
        std::string name = "file" + std::to_string(i) + ".tmp";
        std::string upper = "C:\\WINDOWS\\TEMP\\FILE" + std::to_string(i) + ".TMP";
        // While the file is missing the name comes back as the caller wrote it; this look-up also
        // gives a cache the chance to remember the absence.
        EXPECT_EQ(plat::ToLinuxPath(upper), folder + "/FILE" + std::to_string(i) + ".TMP");
        Touch(folder + "/" + name);
        ASSERT_EQ(plat::ToLinuxPath(upper), folder + "/" + name) << i;
        fs::rename(folder + "/" + name, folder + "/moved" + std::to_string(i));
        // After the rename the old stored spelling must be forgotten, so the answer is the
        // caller's upper case again.
        ASSERT_EQ(plat::ToLinuxPath(upper), folder + "/FILE" + std::to_string(i) + ".TMP") << i;
    }
}

TEST_F(PathMapping, CurrentDirectoryFollowsWindowsRules) {
    char buf[MAX_PATH];
    const std::string initial = "C:\\PROGRAM FILES\\KAVLO 400";
    // On success the length is returned without the terminator, here 26.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), initial.size());
    EXPECT_EQ(std::string(buf), initial);
    // too small: the size needed with the terminator
    EXPECT_EQ(GetCurrentDirectoryA(5, buf), initial.size() + 1);
    // A buffer of exactly 26 bytes is still one short, so the answer is 27.
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(initial.size()), buf), initial.size() + 1);

    EXPECT_TRUE(SetCurrentDirectoryA("c:\\windows\\"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), 10u);
    // The trailing backslash is dropped and the drive letter raised, but the folder keeps the
    // caller's spelling; only the mapping to Linux below turns it into WINDOWS.
    EXPECT_STREQ(buf, "C:\\windows");
    EXPECT_EQ(plat::ToLinuxPath("win.ini"), root.Linux("drive_c/WINDOWS/win.ini"));
    EXPECT_TRUE(SetCurrentDirectoryA(".."));
    // The comma operator makes the call fill the buffer before the buffer is compared.
    EXPECT_STREQ((GetCurrentDirectoryA(sizeof buf, buf), buf), "C:\\");

    // The error tells which part failed: a missing last component, a missing parent, or a file
    // where a folder is needed. None of these failures moves the current directory, as the check
    // after them shows.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nothing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nothing\\deeper"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    Touch(root.Linux("drive_c/afile"));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\afile"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("Q:\\"));
    EXPECT_STREQ((GetCurrentDirectoryA(sizeof buf, buf), buf), "C:\\");

    // a new root starts again in the program folder
    TempRoot other;
    EXPECT_STREQ((GetCurrentDirectoryA(sizeof buf, buf), buf), initial.c_str());
}

TEST_F(PathMapping, PathQueries) {
    char buf[MAX_PATH];
    char* part = nullptr;
    // 26 characters of program folder plus 8 for "\a\b.txt" make 34.
    EXPECT_EQ(GetFullPathNameA("a\\b.txt", sizeof buf, buf, &part), 34u);
    EXPECT_STREQ(buf, "C:\\PROGRAM FILES\\KAVLO 400\\a\\b.txt");
    EXPECT_STREQ(part, "b.txt");
    EXPECT_EQ(GetFullPathNameA("C:\\dir\\", sizeof buf, buf, &part), 7u);
    // A path ending in a backslash has no file part, so the pointer is cleared rather than left on
    // "b.txt".
    EXPECT_EQ(part, nullptr);
    // Too small a buffer returns the size with the terminator: 8 characters plus 1.
    EXPECT_EQ(GetFullPathNameA("C:\\dir\\x", 4, buf, &part), 9u);

    // the stored case of every component, in the caller's shape
    Touch(root.Linux("drive_c/Media/Clip One.AVI"));
    // The drive letter is left as given; only the components after it take their stored case.
    EXPECT_EQ(GetLongPathNameA("c:\\MEDIA\\clip one.avi", buf, sizeof buf), 21u);
    EXPECT_STREQ(buf, "c:\\Media\\Clip One.AVI");
    EXPECT_TRUE(SetCurrentDirectoryA("C:\\media"));
    EXPECT_GT(GetLongPathNameA("CLIP ONE.AVI", buf, sizeof buf), 0u);
    // A relative name stays relative and is looked up in the current directory.
    EXPECT_STREQ(buf, "Clip One.AVI");
    EXPECT_EQ(GetLongPathNameA("C:\\Media\\none.avi", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // short names are the long names, but only of what exists
    EXPECT_EQ(GetShortPathNameA("C:\\VORNIC", buf, sizeof buf), 9u);
    EXPECT_STREQ(buf, "C:\\VORNIC");
    EXPECT_EQ(GetShortPathNameA("C:\\VORNIC", buf, 3), 10u);
    EXPECT_EQ(GetShortPathNameA("C:\\NOPE", buf, sizeof buf), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), 10u);
    EXPECT_STREQ(buf, "C:\\WINDOWS");
    // The path has 10 characters, so a buffer of 10 has no room for the terminator and 11 is asked
    // for.
    EXPECT_EQ(GetWindowsDirectoryA(buf, 10), 11u);
    EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), 19u);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM32");
    // Unlike the two folders above, this one ends in a backslash, which is counted in the 16.
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), 16u);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\TEMP\\");
}

// The result is 0 on success, the size needed with the terminator when the buffer is too small (12
// + 1 = 13), and negative for a path without a valid file name, such as one ending in a backslash
// or holding a wildcard.
TEST_F(PathMapping, FileTitle) {
    char buf[64];
    EXPECT_EQ(GetFileTitleA("C:\\Media\\Clip One.AVI", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Clip One.AVI");
    // The colon ends the folder part as a backslash does, so the drive letter is not part of the
    // title.
    EXPECT_EQ(GetFileTitleA("D:name.txt", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "name.txt");
    EXPECT_EQ(GetFileTitleA("C:\\Media\\Clip One.AVI", buf, 5), 13);
    EXPECT_EQ(GetFileTitleA("C:\\Media\\Clip One.AVI", nullptr, 0), 13);
    EXPECT_LT(GetFileTitleA("C:\\Media\\", buf, sizeof buf), 0);
    EXPECT_LT(GetFileTitleA("C:\\a*b", buf, sizeof buf), 0);
}

}  // namespace
