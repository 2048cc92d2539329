// Scene detection per 160x120 frame: the signature and the decision, from a raw 'vmra' frame (its
// samples) and from a decoded 24-bit picture (cells of 8 by 8 pixels), beside libswscale reducing
// the same picture to 20x15 grey with its area filter, in 7 alternating rounds. Then frames per
// second of a whole captured file of each kind through the detector, the decoded one beside
// libavformat and libavfilter's scene detection (scdet) reading the same file.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "capture/AviSceneDetect.h"
#include "capture/SceneDetect.h"
#include "content/MediaFile.h"
#include "kavlo/AviFixture.h"
#include "model/Dib.h"
#include "shell/ZandorApp.h"

namespace {

// A row is 160 * 3 = 480 bytes, already a multiple of 4, so the tightly packed pictures below need
// no row padding to serve as 24-bit bitmaps. Another width would need padded rows wherever a
// picture is used as a bitmap.
constexpr int kW = 160, kH = 120;

// Pictures that change a little from frame to frame, with a cut every 40 frames.
std::vector<uint8_t> Picture(int frame) {
    std::vector<uint8_t> bits(size_t(kW) * kH * 3);
    // Integer division holds the scene for 40 frames: 0 to 39 give scene 0, 40 gives scene 1. The
    // 600 frames of a whole file thus hold 15 scenes with 14 changes between them.
    const int scene = frame / 40;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &bits[(size_t(y) * kW + x) * 3];
            // The casts wrap modulo 256. Within a scene only this byte moves, by 1 a frame; into a
            // new scene it jumps by 71, the second byte by 40 and the third by 90.
            p[0] = uint8_t(x * 3 + scene * 70 + frame);
            p[1] = uint8_t(y * 2 + scene * 40);
            p[2] = uint8_t((x ^ y) + scene * 90);
        }
    return bits;
}

// A raw frame: 120 coded rows of 105 bytes with samples in their marker slots.
std::vector<uint8_t> RawFrame(int frame) {
    std::vector<uint8_t> raw(Dib::VmraImageSize);
    // Every byte moves by 7 from one frame to the next and by 57 where a new scene begins, modulo
    // 256.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 31 + frame * 7 + (frame / 40) * 50);
    return raw;
}

// The member order matters: the constructor hands both info and bits to frame, so they must be
// declared, and thereby initialised, before it.
struct Decoded {
    std::vector<uint8_t> bits = Picture(7);
    BITMAPINFO info{};
    Dib frame;
    // The comma expression fills in the header before its address reaches Dib. An image size of 0
    // is allowed for BI_RGB, where it follows from the dimensions.
    Decoded() : frame((info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, &info), bits.data()) {}
};

void DecodedFrame(SceneDetect& detect, Dib& frame) {
    detect.ComputeSignature(&frame, detect.GetRing());
    // Handing the result to DoNotOptimize keeps the compiler from dropping the decision as unused
    // work.
    benchmark::DoNotOptimize(detect.Difference(0));
}

// The detector must have had UseFullHeightSamples called first, as both callers do once, outside
// the timed part.
void RawSamples(SceneDetect& detect, const std::vector<uint8_t>& raw) {
    detect.ExtractFullHeightSamples(raw.data(), detect.GetRing());
    benchmark::DoNotOptimize(detect.Difference(0));
}

// Owns the scaling context and frees it, so an instance is kept for a whole run and not copied.
// Building it once also keeps the setup out of the timings.
struct Area {
    // 160 / 20 and 120 / 15 are both 8, so an output pixel covers the same 8 by 8 block as a cell
    // of the detector's signature.
    SwsContext* ctx = sws_getContext(kW, kH, AV_PIX_FMT_BGR24, 20, 15, AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr);
    std::vector<uint8_t> out = std::vector<uint8_t>(20 * 15);
    ~Area() { sws_freeContext(ctx); }
    void Scale(const std::vector<uint8_t>& in) {
        const uint8_t* src[1] = {in.data()};
        uint8_t* dst[1] = {out.data()};
        int srcStride[1] = {kW * 3}, dstStride[1] = {20};
        sws_scale(ctx, src, srcStride, 0, kH, dst, dstStride);
        benchmark::DoNotOptimize(out.data());
    }
};

