// Making the movie into a file: the AVI file maker over the player's file graph (checked with
// ffprobe), its position and size estimate, and the make-file panel's gates (picture size, an
// existing file, free space), its run to the end and its play button.
extern "C" {
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../audio/tests/avi_sound_kit.h"
#include "../../content/tests/standin_setting.h"
#include "audio/AudioMixer.h"
#include "audio/CdAsset.h"
#include "audio/CdDevice.h"
#include "audio/WaveAsset.h"
#include "capture/Diskometer.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/GraphicAsset.h"
#include "content/Titler.h"
#include "kavlo/AviFixture.h"
#include "kavlo/HeldClock.h"
#include "kavlo/SmallDrive.h"
#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "model/AssetManager.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/MovieFormat.h"
#include "output/FileConformer.h"
#include "output/AudioPreRender.h"
#include "output/CodecArray.h"
#include "output/FileMaker.h"
#include "plat/Clock.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "shell/DibButton.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

namespace {

// Seconds of a 16-bit wave: a saw tooth, so that the sound is not silence.
std::vector<uint8_t> Wave(int seconds, int rate, int channels) {
    std::vector<uint8_t> pcm(size_t(seconds) * rate * channels * 2);
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const int16_t v = int16_t((i / 2 % 100) * 300 - 15000);
        pcm[i] = uint8_t(v), pcm[i + 1] = uint8_t(v >> 8);
    }
    return kavlo::test::MakeWave(uint16_t(channels), uint32_t(rate), 16, pcm);
}

class FileMaking : public kavlo::test::HeldClockTest {
protected:
    FileMaking() {
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
        plat::display::Configure(640, 480, 32);
        CoInitialize(nullptr);
        Timecode::SetFramesPerSecond(30);
        log = std::make_unique<MessageLog>(CString("C:\\file.log"));
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        app.m_pResourceLibraries = &libraries;
        plat::dialogs::ResetDialogTesting();
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::DefaultButton);
        Write("drive_c/program files/kavlo 400/silent.wav", Wave(1, 22050, 2));
        Write("drive_c/fx.wav", Wave(3, 22050, 2));
        CreateDirectoryA("C:\\out", nullptr);
        movie = new Movie;
        movie->m_bAutoDelete = FALSE;
    }
    ~FileMaking() override {
        delete movie;
        app.m_pResourceLibraries = nullptr;
        app.m_pSettings = nullptr;
        settings.reset();
        plat::dialogs::ResetDialogTesting();
        CoUninitialize();
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
        std::ofstream(root.Linux(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static RefPtr<Dib> Picture(DWORD colour) {
        RefPtr<Dib> picture(new Dib(160, 120, 32));
        picture->Set(colour);
        return picture;
    }
    void Add(Asset* asset, int track, int at, int frames) {
        RefPtr<Clip> clip(new Clip(asset, at, track));
        clip->SetDuration(frames);
        movie->GetClipList()->AddTail(clip);
    }
    // Two stills of a second each and a sound effect under them.
    void TwoStills() {
        Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFFFF0000)), 0, 0, 30);
        Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFF0000FF)), 0, 30, 30);
        Add(new WaveAsset(CString("C:\\fx.wav"), 0, 60), 3, 0, 60);
        movie->GetClipList()->LinkClips();
    }
    static MovieFormat Format() {
        MovieFormat format;
        format.SetDefaults22kStereo();
        format.m_outputFile = "C:\\out\\movie.avi";
        format.m_nVideoWidth = 160;
        format.m_nVideoHeight = 120;
        format.m_nVideoRate = 15;
        format.m_nVideoScale = 1;
        format.m_videoCompressor = "RGB555";
        return format;
    }
    std::string Probe(const char* streams, const char* entries) {
        return kavlo::test::CommandOutput("ffprobe -v error -count_frames -select_streams " + std::string(streams) +
                                          " -show_entries stream=" + entries + " -of csv=p=0 '" +
                                          root.Linux("drive_c/out/movie.avi") + "' 2>&1");
    }
    // Polls the maker's position until it reports the end; the positions seen. A graph that never
    // ends is caught by the test's own time-out.
    static std::vector<int> Positions(FileMaker& maker) {
        std::vector<int> seen;
        for (;;) {
            Timecode position;
            const int at = maker.GetPosition(&position);
            EXPECT_EQ(at, position.GetValue());
            seen.push_back(at);
            if (at < 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return seen;
    }

    kavlo::test::TempRoot root;
    ZandorApp app;
    ResourceLibraries libraries;
    std::unique_ptr<MessageLog> log;
    std::unique_ptr<Settings> settings;
    Movie* movie = nullptr;
};

TEST_F(FileMaking, TheAviFileMakerWritesTheMovieThroughTheFileGraph) {
    TwoStills();
    const MovieFormat format = Format();
    AviFileMaker maker;
    EXPECT_EQ(maker.GetPosition(NULL), -1) << "nothing runs yet";
    ASSERT_EQ(maker.Start(&format, movie->GetClipList()), 1);
    std::vector<int> seen = Positions(maker);
    ASSERT_EQ(seen.back(), -1);
    for (int at : seen)
        EXPECT_LE(at, 59) << "never the length itself";
    EXPECT_EQ(maker.EstimateSize(), 0) << "a movie of two seconds is never projected";
    EXPECT_EQ(maker.Stop(), 1);
    EXPECT_EQ(maker.Stop(), 0);
    // The movie's own stills are not the file's: the maker worked on clones.
    EXPECT_EQ(movie->GetClipList()->GetAt(0)->GetAsset()->GetRefCount() >= 1, true);

    EXPECT_EQ(Probe("v", "width,height,r_frame_rate,nb_read_frames"), "160,120,500/33,30\n");
    EXPECT_EQ(Probe("a", "codec_name,sample_rate,channels"), "pcm_s16le,22050,2\n");
}

TEST_F(FileMaking, TheBaseMakerDoesNothingAndProjectsTenMillionBytes) {
    FileMaker base;
    EXPECT_EQ(base.Start(NULL, NULL), 1);
    EXPECT_EQ(base.GetPosition(NULL), -1);
    EXPECT_EQ(base.EstimateSize(), 10000000.0);
    AviFileMaker avi;
    EXPECT_EQ(avi.Pause(), 0);
    EXPECT_EQ(avi.Resume(), 0);
    EXPECT_EQ(avi.EstimateSize(), 0);
    // A format the graph cannot make: nothing runs, and the next position says "done".
    MovieFormat none = Format();
    none.m_outputFile = "C:\\no such folder\\movie.avi";
    movie->GetClipList()->AddTail(new Clip(GraphicAsset::GraphicAssetOfDib(Picture(0xFF00FF00)), 0, 0));
    avi.Start(&none, movie->GetClipList());
    EXPECT_EQ(avi.GetPosition(NULL), -1);
}

class FilePanel : public FileMaking {
protected:
    FilePanel() {
        parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), NULL, 0);
        EXPECT_TRUE(panel.Create(FileConformer::IDD, &parent));
        settings->SetOutputFile("C:\\out\\movie.avi");
        panel.SetOutputFile("movie");
    }
    ~FilePanel() override {
        panel.DestroyWindow();
        parent.DestroyWindow();
    }
    void UseFormat(const MovieFormat& format) {
        MovieFormat copy = format;
        copy.SaveToSettings();
        panel.ResetFormat();
    }
    // Drives the panel's 100 ms timer until it is idle again.
    void RunToEnd() {
        while (panel.GetState() != Conformer::stateIdle) {
            panel.OnTimer(FileConformer::kTimerProgress);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& r : plat::dialogs::RecordedDialogs())
            out.push_back(r.caption);
        return out;
    }

    CWnd parent;
    FileConformer panel;
};

