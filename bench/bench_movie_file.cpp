// A long movie made into an AVI file as the file maker makes it (a player window of its own in the
// file-making mode): five minutes of 720 by 480 pictures at 15 frames a second in RGB555 with
// 22 kHz stereo sound, two stills joined by a dissolve, 3 GB, beside libavformat writing an AVI of
// the same pictures and sound chunks, byte for byte the same sizes, from memory. What each costs
// the system in the kernel: the file's writes, writing its pages out to the disk and letting them
// go, and the graph's own calls. Past its first gigabyte the file maker's file writes its pages
// out and lets them go as it goes, on its own threads; libavformat's file leaves that to the
// kernel's own threads and to the file's removal, which the process's system time does not count.
// So the figure is the kernel time of every processor (system, interrupts and soft interrupts,
// from /proc/stat) from the start of a write until its file is on the disk (fdatasync) and gone
// (removed, its pages with it): the same work on both sides, whichever thread does it. Beside it,
// the process's own system time for the writes alone. Rounds alternate, each writer starting with
// neither file on the disk, and so does which of the two goes first. The figure is the median of
// the rounds' ratios, each of two writes seconds apart (goal: at most 1.5): a round of either
// writer swings by up to a half from the one before, and the machine's spells fall on the two of
// a round more alike than on medians taken over the whole run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "../editor/media/tests/file_graph_kit.h"
#include "bench_kit.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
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
#include "vfw.h"

namespace {

constexpr int kWidth = 720, kHeight = 480, kRate = 15, kSeconds = 300, kRounds = 12;

double SystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
}

// Kernel seconds of every processor so far: system, interrupt and soft-interrupt time.
double MachineKernelSeconds() {
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0;
    if (FILE* stat = std::fopen("/proc/stat", "r")) {
        if (std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                        &softirq) != 7)
            system = irq = softirq = 0;
        std::fclose(stat);
    }
    return double(system + irq + softirq) / double(sysconf(_SC_CLK_TCK));
}

// A written file put on the disk and removed.
void SyncAndRemove(const std::string& path) {
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        fdatasync(fileno(file));
        std::fclose(file);
    }
    std::remove(path.c_str());
}

RefPtr<Dib> Picture(int seed) {
    RefPtr<Dib> dib(new Dib(kWidth, kHeight, 24));
    BYTE* p = dib->GetBits();
    for (DWORD i = 0; i < dib->ImageSize(); i++)
        p[i] = BYTE(i * 7 + seed * 31 + (i >> 11));
    return dib;
}

// Two stills of `seconds` altogether, joined by a dissolve of two seconds in the middle.
RefPtr<ClipList> Stills(int seconds) {
    RefPtr<ClipList> list(new ClipList());
    auto clip = [&](Asset* asset, int start, int length) {
        RefPtr<Clip> c(new Clip(asset, Timecode(start * 30), 0));
        c->SetDuration(Timecode(length * 30));
        list->AddTail(c);
    };
    clip(GraphicAsset::GraphicAssetOfDib(Picture(1)), 0, seconds / 2 + 1);
    clip(Transition::TransitionOfType(Transition::typeDissolve, 0), seconds / 2 - 1, 2);
    clip(GraphicAsset::GraphicAssetOfDib(Picture(2)), seconds / 2 - 1, seconds / 2 + 1);
    list->LinkClips();
    return list;
}

struct Machine {
    bench_kit::TempRoot& root = bench_kit::LastingRoot();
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
    std::string Linux(const char* name) const { return root.path + "/drive_c/out/" + name; }
    long long Size(const char* name) const {
        struct stat st {};
        return stat(Linux(name).c_str(), &st) == 0 ? st.st_size : 0;
    }
    void RemoveBoth() const {
        std::remove(Linux("movie.avi").c_str());
        std::remove(Linux("libav.avi").c_str());
    }
};

Machine& TheMachine() {
    static Machine machine;
    return machine;
}

// The movie made into C:\out\movie.avi: the process's system seconds.
double MakeMovie(ClipList* list) {
    MovieFormat format = mediatest::FileFormat(kWidth, kHeight, kRate, "RGB555");
    format.m_nVideoScale = 1;
    const double start = SystemSeconds();
    {
        PlayerWnd maker(0, 0, CRect(0, 0, 160, 120), nullptr);
        if (!maker.MakeFile(format, list) || !maker.StartFileGraph()) {
            std::fprintf(stderr, "the movie could not be made into a file\n");
            std::exit(1);
        }
        while (maker.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return SystemSeconds() - start;
}

// One chunk of the movie's file: its stream (0 pictures, 1 sound), size and time in seconds.
struct Chunk {
    int stream;
    int bytes;
    double time;
};

// The chunks of the movie's file from its index (the platform's reader reads no samples for their
// sizes), pictures and sound in the order of their times.
std::vector<Chunk> ReadChunks() {
    std::vector<Chunk> out;
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, "C:\\out\\movie.avi", OF_READ, nullptr) != AVIERR_OK)
        return out;
    for (int n = 0; n < 2; n++) {
        PAVISTREAM s = nullptr;
        if (AVIFileGetStream(file, &s, n == 0 ? streamtypeVIDEO : streamtypeAUDIO, 0) != AVIERR_OK)
            continue;
        const LONG end = AVIStreamStart(s) + AVIStreamLength(s);
        for (LONG at = AVIStreamStart(s); at < end;) {
            LONG bytes = 0, samples = 0;
            if (AVIStreamRead(s, at, AVISTREAMREAD_CONVENIENT, nullptr, 0, &bytes, &samples) != AVIERR_OK || samples <= 0)
                break;
            out.push_back({n, int(bytes), n == 0 ? double(at) / kRate : double(at) / 22050});
            at += samples;
        }
        AVIStreamRelease(s);
    }
    AVIFileRelease(file);
    std::stable_sort(out.begin(), out.end(), [](const Chunk& a, const Chunk& b) { return a.time < b.time; });
    return out;
}

