// Painting the time line of a movie of 2,000 clips over five tracks after a scroll: the range moves
// by one step, then the whole time axis (ruler and the five tracks) is painted in its one pass.
// Goal: under 16 ms, so that scrolling and the player's scrubber keep up with the screen; a movie of
// 8,000 clips paints the same view in at most 1.2 times that.
// The pass paints the ruler with its ticks, labels and scrubber and every track with its clips
// (pictures, titles, sounds with their names and envelopes). The reference figure beside it is
// memcpy of the time line's area at 32 bits a pixel: the least a full repaint of that area can cost;
// the two are printed at the end from alternating rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_clips.h"
#include "bench_editor.h"
#include "bench_kit.h"

#include "audio/WaveAsset.h"
#include "capture/Scene.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"

namespace {

using bench_clips::Place;

// Half the clips on the main track; the rest spread evenly over the same length on the title,
// sound-effect and music tracks, so that every view of the scroll shows clips on every track.
void Fill(ClipList& list, int clips) {
    bench_clips::Assets assets;
    int n = assets.FillMainTrack(list, clips);
    list.FixTimes(NULL, 1, 0, 0);
    int length = 0;
    for (POSITION pos = list.GetClips().GetHeadPosition(); pos;)
        length = std::max(length, static_cast<int>(list.GetClips().GetNext(pos)->GetEnd().GetValue()));
    const int others = clips - n, step = std::max(1, length / std::max(1, others / 4));
    for (int i = 0; n < clips; i++, n++) {
        int track = 1 + i % 4;
        if (track == 2)
            track = 3;
        Asset* asset = track == 1 ? assets.graphic.Get() : track == 4 ? assets.midi.Get() : assets.wave.Get();
        // Four clips per step: a title, two sounds one after the other and a song.
        const int start = (i / 4) * step + (i % 4 == 2 ? step / 2 : 0);
        list.AddTail(Place(asset, track, start, std::min(step / 2 - 1, 120), true));
    }
    list.FixTimes(NULL, 1, 0, 0);
}

// The fewest clips any track shows in a view of the given start: every track is painted with clips.
int FewestShown(Timeline* timeline, ClipList* list, double start) {
    int fewest = INT_MAX;
    for (int kind = 0; kind < timeline->GetTrackCount(); kind++) {
        const int track = kind == 2 ? 0 : kind;
        int shown = 0;
        for (POSITION pos = list->GetClips().GetHeadPosition(); pos;) {
            Clip* clip = list->GetClips().GetNext(pos);
            if (clip->GetTrack() == track && clip->GetEnd() > start && clip->GetStart() < start + timeline->GetSpan())
                shown++;
        }
        fewest = std::min(fewest, shown);
    }
    return fewest;
}

// The editor with a movie of 2,000 clips (or as many as asked) whose first 3,600 frames the time
// line shows.
struct Session : bench_editor::Session {
    explicit Session(int clips = 2000) {
        Fill(*movie->GetClipList(), clips);
        ShowTimeline(3600);
    }
};

void BM_PaintAfterScroll(benchmark::State& state) {
    Session session;
    Timeline* timeline = session.timeline;
    const double length = session.movie->GetLength().GetValue();
    double start = 0;
    int fewest = INT_MAX;
    for (double s = 0; s + timeline->GetSpan() <= length; s += timeline->GetSpan())
        fewest = std::min(fewest, FewestShown(timeline, session.movie->GetClipList(), s));
    if (fewest == 0) {
        state.SkipWithError("a track without clips in some view");
        return;
    }
    for (auto _ : state) {
        start += timeline->GetScrollStep(false);
        if (start + timeline->GetSpan() > length)
            start = 0;
        timeline->SetStart(start);
        benchmark::DoNotOptimize(timeline->UpdateTracks());
    }
    state.counters["clips"] = session.movie->GetClipList()->GetCount();
    state.counters["fewest_per_track"] = fewest;
}
BENCHMARK(BM_PaintAfterScroll)->Unit(benchmark::kMillisecond);

// The player's position arriving again at the place the scrubber already shows.
void BM_ScrubberAtItsPlace(benchmark::State& state) {
    Session session;
    session.movie->SetPlayerTime(900);
    session.timeline->SetScrubberPosition(-1);
    for (auto _ : state)
        session.timeline->SetScrubberPosition(900);
}
BENCHMARK(BM_ScrubberAtItsPlace)->Unit(benchmark::kNanosecond);

void BM_MemcpyTimelineArea(benchmark::State& state) {
    const size_t bytes = 1024 * 420 * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyTimelineArea)->Unit(benchmark::kMillisecond);

// One round: the paint after a scroll and the copy of the time line's area, this thread's
// processor time per call, each the fastest of five stretches of calls: now and then a spell of
// other work on the machine stretches a call by a half or more, and it never shortens one.
struct Round {
    double paint, copy;
};
Round MeasureRound(int clips) {
    Session session(clips);
    Timeline* timeline = session.timeline;
    const double length = session.movie->GetLength().GetValue();
    double start = 0;
    auto paint = [&] {
        start += timeline->GetScrollStep(false);
        if (start + timeline->GetSpan() > length)
            start = 0;
        timeline->SetStart(start);
        benchmark::DoNotOptimize(timeline->UpdateTracks());
    };
    const size_t bytes = 1024 * 420 * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    auto copy = [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    };
    bench_kit::SecondsPerCall(paint);  // warm-up: the clips' pictures and names made once
    Round fastest{1e9, 1e9};
    for (int stretch = 0; stretch < 5; ++stretch) {
        fastest.paint = std::min(fastest.paint, bench_kit::SecondsPerCall(paint));
        fastest.copy = std::min(fastest.copy, bench_kit::SecondsPerCall(copy));
    }
    return fastest;
}

// The paint after a scroll at 2,000 and at 8,000 clips (the same view, four times the movie) and
// the copy of the time line's area, in alternating rounds: medians of this thread's processor time
// per call. A paint's cost follows what the view shows, not the length of the movie.
void PrintPaintBesideMemcpy() {
    std::vector<double> painted, copied, paintedLong, ratio;
    for (int round = 0; round < 7; ++round) {
        Round small{}, large{};
        if (round % 2) {
            large = MeasureRound(8000);
            small = MeasureRound(2000);
        } else {
            small = MeasureRound(2000);
            large = MeasureRound(8000);
        }
        painted.push_back(small.paint);
        copied.push_back(small.copy);
        paintedLong.push_back(large.paint);
        ratio.push_back(large.paint / small.paint);
    }
    std::printf("\nTime line of 2000 clips painted after a scroll / memcpy of its area (ms of processor time per call, "
                "medians of 7 alternating rounds): %.2f vs %.3f (goal: at most 8 ms)\n",
                bench_kit::Median(painted) * 1e3, bench_kit::Median(copied) * 1e3);
    std::printf("Time line of 8000 clips painted after a scroll: %.2f ms, %.2fx the 2000-clip paint (goal: at most "
                "1.2)\n",
                bench_kit::Median(paintedLong) * 1e3, bench_kit::Median(ratio));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintPaintBesideMemcpy();
    benchmark::Shutdown();
    return 0;
}
