// Making a movie into an AVI file: one minute of 720 by 480 pictures at 15 frames a second, two
// stills joined by a two-second dissolve and a title over them from the tenth to the thirtieth
// second, made by the file maker the make-movie panel drives (a player window of its own in the
// file-making mode: the movie's graph, the time resampler, the RGB555 compressor, the AVI
// multiplexer and the file writer). Beside it, in alternating rounds, the ffmpeg command line
// writes the same file from the same pictures (a fade between the stills, the title laid over
// them, RGB555 frames on the same grid into an AVI), as a user would write it: each picture
// decoded once and repeated, the filters on one thread. Both files are read back with ffprobe (the
// same number of frames of the same size) and their pictures compared, or the run fails. The
// figure is processor seconds of every thread of each side; ffmpeg's start-up (the same command
// making one frame) is taken out of its side. The file maker's side is the first render of a
// fresh process, as a user who starts the program and makes the movie meets it (a first render
// costs more than a later one: what the run sets up on first use): each round runs this program
// again to make the movie, and that process also makes it a second time, for the later renders'
// figure printed beside.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_kit.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "model/MovieFormat.h"
#include "model/Timecode.h"
#include "objbase.h"
#include "output/FileMaker.h"
#include "plat/Display.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

constexpr int kWidth = 720, kHeight = 480, kRate = 15, kSeconds = 60, kRounds = 5;

Timecode Seconds(double s) { return Timecode(int(s * 30 + 0.5)); }

RefPtr<Dib> Picture(int seed) {
    RefPtr<Dib> dib(new Dib(kWidth, kHeight, 24));
    BYTE* p = dib->GetBits();
    for (DWORD i = 0; i < dib->ImageSize(); i++)
        p[i] = BYTE(i * 7 + seed * 31 + (i >> 11));
    return dib;
}

// A white box on a clear ground.
RefPtr<Dib> Title() {
    RefPtr<Dib> title(new Dib(kWidth, kHeight, 32));
    title->Set(0);
    CRect box(100, 100, 400, 200);
    title->Set(0xFFFFFFFF, &box);
    return title;
}

RefPtr<ClipList> MovieOf(Dib* a, Dib* b, Dib* title) {
    RefPtr<ClipList> list(new ClipList());
    auto clip = [&](Asset* asset, int track, double start, double length) {
        RefPtr<Clip> c(new Clip(asset, Seconds(start), track));
        c->SetDuration(Seconds(length));
        list->AddTail(c);
    };
    clip(GraphicAsset::GraphicAssetOfDib(a), 0, 0, 31);
    clip(Transition::TransitionOfType(Transition::typeDissolve, 0), 0, 29, 2);
    clip(GraphicAsset::GraphicAssetOfDib(b), 0, 29, 31);
    clip(GraphicAsset::GraphicAssetOfDib(title), 1, 10, 20);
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
    std::string Linux(const std::string& relative) const { return root.path + "/drive_c/" + relative; }
};