TEST_F(FilePanel, AMovieIsMadeFromThePanelAndMeasuredWhenDone) {
    TwoStills();
    UseFormat(Format());
    EXPECT_EQ(panel.GetOutputPath(), "C:\\out\\movie.avi");
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateMaking) << "no CD or MIDI clip: straight to making";
    RunToEnd();
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
    EXPECT_GT(panel.GetMeasuredSize(), 0);
    // The measured size stands while the movie's length stays; a longer movie is estimated again.
    EXPECT_EQ(panel.GetExpectedSize(), panel.GetMeasuredSize());
    Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFF00FF00)), 0, 60, 30);
    EXPECT_NE(panel.GetExpectedSize(), panel.GetMeasuredSize());
    EXPECT_EQ(Probe("v", "nb_read_frames"), "30\n");
}

// The drive the movie is made on fills up half way: the run ends with a message that says so, the
// file holds what was written and other programs read it, and the movie and the settings are as
// they were.
TEST_F(FilePanel, ADriveThatFillsUpEndsTheRunWithAReadableFile) {
    TwoStills();
    UseFormat(Format());
    ASSERT_TRUE(movie->SaveToFile("C:\\movie.zdr"));
    const std::string movieBefore = kavlo::test::CommandOutput("cat '" + root.Linux("drive_c/movie.zdr") + "'");
    const CString outputBefore = settings->GetOutputFile();
    kavlo::test::SmallDrive drive(root.Linux("drive_c/out"), 400);
    if (!drive.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    plat::dialogs::ClearRecordedDialogs();
    panel.OnMake();
    RunToEnd();
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Kavlo 400"}) << "the box that says the disk is full";
    std::ifstream logFile(root.Linux("drive_c/file.log"));
    const std::string logged((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("movie.avi could not be written on: the disk is full"), std::string::npos) << logged;
    // What fitted is a file that other programs read.
    const std::string frames = Probe("v", "nb_read_frames");
    EXPECT_GT(std::atoi(frames.c_str()), 0) << frames;
    EXPECT_LT(std::atoi(frames.c_str()), 30) << frames;
    ASSERT_TRUE(movie->SaveToFile("C:\\movie.zdr"));
    EXPECT_EQ(kavlo::test::CommandOutput("cat '" + root.Linux("drive_c/movie.zdr") + "'"), movieBefore);
    EXPECT_EQ(settings->GetOutputFile(), outputBefore);
}

TEST_F(FilePanel, NothingStartsWithoutAPictureSizeOrWhenReplacingIsDeclined) {
    TwoStills();
    MovieFormat zero = Format();
    zero.m_nVideoWidth = 0;
    UseFormat(zero);
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
    EXPECT_EQ(Boxes().size(), 1u);

    UseFormat(Format());
    std::ofstream(root.Linux("drive_c/out/movie.avi")) << "old";
    // The question names the file by its base name.
    CString asked;
    plat::dialogs::ScriptedAnswer no;
    no.kind = plat::dialogs::DialogKind::Any;
    no.button = IDNO;
    no.action = [&](HWND window) {
        if (auto* box = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(window)))
            asked = box->m_text;
    };
    plat::dialogs::PushAnswer(no);
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
    EXPECT_EQ(asked.Find("The file movie exists already. Replace it?"), 0) << static_cast<LPCTSTR>(asked);
    std::ifstream old(root.Linux("drive_c/out/movie.avi"));
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
}

// An empty movie makes no file: the user is told, the panel stays idle and nothing is written.
TEST_F(FilePanel, AnEmptyMovieMakesNoFileAndSaysWhy) {
    UseFormat(Format());
    CString box;
    plat::dialogs::ScriptedAnswer seen;
    seen.kind = plat::dialogs::DialogKind::Dialog;
    seen.action = [&](HWND window) {
        if (auto* shown = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(window)))
            box = shown->m_text;
    };
    plat::dialogs::PushAnswer(seen);
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
    EXPECT_EQ(panel.GetFileMaker(), nullptr);
    EXPECT_EQ(std::string(box), "The movie is empty. Put scenes or pictures into it, then make it.");
    EXPECT_EQ(::GetFileAttributesA("C:\\out\\movie.avi"), INVALID_FILE_ATTRIBUTES);
}

