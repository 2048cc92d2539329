// The application's profile in the registry under its registry key and in its INI file, the
// recent-file list persisted and read back, names from the program file, message boxes without a
// window system, and the wait cursor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doc_kit.h"
#include "kavlo/TempRoot.h"

namespace {

// Checks what the application object stores by looking at it from two sides: the app's own calls
// write and read back, while RegString, AppProfileKeyExists and the Windows INI calls look at the
// stored form directly. Most profile tests call SetRegistryKey before any write, because that call
// decides between registry and INI file. The later tests build their own app object, and the
// message box and wait cursor tests watch it through a scripted answer list and a hook that
// records its calls.
std::string RegString(HKEY root, const char* key, const char* value, DWORD* pType = nullptr) {
    HKEY hKey = NULL;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return "<no key>";
    char data[1024] = "";
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG result = RegQueryValueExA(hKey, value, NULL, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(hKey);
    if (pType)
        *pType = type;
    if (result != ERROR_SUCCESS)
        return "<no value>";
    // A REG_SZ value ends at its terminator, which the stored size may count; other types keep
    // their full size, so zero bytes inside a number or blob survive the comparison.
    return type == REG_SZ ? std::string(data) : std::string(data, size);
}

// Tells a missing key from a key without values, which RegString's value lookup is not meant for.
bool AppProfileKeyExists(HKEY root, const char* key) {
    HKEY hKey = NULL;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

constexpr char kPrefs[] = "Software\\Velmora Systems\\Kavlo 400\\Preferences";

// Members are built in order and destroyed in reverse, so the app lives entirely within the
// lifetime of root. The app's name is also the last but one part of kPrefs, so the two must change
// together.
class AppProfileTest : public ::testing::Test {
protected:
    kavlo::test::TempRoot root;
    CTestApp app{"Kavlo 400"};
};

TEST_F(AppProfileTest, RegistryKeyPutsTheProfileUnderSoftwareCompanyApplication) {
    app.SetRegistryKey("Velmora Systems");
    EXPECT_STREQ(app.m_pszProfileName, "Kavlo 400");
    ASSERT_TRUE(app.WriteProfileInt("Preferences", "Mode", 2));
    ASSERT_TRUE(app.WriteProfileString("Preferences", "Movie file", "C:\\Movies\\trip.mov"));
    BYTE blob[] = {0x00, 0xAB, 0xFF};
    ASSERT_TRUE(app.WriteProfileBinary("Preferences", "Blob", blob, sizeof blob));

    DWORD type = 0;
    // The DWORD 2 lies in memory low byte first, as 02 00 00 00; the explicit length 4 keeps the
    // string from ending at the first zero.
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kPrefs, "Mode", &type), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kPrefs, "Movie file", &type), "C:\\Movies\\trip.mov");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kPrefs, "Blob", &type), std::string("\x00\xAB\xFF", 3));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));

    EXPECT_EQ(app.GetProfileInt("Preferences", "Mode", 7), 2u);
    EXPECT_EQ(app.GetProfileString("Preferences", "Movie file"), "C:\\Movies\\trip.mov");
    LPBYTE pData = nullptr;
    UINT nBytes = 0;
    ASSERT_TRUE(app.GetProfileBinary("Preferences", "Blob", &pData, &nBytes));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pData), nBytes), std::string("\x00\xAB\xFF", 3));
    // GetProfileBinary hands over an array made with new[], which the caller must release.
    delete[] pData;

    // Missing values, and values of another type, give the default.
    EXPECT_EQ(app.GetProfileInt("Preferences", "Movie file", 7), 7u);
    EXPECT_EQ(app.GetProfileInt("Elsewhere", "Mode", -1), static_cast<UINT>(-1));
    EXPECT_EQ(app.GetProfileString("Preferences", "Mode", "none"), "none");
    EXPECT_EQ(app.GetProfileString("Preferences", "Absent"), "");
    EXPECT_FALSE(app.GetProfileBinary("Preferences", "Mode", &pData, &nBytes));
    // pData still held the address deleted above, so this shows that a failed read sets the
    // pointer to NULL.
    EXPECT_EQ(pData, nullptr);

    // A NULL value removes the entry; a NULL entry the section.
    ASSERT_TRUE(app.WriteProfileString("Preferences", "Movie file", NULL));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kPrefs, "Movie file"), "<no value>");
    ASSERT_TRUE(app.WriteProfileString("Preferences", NULL, NULL));
    EXPECT_FALSE(AppProfileKeyExists(HKEY_CURRENT_USER, kPrefs));
    // Only the section's key goes; the application's key above it stays.
    EXPECT_TRUE(AppProfileKeyExists(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400"));
}

TEST_F(AppProfileTest, WithoutARegistryKeyTheProfileIsAnIniFile) {
    // The app's name string lives on the C heap, so the old one goes through free and its
    // replacement comes from _strdup.
    free(const_cast<LPTSTR>(app.m_pszProfileName));
    app.m_pszProfileName = _strdup("PROFTEST.INI");
    ASSERT_TRUE(app.WriteProfileInt("Settings", "Count", -3));
    ASSERT_TRUE(app.WriteProfileString("Settings", "Name", "Summer"));
    BYTE blob[] = {0x00, 0xAB, 0xFF};
    ASSERT_TRUE(app.WriteProfileBinary("Settings", "Blob", blob, sizeof blob));

    char text[64];
    // Reading through the Windows call rather than the app checks the text in the file itself.
    GetPrivateProfileStringA("Settings", "Count", "", text, sizeof text, "PROFTEST.INI");
    EXPECT_STREQ(text, "-3");
    // Two letters per byte: 'A' plus the low half, then 'A' plus the high half.
    GetPrivateProfileStringA("Settings", "Blob", "", text, sizeof text, "PROFTEST.INI");
    // 00 gives AA; AB gives L (A plus 11) then K (A plus 10); FF gives PP.
    EXPECT_STREQ(text, "AALKPP");
    // A file name without a path puts the INI file in the Windows directory.
    EXPECT_TRUE(FileExists("C:\\WINDOWS\\PROFTEST.INI"));

    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 0), static_cast<UINT>(-3));
    EXPECT_EQ(app.GetProfileString("Settings", "Name"), "Summer");
    EXPECT_EQ(app.GetProfileString("Settings", "Absent", "dflt"), "dflt");
    LPBYTE pData = nullptr;
    UINT nBytes = 0;
    ASSERT_TRUE(app.GetProfileBinary("Settings", "Blob", &pData, &nBytes));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pData), nBytes), std::string("\x00\xAB\xFF", 3));
    delete[] pData;
    EXPECT_FALSE(app.GetProfileBinary("Settings", "Absent", &pData, &nBytes));
}

