// The renderers people see and hear: a tone through the audio renderer into the wave-out sink with
// volume and balance applied; the video renderer's window placed by IVideoWindow and showing the
// paused frame.
#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "GraphFixture.h"
#include "plat/DisplayTesting.h"
#include "plat/SoundOut.h"
#include "plat/User.h"
#include "windows.h"

namespace graphtest {
namespace {

using Renderers = GraphTest;

size_t PlayedBytes() {
    size_t n = 0;
    for (auto& s : plat::PlayedSounds())
        n += s.data.size();
    return n;
}

// How many of a grid of a 64x48 RGB24 frame's pixels the video window shows where they belong
// (stretched over its client area, bottom row first; colours as 0x00BBGGRR), of how many looked at.
template <class Shown>
std::pair<int, int> FramePixelsShown(const std::vector<BYTE>& frame, HWND video, const Shown& shown) {
    POINT origin{0, 0};
    ClientToScreen(video, &origin);
    RECT client;
    GetClientRect(video, &client);
    int same = 0, checked = 0;
    for (int sy = 1; sy < 48; sy += 7)
        for (int sx = 2; sx < 64; sx += 9) {
            const int x = int((sx + 0.5) * client.right / 64), y = int((47 - sy + 0.5) * client.bottom / 48);
            const BYTE* p = &frame[size_t(sy * 192 + sx * 3)];
            const uint32_t want = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            same += (shown.GetPixel(origin.x + x, origin.y + y) & 0xFFFFFF) == want;
            ++checked;
        }
    return {same, checked};
}

TEST_F(Renderers, AToneReachesWaveOutWithVolumeAndBalanceApplied) {
    plat::ClearPlayedSounds();
    const REFERENCE_TIME unit = 1000000;  // 0.1 s buffers
    auto* tone = Add(new TestSource(AudioType(2, 22050, 16), 5 * unit, unit), u"Tone");
    IBaseFilter* renderer = AddNew(CLSID_AudioRender, u"Speaker");
    ASSERT_EQ(graph->Connect(tone->Out(), PinOf(renderer, PINDIR_INPUT)), S_OK);
    auto* audio = Query<IBasicAudio>(graph, IID_IBasicAudio);  // the graph hands out the renderer's
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->put_Volume(-600), S_OK);   // -6 dB: half the amplitude
    EXPECT_EQ(audio->put_Balance(2000), S_OK);  // and the left channel 20 dB lower still
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(audio->put_Balance(-10001), E_INVALIDARG);
    long volume = 0;
    audio->get_Volume(&volume);
    EXPECT_EQ(volume, -600);
    audio->Release();

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    const size_t expected = 5 * 2205 * 4;
    // The sink hears the last buffer as the clock passes its end.
    for (int i = 0; i < 20000 && PlayedBytes() < expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<uint8_t> heard;
    for (auto& s : plat::PlayedSounds()) {
        EXPECT_EQ(s.samplesPerSec, 22050u);
        EXPECT_EQ(s.channels, 2);
        heard.insert(heard.end(), s.data.begin(), s.data.end());
    }
    ASSERT_EQ(heard.size(), expected);
    const double right = std::pow(10.0, -600 / 2000.0), left = right * std::pow(10.0, -2000 / 2000.0);
    for (size_t f = 0; f < heard.size() / 4; f += 37) {
        SCOPED_TRACE(f);
        const double v = std::sin(double(f) * 2 * 3.14159265358979 / 50.0) * 10000;
        int16_t l, r;
        std::memcpy(&l, &heard[f * 4], 2);
        std::memcpy(&r, &heard[f * 4 + 2], 2);
        EXPECT_NEAR(l, std::lround(std::lround(v) * left), 1);
        EXPECT_NEAR(r, std::lround(std::lround(v) * right), 1);
    }
    // Every buffer was played when its time came.
    auto played = Running(renderer);
    ASSERT_EQ(played.size(), 5u);
    for (auto& p : played)
        EXPECT_GE(p.streamTime, p.start);
}

TEST_F(Renderers, VideoWindowIsPlacedAndStyledThroughIVideoWindow) {
    auto* source = Add(new TestSource(VideoType(24), kFrame, kFrame), u"Source");
    IBaseFilter* renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
    ASSERT_EQ(graph->Connect(source->Out(), PinOf(renderer, PINDIR_INPUT)), S_OK);
    auto* window = Query<IVideoWindow>(graph, IID_IVideoWindow);
    ASSERT_NE(window, nullptr);
    HWND owner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner)), S_OK);
    EXPECT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS), S_OK);
    EXPECT_EQ(window->SetWindowPosition(10, 12, 160, 120), S_OK);
    EXPECT_EQ(window->put_BackgroundPalette(OATRUE), S_OK);
    HWND video = plat::dshow::VideoRendererWindow(renderer);
    EXPECT_EQ(GetParent(video), owner);
    EXPECT_TRUE(GetWindowLongA(video, GWL_STYLE) & WS_CHILD);
    long l, t, w, h, on;
    window->GetWindowPosition(&l, &t, &w, &h);
    EXPECT_EQ(std::vector<long>({l, t, w, h}), std::vector<long>({10, 12, 160, 120}));
    window->get_BackgroundPalette(&on);
    EXPECT_EQ(on, OATRUE);
    EXPECT_EQ(window->put_Visible(OAFALSE), S_OK);
    window->get_Visible(&on);
    EXPECT_EQ(on, OAFALSE);
    EXPECT_EQ(window->SetWindowPosition(0, 0, -1, 5), E_INVALIDARG);
    window->Release();
    DestroyWindow(owner);
}

