#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "kavlo/TempRoot.h"
#include "plat/System.h"
#include "windows.h"

namespace {

using kavlo::test::TempRoot;

class System : public ::testing::Test {
protected:
    // A destructor also runs after a failed ASSERT, so a pretended version cannot reach the next
    // test.
    ~System() override { plat::ResetOsVersion(); }
    // Replaces the whole file. The stream closes on return, so the text is on disk before the next
    // call reads it.
    void WriteMachineIni(const std::string& text) {
        std::ofstream ini(root.Linux("machine.ini"), std::ios::trunc);
        ini << text;
    }
    TempRoot root;
};

// ---- version ----

TEST_F(System, VersionIsWindowsNT4ServicePack6) {
    OSVERSIONINFOA info{};
    // The size field tells the call which structure it was given, so it must be set before each
    // first use.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 4u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 1381u);
    EXPECT_STREQ(info.szCSDVersion, "Service Pack 6");
    // The high word is the build, 0x0565 = 1381; the low word holds major version 4 in its low
    // byte and minor version 0 above it.
    EXPECT_EQ(GetVersion(), 0x05650004u);

    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    // The larger structure begins with the same fields, so it goes through the same function, told
    // apart by its size alone.
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.wServicePackMajor, 6);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

    OSVERSIONINFOW wide{};
    wide.dwOSVersionInfoSize = sizeof wide;
    ASSERT_TRUE(GetVersionExW(&wide));
    EXPECT_EQ(std::u16string(wide.szCSDVersion), u"Service Pack 6");

    // One byte less matches neither structure and is refused.
    info.dwOSVersionInfoSize = sizeof info - 1;
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(System, TestsCanPretendToBeAnotherSystem) {
    plat::OsVersion nt350;
    nt350.major = 3;
    nt350.minor = 50;
    nt350.build = 807;
    nt350.servicePack = "";
    plat::SetOsVersion(nt350);
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwMinorVersion, 50u);
    EXPECT_EQ(info.dwBuildNumber, 807u);

    plat::OsVersion win95;
    // Fields not set here keep the defaults of OsVersion.
    win95.platformId = VER_PLATFORM_WIN32_WINDOWS;
    win95.build = 950;
    plat::SetOsVersion(win95);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_WINDOWS);
    // On the Windows 95 family the high word of the build number repeats the major and minor
    // version, so only the low word is compared. GetVersion marks that family with its top bit.
    EXPECT_EQ(LOWORD(info.dwBuildNumber), 950);
    EXPECT_TRUE(GetVersion() & 0x80000000u);
}

TEST_F(System, ProcessorAndMemory) {
    // These are fixed answers, the same whatever processor the tests run on.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(si.dwProcessorType, (DWORD)PROCESSOR_INTEL_PENTIUM);
    EXPECT_EQ(si.wProcessorLevel, 6);
    EXPECT_EQ(si.dwNumberOfProcessors, 1u);
    EXPECT_EQ(si.dwPageSize, 4096u);

    MEMORYSTATUS ms;
    // The structure is passed uninitialised: the call fills in dwLength as well.
    GlobalMemoryStatus(&ms);
    EXPECT_EQ(ms.dwLength, sizeof ms);
    EXPECT_GT(ms.dwTotalPhys, 0u);
    EXPECT_LE(ms.dwTotalPhys, 0x7FFFFFFFu);  // fits a 32-bit program's signed figure
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
    EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
}

// ---- environment ----

std::string Env(const char* name) {
    char buffer[1024];
    DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n ? std::string(buffer, n) : "<none>";
}