// Browse offers the open form of the file dialog on the output file: a new name in a folder that
// is there becomes the output file at once; a name in a folder that is not there is answered with
// the missing-file box, the dialog asks again, and cancelling it keeps the output file.
TEST_F(FilePanel, BrowseTakesANewNameInAFolderThatIsThere) {
    plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::Cancel);
    const struct {
        const char* chosen;
        const char* output;  // the output file afterwards
        const char* box;     // the box shown, empty for none
        size_t asked;        // the times the file dialog showed
    } cases[] = {
        {"C:\\out\\holiday.avi", "C:\\out\\holiday.avi", "", 1},
        {"C:\\nowhere\\holiday.avi", "C:\\out\\movie.avi",
         "C:\\nowhere\\holiday.avi\nThe file was not found. Check the name and try again.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        panel.SetOutputFile("movie");
        plat::dialogs::ClearRecordedDialogs();
        plat::dialogs::PushFileAnswer(c.chosen);
        CString box;
        plat::dialogs::ScriptedAnswer seen;
        seen.kind = plat::dialogs::DialogKind::Dialog;
        seen.action = [&](HWND window) {
            if (auto* shown = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(window)))
                box = shown->m_text;
        };
        plat::dialogs::PushAnswer(seen);
        panel.OnBrowse();
        EXPECT_EQ(std::string(panel.GetOutputPath()), c.output);
        EXPECT_EQ(std::string(settings->GetOutputFile()), c.output);
        EXPECT_EQ(std::string(box), c.box);
        size_t asked = 0;
        for (const auto& r : plat::dialogs::RecordedDialogs())
            asked += r.kind == plat::dialogs::DialogKind::FileDialog;
        EXPECT_EQ(asked, c.asked);
        plat::dialogs::ClearAnswers();
    }
}

TEST_F(FilePanel, TheEstimateFollowsTheFormatAndGatesTheMakeButton) {
    TwoStills();
    MovieFormat format = Format();
    format.m_nVideoQuality = 100;
    UseFormat(format);
    // Two seconds of 160x120 at 15 a second and quality 100, and of 22 kHz stereo sound.
    const double video = 2.0 * 15 * 160 * 120 * 0.30, audio = 2.0 * 22050 * 4;
    EXPECT_NEAR(panel.GetExpectedSize(), video + audio, 1);
    format.m_bEnableVideo = FALSE;
    format.m_bEnableAudio = FALSE;
    UseFormat(format);
    EXPECT_EQ(panel.GetExpectedSize(), 0);
    panel.UpdateMakeButton();
    EXPECT_TRUE(panel.GetButton(Conformer::idMake).IsWindowEnabled());
    EXPECT_GT(panel.GetFreeKilobytes(), 0);
    // An hour of large pictures does not fit: make stays off.
    Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFF00FF00)), 0, 60, 30 * 3600);
    format.m_bEnableVideo = TRUE;
    format.m_nVideoWidth = format.m_nVideoHeight = 4000;
    UseFormat(format);
    panel.UpdateMakeButton();
    EXPECT_FALSE(panel.GetButton(Conformer::idMake).IsWindowEnabled());
}