// With room for four, A.MOV matches a.mov without regard to case and replaces it at the front,
// giving A, c, b. Adding d fills the list, and adding e pushes b out, leaving e, d, A, c.
TEST_F(AppProfileTest, RecentFilesKeepTheNewestFirstWithoutDuplicates) {
    app.SetRegistryKey("Velmora Systems");
    app.LoadStdProfileSettings(4);
    ASSERT_NE(app.m_pRecentFileList, nullptr);
    CRecentFileList& list = *app.m_pRecentFileList;
    EXPECT_EQ(list.GetSize(), 4);
    for (const char* path :
         {"C:\\a.mov", "C:\\b.mov", "C:\\c.mov", "C:\\A.MOV", "C:\\d.mov", "C:\\e.mov"})
        app.AddToRecentFileList(path);
    std::vector<CString> names = {list[0], list[1], list[2], list[3]};
    EXPECT_EQ(names, (std::vector<CString>{"C:\\e.mov", "C:\\d.mov", "C:\\A.MOV", "C:\\c.mov"}));

    // Later entries move up one place, so c lands at index 2 and index 3 becomes empty.
    list.Remove(1);
    EXPECT_EQ(list[1], "C:\\A.MOV");
    EXPECT_TRUE(list[3].IsEmpty());
    CString shown;
    // The file lies in the directory passed as current, so only its name is shown; an empty entry
    // answers FALSE.
    EXPECT_TRUE(list.GetDisplayName(shown, 0, "C:", 2));
    EXPECT_EQ(shown, "e.mov");
    EXPECT_FALSE(list.GetDisplayName(shown, 3, NULL, 0));

    // Menus show long paths shortened in the middle.
    struct Case {
        const char* path;
        int max;
        const char* shown;
    } cases[] = {
        {"C:\\Program Files\\Kavlo 400\\Movies\\Summer holiday.mov", 30,
         "C:\\...\\Summer holiday.mov"},
        {"C:\\Program Files\\Kavlo 400\\Movies\\Summer holiday.mov", 40,
         "C:\\...\\Movies\\Summer holiday.mov"},
        {"C:\\short.mov", 30, "C:\\short.mov"},
        {"C:\\folder\\a name longer than the limit.mov", 12, "a name longer than the limit.mov"},
    };
    // The full path has 52 characters. Keeping Movies needs 32, too many for 30 but within 40,
    // while adding Kavlo 400 would need 42. In the last case even the bare name exceeds 12, and
    // TRUE asks for it whole rather than for nothing.
    for (const Case& c : cases) {
        char buf[_MAX_PATH];
        // The name is shortened in place, so each case works on a writable copy.
        std::strcpy(buf, c.path);
        AfxAbbreviateName(buf, c.max, TRUE);
        EXPECT_STREQ(buf, c.shown);
    }
}

