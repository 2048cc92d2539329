// The sound levels in the running editor, on a private X server and the held clock: a slider of the
// volume tool ridden down and up while the movie plays is heard at once, without a stop, and leaves its
// ramps on the sound effect's track, undone one by one; the audio tool shows a trimmed sound clip.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "app_kit.h"
#include "../../model/tests/cliplist_kit.h"
#include "audio/AudioTool.h"
#include "audio/VolumeChangerTool.h"
#include "audio/VolumeList.h"
#include "audio/WaveAsset.h"
#include "kavlo/AviFixture.h"
#include "kavlo/WaveFixture.h"
#include "media/Player.h"
#include "media/PlayerWnd.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/DisplayTesting.h"
#include "plat/MediaGraph.h"
#include "plat/Clock.h"
#include "plat/SoundOut.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

constexpr int kAmplitude = 8000;

class VolumeWindowTest : public AppTest {
protected:
    // The screen, the held clock and a card that plays into the sink; then the editor. The clock
    // is held, but not virtual: it moves only as the program's threads wait and sleep, so the
    // preview plays at about its own pace while the mouse rides the slider.
    bool Begin() { return StartOnBench(true); }
    void TearDown() override { StopOnBench(); }
    // A scene of gradient pictures (15 a second) and a tone of one loudness, or one that swells
    // and fades again three times.
    void WriteFiles(int seconds = 10, bool swelling = false) {
        WriteTestScene();
        std::vector<uint8_t> pcm;
        const int total = 22050 * seconds;
        for (int i = 0; i < total; i++) {
            const int amplitude =
                swelling ? int(kAmplitude * 3 * std::fabs(std::sin(3.14159265 * 3 * i / total))) : kAmplitude;
            const int16_t v = int16_t((i / 11) % 2 ? amplitude : -amplitude);  // a 1 kHz square
            for (int channel = 0; channel < 2; channel++) {
                pcm.push_back(uint8_t(v & 0xFF));
                pcm.push_back(uint8_t((v >> 8) & 0xFF));
            }
        }
        // In the preview's own format, stereo at 22050 Hz.
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/tone.wav"), kavlo::test::MakeWave(2, 22050, 16, pcm)));
    }
    // The scene from 0 and the tone as a sound effect over it, on the time line.
    Clip* MakeMovie(int length) {
        ClipList& clips = *Movie::GetCurrentClipList();
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\a.avi", 0));
        clips.AddTail(model_kit::MakeClip(Scene::SceneOfTape(tape, 0, 200), 0, 0, length));
        RefPtr<Asset> tone(WaveAsset::WaveAssetOfFile("C:\\tone.wav"));
        RefPtr<Clip> effect = model_kit::MakeClip(tone, 3, 0, length, true);
        clips.AddTail(effect);
        ShowOnTimeline(length * 5 / 4);
        return effect;
    }
    Toolbox* OpenTool(int index) {
        ZandorView::Get()->ShowToolbox(1, 0);
        Toolbox* toolbox = GetToolbox(0);
        toolbox->SelectTool(index, 0);
        plat::user::PumpUntilIdle();
        return toolbox;
    }
    // Plays on until the movie's position has moved by frames.
    void PlayOn(int frames) {
        Player* player = GetPlayer();
        const Timecode from = player->GetPosition();
        ASSERT_TRUE(PumpUntil([&] { return player->GetPosition() >= from + frames || !player->IsPlaying(); }));
    }
    CRect Whole() const {
        CRect whole;
        app->GetMainFrame()->GetWindowRect(&whole);
        return whole;
    }

};

// A stretch of the preview's sound and the moment the sound renderer played it, in seconds of the
// movie (the preview plays from its start).
struct Played {
    double start, stop, at;
};
std::vector<Played> PlayedStretches(Player* player) {
    std::vector<Played> out;
    for (EFilter* source : player->GetPlayerWnd()->GetSources()) {
        if (source->QueryName().rfind("AudioMixer", 0) != 0)
            continue;
        for (const plat::dshow::RenderedSample& r : plat::dshow::RenderedSamples(source->DownstreamFilter().Get()))
            if (!r.paused && r.hasTime)
                out.push_back({r.start / 1e7, r.stop / 1e7, r.streamTime / 1e7});
    }
    return out;
}