// The paused frame on the desktop, as a person sees it in a real window under Xvfb.
TEST_F(Renderers, ShowsThePausedFrameOnTheDesktop) {
    using namespace plat::display;
    if (!VirtualX::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    VirtualX x(800, 600);
    ASSERT_TRUE(x.Running()) << x.Error();
    ASSERT_TRUE(StartPresenting("Kavlo Video"));

    // Frame 0 of the kit, 64 x 48: grey ramps, each row its own phase.
    CMediaType mt = VideoType(24, 64, 48);
    auto* source = Add(new TestSource(mt, 10 * kFrame, kFrame), u"Source");
    IBaseFilter* renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
    ASSERT_EQ(graph->Connect(source->Out(), PinOf(renderer, PINDIR_INPUT)), S_OK);
    auto* window = Query<IVideoWindow>(graph, IID_IVideoWindow);
    window->SetWindowPosition(100, 80, 320, 240);
    window->Release();
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    OAFilterState fs;
    ASSERT_EQ(control->GetState(20000, &fs), S_OK);
    plat::user::PumpUntilIdle();

    HWND video = plat::dshow::VideoRendererWindow(renderer);
    ASSERT_TRUE(IsWindowVisible(video));  // shown on pause
    // Frame 0 is bytes 0, 1, 2 ... per row of 192: the client shows them stretched, bottom row first.
    std::vector<BYTE> frame(mt.GetSampleSize());
    FillFrame(frame.data(), long(frame.size()), 0);
    auto presented = CapturePresentedWindow();
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(DescribeDifference(*presented, *Screen()), "");
    // At the centre of each frame pixel's block on the screen.
    const auto [same, checked] = FramePixelsShown(frame, video, *Screen());
    EXPECT_EQ(same, checked);
    EXPECT_TRUE(SaveScreenshot(kavlo::test::ScreenshotPath("Renderers.PausedFrame")));
    control->Stop();
    StopPresenting();
}

// A window nobody sees is not painted as frames come, but the frame it was given last is what it
// shows when it comes into view.
TEST_F(Renderers, AHiddenWindowShowsItsLastFrameWhenShown) {
    CMediaType mt = VideoType(24, 64, 48);
    auto* source = Add(new TestSource(mt, 10 * kFrame, kFrame), u"Source");
    IBaseFilter* renderer = AddNew(CLSID_VideoRenderer, u"Renderer");
    ASSERT_EQ(graph->Connect(source->Out(), PinOf(renderer, PINDIR_INPUT)), S_OK);
    auto* window = Query<IVideoWindow>(graph, IID_IVideoWindow);
    ASSERT_EQ(window->put_AutoShow(OAFALSE), S_OK);
    window->SetWindowPosition(60, 40, 128, 96);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    OAFilterState fs;
    ASSERT_EQ(control->GetState(20000, &fs), S_OK);
    HWND video = plat::dshow::VideoRendererWindow(renderer);
    EXPECT_FALSE(IsWindowVisible(video));
    ASSERT_EQ(plat::dshow::RenderedSamples(renderer).size(), 1u);  // frame 0, as the paused frame

    ASSERT_EQ(window->put_Visible(OATRUE), S_OK);
    std::vector<BYTE> frame(mt.GetSampleSize());
    FillFrame(frame.data(), long(frame.size()), 0);
    // The window's own thread paints it as it comes into view.
    int same = 0, checked = 0;
    for (int tries = 0; tries < 2000 && (checked == 0 || same != checked); ++tries) {
        if (tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        plat::user::PumpUntilIdle();
        std::tie(same, checked) = FramePixelsShown(frame, video, *plat::display::Screen());
    }
    EXPECT_EQ(same, checked);
    window->Release();
    control->Stop();
}

}  // namespace
}  // namespace graphtest