TEST_F(AppProfileTest, RecentFilesArePersistedAndReadBack) {
    app.SetRegistryKey("Velmora Systems");
    // Entries of an older, longer list.
    app.WriteProfileString("Recent File List", "File5", "C:\\old5.mov");
    app.LoadStdProfileSettings(4);
    app.AddToRecentFileList("C:\\Movies\\one.mov");
    app.AddToRecentFileList("C:\\Movies\\two.mov");
    // ExitInstance saves the list, so the registry checks below must follow it.
    app.ExitInstance();
    const char kKey[] = "Software\\Velmora Systems\\Kavlo 400\\Recent File List";
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kKey, "File1"), "C:\\Movies\\two.mov");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kKey, "File2"), "C:\\Movies\\one.mov");
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kKey, "File3"), "<no value>");
    // File5 lies beyond a four-entry list, so it disappears only if saving clears the old section
    // before writing.
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kKey, "File5"), "<no value>");

    // A fresh list with the same section and entry format proves the order comes from the
    // registry, not from memory; index 0 reads File1.
    CRecentFileList again(0, "Recent File List", "File%d", 4);
    again.ReadList();
    EXPECT_EQ(again[0], "C:\\Movies\\two.mov");
    EXPECT_EQ(again[1], "C:\\Movies\\one.mov");
    EXPECT_TRUE(again[2].IsEmpty());
}

// A company name of its own leaves this application as the key's only content, so removing it
// empties the company key, which then goes too.
TEST_F(AppProfileTest, UnregisterRemovesTheProfileAndTheEmptyCompanyKey) {
    app.SetRegistryKey("Velmora Systems Test");
    app.WriteProfileInt("Preferences", "Mode", 1);
    EXPECT_TRUE(app.Unregister());
    EXPECT_FALSE(AppProfileKeyExists(HKEY_CURRENT_USER, "Software\\Velmora Systems Test"));
}

// ---- names, message boxes, the wait cursor ------------------------------------------------------

