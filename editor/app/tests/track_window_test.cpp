// The tracks in the running editor, on a private X server: a movie with clips on every row
// (scenes and transitions, a title over them, a sound effect, music), and a sound effect dragged
// along its row with the mouse, then undone; sound clips of real wave files showing their waveforms.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "window_kit.h"
#include "audio/WaveAsset.h"
#include "audio/WaveformData.h"
#include "kavlo/AviFixture.h"
#include "kavlo/WaveFixture.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace app_kit;

namespace {

class TrackWindowTest : public WindowTest {};

// Each scene's picture is told apart by a tenth of its length.
void TrackWindowGivePictures(ClipList& clips) {
    app_kit::GivePictures(clips, [](int length) { return length / 10; });
}

TEST_F(TrackWindowTest, ShowsClipsOnEveryRowAndDragsASoundAlongItsRow) {
    // A title: a red block on a blue ground.
    ASSERT_NO_FATAL_FAILURE(SaveTitleStill("C:\\title.bmp"));

    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 6; i++) {
        if (i > 0) {
            RefPtr<Clip> transition = WipeTransition(i);
            ASSERT_TRUE(transition);
            clips.AddTail(transition);
        }
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 400 + 60 * i, 40 + 450 * i));
    }
    clips.FixTimes(NULL, 1, 0, 0);
    TrackWindowGivePictures(clips);
    auto place = [&](RefPtr<Clip> clip) {
        clips.InsertSorted(clip);
        clips.LinkClips();
        return clip;
    };
    place(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\title.bmp"), 1, 120, 200, true));
    RefPtr<Clip> bang = place(model_kit::MakeClip(RefPtr<Asset>(new WaveAsset("C:\\sound\\bang.wav", 0, 300)), 3,
                                                  300, 240, true));
    place(model_kit::MakeClip(RefPtr<Asset>(new MidiAsset("C:\\music\\tune.mid", 0, 2000)), 4, 0, 1500, true));

    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    Timeline* timeline = wnd->GetTimeline();
    ASSERT_TRUE(timeline->GetSafeHwnd());
    timeline->SetTimeRange(0, 3000, FALSE);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(timeline->GetTrack(i)->IsWindowVisible()) << i;

    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_every_row"), &whole));

    // Drag the sound effect 500 frames to the right along its row.
    Track* effects = timeline->GetTrack(3);
    CRect row;
    effects->GetWindowRect(&row);
    const int y = row.CenterPoint().y;
    CPoint a(row.left + timeline->TimeToX(400), y);
    CPoint b(row.left + timeline->TimeToX(900), y);
    Undoer* undoer = app->m_pUndoer;
    ASSERT_NE(undoer, nullptr);
    const int steps = undoer->GetUndoCount();
    Drag(a, b);
    Clip* moved = clips.FindFirst(3, 0, 0);
    ASSERT_NE(moved, nullptr);
    // The press was 100 frames into the sound: its start follows the pointer by as much.
    const int landed = static_cast<int>(moved->GetStart().GetValue());
    EXPECT_NEAR(landed, 800, 6);
    EXPECT_EQ(undoer->GetUndoCount(), steps + 1);
    TrackWindowGivePictures(clips);
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_sound_dragged"), &whole));

    undoer->Undo();
    plat::user::PumpUntilIdle();
    Clip* back = clips.FindFirst(3, 0, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStart(), 300);
    TrackWindowGivePictures(clips);
    timeline->UpdateAll();
    plat::user::PumpUntilIdle();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_drag_undone"), &whole));

    // A right click on the sound opens the sound-effect row's menu; the screenshot is taken while
    // it is open, and Escape closes it.
    CPoint c(row.left + timeline->TimeToX(400), y);
    bool shot = false;
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND) {
        if (kind == plat::user::ModalKind::Menu && !shot) {
            shot = true;
            EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_sound_menu"), &whole));
            plat::user::InjectKeyPress(VK_ESCAPE);
        }
    });
    plat::user::InjectClick(c.x, c.y, 1);
    plat::user::PumpUntilIdle();
    plat::user::SetModalIdleHook(nullptr);
    EXPECT_TRUE(shot);
    EXPECT_EQ(wnd->GetInsertTrack(), 3);

    // The play position in the middle of the view: the scrubber's head on the ruler and its tail
    // down across every row, over the clips; the sound shown selected shows its envelope.
    back->SetHighlighted(TRUE);
    Movie::GetCurrent()->SetPlayerTime(700);
    timeline->SetScrubberPosition(-1);
    timeline->UpdateAll();
    plat::user::PumpUntilIdle();
    EXPECT_EQ(timeline->GetScrubberMode(), 2);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(timeline->GetTrack(i)->GetScrubberState(), 1) << i;
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("timeline_scrubber_over_clips"), &whole));
}

