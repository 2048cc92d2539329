// The box's effects and scene detection: compiling a transition into its field list, and one frame
// of scene detection against the simulated box (sample grab, samples read, cut test).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "EcpPort.h"
#include "FieldListBuilder.h"
#include "KestorEffectEngine.h"
#include "KestorHardware.h"
#include "KestorSceneDetector.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/PortIo.h"

namespace {

// 30 frames in, 30 frames out: 124 fields of a wipe with a fade.
void BM_CompileTransition(benchmark::State& state) {
    // The effect and the builder keep to this engine's address, so it is declared first and
    // destroyed last.
    KestorHardware engine(0, 0);
    KestorEffectEngine effect(&engine);
    effect.SetInEffect(30, KR_WIPE_CENTER_OUT, KR_NO_SLIDE, KR_FADE_GRAPHIC_IN, 0);
    effect.SetOutEffect(30, KR_WIPE_DOWN, KR_SLIDE_LEFT, KR_NO_FADE, 0);
    // Made once and reused, so its allocation stays out of the timing.
    auto builder = std::make_unique<FieldListBuilder>(&engine);
    for (auto _ : state) {
        // Starts the list over from the engine's mixer state, so that every pass compiles the same
        // transition.
        builder->Reset(&engine.m_mixer);
        if (!effect.Compile(*builder))
            state.SkipWithError("list full");
        benchmark::DoNotOptimize(builder->GetWordCount());
    }
    // Read after the loop as plain values, not rates: the size of the last compiled list.
    state.counters["fields"] = builder->GetFieldCount();
    state.counters["words"] = builder->GetWordCount();
}
BENCHMARK(BM_CompileTransition)->Unit(benchmark::kMicrosecond);

void BM_SceneDetectionFrame(benchmark::State& state) {
    kavlo::test::TempRoot root;
    kavlo::test::HeldClock clock;
    auto box = std::make_shared<devices::Box>();
    // The box must be on the port before the engine is pointed at the same address below.
    plat::AttachPortIo(0x378, box);
    EcpPort::Get()->SetActive(0);
    {
        // The inner block destroys the detector and then the engine while the box is still
        // attached; the port is released only afterwards.
        KestorHardware engine(0, 0);
        engine.SetParallelPort(0x378, "LPT1");
        int luma = 60;
        // Supplies flat grey lines: one luma value across the width and neutral chroma of 128.
        // Luma is captured by reference, so a change in the loop reaches the lines drawn later.
        box->SetVideoInput([&luma](uint64_t, int, int width, uint8_t* y, uint8_t* c) {
            std::memset(y, luma, size_t(width));
            std::memset(c, 128, size_t(width));
        });
        KestorSceneDetector detector(&engine);
        // An error set before the loop makes it run no iterations.
        if (!detector.Setup())
            state.SkipWithError("no box");
        for (auto _ : state) {
            // Alternates 61 and 60, so the input changes by a single luma step from pass to pass.
            luma = luma == 60 ? 61 : 60;
            // The grab is started, finished and read in this order before the cut test uses the
            // sample's difference and brightness.
            detector.StartSampleGrab();
            detector.FinishSampleGrab();
            detector.ReadSample();
            benchmark::DoNotOptimize(detector.IsCut(detector.MeanDifference(), detector.MeanBrightness()));
        }
    }
    plat::AttachPortIo(0x378, nullptr);
}
BENCHMARK(BM_SceneDetectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