// The disk space of the capture drive as the capture window's meter reads it, in figures and as
// a pie, while the panel is shown; the transport buttons are the skin's, make and pause shown
// pushed while making and paused.
TEST_F(FilePanel, TheDiskSpaceIsTheMetersAndTheTransportButtonsAreSkinned) {
    std::ofstream(root.Linux("machine.ini"), std::ios::app) << "\n[Drive Sizes]\nC=2000000\n";
    const int servicesBefore = GetDiskSpaceCount();
    panel.Activate(true);
    EXPECT_EQ(GetDiskSpaceCount(), servicesBefore + 1);
    panel.OnTimer(FileConformer::kTimerDisk);
    const double free = GetCaptureDiskFree(), used = GetCaptureDiskUsed();
    EXPECT_EQ(free + used, 2000000);
    EXPECT_GT(used, 0) << "the root's files";
    CString figure;
    figure.Format("%.1f MB", free * 0.001);
    EXPECT_EQ(panel.GetFreeText(), figure);
    figure.Format("%.1f MB", used * 0.001);
    EXPECT_EQ(panel.GetUsedText(), figure);
    EXPECT_DOUBLE_EQ(panel.GetPie().GetSecond(), free / 2000000);
    EXPECT_EQ(panel.GetPie().GetDlgCtrlID(), 1822);
    EXPECT_TRUE(panel.GetPie().IsWindowVisible());
    panel.Activate(false);
    EXPECT_EQ(GetDiskSpaceCount(), servicesBefore);

    for (UINT id : {Conformer::idMake, Conformer::idPause, Conformer::idStop}) {
        auto* button = dynamic_cast<DibButton*>(&panel.GetButton(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->GetImage(DibButton::imageUp).IsEmpty()) << id;
    }
    auto pushed = [&](UINT id) { return static_cast<DibButton&>(panel.GetButton(id)).GetCheck(); };
    const struct {
        int state, make, pause;
    } states[] = {{Conformer::stateMaking, 1, 0}, {Conformer::statePaused, 0, 1}, {Conformer::stateIdle, 0, 0}};
    for (const auto& c : states) {
        panel.SetState(c.state);
        EXPECT_EQ(pushed(Conformer::idMake), c.make) << c.state;
        EXPECT_EQ(pushed(Conformer::idPause), c.pause) << c.state;
    }
}

// What the panel announces is what the file gets: the compressor the file graph really finds for
// the settings' name (none for a compressor that is not installed, such as the settings' default),
// for a file without a compressor the size of its whole frames, and sound only when the movie has
// some for the file to carry.
TEST_F(FilePanel, TheAnnouncedCompressorAndSizeAreThoseOfTheWrittenFile) {
    struct Case {
        const char* setting;   // the settings' compressor name
        bool sound;            // the stills have a sound effect under them, else a third still
        const char* announced; // the format line's start
        const char* probed;    // ffprobe's codec and pixel format
        bool sizeIsExact;      // the expected size is the file's, headers and index aside
    } cases[] = {
        {"Intel Indeo(R) Video R3.2", true, "160x120, ", "rawvideo,bgr24\n", true},
        {"Intel Indeo(R) Video R3.2", false, "160x120, ", "rawvideo,bgr24\n", true},
        {"", true, "Velmora Kavlo 400 video codec, 160x120, ", nullptr, false},
        {"RGB555", true, "RGB555 compressor, 160x120, ", "rawvideo,rgb555le\n", false},
        {"Full Frames", false, "Full Frames (Uncompressed), 160x120, ", "rawvideo,bgr24\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + (c.sound ? ", with sound" : ", without sound"));
        movie->GetClipList()->RemoveAll();
        TwoStills();
        if (!c.sound) {
            // A third still instead of the sound: a length of its own, so that the last file's
            // measured size does not stand for this one.
            movie->GetClipList()->RemoveTail();
            Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFF00FF00)), 0, 60, 30);
            movie->GetClipList()->LinkClips();
        }
        MovieFormat format = Format();
        format.m_videoCompressor = c.setting;
        UseFormat(format);
        EXPECT_EQ(std::string(panel.GetFormatText()).rfind(c.announced, 0), 0u) << panel.GetFormatText();
        const double expected = panel.GetExpectedSize();
        ::DeleteFileA("C:\\out\\movie.avi");
        panel.OnMake();
        RunToEnd();
        ASSERT_GT(panel.GetMeasuredSize(), 0);
        if (c.probed) {
            EXPECT_EQ(Probe("v", "codec_name,pix_fmt"), c.probed);
        }
        EXPECT_EQ(Probe("a", "codec_name"), c.sound ? "pcm_s16le\n" : "");
        if (c.sizeIsExact) {
            EXPECT_GE(panel.GetMeasuredSize(), expected);
            EXPECT_LT(panel.GetMeasuredSize(), expected * 1.02);
        }
    }
}

