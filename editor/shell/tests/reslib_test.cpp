// The resource libraries: language, common and screen-size libraries, the screen size chosen, and
// texts read through the whole chain.
#include "plat/Display.h"
#include "settings_kit.h"
#include "shell/StringUtil.h"

using namespace settings_kit;

namespace {

// Checks which library modules are loaded for a given screen and language setting, and in which of
// them a resource is found. A test that needs special registry values or a screen mode puts them
// in place first, then starts the settings, and only then builds the libraries, whose choices
// depend on both. Modules are compared by file name or directly by handle. The screen mode and the
// framework's resource handle outlive the libraries, so the fixture resets the first and the last
// test checks the second.
#define HKCU HKEY_CURRENT_USER
#define HKLM HKEY_LOCAL_MACHINE

// A null module gives an empty text, because GetModuleFileNameA would take null for the running
// program and return its name. In a path without a backslash find_last_of gives npos, and npos + 1
// wraps to 0, so the whole text is kept.
std::string ModuleName(HINSTANCE module) {
    if (!module)
        return "";
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    std::string text = path;
    return text.substr(text.find_last_of('\\') + 1);
}

class ResourceLibrariesTest : public ShellTest {
protected:
    // Runs before the base destructor, so the screen is reset while the libraries of the last test
    // still exist.
    ~ResourceLibrariesTest() override { plat::display::ResetScreen(); }
};

TEST_F(ResourceLibrariesTest, TheScreenSizeChoosesTheSkinLibrary) {
    // Width decides the library: 800 gives the 800 one, 801 already the 1024 one, and the size
    // reported stays 801 x 600. Force 0 follows the screen but raises 640 x 480 to 800 x 600; 1
    // gives 800 x 600 on a larger screen and 2 gives 1024 x 768 on a smaller one.
    const struct {
        int force;
        int width, height;
        CSize chosen;
        const char* library;
    } cases[] = {
        {2, 800, 600, CSize(1024, 768), "K400Res1024.dll"},
        {0, 640, 480, CSize(800, 600), "K400Res800.dll"},
        {0, 800, 600, CSize(800, 600), "K400Res800.dll"},
        {0, 801, 600, CSize(801, 600), "K400Res1024.dll"},
        {0, 1280, 1024, CSize(1280, 1024), "K400Res1024.dll"},
        {1, 1280, 1024, CSize(800, 600), "K400Res800.dll"},
        {3, 1024, 768, CSize(1024, 768), "K400Res1024.dll"},
    };
    for (const auto& c : cases) {
        // A failed mode change ends the test, since the checks below would otherwise measure the
        // screen of the row before.
        ASSERT_TRUE(plat::display::Configure(c.width, c.height, 32));
        // Stored ahead of StartSettings, because a Settings object already built would not pick up
        // a value written behind its back.
        PutDword(HKCU, "Preferences", "Force resolution", c.force);
        StartSettings();
        ResourceLibraries& libraries = StartLibraries();
        EXPECT_EQ(libraries.GetScreenSize(), c.chosen) << c.force << " " << c.width;
        EXPECT_EQ(ModuleName(libraries.GetScreenLibrary()), c.library) << c.force << " " << c.width;
        EXPECT_EQ(ModuleName(libraries.GetCommonLibrary()), "K400ResCom.dll");
    }
}

TEST_F(ResourceLibrariesTest, TextsComeFromTheLanguageLibraryOfTheSetting) {
    // With no language stored, the expected "Us" can only be the built-in default.
    DeleteValue(HKLM, "Install", "Language");
    StartSettings();
    ResourceLibraries& libraries = StartLibraries();
    EXPECT_EQ(libraries.GetLanguage(), "Us");
    EXPECT_EQ(libraries.GetLanguageLibraryName(), "K400ResUs.dll");
    EXPECT_EQ(libraries.GetTitleLanguageLibraryName(), "V400ResUs.dll");
    EXPECT_EQ(ModuleName(libraries.GetLanguageLibrary()), "K400ResUs.dll");
    EXPECT_EQ(LoadResString(AFX_IDS_APP_TITLE), "Kavlo 400");
    EXPECT_EQ(LoadResString(50368), "LANC");
    // An id without a text gives an empty string, so callers get no error to test for.
    EXPECT_EQ(LoadResString(1), "");
    // The framework's own lookups find the language library too.
    CString title;
    EXPECT_TRUE(title.LoadString(AFX_IDS_APP_TITLE));
    EXPECT_EQ(title, "Kavlo 400");
}

// A language chosen in the language dialog whose library is not installed (only the English one
// is) would leave the editor without texts, menus and dialogs, unable to make its window at the
// next start: the English library is read instead, and the setting stays.
TEST_F(ResourceLibrariesTest, AMissingLanguageLibraryGivesTheEnglishTexts) {
    // Both codes have the accepted form of two letters, so it is the absent library that brings in
    // the English one, not a malformed code.
    for (const char* code : {"DE", "XX"}) {
        PutText(HKLM, "Install", "Language", code);
        StartSettings();
        ResourceLibraries& libraries = StartLibraries();
        EXPECT_EQ(libraries.GetLanguage(), "Us") << code;
        EXPECT_EQ(ModuleName(libraries.GetLanguageLibrary()), "K400ResUs.dll") << code;
        EXPECT_EQ(LoadResString(AFX_IDS_APP_TITLE), "Kavlo 400") << code;
        EXPECT_NE(libraries.GetCommonLibrary(), (HINSTANCE)NULL);
        EXPECT_TRUE(libraries.HasResource("PALETTE", RT_BITMAP));
        EXPECT_EQ(Text(HKLM, "Install", "Language"), code);
    }
}

TEST_F(ResourceLibrariesTest, OnlyAShortCodeOfLettersNamesALibrary) {
    StartSettings();
    ResourceLibraries& libraries = StartLibraries();
    // Refused in turn: a path, a single letter, four letters, a digit and a colon. The code
    // becomes part of a file name, so a path must not get through.
    for (const char* code : {"..\\..\\WINDOWS\\x", "U", "Usaa", "U1", "C:"}) {
        EXPECT_FALSE(libraries.SetLanguage(code)) << code;
        // A refused code is still the one reported, so GetLanguage alone does not tell that a
        // library was loaded for it.
        EXPECT_EQ(libraries.GetLanguage(), code);
    }
    EXPECT_TRUE(libraries.SetLanguage("Us"));
    EXPECT_TRUE(libraries.SetLanguage("Us"));  // the same code again changes nothing
    EXPECT_EQ(ModuleName(libraries.GetLanguageLibrary()), "K400ResUs.dll");
}

TEST_F(ResourceLibrariesTest, ResourcesAreLookedUpAlongTheChain) {
    StartSettings();
    ResourceLibraries& libraries = StartLibraries();
    EXPECT_FALSE(libraries.HasResource(NULL, RT_BITMAP));
    EXPECT_EQ(libraries.LoadResource(NULL, RT_BITMAP), (HGLOBAL)NULL);
    EXPECT_TRUE(libraries.HasResource("PALETTE", RT_BITMAP));
    EXPECT_NE(libraries.LoadResource("PALETTE", RT_BITMAP), (HGLOBAL)NULL);
    // The handle returned is the module that holds the resource, which is how the tests tell the
    // libraries apart.
    EXPECT_EQ(libraries.FindResourceHandle("PALETTE", RT_BITMAP), libraries.GetCommonLibrary());
    EXPECT_EQ(libraries.FindResourceHandle(MAKEINTRESOURCE(104), RT_GROUP_ICON), libraries.GetCommonLibrary());
    EXPECT_FALSE(libraries.HasResource("NO_SUCH_BITMAP", RT_BITMAP));
}

TEST_F(ResourceLibrariesTest, CursorsAndIconsOfTheCommonLibraryAreFoundThroughTheChain) {
    StartSettings();
    ResourceLibraries& libraries = StartLibraries();
    // The framework's own search sees only the language library.
    EXPECT_EQ(AfxGetApp()->LoadCursor(159), (HCURSOR)NULL);
    HCURSOR cursor = libraries.LoadCursor(MAKEINTRESOURCE(159));
    EXPECT_NE(cursor, (HCURSOR)NULL);
    EXPECT_NE(libraries.LoadIcon(MAKEINTRESOURCE(104)), (HICON)NULL);
    // An id no library holds gives no cursor.
    EXPECT_EQ(libraries.LoadCursor(MAKEINTRESOURCE(163)), (HCURSOR)NULL);
    // Skin bitmaps come from the screen library.
    EXPECT_EQ(libraries.FindResourceHandle("DIALOG_BTN_U", RT_BITMAP), libraries.GetScreenLibrary());
    EXPECT_EQ(libraries.FindResourceHandle(MAKEINTRESOURCE(1401), RT_DIALOG), libraries.GetLanguageLibrary());
}

TEST_F(ResourceLibrariesTest, TheFrameworkResourceHandleIsGivenBackAtTheEnd) {
    HINSTANCE before = AfxGetResourceHandle();
    StartSettings();
    {
        // A local object instead of StartLibraries, so that its destructor runs at the inner brace
        // and the handle can be compared while the settings are still alive.
        ResourceLibraries libraries;
        EXPECT_EQ(AfxGetResourceHandle(), libraries.GetLanguageLibrary());
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
}

}  // namespace
