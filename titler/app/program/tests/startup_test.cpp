// Start-up, the second instance and the lock, and exit.
#include "program_kit.h"

#include "app/CHANNEL_MANAGER.h"
#include "app/DOC_MANAGER.h"
#include "app/LAYOUT_LIST.h"
#include "app/PREFERENCE.h"
#include "app/PRESETS_DOC.h"
#include "app/TARSO_DOC.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"
#include "plat/Display.h"
#include "plat/DisplayTesting.h"
#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"

using namespace program_kit;

namespace {

// Nothing is added to the fixture; each test calls Start itself because the command line and show
// command differ. The root belongs to the fixture, so it outlives a Stop followed by another
// Start, and that is what lets one run read what an earlier run in the same test stored.
class Startup : public ProgramTest {};

TEST_F(Startup, ANormalStartMakesTheFrameTheDocumentsAndTheLayout) {
    ASSERT_TRUE(Start());
    TARSO_FRAME* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    char cls[64] = {};
    ::GetClassNameA(frame->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "VexaMainClass");
    DOC_MANAGER* docs = GetDocManager();
    // The type is streamed into the message because the check sits in a loop; without it a failure
    // would not tell which of the four documents is absent.
    for (int type : {1, 2, 3, 6})
        EXPECT_NE(docs->FindDoc(type, 0), nullptr) << type;
    KGEN_DOC* program = GetChannelManager()->GetChannelDoc(-6, 0, FALSE);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->m_number, 1);
    // The program title is shown. The presets wait until the user asks for them the first time
    // (no place of theirs is stored yet); the style and macro windows are not in the layout.
    EXPECT_TRUE(program->GetFrame()->IsWindowVisible());
    EXPECT_FALSE(docs->FindDoc(6, 0)->GetFrame()->IsWindowVisible());
    EXPECT_FALSE(docs->FindDoc(2, 0)->GetFrame()->IsWindowVisible());
    EXPECT_FALSE(docs->FindDoc(3, 0)->GetFrame()->IsWindowVisible());
    EXPECT_EQ(GetPresetsDoc(0)->m_selected, 1);
    // An empty part is found in every text, so this counts all boxes. Boxes()[0] is evaluated only
    // when the check fails, when there is at least one box to index.
    EXPECT_EQ(CountBoxes(""), 0) << Boxes()[0].text;
}

TEST_F(Startup, TheBarsComeBackOnTheSameScreenOnly) {
    ASSERT_TRUE(Start());
    // The last FALSE asks for the change at once instead of at idle time. Toolbar 1 is left alone
    // and serves as the control after the restart.
    Frame()->ShowControlBar(Frame()->GetToolbar(3), FALSE, FALSE);
    // Stop alone destroys the window without sending WM_CLOSE, so the close has to be sent first
    // for the run to end as a user ends it.
    Frame()->SendMessage(WM_CLOSE);
    Pump();
    Stop();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Frame()->GetToolbar(3)->IsWindowVisible()) << "the mode toolbar stays hidden";
    EXPECT_TRUE(Frame()->GetToolbar(1)->IsWindowVisible());
    Frame()->SendMessage(WM_CLOSE);
    Pump();
    Stop();
    // Stored on another screen size, the bars take their first places.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmora Systems\\TitleVexa\\toolbars", 0, KEY_ALL_ACCESS,
                            &key),
              ERROR_SUCCESS);
    // The 4 bytes are three digits and the terminating null. Only the width is altered: the hidden
    // state stored for toolbar 3 stays, so its coming back at the next start has to follow from
    // the differing screen size.
    RegSetValueExA(key, "cxscreen", 0, REG_SZ, reinterpret_cast<const BYTE*>("800"), 4);
    RegCloseKey(key);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame()->GetToolbar(3)->IsWindowVisible());
}

