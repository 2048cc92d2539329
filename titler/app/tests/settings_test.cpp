// The settings kept in the registry: stored by one process and read by another, read on another
// screen, the main window's start-up state, undo_enabled never stored, stored values read as
// literals of their parameter, and the small registry key.
#include <afxdlgs.h>
#include <gtest/gtest.h>
#include <kavlo/TempRoot.h>
#include <windows.h>

#include <string>

#include "app/DEBUG_OPTIONS.h"
#include "app/PREFERENCE.h"
#include "app/REGISTRY_KEY.h"
#include "app/SETTINGS.h"
#include "app/TarsoRegistry.h"
#include "app_kit.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"
#include "lang/UNDOER.h"
#include "scene/FONT.h"

namespace {

// The KPTR is built while the value returned by Evaluate still exists. A result of another class
// casts to null, so callers assert on the pointer before they use it.
template <class T>
KPTR<T> Made(const std::string& text) {
    return KPTR<T>(dynamic_cast<T*>(Evaluate(text).Object()));
}

// The stored text of a value, "<none>" when it is missing.
std::string Stored(const char* section, const char* name) {
    REGISTRY_KEY key(HKEY_CURRENT_USER, MakeUserRegistryPath(section), FALSE);
    return static_cast<LPCSTR>(key.ReadString(name, "<none>"));
}

// Creates the section when needed. ASSERT_TRUE leaves only this helper: after a failed write the
// calling test is marked failed but runs on.
void SettingsStore(const char* section, const char* name, const char* text) {
    REGISTRY_KEY key(HKEY_CURRENT_USER, MakeUserRegistryPath(section), TRUE);
    ASSERT_TRUE(key.WriteString(name, text));
}

class Settings : public DocsTest {
protected:
    void SetUp() override {
        DocsTest::SetUp();
        // Drops the current settings object, so the first GetTarsoSettings in a test reads the
        // registry as that test prepared it. Deleting a section that is not there merely fails,
        // and the result is ignored.
        ReleaseTarsoSettings();
        RegDeleteKey(HKEY_CURRENT_USER, MakeUserRegistryPath("windows"));
        RegDeleteKey(HKEY_CURRENT_USER, MakeUserRegistryPath("toolbars"));
        RegDeleteKey(HKEY_CURRENT_USER, MakeUserRegistryPath("styles"));
    }
    void TearDown() override {
        ReleaseTarsoSettings();
        DocsTest::TearDown();
    }
};

TEST_F(Settings, StoredByOneProcessAndReadByAnother) {
    // The edits happen in the child's memory, so what the parent finds afterwards can only have
    // come through the registry. The lambda's result comes back as stored, 0 when the save
    // succeeded.
    const int stored = kavlo::test::RunInChildProcess([] {
        SETTINGS* settings = GetTarsoSettings();
        settings->SetTooltips(FALSE);
        settings->SetStartupWindow(2);
        settings->SetRestoreBox(new KBOX(10, 20, 300, 200));
        // Slots count from 0 and stored names from 1: m_fonts[2] is written as "font3".
        settings->m_styles->m_fonts[2] = Made<FONT>("font \"Courier New\" size=3 -bold");
        // The colour is set only in the colour dialog's own array, yet it must come back below as
        // m_colors[0].
        CColorDialog::GetSavedCustomColors()[0] = 0x123456;
        get_undoer()->Disable();
        return settings->SaveToRegistry() ? 0 : 1;
    });
    ASSERT_EQ(stored, 0);
    EXPECT_EQ(Stored("toolbars", "tooltips"), "0");
    EXPECT_EQ(Stored("toolbars", "undo_enabled"), "<none>");  // never stored
    EXPECT_EQ(Stored("windows", "startup_window"), "maximized");
    EXPECT_NE(Stored("styles", "font3").find("(font"), std::string::npos);

    get_undoer()->Enable();
    // The first call since SetUp released the settings, so this is where the registry is read.
    SETTINGS* settings = GetTarsoSettings();
    EXPECT_FALSE(settings->GetTooltips());
    // The child ran on this same screen. Were it different, the windows section would be skipped
    // and the next checks would see defaults.
    EXPECT_TRUE(settings->MatchesScreen());
    EXPECT_EQ(settings->m_windows->m_startupWindow, 2);
    ASSERT_TRUE(settings->GetRestoreBox());
    EXPECT_TRUE(settings->GetRestoreBox()->IsEqual(KPTR<KBOX>(new KBOX(10, 20, 300, 200))));
    ASSERT_TRUE(settings->m_styles->m_fonts[2]);
    EXPECT_EQ(settings->m_styles->m_fonts[2]->m_typeface, "Courier New");
    EXPECT_EQ(settings->m_styles->m_fonts[2]->m_bold, 1);
    EXPECT_EQ(settings->m_styles->m_colors[0], 0x123456);
    EXPECT_TRUE(settings->IsUndoEnabled()) << "undo starts on whatever the last run did";
    EXPECT_EQ(GetStartupShowCommand(), SW_SHOWMAXIMIZED);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Settings, OnAnotherScreenTheWindowsStayAtTheirDefaults) {
    // These values describe the screen the settings were stored on. They make MatchesScreen false,
    // which holds back the windows section while toolbars and styles still load.
    SettingsStore("toolbars", "cxscreen", "640");
    SettingsStore("toolbars", "cyscreen", "480");
    SettingsStore("toolbars", "resolution", "0.");
    SettingsStore("toolbars", "tooltips", "0");
    SettingsStore("windows", "startup_window", "minimized");
    SettingsStore("styles", "color2", "255");
    // Taken before GetTarsoSettings, because loading the settings is what could change it.
    const double canvas = GetPreference()->m_resolution;
    SETTINGS* settings = GetTarsoSettings();
    EXPECT_FALSE(settings->MatchesScreen());
    EXPECT_FALSE(settings->GetTooltips());
    // The stored "minimized" would give 0; 1 is the default.
    EXPECT_EQ(settings->m_windows->m_startupWindow, 1) << "the windows section is not read";
    EXPECT_EQ(settings->m_styles->m_colors[1], 255);
    EXPECT_EQ(GetPreference()->m_resolution, canvas) << "a stored resolution of 0 changes nothing";
    EXPECT_EQ(GetStartupShowCommand(), SW_SHOW);
}

TEST_F(Settings, TheStartupStateWithAndWithoutSettings) {
    // Without current settings the windows section is read as it is.
    EXPECT_EQ(ReadStartupWindowState(), 0);
    // State 0 does not start the window minimized: it is shown with SW_SHOW, and only state 2
    // changes the command.
    EXPECT_EQ(GetStartupShowCommand(), SW_SHOW);
    // Storing the box creates the windows key but leaves startup_window out. That differs from
    // having no key at all: the state is then 2, not 0.
    SettingsStore("windows", "restore_box", "(box 1 2 3 4)");
    EXPECT_EQ(ReadStartupWindowState(), 2) << "a key without the value";
    EXPECT_EQ(GetStartupShowCommand(), SW_SHOWMAXIMIZED);
    // An unknown word such as "zoomed" counts as maximized, like a missing value. The first entry
    // is spelled std::pair because it gives the list its element type; the bare braces after it
    // cannot.
    for (const auto& [text, state] : {std::pair{"restored", 1}, {"minimized", 0}, {"maximized", 2}, {"zoomed", 2}}) {
        SettingsStore("windows", "startup_window", text);
        EXPECT_EQ(ReadStartupWindowState(), state) << text;
    }
    // Settings from an empty registry start restored.
    RegDeleteKey(HKEY_CURRENT_USER, MakeUserRegistryPath("windows"));
    // The first use of settings in this test; everything above read the registry directly. The
    // default object starts at 1, though a missing section reads as 0.
    EXPECT_EQ(GetTarsoSettings()->m_windows->m_startupWindow, 1);
    EXPECT_EQ(GetStartupShowCommand(), SW_SHOW);
    KBOX* box = GetTarsoSettings()->GetRestoreBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->m_right - box->m_left, 654);
    EXPECT_EQ(box->m_bottom - box->m_top, 464);
    // The box is centred, with the half pixel of an odd width rounded down. At 1920 the left edge
    // is (1920 - 654) / 2 = 633 and the right 1287, which add up to 1920. At 1367 they are 356 and
    // 1010, adding up to 1366, one less than the width.
    EXPECT_EQ(box->m_left + box->m_right, GetSystemMetrics(SM_CXSCREEN) - (GetSystemMetrics(SM_CXSCREEN) & 1));
}

