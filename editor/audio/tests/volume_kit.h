// Shared set-up of the volume command, envelope and tool tests: the movie with two scenes, a sound
// effect and a piece of music, shown on the time line of a headless desktop at one frame per
// pixel, so that the tracks keep their envelopes as the editor does.
#pragma once
#include <utility>
#include <vector>

#include "../../views/tests/track_kit.h"
#include "audio/VolumeList.h"
#include "audio/WaveAsset.h"
#include "kavlo/HeldClock.h"
#include "kavlo/WaveFixture.h"
#include "media/Player.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Track.h"

namespace volume_kit {

using Points = std::vector<std::pair<int, int>>;  // (time, level)

inline Points Of(const VolumeList* list) {
    Points out;
    if (list)
        for (int i = 0; i < list->GetCount(); i++)
            out.emplace_back(list->GetAt(i).GetTime().GetValue(), list->GetAt(i).GetLevel());
    return out;
}

inline RefPtr<VolumeList> Envelope(int duration, const Points& points) {
    RefPtr<VolumeList> list(new VolumeList(Timecode(duration)));
    for (auto [time, level] : points)
        list->AddVolumeSetting(VolumeSetting(level, Timecode(time)));
    return list;
}

// Ten seconds of 16-bit mono at 44100 Hz swinging between -8192 and 8192, as the root's file.
inline void WriteSwingingSound(const kavlo::test::TempRoot& root, const char* relative) {
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 441000; i++) {
        const int16_t v = i % 2 ? 8192 : -8192;
        pcm.push_back(uint8_t(v & 0xFF));
        pcm.push_back(uint8_t((v >> 8) & 0xFF));
    }
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux(relative), kavlo::test::MakeWave(1, 44100, 16, pcm)));
}

class VolumeTrackTest : public model_kit::TrackRowsTest {
protected:
    VolumeTrackTest() {
        plat::display::Configure(1024, 768, 32);
        StartRows();
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        for (int length : {100, 100})
            Clips().AddTail(model_kit::SceneClip(model_kit::Tape("C:\\a.avi"), 0, 0, length));
        Clips().FixTimes(NULL, 1, 0, 0);
        effect = Sound(3, 20, 60);
        music = Sound(4, 150, 100);
        timeline = GetTimeline();
        GetPlayer()->SetPlayee(movie->GetPlayee());
        GetMovieWnd()->SetViewType(2);
        EXPECT_TRUE(timeline->CreateView(&parent));
        timeline->ShowWindow(SW_SHOW);
        timeline->SetTimeRange(0, timeline->GetTrackArea().Width(), FALSE);
        plat::user::PumpUntilIdle();
    }
    ~VolumeTrackTest() override {
        if (timeline->GetSafeHwnd())
            timeline->DestroyWindow();
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
        app.m_pScreenLayout = NULL;
        plat::display::ResetScreen();
    }
    Clip* Sound(int track, int start, int duration) {
        RefPtr<Clip> clip =
            model_kit::MakeClip(RefPtr<Asset>(new WaveAsset("C:\\s.wav", 0, 300)), track, start, duration, true);
        Clips().InsertSorted(clip);
        Clips().LinkClips();
        return clip;
    }
    // The row of a track number (the scenes' sound is the primary audio row).
    Track* Row(int track) { return timeline->GetTrack(track == 0 ? 2 : track); }
    Points TrackPoints(int track) { return Of(Row(track)->GetVolumeList()); }
    void Give(Clip* clip, const Points& points) {
        clip->SetVolumeList(Envelope(clip->GetDuration().GetValue(), points));
        Clips().Notify();
    }

    kavlo::test::HeldClock clock;
    CWnd parent;
    Timeline* timeline = NULL;
    Clip* effect = NULL;
    Clip* music = NULL;
};

}  // namespace volume_kit