TEST_F(Startup, ThePresetsComeBackAfterARestart) {
    ASSERT_TRUE(Start());
    // Called directly, not through Run, because the resulting object is needed and Run returns
    // only error text. A null result or an object of another type both end as a null font.
    KVAL* made = execute_command_text("font \"Courier New\" size=33 -bold");
    auto* font = dynamic_cast<FONT*>(made ? made->Object() : nullptr);
    ASSERT_NE(font, nullptr);
    // The size is copied while the first run is alive, as the font must not be read after Stop.
    // Taking it from the object also keeps the test independent of how 33 in the text maps to
    // m_size.
    const double size = font->m_size;
    PRESETS_DOC::SetPresetFont(GetPresetsDoc(0), 2, font);
    Frame()->SendMessage(WM_CLOSE);
    Pump();
    Stop();
    ASSERT_TRUE(Start());
    FONT* kept = PRESETS_DOC::GetPresetFont(GetPresetsDoc(0), 2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_typeface, "Courier New");
    EXPECT_NEAR(kept->m_size, size, 1e-3);
    EXPECT_TRUE(kept->m_bold);
}

}  // namespace

namespace {

// Gives the folder of the running module with its closing backslash, so a file name can be
// appended directly: "C:\a\t.exe" has its last backslash at 4, and the first 5 characters,
// "C:\a\", are kept.
std::string ProgramFolder() {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self);
    return path.substr(0, path.find_last_of('\\') + 1);
}

TEST_F(Startup, AHeldLockEndsTheStartWithItsMessageAndADdeStartSilently) {
    // The mutex is held through a handle of this same process, and must stay open until both
    // starts have been tried.
    HANDLE held = CreateMutexA(nullptr, TRUE, "TitleVexa Instance");
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(Start());
    EXPECT_EQ(CountBoxes("already running"), 1);
    // Start leaves the application object in place even when InitInstance fails, so Stop is still
    // needed to run the exit processing before the next Start replaces it.
    Stop();
    // Boxes are otherwise cleared only when the fixture is constructed; the box of the first start
    // would still be counted here.
    Boxes().clear();
    EXPECT_FALSE(Start("/dde"));
    EXPECT_TRUE(Boxes().empty());
    Stop();
    CloseHandle(held);
}

TEST_F(Startup, ASecondProgramStartedBesideTheFirstEndsAtOnce) {
    ASSERT_TRUE(Start());
    const std::string program = ProgramFolder() + "TitleVexa.exe";
    // The quotes keep a path with spaces as one argument. The string is not const because
    // CreateProcess wants a writable command line.
    std::string commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION second{};
    ASSERT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &second));
    CloseHandle(second.hThread);
    // It finds this designer's window and ends without a box of its own; this one goes on.
    DWORD code = STILL_ACTIVE;
    // Pumping goes on during the wait because a message sent to this window from the other process
    // blocks its sender until this thread handles it. The waits add up to at most 3000 times 10
    // ms, about 30 seconds; after that code is still STILL_ACTIVE and the check for 0 fails.
    for (int i = 0; i < 3000 && code == STILL_ACTIVE; i++) {
        Pump();
        if (WaitForSingleObject(second.hProcess, 10) == WAIT_OBJECT_0)
            GetExitCodeProcess(second.hProcess, &code);
    }
    CloseHandle(second.hProcess);
    // It ended cleanly on its own, without a box (a box would keep it running).
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Frame() && Frame()->IsWindowVisible());
}

TEST_F(Startup, WithoutTheLanguageLibraryTheFrameIsNotMadeAndTheStartEnds) {
    // Nothing to load the frame's menu from: the frame that could not be made is gone, once.
    ASSERT_TRUE(DeleteFileA((ProgramFolder() + "V400ResUs.dll").c_str()));
    EXPECT_FALSE(Start());
    EXPECT_EQ(GetMainFrame(), nullptr);
}

