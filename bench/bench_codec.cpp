// The codec's frame calls through its driver, in frames per second: decompression of each format,
// compression, and "YVU9" beside libswscale's conversion of the same frame to 24 bits. After the
// table, "vmra" and "YVU9" decoding with each set of row kernels the processor can run against
// libswscale's yuv410p to bgr24 of the same size, as the medians of seven rounds that alternate them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "bench_kit.h"
#include "CodecDriver.h"
#include "CodecRows.h"

namespace {

constexpr DWORD kVmra = mmioFOURCC('v', 'm', 'r', 'a');
constexpr DWORD kNbxl = mmioFOURCC('n', 'b', 'x', 'l');
constexpr DWORD kYvu9 = mmioFOURCC('Y', 'V', 'U', '9');

CodecDriver& Driver() {
    static CodecDriver* driver = [] {
        auto* d = new CodecDriver;
        BuildGammaTable(1.3);
        return d;
    }();
    return *driver;
}

LRESULT Send(UINT msg, void* l1, LPARAM l2) {
    LRESULT answer = 0;
    Driver().HandleMessage(171, nullptr, msg, reinterpret_cast<LPARAM>(l1), l2, &answer);
    return answer;
}

BITMAPINFOHEADER Header(DWORD compression, WORD bits, DWORD size) {
    return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 160, 120, 1, bits, compression, size, 0, 0, 0, 0};
}

std::vector<BYTE> Picture() {
    std::vector<BYTE> rgb(kRgbFrameBytes);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            BYTE* p = rgb.data() + y * 480 + 3 * x;
            p[0] = BYTE(x + y);
            p[1] = BYTE(3 * x);
            p[2] = BYTE(255 - 2 * y);
        }
    return rgb;
}

std::vector<BYTE> CodedFrame(DWORD compression) {
    if (compression == kYvu9) {
        std::vector<BYTE> frame(kYvu9FrameBytes);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = BYTE(i * 13);
        return frame;
    }
    std::vector<BYTE> rgb = Picture(), coded(kVmraFrameBytes);
    Driver().Engine().CompressFrame(rgb.data(), coded.data());
    coded.resize(compression == kNbxl ? kNbxlFrameBytes : kVmraFrameBytes);
    return coded;
}

