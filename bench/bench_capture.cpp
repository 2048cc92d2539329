// A minute of capture through the whole capture graph on the held clock: the source deck plays a
// tape of changing scenes into the simulated box, the box's capture device grabs and encodes each
// frame, scene detection looks at it, and the multiplexer and the file writer store it in an AVI.
// Beside it, in the same run, libavformat muxes the same frames (read back from the captured file)
// into an AVI of its own.
// Of the capture's processor time, the calls into the box's library (the box simulator, the port
// layer and the hardware library reading the frame, which a real box mostly does by itself) are
// the simulated hardware's: the capture driver counts them on the threads that make them. The
// graph's own work is the rest. Its floor is a plain loop on one thread doing what the graph must
// do with every frame: the capture device's encoding, the scene detector, the preview's decoding,
// colour conversion and the renderer's copy, and the multiplexer's AVI writes; what the graph does
// beyond it is hand-overs between its threads, samples and allocators, the clock, and the preview
// window's painting. The loop does that work on each frame right after grabbing it from the box
// as the device grabs it (the box opened and closed as the device does, a frame time apart, the
// stream format the same in every round: "YVU9"), so that the caches hold what they hold in the
// capture; those grabs, counted alone, are the same work as the box's part of the capture.
// Processor seconds, medians of 15 alternating rounds. This machine's speed changes from one
// moment to the next by as much as a half, which moved a ratio of two runs taken a second apart
// by as much: each round's ratio takes either side over the box's work in its own run. Goals: the
// graph's own work at most 1.5x its plain loop, and at most 2x libavformat's. The floors run on a
// thread started for them, as the graph's threads are started for each capture, so that where the
// system puts new threads (processors of unequal speed for the moment) falls alike on both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_kit.h"
#include "capdriver/CaptureDriver.h"
#include "capdriver/FrameEncoder.h"
#include "capture/CaptureGraph.h"
#include "capture/HardwareManager.h"
#include "devices/DeckCable.h"
#include "devices/SimDeck.h"
#include "media/SceneDetectFilter.h"
#include "model/AssetManager.h"
#include "model/Dib.h"
#include "objbase.h"
#include "plat/Clock.h"
#include "plat/MediaGraph.h"
#include "plat/PortIo.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "vfw.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kSeconds = 60;
// Fifteen rounds, and the goal read from the rounds' own ratios.
constexpr int kRounds = 15;

struct Machine {
    bench_kit::TempRoot root;
    ZandorApp app;
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AssetManager> assets;
    HardwareManager hardware;
    std::shared_ptr<devices::DeckCable> cable;
    CWnd parent;

    Machine() {
        // Twenty scenes of five seconds, pictures and brightness changing at each cut.
        {
            std::ofstream tape(root.path + "/tapes/bench.tape");
            tape << "[Tape]\nId=7\n";
            for (int i = 0; i < 20; ++i)
                tape << "[Scene]\nFrames=150\nPicture=" << (i % 2 ? "bars" : "checker") << "\nLuma=" << 40 + i * 8
                     << "\n";
        }
        std::ofstream(root.path + "/bench.ini", std::ios::trunc)
            << "[Ports]\nLPT1=box\nCOM1=deckcable\n[Box]\nPort=LPT1\n[Deck cable]\nType=1\n"
               "[Source deck]\nProtocol=LANC\nTape=bench\n[Record deck]\nProtocol=Infrared\nTape=blank\n"
               "CodeSet=Aldana 2\n";
        plat::ResetPortIo();
        plat::Clock::SetVirtual(true);
        plat::Clock::HoldRealTime(true);
        CoInitialize(nullptr);
        log = std::make_unique<MessageLog>(CString("C:\\bench.log"));
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        app.m_pHardwareManager = &hardware;
        ::CreateDirectoryA("C:\\Video", NULL);
        assets = std::make_unique<AssetManager>(CString("C:\\Work\\"));
        app.m_pAssetManager = assets.get();
        settings->SetCapturedVideoFile("C:\\Video\\tape.avi");
        settings->SetVideoStandard(1);
        // The box's stream in "YVU9" in every round: the driver's format when it opens the box by
        // itself, which the editor's hand-over (below) keeps from round to round.
        settings->SetCaptureOutStream(2);
        parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 320, 240), NULL, 0);
        cable = devices::DeckCable::OnBench("COM1");
    }

    // The source deck plays from the tape's start into the box's video input.
    void Play() {
        cable->Advance();  // wires the box on the bench to the cable
        auto guard = cable->Lock();
        const uint64_t now = plat::Clock::PeekMs();
        devices::SimDeck* deck = cable->Deck(0);
        deck->LoadTape(deck->GetTape(), 0, now);
        deck->Command(2, now);
    }
};