// libavformat writing an AVI of the same chunks (RGB555 pictures and 16-bit stereo sound) from
// memory into C:\out\libav.avi: its system seconds.
double LibavformatWrites(const std::vector<Chunk>& chunks) {
    const std::string path = TheMachine().Linux("libav.avi");
    const double start = SystemSeconds();
    AVFormatContext* out = nullptr;
    avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str());
    AVStream* video = avformat_new_stream(out, nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    video->codecpar->format = AV_PIX_FMT_RGB555LE;
    video->codecpar->bits_per_coded_sample = 16;
    video->codecpar->width = kWidth;
    video->codecpar->height = kHeight;
    video->time_base = AVRational{1, kRate};
    AVStream* sound = avformat_new_stream(out, nullptr);
    sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    sound->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    sound->codecpar->sample_rate = 22050;
    sound->codecpar->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    sound->codecpar->bits_per_coded_sample = 16;
    sound->codecpar->block_align = 4;
    sound->time_base = AVRational{1, 22050};
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(out, nullptr) < 0) {
        std::fprintf(stderr, "libavformat could not start %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<uint8_t> bytes(size_t(kWidth) * kHeight * 2, 0x55);
    AVPacket* packet = av_packet_alloc();
    int64_t frames = 0, samples = 0;
    for (const Chunk& c : chunks) {
        if (size_t(c.bytes) > bytes.size())
            bytes.resize(size_t(c.bytes), 0x55);
        packet->data = bytes.data();
        packet->size = c.bytes;
        packet->stream_index = c.stream;
        packet->flags = AV_PKT_FLAG_KEY;
        if (c.stream == 0) {
            packet->pts = packet->dts = frames++;
            packet->duration = 1;
        } else {
            packet->pts = packet->dts = samples;
            packet->duration = c.bytes / 4;
            samples += c.bytes / 4;
        }
        av_write_frame(out, packet);
    }
    av_write_trailer(out);
    avio_closep(&out->pb);
    avformat_free_context(out);
    av_packet_free(&packet);
    return SystemSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Machine& m = TheMachine();
    // The graph's libraries and first pages, on a short movie.
    MakeMovie(Stills(4));
    const RefPtr<ClipList> movie = Stills(kSeconds);
    std::vector<Chunk> chunks;
    std::vector<double> own, lib, ownAll, libAll;  // process system time; the machine's kernel time
    long long size = 0, libSize = 0;
    // Which writer goes first alternates too: the one that follows the other starts on the pages
    // that the other's file, just deleted, leaves free.
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            m.RemoveBoth();
            const double start = MachineKernelSeconds();
            if ((round + turn) % 2 == 0) {
                own.push_back(MakeMovie(movie));
                size = m.Size("movie.avi");
                double reading = 0;  // the chunks read back once, not counted
                if (chunks.empty()) {
                    const double mark = MachineKernelSeconds();
                    chunks = ReadChunks();
                    reading = MachineKernelSeconds() - mark;
                }
                if (chunks.empty()) {
                    std::fprintf(stderr, "the movie's file could not be read\n");
                    return 1;
                }
                SyncAndRemove(m.Linux("movie.avi"));
                ownAll.push_back(MachineKernelSeconds() - start - reading);
            } else {
                lib.push_back(LibavformatWrites(chunks));
                libSize = m.Size("libav.avi");
                SyncAndRemove(m.Linux("libav.avi"));
                libAll.push_back(MachineKernelSeconds() - start);
            }
        }
    }
    m.RemoveBoth();
    std::vector<double> ratio, ratioAll;
    for (size_t i = 0; i < own.size() && i < lib.size(); ++i) {
        ratio.push_back(own[i] / lib[i]);
        ratioAll.push_back(libAll[i] > 0 ? ownAll[i] / libAll[i] : 0.0);
    }
    const double a = bench_kit::Median(own), b = bench_kit::Median(lib);
    const double c = bench_kit::Median(ownAll), d = bench_kit::Median(libAll);
    std::printf("A %d-minute movie of 720x480 RGB555 at 15 frames a second with 22 kHz stereo made into a file\n"
                "(%.0f MB; libavformat's file of the same chunks %.0f MB), medians of %d alternating rounds:\n"
                "  movie file kernel time until on the disk and gone %.3f s (%.2f s a GB), libavformat %.3f s "
                "(%.2f s a GB), ratio %.2f (goal 1.5; the median of the rounds' ratios; of the medians: %.2f)\n"
                "  the process's own system time for the writes alone: movie file %.3f s (%.2f s a GB), libavformat "
                "%.3f s (%.2f s a GB), %.2fx (the median of the rounds' ratios; of the medians: %.2f)\n",
                kSeconds / 60, double(size) / 1e6, double(libSize) / 1e6, kRounds, c, c * 1e9 / double(size), d,
                d * 1e9 / double(libSize), bench_kit::Median(ratioAll), d > 0 ? c / d : 0.0, a,
                a * 1e9 / double(size), b, b * 1e9 / double(libSize), bench_kit::Median(ratio), a / b);
    std::printf("  each round, own / libavformat, kernel time | process system time:");
    for (size_t i = 0; i < own.size() && i < lib.size(); ++i)
        std::printf(" %.2f/%.2f|%.3f/%.3f", ownAll[i], libAll[i], own[i], lib[i]);
    std::printf("\n");
    benchmark::Shutdown();
    bench_kit::RemoveLastingRoot();
    return 0;
}
