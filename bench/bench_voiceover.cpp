// Recording ten minutes of 44.1 kHz 16-bit stereo from the simulated microphone: wave in, the audio
// capture graph, the AVI multiplexer and the file writer, on the held clock (the recording takes
// no real ten minutes). Beside it, the same bytes written with plain buffered writes in the
// multiplexer's chunk size. Processor seconds of the whole process (the graph's threads included),
// medians of alternating rounds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "audio/AudioMixer.h"
#include "bench_kit.h"
#include "capture/AudioCaptureGraph.h"
#include "control.h"
#include "evcode.h"
#include "objbase.h"
#include "plat/Clock.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

constexpr int kSeconds = 600;
constexpr long long kBytes = 176400LL * kSeconds;

struct Machine {
    bench_kit::TempRoot root;
    ZandorApp app;
    std::unique_ptr<Settings> settings;
    Machine() {
        CoInitialize(nullptr);
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        plat::Clock::SetVirtual(true);
        plat::Clock::HoldRealTime(true);
        AudioMixer mixer;
        mixer.SelectRecordLine(AudioMixer::lineMic, TRUE);
    }
};

double ProcessSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Processor seconds of one recording; 0 when it did not complete.
double Record(Machine& machine) {
    const double start = ProcessSeconds();
    AudioCaptureGraph capture;
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    if (!capture.Create("C:\\voice.avi", &format) || !capture.StartCapture(LONGLONG(kSeconds) * 10000000))
        return 0;
    IMediaEvent* events = nullptr;
    capture.GetGraph().Get()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    long code = 0;
    LONG_PTR a = 0, b = 0;
    // The held clock moves a tenth of a second at a time, as fast as the graph keeps up; the
    // graph's threads catch up in the real pauses between.
    for (int step = 0; step < kSeconds * 10 + 10; ++step) {
        plat::Clock::Advance(100);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bool complete = false;
    // The bound on real time only guards against a hang.
    const auto began = std::chrono::steady_clock::now();
    while (events && !complete && std::chrono::steady_clock::now() - began < std::chrono::minutes(5))
        complete = events->GetEvent(&code, &a, &b, 100) == S_OK && code == EC_COMPLETE;
    if (events)
        events->Release();
    capture.StopCapture();
    capture.Release();
    (void)machine;
    return complete ? ProcessSeconds() - start : 0;
}

double PlainWrites(Machine& machine) {
    const double start = ProcessSeconds();
    std::vector<char> chunk(8820, 7);
    FILE* out = std::fopen((machine.root.path + "/drive_c/plain.raw").c_str(), "wb");
    for (long long written = 0; written < kBytes; written += static_cast<long long>(chunk.size()))
        std::fwrite(chunk.data(), 1, chunk.size(), out);
    std::fclose(out);
    return ProcessSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Machine machine;
    std::vector<double> own, anchor;
    for (int round = 0; round < 3; ++round) {
        const double seconds = Record(machine);
        if (seconds <= 0) {
            std::fprintf(stderr, "the recording did not complete\n");
            return 1;
        }
        own.push_back(seconds);
        anchor.push_back(PlainWrites(machine));
    }
    const double recording = bench_kit::Median(own), writing = bench_kit::Median(anchor);
    std::printf("\nTen minutes of 44.1 kHz stereo (%.1f MB) recorded through wave in, the audio capture graph and\n"
                "the file writer, beside plain buffered writes of the same bytes (processor seconds, medians of\n"
                "3 alternating rounds): recording %.3f, writing %.3f, ratio %.2f (goal: at most 3)\n",
                double(kBytes) / 1e6, recording, writing, writing > 0 ? recording / writing : 0.0);
    benchmark::Shutdown();
    return 0;
}
