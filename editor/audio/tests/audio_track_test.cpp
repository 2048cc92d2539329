// The sound rows of the time line as they are drawn: a sound clip of a real wave file shows its
// waveform in the pen of its state over its box, a clip without one to show its name; the time
// line's flag hides waveforms and envelopes and leaves the boxes; the envelope can be edited from
// the moment a row's window exists.
#include <string>

#include "../../views/tests/desktop_kit.h"
#include "audio/VolumeChanger.h"
#include "audio/WaveAsset.h"
#include "audio/WaveformBuilder.h"
#include "audio/WaveformData.h"
#include "kavlo/WaveFixture.h"
#include "views/MovieWnd.h"
#include "views/MusicTrack.h"
#include "views/PrimaryAudioTrack.h"
#include "views/SoundEffectTrack.h"
#include "views/Timeline.h"
#include "views/Track.h"

using namespace model_kit;

namespace {

class AudioTrackTest : public DesktopTest {
protected:
    AudioTrackTest() {
        // Four seconds of a loud sound at 22050 Hz, swinging between nearly the extremes.
        std::vector<uint8_t> pcm;
        for (int i = 0; i < 4 * 22050; i++)
            kavlo::test::PutLe(pcm, uint16_t(int16_t(i % 2 ? 30000 : -30000)), 2);
        EXPECT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/tone.wav"), kavlo::test::MakeWave(1, 22050, 16, pcm)));
        GetMovieWnd()->SetViewType(2);
        timeline = GetTimeline();
        EXPECT_TRUE(timeline->CreateView(&parent));
        timeline->SetTimeRange(0, timeline->GetTrackArea().Width(), FALSE);  // one frame per pixel
    }
    ~AudioTrackTest() override {
        if (timeline->GetSafeHwnd())
            timeline->DestroyWindow();
    }
    Clip* Tone(int track, int start) {
        RefPtr<Clip> clip = MakeClip(WaveAsset::WaveAssetOfFile("C:\\tone.wav"), track, start, 0, false);
        clip->SetDuration(clip->GetAsset()->GetDuration());
        Clips().InsertSorted(clip);
        Clips().LinkClips();
        return clip;
    }
    // The clip's waveform laid out over its row and computed at once, as the builder would.
    void Compute(Clip* clip) {
        WaveformData* data = clip->GetWaveform();
        ASSERT_EQ(data->Layout(clip), WaveformData::stateMissing);
        data->Compute(clip->GetMediaSource(1));
        ASSERT_EQ(data->Layout(clip), WaveformData::stateReady);
    }
    struct Picture {
        CDC dc;
        CBitmap bitmap;
        int height = 0;
        COLORREF At(int x, int y) { return dc.GetPixel(x, y) & 0xFFFFFF; }
        // How many pixels of the column have the colour.
        int Count(int x, COLORREF colour) {
            int n = 0;
            for (int y = 0; y < height; y++)
                n += At(x, y) == (colour & 0xFFFFFF);
            return n;
        }
    };
    std::unique_ptr<Picture> Draw(int kind) {
        Track* row = timeline->GetTrack(kind);
        CRect client;
        row->GetClientRect(&client);
        auto picture = std::make_unique<Picture>();
        CClientDC screen(row);
        picture->dc.CreateCompatibleDC(&screen);
        picture->bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
        picture->dc.SelectObject(&picture->bitmap);
        picture->height = client.Height();
        row->DrawTrack(&picture->dc, &client);
        return picture;
    }