// While the speaker plays a buffer of a twentieth of a second (1102 samples at 22050 Hz), the audio
// mixer's five pins hold one each and the sound effect's source has made its next: a level handed to
// the playing preview is heard within seven buffers.
constexpr double kSoundLead = 7 * 1102 / 22050.0;

// A level of the slider handed to the player somewhere between two play positions (seconds).
struct HandOver {
    double earliest, latest;
    int level;
};

// The levels the preview may have known when it made the sound that starts at t0 of the movie,
// at the moment `made` at the latest: those handed over from kSoundLead before t0 to `made` (the one
// before, the default level before the ride).
std::pair<int, int> KnownLevels(const std::vector<HandOver>& rides, double t0, double made) {
    const double from = t0 - kSoundLead;
    int low = 1000, high = 0;
    for (size_t i = 0; i <= rides.size(); i++) {
        // Level i (0: the level before the ride) holds from its hand-over to the next one's.
        const double begins = i == 0 ? -1e9 : rides[i - 1].earliest;
        const double ends = i == rides.size() ? 1e9 : rides[i].latest;
        const int level = i == 0 ? VolumeSetting::defaultLevel : rides[i - 1].level;
        if (begins <= made && ends >= from) {
            low = std::min(low, level);
            high = std::max(high, level);
        }
    }
    return {low, high};
}

