// The capture graph and engine over the bench: the capture devices listed and bound, the graph's
// variants checked through its chain traces, a preview that never touches the capture file, the
// disk rate and time left, and sampling for tape synchronisation through a graph of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "capture_kit.h"
#include "capture/CaptureGraph.h"
#include "capture/Capturer.h"
#include "capture/DeviceEnumerator.h"
#include "capture/Diskometer.h"
#include "capture/HardwareManager.h"
#include "media/FilterWrappers.h"
#include "model/AssetManager.h"
#include "model/Undoer.h"
#include "output/TapeSync.h"
#include "plat/MediaGraph.h"
#include "shell/StringUtil.h"
#include "streams.h"
#include "uuids.h"

namespace {

using capture_kit::kDeviceName;

class CaptureGraphTest : public capture_kit::CaptureTest {
protected:
    CaptureGraphTest() { parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 320, 240), NULL, 0); }
    ~CaptureGraphTest() override { parent.DestroyWindow(); }

    // The video renderer of the graph's preview chain, with a reference; null when there is none.
    static IBaseFilter* PreviewRenderer(CaptureGraph& graph) {
        IEnumFilters* filters = nullptr;
        if (FAILED(graph.GetGraph().Get()->EnumFilters(&filters)))
            return nullptr;
        IBaseFilter* found = nullptr;
        IBaseFilter* f = nullptr;
        while (filters->Next(1, &f, nullptr) == S_OK) {
            CLSID kind{};
            if (!found && SUCCEEDED(f->GetClassID(&kind)) && kind == CLSID_VideoRenderer)
                found = f;
            else
                f->Release();
        }
        filters->Release();
        return found;
    }

    CWnd parent;
};