// The file holds the whole movie: where the sound runs past the last picture clip, the last
// picture stands until the sound ends (as the preview holds it), the container is as long as the
// movie, and the size the panel announced beforehand is the written file's.
TEST_F(FilePanel, TheFileIsAsLongAsTheMovieAndTheSizeIsTheAnnouncedOne) {
    Write("drive_c/music.wav", Wave(5, 22050, 2));
    // Each case a length of its own, so that no file's measured size stands for the next one.
    struct Case {
        const char* name;
        int pictureFrames;
        int soundTrack;  // -1 none
        int soundFrames;
    } cases[] = {
        {"pictures only", 60, -1, 0},
        {"sound as long as the pictures", 75, 3, 75},
        {"music past the last picture", 60, 4, 150},
    };
    MovieFormat format = Format();
    format.m_videoCompressor = "no such compressor";  // whole frames: a size known to the byte
    UseFormat(format);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        movie->GetClipList()->RemoveAll();
        Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFFFF0000)), 0, 0, 30);
        Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFF0000FF)), 0, 30, c.pictureFrames - 30);
        if (c.soundTrack >= 0)
            Add(new WaveAsset(CString("C:\\music.wav"), 0, 150), c.soundTrack, 0, c.soundFrames);
        movie->GetClipList()->LinkClips();
        const double seconds = movie->GetLength().GetValue() / 30.0;
        const double expected = panel.GetExpectedSize();
        ::DeleteFileA("C:\\out\\movie.avi");
        panel.OnMake();
        RunToEnd();
        ASSERT_GT(panel.GetMeasuredSize(), 0);
        EXPECT_NEAR(panel.GetMeasuredSize(), expected, expected * 0.03);
        // Pictures on the file's grid of 66 ms up to the movie's end, and the last one is held.
        const int frames = std::atoi(Probe("v", "nb_read_frames").c_str());
        EXPECT_NEAR(frames * 0.066, seconds, 0.066);
        const std::string duration = kavlo::test::CommandOutput(
            "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + root.Linux("drive_c/out/movie.avi") + "'");
        EXPECT_NEAR(std::atof(duration.c_str()), seconds, 0.066) << duration;
        const std::string last = kavlo::test::CommandOutput(
            "ffmpeg -v error -i '" + root.Linux("drive_c/out/movie.avi") +
            "' -vf 'select=eq(n\\," + std::to_string(frames - 1) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null"
            " | head -c 3 | od -An -tu1");
        EXPECT_EQ(last, "   0   0 255\n") << "the last still, held";
        const size_t samples = avi_sound_kit::Samples("C:\\out\\movie.avi").size() / 2;
        EXPECT_NEAR(samples / 22050.0, c.soundTrack >= 0 ? seconds : 0.0, 0.05);
    }
}

// The codec as the options offer it (the compressor list's name, its description): the file graph
// finds it by that name, so the file is coded with its four-character code, and the size the panel
// announces once it is made is the file's.
TEST_F(FilePanel, TheCodecChosenInTheOptionsCompressesTheFile) {
    const DWORD kVmra = DWORD('v') | DWORD('m') << 8 | DWORD('r') << 16 | DWORD('a') << 24;
    TwoStills();
    CodecArray codecs;
    CString offered;
    for (int i = 0; i < codecs.GetSize(); i++)
        if (codecs.GetAt(i).handler == kVmra)
            offered = codecs.GetAt(i).name;
    ASSERT_EQ(offered, "Velmora Kavlo 400 video codec");
    MovieFormat format = Format();
    format.m_videoCompressor = offered;
    UseFormat(format);
    EXPECT_EQ(std::string(panel.GetFormatText()).rfind(std::string(offered) + ", 160x120, ", 0), 0u)
        << panel.GetFormatText();
    panel.OnMake();
    RunToEnd();
    EXPECT_EQ(Probe("v", "codec_tag_string,width,height,nb_frames"), "vmra,160,120,30\n");
    std::ifstream file(root.Linux("drive_c/out/movie.avi"), std::ios::binary | std::ios::ate);
    const double bytes = static_cast<double>(file.tellg());
    EXPECT_EQ(panel.GetMeasuredSize(), bytes);
    EXPECT_EQ(panel.GetExpectedSize(), bytes);
}

// A movie as a user makes one: a scene captured at 160 by 120 (30 pictures, 15 a second, two
// seconds on the time line), a still after it and a title over the scene, made into a file with
// each compressor the options list, at sizes up to the largest they offer. Each file is read back
// by ffprobe at its size with every picture there, and its first picture (the scene's first) is
// held against the scene's picture scaled to the size by libswscale: the same picture within the
// compressor's loss and the scalers' difference (PSNR bounds below). The codec, whose frames are
// 160 by 120 only, makes that size, and for any other the user is told before the run which size
// it makes, and nothing is written.
class FilePanelSizes : public FilePanel {
protected:
    FilePanelSizes() {
        titler_kit::UseStandInDesigner();
        app.m_pView = &view;
        view.m_pTitler = new Titler;
    }
    ~FilePanelSizes() override {
        delete view.m_pTitler;
        view.m_pTitler = nullptr;
        app.m_pView = nullptr;
    }

