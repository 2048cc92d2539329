// The sound side of the time line. First the waveform of a ten-minute 44.1 kHz 16-bit stereo file
// across a track of 1,000 pixels, as the audio tool and the time line compute it (one column of
// peaks per pixel), beside memcpy of the file's sample bytes (goal: at most 3 times memcpy). Then
// the painting of the three audio tracks of a movie of 200 sound clips each, every clip with its
// waveform ready and an envelope of a few points, beside memcpy of the tracks' area (goal: under
// 16 ms, so that a repaint keeps up with the screen). Medians of 7 rounds that alternate each
// pair; processor time of this thread.
#include <benchmark/benchmark.h>

#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_clips.h"
#include "bench_editor.h"
#include "bench_kit.h"

#include "audio/VolumeList.h"
#include "audio/WaveAsset.h"
#include "audio/WaveformData.h"
#include "content/MediaFile.h"
#include "kavlo/WaveFixture.h"
#include "views/Track.h"

namespace {

// Frames of 16-bit stereo whose loudness swells and falls every second.
std::vector<uint8_t> Swelling(int frames, int rate) {
    std::vector<uint8_t> pcm(static_cast<size_t>(frames) * 4);
    for (int i = 0; i < frames; i++) {
        const int amplitude = 1000 + (i % rate) * 30000 / rate;
        const int16_t v = static_cast<int16_t>((i / 20) % 2 ? amplitude : -amplitude);
        for (int c = 0; c < 2; c++) {
            pcm[size_t(i) * 4 + c * 2] = uint8_t(v & 0xFF);
            pcm[size_t(i) * 4 + c * 2 + 1] = uint8_t((v >> 8) & 0xFF);
        }
    }
    return pcm;
}

using bench_editor::Session;

// ---- a ten-minute file across 1,000 pixels -------------------------------------------------------

constexpr int kRate = 44100;
constexpr int kMinutes = 10;

void WaveformBesideMemcpy() {
    Session session;
    const std::vector<uint8_t> pcm = Swelling(kRate * 60 * kMinutes, kRate);
    if (!kavlo::test::WriteBytes(session.root.path + "/drive_c/long.wav", kavlo::test::MakeWave(2, kRate, 16, pcm))) {
        std::printf("cannot write the sound file\n");
        return;
    }
    RefPtr<WaveAsset> asset(WaveAsset::WaveAssetOfFile("C:\\long.wav"));
    const CRect track(0, 0, 1000, 60);
    int columns = 0;
    std::vector<uint8_t> copy(pcm.size());
    std::vector<double> own, anchor;
    for (int round = 0; round < 7; ++round) {
        own.push_back(bench_kit::SecondsPerCall([&] {
            WaveformData waveform;
            waveform.PrepareForAsset(asset, track);
            columns = waveform.GetStoredColumns();
            benchmark::DoNotOptimize(columns);
        }));
        anchor.push_back(bench_kit::SecondsPerCall([&] {
            std::memcpy(copy.data(), pcm.data(), pcm.size());
            benchmark::ClobberMemory();
        }));
    }
    const double ownMs = bench_kit::Median(own) * 1e3, memcpyMs = bench_kit::Median(anchor) * 1e3;
    std::printf("\nWaveform of a %d-minute %d Hz 16-bit stereo file (%zu sample bytes) across %d columns, beside\n"
                "memcpy of the sample bytes (ms, medians of 7 alternating rounds): waveform %.2f, memcpy %.2f,\n"
                "%.2f times memcpy (goal: at most 3)\n",
                kMinutes, kRate, pcm.size(), columns, ownMs, memcpyMs, ownMs / memcpyMs);
    MediaFile::CloseShared();
}

// ---- three audio tracks of 200 clips ------------------------------------------------------------

constexpr int kClipsPerTrack = 200;

void PaintingBesideMemcpy() {
    Session session;
    const std::vector<uint8_t> pcm = Swelling(kRate * 10, kRate);
    kavlo::test::WriteBytes(session.root.path + "/drive_c/fx.wav", kavlo::test::MakeWave(2, kRate, 16, pcm));
    RefPtr<Asset> sound(WaveAsset::WaveAssetOfFile("C:\\fx.wav"));
    ClipList& clips = *session.movie->GetClipList();
    for (int track : {0, 3, 4})
        for (int i = 0; i < kClipsPerTrack; i++) {
            RefPtr<Clip> clip = bench_clips::Place(sound, track, i * 30, 28, true);
            RefPtr<VolumeList> envelope(new VolumeList(28));
            for (auto [t, level] : {std::pair{0, 500}, {8, 900}, {16, 200 + (i * 37) % 600}, {27, 500}})
                envelope->AddVolumeSetting(VolumeSetting(level, t));
            clip->SetVolumeList(envelope);
            clips.AddTail(clip);
        }
    clips.FixTimes(NULL, 1, 0, 0);
    // The whole movie in view.
    session.ShowTimeline(kClipsPerTrack * 30);
    // Every clip's waveform computed for this view.
    for (POSITION pos = clips.GetClips().GetHeadPosition(); pos;) {
        Clip* clip = clips.GetClips().GetNext(pos);
        WaveformData* waveform = clip->GetWaveform();
        if (waveform->Layout(clip) == WaveformData::stateMissing)
            waveform->Compute(clip->GetMediaSource(1));
        waveform->Layout(clip);
    }
    Track* tracks[3] = {session.timeline->GetTrack(2), session.timeline->GetTrack(3), session.timeline->GetTrack(4)};
    size_t area = 0;
    for (Track* track : tracks) {
        CRect r;
        track->GetClientRect(&r);
        area += size_t(r.Width()) * r.Height() * 4;
    }
    std::vector<uint8_t> from(area, 1), to(area);
    std::vector<double> own, anchor;
    for (int round = 0; round < 7; ++round) {
        own.push_back(bench_kit::SecondsPerCall([&] {
            for (Track* track : tracks) {
                CRect r;
                track->GetClientRect(&r);
                CClientDC dc(track);
                track->DrawTrack(&dc, &r);
            }
        }));
        anchor.push_back(bench_kit::SecondsPerCall([&] {
            std::memcpy(to.data(), from.data(), area);
            benchmark::ClobberMemory();
        }));
    }
    std::printf("\nPainting three audio tracks of %d sound clips each with waveforms and envelopes, beside memcpy of\n"
                "their area (%zu bytes; ms, medians of 7 alternating rounds): painting %.2f, memcpy %.3f (goal: under 16)\n",
                kClipsPerTrack, area, bench_kit::Median(own) * 1e3, bench_kit::Median(anchor) * 1e3);
    MediaFile::CloseShared();
}

// The envelope's reading at a time, as the tracks and the volume filter ask it.
void BM_LevelOfAnEnvelopeOf100Points(benchmark::State& state) {
    VolumeList envelope(10000);
    for (int i = 0; i < 100; i++)
        envelope.AddVolumeSetting(VolumeSetting((i * 37) % 1000, i * 100));
    int t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(envelope.GetLevelAt(t));
        t = (t + 97) % 10000;
    }
}
BENCHMARK(BM_LevelOfAnEnvelopeOf100Points);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    WaveformBesideMemcpy();
    PaintingBesideMemcpy();
    benchmark::Shutdown();
    return 0;
}
