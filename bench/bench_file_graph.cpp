// Making a movie into an AVI file: one minute of 720 by 480 pictures at 15 frames a second, two
// stills joined by a two-second dissolve and a title over them, through the movie's own graph,
// the time resampler, the RGB555 compressor, the AVI multiplexer and the file writer. Beside it,
// libswscale and libavcodec doing the same job's picture work: each frame converted to RGB555 and
// handed to the raw-video encoder, the packets written to a file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "../editor/media/tests/file_graph_kit.h"
#include "bench_kit.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "media/ETimeResampler.h"
#include "media/FileGraph.h"
#include "media/PlaybackGraph.h"
#include "media/PlayerWnd.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "model/MovieFormat.h"
#include "model/Timecode.h"
#include "objbase.h"
#include "plat/Display.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

constexpr int kWidth = 720, kHeight = 480, kRate = 15, kSeconds = 60;

Timecode Seconds(double s) { return Timecode(int(s * 30 + 0.5)); }

RefPtr<Dib> Picture(int bits, int seed) {
    RefPtr<Dib> dib(new Dib(kWidth, kHeight, bits));
    BYTE* p = dib->GetBits();
    for (DWORD i = 0; i < dib->ImageSize(); i++)
        p[i] = BYTE(i * 7 + seed * 31 + (i >> 11));
    return dib;
}

RefPtr<ClipList> Movie() {
    RefPtr<ClipList> list(new ClipList());
    auto clip = [&](Asset* asset, int track, double start, double length) {
        RefPtr<Clip> c(new Clip(asset, Seconds(start), track));
        c->SetDuration(Seconds(length));
        list->AddTail(c);
    };
    clip(GraphicAsset::GraphicAssetOfDib(Picture(24, 1)), 0, 0, 31);
    clip(Transition::TransitionOfType(Transition::typeDissolve, 0), 0, 29, 2);
    clip(GraphicAsset::GraphicAssetOfDib(Picture(24, 2)), 0, 29, 31);
    RefPtr<Dib> title(new Dib(kWidth, kHeight, 32));
    title->Set(0);
    CRect box(100, 100, 400, 200);
    title->Set(0xFFFFFFFF, &box);
    clip(GraphicAsset::GraphicAssetOfDib(title), 1, 10, 20);
    list->LinkClips();
    return list;
}

struct Machine {
    bench_kit::TempRoot root;
    ZandorApp app;
    ResourceLibraries libraries;
    std::unique_ptr<Settings> settings;
    Machine() {
        plat::display::Configure(1024, 768, 32);
        CoInitialize(nullptr);
        Timecode::SetFramesPerSample(2);
        Timecode::SetVideoStandard(0);
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        app.m_pResourceLibraries = &libraries;
        CreateDirectoryA("C:\\out", nullptr);
    }
};

void BM_MovieToAvi(benchmark::State& state) {
    static Machine machine;
    RefPtr<ClipList> list = Movie();
    MovieFormat format = mediatest::FileFormat(kWidth, kHeight, kRate, "RGB555");
    format.m_bEnableAudio = FALSE;
    LONGLONG bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FileGraph::DeleteOldOutput(format);
        state.ResumeTiming();
        auto player = std::make_unique<PlayerWnd>(WS_CHILD, 0, CRect(0, 0, 160, 120), nullptr);
        player->GetMovieFormat() = format;
        player->SetClipList(list);
        if (!player->Build()) {
            state.SkipWithError("the movie's graph was not built");
            return;
        }
        mediatest::LoadForFile(*player);
        // The preview's sound chain is taken out: this movie has none.
        EFilter sound = mediatest::Source(*player, "AudioMixer");
        if (!sound.IsEmpty())
            mediatest::Unrender(*player, sound);
        EFilter feeder = mediatest::Unrender(*player, mediatest::Source(*player, "Keyer"));
        ETimeResampler resampler;
        resampler.Create(player->GetGraphBuilder());
        resampler.SetSampleDuration(PlaybackGraph::GetSampleDuration(kRate, 1));
        feeder.Connect(resampler, 0, 0, FALSE);
        FileGraph file;
        if (!file.Build(player->GetGraphBuilder(), format, &resampler, nullptr)) {
            state.SkipWithError("the file graph was not built");
            return;
        }
        player->QuartzWnd::SetMode(QuartzWnd::modeFile);
        for (EFilter* source : player->GetSources())
            source->InitialSeek();
        player->QuartzWnd::Play();
        while (player->IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        bytes = file.GetBytePosition();
        player->QuartzWnd::Stop();
        file.Release();
    }
    state.counters["movie_s_per_s"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB_written"] = double(bytes) / 1e6;
}
BENCHMARK(BM_MovieToAvi)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The library's figure: the same number of 720 by 480 pictures (the stills mixed through the
// dissolve by hand) converted to RGB555 by libswscale and encoded by libavcodec's raw-video
// encoder, the packets written to a file.
void BM_LibavcodecRgb555(benchmark::State& state) {
    static Machine machine;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = kWidth;
    context->height = kHeight;
    context->pix_fmt = AV_PIX_FMT_RGB555LE;
    context->time_base = AVRational{66, 1000};
    if (avcodec_open2(context, codec, nullptr) < 0) {
        state.SkipWithError("no raw-video encoder");
        return;
    }
    SwsContext* scale = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, AV_PIX_FMT_RGB555LE,
                                       SWS_POINT, nullptr, nullptr, nullptr);
    RefPtr<Dib> a = Picture(24, 1), b = Picture(24, 2);
    std::vector<BYTE> mixed(a->ImageSize());
    AVFrame* frame = av_frame_alloc();
    frame->width = kWidth;
    frame->height = kHeight;
    frame->format = AV_PIX_FMT_RGB555LE;
    av_frame_get_buffer(frame, 32);
    AVPacket* packet = av_packet_alloc();
    const int frames = int(kSeconds * 1000 / 66);
    const std::string path = machine.root.path + "/drive_c/out/libav.raw";
    for (auto _ : state) {
        FILE* out = std::fopen(path.c_str(), "wb");
        for (int n = 0; n < frames; n++) {
            const double t = n * 0.066;
            const BYTE* source = t < 30 ? a->GetBits() : b->GetBits();
            if (t >= 29 && t < 31) {  // the dissolve, as a plain blend
                const int w = int((t - 29) / 2 * 256);
                for (size_t i = 0; i < mixed.size(); i++)
                    mixed[i] = BYTE((a->GetBits()[i] * (256 - w) + b->GetBits()[i] * w) >> 8);
                source = mixed.data();
            }
            const uint8_t* planes[1] = {source + (kHeight - 1) * kWidth * 3};
            const int strides[1] = {-kWidth * 3};
            av_frame_make_writable(frame);
            sws_scale(scale, planes, strides, 0, kHeight, frame->data, frame->linesize);
            frame->pts = n;
            avcodec_send_frame(context, frame);
            while (avcodec_receive_packet(context, packet) == 0) {
                std::fwrite(packet->data, 1, size_t(packet->size), out);
                av_packet_unref(packet);
            }
        }
        std::fclose(out);
    }
    state.counters["movie_s_per_s"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scale);
    avcodec_free_context(&context);
}
BENCHMARK(BM_LibavcodecRgb555)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