// Processor seconds of a minute captured into `file`, and of them those the calls into the box's
// library took (`box`); 0 when the capture did not get through it.
double Capture(Machine& m, const char* file, long* frames, double* box) {
    m.Play();
    const double start = bench_kit::ProcessSeconds(), boxStart = capdriver::CaptureDriver::BoxSeconds();
    const CRect preview(0, 0, 160, 120);
    long captured = 0, dropped = 0;
    {
        CaptureGraph graph(file, -1, &m.parent, &preview, 85, TRUE);
        if (!graph.IsBuilt() || !graph.SetCaptureMode(TRUE) || !graph.Run())
            return 0;
        // The capture device moves the held clock to each frame's time itself; this thread only
        // looks at the counts and collects the new scenes, as the capture engine does (every 100 ms),
        // here at most every 20 ms and sooner near the end (half the time the frames still due
        // took so far), so that the capture runs little past its frames. The bound on real time
        // guards against a hang.
        const auto began = std::chrono::steady_clock::now();
        auto pause = std::chrono::milliseconds(5);
        while (captured + dropped < kSeconds * 30 && std::chrono::steady_clock::now() - began < std::chrono::minutes(5)) {
            std::this_thread::sleep_for(pause);
            graph.GetFrameCounts(&captured, &dropped);
            while (graph.HandleEvent()) {
            }
            const long done = captured + dropped, left = kSeconds * 30 - done;
            const auto spent = std::chrono::steady_clock::now() - began;
            if (done > 0 && left > 0)
                pause = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(spent * left / done / 2),
                                   std::chrono::milliseconds(1), std::chrono::milliseconds(20));
        }
        graph.Stop();
        graph.GetFrameCounts(&captured, &dropped);
    }
    *frames = captured;
    *box = capdriver::CaptureDriver::BoxSeconds() - boxStart;
    return captured + dropped >= kSeconds * 30 ? bench_kit::ProcessSeconds() - start : 0;
}

// Processor seconds of the plain loop and of its parts (0 when a part refused).
struct PlainSeconds {
    double total = 0, encoding = 0, scenes = 0, preview = 0, writes = 0;
};

// The two floors of a round, on one thread started for them.
struct Floors {
    double grabs = 0;  // the box's part: the calls into its library
    PlainSeconds plain;
};