TEST_F(Settings, StoredValuesAreLiteralsOrRefused) {
    const int cache = GetDebugOptions()->cache_size;
    // Run as a command line, this would set cache_size to 77. Read as a literal it is refused
    // whole, so even the leading 0 is not taken.
    SettingsStore("toolbars", "tooltips", "0; @debug_options = debug_options cache_size=77");
    SettingsStore("toolbars", "save_settings_on_exit", "0");
    // A good font followed by a second statement is refused too, and slot 2 stays empty.
    SettingsStore("styles", "font3", "(font \"Arial\"); file_util x");
    SettingsStore("styles", "font4", "(font \"Times New Roman\" size=4)");
    // Here the call sits inside the literal instead of after it.
    SettingsStore("styles", "look5", "(look (file_util \"x\"))");
    SETTINGS* settings = GetTarsoSettings();
    EXPECT_EQ(GetDebugOptions()->cache_size, cache) << "nothing ran";
    EXPECT_TRUE(settings->GetTooltips()) << "refused: the default stays";
    EXPECT_FALSE(settings->GetSaveOnExit()) << "the other values still load";
    EXPECT_FALSE(settings->m_styles->m_fonts[2]);
    ASSERT_TRUE(settings->m_styles->m_fonts[3]);
    EXPECT_EQ(settings->m_styles->m_fonts[3]->m_typeface, "Times New Roman");
    // The three are tooltips, font3 and look5; save_settings_on_exit and font4 load without a box.
    // The toolbars are read before the styles, which fixes the order of the boxes checked below.
    ASSERT_EQ(Boxes().size(), 3u) << "one box for each value that does not parse";
    EXPECT_NE(Boxes()[0].text.find("tooltips=0; @debug_options"), std::string::npos) << Boxes()[0].text;
    EXPECT_NE(Boxes()[1].text.find("font3"), std::string::npos) << Boxes()[1].text;
}