void BM_SignatureDecoded24(benchmark::State& state) {
    Decoded d;
    SceneDetect detect;
    for (auto _ : state)
        DecodedFrame(detect, d.frame);
    // The rate multiplies the 1 by the iterations and divides by the time: at 2 us an iteration it
    // shows 500,000 frames/s.
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SignatureRawVmra(benchmark::State& state) {
    const std::vector<uint8_t> raw = RawFrame(3);
    SceneDetect detect;
    detect.UseFullHeightSamples();
    for (auto _ : state)
        RawSamples(detect, raw);
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SwscaleAreaToGrey20x15(benchmark::State& state) {
    const std::vector<uint8_t> picture = Picture(7);
    Area area;
    for (auto _ : state)
        area.Scale(picture);
    state.counters["frames/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_SignatureDecoded24);
BENCHMARK(BM_SignatureRawVmra);
BENCHMARK(BM_SwscaleAreaToGrey20x15);

void Rounds() {
    Decoded d;
    const std::vector<uint8_t> picture = Picture(7), raw = RawFrame(3);
    // Two detectors, since the switch to full-height samples on one must not touch the one that
    // takes decoded pictures.
    SceneDetect decoded, samples;
    samples.UseFullHeightSamples();
    Area area;
    std::vector<double> own, rawOwn, sws;
    // Taking the three in turn within a round spreads a drift in the machine's speed over all of
    // them, and the medians drop single outliers.
    for (int round = 0; round < 7; ++round) {
        own.push_back(bench_kit::SecondsPerCall([&] { DecodedFrame(decoded, d.frame); }));
        sws.push_back(bench_kit::SecondsPerCall([&] { area.Scale(picture); }));
        rawOwn.push_back(bench_kit::SecondsPerCall([&] { RawSamples(samples, raw); }));
    }
    const double o = bench_kit::Median(own), r = bench_kit::Median(rawOwn), s = bench_kit::Median(sws);
    std::printf("\nSignature and decision per 160x120 frame, processor time (medians of 7 alternating rounds):\n");
    std::printf("  decoded 24-bit  %8.3f us   raw 'vmra'  %8.3f us   libswscale area to 20x15 grey  %8.3f us\n",
                o * 1e6, r * 1e6, s * 1e6);
    // With 3 us against 2 us the first ratio is 1.5, just within the goal. The goal is only
    // printed; missing it does not change the exit code.
    std::printf("  decoded / libswscale = %.2f (goal at most 1.5), raw / libswscale = %.2f\n", o / s, r / s);
}

// The same file read by libavformat, decoded by libavcodec and passed through libavfilter's scene
// detection on one thread: the frames it passed and the scene changes it marked; -1 frames on
// failure.
struct ScdetRun {
    int frames = -1;
    int cuts = 0;
};

ScdetRun Scdet(const std::string& path) {
    ScdetRun run;
    // What the cleanup needs is declared ahead of the first goto, because C++ forbids jumping past
    // an initialised variable into its scope. The block around the graph setup keeps base and args
    // out of the way for the same reason.
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    const AVCodec* codec = nullptr;
    AVFilterContext *source = nullptr, *detect = nullptr, *sink = nullptr;
    int stream = -1;
    // Captures by reference, so it sees the sink created later; call it only once the graph is
    // configured. It takes frames until the sink has none ready, and unreferences each so that out
    // can be filled again.
    auto drain = [&] {
        while (av_buffersink_get_frame(sink, out) >= 0) {
            ++run.frames;
            // scdet attaches this entry only to frames it takes for a scene change, so its
            // presence is the mark.
            if (av_dict_get(out->metadata, "lavfi.scd.time", nullptr, 0))
                ++run.cuts;
            av_frame_unref(out);
        }
    };
    // The order counts: the streams are probed after opening and chosen after probing. Given
    // &codec, av_find_best_stream also fails when no decoder exists, so codec is set from here on.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0 ||
        (stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) < 0)
        goto done;
    decoder = avcodec_alloc_context3(codec);
    // Must be set before avcodec_open2, which sets up the decoder's threading.
    decoder->thread_count = 1;
    if (avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0 || avcodec_open2(decoder, codec, nullptr) < 0)
        goto done;
    {
        // Has to come before the first filter is added to the graph.
        graph->nb_threads = 1;
        const AVRational base = format->streams[stream]->time_base;
        // The buffer source must be told what the decoder will deliver, such as
        // video_size=160x120; it accepts the pixel format as a number.
        const std::string args = "video_size=" + std::to_string(decoder->width) + "x" + std::to_string(decoder->height) +
                                 ":pix_fmt=" + std::to_string(decoder->pix_fmt) + ":time_base=" + std::to_string(base.num) +
                                 "/" + std::to_string(base.den) + ":pixel_aspect=1/1";
        if (avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr, graph) < 0 ||
            avfilter_graph_create_filter(&detect, avfilter_get_by_name("scdet"), "scdet", nullptr, nullptr, graph) < 0 ||
            avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) < 0 ||
            avfilter_link(source, 0, detect, 0) < 0 || avfilter_link(detect, 0, sink, 0) < 0 ||
            avfilter_graph_config(graph, nullptr) < 0)
            goto done;
        // scdet reads the decoder's 24-bit pictures as they are, no conversion between
        if (graph->nb_filters != 3)
            std::printf("  (libavfilter put a conversion before scdet)\n");
    }
    // Counting starts only once everything is set up, so an earlier jump to done leaves the -1
    // that reports failure.
    run.frames = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
            while (avcodec_receive_frame(decoder, frame) >= 0) {
                if (av_buffersrc_add_frame(source, frame) < 0)
                    run.frames = -1;
                // Draining after each frame keeps pictures from piling up in the sink.
                drain();
            }
        av_packet_unref(packet);
    }
    // A null frame marks the end of the stream, so the filters pass on what they still hold.
    if (av_buffersrc_add_frame(source, nullptr) >= 0)
        drain();
// Reached on success and failure alike: these calls accept pointers that are still null. Freeing
// the graph also frees its three filters.
done:
    av_frame_free(&out);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avfilter_graph_free(&graph);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return run;
}

