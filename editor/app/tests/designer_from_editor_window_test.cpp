// The title designer as a user of the editor meets it on one display: the titles it opens show only
// their own letters, its bars tell the truth from the moment it shows, and it never outlives the
// editor that started it.
#include "window_kit.h"

#include <functional>
#include <sstream>

#include "../../content/tests/standin_setting.h"
#include "designer_kit.h"
#include "content/GraphicAsset.h"
#include "content/Titler.h"
#include "model/Dib.h"
#include "shell/Settings.h"
#include "model/Movie.h"
#include "views/MovieWnd.h"

using namespace app_kit;
using namespace designer_kit;

namespace {

class DesignerFromEditorTest : public DesignerWindowTest {
protected:

    // A scene of the test video, 100 frames long, on the timeline; the movie's clips.
    ClipList& LongScene() {
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_NEW);
        plat::user::PumpUntilIdle();
        WriteTestScene();
        ClipList& clips = *Movie::GetCurrentClipList();
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
        clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 100), 0, 0, 100));
        ShowOnTimeline(100);
        return clips;
    }

    // The overlay title at a time; null when there is none.
    static Clip* TitleAt(int time) {
        return Movie::GetCurrentClipList()->FindClipAt(time, 1, Asset::typeGraphic, 0);
    }

    // The editor's title command run with the player and the insert point at `time` (and the
    // title there selected, for an edit); `atTheDesigner` is the user's work once the designer has
    // taken the edit and shows itself, given its window and its screen then, and ends it (the
    // tick, or a cancel). True when the editor got its answer.
    bool Compose(UINT command, int time, std::function<void(unsigned long, std::shared_ptr<plat::gdi::Surface>)> atTheDesigner) {
        Movie::GetCurrent()->SetPlayerTime(time);
        if (Clip* title = TitleAt(time)) {
            title->SetSelected(TRUE);
            Movie::GetCurrentClipList()->HighlightSelection();
        }
        GetMovieWnd()->SetInsertPoint(1, time);
        plat::user::PumpUntilIdle();
        bool done = false;
        plat::user::SetModalIdleHook([&](plat::user::ModalKind, HWND waiting) {
            if (done)
                return;
            const unsigned long designer = plat::display::FindServerWindow("TitleVexa");
            std::shared_ptr<plat::gdi::Surface> shown;
            if (designer && LinkStatus() == vexalink::kStatusTaken)
                shown = SteadyDesignerScreen();
            if (!shown) {
                Sleep(10);
                ::PostMessageA(waiting, WM_NULL, 0, 0);
                return;
            }
            done = true;
            atTheDesigner(designer, shown);
        });
        app->GetMainFrame()->PostMessage(WM_COMMAND, command);
        // The command's modal wait runs inside the pump: once the pump is back, the editor has its
        // answer.
        const bool answered = PumpUntil([&] { return done; }, 3000);
        plat::user::SetModalIdleHook(nullptr);
        plat::user::PumpUntilIdle();
        return answered;
    }

    // The caption's tick, as the user clicks it; a cancel when it does not show.
    static void Tick(unsigned long designer, const std::shared_ptr<plat::gdi::Surface>& screen) {
        const CPoint accept = screen ? FindDesignerPicture(*screen, "DIALOG_ACCEPT_U") : CPoint(-1, -1);
        if (accept.x < 0) {
            ADD_FAILURE() << "the designer's tick is not on its screen";
            ::PostMessageA(::FindWindowA(vexalink::kMainWindowClass, NULL), WM_COMMAND, 34009, 0);
            return;
        }
        ClickDesigner(designer, accept);
    }

    // The caption of a window over the title: runs of 100 pixels and more of the active caption's
    // colour below the designer's own caption (a picture behind the title has no such runs).
    static CRect CaptionOverTitle(const plat::gdi::Surface& screen) {
        const CRect frame = FrameBox(screen);
        const COLORREF active = ::GetSysColor(COLOR_ACTIVECAPTION);
        CRect caption;
        for (int y = frame.top + 40; y < frame.bottom; y++)
            for (int x = frame.left, run = 0; x < frame.right; x++) {
                run = (screen.GetPixel(x, y) & 0xFFFFFF) == active ? run + 1 : 0;
                if (run >= 100)
                    caption.UnionRect(caption, CRect(x - run + 1, y, x + 1, y + 1));
            }
        return caption;
    }

    // File > Open (Ctrl+O) on the designer, the path typed into its dialog, Return: a message box
    // over the title (its caption narrower than the dialog's), kept as the shot, closed with Return.
    // False when a step did not come; `editing` is the designer's screen afterwards.
    static bool OpenRefused(unsigned long designer, const char* path, std::shared_ptr<plat::gdi::Surface>& editing,
                            const std::string& shot) {
        KeyOnDesigner(designer, "Control_L", true);
        PressOnDesigner("o");
        KeyOnDesigner(designer, "Control_L", false);
        std::shared_ptr<plat::gdi::Surface> dialog = SteadyDesignerScreen(editing.get());
        const CRect open = dialog ? CaptionOverTitle(*dialog) : CRect();
        if (open.IsRectEmpty()) {
            ADD_FAILURE() << "no open dialog";
            editing = dialog;
            return false;
        }
        TypePathIntoDesigner(path);
        PressOnDesigner("Return");
        // Past the dialog and the moment the editor reads the file.
        std::shared_ptr<plat::gdi::Surface> box;
        auto isBox = [&] {
            const CRect caption = box ? CaptionOverTitle(*box) : CRect();
            return !caption.IsRectEmpty() && caption.Width() < open.Width();
        };
        for (int tries = 0; tries < 30 && !isBox(); tries++)
            box = SteadyDesignerScreen(dialog.get());
        editing = box;
        if (!isBox()) {
            ADD_FAILURE() << "no message box";
            return false;
        }
        Keep(box, shot);
        PressOnDesigner("Return");
        editing = SteadyDesignerScreen(box.get());
        EXPECT_TRUE(editing && CaptionOverTitle(*editing).IsRectEmpty()) << "the box stays";
        return editing != nullptr;
    }

    // A new title typed into the designer: a click left of the middle of the empty title, the
    // text, the tick. The designer's screen before the typing and before the tick.
    struct Typed {
        std::shared_ptr<plat::gdi::Surface> empty, typed;
    };
    Typed NewTitle(int time, const std::string& text, const std::string& shot) {
        Typed seen;
        EXPECT_TRUE(Compose(32835, time, [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> shown) {
            seen.empty = shown;
            ClickDesigner(designer, CPoint(shown->Width() / 2 - 120, shown->Height() / 2));
            TypeIntoDesigner(text);
            seen.typed = SteadyDesignerScreen(shown.get());
            Keep(seen.typed, shot);
            Tick(designer, seen.typed ? seen.typed : shown);
        }));
        EXPECT_TRUE(TitleAt(time)) << "the tick returned no title";
        return seen;
    }
};

