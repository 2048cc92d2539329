// A title made through the title designer program, as a user of the running editor makes one on a
// private X server: New Overlay Title starts the designer (hidden, from the program folder) over the
// scene's picture; the designer shows its window on the same server; the user accepts the title;
// it lands on the overlay track and is drawn back into the editor by the designer's render request;
// edited again, it goes back to the designer and returns. When the editor goes, the designer it
// started goes with it.
#include "window_kit.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include "../../content/tests/standin_setting.h"
#include "VexaLink.h"
#include "designer_kit.h"
#include "content/GraphicAsset.h"
#include "content/Titler.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/MovieFormat.h"
#include "output/FileConformer.h"
#include "views/MovieWnd.h"

using namespace app_kit;
using namespace designer_kit;

namespace {

class TitleDesignerWindowTest : public DesignerWindowTest {
protected:

    // A scene of a gradient video, 60 frames on the timeline, the player 20 frames into it; the
    // movie's clips.
    ClipList& SceneUnderThePlayer() {
        WriteTestScene();
        ClipList& clips = *Movie::GetCurrentClipList();
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
        clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 60), 0, 0, 60));
        ShowOnTimeline(60);
        Movie::GetCurrent()->SetPlayerTime(20);
        return clips;
    }

    // The user at the designer, each time the editor's composing dialog runs dry: once the designer
    // has taken the edit and shows itself, the user types (when there is something to type), its
    // picture is kept and the title accepted (the accept button of its caption).
    void OnIdle(HWND waiting) {
        if (script) {
            script(waiting);
            return;
        }
        if (accepted)
            return;
        HWND designer = ::FindWindowA(vexalink::kMainWindowClass, NULL);
        if (designer && LinkStatus() == vexalink::kStatusTaken &&
            plat::display::FindServerWindow("TitleVexa")) {
            std::shared_ptr<plat::gdi::Surface> screen = SteadyDesignerScreen();
            if (!typing.empty() && screen) {
                TypeIntoDesigner(typing);
                screen = SteadyDesignerScreen(screen.get());
            }
            shownScreen = screen && plat::display::SaveSurfacePng(*screen, kavlo::test::ScreenshotPath(screenName));
            ::PostMessageA(designer, WM_COMMAND, 34008, 0);
            accepted = true;
            return;
        }
        // Nothing to do yet: look again in a moment.
        Sleep(10);
        ::PostMessageA(waiting, WM_NULL, 0, 0);
    }

    std::function<void(HWND)> script;
    bool accepted = false, shownScreen = false;
    std::string screenName = "titler_link_edit", typing = "Hello";
};

TEST_F(TitleDesignerWindowTest, ATitleComposedInTheDesignerLandsOnItsTrackAndIsDrawnByIt) {
    ASSERT_FALSE(GetTitler()->GetLibrary()->UsesStandIn());
    Player* player = GetPlayer();
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    const int width = format.m_nVideoWidth, height = format.m_nVideoHeight;

    // A scene of a gradient video, the player inside it: the designer gets its picture behind
    // the title.
    ClipList& clips = SceneUnderThePlayer();

    // New Overlay Title: the designer starts, takes the edit and shows itself; the user accepts.
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32835);
    auto title = [&] { return clips.FindClipAt(20, 1, Asset::typeGraphic, 0); };
    ASSERT_TRUE(PumpUntil([&] { return title() != nullptr; }));
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(shownScreen);
    Clip* clip = title();
    EXPECT_EQ(clip->GetStart(), 20);
    EXPECT_TRUE(Titler::IsTitleFile(clip->GetFileName()));

    // The clip's picture comes from the designer's render request, at the editor's size.
    RefPtr<Dib> drawn = clip->GetGraphicAsset()->GetDib(width, height, 32, 1.0);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->Width(), width);
    EXPECT_EQ(drawn->Height(), height);
    // The typed text is in it: not every pixel alike.
    bool lettered = false;
    for (int y = 0; y < height && !lettered; y += 2)
        for (int x = 0; x < width && !lettered; x++)
            lettered = drawn->GetPixel(x, y) != drawn->GetPixel(0, 0);
    EXPECT_TRUE(lettered);
    EXPECT_EQ(LinkStatus(), vexalink::kStatusDone);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("titler_link_render"), nullptr));

    // The title sent back: the designer, hidden since, opens again with it, and the edit comes back
    // as a title of its own in the clip's place.
    const std::string firstFile = static_cast<LPCSTR>(clip->GetFileName());
    clip->SetSelected(TRUE);
    clips.HighlightSelection();
    GetMovieWnd()->SetInsertPoint(1, 20);
    accepted = shownScreen = false;
    screenName = "titler_link_reopened";
    typing.clear();
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32840);
    ASSERT_TRUE(PumpUntil([&] { return accepted && title() && std::string(title()->GetFileName()) != firstFile; }));
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(shownScreen);
    EXPECT_TRUE(Titler::IsTitleFile(title()->GetFileName()));
}

