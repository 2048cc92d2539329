// AVI files: reading 1,000 frames of 720x480 RGB24 from the page cache beside memcpy of the same
// bytes (from a buffer larger than the caches), and 'vmra' frames decoded through GetFrame beside
// the same frames given to the codec directly through ICDecompress; each pair is printed at the end
// from alternating rounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "vfw.h"

namespace {

constexpr int kW = 720, kH = 480, kFrames = 1000;
// Rows of 720 pixels take 2,160 bytes, already a multiple of four, so this unpadded product of
// 1,036,800 bytes equals the image size that Rgb works out for the same picture.
constexpr size_t kFrameBytes = size_t(kW) * kH * 3;
constexpr DWORD kVmra = mmioFOURCC('v', 'm', 'r', 'a');
constexpr int kCodedFrames = 200;

// The files written under this root are made once and shared by the benchmarks and the closing
// table; main removes the root as its last step.
bench_kit::TempRoot& Root() { return bench_kit::LastingRoot(); }

// Each row is rounded up to a multiple of four bytes, as a DIB requires: a width of 5 gives 15
// bytes, stored as 16. For 160x120 the rows are 480 bytes and the image 57,600.
BITMAPINFOHEADER Rgb(int w, int h) {
    return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, DWORD(((w * 3 + 3) & ~3) * h), 0, 0, 0, 0};
}

// The scale is fixed at 1, so `rate` is simply frames per second. The format is set here because a
// stream needs it before its first frame is written. The caller owns the stream and releases it
// before the file.
PAVISTREAM NewStream(PAVIFILE f, DWORD handler, DWORD rate, const void* format, LONG size) {
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = handler;
    info.dwScale = 1;
    info.dwRate = rate;
    PAVISTREAM s = nullptr;
    AVIFileCreateStreamA(f, &s, &info);
    AVIStreamSetFormat(s, 0, const_cast<void*>(format), size);
    return s;
}

