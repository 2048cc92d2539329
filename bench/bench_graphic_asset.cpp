// A graphic clip's picture at the TV size: a 640 by 480 JPEG file asked at 720 by 480, at 24 bits
// and at 32 bits (with the opacity keyed from its own colours), beside libswscale scaling the same
// picture to the same size (to BGR24 and to BGRA). The asset keeps the file's picture once read,
// as it does while the player asks for frame after frame. At the end, medians of 7 alternating
// rounds: the asset's time over the library's (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench_kit.h"
#include "content/GraphicAsset.h"
#include "model/Dib.h"
#include "model/FileDib.h"
#include "plat/Paths.h"
#include "shell/MessageLog.h"
#include "shell/ZandorApp.h"

// The platform's headers name INT32 already; the JPEG library must not name it again.
#define XMD_H
extern "C" {
#include <jpeglib.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kSourceWidth = 640, kSourceHeight = 480, kWidth = 720, kHeight = 480;

// The picture's pixels, BGR rows from the top: a smooth picture with a few hard edges.
std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> p(size_t(kSourceWidth) * kSourceHeight * 3);
    for (int y = 0; y < kSourceHeight; ++y)
        for (int x = 0; x < kSourceWidth; ++x) {
            uint8_t* q = &p[(size_t(y) * kSourceWidth + x) * 3];
            q[0] = uint8_t(x * 255 / kSourceWidth);
            q[1] = uint8_t(y * 255 / kSourceHeight);
            q[2] = ((x / 80 + y / 60) % 2) ? 200 : 40;
        }
    return p;
}

void WriteJpeg(const std::string& linuxPath, const std::vector<uint8_t>& bgr) {
    FILE* out = std::fopen(linuxPath.c_str(), "wb");
    if (!out)
        std::exit(1);
    jpeg_compress_struct c;
    jpeg_error_mgr error;
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = kSourceWidth;
    c.image_height = kSourceHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(kSourceWidth) * 3);
    while (c.next_scanline < c.image_height) {
        const uint8_t* src = &bgr[size_t(c.next_scanline) * kSourceWidth * 3];
        for (int x = 0; x < kSourceWidth; ++x) {
            row[x * 3] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3];
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

struct Fixture {
    Fixture() : log(CString("C:\\bench.log")), pixels(Pixels()) {
        WriteJpeg(plat::ToLinuxPath("C:\\still.jpg"), pixels);
        asset = GraphicAsset::GraphicAssetNamed("C:\\still.jpg");
        // Measured is the file's picture, not the red fill of one that cannot be read: the
        // top-left corner is dark, nowhere near red.
        RefPtr<Dib> picture = asset->GetPicture(kWidth, kHeight, 1.0);
        const BYTE* corner = picture ? picture->PixelAddress(0, 0) : nullptr;
        if (!corner || corner[2] > 100) {
            std::fprintf(stderr, "the JPEG file cannot be read\n");
            std::exit(1);
        }
    }
    // Never destroyed with the fixture, which lives to the end: main deletes its folder.
    bench_kit::TempRoot& root = bench_kit::LastingRoot();
    ZandorApp app;
    MessageLog log;
    std::vector<uint8_t> pixels;
    RefPtr<GraphicAsset> asset;
};

Fixture& TheFixture() {
    static Fixture* f = new Fixture;
    return *f;
}

// libswscale scaling the picture into the format.
struct Swscale {
    explicit Swscale(AVPixelFormat format) : out(size_t(kWidth) * kHeight * 4) {
        ctx = sws_getContext(kSourceWidth, kSourceHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, format, SWS_BILINEAR,
                             nullptr, nullptr, nullptr);
        stride = format == AV_PIX_FMT_BGR24 ? kWidth * 3 : kWidth * 4;
    }
    ~Swscale() { sws_freeContext(ctx); }
    void Run(const std::vector<uint8_t>& in) {
        const uint8_t* src[1] = {in.data()};
        uint8_t* dst[1] = {out.data()};
        int srcStride[1] = {kSourceWidth * 3}, dstStride[1] = {stride};
        sws_scale(ctx, src, srcStride, 0, kSourceHeight, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
    SwsContext* ctx;
    std::vector<uint8_t> out;
    int stride;
};

void BM_GraphicAsset(benchmark::State& state) {
    Fixture& f = TheFixture();
    const int bits = static_cast<int>(state.range(0));
    for (auto _ : state) {
        RefPtr<Dib> picture = f.asset->GetDib(kWidth, kHeight, bits, 1.0);
        benchmark::DoNotOptimize(picture->GetBits());
    }
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Swscale(benchmark::State& state) {
    Fixture& f = TheFixture();
    Swscale sws(state.range(0) == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24);
    for (auto _ : state)
        sws.Run(f.pixels);
    state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_GraphicAsset)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Swscale)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench_kit::RatioReporter reporter("MP/s");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Fixture& f = TheFixture();
    std::printf("\nGraphicAsset::GetDib beside libswscale, 640x480 JPEG to 720x480, processor time per picture\n"
                "(medians of 7 alternating rounds):\n");
    for (int bits : {24, 32}) {
        Swscale sws(bits == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24);
        std::vector<double> own, lib;
        for (int round = 0; round < 7; ++round) {
            own.push_back(bench_kit::SecondsPerCall([&] {
                RefPtr<Dib> picture = f.asset->GetDib(kWidth, kHeight, bits, 1.0);
                benchmark::DoNotOptimize(picture->GetBits());
            }));
            lib.push_back(bench_kit::SecondsPerCall([&] { sws.Run(f.pixels); }));
        }
        const double a = bench_kit::Median(own) * 1e3, b = bench_kit::Median(lib) * 1e3;
        std::printf("  %d bits: GraphicAsset %7.3f ms, libswscale %7.3f ms, ratio %.2f (goal 1.5)\n", bits, a, b, a / b);
    }
    benchmark::Shutdown();
    bench_kit::RemoveLastingRoot();
    return 0;
}
