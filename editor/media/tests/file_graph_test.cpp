// Making a movie into an AVI file: the writing end behind the movie's own chains, the companion
// scene file, compressor choice, quality, progress and the end of the run. The movie is made the way
// the file maker makes it, through a player window of its own in the file-making mode, and the
// file is checked with ffprobe and ffmpeg against the preview's pictures.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../../model/tests/corpus_kit.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "audio/WaveAsset.h"
#include "audio/WaveFile.h"
#include "content/BitmapWipe.h"
#include "content/ClockWipe.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "media/ETimeResampler.h"
#include "media/FileGraph.h"
#include "media/PlaybackGraph.h"
#include "media/PlayerWnd.h"
#include "media/TimeResamplerFilter.h"
#include "file_graph_kit.h"
#include "media_kit.h"
#include "model/ClipList.h"
#include "model/MovieFormat.h"
#include "plat/MediaGraph.h"
#include "plat/User.h"
#include "push_kit.h"
#include "clip_kit.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

using namespace mediatest;

namespace {

const int kFileGraphWidth = 160, kFileGraphHeight = 120, kFileGraphRate = 15;

std::vector<uint8_t> Wave(int seconds, int rate, int channels) {
    const uint32_t data = uint32_t(seconds * rate * channels * 2);
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    put32(uint32_t(rate * channels * 2));
    put16(uint16_t(channels * 2));
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(data);
    for (uint32_t i = 0; i < data / 2; i++)
        put16(uint16_t(int16_t((i % 100) * 300 - 15000)));
    return out;
}

// A frame's time in the movie's own frames (30 a second here).
Timecode Frames(double seconds) { return Timecode(int(seconds * 30 + 0.5)); }

class FileGraphTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        app.m_pResourceLibraries = &libraries;
        notify.CreateEx(0, AfxRegisterWndClass(0), "notify", WS_POPUP, CRect(0, 0, 200, 150), nullptr, 0);
        plat::user::SetMessageBoxAnswerer([this](HWND, const std::string& text, const std::string&, UINT) {
            boxes.push_back(text);
            return answer;
        });
        Write("drive_c/program files/kavlo 400/silent.wav", Wave(1, 22050, 2));
    }
    void TearDown() override {
        plat::user::SetMessageBoxAnswerer(nullptr);
        notify.DestroyWindow();
        app.m_pResourceLibraries = nullptr;
        app.m_pSettings = nullptr;
        settings.reset();
        MediaTest::TearDown();
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        std::ofstream(root_.Linux(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    bool Exists(const std::string& relative) { return std::ifstream(root_.Linux(relative)).good(); }
    // A captured file of `seconds` at 15 frames a second whose red byte counts the frames.
    void Video(const char* name, int seconds, int shade) {
        kavlo::test::AviFixtureStream video;
        video.rate = kFileGraphRate;
        video.format = kavlo::test::BitmapFormat(kFileGraphWidth, kFileGraphHeight, 24, BI_RGB);
        for (int i = 0; i < seconds * kFileGraphRate; i++)
            video.chunks.push_back(kavlo::test::TestPicture(kFileGraphWidth, kFileGraphHeight, i + shade));
        // The camcorder's sound beside it: a quiet tone, one chunk a frame.
        kavlo::test::AviFixtureStream sound;
        sound.type = streamtypeAUDIO;
        sound.scale = 4;
        sound.rate = 22050 * 4;
        sound.sampleSize = 4;
        sound.format = kavlo::test::PcmFormat(2, 22050, 16);
        for (int i = 0; i < seconds * kFileGraphRate; i++) {
            std::vector<uint8_t> chunk(22050 / kFileGraphRate * 4);
            for (size_t k = 0; k < chunk.size(); k += 2)
                chunk[k] = uint8_t(k % 64);
            sound.chunks.push_back(chunk);
        }
        Write(std::string("drive_c/") + name, kavlo::test::MakeAvi({video, sound}));
    }
    // Two scenes with a cross-fade, a title over the first, and a sound effect.
    RefPtr<ClipList> Movie() {
        Video("a.avi", 3, 0);
        Video("b.avi", 3, 3);
        Write("drive_c/fx.wav", Wave(3, 22050, 2));
        RefPtr<ClipList> list(new ClipList());
        auto clip = [&](Asset* asset, int track, double start, double length) {
            RefPtr<Clip> c(new Clip(asset, Frames(start), track));
            c->SetDuration(Frames(length));
            list->AddTail(c);
        };
        clip(Scene::SceneOfTape(SourceTape::SourceTapeNamed("C:\\a.avi", 0), 0, Frames(3)), 0, 0, 2);
        clip(Transition::TransitionOfType(Transition::typeDissolve, 0), 0, 1, 1);
        clip(Scene::SceneOfTape(SourceTape::SourceTapeNamed("C:\\b.avi", 0), 0, Frames(3)), 0, 1, 2);
        RefPtr<Dib> title(new Dib(kFileGraphWidth, kFileGraphHeight, 32));
        title->Set(0);
        CRect box(20, 20, 60, 50);
        title->Set(0xFFFFFFFF, &box);
        clip(GraphicAsset::GraphicAssetOfDib(title), 1, 0.5, 1);
        clip(new WaveAsset(CString("C:\\fx.wav"), 0, Frames(3)), 3, 0, 3);
        list->LinkClips();
        return list;
    }
    // The preview's pictures on the file's grid: the preview's chains built as the player shows
    // them, their renderers taken out and the video end joined to a time resampler and a sink.
    std::vector<Received> PreviewPictures(ClipList* list, const MovieFormat& format) {
        PlayerWnd player(WS_CHILD, 0, CRect(0, 0, kFileGraphWidth, kFileGraphHeight), &notify);
        player.GetMovieFormat() = format;
        player.SetClipList(list);
        EXPECT_EQ(player.Build(), 1);
        for (EFilter* source : player.GetSources())
            source->LoadClips(player.GetClipList());
        EFilter video = Source(player, "Keyer");
        EFilter feeder = Unrender(player, video);
        ETimeResampler resampler;
        EXPECT_EQ(resampler.Create(player.GetGraphBuilder()), 1);
        resampler.SetSampleDuration(PlaybackGraph::GetSampleDuration(format.m_nVideoRate, format.m_nVideoScale));
        EXPECT_EQ(feeder.Connect(resampler, 0, 0, FALSE), 1);
        auto* pictures = new SinkFilter();
        pictures->AddRef();
        EXPECT_EQ(player.GetGraphBuilder().Get()->AddFilter(pictures, u"pictures"), S_OK);
        EXPECT_EQ(player.GetGraphBuilder().Get()->ConnectDirect(resampler.GetOutputPin(0).Get(), pictures->InPin(),
                                                               nullptr),
                  S_OK);
        for (EFilter* source : player.GetSources())
            source->InitialSeek();
        player.QuartzWnd::Play();
        for (int i = 0; i < 20000 && pictures->Ends() == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<Received> out = pictures->Samples();
        player.TearDown();
        pictures->Release();
        return out;
    }
    MovieFormat Format(const char* compressor) {
        MovieFormat format = FileFormat(kFileGraphWidth, kFileGraphHeight, kFileGraphRate, compressor);
        format.m_nVideoScale = 1;
        format.m_nVideoQuality = 80;
        return format;
    }
    // Makes the movie into the file as the file maker does: a player window of its own without a
    // window, MakeFile, StartFileGraph, and the progress read until the end of the graph clears
    // the running flag. The window stays for the caller to look at; the file is complete once it
    // is gone.
    struct Progress {
        std::vector<int> frames;
        std::vector<LONGLONG> bytes;
    };
    Progress MakeFile(ClipList* list, const MovieFormat& format) {
        Progress progress;
        maker = std::make_unique<PlayerWnd>(0, 0, CRect(0, 0, kFileGraphWidth, kFileGraphHeight), nullptr);
        built = maker->MakeFile(format, list);
        if (!built)
            return progress;
        compressor = FindCompressor(*maker);
        started = maker->StartFileGraph();
        for (int i = 0; i < 20000 && maker->IsRunning(); i++) {
            progress.frames.push_back(maker->GetFileGraphPosition().GetValue());
            progress.bytes.push_back(maker->GetFileGraphBytePosition());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(maker->IsRunning());
        progress.frames.push_back(maker->GetFileGraphPosition().GetValue());
        progress.bytes.push_back(maker->GetFileGraphBytePosition());
        return progress;
    }
    // Lets the file maker's window go, which completes the file.
    void EndMaking() { maker.reset(); }
    // The video compressor the file graph put in front of the multiplexer, or empty.
    static EFilter FindCompressor(PlayerWnd& player) {
        IEnumFilters* filters = nullptr;
        EFilter found;
        if (FAILED(player.GetGraphBuilder().Get()->EnumFilters(&filters)))
            return found;
        IBaseFilter* f = nullptr;
        while (filters->Next(1, &f, nullptr) == S_OK) {
            IAMVideoCompression* quality = nullptr;
            if (SUCCEEDED(f->QueryInterface(IID_IAMVideoCompression, reinterpret_cast<void**>(&quality))) && quality) {
                quality->Release();
                found = EFilter(f);
            }
            f->Release();
        }
        filters->Release();
        return found;
    }
    // ffprobe's answer for the streams of one kind ("v" or "a"), fields in ffprobe's order.
    std::string Probe(const char* streams, const char* entries) {
        return kavlo::test::CommandOutput("ffprobe -v error -select_streams " + std::string(streams) +
                                          " -show_entries stream=" + entries + " -of csv=p=0 '" +
                                          root_.Linux("drive_c/out/movie.avi") + "' 2>&1");
    }

    ZandorApp app;
    ResourceLibraries libraries;
    std::unique_ptr<Settings> settings;
    CWnd notify;
    std::vector<std::string> boxes;
    int answer = IDYES;
    int built = 0;
    int started = 0;
    EFilter compressor;
    std::unique_ptr<PlayerWnd> maker;
};

// The beginning of a scene file as capture writes it: magic, version, flags, and the tape object
// with its name (what follows does not matter to the file maker).
std::vector<uint8_t> SceneFile(const std::string& tapeName) {
    std::vector<uint8_t> out = {0x63, 0x26, 0x01, 0x00, 4, 0, 1, 0, 0xFF, 0xFF, 2, 0, 10, 0};
    for (char c : std::string("SourceTape"))
        out.push_back(uint8_t(c));
    out.push_back(uint8_t(tapeName.size()));
    out.insert(out.end(), tapeName.begin(), tapeName.end());
    out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// The pixels of a 24-bit bottom-up frame as 5-5-5 words, top row first, as a decoder gives them.
std::vector<uint16_t> To555(const std::vector<BYTE>& frame) {
    const int stride = (kFileGraphWidth * 3 + 3) & ~3;
    std::vector<uint16_t> out;
    for (int y = kFileGraphHeight - 1; y >= 0; y--)
        for (int x = 0; x < kFileGraphWidth; x++) {
            const BYTE* p = &frame[size_t(y * stride + x * 3)];
            out.push_back(uint16_t(((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3)));
        }
    return out;
}

TEST_F(FileGraphTest, AMovieIsWrittenAtTheFormatsRateThroughTheChosenCompressor) {
    RefPtr<ClipList> list = Movie();
    MovieFormat format = Format("RGB555");
    CreateDirectoryA("C:\\out", nullptr);
    const LONGLONG step = PlaybackGraph::GetSampleDuration(kFileGraphRate, 1);
    ASSERT_EQ(step, 660000);
    // One frame for every grid slot that starts before the grid point nearest the movie's end.
    const size_t slots = size_t((30000000 + step / 2) / step);

    // The preview's pictures on the same grid, each slot once and in order (the cross-fade
    // included, where both rolls meet).
    std::vector<Received> preview = PreviewPictures(list, format);
    ASSERT_EQ(preview.size(), slots) << LogSince(0);
    for (size_t i = 0; i < preview.size(); i++) {
        EXPECT_EQ(preview[i].start, LONGLONG(i) * step) << i;
        EXPECT_EQ(preview[i].stop, LONGLONG(i + 1) * step) << i;
    }

    Progress progress = MakeFile(list, format);
    ASSERT_EQ(built, 1) << LogSince(0);
    EXPECT_EQ(started, 1);
    // The end of the graph only cleared the running flag: the graph is still built, the writer
    // still there, and nothing was asked.
    EXPECT_TRUE(maker->IsBuilt());
    EXPECT_NE(maker->GetFileMultiplexer(), nullptr);
    EXPECT_EQ(maker->GetMode(), QuartzWnd::modeFile);
    EXPECT_TRUE(boxes.empty());
    // The file's graph has no renderer: the keyer's chain ends in the writer.
    EXPECT_EQ(Source(*maker, "Keyer").DownstreamFilter().QueryName().find("Renderer"), std::string::npos);

    // Progress: the writer's position and bytes only grow, and end at the movie's end.
    ASSERT_GE(progress.frames.size(), 2u);
    for (size_t i = 1; i < progress.frames.size(); i++) {
        EXPECT_GE(progress.frames[i], progress.frames[i - 1]);
        EXPECT_GE(progress.bytes[i], progress.bytes[i - 1]);
    }
    EXPECT_EQ(progress.frames.back(), Frames(3).GetValue());
    const size_t frameBytes = size_t(kFileGraphWidth * kFileGraphHeight * 2);
    EXPECT_GT(progress.bytes.back(), LONGLONG(slots * frameBytes));
    // Once the writer is let go, the window's own cached position stands.
    maker->TearDown();
    EXPECT_EQ(maker->GetFileGraphPosition(), maker->GetCachedPosition());
    EXPECT_EQ(maker->GetFileGraphBytePosition(), 0);

    // Rate: whole milliseconds a frame (66 at 15 frames a second); size, codec and sound.
    EXPECT_EQ(Probe("v", "codec_name,width,height,r_frame_rate,pix_fmt"), "rawvideo,160,120,rgb555le,500/33\n");
    EXPECT_EQ(Probe("a", "codec_name,sample_rate,channels,bits_per_sample"), "pcm_s16le,22050,2,16\n");
    const std::string path = root_.Linux("drive_c/out/movie.avi");
    const std::string count = kavlo::test::CommandOutput(
        "ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 '" + path +
        "'");
    EXPECT_EQ(std::stoul(count), slots);
    const std::string sound = kavlo::test::CommandOutput("ffmpeg -v error -i '" + path + "' -map 0:a -f s16le -");
    ASSERT_EQ(sound.size(), 3u * 22050 * 4);
    // The sound is the effect with the scenes' own sound mixed in: a's alone in the first second,
    // both while they overlap, b's alone in the last (away from the edges by a tenth of a second).
    auto scenes = [](size_t n) { return int((2 * (n % 2940)) % 64); };  // a frame's chunk of 2940 values
    auto effect = [](size_t n) { return int((n % 100) * 300) - 15000; };
    const auto* values = reinterpret_cast<const int16_t*>(sound.data());
    struct Span {
        double from, to;
        int layers;
    } spans[] = {{0.1, 0.9, 1}, {1.1, 1.9, 2}, {2.1, 2.9, 1}};
    for (const Span& span : spans) {
        size_t wrong = 0;
        for (size_t n = size_t(span.from * 22050) * 2; n < size_t(span.to * 22050) * 2; n++)
            wrong += values[n] != effect(n) + span.layers * scenes(n);
        EXPECT_EQ(wrong, 0u) << span.from;
    }

    // First, middle (inside the cross-fade) and last pictures decoded from the file are the
    // preview's pictures at the same times.
    std::string decoded =
        kavlo::test::CommandOutput("ffmpeg -v error -i '" + path + "' -map 0:v -f rawvideo -pix_fmt rgb555le -");
    ASSERT_EQ(decoded.size(), frameBytes * slots);
    for (size_t i : {size_t(0), slots / 2, slots - 1}) {
        std::vector<uint16_t> expected = To555(preview[i].data);
        EXPECT_EQ(std::memcmp(decoded.data() + i * frameBytes, expected.data(), frameBytes), 0) << "frame " << i;
    }
}

TEST_F(FileGraphTest, WipesAreMadeIntoTheFileAsTheyAreMixed) {
    // Two stills joined by a clock wipe and then, back to the first, by a wipe of the build's star
    // picture from the extra-wipes folder.
    auto still = [&](COLORREF colour, COLORREF band, const char* path) {
        Dib picture(kFileGraphWidth, kFileGraphHeight, 24);
        picture.Set(colour);
        CRect stripe(0, 30, kFileGraphWidth, 50);
        picture.Set(band, &stripe);
        EXPECT_TRUE(picture.Save(path));
        return GraphicAsset::GraphicAssetNamed(path);
    };
    RefPtr<GraphicAsset> first(still(RGB(200, 60, 40), RGB(250, 220, 60), "C:\\first.bmp"));
    RefPtr<GraphicAsset> second(still(RGB(40, 90, 220), RGB(255, 255, 255), "C:\\second.bmp"));
    RefPtr<Transition> clock(new ClockWipe(6367, 0.375, 0.625));
    RefPtr<Transition> stars(BitmapWipe::BitmapWipeOfFile(settings->GetQuillboxFolder() + "03_Stars.bmp"));
    RefPtr<ClipList> list(new ClipList());
    auto clip = [&](Asset* asset, double start, double length) {
        RefPtr<Clip> c(new Clip(asset, Frames(start), 0));
        c->SetDuration(Frames(length));
        list->AddTail(c);
    };
    clip(first, 0, 2);
    clip(clock, 1, 1);
    clip(second, 1, 3);
    clip(stars, 3, 1);
    clip(first, 3, 2);
    list->LinkClips();
    MovieFormat format = Format("RGB555");
    CreateDirectoryA("C:\\out", nullptr);
    MakeFile(list, format);
    ASSERT_EQ(built, 1) << LogSince(0);
    EndMaking();
    const std::string path = root_.Linux("drive_c/out/movie.avi");
    EXPECT_EQ(Probe("v", "codec_name,width,height,pix_fmt"), "rawvideo,160,120,rgb555le\n");
    std::string decoded =
        kavlo::test::CommandOutput("ffmpeg -v error -i '" + path + "' -map 0:v -f rawvideo -pix_fmt rgb555le -");
    const size_t frameBytes = size_t(kFileGraphWidth * kFileGraphHeight * 2);
    ASSERT_EQ(decoded.size() % frameBytes, 0u);
    ASSERT_GE(decoded.size() / frameBytes, size_t(4.9 * kFileGraphRate));

    // The middle frame of each wipe is what Transition::Mix draws from the two stills at some
    // progress within a frame of the middle: the progress is the mixed sample's own time.
    RefPtr<Dib> a = first->GetThumbnail(kFileGraphWidth, kFileGraphHeight, 24), b = second->GetThumbnail(kFileGraphWidth, kFileGraphHeight, 24);
    ASSERT_TRUE(a && b);
    struct Wipe {
        Clip* clip;
        Dib *from, *to;
    } wipes[] = {{list->GetAt(1), a, b}, {list->GetAt(3), b, a}};
    for (const Wipe& w : wipes) {
        const double middle = (w.clip->GetStart().GetValue() + w.clip->GetDuration().GetValue() / 2.0) / 30.0;
        const size_t frame = size_t(middle * kFileGraphRate);
        std::vector<uint16_t> shown(frameBytes / 2);
        std::memcpy(shown.data(), decoded.data() + frame * frameBytes, frameBytes);
        int found = -1;
        const int length = int(w.clip->GetDuration().GetValue() * 1000 / 30);
        for (int ms = 0; ms <= length && found < 0; ms++) {
            Dib mixed(kFileGraphWidth, kFileGraphHeight, 24);
            w.clip->GetTransition()->Mix(w.clip, &mixed, w.from, w.to, double(ms) / length);
            std::vector<BYTE> bytes(mixed.GetBits(), mixed.GetBits() + mixed.ImageSize());
            if (To555(bytes) == shown)
                found = ms;
        }
        ASSERT_GE(found, 0) << w.clip->GetTransition()->GetDisplayName();
        EXPECT_NEAR(found, length / 2.0, 1000.0 / 15 + 1) << w.clip->GetTransition()->GetDisplayName();
        // Half way both stills show.
        std::set<uint16_t> colours(shown.begin(), shown.end());
        EXPECT_GE(colours.size(), 4u);
    }
}

// A sound effect in a compressed coding is converted into the movie's sound: the made file's audio
// is the effect as the media file layer converts it, and follows ffmpeg's own reading of it.
TEST_F(FileGraphTest, ACompressedSoundEffectIsConvertedIntoTheFile) {
    kavlo::test::CommandOutput(
        "ffmpeg -v error -y -f lavfi -i 'sine=frequency=220:sample_rate=11025,atrim=duration=3' -ac 1 "
        "-c:a adpcm_ima_wav -map_metadata -1 -fflags +bitexact '" + root_.Linux("drive_c/fx.wav") + "'");
    Dib picture(kFileGraphWidth, kFileGraphHeight, 24);
    picture.Set(RGB(30, 90, 160));
    ASSERT_TRUE(picture.Save("C:\\still.bmp"));
    RefPtr<ClipList> list(new ClipList());
    RefPtr<Clip> still(new Clip(GraphicAsset::GraphicAssetNamed("C:\\still.bmp"), 0, 0));
    still->SetDuration(Frames(3));
    list->AddTail(still);
    RefPtr<WaveAsset> effect(WaveAsset::WaveAssetOfFile("C:\\fx.wav"));
    RefPtr<Clip> sound(new Clip(effect.Get(), 0, 3));
    sound->SetDuration(Frames(3));
    list->AddTail(sound);
    list->LinkClips();
    CreateDirectoryA("C:\\out", nullptr);
    MakeFile(list, Format("RGB555"));
    ASSERT_EQ(built, 1) << LogSince(0);
    EndMaking();
    EXPECT_EQ(Probe("a", "codec_name,sample_rate,channels,bits_per_sample"), "pcm_s16le,22050,2,16\n") << LogSince(0);
    const std::string made = kavlo::test::CommandOutput("ffmpeg -v error -i '" +
                                                        root_.Linux("drive_c/out/movie.avi") + "' -map 0:a -f s16le -");
    ASSERT_EQ(made.size(), 3u * 22050 * 4);
    const auto* values = reinterpret_cast<const int16_t*>(made.data());

    // The layer's own conversion of the whole effect, in the movie's sound format.
    WaveFile file("C:\\fx.wav", 1, 0);
    ASSERT_TRUE(file.IsOpen());
    WAVEFORMATEX cd = {WAVE_FORMAT_PCM, 2, 22050, 22050 * 4, 4, 16, 0};
    std::vector<int16_t> converted(3 * 22050 * 2);
    ASSERT_GT(file.ReadSamples(&cd, int(converted.size() * 2), converted.data(), 0, TRUE), 3 * 22050 * 9 / 10);
    // ffmpeg's reading of the effect at its own rate, 11025 mono.
    const std::string own =
        kavlo::test::CommandOutput("ffmpeg -v error -i '" + root_.Linux("drive_c/fx.wav") + "' -f s16le -");
    const auto* reference = reinterpret_cast<const int16_t*>(own.data());
    const size_t referenceFrames = own.size() / 2;
    // The movie's sound is read a piece at a time: a piece's last frame has no next sample to lean
    // on, and differs from the whole file's conversion by up to half a step of the signal.
    size_t wrong = 0, distant = 0, loud = 0;
    for (size_t i = 22050 / 10; i < size_t(2.9 * 22050) && i / 2 + 1 < referenceFrames; i++) {
        const double x = i * 0.5;
        const size_t k = size_t(x);
        const double want = reference[k] * (1 - (x - k)) + reference[k + 1] * (x - k);
        for (int c = 0; c < 2; c++) {
            const int value = values[2 * i + c];
            wrong += std::abs(value - converted[2 * i + c]) > 300;
            distant += std::abs(value - want) > 300;
            loud += std::abs(value) > 2000;
        }
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(distant, 0u);
    EXPECT_GT(loud, 22050u);
}

TEST_F(FileGraphTest, WhatTheFormatLeavesOutIsNotWrittenAndTheCompressorIsChosenByItsName) {
    struct Case {
        const char* compressor;
        BOOL video, audio;
        const char* videoStream;  // codec, tag and pixel format as ffprobe tells them
        const char* audioStream;
    } cases[] = {
        {"RGB", TRUE, FALSE, "rawvideo,[0][0][0][0],rgb555le\n", ""},        // a prefix is enough
        {"", TRUE, TRUE, "unknown,vmra,unknown\n", "pcm_s16le\n"},          // the first listed: the box's codec
        {"No such codec", TRUE, TRUE, "rawvideo,[0][0][0][0],bgr24\n", "pcm_s16le\n"},  // uncompressed
        {"RGB555", FALSE, TRUE, "", "pcm_s16le\n"},
    };
    RefPtr<ClipList> list = Movie();
    CreateDirectoryA("C:\\out", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compressor);
        MovieFormat format = Format(c.compressor);
        format.m_bEnableVideo = c.video;
        format.m_bEnableAudio = c.audio;
        MakeFile(list, format);
        ASSERT_EQ(built, 1);
        // Without pictures in the format no video chain is built at all.
        EXPECT_EQ(Source(*maker, "Keyer").IsEmpty(), !c.video);
        EXPECT_EQ(Source(*maker, "AudioMixer").IsEmpty(), !c.audio);
        // The compressor takes the format's quality as a fraction.
        if (!compressor.IsEmpty()) {
            IAMVideoCompression* quality = nullptr;
            ASSERT_EQ(compressor.Get()->QueryInterface(IID_IAMVideoCompression, reinterpret_cast<void**>(&quality)), S_OK);
            double q = 0;
            quality->get_Quality(&q);
            EXPECT_DOUBLE_EQ(q, 0.8);
            quality->Release();
        }
        EndMaking();
        EXPECT_EQ(Probe("v", "codec_name,codec_tag_string,pix_fmt"), c.videoStream);
        EXPECT_EQ(Probe("a", "codec_name"), c.audioStream);
        EXPECT_EQ(compressor.IsEmpty(), !c.video || std::string(c.compressor) == "No such codec");
        compressor = EFilter();
    }
}

// An audio compressor whose format block is a whole wave format (an 8-bit mono one) or too short
// for one; it keeps the format it is given.
DEFINE_GUID(CLSID_ShortFormat, 0x7d1c0171, 0x1111, 0x4222, 0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x71);
std::atomic<int> g_formatsSet{0};
std::atomic<bool> g_shortBlock{true};
std::atomic<bool> g_noConfig{false};  // the compressor offers no stream configuration
WAVEFORMATEX g_formatGiven{};
class ShortFormatFilter final : public CTransInPlaceFilter, public IAMStreamConfig {
public:
    DECLARE_IUNKNOWN
    explicit ShortFormatFilter(LPUNKNOWN outer) : CTransInPlaceFilter("short", outer, CLSID_ShortFormat, nullptr, false) {}
    static CUnknown* WINAPI Create(LPUNKNOWN outer, HRESULT*) { return new ShortFormatFilter(outer); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IAMStreamConfig && !g_noConfig)
            return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    HRESULT CheckInputType(const CMediaType* type) override {
        return IsEqualGUID(*type->Type(), MEDIATYPE_Audio) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Transform(IMediaSample*) override { return S_OK; }
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* type) override {
        g_formatsSet++;
        if (type->cbFormat >= sizeof(WAVEFORMATEX))
            std::memcpy(&g_formatGiven, type->pbFormat, sizeof(WAVEFORMATEX));
        return S_OK;
    }
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** type) override {
        CMediaType mt(&MEDIATYPE_Audio);
        mt.SetFormatType(&FORMAT_WaveFormatEx);
        if (g_shortBlock) {
            mt.AllocFormatBuffer(10);
        } else {
            auto* w = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX) + 4));
            *w = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 4};
        }
        *type = CreateMediaType(&mt);
        return S_OK;
    }
};

TEST_F(FileGraphTest, AnAudioCompressorIsTakenOnlyByItsExactNameAndGetsThePcmFormatOnlyWhenItFits) {
    plat::com::AddClass(CLSID_ShortFormat, &ShortFormatFilter::Create);
    plat::dshow::RegisterDevice({CLSID_AudioCompressorCategory, u"Short format", CLSID_ShortFormat, ""});
    RefPtr<ClipList> list = Movie();
    CreateDirectoryA("C:\\out", nullptr);
    struct Case {
        const char* name;
        bool shortBlock, noConfig;
        int formatsSet;
        bool traced, notFound;
    } cases[] = {{"Short", true, false, 0, false, false},
                 {"Short format", true, false, 0, true, false},
                 {"Short format", false, false, 1, false, false},
                 {"Short format", false, true, 0, false, true}};  // traced, and the file is still made
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_formatsSet = 0;
        g_shortBlock = c.shortBlock;
        g_noConfig = c.noConfig;
        g_formatGiven = WAVEFORMATEX{};
        size_t mark = Mark();
        MovieFormat format = Format("RGB555");
        format.m_audioCompressor = c.name;
        MakeFile(list, format);
        ASSERT_EQ(built, 1);
        EndMaking();
        EXPECT_EQ(g_formatsSet, c.formatsSet);
        if (c.formatsSet) {  // the first 18 bytes became the movie's PCM format
            EXPECT_EQ(g_formatGiven.nSamplesPerSec, 22050u);
            EXPECT_EQ(g_formatGiven.nChannels, 2);
            EXPECT_EQ(g_formatGiven.wBitsPerSample, 16);
            EXPECT_EQ(g_formatGiven.cbSize, 0);
        }
        EXPECT_EQ(LogSince(mark).find("is not a wave format") != std::string::npos, c.traced);
        EXPECT_EQ(LogSince(mark).find(": ICaptureGraphBuilder::Find IAMStreamConfig\n") != std::string::npos,
                  c.notFound);
        EXPECT_EQ(Probe("a", "codec_name,sample_rate"), "pcm_s16le,22050\n");
    }
    g_noConfig = false;
    plat::dshow::UnregisterDevice(CLSID_AudioCompressorCategory, u"Short format");
    plat::com::RemoveClass(CLSID_ShortFormat);
}

