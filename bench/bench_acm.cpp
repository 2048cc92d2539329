// Ten minutes of 44.1 kHz stereo IMA ADPCM (written here by the compression manager's encoder)
// decoded through the compression manager, beside libavcodec's decoder of the same blocks handed
// over in the same pieces. Milliseconds of processor time for the ten minutes, medians of seven
// rounds that alternate the two. Goal: the compression manager at most 1.5 times libavcodec.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench_avcodec.h"
#include "bench_kit.h"
#include "msacm.h"

namespace {

constexpr DWORD kRate = 44100;
constexpr WORD kChannels = 2, kBlockAlign = 2048;
constexpr size_t kBlocksAPiece = 64;

IMAADPCMWAVEFORMAT ImaFormat() {
    IMAADPCMWAVEFORMAT f{};
    f.wfx.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    f.wfx.nChannels = kChannels;
    f.wfx.nSamplesPerSec = kRate;
    f.wfx.nBlockAlign = kBlockAlign;
    f.wfx.wBitsPerSample = 4;
    f.wfx.cbSize = 2;
    f.wSamplesPerBlock = WORD((kBlockAlign - 4 * kChannels) * 8 / (4 * kChannels) + 1);
    f.wfx.nAvgBytesPerSec = DWORD(uint64_t(kRate) * kBlockAlign / f.wSamplesPerBlock);
    return f;
}
const WAVEFORMATEX kPcm{WAVE_FORMAT_PCM, kChannels, kRate, kRate * 4, 4, 16, 0};

// Converts all of `in` piece by piece (whole blocks), as a player would; the bytes made.
size_t Convert(const WAVEFORMATEX* from, const WAVEFORMATEX* to, const std::vector<uint8_t>& in, size_t piece,
               std::vector<uint8_t>* out) {
    HACMSTREAM s = nullptr;
    if (acmStreamOpen(&s, nullptr, const_cast<WAVEFORMATEX*>(from), const_cast<WAVEFORMATEX*>(to), nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME))
        return 0;
    DWORD room = 0;
    acmStreamSize(s, DWORD(piece), &room, ACM_STREAMSIZEF_SOURCE);
    std::vector<uint8_t> dst(room);
    size_t made = 0;
    for (size_t at = 0; at + piece <= in.size(); at += piece) {
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = const_cast<uint8_t*>(in.data() + at);
        h.cbSrcLength = DWORD(piece);
        h.pbDst = dst.data();
        h.cbDstLength = DWORD(dst.size());
        acmStreamPrepareHeader(s, &h, 0);
        acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN);
        acmStreamUnprepareHeader(s, &h, 0);
        if (out)
            out->insert(out->end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
        made += h.cbDstLengthUsed;
    }
    acmStreamClose(s, 0);
    return made;
}

// Ten minutes of a chord with a slow sweep and some noise, encoded here.
std::vector<uint8_t> TenMinutes() {
    const size_t frames = size_t(kRate) * 600;
    std::vector<uint8_t> pcm(frames * 4);
    uint32_t seed = 1;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        seed = seed * 1103515245u + 12345u;
        const double noise = double(int(seed >> 16 & 0x3FF) - 512);
        const double v = 7000 * std::sin(2 * M_PI * 220 * t) + 5000 * std::sin(2 * M_PI * (330 + 40 * std::sin(t)) * t) +
                         3000 * std::sin(2 * M_PI * 1760 * t) + noise;
        for (int c = 0; c < 2; ++c) {
            const auto s = int16_t(std::lround(c ? v * 0.8 : v));
            std::memcpy(&pcm[i * 4 + size_t(c) * 2], &s, 2);
        }
    }
    const IMAADPCMWAVEFORMAT ima = ImaFormat();
    std::vector<uint8_t> coded;
    const size_t piece = size_t(ima.wSamplesPerBlock) * 4 * kBlocksAPiece;
    Convert(&kPcm, &ima.wfx, pcm, piece, &coded);
    return coded;
}

double ThroughTheManager(const std::vector<uint8_t>& coded, size_t* samples) {
    const IMAADPCMWAVEFORMAT ima = ImaFormat();
    const double start = bench_kit::ThreadSeconds();
    const size_t bytes = Convert(&ima.wfx, &kPcm, coded, size_t(kBlockAlign) * kBlocksAPiece, nullptr);
    const double took = bench_kit::ThreadSeconds() - start;
    *samples = bytes / 4;
    return took;
}

double ThroughLibavcodec(const std::vector<uint8_t>& coded, size_t* samples) {
    return bench_kit::DecodeImaWithLibavcodec(coded, int(kRate), kChannels, kBlockAlign,
                                              size_t(kBlockAlign) * kBlocksAPiece, samples);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    av_log_set_level(AV_LOG_ERROR);  // pieces of many blocks are what it is given on purpose
    const std::vector<uint8_t> coded = TenMinutes();
    size_t ours = 0, theirs = 0;
    ThroughTheManager(coded, &ours);  // warm-up
    ThroughLibavcodec(coded, &theirs);
    if (ours == 0 || ours != theirs) {
        std::fprintf(stderr, "the two decoders made %zu and %zu samples\n", ours, theirs);
        return 1;
    }
    constexpr int kRounds = 7;
    std::vector<double> a, b;
    for (int round = 0; round < kRounds; ++round) {
        a.push_back(ThroughTheManager(coded, &ours));
        b.push_back(ThroughLibavcodec(coded, &theirs));
    }
    const double mine = Median(a), lib = Median(b);
    std::printf("Ten minutes of 44.1 kHz stereo IMA ADPCM (%zu blocks), processor milliseconds to decode (medians of %d "
                "alternating rounds)\n",
                coded.size() / kBlockAlign, kRounds);
    std::printf("  libavcodec adpcm_ima_wav     %8.1f\n", lib * 1000);
    std::printf("  compression manager          %8.1f  ratio %.2fx (goal: at most 1.5x)\n", mine * 1000, mine / lib);
    benchmark::Shutdown();
    return 0;
}