// The big file, written once, then read once so that it is in the page cache.
const char* BigFile() {
    // The static makes the writing happen on the first call alone. A null from a failed attempt is
    // kept as well, so later callers see the same failure and nothing is tried again.
    static const char* name = [] {
        Root();
        PAVIFILE f = nullptr;
        if (AVIFileOpenA(&f, "C:\\big.avi", OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK)
            return (const char*)nullptr;
        BITMAPINFOHEADER bi = Rgb(kW, kH);
        PAVISTREAM s = NewStream(f, 0, 30, &bi, sizeof bi);
        std::vector<uint8_t> frame(kFrameBytes);
        for (int i = 0; i < kFrames; ++i) {
            // memset keeps only the low byte of the frame number, so the fill repeats every 256
            // frames: frame 300 is filled with 44.
            std::memset(frame.data(), i, frame.size());
            if (AVIStreamWrite(s, i, 1, frame.data(), LONG(frame.size()), AVIIF_KEYFRAME, nullptr, nullptr) != AVIERR_OK)
                return (const char*)nullptr;
        }
        // Stream and file are let go before the name is handed out, so the file is complete and
        // closed when a reader opens it.
        AVIStreamRelease(s);
        AVIFileRelease(f);
        return "C:\\big.avi";
    }();
    return name;
}

// One iteration is a pass over the whole file, 1,000 frames or about 1.04 GB, and the byte count
// is scaled to match. Opening the file and allocating the one reused buffer stay outside the timed
// loop.
void BM_AviRead(benchmark::State& state) {
    const char* name = BigFile();
    if (!name) {
        state.SkipWithError("cannot write the file");
        return;
    }
    PAVIFILE f = nullptr;
    PAVISTREAM s = nullptr;
    if (AVIFileOpenA(&f, name, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK ||
        AVIFileGetStream(f, &s, streamtypeVIDEO, 0) != AVIERR_OK) {
        state.SkipWithError("cannot open the file");
        return;
    }
    std::vector<uint8_t> frame(kFrameBytes);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            if (AVIStreamRead(s, i, 1, frame.data(), LONG(frame.size()), nullptr, nullptr) != AVIERR_OK)
                state.SkipWithError("read failed");
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
    AVIStreamRelease(s);
    AVIFileRelease(f);
}

// Moves as many frames of the same size per iteration as BM_AviRead, so the two byte rates compare
// directly. The source holds about 66 MB and is walked in turn, frame 64 starting again at its
// front.
void BM_Memcpy(benchmark::State& state) {
    // 64 frames' worth: far beyond the caches, as the page cache is.
    std::vector<uint8_t> source(64 * kFrameBytes, 1), frame(kFrameBytes);
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            std::memcpy(frame.data(), source.data() + (i % 64) * kFrameBytes, kFrameBytes);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * int64_t(kFrameBytes));
}

// `format` is the codec's whole output format, which may run past a plain BITMAPINFOHEADER, hence
// bytes. Each entry of `frames` is one compressed frame cut to its true length; an empty list
// tells callers that there is no codec.
struct Coded {
    std::vector<uint8_t> format;
    std::vector<std::vector<uint8_t>> frames;
};

// 'vmra' frames made by the installed codec, also kept in a file.
const Coded& CodedFrames() {
    static const Coded* coded = [] {
        Root();
        auto* c = new Coded;
        HIC hic = ICOpen(ICTYPE_VIDEO, kVmra, ICMODE_COMPRESS);
        if (!hic)
            return c;
        BITMAPINFOHEADER rgb = Rgb(160, 120);
        // The codec is asked for the size first, and `out` then points into this vector, so the
        // vector must not be resized while `out` is in use.
        c->format.resize(size_t(ICCompressGetFormatSize(hic, &rgb)));
        auto* out = reinterpret_cast<BITMAPINFOHEADER*>(c->format.data());
        ICCompressGetFormat(hic, &rgb, out);
        ICCompressBegin(hic, &rgb, out);
        std::vector<uint8_t> picture(rgb.biSizeImage);
        PAVIFILE f = nullptr;
        AVIFileOpenA(&f, "C:\\coded.avi", OF_CREATE | OF_WRITE, nullptr);
        PAVISTREAM s = NewStream(f, kVmra, 30, out, LONG(c->format.size()));
        for (int i = 0; i < kCodedFrames; ++i) {
            // The pattern varies along the picture and shifts by 3 from frame to frame, wrapping
            // at 256: byte 100 of frame 10 is 730, stored as 218.
            for (size_t k = 0; k < picture.size(); ++k)
                picture[k] = uint8_t(k * 7 + i * 3);
            // The length is not known beforehand, so the buffer takes the largest size the codec
            // may need.
            std::vector<uint8_t> frame(size_t(ICCompressGetSize(hic, &rgb, out)));
            DWORD flags = 0;
            // Every frame is asked for as a key frame, so no previous picture is passed, and
            // decoding can jump from the last frame back to the first.
            ICCompress(hic, ICCOMPRESS_KEYFRAME, out, frame.data(), &rgb, picture.data(), nullptr, &flags, i, 0,
                       10000, nullptr, nullptr);
            // ICCompress leaves the actual compressed length in the output header; without this
            // cut the unused tail would go into the file and the list.
            frame.resize(out->biSizeImage);
            AVIStreamWrite(s, i, 1, frame.data(), LONG(frame.size()), flags, nullptr, nullptr);
            // Moved only after the file write, which still needs the bytes.
            c->frames.push_back(std::move(frame));
        }
        ICCompressEnd(hic);
        ICClose(hic);
        AVIStreamRelease(s);
        AVIFileRelease(f);
        return c;
    }();
    return *coded;
}

void BM_GetFrameVmra(benchmark::State& state) {
    // This call comes before the open below because it is also what writes coded.avi.
    if (CodedFrames().frames.empty()) {
        state.SkipWithError("no codec");
        return;
    }
    PAVIFILE f = nullptr;
    PAVISTREAM s = nullptr;
    AVIFileOpenA(&f, "C:\\coded.avi", OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    AVIFileGetStream(f, &s, streamtypeVIDEO, 0);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    if (!g) {
        state.SkipWithError("no frame reader");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kCodedFrames; ++i)
            benchmark::DoNotOptimize(AVIStreamGetFrame(g, i));
    // The constant is multiplied by the iterations and divided by the time: 10 iterations of 200
    // frames in half a second show as 4,000 frames/s.
    state.counters["frames/s"] =
        benchmark::Counter(kCodedFrames, benchmark::Counter::kIsIterationInvariantRate);
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    AVIFileRelease(f);
}

void BM_CodecDirect(benchmark::State& state) {
    const Coded& c = CodedFrames();
    HIC hic = ICOpen(ICTYPE_VIDEO, kVmra, ICMODE_DECOMPRESS);
    if (c.frames.empty() || !hic) {
        state.SkipWithError("no codec");
        return;
    }
    // A copy, because its size field changes with each frame while the coded set is shared and
    // const.
    BITMAPINFOHEADER in = *reinterpret_cast<const BITMAPINFOHEADER*>(c.format.data());
    BITMAPINFOHEADER out = Rgb(160, 120);
    std::vector<uint8_t> rgb(out.biSizeImage);
    ICDecompressBegin(hic, &in, &out);
    for (auto _ : state)
        for (const auto& frame : c.frames) {
            // The codec learns the length of the compressed data from this field, and it can
            // differ from frame to frame.
            in.biSizeImage = DWORD(frame.size());
            ICDecompress(hic, 0, &in, const_cast<uint8_t*>(frame.data()), &out, rgb.data());
            benchmark::DoNotOptimize(rgb.data());
        }
    state.counters["frames/s"] =
        benchmark::Counter(kCodedFrames, benchmark::Counter::kIsIterationInvariantRate);
    ICDecompressEnd(hic);
    ICClose(hic);
}

// Each comparison in alternating rounds, so that a busy spell of the machine falls on both sides
// alike: medians of this thread's processor time (reading and GetFrame run on the caller).
void PrintBesideAnchors() {
    const char* name = BigFile();
    const Coded& c = CodedFrames();
    HIC hic = ICOpen(ICTYPE_VIDEO, kVmra, ICMODE_DECOMPRESS);
    PAVIFILE big = nullptr, coded = nullptr;
    PAVISTREAM bigStream = nullptr, codedStream = nullptr;
    if (!name || c.frames.empty() || !hic || AVIFileOpenA(&big, name, OF_READ | OF_SHARE_DENY_WRITE, nullptr) ||
        AVIFileGetStream(big, &bigStream, streamtypeVIDEO, 0) ||
        AVIFileOpenA(&coded, "C:\\coded.avi", OF_READ | OF_SHARE_DENY_WRITE, nullptr) ||
        AVIFileGetStream(coded, &codedStream, streamtypeVIDEO, 0))
        return;
    PGETFRAME g = AVIStreamGetFrameOpen(codedStream, nullptr);
    if (!g)
        return;
    std::vector<uint8_t> frame(kFrameBytes), source(64 * kFrameBytes, 1);
    // Shared by `read` and `copy`: each call handles one frame and steps on, so repeated calls
    // walk through the file and wrap after frame 999 instead of hitting one frame again and again.
    int next = 0;
    auto read = [&] {
        AVIStreamRead(bigStream, next, 1, frame.data(), LONG(frame.size()), nullptr, nullptr);
        next = (next + 1) % kFrames;
    };
    auto copy = [&] {
        std::memcpy(frame.data(), source.data() + (next % 64) * kFrameBytes, kFrameBytes);
        next = (next + 1) % kFrames;
        benchmark::DoNotOptimize(frame.data());
    };
    BITMAPINFOHEADER in = *reinterpret_cast<const BITMAPINFOHEADER*>(c.format.data());
    BITMAPINFOHEADER out = Rgb(160, 120);
    std::vector<uint8_t> rgb(out.biSizeImage);
    ICDecompressBegin(hic, &in, &out);
    // The same scheme for the codec pair: `getFrame` and `direct` both advance this index through
    // the 200 coded frames.
    int coded_ = 0;
    auto getFrame = [&] {
        benchmark::DoNotOptimize(AVIStreamGetFrame(g, coded_));
        coded_ = (coded_ + 1) % kCodedFrames;
    };
    auto direct = [&] {
        const auto& f = c.frames[size_t(coded_)];
        in.biSizeImage = DWORD(f.size());
        ICDecompress(hic, 0, &in, const_cast<uint8_t*>(f.data()), &out, rgb.data());
        benchmark::DoNotOptimize(rgb.data());
        coded_ = (coded_ + 1) % kCodedFrames;
    };
    std::vector<double> r, m, gf, d;
    for (int round = 0; round < 9; ++round) {
        r.push_back(bench_kit::SecondsPerCall(read));
        m.push_back(bench_kit::SecondsPerCall(copy));
        gf.push_back(bench_kit::SecondsPerCall(getFrame));
        d.push_back(bench_kit::SecondsPerCall(direct));
    }
    const double mb = double(kFrameBytes) / 1e6;
    // Rates are megabytes per frame over seconds per frame, so the first ratio is copy time over
    // read time: 100 us against 200 us gives 0.50. The last figure is the extra time of GetFrame
    // over the codec alone: 105 us against 100 us gives 5.0%.
    std::printf("\nMedians of 9 alternating rounds, processor time:\n"
                "  AVI read / memcpy (MB/s): %.0f vs %.0f  ratio %.2f (goal over 0.50)\n"
                "  'vmra' GetFrame / codec directly (us per frame): %.2f vs %.2f  platform adds %.1f%% (goal under 5%%)\n",
                mb / bench_kit::Median(r), mb / bench_kit::Median(m), bench_kit::Median(m) / bench_kit::Median(r),
                bench_kit::Median(gf) * 1e6, bench_kit::Median(d) * 1e6,
                (bench_kit::Median(gf) / bench_kit::Median(d) - 1) * 100);
    ICDecompressEnd(hic);
    ICClose(hic);
    // The frame reader goes before the stream it reads, and each stream before its file.
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(codedStream);
    AVIFileRelease(coded);
    AVIStreamRelease(bigStream);
    AVIFileRelease(big);
}

BENCHMARK(BM_AviRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFrameVmra)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodecDirect)->Unit(benchmark::kMicrosecond);

// Keeps each run's bytes per second and frames per second for the ratios.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> bytes, frames;
    // A run enters only the map whose counter it carries: the file read and memcpy have byte
    // rates, the two codec benchmarks frame rates. The base class is still called, as it prints
    // the table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto b = run.counters.find("bytes_per_second");
            if (b != run.counters.end())
                bytes[run.benchmark_name()] = b->second;
            auto f = run.counters.find("frames/s");
            if (f != run.counters.end())
                frames[run.benchmark_name()] = f->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Runs whatever benchmarks were selected, and makes the two files itself if none of them has;
    // the root must therefore outlive it.
    PrintBesideAnchors();
    benchmark::Shutdown();
    bench_kit::RemoveLastingRoot();
    return 0;
}