// ---- the title path as a user walks it ------------------------------------------------------

// The designer's work area on its screen: its window (what differs from the desktop around it)
// below the font toolbar (whose button is at `toolbar`) and above the status bar.
CRect Inside(const plat::gdi::Surface& screen, CPoint toolbar) {
    const CRect window = FrameBox(screen);
    return CRect(window.left, toolbar.y + 16, window.right, window.bottom - 30);
}

// The rows of text in a box of two pictures: the runs of lines in which they differ, top to bottom,
// each as its first and last line.
std::vector<std::pair<int, int>> Rows(const plat::gdi::Surface& a, const plat::gdi::Surface& b, const CRect& box) {
    std::vector<std::pair<int, int>> rows;
    bool inRow = false;
    for (int y = box.top; y < box.bottom; y++) {
        bool differs = false;
        for (int x = box.left; x < box.right && !differs; x++)
            differs = a.GetPixel(x, y) != b.GetPixel(x, y);
        if (differs && !inRow)
            rows.push_back({y, y});
        if (differs)
            rows.back().second = y;
        inRow = differs;
    }
    return rows;
}

// The editor's title tool as a user works it on one display: a new movie, a scene on the
// storyboard, New Overlay Title; in the designer a click on the title, typed text, a word made
// bold with the font toolbar's button and the caption's tick. Then the title is in the editor,
// the designer's window is gone, the editor has the display's keyboard, and the next dialog
// answers a key. Each step is kept as a picture.
TEST_F(TitleDesignerWindowTest, TheTitlePathAsAUserWalksIt) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_NEW);
    plat::user::PumpUntilIdle();
    ClipList& clips = SceneUnderThePlayer();
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_path_1_scene"), nullptr));

    enum Step { Waiting, Clicked, Typed, Bold, Ticked } step = Waiting;
    std::shared_ptr<plat::gdi::Surface> opened, typed, bolded;
    CPoint boldButton(-1, -1), tick(-1, -1);
    unsigned long designer = 0;
    script = [&](HWND waiting) {
        auto later = [&] {
            Sleep(10);
            ::PostMessageA(waiting, WM_NULL, 0, 0);
        };
        if (step == Ticked)
            return;
        designer = plat::display::FindServerWindow("TitleVexa");
        if (step == Waiting) {
            if (!designer || LinkStatus() != vexalink::kStatusTaken)
                return later();
            opened = SteadyDesignerScreen();
            if (!opened)
                return later();
            plat::display::SaveSurfacePng(*opened, kavlo::test::ScreenshotPath("title_path_2_designer"));
            // A click on the empty title, left of its middle, then the text.
            ClickDesigner(designer, CPoint(opened->Width() / 2 - 120, opened->Height() / 2));
            step = Clicked;
        }
        if (step == Clicked) {
            TypeIntoDesigner("Hello world");
            typed = SteadyDesignerScreen(opened.get());
            if (typed)
                plat::display::SaveSurfacePng(*typed, kavlo::test::ScreenshotPath("title_path_3_typed"));
            // The last word selected with Shift and the left arrow, then the bold button.
            KeyOnDesigner(designer, "Shift_L", true);
            for (int i = 0; i < 5; i++) {
                KeyOnDesigner(designer, "Left", true);
                KeyOnDesigner(designer, "Left", false);
            }
            KeyOnDesigner(designer, "Shift_L", false);
            auto selected = SteadyDesignerScreen(typed.get());
            boldButton = selected ? FindDesignerPicture(*selected, MAKEINTRESOURCEA(207), 6) : CPoint(-1, -1);
            tick = selected ? FindDesignerPicture(*selected, "DIALOG_ACCEPT_U") : CPoint(-1, -1);
            step = Typed;
            if (boldButton.x < 0 || tick.x < 0) {
                ADD_FAILURE() << "the bold button or the tick is not on the designer's screen";
                ::PostMessageA(::FindWindowA(vexalink::kMainWindowClass, NULL), WM_COMMAND, 34009, 0);
                step = Ticked;
                return;
            }
            ClickDesigner(designer, boldButton);
            bolded = SteadyDesignerScreen(selected.get());
            if (bolded)
                plat::display::SaveSurfacePng(*bolded, kavlo::test::ScreenshotPath("title_path_4_bold"));
            step = Bold;
        }
        if (step == Bold) {
            ClickDesigner(designer, tick);
            step = Ticked;
        }
    };
    plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
    app->GetMainFrame()->PostMessage(WM_COMMAND, 32835);
    auto title = [&] { return clips.FindClipAt(20, 1, Asset::typeGraphic, 0); };
    ASSERT_TRUE(PumpUntil([&] { return title() != nullptr || (step == Ticked && LinkStatus() == vexalink::kStatusFailed); }));
    plat::user::SetModalIdleHook(nullptr);
    script = nullptr;
    ASSERT_EQ(step, Ticked);
    ASSERT_TRUE(title()) << "the tick returned no title";
    // The clip's comment is the text as typed: the tab position the click put first is no text.
    EXPECT_EQ(std::string(title()->GetComment()), "Hello world");
    ASSERT_TRUE(typed && bolded);
    EXPECT_FALSE(Changed(*typed, *opened).IsRectEmpty()) << "the typed text does not show";
    EXPECT_FALSE(Changed(*bolded, *typed).IsRectEmpty()) << "the bold word does not show";

    // The title in the editor's preview, below the safe-title line where the designer put it.
    Player* player = GetPlayer();
    const MovieFormat& format = player->GetPlayerWnd()->GetMovieFormat();
    RefPtr<Dib> drawn = title()->GetGraphicAsset()->GetDib(format.m_nVideoWidth, format.m_nVideoHeight, 32, 1.0);
    ASSERT_TRUE(drawn);
    CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < drawn->Height(); y++)
        for (int x = 0; x < drawn->Width(); x++)
            if (drawn->GetPixel(x, y) != drawn->GetPixel(0, 0)) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    ASSERT_LT(ink.left, ink.right) << "no letters in the title";
    // The first row stands on the safe-title area's top line (its letters reach a little above it),
    // not on the frame's top edge.
    EXPECT_GE(ink.top, drawn->Height() / 20) << "the text sits on the frame's top edge";
    EXPECT_LT(ink.left, drawn->Width() / 2) << "the text starts where it was clicked, left of the middle";
    // "world" was made bold: it carries clearly more ink than "Hello" before it, which has about as
    // much when both are plain. Ink is each pixel's largest channel step from the corner, so that
    // the soft edges of letters only a few pixels high count by how much they are covered. The
    // words part at the widest run of empty columns.
    auto inkAt = [&](int x, int y) {
        const DWORD p = drawn->GetPixel(x, y), c = drawn->GetPixel(0, 0);
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((c >> shift) & 0xFF)));
        return most;
    };
    std::vector<long> columns(drawn->Width());
    for (int x = ink.left; x < ink.right; x++)
        for (int y = ink.top; y < ink.bottom; y++)
            columns[x] += inkAt(x, y);
    int split = ink.left, widest = 0;
    for (int x = ink.left, gap = 0; x < ink.right; x++) {
        if (columns[x] == 0) {
            gap++;
            continue;
        }
        if (gap > widest)
            widest = gap, split = x;
        gap = 0;
    }
    long hello = 0, world = 0;
    for (int x = ink.left; x < ink.right; x++)
        (x < split ? hello : world) += columns[x];
    EXPECT_GT(widest, 0) << "the two words are not apart";
    EXPECT_GT(world, hello * 5 / 4) << "the word made bold does not look bold in the editor's picture: " << world
                                    << " against " << hello;
    Movie::GetCurrent()->SetPlayerTime(20);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_path_5_editor"), nullptr));

    // The designer's window is out of the way and the editor has the keyboard, in the display and
    // in the program.
    auto gone = [&] { return !plat::display::CaptureServerWindow(designer); };
    for (int i = 0; i < 500 && !gone(); i++)
        Sleep(10);
    EXPECT_TRUE(gone()) << "the designer's window still shows";
    const unsigned long editor = plat::display::PresentedServerWindow();
    for (int i = 0; i < 500 && plat::display::ServerFocusWindow() != editor; i++)
        Sleep(10);
    EXPECT_EQ(plat::display::ServerFocusWindow(), editor);
    EXPECT_EQ(::GetActiveWindow(), app->GetMainFrame()->GetSafeHwnd());
    HWND focus = ::GetFocus();
    EXPECT_TRUE(focus && (focus == app->GetMainFrame()->GetSafeHwnd() || ::IsChild(app->GetMainFrame()->GetSafeHwnd(), focus)));

    // The next dialog answers a key typed on the display: Escape closes it.
    bool shown = false, pressed = false;
    int waits = 0;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND window) {
        if (kind != plat::user::ModalKind::Dialog)
            return;
        if (!shown) {
            shown = true;
            plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_path_6_dialog"), nullptr);
        }
        if (!pressed) {
            pressed = plat::display::SendServerKeyToFocus("Escape", true) &&
                      plat::display::SendServerKeyToFocus("Escape", false);
        } else if (++waits > 500) {
            ADD_FAILURE() << "the dialog did not answer the key";
            ::EndDialog(window, IDCANCEL);
        }
        Sleep(10);
        ::PostMessageA(window, WM_NULL, 0, 0);
    });
    app->GetMainFrame()->SendMessage(WM_COMMAND, 57664);
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(pressed);
    EXPECT_LE(waits, 500);
}