TEST_F(VolumeWindowTest, ARiddenSliderIsHeardWhileThePreviewPlaysAndLeavesRampsThatUndoOneByOne) {
    if (!Begin())
        GTEST_SKIP() << "Xvfb is not installed";
    WriteFiles(40);
    Clip* effect = MakeMovie(1200);
    Toolbox* toolbox = OpenTool(Toolbox::toolVolumeChanger);
    auto* tool = DYNAMIC_DOWNCAST(VolumeChangerTool, toolbox->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    Undoer* undoer = app->m_pUndoer;
    const int steps = undoer->GetUndoCount();
    Player* player = GetPlayer();
    PlayerWnd* wnd = player->GetPlayerWnd();
    plat::ClearPlayedSounds();
    player->Play();
    PlayOn(30);
    ASSERT_TRUE(player->IsPlaying());

    // The thumb of the sound effect's slider is taken and ridden down, held, and ridden up, a
    // move every few frames. The level the track shows is the one handed to the player: each
    // change is noted with the play positions before and after the messages that made it.
    Slider& slider = tool->GetSlider(3);
    ASSERT_TRUE(slider.IsWindowEnabled());
    CRect place;
    slider.GetWindowRect(&place);
    CPoint at = place.TopLeft() + slider.GetThumbRect().CenterPoint();
    const double fps = Timecode::GetFramesPerSecond();
    Track* track = GetTimeline()->GetTrack(3);
    std::vector<HandOver> rides;
    int shown = VolumeSetting::defaultLevel;
    double seen = wnd->GetMediaPosition() / fps;
    auto watch = [&] {
        VolumeList* live = track->GetVolumeList();
        const int level = live ? live->GetLevelAt(live->GetDuration()) : VolumeSetting::defaultLevel;
        const Timecode position = wnd->GetMediaPosition();
        if (level != shown)
            rides.push_back({seen, (position + 1) / fps, level});
        shown = level;
        seen = position / fps;
    };
    auto playOn = [&](int frames) {
        const Timecode from = player->GetPosition();
        ASSERT_TRUE(PumpUntil([&] {
            watch();
            return player->GetPosition() >= from + frames || !player->IsPlaying();
        }));
    };
    plat::user::InjectMouseMove(at.x, at.y);
    plat::user::InjectMouseButton(0, true, at.x, at.y);
    playOn(0);
    for (int i = 0; i < 8; i++) {
        at.y += 22;
        plat::user::InjectMouseMove(at.x, at.y);
        playOn(3);
    }
    playOn(12);
    for (int i = 0; i < 8; i++) {
        at.y -= 40;
        plat::user::InjectMouseMove(at.x, at.y);
        playOn(3);
    }
    plat::user::InjectMouseButton(0, false, at.x, at.y);
    playOn(0);
    EXPECT_EQ(tool->GetSlidingTrack(), -1);
    // The preview plays on, without a stop or a new graph, until the sink has heard the dip and
    // the louder end.
    auto heardTheRide = [] {
        std::vector<int> peaks = HeardPeaks();
        const auto dip = std::min_element(peaks.begin(), peaks.end());
        return dip != peaks.end() && *dip < kAmplitude * 2 / 5 &&
               *std::max_element(dip, peaks.end()) > kAmplitude * 3 / 2;
    };
    ASSERT_TRUE(PumpUntil([&] {
        watch();
        return heardTheRide() || !player->IsPlaying();
    }));
    ASSERT_TRUE(player->IsPlaying());
    // The sink plays each buffer from when the renderer writes it: a renderer that a busy machine
    // held back writes late, and from then on the sink runs behind the play position. So the
    // preview plays on until the sink has heard the sound made after the last level was handed
    // over, not for a number of frames.
    auto heardWholeRide = [&] { return HeardPeaks().size() > size_t(20 * (rides.back().latest + kSoundLead)); };
    ASSERT_TRUE(PumpUntil([&] {
        watch();
        return heardWholeRide() || !player->IsPlaying();
    }));
    ASSERT_TRUE(player->IsPlaying());
    player->Stop();
    ASSERT_TRUE(PumpUntil([&] { return !player->IsPlaying(); }));
    const std::vector<Played> played = PlayedStretches(player);
    ASSERT_FALSE(played.empty());

    // The ride is a ramp down, a hold and a ramp up, each its own step, in the clip's envelope.
    const int ridden = undoer->GetUndoCount() - steps;
    EXPECT_GE(ridden, 3);
    VolumeList* envelope = effect->GetVolumeList();
    ASSERT_NE(envelope, nullptr);
    int lowest = 1000;
    for (int i = 0; i < envelope->GetCount(); i++)
        lowest = std::min(lowest, envelope->GetAt(i).GetLevel());
    const int last = envelope->GetAt(envelope->GetCount() - 1).GetLevel();
    EXPECT_LE(lowest, 200);
    EXPECT_GE(last, 800);
    // The first seconds on the time line, where the ride is.
    GetTimeline()->SetTimeRange(0, 360, FALSE);
    plat::user::PumpUntilIdle();
    CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("volume_tool_ride"), &whole));

    // What was heard followed the slider within the sound made ahead: each twentieth of a second
    // sounds at a level the slider had from kSoundLead before it on (the tone at level 500 is
    // kAmplitude, at 1000 twice that). The sound is made when the chain asks for it: a chain that a
    // busy machine held back makes a stretch after its time, with the level of that moment, and
    // plays it at once, so the moment it was played bounds when it was made.
    std::vector<int> peaks = HeardPeaks();
    ASSERT_GT(peaks.size(), size_t(20 * (rides.back().latest + kSoundLead)));
    for (size_t i = 0; i < peaks.size(); i++) {
        const double t0 = i / 20.0, t1 = (i + 1) / 20.0;
        double made = t1;
        for (const Played& stretch : played)
            if (stretch.start < t1 && stretch.stop > t0)
                made = std::max(made, stretch.at);
        const auto [low, high] = KnownLevels(rides, t0, made);
        EXPECT_GE(peaks[i], kAmplitude * low / 500 - kAmplitude / 100) << i / 20.0 << " s";
        EXPECT_LE(peaks[i], kAmplitude * high / 500 + kAmplitude / 100) << i / 20.0 << " s";
    }

    // Undo takes the ride back a ramp at a time.
    for (int i = 0; i < ridden; i++) {
        const int before = effect->GetVolumeList() ? effect->GetVolumeList()->GetCount() : 0;
        undoer->Undo();
        const int after = effect->GetVolumeList() ? effect->GetVolumeList()->GetCount() : 0;
        EXPECT_LT(after, before) << i;
    }
    // Back to the flat default level.
    EXPECT_LE(effect->GetVolumeList() ? effect->GetVolumeList()->GetCount() : 0, 1);
    EXPECT_EQ(effect->GetVolumeList() ? effect->GetVolumeList()->GetLevelAt(100) : 500, 500);
}

