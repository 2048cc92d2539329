// Recording ten minutes of 44.1 kHz 16-bit stereo from the simulated microphone: wave in, the audio
// capture graph, the AVI multiplexer and the file writer, on the held clock (the recording takes
// no real ten minutes). Beside it, the same bytes written with plain buffered writes in the
// multiplexer's chunk size. Processor seconds of the whole process (the graph's threads included),
// medians of alternating rounds. Most of a recording's time goes to the simulated card working out
// its microphone, its mix and its output, which real hardware does for nothing; a third round runs
// the card alone over the same ten minutes, the clock driven alike, so the system's own share can be
// told apart.
#include <benchmark/benchmark.h>

#include <algorithm>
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
#include "plat/SoundCard.h"
#include "plat/SoundOut.h"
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

// The simulated speaker's log of what the card played grows through a phase; each phase starts it
// empty, so that its growth costs the recording and the card alone alike.
void ForgetPlayed() { plat::ClearPlayedSounds(); }

// Processor seconds of one recording; 0 when it did not complete.
double Record(Machine& machine) {
    ForgetPlayed();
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

// The simulated card alone, with the held clock driven as in a recording: its microphone connected
// and its recording destination read as the clock reaches it in the recording's 50 ms buffers, as
// wave in reads it.
double CardAlone() {
    ForgetPlayed();
    const double start = ProcessSeconds();
    auto card = plat::CurrentSoundCard();
    auto microphone = card ? card->Microphone() : nullptr;
    if (!microphone)
        return 0;
    card->Connect(plat::LineKind::Microphone, microphone);
    constexpr size_t kBuffer = 2205;
    std::vector<int16_t> stereo(kBuffer * 2);
    uint64_t first = plat::CardFrameAt(plat::Clock::PeekMs());
    for (int step = 0; step < kSeconds * 10; ++step) {
        plat::Clock::Advance(100);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (int half = 0; half < 2; ++half, first += kBuffer)
            card->Record(first, kBuffer, stereo.data());
    }
    card->Disconnect(plat::LineKind::Microphone, microphone.get());
    return ProcessSeconds() - start;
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
    std::vector<double> own, simulated, anchor;
    for (int round = 0; round < 5; ++round) {
        const double seconds = Record(machine);
        if (seconds <= 0) {
            std::fprintf(stderr, "the recording did not complete\n");
            return 1;
        }
        own.push_back(seconds);
        simulated.push_back(CardAlone());
        anchor.push_back(PlainWrites(machine));
    }
    const double recording = bench_kit::Median(own), card = bench_kit::Median(simulated), writing = bench_kit::Median(anchor);
    const double system = std::max(0.0, recording - card);
    std::printf("\nTen minutes of 44.1 kHz stereo (%.1f MB) recorded through wave in, the audio capture graph and\n"
                "the file writer, beside plain buffered writes of the same bytes (processor seconds, medians of\n"
                "5 alternating rounds): recording %.3f, of which the simulated card and the clock's driving %.3f;\n"
                "writing %.3f. "
                "Ratio of the whole recording %.2f; of the system's own share (%.3f) %.2f (goal: at most 3)\n",
                double(kBytes) / 1e6, recording, card, writing, writing > 0 ? recording / writing : 0.0, system,
                writing > 0 ? system / writing : 0.0);
    benchmark::Shutdown();
    return 0;
}