TEST(AppNames, NamesComeFromTheProgramFile) {
    kavlo::test::TempRoot root;
    CWinApp app;  // no name of its own
    char cmdLine[] = "movie.mov";
    // AfxWinInit fills in the app object that already exists, so the app must be constructed
    // first. The command line is a char array because the parameter is not const.
    ASSERT_TRUE(AfxWinInit(NULL, NULL, cmdLine, SW_SHOWMAXIMIZED));
    EXPECT_EQ(AfxGetApp(), &app);
    ASSERT_NE(app.m_pszExeName, nullptr);
    EXPECT_STRNE(app.m_pszExeName, "");
    EXPECT_STREQ(app.m_pszAppName, app.m_pszExeName);
    EXPECT_STREQ(AfxGetAppName(), app.m_pszAppName);
    // Without a registry key, the profile name is an INI file named after the program.
    EXPECT_EQ(CString(app.m_pszProfileName), CString(app.m_pszExeName) + ".INI");
    EXPECT_EQ(CString(app.m_pszHelpFilePath).Right(4), ".HLP");
    EXPECT_EQ(app.m_nCmdShow, SW_SHOWMAXIMIZED);
    EXPECT_STREQ(app.m_lpCmdLine, "movie.mov");
    EXPECT_EQ(AfxGetThread(), &app);
}

// With no script in place, the default button answers: the first one, unless an MB_DEFBUTTON flag
// picks another, as the third of Yes, No, Cancel.
TEST(AppMessageBox, UnansweredBoxesTakeTheirDefaultButton) {
    CTestApp app;
    EXPECT_EQ(AfxMessageBox("plain"), IDOK);
    EXPECT_EQ(app.DoMessageBox("question", MB_YESNO, 0), IDYES);
    EXPECT_EQ(app.DoMessageBox("question", MB_YESNOCANCEL | MB_DEFBUTTON3, 0), IDCANCEL);
    EXPECT_EQ(app.DoMessageBox("retry", MB_RETRYCANCEL | MB_DEFBUTTON2, 0), IDCANCEL);

    MessageBoxScript boxes;
    boxes.answers = {IDNO, IDRETRY};
    EXPECT_EQ(AfxMessageBox("really?", MB_YESNO | MB_ICONQUESTION), IDNO);
    // IDRETRY does not fit a Yes/No box, so the second button, No, answers as the default.
    EXPECT_EQ(AfxMessageBox("really?", MB_YESNO | MB_DEFBUTTON2), IDNO);  // not a button of the box
    EXPECT_EQ(AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC), IDOK);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2].text, "A new document could not be created.");
    // A box opened by string ID uses that ID as its help context when none is given.
    EXPECT_EQ(boxes.boxes[2].help, static_cast<UINT>(AFX_IDP_FAILED_TO_CREATE_DOC));
}

// Global because the hook is a plain function pointer, and a lambda that captures cannot convert
// to one.
std::vector<int> g_cursorCalls;

TEST(AppWaitCursor, CountsNestedWaitsAndTellsTheWindowHalf) {
    CTestApp app;
    g_cursorCalls.clear();
    AFX_WND_HOOKS hooks = {};
    hooks.pfnWaitCursor = [](int nCode) { g_cursorCalls.push_back(nCode); };
    ScopedWndHooks cursor(hooks);
    {
        CWaitCursor outer;
        {
            CWaitCursor inner;
            EXPECT_EQ(app.m_nWaitCursorCount, 2);
            inner.Restore();
        }
        EXPECT_EQ(app.m_nWaitCursorCount, 1);
    }
    app.DoWaitCursor(-1);  // one end too many stays at 0
    EXPECT_EQ(app.m_nWaitCursorCount, 0);
    // Two starts give 1, 1, Restore gives 0, and the two destructors give -1, -1. The last -1 is
    // the surplus end: the hook still hears of it although the count stays at 0.
    EXPECT_EQ(g_cursorCalls, (std::vector<int>{1, 1, 0, -1, -1, -1}));
}

}  // namespace