TEST_F(FileGraphTest, TheOldOutputGoesAndASceneFileOfAnotherCaptureOnlyWhenTheUserAgrees) {
    CreateDirectoryA("C:\\out", nullptr);
    MovieFormat format = Format("RGB555");
    struct Case {
        std::vector<uint8_t> scenes;
        int answer;
        bool asked, sceneFileGone;
    } cases[] = {
        {SceneFile("C:\\OUT\\Movie.avi"), IDNO, false, true},  // the output's own: its scenes go with it
        {SceneFile("C:\\tapes\\movie.mpg"), IDNO, true, false},
        {SceneFile("C:\\tapes\\movie.mpg"), IDYES, true, true},
        {std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 's', 'c', 'e', 'n', 'e'}, IDNO, true, false},
        {std::vector<uint8_t>{0x63, 0x26, 0x01, 0x00, 4, 0, 0, 0, 0xFF, 0xFF, 2, 0, 10, 0, 'S', 'o', 'u', 'r', 'c', 'e',
                              'T', 'a', 'p', 'e', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},  // a name longer than the file
         IDNO, true, false},
    };
    for (const Case& c : cases) {
        boxes.clear();
        answer = c.answer;
        Write("drive_c/out/movie.avi", {'R', 'I', 'F', 'F'});
        Write("drive_c/out/movie.scn", c.scenes);
        Write("drive_c/out/movie.txt", {'k', 'e', 'e', 'p'});
        Write("drive_c/out/other.scn", SceneFile("C:\\out\\other.avi"));
        const BOOL gone = FileGraph::DeleteOldOutput(format);
        EXPECT_FALSE(Exists("drive_c/out/movie.avi"));
        EXPECT_EQ(Exists("drive_c/out/movie.scn"), !c.sceneFileGone);
        EXPECT_EQ(gone, c.sceneFileGone);
        EXPECT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked && !boxes.empty())
            EXPECT_NE(boxes[0].find("movie.scn"), std::string::npos) << boxes[0];
        EXPECT_TRUE(Exists("drive_c/out/movie.txt"));
        EXPECT_TRUE(Exists("drive_c/out/other.scn"));
    }
    CString tape;
    EXPECT_TRUE(FileGraph::ReadSceneFileTape("C:\\out\\other.scn", &tape));
    EXPECT_EQ(tape, "C:\\out\\other.avi");

    // From the bad-input collection: a stored name that is the output's up to a NUL and goes on
    // after it names another tape, whose scenes are kept unless the user agrees.
    CreateDirectoryA("C:\\probe", nullptr);
    Write("drive_c/probe/out.scn", corpus_kit::Bytes(corpus_kit::Input("scene_tape", "own-tape-nul-then-more.scn")));
    format.m_outputFile = "C:\\probe\\out.avi";
    boxes.clear();
    answer = IDNO;
    EXPECT_FALSE(FileGraph::DeleteOldOutput(format));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Exists("drive_c/probe/out.scn"));
    ASSERT_TRUE(FileGraph::ReadSceneFileTape("C:\\probe\\out.scn", &tape));
    EXPECT_EQ(tape.GetLength(), 34);
    EXPECT_EQ(SourceTape::GetSceneFileName("C:\\out\\movie.avi"), "C:\\out\\movie.scn");
}

