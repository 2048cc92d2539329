// A few minutes of ordinary use, as a new user spends them, on a private X server: pictures opened
// in the picture album, a slideshow built on the storyboard with fades and a sound, played, undone
// and redone, saved, opened again and played again, and the editor closed. The message log that
// such a session leaves holds no internal error.
#include <chrono>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "window_kit.h"
#include "content/GraphicAlbum.h"
#include "content/Library.h"
#include "content/SoundEffectAlbum.h"
#include "content/TransitionAlbum.h"
#include "kavlo/HeldClock.h"
#include "kavlo/WaveFixture.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "shell/Settings.h"
#include "views/AlbumSnapshot.h"
#include "views/AlbumTab.h"
#include "views/ClipSnapshot.h"
#include "views/MovieWnd.h"
#include "views/Storyboard.h"
#include "views/TopBar.h"

using namespace app_kit;
namespace dialogs = plat::dialogs;

namespace {

class OrdinaryUseTest : public WindowTest {
protected:
    // The held clock, and sound into the sink, from the start.
    void BeforeStart() override {
        clock = std::make_unique<kavlo::test::HeldClock>();
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
    }
    void TearDown() override {
        WindowTest::TearDown();
        clock.reset();
    }
    void Command(UINT id) {
        app->m_pMainWnd->SendMessage(WM_COMMAND, id, 0);
        plat::user::PumpUntilIdle();
    }
    void PlayToTheEnd() {
        Player* player = GetPlayer();
        ASSERT_NE(player, nullptr);
        Click(player->GetDlgItem(Player::idPlay));
        ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    }
    std::string Log() {
        std::ifstream in(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Message.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
};

// The resource id that a line about a thumbnail that did not load names, or 0.
int ThumbnailId(const std::string& line) {
    int id = 0;
    if (std::sscanf(line.c_str(), "Transition::CreatePicon: could not load bitmap resource %d", &id) == 1 ||
        std::sscanf(line.c_str(), "Dib::LoadResource %d failed", &id) == 1)
        return id;
    return 0;
}

std::vector<std::string> Lines(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The thumbnails the log names that the running editor's resource libraries do not hold.
std::set<int> MissingThumbnails(const std::string& log) {
    std::set<int> missing;
    for (const std::string& line : Lines(log))
        if (int id = ThumbnailId(line)) {
            Dib thumbnail;
            if (!thumbnail.LoadResource(static_cast<UINT>(id)))
                missing.insert(id);
        }
    return missing;
}

// Lines of the message log that report a fault inside the editor rather than something the user
// did or the machine lacks. A transition whose thumbnail the resource libraries do not hold says so
// (its thumbnail stays black): that is the libraries' lack, not the editor's fault.
std::vector<std::string> InternalErrors(const std::string& log, const std::set<int>& missingThumbnails) {
    static const char* const kMarks[] = {"invalid", "not found", "missing", "failed", "could not", "cannot",
                                         "ERRORABORT", "copy constructor", "error", "unimplemented"};
    std::vector<std::string> found;
    for (const std::string& line : Lines(log)) {
        if (missingThumbnails.count(ThumbnailId(line)))
            continue;
        // The player notes a position that lies outside the clips it plays (the movie's end, where
        // a stopped player stands, among them) and goes on with it as it is: no fault.
        if (line.find("Player::GetSelectedPosition: unselected clip not found") != std::string::npos)
            continue;
        for (const char* mark : kMarks)
            if (line.find(mark) != std::string::npos) {
                found.push_back(line);
                break;
            }
    }
    return found;
}

COLORREF Shade(int i) { return RGB(40 + 50 * i, 200 - 40 * i, 90 + 30 * i); }

TEST_F(OrdinaryUseTest, ASlideshowIsBuiltPlayedSavedAndOpenedAgainWithoutInternalErrors) {
    // Four pictures and a chime in the user's folders.
    ASSERT_NO_FATAL_FAILURE(SavePictures("C:\\Pictures", "holiday", 4, 320, 240, Shade));
    ::CreateDirectoryA("C:\\Sounds", NULL);
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 11025; i++)
        kavlo::test::PutLe(pcm, uint16_t(int16_t(12000 * std::sin(i * 0.2) * (1 - i / 11025.0))), 2);
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/Sounds/chime.wav"), kavlo::test::MakeWave(1, 11025, 16, pcm)));
    ::CreateDirectoryA("C:\\Movies", NULL);

    GetSettings()->SetSoundFile("C:\\Sounds\\chime.wav");
    GetSettings()->SetGraphicDuration(25);
    Library* library = GetLibrary(0);
    ASSERT_NE(library, nullptr);
    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(1);
    plat::user::PumpUntilIdle();
    Storyboard* board = wnd->GetStoryboard();
    ASSERT_TRUE(board && board->IsWindowVisible());
    ClipList& movie = *Movie::GetCurrentClipList();

    // The pictures: the album's open button, a picture of the folder chosen.
    Click(library->GetTabBar()->GetDlgItem(AlbumTab::idGraphic));
    GraphicAlbum* pictures = library->GetTitleAlbum(FALSE);
    ASSERT_NE(pictures, nullptr);
    dialogs::PushFileAnswer("C:\\Pictures\\holiday1.bmp");
    Click(pictures->GetDlgItem(1210));
    ASSERT_EQ(pictures->GetClipList()->GetCount(), 4);

    // A picture looked at: clicked, and played from the player.
    Click(pictures->GetSnapshot(1));
    PlayToTheEnd();

    // Each picture dragged onto the storyboard after the others.
    for (int i = 0; i < 4; i++) {
        Drag(Centre(pictures->GetSnapshot(i)), Centre(board));
        ASSERT_EQ(movie.GetCount(), i + 1);
    }
    // A fade between the first two pictures and between the last two.
    Click(library->GetTabBar()->GetDlgItem(AlbumTab::idTransition));
    TransitionAlbum* transitions = library->GetTransitionAlbum(FALSE);
    ASSERT_NE(transitions, nullptr);
    // A fade looked at: a click previews it in the player, which loops it until stopped.
    Click(transitions->GetSnapshot(0));
    ASSERT_TRUE(PumpUntil([&] { return GetPlayer()->IsPlaying(); }));
    GetPlayer()->ExecuteStop();
    for (int place : {1, 3}) {
        const int before = movie.GetCount();
        CRect cell;
        board->GetCell(place)->GetWindowRect(&cell);
        Drag(Centre(transitions->GetSnapshot(0)), CPoint(cell.left + 3, cell.CenterPoint().y));
        GetPlayer()->ExecuteStop();
        EXPECT_EQ(movie.GetCount(), before + 1);
    }
    // The chime under the slideshow.
    Click(library->GetTabBar()->GetDlgItem(AlbumTab::idSoundEffect));
    SoundEffectAlbum* sounds = GetSoundEffectAlbum();
    ASSERT_NE(sounds, nullptr);
    ASSERT_GE(sounds->GetClipList()->GetCount(), 1);
    // The chime heard first: a click previews it.
    Click(sounds->GetSnapshot(0));
    ASSERT_TRUE(PumpUntil([&] { return !GetPlayer()->IsPlaying(); }));
    const int beforeSound = movie.GetCount();
    Drag(Centre(sounds->GetSnapshot(0)), Centre(board->GetCell(0)));
    GetPlayer()->ExecuteStop();
    EXPECT_EQ(movie.GetCount(), beforeSound + 1);
    const int built = movie.GetCount();
    const CRect whole = CRect(0, 0, 1024, 768);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("ordinary_use_built"), &whole));