void BM_Decompress(benchmark::State& state) {
    const DWORD codes[] = {kVmra, kNbxl, kYvu9};
    DWORD compression = codes[state.range(0)];
    std::vector<BYTE> frame = CodedFrame(compression), rgb(kRgbFrameBytes);
    BITMAPINFOHEADER in = Header(compression, compression == kYvu9 ? 9 : 24, DWORD(frame.size()));
    BITMAPINFOHEADER out = Header(BI_RGB, 24, kRgbFrameBytes);
    ICDECOMPRESS ic{0, &in, frame.data(), &out, rgb.data(), 0};
    for (auto _ : state) {
        if (Send(ICM_DECOMPRESS, &ic, sizeof ic) != ICERR_OK)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetLabel(compression == kVmra ? "vmra" : compression == kNbxl ? "nbxl" : "YVU9");
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Compress(benchmark::State& state) {
    std::vector<BYTE> rgb = Picture(), coded(kVmraFrameBytes);
    BITMAPINFOHEADER in = Header(BI_RGB, 24, 0), out = Header(kVmra, 24, kVmraFrameBytes);
    DWORD flags = 0;
    ICCOMPRESS ic{};
    ic.lpbiInput = &in;
    ic.lpInput = rgb.data();
    ic.lpbiOutput = &out;
    ic.lpOutput = coded.data();
    ic.lpdwFlags = &flags;
    for (auto _ : state) {
        if (Send(ICM_COMPRESS, &ic, sizeof ic) != ICERR_OK)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(coded.data());
    }
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The same "YVU9" frame to 24 bits by libswscale: planes Y, then V, then U, 4 by 4 subsampled.
void BM_SwscaleYvu9(benchmark::State& state) {
    std::vector<BYTE> frame = CodedFrame(kYvu9), rgb(kRgbFrameBytes);
    SwsContext* ctx = sws_getContext(160, 120, AV_PIX_FMT_YUV410P, 160, 120, AV_PIX_FMT_RGB24, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    if (!ctx) {
        state.SkipWithError("no context");
        return;
    }
    const uint8_t* src[3] = {frame.data(), frame.data() + 19200 + 1200, frame.data() + 19200};
    const int srcStride[3] = {160, 40, 40};
    // bottom-up, like the codec's picture
    uint8_t* dst[1] = {rgb.data() + 119 * 480};
    const int dstStride[1] = {-480};
    for (auto _ : state) {
        sws_scale(ctx, src, srcStride, 0, 120, dst, dstStride);
        benchmark::DoNotOptimize(rgb.data());
    }
    sws_freeContext(ctx);
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// Microseconds of this thread's processor time per frame of a call, over a batch of frames: other
// work on a busy machine counts against neither side.
double MicrosPerFrame(const std::function<void()>& call, int frames) {
    const double start = bench_kit::ThreadSeconds();
    for (int i = 0; i < frames; ++i)
        call();
    return (bench_kit::ThreadSeconds() - start) * 1e6 / frames;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seven rounds, each timing libswscale's conversion and the codec's "vmra" and "YVU9" decoding with
// each set one after another, so that a busy spell of the machine falls on all of them alike.
void CompareWithSwscale() {
    std::vector<BYTE> yvu9 = CodedFrame(kYvu9), vmra = CodedFrame(kVmra), rgb(kRgbFrameBytes);
    BITMAPINFOHEADER yvu9In = Header(kYvu9, 9, kYvu9FrameBytes), vmraIn = Header(kVmra, 24, kVmraFrameBytes);
    BITMAPINFOHEADER out = Header(BI_RGB, 24, kRgbFrameBytes);
    ICDECOMPRESS yvu9Call{0, &yvu9In, yvu9.data(), &out, rgb.data(), 0};
    ICDECOMPRESS vmraCall{0, &vmraIn, vmra.data(), &out, rgb.data(), 0};
    SwsContext* ctx = sws_getContext(160, 120, AV_PIX_FMT_YUV410P, 160, 120, AV_PIX_FMT_BGR24, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    if (!ctx)
        return;
    const uint8_t* src[3] = {yvu9.data(), yvu9.data() + 19200 + 1200, yvu9.data() + 19200};
    const int srcStride[3] = {160, 40, 40};
    uint8_t* dst[1] = {rgb.data() + 119 * 480};
    const int dstStride[1] = {-480};
    auto codecYvu9 = [&] { Send(ICM_DECOMPRESS, &yvu9Call, sizeof yvu9Call); };
    auto codecVmra = [&] { Send(ICM_DECOMPRESS, &vmraCall, sizeof vmraCall); };
    auto swscale = [&] { sws_scale(ctx, src, srcStride, 0, 120, dst, dstStride); };
    constexpr int kFrames = 400, kRounds = 7;
    MicrosPerFrame(codecYvu9, kFrames / 4);  // warm-up
    MicrosPerFrame(codecVmra, kFrames / 4);
    MicrosPerFrame(swscale, kFrames / 4);
    // Every vector set the processor has, the narrower ones forced, and the plain set, which
    // processors without any of them run.
    struct Set {
        const char* name;
        const codec_rows::Kernels* kernels;
        std::vector<double> vmra, yvu9;
    };
    Set sets[] = {{"avx512", codec_rows::Avx512Kernels(), {}, {}},
                  {"avx2", codec_rows::Avx2Kernels(), {}, {}},
                  {"plain", &codec_rows::PlainKernels(), {}, {}}};
    std::vector<double> sws;
    for (int round = 0; round < kRounds; ++round) {
        sws.push_back(MicrosPerFrame(swscale, kFrames));
        for (Set& set : sets) {
            if (!set.kernels)
                continue;
            codec_rows::ForceKernels(set.kernels);
            set.vmra.push_back(MicrosPerFrame(codecVmra, kFrames));
            set.yvu9.push_back(MicrosPerFrame(codecYvu9, kFrames));
            codec_rows::ForceKernels(nullptr);
        }
    }
    sws_freeContext(ctx);
    const double anchor = Median(sws);
    std::printf("\n160x120 to 24 bits, microseconds of processor time per frame (medians of %d alternating rounds)\n",
                kRounds);
    std::printf("  libswscale yuv410p to bgr24  %7.2f\n", anchor);
    for (const char* what : {"vmra", "YVU9"})
        for (const Set& set : sets) {
            const bool vmra = std::strcmp(what, "vmra") == 0;
            if (!set.kernels) {
                std::printf("  codec %s (%s)%*s not on this processor\n", what, set.name, int(15 - std::strlen(set.name)), "");
                continue;
            }
            const double own = Median(vmra ? set.vmra : set.yvu9);
            std::printf("  codec %s (%s)%*s %7.2f  ratio %.2fx\n", what, set.name, int(15 - std::strlen(set.name)), "", own,
                        own / anchor);
        }
}

BENCHMARK(BM_Decompress)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwscaleYvu9)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_kit::RatioReporter reporter("frames/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto own = reporter.rates.find("BM_Decompress/2");
    auto sws = reporter.rates.find("BM_SwscaleYvu9");
    if (own != reporter.rates.end() && sws != reporter.rates.end() && sws->second > 0)
        std::printf("\nYVU9 to 24 bits, codec / libswscale (frames per second): %.0f vs %.0f  ratio %.2f\n",
                    own->second, sws->second, own->second / sws->second);
    CompareWithSwscale();
    benchmark::Shutdown();
    return 0;
}
