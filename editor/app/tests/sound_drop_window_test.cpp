// A long sound dropped from the sound album onto the music row of a movie reopened from the
// recent-files list, after the CD clip there, in the running editor on a private X server: the
// clip lies after the CD clip and shows its waveform; the movie plays over it and the sound is
// heard from its start without a gap while the user saves the movie (which closes the sound) and
// the sound album measures it again; make-movie mode's file panel makes the movie, the CD clip's
// sound taken first, into a file as long as the movie with its sound. The message log of the whole
// run reports nothing.
#include <algorithm>
#include <cstdlib>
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
#include "kavlo/AviFixture.h"
#include "kavlo/HeldClock.h"
#include "kavlo/WaveFixture.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "plat/SoundOut.h"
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

// A CD clip's sound rendered at once: an AVI file of a tone of the clip's length in the run's
// format, as the wave renderer records it.
class ToneRecorder : public ClipSoundRecorder {
public:
    BOOL Record(Clip* clip, const CString& file, const WAVEFORMATEX* format) override {
        if (!clip || !format || format->wFormatTag != WAVE_FORMAT_PCM)
            return FALSE;
        m_file = file;
        m_format = *format;
        m_length = clip->GetDuration();
        return TRUE;
    }
    BOOL Poll() override {
        const uint32_t frames = uint32_t(int64_t(m_length.GetValue()) * m_format.nSamplesPerSec /
                                         Timecode::GetFramesPerSecond());
        kavlo::test::AviFixtureStream sound;
        sound.type = streamtypeAUDIO;
        sound.rate = m_format.nSamplesPerSec;
        sound.sampleSize = m_format.nBlockAlign;
        sound.format = kavlo::test::PcmFormat(m_format.nChannels, m_format.nSamplesPerSec, m_format.wBitsPerSample);
        for (uint32_t at = 0; at < frames; at += m_format.nSamplesPerSec)
            sound.chunks.push_back(kavlo::test::TonePcm(m_format.nChannels, m_format.wBitsPerSample,
                                                        std::min(frames - at, uint32_t(m_format.nSamplesPerSec))));
        const std::vector<uint8_t> avi = kavlo::test::MakeAvi({sound});
        CFile out(m_file, CFile::modeCreate | CFile::modeWrite);
        out.Write(avi.data(), UINT(avi.size()));
        m_done = true;
        return FALSE;
    }
    Timecode GetPosition() override { return m_done ? m_length : Timecode(0); }
    void Stop() override {}

private:
    CString m_file;
    WAVEFORMATEX m_format{};
    Timecode m_length;
    bool m_done = false;
};

class SoundDropWindowTest : public WindowTest {
protected:
    void BeforeStart() override {
        clock = std::make_unique<kavlo::test::HeldClock>();
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::DefaultButton);
        // What the preview plays is kept, to be read back.
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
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

    // The movie played from a second before the sound, for three seconds; then the user saves
    // the movie, which closes the sound (and stops the preview), and plays on, which opens it
    // again. The preview's sound is silent for that second and then the sound's, without a gap,
    // in both plays.
    Player* player = GetPlayer();
    ASSERT_NE(player, nullptr);
    player->SetPosition(music->GetStart() - fps);
    plat::user::PumpUntilIdle();
    plat::ClearPlayedSounds();
    auto playFor = [&](size_t twentieths) {
        const size_t heard = HeardPeaks().size();
        player->Play();
        EXPECT_TRUE(PumpUntil([&] { return HeardPeaks().size() >= heard + twentieths || !player->IsPlaying(); }));
        EXPECT_TRUE(player->IsPlaying());
        return heard;
    };
    playFor(60);
    Command(ID_FILE_SAVE);
    ASSERT_FALSE(Movie::GetCurrent()->IsModified());
    const size_t again = playFor(20);
    player->Stop();
    plat::user::PumpUntilIdle();
    const std::vector<int> peaks = HeardPeaks();
    ASSERT_GE(peaks.size(), again + 20);
    for (size_t i = 0; i < peaks.size(); i++)
        if (i < 20)
            EXPECT_LT(peaks[i], 1000) << "sound before the sound's start, " << i / 20.0 << " s after the play's";
        else if (i + 1 < again || (i >= again && i + 1 < peaks.size()))  // past those a stop cut short
            EXPECT_GE(peaks[i], 1000) << "a gap in the sound " << (i - 20) / 20.0 << " s after its start"
                                      << (i >= again ? ", played again" : "");