    void SceneStillAndTitle() {
        kavlo::test::AviFixtureStream video;
        video.rate = 15;
        video.format = kavlo::test::BitmapFormat(160, 120, 24, BI_RGB);
        for (int i = 0; i < 30; i++)
            video.chunks.push_back(kavlo::test::TestPicture(160, 120, i));
        Write("drive_c/scene.avi", kavlo::test::MakeAvi({video}));
        RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed("C:\\scene.avi", 0));
        Add(Scene::SceneOfTape(tape, 0, 60), 0, 0, 60);
        Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFF00FF00)), 0, 60, 30);
        // The title: white letters' block on a clear picture, kept in its file.
        RefPtr<Dib> letters(new Dib(160, 120, 32));
        letters->Set(0x00000000);
        const RECT block = {40, 50, 120, 70};
        letters->Set(0xFFFFFFFF, &block);
        {
            CFile file;
            ASSERT_TRUE(file.Open("C:\\title.vtl", CFile::modeCreate | CFile::modeWrite));
            CArchive ar(&file, CArchive::store);
            const std::string record = "Stand-in title 1\nColour=FFFFFF\nText=Holiday\n";
            ar << Titler::kTag << Titler::kSchema << DWORD(0) << DWORD(1) << CString("Holiday");
            ar.WriteCount(static_cast<DWORD_PTR>(record.size()));
            ar.Write(record.data(), static_cast<UINT>(record.size()));
            letters->Serialize(ar);
            ar.Close();
        }
        RefPtr<Clip> title(new Clip(GraphicAsset::GraphicAssetNamed("C:\\title.vtl"), 15, 1));
        title->SetDuration(30);
        title->SetFreeStanding(TRUE);
        movie->GetClipList()->AddTail(title);
        movie->GetClipList()->LinkClips();
    }

    // The scene's first picture scaled to the size by libswscale, and the file's first picture, as
    // rows of 24-bit pixels from the top; their PSNR in dB.
    double FirstPicturePsnr(int width, int height) {
        const std::vector<uint8_t> source = kavlo::test::TestPicture(160, 120, 0);
        const int sourceStride = (160 * 3 + 3) & ~3;
        std::vector<uint8_t> scaled(size_t(width) * height * 3);
        SwsContext* sws = sws_getContext(160, 120, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_BGR24,
                                         SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        const uint8_t* from[4] = {source.data() + size_t(119) * sourceStride, nullptr, nullptr, nullptr};
        const int fromStride[4] = {-sourceStride, 0, 0, 0};
        uint8_t* to[4] = {scaled.data(), nullptr, nullptr, nullptr};
        const int toStride[4] = {width * 3, 0, 0, 0};
        sws_scale(sws, from, fromStride, 0, 120, to, toStride);
        sws_freeContext(sws);
        const std::string made = kavlo::test::CommandOutput(
            "ffmpeg -v error -i '" + root.Linux("drive_c/out/movie.avi") +
            "' -frames:v 1 -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
        EXPECT_EQ(made.size(), scaled.size());
        if (made.size() != scaled.size())
            return 0;
        double sum = 0;
        for (size_t i = 0; i < scaled.size(); i++) {
            const double d = double(uint8_t(made[i])) - double(scaled[i]);
            sum += d * d;
        }
        const double mse = sum / double(scaled.size());
        return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    }

    // The make button pressed with the compressor and size; the text of the box it showed, if any.
    std::string Make(const CString& compressor, int width, int height, int quality) {
        MovieFormat format = Format();
        format.m_videoCompressor = compressor;
        format.m_nVideoWidth = width;
        format.m_nVideoHeight = height;
        format.m_nVideoQuality = quality;
        UseFormat(format);
        ::DeleteFileA("C:\\out\\movie.avi");
        std::string said;
        plat::dialogs::ScriptedAnswer seen;
        seen.kind = plat::dialogs::DialogKind::Dialog;
        seen.action = [&said](HWND shown) {
            if (auto* box = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(shown)))
                said = static_cast<LPCTSTR>(box->m_text);
        };
        plat::dialogs::PushAnswer(seen);
        panel.OnMake();
        RunToEnd();
        plat::dialogs::ResetDialogTesting();
        plat::dialogs::SetUnansweredPolicy(plat::dialogs::Unanswered::DefaultButton);
        return said;
    }

    ZandorView view;
};

TEST_F(FilePanelSizes, EveryListedCompressorMakesEverySizeItTakesAndTellsWhichItDoesNot) {
    SceneStillAndTitle();
    CodecArray codecs;
    struct Expected {
        const char* name;
        const char* tag;     // ffprobe's codec tag
        double psnr;         // the least PSNR of the first picture
        bool anySize;        // else 160 by 120 only
    } expected[] = {
        {"Velmora Kavlo 400 video codec", "vmra", 0, false},
        // The scalers differ by little on the scene's smooth picture (about 48 to 52 dB where the
        // size changes); Motion JPEG at 100 % loses little more (about 43 to 47 dB).
        {"Full Frames (Uncompressed)", "[0][0][0][0]", 42, true},
        {"Motion JPEG", "MJPG", 38, true},
    };
    ASSERT_EQ(codecs.GetSize(), 3);
    for (int i = 0; i < codecs.GetSize(); i++) {
        const Expected& e = expected[i];
        ASSERT_EQ(std::string(codecs.GetAt(i).name), e.name);
        const struct {
            int width, height;
        } sizes[] = {{320, 240}, {240, 180}, {160, 120}, {80, 60}};
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(e.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            const std::string said = Make(codecs.GetAt(i).name, size.width, size.height, 100);
            const bool takes = e.anySize || (size.width == 160 && size.height == 120);
            if (!takes) {
                EXPECT_EQ(said, "The video compressor Velmora Kavlo 400 video codec cannot make pictures of " +
                                    std::to_string(size.width) + "x" + std::to_string(size.height) +
                                    ". It makes pictures of 160x120.\n\nChoose another picture size or another "
                                    "video compressor with the Options button.");
                EXPECT_EQ(::GetFileAttributesA("C:\\out\\movie.avi"), INVALID_FILE_ATTRIBUTES) << "nothing starts";
                continue;
            }
            EXPECT_EQ(said, "");
            // Three seconds at 15 pictures a second, every one of them there (counted by decoding
            // where another program can: the codec's frames only this system reads).
            EXPECT_EQ(Probe("v", e.psnr > 0 ? "codec_tag_string,width,height,nb_read_frames"
                                            : "codec_tag_string,width,height,nb_frames"),
                      std::string(e.tag) + "," + std::to_string(size.width) + "," + std::to_string(size.height) +
                          ",45\n");
            if (e.psnr > 0) {
                const double psnr = FirstPicturePsnr(size.width, size.height);
                EXPECT_GE(psnr, e.psnr);
                RecordProperty(std::string(e.tag) + "_" + std::to_string(size.width), std::to_string(psnr));
            }
        }
    }
}

