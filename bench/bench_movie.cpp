// The movie file and the undo history on a movie of 2,000 clips over five tracks: saving and
// loading it, and 1,000 edit commands followed by undoing all of them and redoing all of them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_clips.h"
#include "bench_kit.h"

#include "audio/WaveAsset.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "content/Transition.h"
#include "model/Movie.h"
#include "model/TrimEndCommand.h"
#include "model/TrimStartCommand.h"
#include "model/Undoer.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

namespace {

// Half the clips on the main track (every fourth gap a transition), the rest over the other four.
void Fill(ClipList& list, int clips) { bench_clips::Assets().FillMovie(list, clips); }

// One fresh temporary root for the whole run.
bench_kit::TempRoot& TheRoot() {
    static bench_kit::TempRoot root;
    return root;
}

struct Session {
    Session(int clips) {
        TheRoot();
        app.m_pUndoer = &undoer;
        movie = new Movie;
        movie->m_bAutoDelete = FALSE;
        view = std::make_unique<ZandorView>();
        Fill(*movie->GetClipList(), clips);
    }
    ~Session() {
        view.reset();
        delete movie;
        app.m_pUndoer = NULL;
    }
    ZandorApp app;
    Undoer undoer;
    Movie* movie = NULL;
    std::unique_ptr<ZandorView> view;
};

void BM_SaveMovie(benchmark::State& state) {
    Session session(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(session.movie->SaveToFile("C:\\bench.zdr"));
}
BENCHMARK(BM_SaveMovie)->Unit(benchmark::kMillisecond);

void BM_LoadMovie(benchmark::State& state) {
    Session session(2000);
    session.movie->SaveToFile("C:\\bench.zdr");
    for (auto _ : state)
        benchmark::DoNotOptimize(session.movie->OpenFromFile("C:\\bench.zdr"));
    state.counters["clips"] = session.movie->GetClipList()->GetCount();
}
BENCHMARK(BM_LoadMovie)->Unit(benchmark::kMillisecond);

// 1,000 trims of the first scene (alternately longer and shorter), then undo until the history
// is empty and redo everything undone.
void BM_EditUndoRedo(benchmark::State& state) {
    Session session(2000);
    Clip* first = session.movie->GetClipList()->GetAt(0);
    int undone = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; i++) {
            int amount = (i & 1) ? -3 : 3;
            TrimEndCommand trim(first->GetEnd(), amount, 0);
            session.movie->GetClipList()->SelectIndices(CDWordArray());
            first->SetSelected(TRUE);
            trim.Execute(TRUE);
            first = session.movie->GetClipList()->GetAt(0);
        }
        undone = 0;
        while (session.undoer.PeekUndo()) {
            session.undoer.Undo();
            undone++;
        }
        while (session.undoer.PeekRedo())
            session.undoer.Redo();
        first = session.movie->GetClipList()->GetAt(0);
    }
    state.counters["steps_kept"] = undone;
}
BENCHMARK(BM_EditUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
