// A long sound dropped from the sound album onto the music row of a movie reopened from the
// recent-files list, after the CD clip there, in the running editor on a private X server: the
// clip lies after the CD clip and shows its waveform, the player keeps reading the sound while
// the program measures and reopens it, and make-movie mode's file panel starts making the movie.
// The message log of the whole run reports nothing.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "window_kit.h"
#include "audio/CdAsset.h"
#include "audio/WaveformData.h"
#include "content/GraphicAsset.h"
#include "content/Library.h"
#include "content/SoundEffectAlbum.h"
#include "kavlo/HeldClock.h"
#include "kavlo/WaveFixture.h"
#include "model/Movie.h"
#include "output/AudioPreRender.h"
#include "output/FileConformer.h"
#include "shell/Settings.h"
#include "views/AlbumTab.h"
#include "views/MovieMakerBar.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/TopBar.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

class SoundDropWindowTest : public WindowTest {
protected:
    void BeforeStart() override {
        clock = std::make_unique<kavlo::test::HeldClock>();
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::DefaultButton);
    }
    void TearDown() override {
        SetClipSoundRecorderMaker(nullptr);
        SetCdDiscCheck(nullptr);
        WindowTest::TearDown();
        clock.reset();
    }
    void Command(UINT id) {
        app->m_pMainWnd->SendMessage(WM_COMMAND, id, 0);
        plat::user::PumpUntilIdle();
    }
    std::string Log() {
        std::ifstream in(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Message.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Shot(const char* name) {
        const CRect whole = Whole();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole));
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
};

TEST_F(SoundDropWindowTest, ALongSoundDroppedAfterACdClipPlaysAndTheMovieIsMade) {
    const int fps = Timecode::GetFramesPerSecond();
    // Ten minutes of sound in the sound folder.
    ::CreateDirectoryA("C:\\Sounds", NULL);
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/Sounds/long.wav"),
                                        kavlo::test::MakeWave(1, 11025, 8, kavlo::test::TonePcm(1, 8, 600 * 11025))));
    // A movie of a still with a CD clip on the music row, saved.
    Dib picture;
    ASSERT_TRUE(picture.Create(160, 120, 24));
    picture.Set(RGB(40, 110, 170));
    ASSERT_TRUE(picture.Save("C:\\sea.bmp"));
    ClipList* clips = Movie::GetCurrentClipList();
    clips->AddTail(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\sea.bmp"), 0, 0, 10 * fps));
    RefPtr<Clip> cd(new Clip(new CdAsset(CString("Songs"), 900, CString("1"), 0, CString("Track 1")), 0, 4));
    cd->SetDuration(5 * fps);
    clips->AddTail(cd);
    clips->FixTimes(NULL, 1, 0, 0);
    clips->Notify();
    ::CreateDirectoryA("C:\\Movies", NULL);
    plat::dialogs::PushFileAnswer("C:\\Movies\\Songs.zdr");
    Command(ID_FILE_SAVE_AS);
    Stop();

    // The next start: the movie reopened from the recent-files list.
    ASSERT_TRUE(Start());
    const size_t mark = Log().size();
    Command(ID_FILE_MRU_FILE1);
    ASSERT_EQ(Movie::GetCurrent()->GetPathName(), "C:\\Movies\\Songs.zdr");
    clips = Movie::GetCurrentClipList();
    Clip* cdClip = clips->FindFirst(4, 0, 0);
    ASSERT_NE(cdClip, nullptr);
    ASSERT_NE(cdClip->GetCdAsset(), nullptr);
    MovieWnd* wnd = GetMovieWnd();
    wnd->SetViewType(2);
    Timeline* timeline = wnd->GetTimeline();
    timeline->SetTimeRange(0, 20 * fps, FALSE);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();

    // The sound album of the folder; its one sound dragged onto the music row after the CD clip.
    GetSettings()->SetSoundFile("C:\\Sounds\\long.wav");
    Library* library = GetLibrary(0);
    Click(Centre(library->GetTabBar()->GetDlgItem(AlbumTab::idSoundEffect)));
    SoundEffectAlbum* album = library->GetSoundEffectAlbum(FALSE);
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->GetClipList()->GetCount(), 1);
    EXPECT_EQ(album->GetClipList()->GetAt(0)->GetDuration().GetValue(), 600 * fps);
    Track* row = timeline->GetTrack(4);
    CRect target;
    row->GetWindowRect(&target);
    const int after = target.left + timeline->TimeToX(cdClip->GetEnd().GetValue() + fps);
    Drag(Centre(album->GetSnapshot(0)), CPoint(after, target.CenterPoint().y));
    Clip* music = nullptr;
    for (int i = 0; i < clips->GetCount(); i++)
        if (clips->GetAt(i)->GetTrack() == 4 && clips->GetAt(i) != cdClip)
            music = clips->GetAt(i);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(std::string(music->GetFileName()), "C:\\Sounds\\long.wav");
    EXPECT_GE(music->GetStart(), cdClip->GetEnd());
    EXPECT_EQ(music->GetDuration().GetValue(), 600 * fps);
    ASSERT_TRUE(PumpUntil([&] {
        WaveformData* data = music->GetWaveform();
        return data && data->GetState() == WaveformData::stateReady && data->GetStoredColumns() > 0;
    }));
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    Shot("sound_dropped_after_cd");

    // MAKE MOVIE, then the file panel's make button: the CD clip's sound is taken first.
    SetCdDiscCheck([](Clip*) { return TRUE; });
    SetClipSoundRecorderMaker([] { return std::make_unique<EndlessRecorder>(); });
    Click(GetTopBar()->GetDlgItem(TopBar::idMakeMovieTab));
    MovieMakerWnd* maker = GetMovieMakerWnd();
    ASSERT_NE(maker, nullptr);
    Click(maker->GetMovieMakerBar(false)->GetDlgItem(MovieMakerBar::idFile));
    FileConformer* file = maker->GetFileConformer(false);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->IsWindowVisible());
    GetSettings()->SetOutputFile("C:\\Movies\\first.avi");
    file->SetOutputFile("songs");
    plat::user::PumpUntilIdle();
    Click(&file->GetButton(Conformer::idMake));
    ASSERT_TRUE(PumpUntil([&] { return file->GetState() == Conformer::stateRendering; }));
    Shot("sound_dropped_making_file");
    Click(&file->GetButton(Conformer::idStop));
    EXPECT_EQ(file->GetState(), Conformer::stateIdle);

    // Nothing went wrong on the way: the log traces the graphs built and reports no failed read,
    // seek or open of the sound, no failed stream and no failed platform call.
    std::istringstream lines(Log().substr(mark));
    for (std::string line; std::getline(lines, line);)
        for (const char* report : {"couldn't", "can't", "not a waveform", "failed", "FAILED", "error", "corrupt",
                                   "could not", "invalid"})
            EXPECT_EQ(line.find(report), std::string::npos) << line;
}

}  // namespace