TEST_F(CaptureGraphTest, DevicesAreListedWalkedAndBound) {
    DeviceEnumerator video(CLSID_VideoInputDeviceCategory);
    ASSERT_TRUE(video.FindFriendlyName(kDeviceName));
    EXPECT_EQ(video.GetFriendlyName(), kDeviceName);
    EXPECT_FALSE(video.GetDisplayName().IsEmpty());
    const int found = video.GetCurrent();
    // Backwards starts the walk again; an empty prefix takes the first device.
    ASSERT_TRUE(video.Select(0));
    const CString first = video.GetFriendlyName();
    ASSERT_TRUE(video.Select(found));
    EXPECT_EQ(video.GetFriendlyName(), kDeviceName);
    ASSERT_TRUE(video.FindFriendlyNamePrefix(""));
    EXPECT_EQ(video.GetFriendlyName(), first);
    EXPECT_TRUE(video.FindDisplayName(video.GetDisplayName()));
    EXPECT_FALSE(video.FindFriendlyName("Velmora"));
    EXPECT_TRUE(video.FindFriendlyNamePrefix("Velmora"));
    // A negative index closes the walk: nothing is selected and nothing binds.
    EXPECT_TRUE(video.Select(-1));
    IBaseFilter* filter = nullptr;
    EXPECT_FALSE(video.BindFilter(&filter));
    EXPECT_EQ(video.GetFriendlyName(), "");
    EXPECT_FALSE(video.Select(0));

    // A category without devices: nothing selected, every name empty.
    const GUID none = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
    DeviceEnumerator empty(none);
    EXPECT_FALSE(empty.Select(0));
    EXPECT_EQ(empty.GetFriendlyName(), "");
    EXPECT_EQ(empty.GetDisplayName(), "");
    EXPECT_FALSE(empty.FindFriendlyNamePrefix(""));

    // The engine lists both kinds, numbered from 1.
    Capturer capturer(FALSE);
    Answer(IDOK);
    capturer.ListDevices();
    ASSERT_EQ(shown.size() > 0, true);
    std::string text;
    for (const std::string& s : shown)
        text += s;
    EXPECT_NE(text.find(std::string("Video Capture ") ), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(": ") + kDeviceName + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Audio Capture 1: "), std::string::npos) << text;
}

// Each variant of the graph as its chain traces show it.
TEST_F(CaptureGraphTest, GraphVariantsAsTheirChainsShowThem) {
    struct Case {
        const char* name;
        int audioDevice;
        BOOL indeo;
        int audioRate;  // 0: leave the settings' rate
        BOOL halfRate;
        std::vector<std::string> video;
        bool audio;
        int framesPerSample;
    } cases[] = {
        {"video only", -1, FALSE, 0, FALSE, {"Kavlo 400 video capturer", "SceneDetect", "Mux", "File Writer"}, false, 2},
        {"with sound", 0, FALSE, 0, FALSE, {"Kavlo 400 video capturer", "SceneDetect", "Mux", "File Writer"}, true, 2},
        // No encoder is installed: its creation fails and the stream goes to the multiplexer.
        {"no encoder", -1, TRUE, 0, FALSE, {"Kavlo 400 video capturer", "SceneDetect", "Mux", "File Writer"}, false, 2},
        {"sound at 44.1 kHz", 0, FALSE, 44100, FALSE, {"Kavlo 400 video capturer", "SceneDetect", "Mux", "File Writer"}, true, 2},
        {"half rate", -1, FALSE, 0, TRUE, {"Kavlo 400 video capturer", "SceneDetect", "Mux", "File Writer"}, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->SetUseIndeo(c.indeo);
        settings->SetUseHalfFrameRate(c.halfRate);
        if (c.audioRate)
            settings->SetCaptureAudioRate(c.audioRate);
        const size_t mark = Traces().size();
        Timecode::SetFramesPerSample(1);
        {
            const CRect preview(0, 0, 160, 120);
            CaptureGraph graph("C:\\Video\\variant.avi", c.audioDevice, &parent, &preview, 85, TRUE);
            ASSERT_TRUE(graph.IsBuilt()) << Traces().substr(mark);
            EXPECT_EQ(graph.HasAudio(), c.audio ? TRUE : FALSE);
            EXPECT_FALSE(graph.HasEncoder());
            EXPECT_EQ(Chain("VIDEO CAPTURE CHAIN"), c.video);
            EXPECT_EQ(Chain("PREVIEW CAPTURE CHAIN"),
                      (std::vector<std::string>{"Kavlo 400 video capturer", "AVI Decompressor", "Color space converter",
                                                "Video renderer"}));
            const std::string log = Traces().substr(mark);
            EXPECT_EQ(log.find("AUDIO CAPTURE CHAIN") != std::string::npos, c.audio) << log;
            if (c.audio)
                EXPECT_EQ(Chain("AUDIO CAPTURE CHAIN"), (std::vector<std::string>{"Audio capturer", "Mux", "File Writer"}));
            EXPECT_EQ(log.find("Failed format"), std::string::npos) << log;
            EXPECT_EQ(log.find("BuildGraph: Half frame rate") != std::string::npos, c.halfRate == TRUE);
            EXPECT_EQ(Timecode::GetFramesPerSample(), c.framesPerSample);
        }
        settings->SetCaptureAudioRate(22050);
    }
    settings->SetUseIndeo(FALSE);
    settings->SetUseHalfFrameRate(FALSE);
}

TEST_F(CaptureGraphTest, APreviewNeverTouchesTheCaptureFileAndTheGraphLetsThePortGo) {
    const CRect preview(0, 0, 160, 120);
    {
        CaptureGraph graph("C:\\Video\\kept.avi", -1, &parent, &preview, 85, TRUE);
        ASSERT_TRUE(graph.IsBuilt());
        EXPECT_TRUE(GetVideoCapturer() && !GetVideoCapturer()->IsEmpty());
        ASSERT_TRUE(graph.SetCaptureMode(FALSE));
        EXPECT_NE(graph.GetFileName(), "C:\\Video\\kept.avi");
        EXPECT_EQ(graph.GetFileName().Left(8), "C:\\Work\\");
        ASSERT_TRUE(graph.Run());
        EXPECT_TRUE(graph.IsRunning());
        // The preview runs: its renderer shows the box's pictures, however long a busy machine
        // takes to bring the first few. A minute of real time only ends the wait for pictures that
        // never come.
        IBaseFilter* renderer = PreviewRenderer(graph);
        ASSERT_NE(renderer, nullptr);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        size_t pictures = 0;
        while ((pictures = plat::dshow::RenderedSamples(renderer).size()) < 3 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        renderer->Release();
        EXPECT_GE(pictures, 3u) << "the preview's renderer showed " << pictures << " of the box's first 3 pictures";
        ASSERT_TRUE(graph.Stop());
        EXPECT_FALSE(graph.IsRunning());
    }
    EXPECT_EQ(GetFileAttributesA("C:\\Video\\kept.avi"), INVALID_FILE_ATTRIBUTES);
    // The graph's end took the shared device with it.
    EXPECT_EQ(GetVideoCapturer(), nullptr);
}

TEST_F(CaptureGraphTest, DiskRatesFollowTheQualityTableOrTheRawStream) {
    Capturer capturer(FALSE);
    settings->SetVideoStandard(0);
    settings->SetCaptureAudioBits(16);
    settings->SetCaptureAudioChannels(1);
    settings->SetCaptureAudioRate(22050);
    // Without the encoder: the raw stream at half the frame rate, plus the sound (43 KB/s).
    struct Raw {
        int standard, stream;
        BOOL half;
        int rate;
    } raw[] = {{0, 0, FALSE, 184 + 43}, {0, 4, FALSE, 92 + 43}, {1, 0, FALSE, 153 + 43},
               {1, 4, FALSE, 76 + 43},  {0, 0, TRUE, 92 + 43}};
    for (const Raw& r : raw) {
        settings->SetVideoStandard(r.standard);
        settings->SetCaptureOutStream(r.stream);
        settings->SetUseHalfFrameRate(r.half);
        EXPECT_EQ(capturer.GetDiskRate(), r.rate) << r.standard << " " << r.stream;
    }
    settings->SetUseHalfFrameRate(FALSE);
    settings->SetCaptureOutStream(0);
    settings->SetCaptureAudioBits(8);
    settings->SetCaptureAudioChannels(1);
    settings->SetCaptureAudioRate(11025);  // 10 KB/s of sound
    settings->SetUseIndeo(TRUE);
    struct Quality {
        int standard, quality, rate;
    } table[] = {{0, 45, 24}, {0, 50, 26}, {0, 85, 80}, {0, 86, 90}, {0, 44, 90}, {1, 45, 20}, {0, 70, 45}};
    for (const Quality& q : table) {
        settings->SetVideoStandard(q.standard);
        settings->SetCaptureQuality(q.quality);
        EXPECT_EQ(capturer.GetDiskRate(), q.rate + 10) << q.quality;
    }
    EXPECT_FALSE(capturer.SetQuality(0));
    EXPECT_FALSE(capturer.SetQuality(101));
    EXPECT_TRUE(capturer.SetQuality(55));
    EXPECT_EQ(settings->GetCaptureQuality(), 55);
    settings->SetUseIndeo(FALSE);
}

TEST_F(CaptureGraphTest, CaptureTimeLeftIsRoundedByItsSize) {
    struct Case {
        long freeKb;
        int rate, seconds;
    } cases[] = {
        {1000000, 184, 5100},            // 5380 s: 89 minutes, in 5-minute steps
        {10000 + 184 * (11 * 60 + 30), 184, 11 * 60},  // whole minutes
        {10000 + 184 * (9 * 60 + 37), 184, 9 * 60 + 30},  // 10-second steps
        {10000 + 184 * (3 * 60 + 7), 184, 3 * 60 + 5},    // 5-second steps
        {10000 + 184 * 61, 184, 61},
        {10000 + 184 * 200 * 60, 184, 200 * 60},  // 10-minute steps
        {10000 + 184 * 125 * 60 + 5, 184, 120 * 60},
        {9999, 184, 0},
        {500000, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundCaptureTime(c.freeKb, c.rate), c.seconds) << c.freeKb;
}

// The live sampler of tape synchronisation: a graph without sound into the seek file, whose
// detector records into the tape sync, gone again with its file when sampling stops.
TEST_F(CaptureGraphTest, SamplingFeedsTheTapeSyncThroughAGraphOfItsOwn) {
    TapeSync sync;
    sync.SetSampleCount(200);
    sync.BeginCounterData();
    std::unique_ptr<Capturer> sampler(new Capturer(FALSE));
    EXPECT_EQ(Capturer::GetExisting(), nullptr) << "a sampler is not the camcorder's engine";
    ASSERT_TRUE(sampler->StartSampling(&sync, 0));
    ASSERT_TRUE(sampler->HasGraph());
    EXPECT_FALSE(sampler->GetGraph()->HasAudio());
    EXPECT_EQ(sampler->GetFileName(), Capturer::GetSeekFileName());
    EXPECT_EQ(sampler->GetFileName(), "C:\\Work\\SSeek.avi");
    EXPECT_EQ(sync.GetRecordedCount(), 0) << "not run yet";
    ASSERT_TRUE(sampler->RunSampling());
    for (int i = 0; i < 20000 && sync.GetRecordedCount() < 20; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    long c = 0, d = 0;
    sampler->GetDroppedFrames(&c, &d);
    EXPECT_GE(sync.GetRecordedCount(), 20) << c << " " << d << Traces();
    EXPECT_TRUE(sampler->StopSampling());
    EXPECT_FALSE(sampler->HasGraph());
    EXPECT_EQ(GetFileAttributesA("C:\\Work\\SSeek.avi"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(sampler->StopSampling()) << "nothing left to stop";
    // Without a graph the counts are 0 and 0, and asking builds none.
    long captured = 1, dropped = 1;
    sampler->GetDroppedFrames(&captured, &dropped);
    EXPECT_EQ(captured, 0);
    EXPECT_EQ(dropped, 0);
    EXPECT_FALSE(sampler->HasGraph());
}

}  // namespace

namespace {

TEST_F(CaptureGraphTest, TheMeterWordsTheTimeLeftAndTheQuality) {
    struct Case {
        int seconds;
        const char* text;
    } cases[] = {
        {61, "1 minute, 1 second"},          {45, "45 seconds"},
        {9 * 60 + 30, "9 minutes, 30 seconds"}, {11 * 60, "11 minutes"},
        {3600 + 60, "1 hour, 1 minute"},     {2 * 3600 + 50 * 60, "2 hours, 50 minutes"},
        {1, "1 second"},                     {0, "0 seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Diskometer::FormatTimeLeft(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(Diskometer::FormatQuality(45), "20%");
    EXPECT_EQ(Diskometer::FormatQuality(85), "100%");
}

// Below ten minutes of capture time the meter looks every second, above it every ten seconds.
TEST_F(CaptureGraphTest, TheMetersTimerFollowsTheTimeLeft) {
    settings->SetSetupVideoStream(TRUE);
    CWnd parent;
    parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 400, 300), NULL, 0);
    Capturer capturer(TRUE);
    {
        Diskometer meter(&parent);
        meter.Activate(TRUE);
        EXPECT_TRUE(meter.IsActive());
        EXPECT_TRUE(meter.IsSlowTimer());
        EXPECT_NE(meter.GetTimerId(), 0u);
        EXPECT_EQ(GetDiskSpaceCount(), 1);
        // The drive holds nine minutes of capture more than it has now.
        long used = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Linux("drive_c")))
            if (entry.is_regular_file())
                used += long(entry.file_size() / 1024 + 1);
        std::ifstream original(root.Linux("machine.ini"));
        const std::string machine((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
        auto size = [&](long kb) {
            std::ofstream(root.Linux("machine.ini"), std::ios::trunc) << machine << "\n[Drive Sizes]\nC=" << kb << "\n";
        };
        size(used + 10000 + (9 * 60 + 30) * capturer.GetDiskRate());
        meter.RedrawAll(NULL);
        EXPECT_FALSE(meter.IsSlowTimer());
        EXPECT_EQ(meter.GetTimeLeftText().Left(10), "9 minutes,");
        size(used + 10000 + 20 * 60 * capturer.GetDiskRate());
        meter.RedrawAll(NULL);
        EXPECT_TRUE(meter.IsSlowTimer());
        meter.Activate(FALSE);
        EXPECT_EQ(meter.GetTimerId(), 0u);
        EXPECT_EQ(GetDiskSpaceCount(), 0);
    }
    parent.DestroyWindow();
}

// The meter's figures and the free space the make-file panel reads (the extended call on the capture
// folder) are one answer for the same drive, above the old call's 2 GB too; a fresh root has the
// default capture folder, so the first capture can write there.
TEST_F(CaptureGraphTest, TheMeterAndTheFilePanelGiveOneAnswerForTheCaptureDrive) {
    settings->SetCapturedVideoFile("");
    const CString folder = settings->GetCapturedVideoFile();
    EXPECT_EQ(folder, "C:\\PROGRAM FILES\\KAVLO 400\\CapturedVideo\\");
    const DWORD attributes = GetFileAttributesA(folder);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    const unsigned long long sizeKb = 3ull << 20;
    std::ofstream(root.Linux("machine.ini"), std::ios::app) << "\n[Drive Sizes]\nC=" << sizeKb << "\n";
    BeginDiskSpace();
    const DWORD meterSize = GetCaptureDiskSize(), meterFree = GetCaptureDiskFree(), meterUsed = GetCaptureDiskUsed();
    EndDiskSpace();
    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder, &available, &total, &free));
    EXPECT_EQ(meterSize, sizeKb);
    EXPECT_EQ(total.QuadPart >> 10, sizeKb);
    EXPECT_EQ(meterUsed, meterSize - meterFree);
    // The free space is the drive's size less its files, in whole 32 KB clusters from the old
    // call, unless the host has less free than that (then it moves with the host's own writers).
    if (std::filesystem::space(root.Linux("drive_c")).available >> 10 > sizeKb + (256 << 10)) {
        EXPECT_NEAR(double(meterFree), double(available.QuadPart >> 10), 32.0);
        EXPECT_GT(meterUsed, 0u) << "the drive holds the program's files";
    }
}

// The sound format an audio capture pin is asked for: the settings' format, or the pin's own back
// when it refuses; a block too short for the whole format is left alone.
TEST_F(CaptureGraphTest, TheSettingsSoundFormatIsAskedAndARefusedOneKept) {
    struct Config : IAMStreamConfig {
        CMediaType offered;
        bool refuse = false;
        std::vector<std::vector<BYTE>> handed;
        STDMETHODIMP QueryInterface(REFIID, void** out) override {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
        STDMETHODIMP GetFormat(AM_MEDIA_TYPE** type) override {
            *type = CreateMediaType(&offered);
            return S_OK;
        }
        STDMETHODIMP SetFormat(AM_MEDIA_TYPE* type) override {
            handed.emplace_back(type->pbFormat, type->pbFormat + type->cbFormat);
            return refuse && handed.size() == 1 ? E_FAIL : S_OK;
        }
    };
    settings->SetCaptureAudioChannels(2);
    settings->SetCaptureAudioRate(22050);
    settings->SetCaptureAudioBits(16);
    const WAVEFORMATEX own = {WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
    for (const bool refuse : {false, true})
        for (const ULONG length : {ULONG(sizeof(WAVEFORMATEX)), ULONG(16)}) {
            SCOPED_TRACE(std::string(refuse ? "refused, " : "taken, ") + std::to_string(length) + " bytes");
            Config config;
            config.refuse = refuse;
            config.offered.SetType(&MEDIATYPE_Audio);
            config.offered.SetFormatType(&FORMAT_WaveFormatEx);
            config.offered.SetFormat(reinterpret_cast<BYTE*>(const_cast<WAVEFORMATEX*>(&own)), length);
            const size_t mark = Traces().size();
            CaptureGraph::SetAudioFormat(&config);
            if (length < sizeof(WAVEFORMATEX)) {
                EXPECT_TRUE(config.handed.empty());
                continue;
            }
            ASSERT_EQ(config.handed.size(), refuse ? 2u : 1u);
            for (const auto& block : config.handed)
                EXPECT_EQ(block.size(), length);
            WAVEFORMATEX asked{};
            std::memcpy(&asked, config.handed[0].data(), length);
            EXPECT_EQ(asked.nChannels, 2);
            EXPECT_EQ(asked.nSamplesPerSec, 22050u);
            EXPECT_EQ(asked.wBitsPerSample, 16);
            EXPECT_EQ(asked.nBlockAlign, 4);
            EXPECT_EQ(asked.nAvgBytesPerSec, 88200u);
            EXPECT_EQ(Traces().find("Failed format: 2 Channels, 22050 frequency, 16 bit", mark) != std::string::npos,
                      refuse);
            if (refuse)  // the pin's own format again
                EXPECT_EQ(0, std::memcmp(config.handed[1].data(), &own, length));
        }
}

// A quality change is one undoable step on the meter, the engine and the setting.
TEST_F(CaptureGraphTest, AQualityChangeIsUndone) {
    Undoer undoer;
    app.m_pUndoer = &undoer;
    settings->SetCaptureQuality(85);
    Capturer capturer(TRUE);
    ASSERT_TRUE(CaptureQualityCommand(65).Execute(TRUE));
    EXPECT_EQ(settings->GetCaptureQuality(), 65);
    EXPECT_EQ(std::string(CaptureQualityCommand(65).GetName()), "Capture Quality");
    undoer.Undo();
    EXPECT_EQ(settings->GetCaptureQuality(), 85);
    undoer.Redo();
    EXPECT_EQ(settings->GetCaptureQuality(), 65);
    app.m_pUndoer = NULL;
}

}  // namespace
