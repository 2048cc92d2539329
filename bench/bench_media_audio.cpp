// A media file's sound read as the audio source reads it, a tenth of a second at a time, into
// 44.1 kHz 16-bit stereo: a minute of 8-bit mono PCM at half the rate (the direct resampler) and a
// minute of IMA ADPCM at half the rate (two passes: the compression manager's decoder, then the
// resampler), beside libavcodec decoding the same ADPCM blocks in the same pieces. Milliseconds of
// processor time for the minute, medians of seven rounds that alternate the three. Goal: the ADPCM
// read at most twice libavcodec's decoding.
#include <mmsystem.h>
#include <msacm.h>

#include <afx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "audio/WaveFile.h"
#include "bench_avcodec.h"
#include "bench_kit.h"

namespace {

constexpr DWORD kRate = 22050;
constexpr WORD kBlockAlign = 1024;
constexpr int kSeconds = 60;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A wave file of the format record and the data.
void WriteWave(const std::string& path, const std::vector<uint8_t>& format, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    Put(out, uint32_t(4 + 8 + format.size() + 8 + data.size()), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, uint32_t(format.size()), 4);
    out.insert(out.end(), format.begin(), format.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, uint32_t(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

IMAADPCMWAVEFORMAT ImaFormat() {
    IMAADPCMWAVEFORMAT f{};
    f.wfx.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    f.wfx.nChannels = 1;
    f.wfx.nSamplesPerSec = kRate;
    f.wfx.nBlockAlign = kBlockAlign;
    f.wfx.wBitsPerSample = 4;
    f.wfx.cbSize = 2;
    f.wSamplesPerBlock = WORD((kBlockAlign - 4) * 2 + 1);
    f.wfx.nAvgBytesPerSec = DWORD(uint64_t(kRate) * kBlockAlign / f.wSamplesPerBlock);
    return f;
}

// A minute of a chord with a slow sweep, 16-bit mono.
std::vector<int16_t> AMinute() {
    std::vector<int16_t> pcm(size_t(kRate) * kSeconds);
    for (size_t i = 0; i < pcm.size(); ++i) {
        const double t = double(i) / kRate;
        pcm[i] = int16_t(std::lround(8000 * std::sin(2 * M_PI * 220 * t) +
                                     5000 * std::sin(2 * M_PI * (330 + 40 * std::sin(t)) * t)));
    }
    return pcm;
}

std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm) {
    const IMAADPCMWAVEFORMAT ima = ImaFormat();
    WAVEFORMATEX mono{WAVE_FORMAT_PCM, 1, kRate, kRate * 2, 2, 16, 0};
    HACMSTREAM s = nullptr;
    std::vector<uint8_t> coded;
    if (acmStreamOpen(&s, nullptr, &mono, const_cast<WAVEFORMATEX*>(&ima.wfx), nullptr, 0, 0, 0))
        return coded;
    std::vector<uint8_t> out(pcm.size() + kBlockAlign * 4);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = reinterpret_cast<BYTE*>(const_cast<int16_t*>(pcm.data()));
    h.cbSrcLength = DWORD(pcm.size() * 2);
    h.pbDst = out.data();
    h.cbDstLength = DWORD(out.size());
    acmStreamPrepareHeader(s, &h, 0);
    acmStreamConvert(s, &h, ACM_STREAMCONVERTF_END);
    acmStreamUnprepareHeader(s, &h, 0);
    acmStreamClose(s, 0);
    out.resize(h.cbDstLengthUsed);
    return out;
}

// The whole file read as the audio source reads it: each piece from where the last one ended; the
// frames made.
double ReadMinute(const char* name, size_t* frames) {
    WaveFile file(name, 1, 0);
    WAVEFORMATEX cd{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    std::vector<uint8_t> buffer(4410 * 4);
    *frames = 0;
    const double start = bench_kit::ThreadSeconds();
    while (*frames < size_t(44100) * kSeconds) {
        const LONGLONG t = LONGLONG(*frames) * 10000000 / 44100;
        const int made = file.ReadSamples(&cd, int(buffer.size()), buffer.data(), t, TRUE);
        if (made <= 0)
            break;
        *frames += size_t(made);
    }
    return bench_kit::ThreadSeconds() - start;
}

// The pieces the audio source asks for: a tenth of a second, in whole blocks.
double DecodeWithLibavcodec(const std::vector<uint8_t>& coded, size_t* samples) {
    return bench_kit::DecodeImaWithLibavcodec(coded, int(kRate), 1, kBlockAlign, size_t(kBlockAlign) * 2, samples);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    bench_kit::TempRoot root;
    const std::vector<int16_t> minute = AMinute();
    std::vector<uint8_t> eight(minute.size());
    for (size_t i = 0; i < minute.size(); ++i)
        eight[i] = uint8_t((minute[i] >> 8) + 128);
    WriteWave(root.path + "/drive_c/pcm8.wav",
              {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0}, eight);
    const std::vector<uint8_t> coded = Encode(minute);
    const IMAADPCMWAVEFORMAT ima = ImaFormat();
    const auto* head = reinterpret_cast<const uint8_t*>(&ima);
    WriteWave(root.path + "/drive_c/ima.wav", std::vector<uint8_t>(head, head + sizeof ima), coded);

    size_t direct = 0, twoPass = 0, decoded = 0;
    ReadMinute("C:\\pcm8.wav", &direct);  // warm-up
    ReadMinute("C:\\ima.wav", &twoPass);
    DecodeWithLibavcodec(coded, &decoded);
    if (direct < size_t(44100) * (kSeconds - 1) || twoPass < size_t(44100) * (kSeconds - 1) || decoded == 0) {
        std::fprintf(stderr, "the reads made %zu, %zu and %zu frames\n", direct, twoPass, decoded);
        return 1;
    }
    constexpr int kRounds = 7;
    std::vector<double> a, b, c;
    for (int round = 0; round < kRounds; ++round) {
        a.push_back(ReadMinute("C:\\pcm8.wav", &direct));
        b.push_back(ReadMinute("C:\\ima.wav", &twoPass));
        c.push_back(DecodeWithLibavcodec(coded, &decoded));
    }
    const double pcm = Median(a), adpcm = Median(b), lib = Median(c);
    std::printf("A minute of 22.05 kHz mono read into 44.1 kHz 16-bit stereo at most a tenth of a second at a time, "
                "processor milliseconds (medians of %d alternating rounds)\n",
                kRounds);
    std::printf("  libavcodec adpcm_ima_wav (decoding only)  %8.1f\n", lib * 1000);
    std::printf("  8-bit PCM, direct resampler               %8.1f  ratio %.2fx\n", pcm * 1000, pcm / lib);
    std::printf("  IMA ADPCM, two passes                     %8.1f  ratio %.2fx (goal: at most 2x)\n", adpcm * 1000,
                adpcm / lib);
    benchmark::Shutdown();
    return 0;
}
