// A long movie made into an AVI file as the file maker makes it (a player window of its own in the
// file-making mode): five minutes of 720 by 480 pictures at 15 frames a second in RGB555 with
// 22 kHz stereo sound, two stills joined by a dissolve, 3 GB, beside libavformat writing an AVI of
// the same pictures and sound chunks, byte for byte the same sizes, from memory. What each costs
// in the kernel: the file's writes, writing its pages out to the disk and letting them go, and the
// graph's own calls. The figure is this process's system time (every thread of it) from the start
// of a write until its file is on the disk (fdatasync) and removed: other processes on the machine
// cannot enter it. Past its first gigabyte the file maker's file starts writing its pages out as it
// goes, on its own threads; libavformat's file is written through a context of this benchmark's
// that does the same from its first byte, on the writing thread, so that none of its write-back is
// left to the kernel's own threads, which no process's time counts. Rounds alternate, each writer
// starting with neither file on the disk, and so does which of the two goes first. The figure is
// the median of the rounds' ratios (goal: at most 1.5).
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
#include <libavformat/avio.h>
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

// After the platform's headers: its LOCK_ names would clash with the file locking macros.
#include <fcntl.h>

namespace {

constexpr int kWidth = 720, kHeight = 480, kRate = 15, kSeconds = 300, kRounds = 12;

double SystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6;
}

// A written file put on the disk and removed, by this thread.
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

// The movie made into C:\out\movie.avi.
void MakeMovie(ClipList* list) {
    MovieFormat format = mediatest::FileFormat(kWidth, kHeight, kRate, "RGB555");
    format.m_nVideoScale = 1;
    {
        PlayerWnd maker(0, 0, CRect(0, 0, 160, 120), nullptr);
        if (!maker.MakeFile(format, list) || !maker.StartFileGraph()) {
            std::fprintf(stderr, "the movie could not be made into a file\n");
            std::exit(1);
        }
        while (maker.IsRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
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

// libavformat's output: a file written through a context of the benchmark's, which, like the file
// maker's file, starts writing out each step of 8 MB past the first gigabyte as soon as it is
// written and lets the step before it go once it is on the disk, on the writing thread.
class WriteBehindFile {
public:
    explicit WriteBehindFile(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {}
    ~WriteBehindFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }

    static int Write(void* opaque, uint8_t* buffer, int size) {  // libavformat 5 passes no const
        auto* self = static_cast<WriteBehindFile*>(opaque);
        for (int done = 0; done < size;) {
            const ssize_t put = write(self->fd_, buffer + done, size_t(size - done));
            if (put <= 0)
                return AVERROR(EIO);
            done += int(put);
        }
        self->at_ += uint64_t(size);
        self->end_ = std::max(self->end_, self->at_);
        self->StreamOut();
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<WriteBehindFile*>(opaque);
        if (whence & AVSEEK_SIZE)
            return int64_t(self->end_);
        const off_t to = lseek(self->fd_, off_t(offset), whence & ~AVSEEK_FORCE);
        if (to < 0)
            return AVERROR(EIO);
        self->at_ = uint64_t(to);
        return int64_t(to);
    }

private:
    static constexpr uint64_t kStep = 8 << 20;

    void StreamOut() {
        const uint64_t upTo = end_ / kStep * kStep;
        if (upTo <= started_)
            return;
        sync_file_range(fd_, off64_t(started_), off64_t(upTo - started_), SYNC_FILE_RANGE_WRITE);
        started_ = upTo;
        if (started_ < released_ + 2 * kStep)
            return;
        const uint64_t to = started_ - kStep;
        sync_file_range(fd_, off64_t(released_), off64_t(to - released_),
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        posix_fadvise(fd_, off_t(released_), off_t(to - released_), POSIX_FADV_DONTNEED);
        released_ = to;
    }

    int fd_;
    uint64_t at_ = 0, end_ = 0;
    uint64_t started_ = uint64_t(1) << 30, released_ = uint64_t(1) << 30;
};

// libavformat writing an AVI of the same chunks (RGB555 pictures and 16-bit stereo sound) from
// memory into C:\out\libav.avi.
void LibavformatWrites(const std::vector<Chunk>& chunks) {
    const std::string path = TheMachine().Linux("libav.avi");
    WriteBehindFile file(path);
    constexpr int kBufferBytes = 32768;  // the size of libavformat's own file buffer
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    AVIOContext* io = file.IsOpen() ? avio_alloc_context(buffer, kBufferBytes, 1, &file, nullptr,
                                                         &WriteBehindFile::Write, &WriteBehindFile::Seek)
                                    : nullptr;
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
    out->pb = io;
    if (!io || avformat_write_header(out, nullptr) < 0) {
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
    avio_flush(io);
    av_freep(&io->buffer);
    avio_context_free(&io);
    out->pb = nullptr;
    avformat_free_context(out);
    av_packet_free(&packet);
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
    std::vector<double> own, lib;  // system seconds until on the disk and gone
    long long size = 0, libSize = 0;
    // Which writer goes first alternates too: the one that follows the other starts on the pages
    // that the other's file, just deleted, leaves free.
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            m.RemoveBoth();
            const double start = SystemSeconds();
            if ((round + turn) % 2 == 0) {
                MakeMovie(movie);
                size = m.Size("movie.avi");
                double reading = 0;  // the chunks read back once, not counted
                if (chunks.empty()) {
                    const double mark = SystemSeconds();
                    chunks = ReadChunks();
                    reading = SystemSeconds() - mark;
                }
                if (chunks.empty()) {
                    std::fprintf(stderr, "the movie's file could not be read\n");
                    return 1;
                }
                SyncAndRemove(m.Linux("movie.avi"));
                own.push_back(SystemSeconds() - start - reading);
            } else {
                LibavformatWrites(chunks);
                libSize = m.Size("libav.avi");
                SyncAndRemove(m.Linux("libav.avi"));
                lib.push_back(SystemSeconds() - start);
            }
        }
    }
    m.RemoveBoth();
    std::vector<double> ratio;
    for (size_t i = 0; i < own.size() && i < lib.size(); ++i)
        ratio.push_back(lib[i] > 0 ? own[i] / lib[i] : 0.0);
    const double a = bench_kit::Median(own), b = bench_kit::Median(lib);
    std::printf("A %d-minute movie of 720x480 RGB555 at 15 frames a second with 22 kHz stereo made into a file\n"
                "(%.0f MB; libavformat's file of the same chunks %.0f MB), medians of %d alternating rounds:\n"
                "  movie file system time until on the disk and gone %.3f s (%.2f s a GB), libavformat %.3f s "
                "(%.2f s a GB), ratio %.2f (goal 1.5; the median of the rounds' ratios; of the medians: %.2f)\n",
                kSeconds / 60, double(size) / 1e6, double(libSize) / 1e6, kRounds, a, a * 1e9 / double(size), b,
                b * 1e9 / double(libSize), bench_kit::Median(ratio), b > 0 ? a / b : 0.0);
    std::printf("  each round, own / libavformat:");
    for (size_t i = 0; i < own.size() && i < lib.size(); ++i)
        std::printf(" %.3f/%.3f", own[i], lib[i]);
    std::printf("\n");
    benchmark::Shutdown();
    bench_kit::RemoveLastingRoot();
    return 0;
}