// A title opened for editing after another was made shows its own letters and none of the other's:
// "Hello / Editor", then "Second" at another time, then Edit Title on the first (from the menu, so
// without the scene's picture behind it). Beside "Hello" the title window is empty: no tail of
// "Second".
TEST_F(DesignerFromEditorTest, ATitleOpenedAfterAnotherShowsOnlyItsOwnLetters) {
    LongScene();
    const Typed hello = NewTitle(20, "Hello\nEditor", "designer_letters_1_hello");
    ASSERT_TRUE(hello.empty && hello.typed);
    NewTitle(70, "Second", "designer_letters_2_second");
    std::shared_ptr<plat::gdi::Surface> opened;
    ASSERT_TRUE(Compose(32836, 20, [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> shown) {
        opened = shown;
        Keep(opened, "designer_letters_3_opened");
        Tick(designer, shown);
    }));
    ASSERT_TRUE(opened);
    // Where "Hello" stands: the lines and columns of the first row that typing changed.
    const CRect frame = FrameBox(*hello.empty);
    const CRect work(frame.left, frame.top + 80, frame.right, frame.bottom - 30);
    const CRect text = Changed(*hello.typed, *hello.empty, work);
    ASSERT_FALSE(text.IsRectEmpty()) << "the typed text does not show";
    int rowEnd = text.top;
    while (rowEnd < text.bottom && !Changed(*hello.typed, *hello.empty, CRect(work.left, rowEnd, work.right, rowEnd + 1)).IsRectEmpty())
        rowEnd++;
    const CRect row = Changed(*hello.typed, *hello.empty, CRect(work.left, text.top, work.right, rowEnd));
    // Letters are light on the dark empty title; right of "Hello" in its row, as far again as the
    // word is wide (inside the title window), there are none. The row's top quarter is left out:
    // the safe-title line that the row stands on runs through it.
    int astray = 0, right = 0;
    for (int y = row.top + row.Height() / 4; y < row.bottom; y++)
        for (int x = row.right + 2; x < row.right + row.Width(); x++) {
            const uint32_t p = opened->GetPixel(x, y);
            if (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) > 150 && (p & 0xFF) > 150) {
                astray++;
                right = std::max(right, x);
            }
        }
    EXPECT_EQ(astray, 0) << "letters that the title does not hold beside \"Hello\", up to x " << right;
}