TEST_F(Settings, TheVariablesAndTheCommands) {
    // Without current settings each part is a new default one.
    KPTR<TOOLBARS> toolbars = Made<TOOLBARS>("@toolbars");
    ASSERT_TRUE(toolbars);
    EXPECT_EQ(toolbars->m_tooltips, 1);
    EXPECT_EQ(toolbars->m_saveSettingsOnExit, 1);
    EXPECT_EQ(toolbars->m_undoEnabled, 1);
    KPTR<STYLES> styles = Made<STYLES>("styles");
    ASSERT_TRUE(styles);
    EXPECT_EQ(styles->m_colors[15], 0xFFFFFF);
    EXPECT_FALSE(styles->m_fonts[0]);
    // With settings the parts are theirs, and edits change them in place.
    SETTINGS* settings = GetTarsoSettings();
    // Compares pointers: the variable hands out the settings' own part, not a copy, which is why
    // the edit on the next line shows up in settings.
    EXPECT_EQ(Evaluate("@windows").Object(), settings->m_windows.Get());
    Evaluate("edit @toolbars -notooltips");
    EXPECT_FALSE(settings->GetTooltips());
    EXPECT_EQ(Evaluate("@settings").Object(), settings);
    EXPECT_EQ(settings->m_toolbars->m_cxscreen, GetSystemMetrics(SM_CXSCREEN)) << "reading refreshes";
    // The first two assign an object of the wrong class to a variable; the last two give a
    // parameter the wrong class, a look for a font and a colour for a box.
    for (const char* refused : {"@windows = @toolbars", "@settings = @styles", "styles font1=(look)",
                                "windows restore_box=(rgb 1 2 3)"}) {
        Thrown thrown = Catch([&] { Evaluate(refused); });
        EXPECT_FALSE(thrown.text.empty()) << refused;
    }
    // A settings object's missing part is an empty one.
    KPTR<SETTINGS> partial = Made<SETTINGS>("settings windows=@null");
    ASSERT_TRUE(partial);
    ASSERT_TRUE(partial->m_windows);
    // An empty part is not a default one: its state is 0, where new settings start at 1.
    EXPECT_EQ(partial->m_windows->m_startupWindow, 0);
    EXPECT_FALSE(partial->m_windows->m_restoreBox);
}

