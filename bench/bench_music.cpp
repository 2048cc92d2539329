// Sixty seconds of generated music made into a wave file by the music kit, beside FluidSynth
// rendering the same notes from a MIDI file with the same sound bank into a wave file of the same
// size. Milliseconds, medians of five rounds that alternate the two. Goal: the kit at most 1.3
// times FluidSynth.
#include <fluidsynth.h>

#include <afx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Composer.h"
#include "SBrivo.h"
#include "bench_kit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSeconds = 60;
// A Windows path: the kit is initialized with it, and main appends the description's file name to
// it, so the timed kit and the MIDI export read the same library.
const char kKitFolder[] = "C:\\PROGRAM FILES\\KAVLO 400\\SmartSound";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The vector is taken by value, so sorting leaves the caller's rounds in order. With five values,
// index 5 / 2 = 2 is the middle one; an even count would give the upper of the two middle values.
// The vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string SoundBank() {
    const char* env = std::getenv("KAVLO_SOUNDFONT");
    // The order is the priority: the environment variable wins over the installed banks. It may be
    // null when unset, so the pointer is tested before a stream is opened on it.
    for (const char* c : {env, "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
        if (c && *c && std::ifstream(c).good())
            return c;
    return {};
}

SRequestStruct Request() {
    SRequestStruct r;
    r.selectionGroup = "Select By Style";
    r.style = "Pop";
    r.song = "Sunny Days";
    r.version = "Full";
    // Duration is counted in sample frames, not seconds: 60 * 44100 = 2646000.
    r.duration = kSeconds * 44100;
    return r;
}

// The request is built before the clock starts, so only GenerateFile is timed. A failure gives -1,
// which no real run can return.
double ThroughTheKit(SBrivo& kit) {
    SRequestStruct request = Request();
    const auto start = Clock::now();
    if (kit.GenerateFile("C:\\kit.wav", request, nullptr) != 0)
        return -1;
    return Seconds(start);
}

// The MIDI file played by FluidSynth's own player into floats, then written as 16-bit samples.
double ThroughFluidSynth(const std::vector<uint8_t>& midi, const std::string& bank, const std::string& out,
                         size_t frames) {
    // The clock also covers making the synth, loading the bank, writing the file and tearing
    // everything down.
    const auto start = Clock::now();
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", 44100.0);
    fluid_settings_setnum(settings, "synth.gain", 0.6);
    // The player then advances with the samples rendered instead of the system clock, so notes
    // keep their places although rendering runs faster than real time.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, bank.c_str(), 1);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, midi.data(), midi.size());
    fluid_player_play(player);
    std::ofstream file(out, std::ios::binary);
    file.write("RIFF----WAVEfmt ", 16);
    const unsigned char format[20] = {16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    file.write(reinterpret_cast<const char*>(format), sizeof format);
    file.write("data----", 8);
    std::vector<float> left(44100), right(44100);
    std::vector<int16_t> block(44100 * 2);
    for (size_t done = 0; done < frames;) {
        // The last block may be short: 100000 frames are rendered as 44100, 44100 and 11800.
        const size_t n = std::min<size_t>(44100, frames - done);
        fluid_synth_write_float(synth, int(n), left.data(), 0, 1, right.data(), 0, 1);
        for (size_t i = 0; i < n; ++i) {
            // Full scale 1.0 becomes 32768, one more than 16 bits can hold, so it is clamped to
            // 32767 before the cast. Left goes to the even places and right to the odd ones.
            block[2 * i] = int16_t(std::lrint(std::clamp(left[i] * 32768.0f, -32768.0f, 32767.0f)));
            block[2 * i + 1] = int16_t(std::lrint(std::clamp(right[i] * 32768.0f, -32768.0f, 32767.0f)));
        }
        file.write(reinterpret_cast<const char*>(block.data()), std::streamsize(n * 4));
        done += n;
    }
    file.close();
    // The player uses the synth and the synth uses the settings, so they are deleted in that
    // order.
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Declared before the kit and therefore destroyed after it, so the folder outlives whatever
    // the kit still does on its way out.
    bench_kit::TempRoot root;
    const std::string bank = SoundBank();
    if (bank.empty()) {
        std::fprintf(stderr, "no General MIDI sound bank is installed\n");
        return 1;
    }
    SBrivo kit;
    if (kit.Initialize(NULL, kKitFolder, kKitFolder, "") != 0) {
        std::fprintf(stderr, "the kit found no library in %s\n", kKitFolder);
        return 1;
    }
    // The same notes as a MIDI file: the kit's composition of the request.
    std::string text;
    musickit::Library library;
    if (!musickit::ReadDescription(std::string(kKitFolder) + "\\Kavlo 400.sdi", &text) ||
        !musickit::ParseLibrary(text, &library)) {
        std::fprintf(stderr, "the own library cannot be read\n");
        return 1;
    }
    musickit::Catalogue catalogue;
    catalogue.Add(library);
    musickit::Catalogue::Found found;
    const SRequestStruct request = Request();
    if (!catalogue.Find(std::string(request.style), std::string(request.song), &found))
        return 1;
    const musickit::Version* version = catalogue.FindVersion(found, std::string(request.version));
    if (!version)
        return 1;
    // The length equals the request's duration. The resulting frame count also tells the
    // FluidSynth run how much to render, which keeps both outputs equally long.
    const musickit::Piece piece = musickit::Compose(*found.style, *found.song, *version, uint64_t(kSeconds) * 44100);
    const std::vector<uint8_t> midi = musickit::MidiFileOf(piece);
    const std::string theirs = root.path + "/drive_c/fluid.wav";

    ThroughTheKit(kit);  // warm-up: the sound bank's samples come into memory
    ThroughFluidSynth(midi, bank, theirs, piece.frames);
    constexpr int kRounds = 5;
    std::vector<double> a, b;
    // Alternating spreads a slow spell of the machine over both sides instead of charging it to
    // one.
    for (int round = 0; round < kRounds; ++round) {
        a.push_back(ThroughTheKit(kit));
        b.push_back(ThroughFluidSynth(midi, bank, theirs, piece.frames));
    }
    const double mine = Median(a), lib = Median(b);
    // Failed rounds count as -1 and sort first, so the median is negative only when at least three
    // of the five failed.
    if (mine < 0) {
        std::fprintf(stderr, "the kit made no music\n");
        return 1;
    }
    std::printf("Sixty seconds of music (%zu notes and controls) into a 44.1 kHz stereo wave file, milliseconds "
                "(medians of %d alternating rounds)\n",
                piece.events.size(), kRounds);
    std::printf("  FluidSynth playing the MIDI file   %8.1f\n", lib * 1000);
    std::printf("  music kit, composed and rendered   %8.1f  ratio %.2fx (goal: at most 1.3x)\n", mine * 1000,
                mine / lib);
    benchmark::Shutdown();
    return 0;
}