// Whether a pixel of a title picture is ink: it differs from the picture's top-left one by more
// than a soft edge does in any channel.
bool InkAt(const Dib& picture, int x, int y) {
    const DWORD p = picture.GetPixel(x, y), c = picture.GetPixel(0, 0);
    for (int shift : {0, 8, 16})
        if (std::abs(int((p >> shift) & 0xFF) - int((c >> shift) & 0xFF)) > 48)
            return true;
    return false;
}

// The box of a title picture's ink (empty when none).
CRect InkBox(const Dib& picture) {
    CRect box(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = 0; y < picture.Height(); y++)
        for (int x = 0; x < picture.Width(); x++)
            if (InkAt(picture, x, y)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box.left > box.right ? CRect() : box;
}

// The user's holiday title, from the editor through the designer on the display. A new title: a
// click on the empty title left of its middle (which puts a tab position before the text),
// "Summer Holiday" typed (the designer wraps it into two rows), "Holiday" made bold, italic and
// underlined with the font toolbar's buttons, the text selected by a drag that starts beside it
// (taking the tab position along), the box dragged down from inside, and the caption's tick. Then
// the title edited again, the text selected the same way and dragged back up as far, and the tick.
// The title the editor got the first time is the one it gets back the second time moved down whole
// by the drag: the same letters in the same rows, order and styles, as far down in its picture as
// the drag went in the designer's.
TEST_F(TitleDesignerWindowTest, AStyledTitleDraggedDownInTheDesignerComesBackMovedWhole) {
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FILE_NEW);
    plat::user::PumpUntilIdle();
    ClipList& clips = SceneUnderThePlayer();
    plat::user::PumpUntilIdle();
    const MovieFormat& format = GetPlayer()->GetPlayerWnd()->GetMovieFormat();
    auto title = [&] { return clips.FindClipAt(20, 1, Asset::typeGraphic, 0); };

    const CPoint drag(12, 90);
    std::shared_ptr<plat::gdi::Surface> empty;  // the designer's screen with the new, empty title
    // The typed text on that screen, before it is styled: its box and the middle lines of its
    // first and last rows.
    CRect text;
    int firstRow = 0, lastRow = 0;
    bool done = false;
    // The text, moved by `at` from where it was typed, selected by a drag from beside its first
    // row to past the end of its last, and its box dragged from the text's middle by `by`; each
    // step kept as a picture. A title opened again comes with the whole text selected, so that
    // the drag changes nothing to wait for.
    auto selectAndDrag = [&](unsigned long designer, std::shared_ptr<plat::gdi::Surface> last, CPoint at, CPoint by,
                             const std::string& name) {
        plat::display::SendServerMouseButtonTo(designer, 0, true, text.left + at.x - 25, firstRow + at.y);
        plat::display::SendServerMouseButtonTo(designer, 0, false, text.right + at.x + 20, lastRow + at.y);
        if (auto now = SteadyDesignerScreen(at == CPoint(0, 0) ? last.get() : nullptr))
            last = now;
        plat::display::SaveSurfacePng(*last, kavlo::test::ScreenshotPath(name + "_selected"));
        const CPoint from = text.CenterPoint() + at;
        plat::display::SendServerMouseButtonTo(designer, 0, true, from.x, from.y);
        plat::display::SendServerMouseButtonTo(designer, 0, false, from.x + by.x, from.y + by.y);
        if (auto now = SteadyDesignerScreen(last.get()))
            last = now;
        plat::display::SaveSurfacePng(*last, kavlo::test::ScreenshotPath(name + "_dragged"));
        return last;
    };
    auto tick = [&](const std::shared_ptr<plat::gdi::Surface>& last) {
        const CPoint accept = last ? FindDesignerPicture(*last, "DIALOG_ACCEPT_U") : CPoint(-1, -1);
        if (accept.x < 0) {
            ADD_FAILURE() << "the designer's tick is not on its screen";
            ::PostMessageA(::FindWindowA(vexalink::kMainWindowClass, NULL), WM_COMMAND, 34009, 0);
        } else {
            ClickDesigner(plat::display::FindServerWindow("TitleVexa"), accept);
        }
    };
    // Each time the editor's composing dialog runs dry: once the designer has taken the edit and
    // shows itself, the user's work, all in one go.
    auto atTheDesigner = [&](HWND waiting, bool again) {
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
        if (again) {
            plat::display::SaveSurfacePng(*shown, kavlo::test::ScreenshotPath("title_holiday_reopened"));
            return tick(selectAndDrag(designer, shown, drag, CPoint(-drag.x, -drag.y), "title_holiday_back"));
        }
        empty = shown;
        ClickDesigner(designer, CPoint(empty->Width() / 2 - 90, empty->Height() / 2));
        TypeIntoDesigner("Summer Holiday");
        std::shared_ptr<plat::gdi::Surface> last = SteadyDesignerScreen(empty.get());
        const CPoint toolbar = last ? FindDesignerPicture(*last, MAKEINTRESOURCEA(207), 6) : CPoint(-1, -1);
        if (toolbar.x < 0) {
            ADD_FAILURE() << "the typed text or the font toolbar does not show";
            return tick(last);
        }
        // What typing changed between the font toolbar and the status bar.
        text = Changed(*last, *empty, Inside(*empty, toolbar));
        const std::vector<std::pair<int, int>> rows = Rows(*last, *empty, text);
        if (rows.empty()) {
            ADD_FAILURE() << "the typed text does not show";
            return tick(last);
        }
        firstRow = (rows.front().first + rows.front().second) / 2;
        lastRow = (rows.back().first + rows.back().second) / 2;
        KeyOnDesigner(designer, "Shift_L", true);
        for (int i = 0; i < 7; i++) {
            KeyOnDesigner(designer, "Left", true);
            KeyOnDesigner(designer, "Left", false);
        }
        KeyOnDesigner(designer, "Shift_L", false);
        if (auto now = SteadyDesignerScreen(last.get()))
            last = now;
        for (int image : {6, 7, 8}) {  // bold, italic, underline
            const CPoint button = FindDesignerPicture(*last, MAKEINTRESOURCEA(207), image);
            if (button.x < 0) {
                ADD_FAILURE() << "font toolbar button " << image << " is not on the designer's screen";
                break;
            }
            ClickDesigner(designer, button);
            if (auto now = SteadyDesignerScreen(last.get()))
                last = now;
        }
        plat::display::SaveSurfacePng(*last, kavlo::test::ScreenshotPath("title_holiday_styled"));
        tick(selectAndDrag(designer, last, CPoint(0, 0), drag, "title_holiday_down"));
    };
    // The designer worked from the editor's command; the title's text and picture as the editor
    // has them afterwards.
    struct Made {
        std::string text;
        RefPtr<Dib> picture;
    };
    auto compose = [&](UINT command, bool again) {
        done = false;
        script = [&, again](HWND waiting) { atTheDesigner(waiting, again); };
        plat::user::SetModalIdleHook([this](plat::user::ModalKind, HWND window) { OnIdle(window); });
        const std::string before = title() ? static_cast<LPCSTR>(title()->GetFileName()) : "";
        app->GetMainFrame()->PostMessage(WM_COMMAND, command);
        const bool back = PumpUntil([&] {
            return (title() && before != static_cast<LPCSTR>(title()->GetFileName())) ||
                   (done && LinkStatus() == vexalink::kStatusFailed);
        });
        plat::user::SetModalIdleHook(nullptr);
        script = nullptr;
        Made made;
        if (back && title() && before != static_cast<LPCSTR>(title()->GetFileName())) {
            made.text = static_cast<LPCSTR>(title()->GetComment());
            made.picture = title()->GetGraphicAsset()->GetDib(format.m_nVideoWidth, format.m_nVideoHeight, 32, 1.0);
        }
        return made;
    };

    const Made down = compose(32835, false);  // New Overlay Title
    ASSERT_TRUE(down.picture) << "the tick returned no title";
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("title_holiday_editor"), nullptr));
    title()->SetSelected(TRUE);
    clips.HighlightSelection();
    GetMovieWnd()->SetInsertPoint(1, 20);
    const Made back = compose(32840, true);  // Edit Title
    ASSERT_TRUE(back.picture) << "the tick returned no title";

    EXPECT_EQ(down.text, "Summer Holiday");
    EXPECT_EQ(back.text, "Summer Holiday");
    // The same box of ink, further down and a little to the right, and in it the same ink: a pixel
    // of ink in either with none at or next to its place in the other is out of place (a soft
    // edge may fall a pixel apart at the other place; a row that went its own way is many).
    const CRect was = InkBox(*back.picture), now = InkBox(*down.picture);
    ASSERT_FALSE(was.IsRectEmpty()) << "no letters in the title dragged back";
    ASSERT_FALSE(now.IsRectEmpty()) << "no letters in the title dragged down";
    EXPECT_NEAR(now.Width(), was.Width(), 2) << "the rows kept their places in the title";
    EXPECT_NEAR(now.Height(), was.Height(), 2) << "the rows kept their places in the title";
    const CPoint shift = now.TopLeft() - was.TopLeft();
    auto inkNear = [](const Dib& picture, int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < picture.Width() && y + dy < picture.Height() &&
                    InkAt(picture, x + dx, y + dy))
                    return true;
        return false;
    };
    long inked = 0, astray = 0;
    for (int y = was.top; y < was.bottom; y++)
        for (int x = was.left; x < was.right; x++) {
            if (InkAt(*back.picture, x, y)) {
                inked++;
                astray += !inkNear(*down.picture, x + shift.x, y + shift.y);
            }
            if (InkAt(*down.picture, x + shift.x, y + shift.y))
                astray += !inkNear(*back.picture, x, y);
        }
    EXPECT_LT(astray, inked / 50) << "the letters of the title dragged down are those dragged back, in their places";
    // As far down against the text's height as the drag went on the designer's screen.
    ASSERT_GT(text.Height(), 0);
    const double moved = double(now.top - was.top) / was.Height(), dragged = double(drag.y) / text.Height();
    EXPECT_NEAR(moved, dragged, dragged / 6) << now.top - was.top << " pixels down in a title of " << was.Height();
    EXPECT_GE(now.left, was.left) << "the title went a little right";
}