TEST_F(System, WindowsEnvironmentOverLinuxOne) {
    EXPECT_EQ(Env("windir"), "C:\\WINDOWS");
    EXPECT_EQ(Env("WINDIR"), "C:\\WINDOWS");
    EXPECT_EQ(Env("SystemRoot"), "C:\\WINDOWS");
    EXPECT_EQ(Env("TEMP"), "C:\\WINDOWS\\TEMP");
    EXPECT_EQ(Env("tmp"), "C:\\WINDOWS\\TEMP");
    EXPECT_EQ(Env("PROCESSOR_LEVEL"), "6");
    EXPECT_EQ(Env("PROCESSOR_ARCHITECTURE"), "x86");
    EXPECT_EQ(Env("OS"), "Windows_NT");
    EXPECT_EQ(Env("COMPUTERNAME"), "KAVLO-PC");
    EXPECT_EQ(Env("USERNAME"), "Editor");
    // Linux names are case-sensitive and Windows names are not, so the variable is set in mixed
    // case and asked for in capitals. It is removed again to leave the process as it was.
    setenv("Kavlo_Test_Var", "from linux", 1);
    EXPECT_EQ(Env("KAVLO_TEST_VAR"), "from linux");
    unsetenv("Kavlo_Test_Var");

    EXPECT_TRUE(SetEnvironmentVariableA("kavlo_local", "mine"));
    EXPECT_EQ(Env("KAVLO_LOCAL"), "mine");
    EXPECT_EQ(std::getenv("kavlo_local"), nullptr);  // the process's Windows environment only
    // A variable of the system's own is overridden and removed in a child: the removal is the
    // whole process's, and later tests here read TEMP.
    EXPECT_EQ(kavlo::test::RunInChildProcess([] {
                  // The return code tells which step failed: 1 for overriding, 2 for removing. The
                  // differing case of the names shows that both steps reach the same variable.
                  if (!SetEnvironmentVariableA("TEMP", "D:\\T") || Env("temp") != "D:\\T")
                      return 1;
                  if (!SetEnvironmentVariableA("temp", nullptr) || Env("TEMP") != "<none>")
                      return 2;
                  return 0;
              }),
              0);
    EXPECT_TRUE(SetEnvironmentVariableA("kavlo_local", nullptr));
    // An equals sign separates name from value, so it cannot be part of a name.
    EXPECT_FALSE(SetEnvironmentVariableA("a=b", "c"));
}

TEST_F(System, EnvironmentBufferRules) {
    char buffer[16];
    // Too small: the size needed, terminator included.
    EXPECT_EQ(GetEnvironmentVariableA("windir", buffer, 10), 11u);
    EXPECT_EQ(GetEnvironmentVariableA("windir", nullptr, 0), 11u);
    // The text has 10 characters. Success returns 10 without the terminator, while a buffer that
    // is too small gets 11, so a result below the size passed in means the text was copied.
    EXPECT_EQ(GetEnvironmentVariableA("windir", buffer, 11), 10u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("KAVLO_NO_SUCH_VARIABLE", buffer, 16), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);

    // Only known names between percent signs are replaced; the unknown %NO_SUCH% and the lone
    // percent sign at the end stay as written.
    const char* text = "%windir%\\SYSTEM32;%NO_SUCH%;100%";
    const std::string expanded = "C:\\WINDOWS\\SYSTEM32;%NO_SUCH%;100%";
    EXPECT_EQ(ExpandEnvironmentStringsA(text, nullptr, 0), expanded.size() + 1);
    char out[64];
    // Unlike GetEnvironmentVariableA, this call counts the terminator on success too.
    EXPECT_EQ(ExpandEnvironmentStringsA(text, out, sizeof out), expanded.size() + 1);
    EXPECT_EQ(std::string(out), expanded);
    // Two names of ten characters and the terminator make 21. The percent sign that closes the
    // first name must not be taken as opening the next.
    EXPECT_EQ(ExpandEnvironmentStringsA("%OS%%OS%", out, sizeof out), 21u);
    EXPECT_STREQ(out, "Windows_NTWindows_NT");
}