// File > Open (Ctrl+O) in the designer of files the editor cannot load as titles: a title cut in
// half and to 30 bytes, garbage, a BMP, a JPEG, an AVI and a movie. Each time a message box names the
// file and says why, the edit goes on, and what the user typed is the title the tick returns.
TEST_F(DesignerFromEditorTest, FilesTheEditorCannotOpenAreNamedInTheDesignerWithWhy) {
    LongScene();
    NewTitle(20, "Whole", "designer_open_1_whole");
    ASSERT_TRUE(TitleAt(20));
    std::vector<BYTE> title;
    {
        CFile file;
        ASSERT_TRUE(file.Open(TitleAt(20)->GetFileName(), CFile::modeRead));
        title.resize(static_cast<size_t>(file.GetLength()));
        file.Read(title.data(), static_cast<UINT>(title.size()));
    }
    ASSERT_GT(title.size(), 60u);
    auto write = [&](const char* name, const std::vector<BYTE>& bytes) {
        CFile file;
        ASSERT_TRUE(file.Open(CString("C:\\") + name, CFile::modeCreate | CFile::modeWrite));
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    };
    write("Half.vtl", std::vector<BYTE>(title.begin(), title.begin() + title.size() / 2));
    write("Thirty.vtl", std::vector<BYTE>(title.begin(), title.begin() + 30));
    std::vector<BYTE> garbage(700);
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = static_cast<BYTE>(i * 7919 % 251);
    write("Garbage.vtl", garbage);
    ASSERT_TRUE(Dib(16, 16, 24).Save("C:\\Picture.bmp"));
    write("Photo.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xD9});
    {
        CFile file;
        ASSERT_TRUE(file.Open("C:\\Movie.zdr", CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        Movie::GetCurrent()->Serialize(ar);
    }
    const std::string damaged = "The title file is damaged or cut short.", notATitle = "It is not a title file.";
    const struct {
        const char* path;
        std::string reason;
    } files[] = {{"C:\\Half.vtl", damaged},       {"C:\\Thirty.vtl", damaged},    {"C:\\Garbage.vtl", notATitle},
                 {"C:\\Picture.bmp", notATitle}, {"C:\\Photo.jpg", notATitle}, {"C:\\a.avi", notATitle},
                 {"C:\\Movie.zdr", notATitle}};
    ASSERT_TRUE(Compose(32835, 70, [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> shown) {
        TypeIntoDesigner("Mine");
        std::shared_ptr<plat::gdi::Surface> editing = SteadyDesignerScreen(shown.get());
        int n = 0;
        for (const auto& f : files) {
            SCOPED_TRACE(f.path);
            if (!editing || !OpenRefused(designer, f.path, editing, "designer_open_2_refused_" + std::to_string(++n)))
                break;
            EXPECT_EQ(LinkStatus(), vexalink::kStatusTaken) << "the edit did not go on";
            EXPECT_EQ(LinkText(vexalink::kFailureMessage, vexalink::kFailureMessageWidth), f.reason);
        }
        // A dialog or box left open by a failure goes first.
        if (!editing || !CaptionOverTitle(*editing).IsRectEmpty()) {
            PressOnDesigner("Escape");
            editing = SteadyDesignerScreen();
        }
        Keep(editing, "designer_open_3_goes_on");
        Tick(designer, editing ? editing : shown);
    }));
    ASSERT_TRUE(TitleAt(70));
    EXPECT_EQ(std::string(GetTitler()->GetTitleText()), "Mine");
}

// A designer that the editor starts for Edit Title shows its bars as they are from the first moment,
// before any key or mouse move: the insert mode, the arrow steps, Caps Lock off, the cursor's place
// and the size of the text. Insert pressed twice (overwrite, then insert again) leaves them as
// they were shown, but for the undo button.
TEST_F(DesignerFromEditorTest, ADesignerStartedForEditTitleShowsItsBarsRightAway) {
    LongScene();
    NewTitle(20, "Hello", "designer_bars_1_hello");
    // The editor starts afresh as far as the designer goes: the one it used has ended.
    HWND used = ::FindWindowA(vexalink::kMainWindowClass, NULL);
    ASSERT_TRUE(used);
    ::PostMessageA(used, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return !::FindWindowA(vexalink::kMainWindowClass, NULL); }, 3000));
    std::shared_ptr<plat::gdi::Surface> opened, overwrite, again;
    ASSERT_TRUE(Compose(32836, 20, [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> shown) {
        opened = shown;
        Keep(opened, "designer_bars_2_opened");
        PressOnDesigner("Insert");
        overwrite = SteadyDesignerScreen(opened.get());
        Keep(overwrite, "designer_bars_3_overwrite");
        PressOnDesigner("Insert");
        again = overwrite ? SteadyDesignerScreen(overwrite.get()) : nullptr;
        Keep(again, "designer_bars_4_insert");
        Tick(designer, shown);
    }));
    ASSERT_TRUE(opened && again);
    const CRect frame = FrameBox(*opened);
    // The bars left of the undo toolbar, which the two key presses enable.
    const CPoint bold = FindDesignerPicture(*opened, MAKEINTRESOURCEA(207), 6);
    ASSERT_GE(bold.x, 0) << "the font toolbar does not show";
    const CRect toolbars(frame.left, frame.top, bold.x + 30, frame.top + 80);
    const CRect statusBar(frame.left, frame.bottom - 30, frame.right, frame.bottom);
    EXPECT_TRUE(Changed(*opened, *again, statusBar).IsRectEmpty()) << "the status bar showed other texts at first";
    EXPECT_TRUE(Changed(*opened, *again, toolbars).IsRectEmpty()) << "the toolbars showed other states at first";
}

// The style presets opened in the designer while one title is made stay open in it; the next New
// Title and Edit Title bring the title back in front of them, so that what the user types at once,
// without a click, goes into the title.
TEST_F(DesignerFromEditorTest, WithThePresetsOpenTheNextTitleTakesWhatIsTypedAtOnce) {
    LongScene();
    ASSERT_TRUE(Compose(32835, 20, [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> shown) {
        TypeIntoDesigner("First");
        std::shared_ptr<plat::gdi::Surface> typed = SteadyDesignerScreen(shown.get());
        // View, Style Presets: its command, as the menu item sends it (a busy machine opens a menu
        // late, and a letter typed for its item would go into the title instead).
        HWND frame = ::FindWindowA(vexalink::kMainWindowClass, NULL);
        ASSERT_TRUE(frame);
        ::PostMessageA(frame, WM_COMMAND, 34006, 0);
        std::shared_ptr<plat::gdi::Surface> presets = SteadyDesignerScreen(typed ? typed.get() : shown.get());
        Keep(presets, "designer_presets_1_open");
        Tick(designer, presets ? presets : shown);
    }));
    ASSERT_TRUE(TitleAt(20));
    EXPECT_EQ(std::string(GetTitler()->GetTitleText()), "First");
    auto typeAtOnce = [&](UINT command, int time, const std::string& text, const std::string& holds, const std::string& shot) {
        ASSERT_TRUE(Compose(command, time, [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> shown) {
            Keep(shown, shot + "_shown");
            TypeIntoDesigner(text);
            std::shared_ptr<plat::gdi::Surface> typed = SteadyDesignerScreen(shown.get());
            Keep(typed, shot + "_typed");
            Tick(designer, typed ? typed : shown);
        }));
        ASSERT_TRUE(TitleAt(time));
        EXPECT_EQ(std::string(GetTitler()->GetTitleText()), holds) << shot;
    };
    typeAtOnce(32835, 70, "Second", "Second", "designer_presets_2_new");
    // The title opened for editing takes the keys where its text ends.
    typeAtOnce(32836, 20, "Again", "FirstAgain", "designer_presets_3_edit");
}

// The designer program started as the user starts it; its process handle is the caller's to close.
PROCESS_INFORMATION StartDesignerProgram() {
    std::string program = "C:\\PROGRAM FILES\\KAVLO 400\\TitleVexa.exe", commandLine = "\"" + program + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (::CreateProcessA(program.c_str(), commandLine.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &started))
        ::CloseHandle(started.hThread);
    return started;
}

// A designer the user started before the editor serves the editor's New Title; the tick puts it
// away as the edit ends. When the editor exits, the designer is the user's again: still running,
// back on the screen as it was before the editor used it, with the title it last worked on.
TEST_F(DesignerFromEditorTest, ADesignerTheUserStartedComesBackWhenTheEditorExits) {
    LongScene();
    const PROCESS_INFORMATION started = StartDesignerProgram();
    ASSERT_TRUE(started.hProcess) << "the designer program does not start";
    std::shared_ptr<plat::gdi::Surface> before;
    ASSERT_TRUE(PumpUntil([&] { return (before = SteadyDesignerScreen()) != nullptr; }, 3000))
        << "the designer the user started does not show";
    Keep(before, "designer_users_1_started");
    const HWND users = ::FindWindowA(vexalink::kMainWindowClass, NULL);
    NewTitle(20, "Hello", "designer_users_2_hello");
    EXPECT_EQ(::FindWindowA(vexalink::kMainWindowClass, NULL), users) << "the editor used a designer of its own";
    EXPECT_TRUE(::IsIconic(users)) << "the tick left the designer on the screen";

    Stop();
    EXPECT_EQ(::WaitForSingleObject(started.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the designer ended with the editor";
    EXPECT_TRUE(PumpUntil([&] { return !::IsIconic(users); }, 3000)) << "the designer stays put away";
    std::shared_ptr<plat::gdi::Surface> after = SteadyDesignerScreen();
    Keep(after, "designer_users_3_editor_gone");
    ASSERT_TRUE(after) << "the designer's screen shows no window";
    EXPECT_EQ(FrameBox(*after), FrameBox(*before)) << "the designer is not where the user had it";

    // The user is done with it.
    ::TerminateProcess(started.hProcess, 0);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ::CloseHandle(started.hProcess);
}

// The designer program started by the user while the editor runs, after the editor used the
// designer: the new start hands over to the editor's designer, which comes forward with the title
// it last worked on. Its caption buttons belong to an edit for the editor: with none open they show
// greyed and a click on them does nothing. File > Exit ends it, and the editor's next title starts
// a designer of its own again.
TEST_F(DesignerFromEditorTest, TheEditorsDesignerBroughtForwardByASecondStartIsEndedFromItsMenu) {
    LongScene();
    NewTitle(20, "Hello", "designer_forward_1_hello");
    HWND editors = ::FindWindowA(vexalink::kMainWindowClass, NULL);
    ASSERT_TRUE(editors);
    auto gone = [] { return !plat::display::CaptureServerWindow(plat::display::FindServerWindow("TitleVexa")); };
    ASSERT_TRUE(PumpUntil(gone, 3000)) << "the designer stays on the screen after the tick";
    // The user starts the designer program.
    const PROCESS_INFORMATION started = StartDesignerProgram();
    ASSERT_TRUE(started.hProcess) << "the designer program does not start";
    ASSERT_TRUE(PumpUntil([&] { return ::WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0; }, 3000))
        << "the second start runs beside the editor's designer";
    ::CloseHandle(started.hProcess);
    EXPECT_EQ(::FindWindowA(vexalink::kMainWindowClass, NULL), editors) << "the editor's designer is the one there";
    std::shared_ptr<plat::gdi::Surface> forward;
    ASSERT_TRUE(PumpUntil([&] { return (forward = SteadyDesignerScreen()) != nullptr; }, 3000))
        << "the editor's designer did not come forward";
    Keep(forward, "designer_forward_2_shown");
    const CPoint cancel = FindDesignerPicture(*forward, "DIALOG_CANCEL_X");
    EXPECT_GE(FindDesignerPicture(*forward, "DIALOG_ACCEPT_X").x, 0) << "the tick is not greyed";
    ASSERT_GE(cancel.x, 0) << "the caption's X is not greyed";
    // The X does nothing: the designer stays as it was.
    const unsigned long window = plat::display::FindServerWindow("TitleVexa");
    ClickDesigner(window, cancel);
    PressOnDesigner("Shift_L");  // after the click: once the key is taken, the click was too
    auto after = SteadyDesignerScreen();
    ASSERT_TRUE(after);
    EXPECT_TRUE(::IsWindow(editors));
    EXPECT_TRUE(Changed(*after, *forward, FrameBox(*forward)).IsRectEmpty()) << "the X changed the designer";
    // File > Exit, from the keyboard.
    KeyOnDesigner(window, "Alt_L", true);
    PressOnDesigner("f");
    KeyOnDesigner(window, "Alt_L", false);
    PressOnDesigner("x");
    EXPECT_TRUE(PumpUntil([] { return !::FindWindowA(vexalink::kMainWindowClass, NULL); }, 3000))
        << "File > Exit did not end the designer";
    // The editor's next title is made in a designer it starts afresh.
    NewTitle(70, "Again", "designer_forward_3_again");
}

// A title as the tape maker's overlay loads it, with the video standard given. The designer is
// another program that the link waits for in real time; nothing here is timed, only pictures
// compared.
class TitleAtTvTest : public DesignerFromEditorTest, public ::testing::WithParamInterface<bool> {
protected:
    void BeforeStart() override {
        DesignerFromEditorTest::BeforeStart();
        const bool pal = GetParam();
        PutDword(HKEY_LOCAL_MACHINE, KeyPath("Kavlo Mixer"), "Video standard", pal ? 1 : 0);
        PutDword(HKEY_LOCAL_MACHINE, KeyPath("Kavlo Mixer"), "Video width", 720);
        PutDword(HKEY_LOCAL_MACHINE, KeyPath("Kavlo Mixer"), "Video height", pal ? 572 : 480);
    }
    struct AtTv {
        RefPtr<Dib> picture, alpha;
    };
    // The overlay's picture and opacity at the TV size, of the title at a time.
    static AtTv TitleAtTv(int time) {
        AtTv seen;
        Clip* title = TitleAt(time);
        GraphicAsset* asset = title ? title->GetGraphicAsset() : NULL;
        if (!asset)
            return seen;
        const int width = GetSettings()->GetMixerVideoWidth(), height = GetSettings()->GetMixerVideoHeight();
        seen.picture = asset->GetPicture(width, height, 1.0);
        seen.alpha = asset->GetAlpha(width, height, 1.0);
        return seen;
    }
    // The pixels where two pictures of a title differ, with the first few and their box.
    static void ExpectSame(const Dib& a, const Dib& b, const char* what) {
        ASSERT_EQ(a.Width(), b.Width()) << what;
        ASSERT_EQ(a.Height(), b.Height()) << what;
        ASSERT_EQ(a.BitCount(), b.BitCount()) << what;
        int count = 0;
        CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
        std::ostringstream first;
        for (int y = 0; y < a.Height(); y++)
            for (int x = 0; x < a.Width(); x++)
                if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                    if (count++ < 5)
                        first << " (" << x << "," << y << ": " << std::hex << a.GetPixel(x, y) << " then "
                              << b.GetPixel(x, y) << std::dec << ")";
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        EXPECT_EQ(count, 0) << what << ": pixels that differ within " << box.left << "," << box.top << " - "
                            << box.right << "," << box.bottom << ", first" << first.str();
    }
};

// What the tape maker's overlay loads of a title right after the title was edited is what it loads
// once the movie is saved and opened again in a new session, with a designer started afresh: the
// picture and the opacity at the TV size, to the pixel, the letters' edges too; and so are the
// smaller pictures the player and the movie file take, which come from the title file's own.
TEST_P(TitleAtTvTest, ATitlesPictureAtTheTvSizeIsTheSameAfterTheMovieIsReopened) {
    LongScene();
    NewTitle(20, "Hello\nEdges", "designer_edges_1_new");
    // Edited from the insert point on the overlay track, with the scene's picture behind it.
    ASSERT_TRUE(Compose(32840, 20, [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> shown) {
        TypeIntoDesigner(" Too");
        std::shared_ptr<plat::gdi::Surface> typed = SteadyDesignerScreen(shown.get());
        Keep(typed, "designer_edges_2_edited");
        Tick(designer, typed ? typed : shown);
    }));
    const AtTv edited = TitleAtTv(20);
    ASSERT_TRUE(edited.picture && edited.alpha) << "the edited title has no picture";
    const std::vector<CSize> smaller = {CSize(160, 120), CSize(320, 240)};
    std::vector<AtTv> editedSmaller;
    for (CSize size : smaller) {
        GraphicAsset* asset = TitleAt(20)->GetGraphicAsset();
        editedSmaller.push_back({asset->GetDib(size.cx, size.cy, 32, 1.0), asset->GetAlpha(size.cx, size.cy, 1.0)});
    }
    ::CreateDirectoryA("C:\\Movies", NULL);
    plat::dialogs::PushFileAnswer("C:\\Movies\\Edges.zdr");
    app->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS);
    plat::user::PumpUntilIdle();
    Stop();
    // The designer the editor started ends with it: the next session starts its own.
    ASSERT_TRUE(PumpUntil([] { return !::FindWindowA(vexalink::kMainWindowClass, NULL); }, 3000));

    ASSERT_TRUE(Start());
    app->m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1);
    plat::user::PumpUntilIdle();
    ASSERT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Edges.zdr");
    const AtTv reopened = TitleAtTv(20);
    ASSERT_TRUE(reopened.picture && reopened.alpha) << "the reopened title has no picture";
    ExpectSame(*edited.picture, *reopened.picture, "the picture");
    ExpectSame(*edited.alpha, *reopened.alpha, "the opacity");
    for (size_t i = 0; i < smaller.size(); i++) {
        SCOPED_TRACE(std::to_string(smaller[i].cx) + " by " + std::to_string(smaller[i].cy));
        GraphicAsset* asset = TitleAt(20)->GetGraphicAsset();
        RefPtr<Dib> picture = asset->GetDib(smaller[i].cx, smaller[i].cy, 32, 1.0);
        RefPtr<Dib> alpha = asset->GetAlpha(smaller[i].cx, smaller[i].cy, 1.0);
        ASSERT_TRUE(picture && alpha && editedSmaller[i].picture && editedSmaller[i].alpha);
        ExpectSame(*editedSmaller[i].picture, *picture, "the smaller picture");
        ExpectSame(*editedSmaller[i].alpha, *alpha, "the smaller opacity");
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, TitleAtTvTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Pal" : "Ntsc"; });


}  // namespace