    // MAKE MOVIE, then the file panel's make button: the CD clip's sound is taken first, then the
    // movie is made into the file.
    SetCdDiscCheck([](Clip*) { return TRUE; });
    SetClipSoundRecorderMaker([] { return std::make_unique<ToneRecorder>(); });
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
    const std::string made(file->GetOutputPath());
    bool shot = false;
    Click(&file->GetButton(Conformer::idMake));
    ASSERT_TRUE(PumpUntil([&] {
        if (file->GetState() == Conformer::stateMaking && !shot) {
            shot = true;
            Shot("sound_dropped_making_file");
        }
        return file->GetState() == Conformer::stateIdle;
    }));
    EXPECT_FALSE(cdClip->GetMediaFileName().IsEmpty()) << "the CD clip's sound was not rendered";
    Shot("sound_dropped_file_made");
    // The file holds the whole movie, its pictures and its sound to the dropped sound's end: the CD
    // clip's sound, silence up to the dropped sound, and the dropped sound to its last second.
    std::string linuxPath = root.Linux("drive_c" + made.substr(2));  // past "C:"
    std::replace(linuxPath.begin(), linuxPath.end(), '\\', '/');
    const double length = double(music->GetEnd().GetValue()) / fps;
    const std::string video = kavlo::test::CommandOutput(
        "ffprobe -v error -select_streams v -show_entries stream=duration -of csv=p=0 '" + linuxPath + "' 2>&1");
    EXPECT_NEAR(std::atof(video.c_str()), length, 0.1) << video;
    const std::string audio = kavlo::test::CommandOutput(
        "ffprobe -v error -select_streams a -show_entries stream=sample_rate,nb_frames -of csv=p=0 '" + linuxPath +
        "' 2>&1");
    double rate = 0, samples = 0;
    ASSERT_EQ(std::sscanf(audio.c_str(), "%lf,%lf", &rate, &samples), 2) << audio;
    EXPECT_NEAR(samples / rate, length, 0.1) << audio;
    // The loudest sample of the file's sound over a stretch (seconds).
    auto loudest = [&](double from, double seconds) {
        const std::string pcm = kavlo::test::CommandOutput("ffmpeg -v error -ss " + std::to_string(from) + " -t " +
                                                           std::to_string(seconds) + " -i '" + linuxPath +
                                                           "' -map 0:a -ac 1 -f s16le - 2>/dev/null");
        int most = 0;
        for (size_t i = 0; i + 1 < pcm.size(); i += 2)
            most = std::max(most, std::abs(int(int16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8))));
        return pcm.empty() ? -1 : most;
    };
    const double cdEnd = double(cdClip->GetEnd().GetValue()) / fps, sound = double(music->GetStart().GetValue()) / fps;
    EXPECT_GE(loudest(1, 2), 1000) << "the CD clip's sound";
    EXPECT_EQ(loudest(cdEnd + 0.1, sound - cdEnd - 0.2), 0) << "between the CD clip and the dropped sound";
    for (double at : {sound + 0.1, 300.0, length - 1.1})
        EXPECT_GE(loudest(at, 1), 1000) << "the dropped sound at " << at << " s";

    // Nothing went wrong on the way: the log traces the graphs built and reports no failed read,
    // seek or open of the sound, no failed stream and no failed platform call.
    std::istringstream lines(Log().substr(mark));
    for (std::string line; std::getline(lines, line);)
        for (const char* report : {"couldn't", "can't", "not a waveform", "failed", "FAILED", "error", "corrupt",
                                   "could not", "invalid"})
            EXPECT_EQ(line.find(report), std::string::npos) << line;
}

}  // namespace