// A whole captured file of 600 frames through AviSceneDetect: frames per second. The decoded one
// beside scdet over the same file, in 7 alternating rounds of processor time.
void WholeFiles() {
    bench_kit::TempRoot root;
    ZandorApp app;
    AVIFileInit();
    av_log_set_level(AV_LOG_ERROR);
    // The same file under two names: this host path for writing and for libavformat, C:\bench.avi
    // for the detector.
    const std::string path = root.path + "/drive_c/bench.avi";
    for (bool raw : {false, true}) {
        kavlo::test::AviFixtureStream video;
        video.rate = 15;
        if (raw) {
            video.handler = Dib::FormatVmra;
            video.format = kavlo::test::BitmapFormat(kW, kH, 24, Dib::FormatVmra, Dib::VmraImageSize);
        } else {
            video.format = kavlo::test::BitmapFormat(kW, kH, 24, BI_RGB);
        }
        for (int i = 0; i < 600; ++i)
            video.chunks.push_back(raw ? RawFrame(i) : Picture(i));
        const std::vector<uint8_t> bytes = kavlo::test::MakeAvi({video});
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it. The raw pass overwrites the decoded one's file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        int frames = 0, cuts = 0;
        // Each run overwrites frames and cuts, so the printed counts are those of the last run,
        // not sums.
        auto own = [&] {
            AviSceneDetect detect("C:\\bench.avi");
            detect.Run(NULL);
            frames = detect.GetCount();
            cuts = static_cast<int>(detect.GetCuts().GetSize());
            MediaFile::CloseShared();
        };
        if (raw) {
            // The raw file is timed in a single run without warm-up or rounds, so its figure is
            // less steady than the medians below.
            const double start = bench_kit::ThreadSeconds();
            own();
            const double spent = bench_kit::ThreadSeconds() - start;
            std::printf("  whole file, raw 'vmra': %d frames, %d cuts, %.0f frames/s\n", frames, cuts, frames / spent);
            continue;
        }
        ScdetRun scdet;
        std::vector<double> ownSeconds, scdetSeconds;
        own();  // warm-up
        Scdet(path);
        for (int round = 0; round < 7; ++round) {
            double start = bench_kit::ThreadSeconds();
            own();
            ownSeconds.push_back(bench_kit::ThreadSeconds() - start);
            start = bench_kit::ThreadSeconds();
            scdet = Scdet(path);
            scdetSeconds.push_back(bench_kit::ThreadSeconds() - start);
        }
        const double o = bench_kit::Median(ownSeconds), s = bench_kit::Median(scdetSeconds);
        std::printf("  whole file, decoded 24-bit: %d frames, %d cuts, %.0f frames/s\n", frames, cuts, frames / o);
        // A frame count of -1 for scdet means that its setup failed, and the ratio then says
        // nothing.
        std::printf("  whole file, decoded 24-bit, processor ms (medians of 7 alternating rounds): %.2f vs libavfilter "
                    "scdet %.2f (%d frames, %d scene changes), ratio %.2f (goal at most 1.5)\n",
                    o * 1e3, s * 1e3, scdet.frames, scdet.cuts, o / s);
    }
    AVIFileExit();
}

}  // namespace

// Rounds and WholeFiles follow the registered benchmarks whatever filter was given on the command
// line.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Rounds();
    WholeFiles();
    return 0;
}