// The capture device's grabs alone, with the graph's work on every frame done in a plain loop
// right after the frame's grab, as the device encodes a frame right after reading it, so that the
// caches hold what they hold during the capture (the box's simulation between two frames goes
// through far more memory than the caches keep).
// The grabs: the same frames read from the box as the device reads them, into one picture kept
// from frame to frame as the device keeps its own; the box is opened and closed as the device
// opens it when the graph is built and closes it when the graph goes, and each frame is grabbed
// at the moment the device grabs it (the graph's frame time apart), so that the deck and the box
// simulate the same stretch of tape as during the capture. Their figure is the processor time of
// the calls into the box's library, measured as the capture's own share of it is.
// The plain loop: the device's encoding and frame number, the scene detector, the preview's
// decoding, its conversion (24-bit rows to 24-bit rows: a copy) and the renderer's hash and copy,
// and the frame written into an AVI file; its figure is this thread's processor time in that
// work, opening and closing its encoder, decoder and file included.
Floors GrabsAndPlainLoop(Machine& m, size_t frames, DWORD fourcc, const char* file) {
    m.Play();
    const double boxStart = capdriver::CaptureDriver::BoxSeconds();
    auto owned = std::make_unique<capdriver::CaptureDriver>();
    capdriver::CaptureDriver& driver = *owned;
    if (!driver.Load())
        return {};
    // Opened as the capture device opens it: handed over by the editor (as the graph's capture
    // wrapper does, so that the driver keeps the stream format of the settings), with the
    // driver's standard, format and port.
    m.settings->SetOpenFromZandor();
    const int standard = driver.ReadSetting(1), format = driver.ReadSetting(2), port = driver.ReadSetting(3);
    const uint16_t base = port >= 0 && port < 4 ? plat::ParallelPortAddress("LPT" + std::to_string(port + 1)) : 0;
    if (!base || driver.Create(standard, format) != 1 || driver.SetPort(base, port) != 1 || driver.Open() != 1)
        return {};

    PlainSeconds parts;
    double mark = bench_kit::ThreadSeconds();
    const auto lap = [&mark](double& part) {
        const double now = bench_kit::ThreadSeconds();
        part += now - mark;
        mark = now;
    };
    capdriver::FrameEncoder encoder;
    BITMAPINFOHEADER coded = capdriver::SampleHeader(fourcc);
    BITMAPINFOHEADER rgb = coded;
    rgb.biBitCount = 24;
    rgb.biCompression = BI_RGB;
    rgb.biSizeImage = 160 * 120 * 3;
    HIC decoder = ICLocate(ICTYPE_VIDEO, fourcc, &coded, &rgb, ICMODE_DECOMPRESS);
    HRESULT hr = S_OK;
    auto* detector = new SceneDetectFilter(nullptr, &hr);
    detector->NonDelegatingAddRef();
    CMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetFormatType(&FORMAT_VideoInfo);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    *info = VIDEOINFOHEADER{};
    info->bmiHeader = coded;
    info->AvgTimePerFrame = 333667;
    PAVIFILE avi = nullptr;
    PAVISTREAM stream = nullptr;
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    si.fccHandler = fourcc;
    si.dwScale = 333667;
    si.dwRate = 10000000;
    si.dwSuggestedBufferSize = coded.biSizeImage;
    si.rcFrame = {0, 0, 160, 120};
    bool ok = encoder.Open() && decoder && ICDecompressBegin(decoder, &coded, &rgb) == ICERR_OK &&
              SUCCEEDED(hr) && detector->CheckInputType(&type) == S_OK && detector->Start() == S_OK &&
              AVIFileOpenA(&avi, file, OF_CREATE | OF_WRITE, nullptr) == AVIERR_OK &&
              AVIFileCreateStreamA(avi, &stream, &si) == AVIERR_OK &&
              AVIStreamSetFormat(stream, 0, &coded, sizeof coded) == AVIERR_OK;
    std::vector<uint8_t> picture, frame, decoded(rgb.biSizeImage), converted(rgb.biSizeImage), shown;
    uint64_t hashes = 0;
    double opening = 0, closing = 0, grabbing = 0;  // grabbing: the driver counts the box's part
    lap(opening);

    const uint64_t period = uint64_t(capdriver::SampleTime(standard));
    const uint64_t began = plat::Clock::PeekMs();
    for (size_t n = 0; ok && n < frames; ++n) {
        const uint64_t due = began + (n * period + 9999) / 10000, now = plat::Clock::PeekMs();
        if (due > now)
            plat::Clock::Advance(due - now);
        if (driver.Command(14, 1) != 1 || driver.ReadFrame(160, 120, 1, 0, picture) != 1)
            break;
        lap(grabbing);
        ok = encoder.Encode(fourcc, picture.data(), frame);
        const uint8_t number[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        frame.insert(frame.end(), number, number + 4);
        lap(parts.encoding);
        BITMAPINFO header{};
        header.bmiHeader = coded;
        Dib scenePicture(&header, frame.data());
        detector->ProcessFrame(scenePicture, DWORD(n * 1001 / 30));
        lap(parts.scenes);
        coded.biSizeImage = DWORD(frame.size());
        ok = ok && LONG(ICDecompress(decoder, 0, &coded, frame.data(), &rgb, decoded.data())) >= 0;
        for (int row = 0; row < 120; ++row)
            std::memcpy(converted.data() + row * 480, decoded.data() + row * 480, 480);
        hashes ^= plat::dshow::HashBytes(converted.data(), converted.size());
        shown.assign(converted.begin(), converted.end());
        lap(parts.preview);
        ok = ok && AVIStreamWrite(stream, LONG(n), 1, frame.data(), LONG(frame.size()), AVIIF_KEYFRAME, nullptr,
                                  nullptr) == AVIERR_OK;
        lap(parts.writes);
    }
    if (stream)
        AVIStreamRelease(stream);
    if (avi)
        AVIFileRelease(avi);
    if (decoder) {
        ICDecompressEnd(decoder);
        ICClose(decoder);
    }
    detector->NonDelegatingRelease();
    lap(closing);
    benchmark::DoNotOptimize(hashes);
    driver.Close();
    driver.Destroy();
    owned.reset();
    if (!ok)
        return {};
    parts.total = opening + parts.encoding + parts.scenes + parts.preview + parts.writes + closing;
    return {capdriver::CaptureDriver::BoxSeconds() - boxStart, parts};
}

// The video packets of an AVI file and its stream's parameters, read with libavformat.
struct Packets {
    AVCodecParameters* parameters = nullptr;
    AVRational timeBase{1, 30};
    std::vector<AVPacket*> packets;
    ~Packets() {
        for (AVPacket* p : packets)
            av_packet_free(&p);
        avcodec_parameters_free(&parameters);
    }
    bool Read(const std::string& path) {
        AVFormatContext* in = nullptr;
        if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0)
            return false;
        // The codec is the box's own, unknown to libavformat: the AVI headers tell all the muxer needs.
        bool ok = in->nb_streams > 0;
        if (ok) {
            parameters = avcodec_parameters_alloc();
            avcodec_parameters_copy(parameters, in->streams[0]->codecpar);
            timeBase = in->streams[0]->time_base;
            for (AVPacket* p = av_packet_alloc(); av_read_frame(in, p) >= 0; p = av_packet_alloc()) {
                if (p->stream_index == 0)
                    packets.push_back(p);
                else
                    av_packet_free(&p);
            }
        }
        avformat_close_input(&in);
        return ok && !packets.empty();
    }
};