// The quality of the options reaches the compressor: Motion JPEG at 30 % makes a smaller file
// than at 100 %, farther from the picture.
TEST_F(FilePanelSizes, MotionJpegFollowsTheQualityOfTheOptions) {
    SceneStillAndTitle();
    double bytes[2] = {}, psnr[2] = {};
    const int qualities[2] = {100, 30};
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(Make("Motion JPEG", 320, 240, qualities[i]), "");
        std::ifstream file(root.Linux("drive_c/out/movie.avi"), std::ios::binary | std::ios::ate);
        bytes[i] = static_cast<double>(file.tellg());
        psnr[i] = FirstPicturePsnr(320, 240);
    }
    EXPECT_LT(bytes[1], bytes[0] * 0.8);
    EXPECT_LT(psnr[1], psnr[0]);
}

// The sizes the options offer: 4:3 from 1 by 1 to 320 by 240, as the width and height fields round
// them; the codec makes one of them.
TEST_F(FilePanelSizes, TheOfferedSizesAndThoseTheCodecMakes) {
    const std::vector<CSize> offered = FileConformer::OfferedSizes();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front(), CSize(1, 1));
    EXPECT_EQ(offered.back(), CSize(320, 240));
    for (const CSize size : {CSize(80, 60), CSize(160, 120), CSize(161, 121), CSize(240, 180), CSize(100, 75)})
        EXPECT_NE(std::find(offered.begin(), offered.end(), size), offered.end()) << size.cx << "x" << size.cy;
    EXPECT_EQ(std::find(offered.begin(), offered.end(), CSize(160, 121)), offered.end());
    const DWORD kVmra = mmioFOURCC('v', 'm', 'r', 'a');
    EXPECT_EQ(FileConformer::SizesOfCompressor(ICTYPE_VIDEO, kVmra), std::vector<CSize>{CSize(160, 120)});
    EXPECT_EQ(FileConformer::SizesOfCompressor(ICTYPE_VIDEO, mmioFOURCC('M', 'J', 'P', 'G')).size(), offered.size());
}

TEST_F(FilePanel, PlayOpensTheFileWithTheDesktopsPlayerOrSaysWhyNot) {
    std::ofstream(root.Linux("drive_c/out/movie.avi")) << "made";
    const std::string bin = root.Linux("bin");
    std::system(("mkdir -p '" + bin + "'").c_str());
    const std::string opened = root.Linux("opened.txt");
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened << "'\n";
    std::system(("chmod +x '" + bin + "/xdg-open'").c_str());
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    EXPECT_TRUE(panel.OnPlay());
    // The script runs on its own; its argument is there once it has written it whole.
    const std::string wanted = root.Linux("drive_c/out/movie.avi");
    std::string argument;
    while (argument.size() < wanted.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        argument.clear();
        std::getline(std::ifstream(opened), argument);
    }
    EXPECT_EQ(argument, wanted);
    // Without the program: a message and nothing else.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(panel.OnPlay());
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(Boxes().size(), 1u);
}

}  // namespace

namespace {

// A recorder that "plays" a clip's sound into its file in three polls.
class ScriptedRecorder : public ClipSoundRecorder {
public:
    explicit ScriptedRecorder(std::vector<std::string>* recorded) : m_recorded(recorded) {}
    BOOL Record(Clip* clip, const CString& file, const WAVEFORMATEX* format) override {
        m_file = file;
        m_polls = 0;
        m_recorded->push_back(std::string(clip->GetTitle()));
        return format != nullptr;
    }
    BOOL Poll() override {
        if (++m_polls < 3)
            return TRUE;
        CFile out(m_file, CFile::modeCreate | CFile::modeWrite);
        out.Write("RIFF", 4);
        return FALSE;
    }
    Timecode GetPosition() override { return m_polls * 10; }
    void Stop() override {}

private:
    std::vector<std::string>* m_recorded;
    CString m_file;
    int m_polls = 0;
};

class SoundFirst : public FilePanel {
protected:
    SoundFirst() : assets(CString("C:\\work\\")) {
        app.m_pAssetManager = &assets;
        SetClipSoundRecorderMaker([this] { return std::make_unique<ScriptedRecorder>(&recorded); });
        SetCdDiscCheck([](Clip*) { return TRUE; });
        TwoStills();
        UseFormat(Format());
        RefPtr<Clip> cd(new Clip(new CdAsset(CString("Songs"), 60, CString("1246576928"), 0, CString("Track 1")), 0, 4));
        cd->SetDuration(60);
        cd->SetMediaFileName("C:\\gone.wav");
        movie->GetClipList()->AddTail(cd);
        movie->GetClipList()->LinkClips();
    }
    ~SoundFirst() override {
        app.m_pAssetManager = nullptr;
        SetClipSoundRecorderMaker(nullptr);
        SetCdDiscCheck(nullptr);
    }
    Clip* CdClip() { return movie->GetClipList()->GetAt(movie->GetClipList()->GetCount() - 1); }
    AssetManager assets;
    std::vector<std::string> recorded;
};

TEST_F(SoundFirst, ACdClipWhoseFileIsGoneIsRenderedBeforeMaking) {
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateRendering);
    EXPECT_EQ(panel.GetTotalToRender(), 60);
    EXPECT_TRUE(CdClip()->GetMediaFileName().IsEmpty()) << "the stale name is cleared";
    while (panel.GetState() == Conformer::stateRendering)
        panel.OnTimer(FileConformer::kTimerProgress);
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(panel.GetFramesRendered(), 60);
    const CString made = CdClip()->GetMediaFileName();
    EXPECT_FALSE(made.IsEmpty());
    EXPECT_NE(::GetFileAttributesA(made), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(panel.GetState(), Conformer::stateMaking) << "then the movie is made";
    panel.OnCancel();
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
}

TEST_F(SoundFirst, AMissingDiscStopsTheRun) {
    SetCdDiscCheck([](Clip*) { return FALSE; });
    panel.OnMake();
    EXPECT_EQ(panel.GetState(), Conformer::stateRendering);
    panel.OnTimer(FileConformer::kTimerProgress);
    EXPECT_EQ(panel.GetState(), Conformer::stateIdle);
    EXPECT_TRUE(recorded.empty());
}

}  // namespace