TEST_F(Settings, WindowPlacementsAreRecordedOnceAllowed) {
    SETTINGS* settings = GetTarsoSettings();
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "placed", WS_OVERLAPPEDWINDOW, CRect(30, 40, 330, 240),
                                nullptr, 0));
    // The second argument is the permission: with FALSE the call leaves the box unset.
    settings->RecordWindowPlacement(&window, FALSE);
    EXPECT_FALSE(settings->m_windows->m_graphicBox) << "not allowed yet";
    settings->RecordWindowPlacement(&window, TRUE);
    ASSERT_TRUE(settings->m_windows->m_graphicBox);
    EXPECT_EQ(settings->m_windows->m_graphicBox->m_left, 30);
    EXPECT_EQ(settings->m_windows->m_graphicWindow, 1);
    window.ShowWindow(SW_SHOWMAXIMIZED);
    settings->RecordStylesWindowPlacement(&window, TRUE);
    EXPECT_EQ(settings->m_windows->m_stylesWindow, 2);
    settings->RecordBrowserPlacement(&window);
    CRect rect;
    // Starts FALSE so that the TRUE checked below must come from the call.
    BOOL maximized = FALSE;
    settings->GetBrowserPlacement(rect, maximized);
    EXPECT_TRUE(maximized);
    // A maximized window is reported by the flag alone, without a rectangle.
    EXPECT_TRUE(rect.IsRectNull());
    window.DestroyWindow();
    // 0 differs from the default 1, so the two resets can be told apart: FALSE clears the boxes
    // and keeps this state, TRUE puts it back to 1.
    settings->SetStartupWindow(0);
    settings->ResetWindows(FALSE);
    EXPECT_EQ(settings->m_windows->m_startupWindow, 0) << "the main window's state is kept";
    EXPECT_FALSE(settings->m_windows->m_graphicBox);
    settings->ResetWindows(TRUE);
    EXPECT_EQ(settings->m_windows->m_startupWindow, 1);
}

TEST(RegistryKey, ValuesDefaultsAndSubKeys) {
    // Declared first, so it outlives every key opened in the test.
    kavlo::test::TempRoot root;
    {
        REGISTRY_KEY missing(HKEY_CURRENT_USER, "Software\\Nothing\\Here", FALSE);
        EXPECT_FALSE(missing.IsOpen());
        EXPECT_EQ(missing.ReadString("a", "dflt"), "dflt");
        EXPECT_EQ(missing.ReadDword("a", 7), 7u);
        EXPECT_FALSE(missing.WriteString("a", "b"));
        // An empty name also ends an enumeration, so a loop over a key that did not open stops at
        // once.
        EXPECT_TRUE(missing.GetSubKeyName(0).IsEmpty());
    }
    REGISTRY_KEY key(HKEY_CURRENT_USER, "Software\\Probe", TRUE);
    ASSERT_TRUE(key.IsOpen());
    // TRUE asks for the default to be written when the value is missing. The next read passes
    // another default and still gets "US".
    EXPECT_EQ(key.ReadString("Language", "US", TRUE), "US");
    EXPECT_EQ(key.ReadString("Language", "DE"), "US") << "the default was written back";
    EXPECT_TRUE(key.WriteDword("Count", 5));
    EXPECT_EQ(key.ReadDword("Count", 0), 5u);
    // A number is not converted to text; a value of the wrong kind reads like a missing one.
    EXPECT_EQ(key.ReadString("Count", "text"), "text") << "not a string value";
    EXPECT_TRUE(key.DeleteValue("Count"));
    EXPECT_EQ(key.ReadDword("Count", 9), 9u);
    REGISTRY_KEY parent(HKEY_CURRENT_USER, "Software", FALSE);
    bool found = false;
    for (DWORD i = 0; !parent.GetSubKeyName(i).IsEmpty(); i++)
        found = found || parent.GetSubKeyName(i) == "Probe";
    EXPECT_TRUE(found);
    key.Close();
    EXPECT_FALSE(key.IsOpen());
}

}  // namespace