TEST_F(System, ComputerAndUserNames) {
    char name[32];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, "KAVLO-PC");
    // For the computer name, success gives the length without the terminator, 8, and failure the
    // size needed with it, 9. The user name below counts the terminator both times and fails with
    // a different error.
    EXPECT_EQ(size, 8u);
    size = 5;
    EXPECT_FALSE(GetComputerNameA(name, &size));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(size, 9u);

    size = sizeof name;
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_STREQ(name, "Editor");
    EXPECT_EQ(size, 7u);  // the terminator counts
    size = 3;
    EXPECT_FALSE(GetUserNameA(name, &size));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 7u);

    // The names were already read above, so this also shows that a changed file is noticed within
    // the same process.
    WriteMachineIni("[Machine]\r\nComputerName=workstation-number-twelve\r\nUserName=Ada\r\n");
    size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_STREQ(name, "WORKSTATION-NUM");  // upper case, at most 15 characters
    EXPECT_EQ(Env("USERNAME"), "Ada");
}

// ---- message texts ----

std::string SystemText(DWORD code, DWORD flags = 0) {
    // Passes no arguments, so a text with inserts fails unless the caller adds
    // FORMAT_MESSAGE_IGNORE_INSERTS. The last error is left for the caller to check.
    char buffer[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | flags, nullptr, code, LANG_USER_DEFAULT,
                             buffer, sizeof buffer, nullptr);
    return n ? std::string(buffer, n) : "<none>";
}

TEST_F(System, EveryErrorCodeOfTheHeaderHasAShortSystemText) {
    // The header is found relative to this source file, so the source tree must be present where
    // the test was compiled. Reading the codes from it means that a code added there without a
    // text fails here.
    std::filesystem::path header =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "include/winerror.h";
    std::ifstream in(header);
    ASSERT_TRUE(in) << header;
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    // Matches plain decimal codes with an L suffix; the second pattern takes the hexadecimal E_
    // values with their HRESULT cast. A define written in another form is not checked.
    std::regex code(R"(#define\s+(ERROR_\w+|WAIT_\w+|NO_ERROR)\s+(\d+)L)");
    std::regex hresult(R"(#define\s+(E_\w+)\s+\(\(HRESULT\)(0x[0-9A-Fa-f]+)L\))");
    int seen = 0;
    for (std::sregex_iterator it(body.begin(), body.end(), code), end; it != end; ++it, ++seen) {
        // Ignoring inserts lets the text that contains them be read without arguments.
        std::string s = SystemText(std::stoul((*it)[2]), FORMAT_MESSAGE_IGNORE_INSERTS);
        EXPECT_NE(s, "<none>") << (*it)[1];
        EXPECT_TRUE(s.size() > 3 && s.compare(s.size() - 3, 3, ".\r\n") == 0)
            << (*it)[1] << ": " << s;
        // The command language reads error texts into 80 bytes, terminator included.
        EXPECT_LE(s.size() + 1, 80u) << (*it)[1];
    }
    for (std::sregex_iterator it(body.begin(), body.end(), hresult), end; it != end; ++it, ++seen)
        EXPECT_NE(SystemText(std::stoul((*it)[2], nullptr, 16)), "<none>") << (*it)[1];
    // Without this count, patterns that no longer match the header would leave both loops empty
    // and the test passing.
    EXPECT_GT(seen, 50);
}

TEST_F(System, SystemTextsAndTheirSizes) {
    const std::string notFound = SystemText(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(notFound, "The file cannot be found.\r\n");
    // The HRESULT carries the Win32 code in its low 16 bits and gives the same text.
    EXPECT_EQ(SystemText(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), notFound);
    EXPECT_EQ(SystemText(0x12345678), "<none>");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);
    // The width mask drops the text's own line end, leaving a blank in its place.
    EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND, FORMAT_MESSAGE_MAX_WIDTH_MASK),
              "The file cannot be found. ");

    char small[10];
    // The text needs 28 bytes with its line end and terminator. A buffer of ten makes the call
    // fail rather than cut the text.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small,
                             sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

    // With ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence the cast, and
    // the size is only a minimum. The caller owns the result and frees it with LocalFree, which
    // returns null on success.
    LPSTR allocated = nullptr;
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                       ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
    ASSERT_GT(n, 0u);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::strlen(allocated), n);
    EXPECT_EQ(LocalFree(allocated), nullptr);

    // The one system text with inserts needs arguments unless they are ignored.
    EXPECT_EQ(SystemText(ERROR_MR_MID_NOT_FOUND), "<none>");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    EXPECT_NE(SystemText(ERROR_MR_MID_NOT_FOUND, FORMAT_MESSAGE_IGNORE_INSERTS).find("0x%1"),
              std::string::npos);
}