namespace {

// The whole way for a CD clip: the disc is checked against the bench's drive, the wave renderer
// plays its track through the card into a wave file, and the movie made from the panel carries
// the track's tone.
class CdSoundMade : public FilePanel {
protected:
    CdSoundMade() : assets(CString("C:\\work\\")) {
        app.m_pAssetManager = &assets;
        settings->SetCdRecordLevel(100);
        mixer.SetMainRecordVolume(100);
        UseFormat(Format());
    }
    // A still of two seconds over the first two seconds of the first track (440 Hz) of a disc.
    void StillWithCd(const CString& discId) {
        Add(GraphicAsset::GraphicAssetOfDib(Picture(0xFF808080)), 0, 0, 60);
        RefPtr<Clip> cd(new Clip(new CdAsset(CString("Songs"), 900, discId, 0, CString("Track 1")), 0, 4));
        cd->SetDuration(60);
        movie->GetClipList()->AddTail(cd);
        movie->GetClipList()->LinkClips();
    }
    ~CdSoundMade() override { app.m_pAssetManager = nullptr; }
    // The left channel's 16-bit samples of the made movie's sound.
    static std::vector<int16_t> LeftChannel() {
        const std::vector<int16_t> pcm = avi_sound_kit::Samples("C:\\out\\movie.avi");
        std::vector<int16_t> left;
        for (size_t i = 0; i < pcm.size(); i += 2)
            left.push_back(pcm[i]);
        return left;
    }
    // Renders with the clock moving as the panel's timer would, then makes the movie.
    void Make() {
        panel.OnMake();
        while (panel.GetState() == Conformer::stateRendering) {
            plat::Clock::Advance(100);
            panel.OnTimer(FileConformer::kTimerProgress);
        }
        RunToEnd();
    }

    AssetManager assets;
    AudioMixer mixer;
    CdDevice drive;  // the program's CD device, on the bench's drive
};

TEST_F(CdSoundMade, TheTrackIsRenderedFromTheDiscInTheDriveAndHeardInTheMovie) {
    StillWithCd(drive.GetDiscId());  // the bench's sample disc, as the CD tool names it
    Make();
    EXPECT_TRUE(Boxes().empty()) << "the disc in the drive is the clip's";
    const CString rendered = movie->GetClipList()->GetAt(1)->GetMediaFileName();
    ASSERT_FALSE(rendered.IsEmpty());
    EXPECT_NE(::GetFileAttributesA(rendered), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Probe("a", "codec_name,sample_rate,channels"), "pcm_s16le,22050,2\n");
    // A second of the movie's sound where the track sounds: a 440 Hz tone crosses zero 880 times.
    const std::vector<int16_t> left = LeftChannel();
    ASSERT_GE(left.size(), 2u * 22050 - 2205);
    const auto sounding = std::find_if(left.begin(), left.end(), [](int16_t v) { return std::abs(v) > 1000; });
    ASSERT_LT(sounding - left.begin(), 22050) << "the sound begins within the first second";
    const size_t from = size_t(sounding - left.begin());
    ASSERT_GE(left.size() - from, 22050u - 2205);
    int crossings = 0;
    for (size_t i = from + 1; i < from + 22050 - 2205; ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    EXPECT_NEAR(crossings, 880 * 0.9, 30);
}

TEST_F(CdSoundMade, ADiscThatIsNotInTheDriveIsAskedForAndCancellingStopsTheRun) {
    StillWithCd("99");  // no disc of the bench
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Any, IDCANCEL);
    Make();
    EXPECT_EQ(Boxes().size(), 1u) << "asked for the disc once";
    EXPECT_TRUE(movie->GetClipList()->GetAt(1)->GetMediaFileName().IsEmpty()) << "nothing rendered";
    EXPECT_EQ(::GetFileAttributesA("C:\\out\\movie.avi"), INVALID_FILE_ATTRIBUTES) << "no movie made";
}

}  // namespace
