// The system filters behind RenderFile, Render and Connect: the file source with the AVI splitter
// and the WAVE parser, played on the virtual clock into the recording renderers.
#include "GraphFixture.h"
#include "kavlo/AviFixture.h"

namespace graphtest {
namespace {

using kavlo::test::AviFixtureStream;

constexpr int kW = 16, kH = 8;

class SystemFilters : public GraphTest {
protected:
    // A 25 fps RGB24 AVI of `frames` frames with 22050 Hz mono 16-bit sound of the same length.
    std::string WriteAvi(const std::string& name, int frames, bool audio = true) {
        AviFixtureStream v;
        v.format = kavlo::test::BitmapFormat(kW, kH, 24, BI_RGB);
        for (int i = 0; i < frames; ++i)
            v.chunks.push_back(kavlo::test::TestPicture(kW, kH, i));
        std::vector<AviFixtureStream> streams{v};
        if (audio) {
            AviFixtureStream a;
            a.type = streamtypeAUDIO;
            a.scale = 2;
            a.rate = 44100;
            a.sampleSize = 2;
            a.format = kavlo::test::PcmFormat(1, 22050, 16);
            for (int i = 0; i < frames; ++i)
                a.chunks.push_back(kavlo::test::TonePcm(1, 16, 882, 40));
            streams.push_back(a);
        }
        EXPECT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/" + name), kavlo::test::MakeAvi(streams)));
        return "C:\\" + name;
    }
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    IBaseFilter* Named(const char16_t* name) {
        IBaseFilter* f = nullptr;
        if (graph->FindFilterByName(name, &f) == S_OK)
            f->Release();  // the graph keeps it
        return f;
    }
    void PauseAndSettle() {
        control->Pause();
        OAFilterState fs;
        ASSERT_EQ(control->GetState(20000, &fs), S_OK);
    }
};

TEST_F(SystemFilters, RenderFilePlaysEveryFrameAndAllTheSoundInOrder) {
    const auto file = Wide(WriteAvi("clip.avi", 10));
    ASSERT_EQ(graph->RenderFile(file.c_str(), nullptr), S_OK);
    ASSERT_NE(Named(u"AVI Splitter"), nullptr);
    IBaseFilter* video = Named(u"Video Renderer");
    IBaseFilter* audio = Named(u"Audio Renderer");
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 10 * kFrame);

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto frames = Running(video);
    ASSERT_EQ(frames.size(), 10u);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        auto pic = kavlo::test::TestPicture(kW, kH, int(i));
        EXPECT_EQ(frames[i].start, REFERENCE_TIME(i) * kFrame);
        EXPECT_EQ(frames[i].stop, REFERENCE_TIME(i + 1) * kFrame);
        EXPECT_EQ(frames[i].hash, plat::dshow::HashBytes(pic.data(), pic.size()));
    }
    long bytes = 0;
    REFERENCE_TIME expected = 0;
    for (auto& s : Running(audio)) {
        EXPECT_EQ(s.start, expected);
        expected = s.stop;
        bytes += s.length;
    }
    EXPECT_EQ(bytes, 10 * 882 * 2);
    EXPECT_EQ(expected, 10 * kFrame);
}

TEST_F(SystemFilters, SeekingIntoTheMiddleRestartsAtZeroAndEndsAtTheStop) {
    const auto file = Wide(WriteAvi("clip.avi", 20));
    ASSERT_EQ(graph->RenderFile(file.c_str(), nullptr), S_OK);
    IBaseFilter* video = Named(u"Video Renderer");
    IBaseFilter* audio = Named(u"Audio Renderer");
    PauseAndSettle();
    plat::dshow::ClearRenderedSamples(video);
    plat::dshow::ClearRenderedSamples(audio);
    LONGLONG start = 6 * kFrame, stop = 11 * kFrame;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    PauseAndSettle();
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto frames = Running(video);
    ASSERT_EQ(frames.size(), 5u);
    for (size_t i = 0; i < frames.size(); ++i) {
        auto pic = kavlo::test::TestPicture(kW, kH, int(6 + i));
        EXPECT_EQ(frames[i].start, REFERENCE_TIME(i) * kFrame);
        EXPECT_EQ(frames[i].hash, plat::dshow::HashBytes(pic.data(), pic.size()));
    }
    auto sound = Running(audio);
    ASSERT_FALSE(sound.empty());
    EXPECT_EQ(sound.front().start, 0);
    EXPECT_EQ(sound.back().stop, 5 * kFrame);
    LONGLONG pos = 0;
    seeking->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, stop);
}

TEST_F(SystemFilters, WaveFilesPlayThroughTheWaveParser) {
    auto pcm = kavlo::test::TonePcm(2, 16, 11025);
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/tone.wav"), kavlo::test::MakeWave(2, 22050, 16, pcm)));
    ASSERT_EQ(graph->RenderFile(u"C:\\tone.wav", nullptr), S_OK);
    ASSERT_NE(Named(u"Wave Parser"), nullptr);
    IBaseFilter* audio = Named(u"Audio Renderer");
    ASSERT_NE(audio, nullptr);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 5000000);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    long bytes = 0;
    for (auto& s : Running(audio))
        bytes += s.length;
    EXPECT_EQ(bytes, long(pcm.size()));
}

TEST_F(SystemFilters, DamagedOrForeignFilesAreRefusedCleanly) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty.avi", {}},
        {"text.avi", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
        {"short.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux(std::string("drive_c/") + c.name), c.bytes));
        const auto file = Wide(std::string("C:\\") + c.name);
        EXPECT_TRUE(FAILED(graph->RenderFile(file.c_str(), nullptr)));
        IEnumFilters* all = nullptr;
        graph->EnumFilters(&all);
        IBaseFilter* f = nullptr;
        ULONG got = 0;
        EXPECT_NE(all->Next(1, &f, &got), S_OK);  // nothing left behind
        if (got)
            f->Release();
        all->Release();
    }
    EXPECT_EQ(graph->RenderFile(u"C:\\missing.avi", nullptr), HRESULT(0x80070002));
}

}  // namespace
}  // namespace graphtest
