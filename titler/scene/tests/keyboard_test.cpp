// Keyboard layouts and script code mappers: the key tables, the lam-alef keys, the Hebrew glyph
// codes, the choice of mapper, and the names of keyboard languages.
#include <gtest/gtest.h>

#include <string>

#include <afxwin.h>
#include <plat/CodePage.h>
#include <plat/System.h>
#include <plat/User.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "scene/HEBREW_MAPPER.h"
#include "scene/KEYBOARD.h"
#include "scene/KEY_HANDLER.h"
#include "scene/SCRIPT_MAPPER.h"

namespace {

// Checks how typed codes become Hebrew, Arabic or code page characters, how characters become
// glyph codes, and how a charset or layout name picks the mapper for both steps. Mappers come from
// global getters and are compared by address, so the tests work on shared objects. Several tests
// replace process-wide settings such as the code page, system version, user locale or layout name,
// and have to put them back before the next test runs. The language name test also writes the
// registry keys and the profile file that the lookup then reads.
TEST(ScriptMappers, HebrewKeys) {
    SCRIPT_MAPPER* hebrew = GetHebrewMapper();
    // Case does not matter for the letter keys: 't' and 'T' both give alef. Some letters sit on
    // punctuation keys, so ',' gives tav, and a comma has to come from '\'' or '/' instead.
    const std::pair<unsigned, unsigned> cases[] = {
        {'t', 0x05D0}, {'T', 0x05D0}, {'c', 0x05D1}, {'z', 0x05D6}, {'Z', 0x05D6}, {',', 0x05EA},
        {'.', 0x05E5}, {';', 0x05E3}, {'%', 0x0024}, {'\'', 0x002C}, {'/', 0x002C},
        // Keys without a letter of their own, control codes, the upper half and wide codes stay.
        {'q', 'q'},    {'W', 'W'},    {127, 127},    {'1', '1'},    {9, 9},       {233, 233},
        {0x05D0, 0x05D0}};
    for (auto [typed, letter] : cases)
        EXPECT_EQ(hebrew->TranslateChar(typed), letter) << typed;
}

TEST(ScriptMappers, HebrewWordTypedOnALatinKeyboard) {
    SCRIPT_MAPPER* hebrew = GetHebrewMapper();
    std::u16string typed;
    // The cast through unsigned char keeps a char above 127 from widening to a huge code.
    for (char key : std::string("shalom"))
        typed.push_back(static_cast<char16_t>(hebrew->TranslateChar(static_cast<unsigned char>(key))));
    // Each key is translated alone, by its place on the keyboard: s is dalet, h yod, a shin, l
    // final kaf, o final mem and m tsadi. Final forms have keys of their own and do not depend on
    // the position in the word.
    EXPECT_EQ(typed, u"\u05D3\u05D9\u05E9\u05DA\u05DD\u05E6");
    EXPECT_EQ(hebrew->TranslateChar(300), 300u);
    // Tav, the last letter, lands at 0xFA of the code page: 0x11A with the offset of this system.
    EXPECT_EQ(hebrew->UnicodeToGlyphCode(0x05EA), 0x11Au);
    unsigned first = 0, second = 0;
    EXPECT_TRUE(hebrew->GetScriptSampleChars(&first, &second));
    EXPECT_EQ(first, 0x05D0u);
    EXPECT_EQ(second, 0x05D1u);
}

TEST(ScriptMappers, ArabicKeys) {
    for (SCRIPT_MAPPER* arabic : {GetArabicMapper(), GetArabicLayoutMapper()}) {
        // Unlike Hebrew, case matters: 'h' is a plain alef and 'H' an alef with hamza. Digits
        // follow from 0x0660, so '9' gives 0x0669, and the braces give mirrored angle brackets.
        // 'b', 'B' and 'G' stay here because PreTranslateChar replaces them with two characters.
        const std::pair<unsigned, unsigned> cases[] = {
            {'h', 0x0627}, {'g', 0x0644}, {'N', 0x0622}, {'H', 0x0623}, {'0', 0x0660},
            {'9', 0x0669}, {'%', 0x066A}, {'<', 0x002C}, {'{', 0x003E}, {'}', 0x003C},
            {'`', 0x0630}, {'~', 0x0651}, {'I', 0x00F7}, {'O', 0x00D7}, {'x', 0x0621},
            {'z', 0x0626}, {'?', 0x061F},
            // Keys without an entry stay.
            {'b', 'b'},    {'B', 'B'},    {'G', 'G'},    {'M', 'M'},    {'T', 'T'},
            {'U', 'U'},    {200, 200},    {0x0627, 0x0627}};
        for (auto [typed, code] : cases)
            EXPECT_EQ(arabic->TranslateChar(typed), code) << typed;
    }
}

TEST(ScriptMappers, TheDefaultMapperReadsTheAnsiCodePage) {
    SCRIPT_MAPPER* mapper = GetDefaultMapper();
    plat::SetAnsiCodePage(1252);
    EXPECT_EQ(mapper->TranslateChar('a'), 'a');
    EXPECT_EQ(mapper->TranslateChar(0x80), 0x20ACu);
    EXPECT_EQ(mapper->TranslateChar(0x1234), 0x1234u);
    // The mapper was fetched before this change and still follows it, so the code page is
    // consulted at translation time. Byte 0xE0 is alef in 1255.
    plat::SetAnsiCodePage(1255);
    EXPECT_EQ(mapper->TranslateChar(0xE0), 0x05D0u);
    plat::ResetAnsiCodePage();
}

// Collects the WM_CHAR messages in order of arrival, each with its character and key data, so that
// a test can compare both.
class LamAlefView : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> chars;
};