// 16-bit mono samples: a tone of the given period whose loudness follows the shape (0 .. 1) over
// the sound's length.
template <class Shape>
std::vector<uint8_t> ShapedPcm(int samples, int period, Shape shape) {
    std::vector<uint8_t> pcm;
    for (int i = 0; i < samples; i++) {
        const double loud = shape(double(i) / samples);
        const int v = int(30000 * loud * std::sin(2 * M_PI * i / period));
        kavlo::test::PutLe(pcm, uint16_t(int16_t(v)), 2);
    }
    return pcm;
}

// The same as a wave file at 11025 Hz.
template <class Shape>
std::vector<uint8_t> ShapedTone(int samples, int period, Shape shape) {
    return kavlo::test::MakeWave(1, 11025, 16, ShapedPcm(samples, period, shape));
}

// A captured file of `seconds` small pictures, one a second, with sound at 11025 Hz growing from
// quiet to loud.
std::vector<uint8_t> CapturedWithSound(int seconds) {
    kavlo::test::AviFixtureStream video;
    video.rate = 1;
    video.format = kavlo::test::BitmapFormat(8, 6, 24, BI_RGB);
    for (int i = 0; i < seconds; i++)
        video.chunks.push_back(kavlo::test::TestPicture(8, 6, i));
    kavlo::test::AviFixtureStream sound;
    sound.type = streamtypeAUDIO;
    sound.rate = 11025;
    sound.sampleSize = 2;
    sound.format = kavlo::test::PcmFormat(1, 11025, 16);
    const std::vector<uint8_t> pcm = ShapedPcm(11025 * seconds, 40, [](double t) { return 0.05 + 0.95 * t; });
    for (size_t at = 0; at < pcm.size(); at += 22050)
        sound.chunks.emplace_back(pcm.begin() + at, pcm.begin() + std::min(pcm.size(), at + 22050));
    return kavlo::test::MakeAvi({video, sound});
}

TEST_F(TrackWindowTest, SoundClipsAndAScenesSoundShowTheirWaveforms) {
    // A scene of six seconds whose sound grows from quiet to loud. A sound effect of two seconds: three bangs dying away. Music of eight seconds: swelling and
    // fading twice.
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/bangs.wav"), ShapedTone(22050, 25, [](double t) {
        const double in = std::fmod(t * 3, 1.0);
        return std::exp(-6 * in);
    })));
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/tune.wav"), ShapedTone(88200, 60, [](double t) {
        return 0.1 + 0.9 * std::fabs(std::sin(2 * M_PI * t));
    })));
    RefPtr<WaveAsset> bangs(WaveAsset::WaveAssetOfFile("C:\\bangs.wav"));
    RefPtr<WaveAsset> tune(WaveAsset::WaveAssetOfFile("C:\\tune.wav"));
    const int fps = Timecode::GetFramesPerSecond();
    ASSERT_EQ(bangs->GetDuration().GetValue(), 2 * fps);
    ASSERT_EQ(tune->GetDuration().GetValue(), 8 * fps);

    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/captured.avi"), CapturedWithSound(6)));

    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\captured.avi");
    RefPtr<Clip> scene = model_kit::MakeClip(RefPtr<Asset>(Scene::SceneOfTape(tape, 0, 6 * fps)), 0, 0, 6 * fps);
    clips.AddTail(scene);
    clips.FixTimes(NULL, 1, 0, 0);
    TrackWindowGivePictures(clips);
    auto place = [&](RefPtr<Clip> clip) {
        clips.InsertSorted(clip);
        clips.LinkClips();
        return clip;
    };
    RefPtr<Clip> effect = place(model_kit::MakeClip(RefPtr<Asset>(bangs), 3, fps, 2 * fps, true));
    RefPtr<Clip> music = place(model_kit::MakeClip(RefPtr<Asset>(tune), 4, 4 * fps, 8 * fps, true));

    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    Timeline* timeline = wnd->GetTimeline();
    ASSERT_TRUE(timeline->GetSafeHwnd());
    timeline->SetTimeRange(0, 14 * fps, FALSE);
    wnd->UpdateView(1);

    // The builder computes in the background and repaints each clip when its data is in.
    auto ready = [](Clip* clip) {
        WaveformData* data = clip->GetWaveform();
        return data->GetState() == WaveformData::stateReady && data->GetStoredColumns() > 0;
    };
    bool done = false;
    for (int i = 0; i < 3000 && !done; i++) {
        plat::user::PumpUntilIdle();
        done = ready(effect) && ready(music) && ready(scene);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done);
    plat::user::PumpUntilIdle();

    // Each clip's box holds lines of the waveform colour: tall where the sound is loud, short where
    // it is soft.
    // The layout's colours may carry the palette-relative flag; the screen gives plain colours.
    const COLORREF pen = GetScreenLayout()->GetAudioTrackColor1() & 0xFFFFFF;
    auto lineHeight = [&](int row, int frame) {
        return PixelsInColumn(timeline->GetTrack(row), timeline->TimeToX(frame), pen);
    };
    // The scene's sound on the primary audio row, growing from quiet to loud.
    EXPECT_TRUE(timeline->GetTrack(2)->OwnsClip(scene));
    EXPECT_GT(lineHeight(2, 6 * fps - 3), 10);
    EXPECT_LT(lineHeight(2, 3), lineHeight(2, 6 * fps - 3) / 3);
    // The first bang starts loud and has died away just before the second.
    EXPECT_GT(lineHeight(3, fps + 1), 10);
    EXPECT_LT(lineHeight(3, fps + 2 * fps / 3 - 2), lineHeight(3, fps + 1) / 3);
    // The music is loudest a quarter and three quarters in, soft at the start and half way.
    EXPECT_GT(lineHeight(4, 4 * fps + 2 * fps), 10);
    EXPECT_LT(lineHeight(4, 4 * fps + 4 * fps), lineHeight(4, 4 * fps + 2 * fps) / 3);

    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_sound_waveforms"), &whole));
}