TEST_F(Startup, WithoutACurrentTitleTheProgramTitleBecomesIt) {
    ASSERT_TRUE(Start());
    KGEN_DOC* program = GetChannelManager()->GetProgramDoc();
    ASSERT_TRUE(program);
    SetCurrentKgenDoc(nullptr);
    EXPECT_EQ(GetCurrentKgenDoc(), program);
    EXPECT_EQ(FindCurrentKgenDoc(), program);
    EXPECT_EQ(program->GetDocType(), -6);
}

TEST_F(Startup, AMissingFaceOnlyWarns) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(TARSO_APP::FontFaceInstalled("Arial"));
    EXPECT_FALSE(TARSO_APP::FontFaceInstalled("No Such Face At All"));
    // Asking about a face raises no box by itself, not even for the missing one just asked about.
    EXPECT_EQ(CountBoxes("is not installed"), 0);
}

TEST_F(Startup, TheLanguageIsTwoOrThreeLettersElseUs) {
    // Letters keep their case. Four letters, a digit, path characters and an empty value each fall
    // back to "US".
    struct Case {
        const char* value;
        const char* language;
    } cases[] = {{"De", "De"}, {"FRA", "FRA"}, {"..\\x", "US"}, {"ABCD", "US"}, {"", "US"}, {"U1", "US"}};
    for (const Case& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.value),
                       static_cast<DWORD>(strlen(c.value) + 1));
        RegCloseKey(key);
        EXPECT_EQ(std::string(TARSO_APP::ReadLanguage()), c.language) << c.value;
    }
    // A missing key is made, and a missing value or one that is not a string becomes "US" in it.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install");
    // Reads the value back from the registry, apart from ReadLanguage, to show what was left
    // there. The two bracketed texts tell a missing key from an unreadable value.
    const auto stored = [](DWORD* type) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", 0, KEY_READ,
                          &key) != ERROR_SUCCESS)
            return std::string("(no key)");
        char value[16] = {};
        // One byte fewer than the buffer is offered, so the last of the 16 stays zero and the text
        // is terminated even if the stored data is not.
        DWORD size = sizeof value - 1;
        const LONG status = RegQueryValueExA(key, "Language", nullptr, type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? std::string(value) : std::string("(none)");
    };
    DWORD type = 0;
    EXPECT_EQ(std::string(TARSO_APP::ReadLanguage()), "US");
    EXPECT_EQ(stored(&type), "US");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);
    EXPECT_EQ(std::string(TARSO_APP::ReadLanguage()), "US");
    EXPECT_EQ(stored(&type), "US");
    // A string that names no library is not taken, and stays as the user wrote it.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", 0,
                            KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>("..\\x"), 5);
    RegCloseKey(key);
    EXPECT_EQ(std::string(TARSO_APP::ReadLanguage()), "US");
    EXPECT_EQ(stored(&type), "..\\x");
}

TEST_F(Startup, CloseSavesTheSettingsAndARestartRestoresThePlacement) {
    ASSERT_TRUE(Start());
    // Width and height are given here, but the rectangle compared at the end holds edges: 40 + 600
    // = 640 and 30 + 420 = 450.
    Frame()->SetWindowPos(nullptr, 40, 30, 600, 420, SWP_NOZORDER);
    Pump();
    Frame()->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(Frame(), nullptr);
    Stop();
    ASSERT_TRUE(Start());
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be filled in beforehand.
    placement.length = sizeof placement;
    Frame()->GetWindowPlacement(&placement);
    EXPECT_EQ(CRect(placement.rcNormalPosition), CRect(40, 30, 640, 450));
}

}  // namespace

