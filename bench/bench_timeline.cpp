// Painting the time line of a movie of 2,000 clips over five tracks after a scroll: the range moves
// by one step, then the whole time axis (ruler and the five tracks) is painted in its one pass.
// Goal: under 16 ms, so that scrolling and the player's scrubber keep up with the screen.
// Until the track windows draw their clips, the pass paints the ruler with its ticks, labels and
// scrubber and the tracks as bare windows. The reference figure beside it is memcpy of the time
// line's area at 32 bits a pixel: the least a full repaint of that area can cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_clips.h"
#include "bench_kit.h"

#include "audio/WaveAsset.h"
#include "capture/Scene.h"
#include "content/GraphicAsset.h"
#include "content/MidiAsset.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"

namespace {

// The sounds of the second track go on the sound-effect track.
void Fill(ClipList& list, int clips) { bench_clips::Assets().FillMovie(list, clips, 3); }

struct Session {
    Session() {
        plat::display::Configure(1024, 768, 32);
        app.m_pSettings = settings.get();
        libraries = std::make_unique<ResourceLibraries>();
        app.m_pResourceLibraries = libraries.get();
        layout.Calculate(FALSE);
        layout.LoadColors();
        app.m_pScreenLayout = &layout;
        app.m_pUndoer = &undoer;
        movie = new Movie;
        movie->m_bAutoDelete = FALSE;
        view = std::make_unique<ZandorView>();
        Fill(*movie->GetClipList(), 2000);
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        timeline = GetMovieWnd()->GetTimeline();
        timeline->CreateView(&parent);
        timeline->ShowWindow(SW_SHOW);
        timeline->SetTimeRange(0, 3600, FALSE);
        plat::user::PumpUntilIdle();
    }
    ~Session() {
        timeline->DestroyWindow();
        parent.DestroyWindow();
        view.reset();
        delete movie;
        app.m_pUndoer = NULL;
        app.m_pScreenLayout = NULL;
        app.m_pResourceLibraries = NULL;
        app.m_pSettings = NULL;
    }
    bench_kit::TempRoot root;
    ZandorApp app;
    std::unique_ptr<Settings> settings = std::make_unique<Settings>();
    std::unique_ptr<ResourceLibraries> libraries;
    ScreenLayout layout;
    Undoer undoer;
    Movie* movie = NULL;
    std::unique_ptr<ZandorView> view;
    CWnd parent;
    Timeline* timeline = NULL;
};

void BM_PaintAfterScroll(benchmark::State& state) {
    Session session;
    Timeline* timeline = session.timeline;
    const double length = session.movie->GetLength().GetValue();
    double start = 0;
    for (auto _ : state) {
        start += timeline->GetScrollStep(false);
        if (start + timeline->GetSpan() > length)
            start = 0;
        timeline->SetStart(start);
        benchmark::DoNotOptimize(timeline->UpdateTracks());
    }
    state.counters["clips"] = session.movie->GetClipList()->GetCount();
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

}  // namespace

BENCHMARK_MAIN();