// Processor seconds the children waited for so far have used.
double ChildSeconds() {
    rusage use{};
    getrusage(RUSAGE_CHILDREN, &use);
    return double(use.ru_utime.tv_sec) + double(use.ru_utime.tv_usec) * 1e-6 + double(use.ru_stime.tv_sec) +
           double(use.ru_stime.tv_usec) * 1e-6;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// ffprobe's codec, size, pixel format and frame count of the file's pictures, and whether it
// holds a sound stream.
std::string Probe(const std::string& path) {
    return Output("ffprobe -v error -count_packets -show_entries stream=codec_type,codec_name,width,height,pix_fmt,"
                  "nb_read_packets -of csv=p=0 '" +
                  path + "' 2>&1");
}

// ffmpeg's mean PSNR of the second file's pictures against the first's; 0 when it cannot tell.
double MeanPsnr(const std::string& first, const std::string& second) {
    const std::string out = Output("ffmpeg -v info -i '" + first + "' -i '" + second +
                                   "' -lavfi '[0][1]psnr' -f null - 2>&1 | grep -o 'average:[0-9.inf]*'");
    return out.rfind("average:inf", 0) == 0 ? 100.0 : std::atof(out.c_str() + (out.size() > 8 ? 8 : 0));
}

// The movie made by the file maker, as the panel makes it; processor seconds of the process.
double MakeWithTheFileMaker(ClipList* list, const MovieFormat& format) {
    const double start = bench_kit::ProcessSeconds();
    AviFileMaker maker;
    if (!maker.Start(&format, list))
        return 0;
    while (maker.GetPosition(nullptr) >= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool failed = maker.HasFailed();
    maker.Stop();  // the window goes and the file is complete
    return failed ? 0 : bench_kit::ProcessSeconds() - start;
}

// The same file by the ffmpeg command line a user would write for it: each picture decoded once
// and repeated by the loop filter, the filters on one thread; processor seconds of the child. The
// second still runs a second longer and the frames are counted, so that the file ends on the
// movie's last grid point as the file maker's does. With `frames` 1, what the command costs before
// it makes its pictures: starting, reading and decoding the three pictures, setting up the filters.
double MakeWithFfmpeg(const Machine& machine, const std::string& out, int frames = 909) {
    const std::string command =
        "ffmpeg -v error -y -threads 1 -filter_complex_threads 1 -i '" + machine.Linux("a.bmp") + "' -i '" +
        machine.Linux("b.bmp") + "' -i '" + machine.Linux("title.bmp") +
        "' -filter_complex '[0]loop=loop=464:size=1,setpts=N/15/TB[a];[1]loop=loop=479:size=1,setpts=N/15/TB[b];"
        "[2]format=bgra,loop=loop=299:size=1,setpts=N/15/TB+10/TB[t];"
        "[a][b]xfade=transition=fade:duration=2:offset=29[v];"
        "[v][t]overlay=eof_action=pass:format=rgb,fps=500/33,scale=sws_dither=none:flags=neighbor,format=rgb555le'"
        " -frames:v " +
        std::to_string(frames) + " -c:v rawvideo -f avi '" + out + "'";
    const double start = ChildSeconds();
    if (std::system(command.c_str()) != 0)
        return 0;
    return ChildSeconds() - start;
}

MovieFormat FileFormat() {
    MovieFormat format;
    format.SetDefaults22kStereo();
    format.m_outputFile = "C:\\out\\movie.avi";
    format.m_nVideoWidth = kWidth;
    format.m_nVideoHeight = kHeight;
    format.m_nVideoRate = kRate;
    format.m_nVideoScale = 1;
    format.m_videoCompressor = "RGB555";
    format.m_bEnableAudio = FALSE;
    return format;
}

constexpr const char* kFirstRender = "--first-render";

// This program run with kFirstRender and a file: the movie made twice in a fresh process, the first
// file moved to the one given; prints the processor seconds of both renders (0 for a failed one).
int RenderInThisProcess(const std::string& out) {
    int status = 0;
    {
        Machine machine;
        RefPtr<Dib> a = Picture(1), b = Picture(2), title = Title();
        RefPtr<ClipList> list = MovieOf(a, b, title);
        const MovieFormat format = FileFormat();
        const std::string made = machine.Linux("out/movie.avi");
        const double first = MakeWithTheFileMaker(list, format);
        std::error_code error;
        std::filesystem::rename(made, out, error);
        if (error) {
            std::filesystem::copy_file(made, out, std::filesystem::copy_options::overwrite_existing, error);
            std::filesystem::remove(made);
        }
        if (error) {
            std::fprintf(stderr, "the file made could not be moved to %s: %s\n", out.c_str(), error.message().c_str());
            status = 1;
        }
        const double later = MakeWithTheFileMaker(list, format);
        std::filesystem::remove(made, error);
        std::printf("%.6f %.6f\n", first, later);
    }
    bench_kit::RemoveLastingRoot();
    return status;
}

// The processor seconds of a fresh process's first render of the movie into the file, and of its
// second; zeros when the process failed.
std::pair<double, double> RenderInAFreshProcess(const std::string& out) {
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        return {0, 0};
    double first = 0, later = 0;
    if (std::sscanf(Output("'" + self + "' " + kFirstRender + " '" + out + "'").c_str(), "%lf %lf", &first, &later) != 2)
        return {0, 0};
    return {first, later};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == kFirstRender)
        return RenderInThisProcess(argv[2]);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        Machine machine;
        RefPtr<Dib> a = Picture(1), b = Picture(2), title = Title();
        if (!a->Save("C:\\a.bmp") || !b->Save("C:\\b.bmp") || !title->Save("C:\\title.bmp")) {
            std::fprintf(stderr, "the pictures could not be saved for ffmpeg\n");
            return 1;
        }
        const std::string ours = machine.Linux("out/movie.avi"), theirs = machine.Linux("out/ffmpeg.avi");

        std::vector<double> own, later, ffmpeg, ratio;
        std::string ownProbe, ffmpegProbe;
        double bytes = 0, psnr = 0;
        for (int round = 0; round < kRounds && status == 0; ++round) {
            const auto [seconds, again] = RenderInAFreshProcess(ours);
            ownProbe = Probe(ours);
            std::error_code error;
            bytes = double(std::filesystem::file_size(ours, error));
            const double whole = MakeWithFfmpeg(machine, theirs);
            ffmpegProbe = Probe(theirs);
            // The pictures are the movie's: the same as ffmpeg's but for a frame or two at the
            // title's and the dissolve's ends, where the two grids round apart.
            if (round == 0 && seconds > 0 && whole > 0 && (psnr = MeanPsnr(theirs, ours)) < 35) {
                std::fprintf(stderr, "the file maker's pictures differ from ffmpeg's: mean PSNR %.1f dB\n", psnr);
                status = 1;
                break;
            }
            const double startUp = MakeWithFfmpeg(machine, theirs, 1);
            const double child = startUp > 0 ? whole - startUp : 0;
            std::remove(ours.c_str());
            std::remove(theirs.c_str());
            if (seconds <= 0 || again <= 0 || child <= 0) {
                std::fprintf(stderr, "%s\n", seconds <= 0 || again <= 0 ? "the file maker did not make the movie"
                                                                        : "the ffmpeg command line failed");
                status = 1;
                break;
            }
            own.push_back(seconds);
            later.push_back(again);
            ffmpeg.push_back(child);
            ratio.push_back(seconds / child);
        }
        // What each wrote: the movie's minute of RGB555 pictures on the 66 ms grid (909 frames), and
        // nothing else.
        const std::string wanted = "rawvideo,video,720,480,rgb555le,909\n";
        if (status == 0 && (ownProbe != wanted || ffmpegProbe != wanted)) {
            std::fprintf(stderr, "the files differ from the movie: file maker \"%s\", ffmpeg \"%s\"\n", ownProbe.c_str(),
                         ffmpegProbe.c_str());
            status = 1;
        }
        if (status == 0)
            std::printf("A minute of 720x480 pictures at 15 a second (two stills, a dissolve, a title) made into an\n"
                        "AVI file of %.1f MB (its pictures %.1f dB from ffmpeg's), processor seconds, medians of %d\n"
                        "alternating rounds:\n"
                        "  the file maker (the movie's graph, time resampler, RGB555, multiplexer, writer),\n"
                        "    the first render of a fresh process                                          %.3f\n"
                        "    a later render in the same process (the first costs %.2fx as much)           %.3f\n"
                        "  the ffmpeg command line writing the same file, its start-up taken out          %.3f\n"
                        "movie into an AVI file: ratio %.2f (goal: at most 1; the median of the rounds' ratios, the\n"
                        "file maker's first render against ffmpeg)\n",
                        bytes / 1e6, psnr, kRounds, bench_kit::Median(own),
                        bench_kit::Median(own) / bench_kit::Median(later), bench_kit::Median(later), bench_kit::Median(ffmpeg),
                        bench_kit::Median(ratio));
    }
    bench_kit::RemoveLastingRoot();
    benchmark::Shutdown();
    return status;
}