namespace {

// The first start in a process: the board makes the canvas count in its lines, after the default
// 6-unit canvas the program began with.
// On a private screen when there is one, to look at.
class FirstStart : public ProgramTest {
protected:
    // Without a virtual screen the test still runs, and only the screenshot is left out. The
    // display is set up before the test body calls Start, so the windows are made on it.
    void SetUp() override {
        if (!plat::display::VirtualX::Available())
            return;
        screen = std::make_unique<plat::display::VirtualX>(1024, 768);
        plat::display::Configure(1024, 768, 32);
        plat::display::StartPresenting("TitleVexa");
    }
    void TearDown() override {
        // The program ends while its screen still exists. The fixture's destructor calls Stop
        // again, which then finds no application and returns.
        Stop();
        screen.reset();
    }
    std::unique_ptr<plat::display::VirtualX> screen;
};

TEST_F(FirstStart, TypedTextHasASixthOfTheCanvasOnTheBoardsLines) {
    ASSERT_TRUE(Start("", SW_SHOWMAXIMIZED));
    const double lines = RASTER::Current().Height();
    ASSERT_GT(lines, 0);
    ASSERT_DOUBLE_EQ(CANVAS::Current().Height(), lines) << "the canvas counts in the board's lines";
    auto* doc = dynamic_cast<KGEN_DOC*>(GetDocManager()->FindDoc(1, 0));
    ASSERT_TRUE(doc);
    // The commands that follow act on the current title, so it is chosen first.
    SetCurrentKgenDoc(doc);
    ASSERT_EQ(Run("field"), "");
    ASSERT_EQ(Run("type \"H\""), "");
    doc->UpdateViewsNow();
    Pump();
    if (screen) {
        CRect shown;
        doc->GetFrame()->GetWindowRect(&shown);
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_first_start"), &shown));
    }
    FIELD* field = doc->GetField(1);
    ASSERT_TRUE(field);
    LETTER* letter = field->GetFirstLetter(FALSE);
    ASSERT_TRUE(letter && letter->GetFont());
    // A sixth of the 6-unit canvas is 1, and it has to grow with the canvas: on 480 lines the size
    // should be 80, within 0.48. Left unscaled it would be a single line.
    EXPECT_NEAR(letter->GetFont()->m_size, lines / 6, lines / 1000);
    WRECT box;
    letter->GetWorldLayoutBox(box);
    EXPECT_GT(box.top - box.bottom, lines / 10) << "a letter of title size, not one line high";
    // A size given in the text stays as given: the presets sized in lines keep theirs.
    EXPECT_NEAR(PRESETS_DOC::GetPresetFont(GetPresetsDoc(0), 12)->m_size, 60, 0.1);
}

}  // namespace

namespace {

class Hiding : public ProgramTest {};

TEST_F(Hiding, OnlyADesignerStartedHiddenLeavesTheTaskBarWhenMinimised) {
    // The show command is the only difference between the two halves of this test; the second
    // start uses the default, SW_SHOWNORMAL.
    ASSERT_TRUE(Start("", SW_HIDE));
    EXPECT_FALSE(Frame()->IsWindowVisible());
    Frame()->ShowWindow(SW_MINIMIZE);
    Pump();
    EXPECT_TRUE(Frame()->IsForcedHidden());
    HWND owner = ::FindWindowA("VexaHiddenClass", "TitleVexa Hidden Frame");
    EXPECT_NE(owner, nullptr) << "the frame went under an invisible window";
    Frame()->ShowWindow(SW_RESTORE);
    Pump();
    EXPECT_FALSE(Frame()->IsForcedHidden());
    // The invisible owner has to be gone after the restore, not merely unused. This also keeps the
    // same search in the second half from finding a leftover of the first.
    EXPECT_EQ(::FindWindowA("VexaHiddenClass", "TitleVexa Hidden Frame"), nullptr);
    EXPECT_TRUE(Frame()->IsWindowEnabled());
    Stop();

    ASSERT_TRUE(Start());
    Frame()->ShowWindow(SW_MINIMIZE);
    Pump();
    EXPECT_FALSE(Frame()->IsForcedHidden());
    EXPECT_EQ(::FindWindowA("VexaHiddenClass", "TitleVexa Hidden Frame"), nullptr);
}

}  // namespace