// Hands its own variable arguments on as a va_list, which the call takes by address. Their types
// must agree with the formats in the message, as the compiler does not check them.
std::string FromString(DWORD flags, const char* message, ...) {
    va_list args;
    va_start(args, message);
    char buffer[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | flags, message, 0, 0, buffer,
                             sizeof buffer, &args);
    va_end(args);
    return n ? std::string(buffer, n) : "<none>";
}

TEST_F(System, InsertsFromAVariableArgumentList) {
    // The format between exclamation marks works as in printf: 255 with 04x gives 00ff. %n is a
    // line end, and a percent sign before %, . or ! yields that character.
    EXPECT_EQ(FromString(0, "%1 has %2!d! items (%3!04x!)%n%%%.%!", "list", 5, 255),
              "list has 5 items (00ff)\r\n%.!");
    // Inserts in any order and more than once; each keeps its own argument.
    EXPECT_EQ(FromString(0, "%2-%1-%2", "a", "b"), "b-a-b");
    // The first argument is 64 bits wide, since 1 << 40 is 1099511627776; the text after it shows
    // that it was taken at full width.
    EXPECT_EQ(FromString(0, "%1!I64u! %2!s!", 1ull << 40, "x"), "1099511627776 x");
    // %0 ends the message at once, without a line end.
    EXPECT_EQ(FromString(0, "cut%0here"), "cut");
    // A floating insert comes from the floating arguments, the others keep their places.
    EXPECT_EQ(FromString(0, "%1!5.1f! %2 %3!d!", 2.5, "x", 7), "  2.5 x 7");
    EXPECT_EQ(FromString(FORMAT_MESSAGE_IGNORE_INSERTS, "%1 and %2!d!", nullptr), "%1 and %2!d!");
}