// Finds the view through the window's user data. Messages sent during creation arrive before that
// is set, so only WM_CHAR may use the pointer.
LRESULT CALLBACK KeyboardRecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) {
        auto* view = reinterpret_cast<LamAlefView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        view->chars.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(ScriptMappers, LamAlefKeysBecomeTwoCharacters) {
    WNDCLASSA cls = {};
    cls.lpfnWndProc = KeyboardRecordingProc;
    cls.hInstance = AfxGetInstanceHandle();
    cls.lpszClassName = "LamAlefView";
    RegisterClassA(&cls);
    LamAlefView view;
    HWND window = CreateWindowA("LamAlefView", "", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(window);
    // Has to come before the first PreTranslateChar call, since the window procedure dereferences
    // this pointer on WM_CHAR.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&view));
    view.Attach(window);

    // The key typed and the key of the alef that follows lam: 'B' becomes 'g' then 'N', which is
    // lam and alef with madda.
    struct Case {
        unsigned key;
        unsigned alef;
    } cases[] = {{'b', 'h'}, {'B', 'N'}, {'G', 'H'}};
    for (SCRIPT_MAPPER* arabic : {GetArabicMapper(), GetArabicLayoutMapper()}) {
        for (const Case& c : cases) {
            view.chars.clear();
            // No message loop runs here, so both characters have to reach the window procedure
            // before the call returns.
            EXPECT_TRUE(arabic->PreTranslateChar(&view, c.key, 3, 0x1E));
            ASSERT_EQ(view.chars.size(), 2u);
            EXPECT_EQ(view.chars[0].first, WPARAM('g'));
            EXPECT_EQ(view.chars[1].first, WPARAM(c.alef));
            // Both messages carry the original key data: repeat count 3 in the low word and scan
            // code 0x1E from bit 16, together 0x001E0003.
            EXPECT_EQ(view.chars[0].second, LPARAM(3 | 0x1E << 16));
            EXPECT_EQ(view.chars[1].second, LPARAM(3 | 0x1E << 16));
        }
        // The pair then types lam and the alef.
        EXPECT_EQ(arabic->TranslateChar('g'), 0x0644u);
        EXPECT_EQ(arabic->TranslateChar('N'), 0x0622u);
    }
    view.chars.clear();
    // A key that makes no pair, or a mapper without such pairs, returns false and sends nothing to
    // the window.
    EXPECT_FALSE(GetArabicMapper()->PreTranslateChar(&view, 'h', 1, 0));
    EXPECT_FALSE(GetHebrewMapper()->PreTranslateChar(&view, 'b', 1, 0));
    EXPECT_FALSE(GetDefaultMapper()->PreTranslateChar(&view, 'b', 1, 0));
    EXPECT_TRUE(view.chars.empty());
    // Detaching first leaves the raw handle to DestroyWindow, so the view's destructor has no
    // window left to destroy.
    view.Detach();
    DestroyWindow(window);
}

TEST(ScriptMappers, HebrewGlyphCodes) {
    SCRIPT_MAPPER* hebrew = GetHebrewMapper();
    struct Case {
        unsigned code;
        unsigned table;  // the table's entry
    } cases[] = {{0x05D0, 0xE0}, {0x05EA, 0xFA}, {0x0020, 0x20}, {0x0039, 0x39}, {0x003B, 0x3B},
                 {0x0040, 0x40}, {0x005B, 0x5B}, {0x007E, 0x7E}, {0x00D7, 0xAA}, {0x00F7, 0xBA}};
    for (const Case& c : cases) {
        EXPECT_EQ(HEBREW_MAPPER::LookUpGlyph(c.code), c.table) << c.code;
        // The glyph code is the table's entry plus 32, so 0xAA for the multiplication sign becomes
        // 0xCA.
        EXPECT_EQ(hebrew->UnicodeToGlyphCode(c.code), (c.table & 0xFF) + 32) << c.code;
    }
    EXPECT_EQ(hebrew->UnicodeToGlyphCode(0x05D0), 0x100u);
    // A code the table does not hold has no glyph, not the glyph 0x11F.
    for (unsigned absent : {0x003Au, 0x0041u, 0x0061u, 0x05EBu, 0x0627u, 0xFFFFu})
        EXPECT_EQ(hebrew->UnicodeToGlyphCode(absent), unsigned(SCRIPT_NO_GLYPH)) << absent;

    // Windows NT 3.50 takes the table's entries as they are.
    plat::OsVersion nt350;
    nt350.major = 3;
    nt350.minor = 50;
    // Build 807 gets no offset, so alef stays 0xE0; build 808 of the same version already adds 32
    // and gives 0x100.
    nt350.build = 807;
    plat::SetOsVersion(nt350);
    EXPECT_EQ(hebrew->UnicodeToGlyphCode(0x05D0), 0xE0u);
    EXPECT_EQ(hebrew->UnicodeToGlyphCode(0x0041), unsigned(SCRIPT_NO_GLYPH));
    nt350.build = 808;
    plat::SetOsVersion(nt350);
    EXPECT_EQ(hebrew->UnicodeToGlyphCode(0x05D0), 0x100u);
    plat::ResetOsVersion();

    // The other mappers keep the code.
    EXPECT_EQ(GetArabicMapper()->UnicodeToGlyphCode(0xFEFB), 0xFEFBu);
    EXPECT_EQ(GetDefaultMapper()->UnicodeToGlyphCode(0x05D0), 0x05D0u);
}

TEST(ScriptMappers, ChoiceAndSampleCharacters) {
    // Charset 178 and its neighbours 179 and 180 lead to two different Arabic mappers. 181, just
    // past them, falls back to the default.
    struct Case {
        int charset;
        SCRIPT_MAPPER* mapper;
    } charsets[] = {{0, GetDefaultMapper()},         {1, GetDefaultMapper()},
                    {177, GetHebrewMapper()},        {178, GetArabicMapper()},
                    {179, GetArabicLayoutMapper()},  {180, GetArabicLayoutMapper()},
                    {181, GetDefaultMapper()}};
    for (const Case& c : charsets)
        EXPECT_EQ(GetMapperForCharset(c.charset), c.mapper) << c.charset;
    EXPECT_EQ(GetMapperForLayout("0000040D"), GetHebrewMapper());
    // The identifier is hexadecimal: 0x0C01 is Arabic with sublanguage 3. A layout leads to the
    // Arabic layout mapper, not to the one for charset 178.
    EXPECT_EQ(GetMapperForLayout("00000C01"), GetArabicLayoutMapper());
    EXPECT_EQ(GetMapperForLayout("00000409"), GetDefaultMapper());
    EXPECT_EQ(GetMapperForLayout(nullptr), GetDefaultMapper());

    struct Sample {
        int charset;
        unsigned first, second;
    } samples[] = {{128, 0x3042, 0x3041}, {134, 0x5B57, 0x4F53}, {178, 0x0627, 0x0628},
                   {177, 'A', 'a'},       {0, 'A', 'a'}};
    for (const Sample& s : samples) {
        unsigned first = 0, second = 0;
        // The charset decides here, not the mapper: the Hebrew mapper gives Arabic letters for 178
        // and plain 'A' and 'a' for its own 177. GetScriptSampleChars gives the letters of the
        // mapper's script.
        GetHebrewMapper()->GetSampleChars(&first, &second, s.charset);
        EXPECT_EQ(first, s.first) << s.charset;
        EXPECT_EQ(second, s.second) << s.charset;
    }
    unsigned first = 0, second = 0;
    EXPECT_TRUE(GetHebrewMapper()->GetScriptSampleChars(&first, &second));
    EXPECT_EQ(first, 0x05D0u);
    EXPECT_EQ(second, 0x05D1u);
    EXPECT_TRUE(GetArabicLayoutMapper()->GetScriptSampleChars(&first, &second));
    EXPECT_EQ(first, 0x0627u);
    EXPECT_EQ(second, 0x0628u);
    EXPECT_FALSE(GetDefaultMapper()->GetScriptSampleChars(&first, &second));
}

TEST(Keyboard, LayoutAndIdleHandler) {
    // The name has to be in place before CreateKeyboard, because the new keyboard is expected to
    // hold it.
    plat::user::SetKeyboardLayoutName("0000040D");
    CreateKeyboard();
    KEYBOARD* keyboard = GetKeyboard();
    ASSERT_TRUE(keyboard);
    EXPECT_EQ(keyboard->m_layoutName, "0000040D");
    EXPECT_EQ(keyboard->m_mode, "00");
    EXPECT_FALSE(keyboard->IsEnabled());
    KEY_HANDLER* handler = GetKeyHandler();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->TranslateKey(nullptr), 0);

    // Disabled, the handler keeps no name; a reset still empties it.
    handler->SetName("C:\\TITLES\\ONE.VXT");
    handler->AppendText("x");
    EXPECT_EQ(handler->GetName(), "");
    keyboard->m_enabled = 1;
    handler->SetName("C:\\TITLES\\ONE.VXT");
    EXPECT_EQ(handler->GetName(), "C:\\TITLES\\ONE.VXT");
    // The flag makes the next append start afresh, once: "AB" replaces the path, then "C" is added
    // to it.
    handler->m_reset = 1;
    handler->AppendText("AB");
    handler->AppendText("C");
    EXPECT_EQ(handler->GetName(), "ABC");
    handler->ClearName();
    EXPECT_EQ(handler->GetName(), "");

    DestroyKeyboard();
    EXPECT_EQ(GetKeyboard(), nullptr);
    // The active layout name does not depend on the keyboard object, which is already gone.
    EXPECT_EQ(GetActiveKeyboardLayoutName(), "0000040D");
    plat::user::SetKeyboardLayoutName("00000409");
    EXPECT_EQ(IsKeyboardLayoutValid("anything"), 1);
}

TEST(Keyboard, LanguageNames) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\00000407", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char german[] = "German";
    // The size counts the closing zero, as REG_SZ data should: 7 bytes for "German".
    RegSetValueExA(key, "Layout Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(german), sizeof german);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts\\0000040C", 0, nullptr,
                              0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    // The test creates no registry key for Arabic or Hebrew; these names come from the lookup
    // itself.
    EXPECT_EQ(GetKeyboardLanguageName("00000C01"), "Arabic");
    EXPECT_EQ(GetKeyboardLanguageName("0000040D"), "Hebrew");
    EXPECT_EQ(GetKeyboardLanguageName("00000407"), "German");
    EXPECT_EQ(GetKeyboardLanguageName("0000040C"), "");  // a key without its text
    EXPECT_EQ(GetKeyboardLanguageName("00000410"), "");  // no key
    // Only a layout identifier reaches the registry.
    EXPECT_EQ(GetKeyboardLanguageName("..\\00000407"), "");
    EXPECT_EQ(GetKeyboardLanguageName(nullptr), "");

    // In its own locale a script's layout is named by the registry as any other.
    plat::SetUserLocale(1037);
    EXPECT_EQ(GetKeyboardLanguageName("0000040D"), "");
    plat::ResetUserLocale();

    // Other systems read LAYOUT.INF in the system folder.
    char windows[MAX_PATH] = {0};
    GetWindowsDirectoryA(windows, MAX_PATH);
    CString directory = windows;
    // Only a root directory comes back with a trailing backslash, so one is added when needed.
    if (directory.Right(1) != "\\")
        directory += "\\";
    CreateDirectoryA(directory + "SYSTEM32", nullptr);
    // The text differs from the registry's "German", so the result shows which source answered.
    WritePrivateProfileStringA("OptionsTextENG", "00000407", "German (LAYOUT.INF)",
                               directory + "SYSTEM32\\LAYOUT.INF");
    plat::OsVersion win95;
    win95.platformId = 1;
    win95.major = 3;  // not 4: the file is read
    win95.minor = 51;
    plat::SetOsVersion(win95);
    EXPECT_EQ(GetKeyboardLanguageName("00000407"), "German (LAYOUT.INF)");
    EXPECT_EQ(GetKeyboardLanguageName("00000410"), "");
    // The built-in script names hold on this system too, without an entry in the file.
    EXPECT_EQ(GetKeyboardLanguageName("00000C01"), "Arabic");
    plat::ResetOsVersion();
}

// Relies on no modifier key being held down while the test runs.
TEST(Keyboard, ModifierKeys) {
    EXPECT_FALSE(IsShiftDown());
    EXPECT_FALSE(IsControlDown());
    EXPECT_FALSE(IsAltDown());
    EXPECT_FALSE(IsKeyDown(0xD4));
}

}  // namespace