TEST_F(FileGraphTest, AFailedBuildFailsAndWithoutAWriterPositionsStandStill) {
    RefPtr<ClipList> list = Movie();
    // A format with neither pictures nor sound leaves nothing to write.
    MovieFormat format = Format("RGB555");
    format.m_bEnableVideo = FALSE;
    format.m_bEnableAudio = FALSE;
    MakeFile(list, format);
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(maker->IsBuilt());
    EXPECT_EQ(maker->GetFileMultiplexer(), nullptr);
    EXPECT_EQ(maker->GetFileGraphPosition(), maker->GetCachedPosition());
    EXPECT_EQ(maker->GetFileGraphBytePosition(), 0);
    // A writer that cannot open its file: the graph builds but does not run, and says so.
    format = Format("RGB555");
    format.m_outputFile = "C:\\no such folder\\movie.avi";
    const size_t mark = Mark();
    MakeFile(list, format);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(maker->IsRunning());
    EXPECT_NE(LogSince(mark).find("_media_control->Run"), std::string::npos);
    // The writing end alone, behind a chain that is connected already.
    PlayerWnd preview(WS_CHILD, 0, CRect(0, 0, kFileGraphWidth, kFileGraphHeight), &notify);
    preview.GetMovieFormat() = Format("RGB555");
    preview.SetClipList(list);
    ASSERT_EQ(preview.Build(), 1);
    FileGraph file;
    EFilter mixer = Source(preview, "AudioMixer");
    EXPECT_EQ(file.Build(preview.GetGraphBuilder(), Format("RGB555"), nullptr, &mixer), 0);
    EXPECT_NE(LogSince(0).find("RenderStream (audio)"), std::string::npos);
    file.Release();
    EXPECT_EQ(file.GetPosition(Timecode(12)).GetValue(), 12);
    EXPECT_EQ(file.GetBytePosition(), 0);
}

}  // namespace