    Timeline* timeline = NULL;
};

TEST_F(AudioTrackTest, ASoundShowsItsWaveformInThePenOfItsStateOverItsBox) {
    Clip* tone = Tone(3, 20);
    ASSERT_TRUE(tone->HasWaveformData());
    ASSERT_EQ(tone->GetDuration(), 4 * Timecode::GetFramesPerSecond());
    const int x = timeline->TimeToX(60);
    // Not computed yet: the box alone.
    std::unique_ptr<Picture> before = Draw(3);
    EXPECT_EQ(before->Count(x, layout->GetAudioTrackColor1()), 0);
    EXPECT_GT(before->Count(x, layout->GetVideoTrackColor2()), before->height / 2);

    Compute(tone);
    const struct {
        bool highlighted;
        COLORREF box, pen;
    } cases[] = {
        {false, layout->GetVideoTrackColor2(), layout->GetAudioTrackColor1()},
        {true, layout->GetVideoTrackColor1(), layout->GetVideoTrackColor2()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highlighted ? "highlighted" : "normal");
        tone->SetHighlighted(c.highlighted);
        std::unique_ptr<Picture> p = Draw(3);
        // A loud sound: a long line of the pen through most of the box (a highlighted clip's
        // flat envelope crosses it at mid height), the box above it.
        EXPECT_GT(p->Count(x, c.pen), p->height / 2);
        EXPECT_EQ(p->At(x, p->height / 3), c.pen & 0xFFFFFF);
        EXPECT_EQ(p->At(x, 2), c.box & 0xFFFFFF);
    }
}

TEST_F(AudioTrackTest, TheMainTracksSoundShowsWhereTheBoxCannotLoadAnOverlayInTime) {
    // A sound on the main track with two titles over it, the second one following the first
    // closer than the box can load it: the row of the main track's sound marks that frame, as
    // the picture row above it does.
    const int total = settings->GetTotalLoadTime();
    const int late = 50 + total - 1;
    // A sound long enough to lie under both titles.
    const int seconds = (late + 40) / Timecode::GetFramesPerSecond() + 2;
    std::vector<uint8_t> pcm;
    for (int i = 0; i < seconds * 22050; i++)
        kavlo::test::PutLe(pcm, uint16_t(int16_t(i % 2 ? 30000 : -30000)), 2);
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/long.wav"), kavlo::test::MakeWave(1, 22050, 16, pcm)));
    RefPtr<Clip> sound = MakeClip(WaveAsset::WaveAssetOfFile("C:\\long.wav"), 0, 0, 0, false);
    sound->SetDuration(sound->GetAsset()->GetDuration());
    Clips().InsertSorted(sound);
    ASSERT_GT(sound->GetEnd(), late + 40);
    ASSERT_LT(timeline->TimeToX(late) + 2, timeline->GetTrackArea().Width());
    Clips().InsertSorted(GraphicClip(1, 10, 40, true));
    Clips().InsertSorted(GraphicClip(1, late, 40, true));
    Clips().LinkClips();
    const int x = timeline->TimeToX(late);
    const COLORREF mark = layout->GetTrackColor2();
    for (BOOL constraints : {TRUE, FALSE}) {
        SCOPED_TRACE(constraints ? "make tape constraints" : "no constraints");
        settings->SetMakeTapeConstraints(constraints);
        std::unique_ptr<Picture> p = Draw(2);
        if (constraints) {
            EXPECT_GT(p->Count(x, mark), p->height / 2);
            EXPECT_EQ(p->Count(x + 2, mark), 0);
        } else {
            EXPECT_EQ(p->Count(x, mark), 0);
        }
    }
}

TEST_F(AudioTrackTest, TheTimelinesFlagHidesWaveformsAndEnvelopesButNotTheBoxes) {
    Clip* tone = Tone(3, 20);
    Compute(tone);
    tone->SetHighlighted(TRUE);
    const int x = timeline->TimeToX(60);
    const COLORREF pen = layout->GetVideoTrackColor2(), envelope = layout->GetAudioTrackColor2();
    std::unique_ptr<Picture> shown = Draw(3);
    EXPECT_GT(shown->Count(x, pen), 0);
    EXPECT_GT(shown->Count(x, envelope), 0);  // a highlighted clip shows its flat envelope

    timeline->SetHideWaveforms(TRUE);
    std::unique_ptr<Picture> hidden = Draw(3);
    EXPECT_EQ(hidden->Count(x, pen), 0);
    EXPECT_EQ(hidden->Count(x, envelope), 0);
    EXPECT_GT(hidden->Count(x, layout->GetVideoTrackColor1()), hidden->height / 2);

    timeline->SetHideWaveforms(FALSE);
    std::unique_ptr<Picture> again = Draw(3);
    EXPECT_GT(again->Count(x, pen), 0);
    EXPECT_GT(again->Count(x, envelope), 0);
}

TEST_F(AudioTrackTest, TheBuilderComputesAVisibleSoundAndItsRowShowsIt) {
    Clip* tone = Tone(3, 20);
    timeline->ShowWindow(SW_SHOW);
    ASSERT_TRUE(timeline->UpdateTracks());
    WaveformData* data = tone->GetWaveform();
    // The worker computes it on its own thread; the row is drawn again when it is done.
    for (int i = 0; i < 10000 && data->GetState() != WaveformData::stateReady; i++) {
        ::Sleep(1);
        plat::user::PumpUntilIdle();
    }
    ASSERT_EQ(data->GetState(), WaveformData::stateReady);
    plat::user::PumpUntilIdle();
    std::unique_ptr<Picture> p = Draw(3);
    EXPECT_GT(p->Count(timeline->TimeToX(60), layout->GetAudioTrackColor1()), p->height / 2);
}

TEST_F(AudioTrackTest, EverySoundRowCanEditItsEnvelopeOnceItsWindowExists) {
    PrimaryAudioTrack primary(0);
    SoundEffectTrack effects(3);
    MusicTrack music(4);
    for (Track* row : std::initializer_list<Track*>{&primary, &effects, &music}) {
        EXPECT_FALSE(row->GetVolumeChanger()->IsEnabled());
        ASSERT_TRUE(row->Create(NULL, "row", WS_CHILD, CRect(0, 0, 100, 40), &parent, 0));
        EXPECT_TRUE(row->GetVolumeChanger()->IsEnabled());
        row->DestroyWindow();
    }
    // The time line's own rows, made with it.
    for (int kind : {2, 3, 4})
        EXPECT_TRUE(timeline->GetTrack(kind)->GetVolumeChanger()->IsEnabled()) << kind;
    EXPECT_FALSE(timeline->GetTrack(0)->GetVolumeChanger()->IsEnabled());
}

}  // namespace