TEST_F(VolumeWindowTest, TheAudioToolShowsTheTrimmedPartsOfASoundClip) {
    if (!Begin())
        GTEST_SKIP() << "Xvfb is not installed";
    WriteFiles(10, true);
    Clip* effect = MakeMovie(120);
    // A third of the sound's start and of its end trimmed off.
    effect->SetTrimStart(effect->GetSourceStart() + 100);
    effect->SetDuration(100);
    Movie::GetCurrentClipList()->FixTimes(NULL, 1, 0, 0);
    CDWordArray one;
    one.Add(1);
    Movie::GetCurrentClipList()->SelectIndices(one);
    Movie::GetCurrentClipList()->HighlightSelection();
    Movie::GetCurrent()->SetPlayerTime(20);
    Movie::GetCurrentClipList()->Notify();
    GetTimeline()->UpdateAll();
    Toolbox* toolbox = OpenTool(Toolbox::toolMedia);
    auto* tool = DYNAMIC_DOWNCAST(AudioTool, toolbox->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->GetPicture().IsWindowVisible());
    ASSERT_NE(tool->GetWaveformData(), nullptr);
    plat::user::PumpUntilIdle();
    CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("audio_tool"), &whole));
    // The picture stands for the whole sound: the part trimmed off the start, the part played and the
    // part trimmed off the end, each on its own ground, the sound's wave drawn over all three.
    HWND picture = tool->GetPicture().GetSafeHwnd();
    CRect area;
    ::GetClientRect(picture, &area);
    ASSERT_GT(area.Width(), 30);
    const long long length = effect->GetSourceDuration().GetValue();
    ASSERT_GT(length, 0);
    const int start = int(area.Width() * (effect->GetTrimStart() - effect->GetSourceStart()).GetValue() / length);
    const int end = int(area.Width() * (effect->GetTrimStart() - effect->GetSourceStart() + 100).GetValue() / length);
    ASSERT_LT(2, start);
    ASSERT_LT(start + 4, end);
    ASSERT_LT(end + 2, area.Width());
    ScreenLayout* layout = GetScreenLayout();
    const auto plain = [](COLORREF c) { return c & 0xFFFFFF; };  // without the palette flag
    const struct {
        int from, to;
        COLORREF ground;
        const char* part;
    } parts[] = {{0, start, plain(layout->GetAudioToolColor2()), "trimmed off the start"},
                 {start, end, plain(layout->GetVideoTrackColor2()), "played"},
                 {end, area.Width(), plain(layout->GetAudioToolColor3()), "trimmed off the end"}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.part);
        // The top row is ground from edge to edge of the part (a column of either edge may be its
        // neighbour's).
        for (int x = part.from + 1; x < part.to - 1; x++)
            ASSERT_EQ(WindowPixel(picture, CPoint(x, 0)), part.ground) << x;
        // The wave runs through the middle of the part, where the sound is loud.
        const int middle = (part.from + part.to) / 2;
        int wave = 0;
        for (int y = 0; y < area.Height(); y++)
            wave += WindowPixel(picture, CPoint(middle, y)) == plain(layout->GetAudioToolColor1());
        EXPECT_GT(wave, area.Height() / 3) << middle;
    }
}

}  // namespace
