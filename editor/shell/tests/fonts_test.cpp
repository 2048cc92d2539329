// The editor's fonts: the large-font decision, the faces it switches, one font per getter, and the
// folder browser.
#include <fstream>
#include <sstream>

#include "controls_kit.h"
#include "plat/Dialogs.h"
#include "shell/Fonts.h"
#include "shell/MessageLog.h"

using namespace controls_kit;
namespace dialogs = plat::dialogs;

namespace {

class FontsTest : public ControlsTest {};

// Returns a copy, so a face name read from the result is valid only within the same expression, as
// in the checks below.
LOGFONTA FontsLog(CFont* font) {
    LOGFONTA log = {};
    font->GetLogFont(&log);
    return log;
}

// The comparison is strict: a text 82 pixels wide is still normal and 83 is the first large width.
TEST_F(FontsTest, TheLargeFontThresholdIsAbove82Pixels) {
    EXPECT_FALSE(IsLargeFontWidth(82));
    EXPECT_TRUE(IsLargeFontWidth(83));

    // The probe measures the text in the screen's 10-pixel Courier, whatever face stands for it.
    CFont probe;
    // A negative height asks for a character height of 10 pixels, where a positive one would mean
    // the whole cell including internal leading.
    ASSERT_TRUE(probe.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_RASTER_PRECIS,
                                 CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier"));
    CClientDC dc(NULL);
    CFont* previous = dc.SelectObject(&probe);
    CSize size = dc.GetTextExtent("0:00:00.00", 10);
    // Puts the earlier font back, so that the probe is not left selected in the device context
    // when both are destroyed.
    dc.SelectObject(previous);
    EXPECT_EQ(MeasureLargeFontProbe(), size.cx);
    // With the fonts installed here the display counts as normal.
    EXPECT_EQ(IsLargeFontDisplay(), IsLargeFontWidth(size.cx));
    // Depends on the machine's fonts; the measured width is printed to show how far it is from the
    // threshold.
    EXPECT_FALSE(IsLargeFontDisplay()) << size.cx;
}

TEST_F(FontsTest, LargeFontDisplaysSwitchTheNormalBoldAndFixedFaces) {
    // One row per display kind. The heights are compared with their sign, since -9 (character
    // height) and 9 (cell height) would be different fonts.
    const struct {
        BOOL large;
        const char* normalFace;
        int normalHeight;
        const char* fixedFace;
        int fixedHeight, largeFixedHeight;
    } cases[] = {
        {FALSE, "MS Sans Serif", 10, "Courier", -9, -10},
        {TRUE, "Arial", 14, "Courier New", 15, 17},
    };
    for (const auto& c : cases) {
        // The flag is passed in rather than measured, so both rows run on a display of either
        // kind.
        Fonts f(c.large);
        EXPECT_STREQ(FontsLog(f.GetNormalFont()).lfFaceName, c.normalFace);
        EXPECT_EQ(FontsLog(f.GetNormalFont()).lfHeight, c.normalHeight);
        // The bold font must follow the normal font's face and differ in weight, so its face is
        // checked against the same column.
        EXPECT_EQ(FontsLog(f.GetBoldFont()).lfWeight, FW_BOLD);
        EXPECT_STREQ(FontsLog(f.GetBoldFont()).lfFaceName, c.normalFace);
        EXPECT_STREQ(FontsLog(f.GetFixedFont()).lfFaceName, c.fixedFace);
        EXPECT_EQ(FontsLog(f.GetFixedFont()).lfHeight, c.fixedHeight);
        EXPECT_EQ(FontsLog(f.GetLargeFixedFont()).lfHeight, c.largeFixedHeight);
        EXPECT_EQ(FontsLog(f.GetLargeFixedFont()).lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
        // The others stay.
        EXPECT_STREQ(FontsLog(f.GetSansSerif16()).lfFaceName, "MS Sans Serif");
        EXPECT_EQ(FontsLog(f.GetArial20()).lfHeight, 20);
        EXPECT_STREQ(FontsLog(f.GetCourier18()).lfFaceName, "Courier New");
    }
}

// The array keeps the pointers from the first round of calls; asking again must give the same
// pointers, which shows that a getter does not make a second font. Indices 11, 13 and 2 below are
// the places of GetArial16, GetSystemFont and GetNormalFont in it.
TEST_F(FontsTest, EachGetterMakesItsFontOnce) {
    Fonts f(FALSE);
    CFont* getters[] = {f.GetSansSerif8(), f.GetSansSerif10(), f.GetNormalFont(), f.GetBoldFont(),
                        f.GetSansSerif16(), f.GetFixedFont(), f.GetLargeFixedFont(), f.GetCourier18(),
                        f.GetArial12(), f.GetArial14(), f.GetArial15(), f.GetArial16(), f.GetArial20(),
                        f.GetSystemFont()};
    for (CFont* font : getters) {
        ASSERT_NE(font, nullptr);
        EXPECT_NE(font->GetSafeHandle(), (HGDIOBJ)NULL);
    }
    EXPECT_EQ(f.GetArial16(), getters[11]);
    EXPECT_EQ(f.GetSystemFont(), getters[13]);
    EXPECT_EQ(f.GetNormalFont(), getters[2]);
    EXPECT_STREQ(FontsLog(f.GetSystemFont()).lfFaceName, "System");
}

class FolderBrowserTest : public ControlsTest {
protected:
    // The scripted answers are shared by the whole process, so they are reset before and after
    // each test to keep one test's leftovers from answering another's dialog.
    FolderBrowserTest() { dialogs::ResetDialogTesting(); }
    ~FolderBrowserTest() override { dialogs::ResetDialogTesting(); }
};

TEST_F(FolderBrowserTest, TheStartFolderIsTheTopOfTheTree) {
    CreateDirectoryA("C:\\Captures", NULL);
    CreateDirectoryA("C:\\Captures\\Holiday", NULL);
    std::string title;
    // Queues one answer; it has to be called before BrowseForFolder, which does not return until
    // the dialog has been answered.
    auto answer = [&](const char* path, int button) {
        dialogs::ScriptedAnswer a;
        a.kind = dialogs::DialogKind::FolderBrowser;
        a.path = path;
        a.button = button;
        // Runs while the dialog is open and holds title by reference, so title must outlive the
        // browse call. It is emptied first, so a text found in an earlier dialog cannot count for
        // this one.
        a.action = [&title](HWND dialog) {
            title.clear();
            EnumChildWindows(
                dialog,
                [](HWND child, LPARAM data) -> BOOL {
                    // The callback has to convert to a plain function pointer and so cannot
                    // capture; the string's address travels in the LPARAM instead.
                    char text[128] = {};
                    GetWindowTextA(child, text, sizeof text);
                    if (std::string(text) == "Choose a folder:")
                        *reinterpret_cast<std::string*>(data) = text;
                    // TRUE goes on to the next child window.
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&title));
        };
        dialogs::PushAnswer(a);
    };

    answer("C:\\Captures\\Holiday", IDOK);
    FolderBrowser browser;
    EXPECT_EQ(browser.BrowseForFolder("C:\\Captures"), IDOK);
    EXPECT_EQ(browser.GetPath(), "C:\\Captures\\Holiday");
    EXPECT_EQ(title, "Choose a folder:");

    // A folder outside the start folder cannot be chosen: the top stays selected.
    answer("C:\\WINDOWS", IDOK);
    // A new browser, so that the path checked cannot be left over from the one above.
    FolderBrowser kept;
    EXPECT_EQ(kept.BrowseForFolder("C:\\Captures"), IDOK);
    EXPECT_EQ(kept.GetPath(), "C:\\Captures");

    // No start folder is given here, and a cancelled browse must leave the path empty.
    answer("", IDCANCEL);
    FolderBrowser cancelled;
    EXPECT_EQ(cancelled.BrowseForFolder(), IDCANCEL);
    EXPECT_EQ(cancelled.GetPath(), "");
}

}  // namespace