// During a tape run the tape maker has the designer, which the editor did not start yet, render a
// title in the background: the designer starts hidden. The keyboard stays with the editor on the
// display, and keys the user types afterwards reach the file panel's name field.
TEST_F(TitleDesignerWindowTest, KeysReachTheEditorAfterTheDesignerStartedInTheBackground) {
    FileConformer* panel = ShowFilePanel(*app);
    ASSERT_TRUE(panel);
    const unsigned long editor = plat::display::PresentedServerWindow();
    ASSERT_NE(editor, 0u);
    for (int i = 0; i < 500 && plat::display::ServerFocusWindow() != editor; i++)
        Sleep(10);
    ASSERT_EQ(plat::display::ServerFocusWindow(), editor);
    // A title file without its picture: only the designer can draw it, at the tape's size.
    const std::string data = "not a title the designer made";
    std::vector<BYTE> record(vexalink::kRecordHead + data.size());
    vexalink::PutInt32(record.data(), vexalink::kRecordTotal, int32_t(record.size()));
    vexalink::PutInt32(record.data(), vexalink::kRecordHeadSize, int32_t(vexalink::kRecordHead));
    vexalink::PutInt32(record.data(), vexalink::kRecordDataOffset, int32_t(vexalink::kRecordHead));
    vexalink::PutInt32(record.data(), vexalink::kRecordDataLength, int32_t(data.size()));
    std::copy(data.begin(), data.end(), record.begin() + vexalink::kRecordHead);
    const std::vector<BYTE> file = model_kit::Store([&](CArchive& ar) {
        ar << Titler::kTag << Titler::kSchema << DWORD(0) << DWORD(0) << CString("Holiday");
        ar.WriteCount(record.size());
        ar.Write(record.data(), static_cast<UINT>(record.size()));
    });
    {
        CFile out;
        ASSERT_TRUE(out.Open("C:\\background.vtl", CFile::modeCreate | CFile::modeWrite));
        out.Write(file.data(), static_cast<UINT>(file.size()));
    }
    ASSERT_FALSE(::FindWindowA(vexalink::kMainWindowClass, NULL));
    Dib picture;
    GetTitler()->RenderToDib(picture, "C:\\background.vtl", 720, 480, 24);  // drawn or not, it ran
    ASSERT_TRUE(::FindWindowA(vexalink::kMainWindowClass, NULL)) << "the designer was not started";
    EXPECT_FALSE(plat::display::CaptureServerWindow(plat::display::FindServerWindow("TitleVexa")))
        << "the designer started in the background shows";
    EXPECT_EQ(plat::display::ServerFocusWindow(), editor) << "the designer took the display's keyboard";

    // The user clicks into the name field and types.
    CWnd* name = panel->GetDlgItem(FileConformer::idName);
    ASSERT_TRUE(name);
    name->SetWindowText("");
    Click(name);
    for (const char* key : {"t", "a", "p", "e"}) {
        ASSERT_TRUE(plat::display::SendServerKeyToFocus(key, true));
        ASSERT_TRUE(plat::display::SendServerKeyToFocus(key, false));
    }
    CString typed;
    EXPECT_TRUE(PumpUntil([&] {
        name->GetWindowText(typed);
        return typed == "tape";
    })) << "the name field holds \"" << static_cast<LPCTSTR>(typed) << "\"";
}

}  // namespace