    // Played from the player's button to the end; then the second picture chosen on the
    // storyboard and played from there.
    PlayToTheEnd();
    Click(board->GetCell(1));
    PlayToTheEnd();

    // Undo and redo from the top bar.
    TopBar* bar = GetTopBar();
    ASSERT_NE(bar, nullptr);
    Click(bar->GetDlgItem(TopBar::idUndo));
    Click(bar->GetDlgItem(TopBar::idUndo));
    Click(bar->GetDlgItem(TopBar::idRedo));
    Click(bar->GetDlgItem(TopBar::idRedo));
    EXPECT_EQ(movie.GetCount(), built);

    // Saved, a new movie, the saved one opened again and played.
    dialogs::PushFileAnswer("C:\\Movies\\Holiday.zdr");
    Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Holiday.zdr");
    // The dialog gone, the main window is active again, its caption drawn so.
    EXPECT_EQ(::GetActiveWindow(), app->m_pMainWnd->GetSafeHwnd());
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("ordinary_use_after_save_dialog"), &whole));
    Command(ID_FILE_NEW);
    EXPECT_EQ(Movie::GetCurrentClipList()->GetCount(), 0);
    dialogs::PushFileAnswer("C:\\Movies\\Holiday.zdr");
    Command(ID_FILE_OPEN);
    EXPECT_EQ(Movie::GetCurrentClipList()->GetCount(), built);
    plat::user::PumpUntilIdle();
    PlayToTheEnd();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("ordinary_use_reopened"), &whole));

    const std::set<int> missingThumbnails = MissingThumbnails(Log());

    // The chime once more: closing asks whether to save the change, and the user does not.
    Drag(Centre(sounds->GetSnapshot(0)), Centre(board->GetCell(2)));
    GetPlayer()->ExecuteStop();
    ASSERT_TRUE(Movie::GetCurrent()->IsModified());
    dialogs::ScriptedAnswer no;
    no.kind = dialogs::DialogKind::Dialog;
    no.action = [&](HWND) {
        plat::user::PumpUntilIdle();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("ordinary_use_save_changes_box"), &whole));
    };
    no.button = IDNO;
    dialogs::PushAnswer(no);
    app->m_pMainWnd->SendMessage(WM_CLOSE);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(dialogs::PendingAnswers(), 0u);

    const std::string log = Log();
    EXPECT_NE(log.find("Kavlo400 Debug Message Log"), std::string::npos);
    std::string errors;
    for (const std::string& line : InternalErrors(log, missingThumbnails))
        errors += line + "\n";
    EXPECT_EQ(errors, "") << "the message log:\n" << log;
}

}  // namespace
