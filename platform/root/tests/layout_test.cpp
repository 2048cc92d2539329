/*
 * Tests what laying out a machine root leaves behind and what a second layout keeps. A test first
 * makes a temporary root, which becomes the process's current one; the Windows calls then carry no
 * root path and answer from that root, while std::filesystem looks at the same files from the host
 * side. Module lists are written into the root and passed to a further layout of it. The last test
 * follows a root's shared objects through its removal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kavlo/TempRoot.h"
#include "plat/MachineLayout.h"
#include "plat/Root.h"
#include "windows.h"

namespace fs = std::filesystem;

namespace {

// Failures come back as the marker texts "<no key>" and "<no value>", so a failed comparison shows
// which step went wrong. A value of another type than REG_SZ counts as no value.
std::string QueryString(HKEY root, const char* key, const char* name) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "<no key>";
    char buffer[MAX_PATH] = {};
    DWORD size = sizeof buffer, type = 0;
    LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS && type == REG_SZ ? buffer : "<no value>";
}

TEST(MachineLayout, AFreshRootHoldsTheInstalledState) {
    kavlo::test::TempRoot root;
    const char* install = "Software\\Velmora Systems\\Kavlo 400\\Install";
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, install, "Status"), "Completed");
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, install, "Main Path"), "C:\\PROGRAM FILES\\KAVLO 400");
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, install, "Language"), "US");
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, install, "Capture Driver"), "Velmora Kavlo 400 mixer");
    // A marker text from QueryString makes std::stoi throw, which GoogleTest reports as a failure
    // of this test.
    EXPECT_GE(std::stoi(QueryString(HKEY_LOCAL_MACHINE, install, "Update Version")), 100);
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32",
                          "vidc.vmra"),
              "ZandCode.dll");

    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    char path[MAX_PATH];
    EXPECT_GT(GetPrivateProfileStringA("Drivers", "SrcDriver", "", path, sizeof path,
                                       (std::string(windows) + "\\mertil2.ini").c_str()),
              0u);
    EXPECT_STREQ(path, "LANC");
    EXPECT_EQ(GetFileAttributesA("C:\\PROGRAM FILES\\KAVLO 400") & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(fs::exists(root.Path() + "/bench.ini"));
}

TEST(MachineLayout, LayingOutAgainKeepsTheUsersValuesAndFiles) {
    kavlo::test::TempRoot root;
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", 0,
                            KEY_ALL_ACCESS, &h),
              ERROR_SUCCESS);
    const char language[] = "De";
    // The size counts the terminating zero, as REG_SZ data should: 3 bytes for "De".
    RegSetValueExA(h, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(language), sizeof language);
    RegCloseKey(h);
    { std::ofstream(root.Path() + "/bench.ini") << "[Ports]\r\nLPT2=box\r\n"; }

    std::string error;
    // The root was already laid out by TempRoot, so this second pass meets the changed language
    // and the rewritten bench.ini.
    ASSERT_TRUE(plat::LayOutMachineRoot(root.Path(), {}, &error)) << error;
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", "Language"),
              "De");
    std::ifstream bench(root.Path() + "/bench.ini");
    std::string first;
    std::getline(bench, first);
    // std::getline drops only the "\n", so the "\r" written above is still there when the file was
    // left alone.
    EXPECT_EQ(first, "[Ports]\r");
}

TEST(MachineLayout, BuiltModulesAppearInTheProgramFolder) {
    // A module list naming one file; the program folder gets a link under the Windows name.
    kavlo::test::TempRoot root;
    const std::string list = root.Path() + "/modules.txt";
    const std::string target = root.Path() + "/libSample.so";
    { std::ofstream(target) << "x"; }
    { std::ofstream(list) << "Sample.dll=" << target << "\n"; }
    plat::LayoutOptions options;
    options.moduleList = list;
    std::string error;
    ASSERT_TRUE(plat::LayOutMachineRoot(root.Path(), options, &error)) << error;
    const fs::path link = root.Path() + "/drive_c/PROGRAM FILES/KAVLO 400/Sample.dll";
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
    // The spelling differs in case from both the folder and the link, so this also checks that
    // Windows paths are matched without regard to case.
    EXPECT_NE(GetFileAttributesA("C:\\Program Files\\Kavlo 400\\sample.DLL"), INVALID_FILE_ATTRIBUTES);
}

// A leading "+" in the module list asks for a copy instead of a link. The entry whose source
// doesn't exist is passed over: the layout still succeeds and no Missing.dat appears.
TEST(MachineLayout, DataFilesOfTheBuildAreCopiedAndARootsOwnCopyIsKept) {
    kavlo::test::TempRoot root;
    const std::string list = root.Path() + "/modules.txt";
    const std::string source = root.Path() + "/made.dat";
    { std::ofstream(source) << "made"; }
    { std::ofstream(list) << "+Made.dat=" << source << "\n+Missing.dat=" << root.Path() << "/none\n"; }
    plat::LayoutOptions options;
    options.moduleList = list;
    std::string error;
    ASSERT_TRUE(plat::LayOutMachineRoot(root.Path(), options, &error)) << error;
    const fs::path copy = root.Path() + "/drive_c/PROGRAM FILES/KAVLO 400/Made.dat";
    // symlink_status doesn't follow links, so a link to the source would fail here even though its
    // target is a regular file.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(copy)));
    EXPECT_FALSE(fs::exists(root.Path() + "/drive_c/PROGRAM FILES/KAVLO 400/Missing.dat"));
    // Writing the root's copy leaves the build's file alone, and a new layout keeps the copy.
    { std::ofstream(copy) << "changed"; }
    ASSERT_TRUE(plat::LayOutMachineRoot(root.Path(), options, &error)) << error;
    std::string text;
    std::getline(std::ifstream(copy), text);
    EXPECT_EQ(text, "changed");
    std::getline(std::ifstream(source), text);
    EXPECT_EQ(text, "made");
}

// The shared objects of a temporary root whose tag starts with tag.
int SharedObjectsOf(const std::string& tag) {
    // The dot after the tag keeps a longer tag out of the count: for the tag "12", "kavlo.12.x"
    // counts and "kavlo.123.x" doesn't.
    int n = 0;
    for (const auto& e : fs::directory_iterator("/dev/shm"))
        n += e.path().filename().string().rfind("kavlo." + tag + ".", 0) == 0;
    return n;
}

TEST(MachineLayout, ATemporaryRootGoesWholeWithItsSharedObjects) {
    std::string path, tag;
    HANDLE map = nullptr;
    {
        plat::TempMachineRoot root("kavlo-layout");
        ASSERT_TRUE(root.Ok()) << root.Error();
        path = root.Path();
        // The tag is read while this root is the current one; once another root is made, RootTag()
        // answers for that one.
        tag = plat::RootTag();
        map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Held");
        ASSERT_NE(map, nullptr);
        // Without at least one object here, the zero counts below would prove nothing.
        ASSERT_GT(SharedObjectsOf(tag), 0);
        // The process moves to another root before this one goes; its objects still go with it.
        kavlo::test::TempRoot other;
        EXPECT_NE(plat::RootTag(), tag);
        // Removed by hand while the other root is still current, so the cleanup has to go by this
        // root's own tag and not by the process's present one.
        root.Remove();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(SharedObjectsOf(tag), 0);
    }
    // The mapping handle outlives its root; closing it this late must not bring a shared object
    // back.
    CloseHandle(map);
    EXPECT_EQ(SharedObjectsOf(tag), 0);
}

}  // namespace
