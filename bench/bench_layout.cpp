// The layout engine and the clip-list edits on a movie of many clips over five tracks: one layout
// pass, a trim with both undo lists and its undo, and how the cost grows with the clip count.
// Goal: an edit and relayout of 2,000 clips well under one frame time (33 ms).
#include <benchmark/benchmark.h>

#include "bench_clips.h"

namespace {

using bench_clips::Place;

// Half the clips on the main track (every fourth gap a transition), the rest spread over the
// overlay, audio, sound-effect and music tracks.
RefPtr<ClipList> MakeMovie(int clips) {
    RefPtr<ClipList> list(new ClipList);
    bench_clips::Assets assets;
    int n = assets.FillMainTrack(*list, clips);
    int rest = clips - n;
    const int tracks[4] = {1, 2, 3, 4};
    const int shares[4] = {rest * 3 / 10, rest * 3 / 10, rest * 2 / 10, rest - rest * 8 / 10};
    for (int t = 0; t < 4; t++) {
        int at = 0;
        for (int i = 0; i < shares[t]; i++) {
            at += 40 + (i * 53) % 300;
            Asset* asset = t == 0   ? assets.graphic.Get()
                           : t == 3 ? assets.midi.Get()
                                    : assets.wave.Get();
            list->AddTail(Place(asset, tracks[t], at, 30 + (i * 17) % 120, true));
        }
    }
    list->FixTimes(NULL, 1, 0, 0);
    return list;
}

void BM_FixTimes(benchmark::State& state) {
    RefPtr<ClipList> movie = MakeMovie(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        movie->FixTimes(NULL, 1, 0, 0);
        benchmark::DoNotOptimize(movie->GetLength());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FixTimes)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixTimes)->RangeMultiplier(10)->Range(100, 10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_FixTimesRecording(benchmark::State& state) {
    RefPtr<ClipList> movie = MakeMovie(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RefPtr<ClipList> undo(new ClipList);
        movie->FixTimes(undo, 1, 0, 0);
        benchmark::DoNotOptimize(undo->GetCount());
    }
}
BENCHMARK(BM_FixTimesRecording)->Arg(2000)->Unit(benchmark::kMillisecond);

// A trim early in the main track moves every later clip of every track; undoing it puts the movie
// back, so the loop runs on the same movie.
void BM_TrimAndRestore(benchmark::State& state) {
    RefPtr<ClipList> movie = MakeMovie(static_cast<int>(state.range(0)));
    Clip* target = movie->GetAt(2);
    for (auto _ : state) {
        RefPtr<ClipList> r1(new ClipList), r2(new ClipList);
        movie->TrimEnd(target->GetEnd(), 10, 0, r1, r2);
        movie->RestoreClips(*r2);
        movie->RestoreClips(*r1);
        movie->FixTimes(NULL, 1, 0, 0);
        benchmark::DoNotOptimize(movie->GetLength());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TrimAndRestore)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimAndRestore)->RangeMultiplier(10)->Range(100, 10000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
