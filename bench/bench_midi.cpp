// A three-minute MIDI file played through the media control interface's sequencer (the song
// scheduled on the card's synthesiser and the card mixing its MIDI line into its output, on the
// virtual clock), beside FluidSynth's own file renderer playing the same file with the same sound
// bank and settings. Seconds of work for the whole song, medians of five rounds that alternate the
// two. Goal: the sequencer at most 1.2 times the file renderer.
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "kavlo/MidiFixture.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/SoundCard.h"
#include "plat/SoundOut.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSongMs = 180000;
const char kBank[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Four parts, as a small band plays them: piano chords, a walking bass, held strings and drums.
std::vector<uint8_t> Song() {
    std::vector<kavlo::test::MidiNote> notes;
    const uint8_t roots[] = {60, 65, 67, 62};
    for (uint32_t bar = 0; bar * 2000 < kSongMs; ++bar) {
        const uint32_t t = bar * 2000;
        const uint8_t root = roots[bar % 4];
        for (uint32_t beat = 0; beat < 4; ++beat) {
            for (uint8_t k : {uint8_t(0), uint8_t(4), uint8_t(7)})
                notes.push_back({t + beat * 500, 450, 0, uint8_t(root + k), 80});
            notes.push_back({t + beat * 500, 230, 1, uint8_t(root - 24), 100});
            notes.push_back({t + beat * 500 + 250, 230, 1, uint8_t(root - 17), 90});
            notes.push_back({t + beat * 500, 60, 9, 36, 110});
            for (uint32_t eighth = 0; eighth < 2; ++eighth)
                notes.push_back({t + beat * 500 + eighth * 250, 50, 9, 42, 70});
            if (beat % 2)
                notes.push_back({t + beat * 500, 80, 9, 38, 100});
        }
        notes.push_back({t, 1900, 2, uint8_t(root + 12), 60});
        notes.push_back({t, 1900, 2, uint8_t(root + 19), 60});
    }
    return kavlo::test::MakeMidiFile(notes, kSongMs, {{0, 0}, {33, 1}, {48, 2}});
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The sequencer plays the song while the clock moves on a second at a time; the card works out
// its lines as it is asked to catch up, and its mix goes to the sink, emptied as it fills.
double ThroughTheSequencer() {
    const auto start = Clock::now();
    MCI_OPEN_PARMSA open{};
    open.lpstrElementName = "C:\\song.mid";
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, DWORD_PTR(&open)))
        return -1;
    mciSendCommandA(open.wDeviceID, MCI_PLAY, 0, 0);
    auto card = plat::CurrentSoundCard();
    for (uint32_t ms = 0; ms < kSongMs; ms += 1000) {
        plat::Clock::Advance(1000);
        card->CatchUp();
        plat::ClearPlayedSounds();
    }
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0);
    return Seconds(start);
}

// FluidSynth's player and file renderer, block by block until the song ends.
double ThroughTheFileRenderer(fluid_settings_t* settings, fluid_synth_t* synth, const std::string& file) {
    fluid_synth_system_reset(synth);
    const auto start = Clock::now();
    fluid_player_t* player = new_fluid_player(synth);
    fluid_file_renderer_t* renderer = new_fluid_file_renderer(synth);
    if (!player || !renderer || fluid_player_add(player, file.c_str()) != FLUID_OK)
        return -1;
    fluid_player_play(player);
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING)
        if (fluid_file_renderer_process_block(renderer) != FLUID_OK)
            break;
    delete_fluid_file_renderer(renderer);
    delete_fluid_player(player);
    (void)settings;
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Quiet(int, const char*, void*) {}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_kit::TempRoot root;
    std::ofstream(root.path + "/bench.ini", std::ios::app) << "\n[Sound card]\nOutput=sink\n";
    const std::string file = root.path + "/drive_c/song.mid";
    const std::vector<uint8_t> song = Song();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    plat::Clock::SetVirtual(true);
    plat::Clock::HoldRealTime(true);

    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, Quiet, nullptr);
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setnum(settings, "synth.gain", 0.6);
    fluid_settings_setstr(settings, "audio.file.name", "/dev/null");
    fluid_settings_setstr(settings, "audio.file.type", "raw");
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, kBank, 1) == FLUID_FAILED) {
        std::fprintf(stderr, "no sound bank at %s\n", kBank);
        return 1;
    }
    // A round of each to load what either side loads once.
    if (ThroughTheSequencer() < 0 || ThroughTheFileRenderer(settings, synth, file) < 0) {
        std::fprintf(stderr, "the song does not play\n");
        return 1;
    }
    constexpr int kRounds = 5;
    std::vector<double> ours, theirs;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(ThroughTheSequencer());
        theirs.push_back(ThroughTheFileRenderer(settings, synth, file));
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    const double a = Median(ours), b = Median(theirs);
    std::printf("Three minutes of MIDI, seconds of work (medians of %d alternating rounds)\n", kRounds);
    std::printf("  FluidSynth file renderer          %7.3f  (%.0fx real time)\n", b, kSongMs / 1000.0 / b);
    std::printf("  MCI sequencer through the card    %7.3f  (%.0fx real time)  ratio %.2fx (goal: at most 1.2x)\n", a,
                kSongMs / 1000.0 / a, a / b);
    plat::Clock::HoldRealTime(false);
    plat::Clock::SetVirtual(false);
    benchmark::Shutdown();
    return 0;
}