TEST_F(System, InsertsFromAnArray) {
    char buffer[256];
    // In array form each insert takes one pointer-sized slot, and insert n reads args[n - 1]: %11
    // is "ten" and %12 is the number -2.
    DWORD_PTR args[12] = {};
    const char* words[] = {"zero", "one",   "two",   "three", "four", "five",
                           "six",  "seven", "eight", "nine",  "ten"};
    for (int i = 0; i < 11; ++i)
        args[i] = reinterpret_cast<DWORD_PTR>(words[i]);
    args[11] = static_cast<DWORD_PTR>(-2);
    const DWORD flags = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY;
    DWORD n = FormatMessageA(flags, "%11 %100 %12!d!", 0, 0, buffer, sizeof buffer,
                             reinterpret_cast<va_list*>(args));
    ASSERT_GT(n, 0u);
    EXPECT_STREQ(buffer, "ten nine0 -2");  // two digits at most: %100 is %10 and a '0'

    // Neither a list nor an array is given, so the insert cannot be filled and the call fails.
    EXPECT_EQ(
        FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1", 0, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(System, MessageWidthBreaksLines) {
    char buffer[256];
    // The low byte of the flags is the line width. At 12, "one two" stays alone because "three"
    // would make 13 characters; "five six seven" would make 14, so a break falls before "seven" in
    // either case.
    const char* text = "one two three four five six\r\nseven";
    ASSERT_GT(
        FormatMessageA(FORMAT_MESSAGE_FROM_STRING | 12, text, 0, 0, buffer, sizeof buffer, nullptr),
        0u);
    EXPECT_STREQ(buffer, "one two\r\nthree four\r\nfive six\r\nseven");
    // A word longer than the width is cut: ten letters at width 4 give 4, 4 and 2.
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | 4, "abcdefghij", 0, 0, buffer,
                             sizeof buffer, nullptr),
              0u);
    EXPECT_STREQ(buffer, "abcd\r\nefgh\r\nij");
    ASSERT_GT(
        FormatMessageA(FORMAT_MESSAGE_FROM_STRING, text, 0, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_STREQ(buffer, text);  // no width: the text's line ends stay
}

// ---- speaker and help ----

TEST_F(System, BeepsAreRecorded) {
    plat::ClearRecordedBeeps();
    EXPECT_TRUE(Beep(500, 50));
    EXPECT_TRUE(Beep(1000, 200));
    EXPECT_FALSE(Beep(20, 50));  // below what a speaker can play
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    auto beeps = plat::RecordedBeeps();
    // The refused beep is not recorded, so only the two accepted ones are counted.
    ASSERT_EQ(beeps.size(), 2u);
    EXPECT_EQ(beeps[0].frequency, 500u);
    EXPECT_EQ(beeps[0].duration, 50u);
    EXPECT_EQ(beeps[1].frequency, 1000u);
    plat::ClearRecordedBeeps();
    EXPECT_TRUE(plat::RecordedBeeps().empty());
}

// The handler below captures nothing, so it leaves what it was told in this variable.
std::vector<std::pair<HWND, std::string>> g_missingHelp;

TEST_F(System, HelpRequestsAreRecordedAndAMissingFileIsTold) {
    plat::ClearHelpRequests();
    g_missingHelp.clear();
    plat::SetMissingHelpHandler([](HWND window, const std::string& file) { g_missingHelp.emplace_back(window, file); });
    EXPECT_FALSE(plat::LastHelpRequest());
    HWND window = reinterpret_cast<HWND>(0x1234);
    std::ofstream(root.Linux("drive_c/Help.hlp")) << "help";
    // The file was written as Help.hlp: the lookup ignores case, while the record keeps the
    // caller's spelling.
    EXPECT_TRUE(WinHelpA(window, "C:\\HELP.HLP", HELP_CONTEXT, 4));
    auto request = plat::LastHelpRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->window, window);
    EXPECT_EQ(request->file, "C:\\HELP.HLP");
    EXPECT_EQ(request->command, (UINT)HELP_CONTEXT);
    EXPECT_EQ(request->data, 4u);
    // The part after > names a help window and must not count as part of the file name. For
    // HELP_KEY the data is a pointer to the keyword, which is recorded as text.
    EXPECT_TRUE(WinHelpA(window, "C:\\Help.hlp>main", HELP_KEY, reinterpret_cast<ULONG_PTR>("capture")));
    EXPECT_EQ(plat::LastHelpRequest()->key, "capture");
    EXPECT_TRUE(g_missingHelp.empty());
    // A file that is not there: the request is recorded, the user told, and the call fails.
    EXPECT_FALSE(WinHelpA(window, "C:\\PROGRAM FILES\\KAVLO 400\\KAVLO.HLP", HELP_FINDER, 0));
    // The count covers the two successful requests and the failed one since the clear above.
    EXPECT_EQ(plat::HelpRequestCount(), 3);
    ASSERT_EQ(g_missingHelp.size(), 1u);
    EXPECT_EQ(g_missingHelp[0].first, window);
    EXPECT_EQ(g_missingHelp[0].second, "C:\\PROGRAM FILES\\KAVLO 400\\KAVLO.HLP");
    // Closing help needs no file.
    EXPECT_TRUE(WinHelpA(window, "C:\\NONE.HLP", HELP_QUIT, 0));
    EXPECT_EQ(g_missingHelp.size(), 1u);
    // Removes the handler so that later tests do not add to the list.
    plat::SetMissingHelpHandler(nullptr);
}

}  // namespace