// With the make-tape constraints on, a title that follows another closer than the box can load it
// is marked over the scene under it: on the picture row and on the row of the scene's sound alike.
TEST_F(TrackWindowTest, BothRowsOfTheMainTrackMarkWhereTheBoxCannotLoadATitleInTime) {
    ASSERT_NO_FATAL_FAILURE(SaveTitleStill("C:\\title.bmp"));
    Settings* settings = GetSettings();
    ASSERT_NE(settings, nullptr);
    settings->SetMakeTapeConstraints(TRUE);
    const int fps = Timecode::GetFramesPerSecond();
    const int late = 50 + settings->GetTotalLoadTime() - 1;
    const int seconds = (late + 40) / fps + 2;
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/captured.avi"), CapturedWithSound(seconds)));

    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\captured.avi");
    RefPtr<Clip> scene =
        model_kit::MakeClip(RefPtr<Asset>(Scene::SceneOfTape(tape, 0, seconds * fps)), 0, 0, seconds * fps);
    clips.AddTail(scene);
    clips.FixTimes(NULL, 1, 0, 0);
    TrackWindowGivePictures(clips);
    for (int start : {10, late}) {
        clips.InsertSorted(model_kit::MakeClip(GraphicAsset::GraphicAssetNamed("C:\\title.bmp"), 1, start, 40, true));
        clips.LinkClips();
    }

    MovieWnd* wnd = GetMovieWnd();
    ASSERT_NE(wnd, nullptr);
    wnd->SetViewType(2);
    Timeline* timeline = wnd->GetTimeline();
    ASSERT_TRUE(timeline->GetSafeHwnd());
    timeline->SetTimeRange(0, (seconds + 1) * fps, FALSE);
    wnd->UpdateView(1);
    plat::user::PumpUntilIdle();

    const COLORREF mark = GetScreenLayout()->GetTrackColor2() & 0xFFFFFF;
    const int x = timeline->TimeToX(late);
    ASSERT_TRUE(timeline->GetTrack(2)->OwnsClip(scene));
    for (int row : {0, 2}) {
        SCOPED_TRACE(row == 0 ? "picture row" : "sound row");
        CRect client;
        timeline->GetTrack(row)->GetClientRect(&client);
        EXPECT_GT(PixelsInColumn(timeline->GetTrack(row), x, mark), client.Height() / 2);
        EXPECT_EQ(PixelsInColumn(timeline->GetTrack(row), x + 3, mark), 0);
    }
    const CRect whole = Whole();
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("tracks_overlay_load_marks"), &whole));
}

}  // namespace