// Processor seconds of libavformat muxing the packets into an AVI file; 0 when it refused.
double MuxWithLibavformat(const Packets& source, const std::string& path) {
    const double start = bench_kit::ProcessSeconds();
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0)
        return 0;
    AVStream* stream = avformat_new_stream(out, nullptr);
    avcodec_parameters_copy(stream->codecpar, source.parameters);
    stream->time_base = source.timeBase;
    out->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    bool ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    for (size_t i = 0; ok && i < source.packets.size(); ++i) {
        av_packet_ref(packet, source.packets[i]);
        packet->stream_index = 0;
        av_packet_rescale_ts(packet, source.timeBase, stream->time_base);
        ok = av_interleaved_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (ok)
        ok = av_write_trailer(out) >= 0;
    if (out->pb)
        avio_closep(&out->pb);
    avformat_free_context(out);
    return ok ? bench_kit::ProcessSeconds() - start : 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Machine machine;
    const std::string captured = machine.root.path + "/drive_c/Video/minute.avi";
    const std::string anchorFile = machine.root.path + "/drive_c/Video/anchor.avi";
    std::vector<double> whole, box, grabs, own, anchor, plain, encoding, scenes, preview, writes;
    long frames = 0;
    std::vector<double> ratio;  // each round's own work over the same round's plain loop
    capdriver::CaptureDriver::CountBoxTime(true);
    for (int round = 0; round < kRounds; ++round) {
        double boxPart = 0;
        const double seconds = Capture(machine, "C:\\Video\\minute.avi", &frames, &boxPart);
        if (seconds <= 0) {
            std::fprintf(stderr, "the capture did not get through a minute\n");
            return 1;
        }
        whole.push_back(seconds);
        box.push_back(boxPart);
        own.push_back(std::max(0.0, seconds - boxPart));
        Packets packets;
        if (!packets.Read(captured)) {
            std::fprintf(stderr, "libavformat cannot read the captured file\n");
            return 1;
        }
        const double muxing = MuxWithLibavformat(packets, anchorFile);
        if (muxing <= 0) {
            std::fprintf(stderr, "libavformat refused to mux the captured frames\n");
            return 1;
        }
        anchor.push_back(muxing);
        const Floors floors = bench_kit::OnANewThread([&] {
            return GrabsAndPlainLoop(machine, packets.packets.size(), packets.parameters->codec_tag,
                                     "C:\\Video\\plain.avi");
        });
        const PlainSeconds& parts = floors.plain;
        if (boxPart <= 0 || floors.grabs <= 0 || parts.total <= 0) {
            std::fprintf(stderr, "the box, or the plain loop's encoder, scene detector, decoder or AVI file, refused\n");
            return 1;
        }
        grabs.push_back(floors.grabs);
        plain.push_back(parts.total);
        // The capture and the floors run one after the other, and this machine's speed changes
        // from one moment to the next by as much as a half: each side is taken relative to the
        // box's work in its own run (the same grabs in both), so that the change cancels.
        ratio.push_back((own.back() / boxPart) / (parts.total / floors.grabs));
        encoding.push_back(parts.encoding);
        scenes.push_back(parts.scenes);
        preview.push_back(parts.preview);
        writes.push_back(parts.writes);
        if (round == 0)
            std::printf("captured %ld frames of %d; libavformat read %zu packets back\n", frames, kSeconds * 30,
                        packets.packets.size());
        std::printf("round %2d: whole %.3f, box %.3f, own work %.3f; grabs alone %.3f, plain loop %.3f; paired ratio %.2f\n",
                    round + 1, seconds, boxPart, own.back(), floors.grabs, parts.total, ratio.back());
    }
    const double capture = bench_kit::Median(whole), inCapture = bench_kit::Median(box);
    const double floor = bench_kit::Median(grabs);
    const double system = bench_kit::Median(own), lib = bench_kit::Median(anchor);
    const double loop = bench_kit::Median(plain), paired = bench_kit::Median(ratio);
    std::printf("\nA minute of capture (box, capture device, scene detection, multiplexer, file) on the held clock,\n"
                "beside libavformat muxing the same frames into an AVI (processor seconds, medians of %d\n"
                "alternating rounds):\n"
                "  whole capture                                                      %.3f\n"
                "  of it the simulated hardware (box, port, library's frame read)     %.3f\n"
                "  the same grabs alone                                               %.3f\n"
                "  the graph's own work (whole less the hardware, round by round)     %.3f\n"
                "  its floor: the same per-frame work in a plain loop                 %.3f\n"
                "    (no threads, samples or painting) of which: the device's encoding %.3f,\n"
                "    scene detection %.3f, the preview's decoding, conversion and renderer's copy\n"
                "    %.3f, AVI writes %.3f\n"
                "  libavformat                                                        %.4f\n"
                "Ratio of the graph's own work to libavformat %.1f (goal: at most 2); of the whole capture %.1f\n"
                "The graph's own work is %.2fx its plain loop (goal: at most 1.5; the median of the rounds' ratios, each\n"
                "side over the box's work in its run; the ratio of the medians %.2fx); the plain loop is %.1fx libavformat\n",
                kRounds, capture, inCapture, floor, system, loop, bench_kit::Median(encoding), bench_kit::Median(scenes),
                bench_kit::Median(preview), bench_kit::Median(writes), lib, lib > 0 ? system / lib : 0.0,
                lib > 0 ? capture / lib : 0.0,
                paired, loop > 0 ? system / loop : 0.0, lib > 0 ? loop / lib : 0.0);
    benchmark::Shutdown();
    return 0;
}
