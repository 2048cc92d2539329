// Multimedia streams: a file opened for reading through the graph, its primary video decoded frame
// by frame into a drawing surface, read back through the surface's device context.
#include <thread>

#include "GraphFixture.h"
#include "amstream.h"
#include "ddstream.h"
#include "kavlo/AviFixture.h"

namespace graphtest {
namespace {

constexpr int kMmstreamW = 16, kMmstreamH = 8;
constexpr REFERENCE_TIME kFrameTime = 400000;  // 25 fps

class MultimediaStreams : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                                   reinterpret_cast<void**>(&mms)),
                  S_OK);
    }
    void TearDown() override {
        for (IUnknown* p : {static_cast<IUnknown*>(sample), static_cast<IUnknown*>(surface),
                            static_cast<IUnknown*>(video), static_cast<IUnknown*>(mms), static_cast<IUnknown*>(dd)})
            if (p)
                p->Release();
        GraphTest::TearDown();
    }

    std::u16string WriteAvi(const std::string& name, const kavlo::test::AviFixtureStream& video) {
        EXPECT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/" + name), kavlo::test::MakeAvi({video})));
        const std::string path = "C:\\" + name;
        return std::u16string(path.begin(), path.end());
    }
    // An RGB24 AVI of `frames` test pictures.
    std::u16string PictureAvi(int frames) {
        kavlo::test::AviFixtureStream v;
        v.format = kavlo::test::BitmapFormat(kMmstreamW, kMmstreamH, 24, BI_RGB);
        for (int i = 0; i < frames; ++i)
            v.chunks.push_back(kavlo::test::TestPicture(kMmstreamW, kMmstreamH, i));
        return WriteAvi("pictures.avi", v);
    }

    // Initialised, the primary video on our display object, the file open without a clock.
    void Open(const std::u16string& file) {
        ASSERT_EQ(mms->Initialize(STREAMTYPE_READ, 0, nullptr), S_OK);
        ASSERT_EQ(mms->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr), S_OK);
        ASSERT_EQ(mms->OpenFile(file.c_str(), AMMSF_NOCLOCK), S_OK);
        IMediaStream* primary = nullptr;
        ASSERT_EQ(mms->GetMediaStream(MSPID_PrimaryVideo, &primary), S_OK);
        ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&video)), S_OK);
        primary->Release();
    }
    // The format set to 24-bit RGB, a surface of that description and a sample on it.
    void SampleIn24Bits() {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(video->GetFormat(&desc, nullptr, nullptr, nullptr), S_OK);
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = Rgb24();
        ASSERT_EQ(video->SetFormat(&desc, nullptr), S_OK);
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
        ASSERT_EQ(video->CreateSample(surface, nullptr, 0, &sample), S_OK);
    }
    static DDPIXELFORMAT Rgb24() {
        DDPIXELFORMAT pf{};
        pf.dwSize = sizeof pf;
        pf.dwFlags = DDPF_RGB;
        pf.dwRGBBitCount = 24;
        pf.dwRBitMask = 0xFF0000, pf.dwGBitMask = 0xFF00, pf.dwBBitMask = 0xFF;
        return pf;
    }
    // The surface shows test picture n (stored bottom-up, so its last row is the surface's top).
    void ExpectPicture(int n) {
        SCOPED_TRACE(n);
        HDC dc = nullptr;
        ASSERT_EQ(surface->GetDC(&dc), DD_OK);
        const auto pic = kavlo::test::TestPicture(kMmstreamW, kMmstreamH, n);
        const int stride = (kMmstreamW * 3 + 3) & ~3;
        int wrong = 0;
        for (int y = 0; y < kMmstreamH; ++y)
            for (int x = 0; x < kMmstreamW; ++x) {
                const uint8_t* p = &pic[size_t(kMmstreamH - 1 - y) * stride + size_t(x) * 3];
                wrong += GetPixel(dc, x, y) != RGB(p[2], p[1], p[0]);
            }
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    }
    bool InGraph(const char16_t* name) {
        IGraphBuilder* g = nullptr;
        mms->GetFilterGraph(&g);
        IBaseFilter* f = nullptr;
        const bool found = g && g->FindFilterByName(name, &f) == S_OK;
        if (f)
            f->Release();
        if (g)
            g->Release();
        return found;
    }

    IDirectDraw* dd = nullptr;
    IAMMultiMediaStream* mms = nullptr;
    IDirectDrawMediaStream* video = nullptr;
    IDirectDrawSurface* surface = nullptr;
    IDirectDrawStreamSample* sample = nullptr;
};

TEST_F(MultimediaStreams, EveryFrameOfAFileInOrderIntoTheSurfaceThenTheEnd) {
    Open(PictureAvi(10));
    STREAM_TIME duration = 0;
    ASSERT_EQ(mms->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 10 * kFrameTime);

    // The desktop is 32-bit, so the frames first came through a converter; 24 bits takes it out.
    DDSURFACEDESC natural{};
    natural.dwSize = sizeof natural;
    ASSERT_EQ(video->GetFormat(&natural, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(natural.dwWidth, DWORD(kMmstreamW));
    EXPECT_EQ(natural.dwHeight, DWORD(kMmstreamH));
    EXPECT_EQ(natural.ddpfPixelFormat.dwRGBBitCount, 32u);
    EXPECT_TRUE(InGraph(u"Color Space Converter"));
    SampleIn24Bits();
    EXPECT_FALSE(InGraph(u"Color Space Converter"));
    STREAM_TIME frameTime = 0;
    ASSERT_EQ(video->GetTimePerFrame(&frameTime), S_OK);
    EXPECT_EQ(frameTime, kFrameTime);

    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_E_NOTRUNNING);
    ASSERT_EQ(mms->SetState(STREAMSTATE_RUN), S_OK);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
        STREAM_TIME now = -1, start = -1, end = -1;
        ASSERT_EQ(mms->GetTime(&now), S_OK);
        EXPECT_EQ(now, i * kFrameTime);
        ASSERT_EQ(sample->GetSampleTimes(&start, &end, nullptr), S_OK);
        EXPECT_EQ(start, i * kFrameTime);
        EXPECT_EQ(end, (i + 1) * kFrameTime);
        ExpectPicture(i);
    }
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
    ExpectPicture(9);  // the last frame stays
}

// A seek restarts the stream at the frame that holds the position, from the end as from the middle,
// and the stream time reads the position until a frame is taken.
TEST_F(MultimediaStreams, SeekingGivesTheFrameAtThePosition) {
    Open(PictureAvi(10));
    SampleIn24Bits();
    ASSERT_EQ(mms->SetState(STREAMSTATE_RUN), S_OK);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    ExpectPicture(0);

    struct Case {
        STREAM_TIME to;
        int frame;
    } cases[] = {{5 * kFrameTime, 5}, {3 * kFrameTime + kFrameTime / 2, 3}, {9 * kFrameTime, 9}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_EQ(mms->Seek(c.to), S_OK);
        STREAM_TIME now = -1;
        ASSERT_EQ(mms->GetTime(&now), S_OK);
        EXPECT_EQ(now, c.to);
        ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
        ExpectPicture(c.frame);
        ASSERT_EQ(mms->GetTime(&now), S_OK);
        EXPECT_EQ(now, c.frame * kFrameTime);
    }
    // After the end, a seek back makes frames come again.
    ASSERT_EQ(mms->Seek(9 * kFrameTime), S_OK);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
    ASSERT_EQ(mms->Seek(2 * kFrameTime), S_OK);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    ExpectPicture(2);
    ASSERT_EQ(mms->SetState(STREAMSTATE_STOP), S_OK);
}

// Seeks to the very end and back, many times over: the end of the sought segment is never lost
// (a seek to the end ends at once), and an end the file reached while being sought never ends the
// next segment.
TEST_F(MultimediaStreams, TheEndOfASoughtSegmentIsItsOwn) {
    Open(PictureAvi(10));
    SampleIn24Bits();
    ASSERT_EQ(mms->SetState(STREAMSTATE_RUN), S_OK);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(mms->Seek(10 * kFrameTime), S_OK);
        ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
        const int frame = round % 9;
        ASSERT_EQ(mms->Seek(frame * kFrameTime), S_OK);
        ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
        ExpectPicture(frame);
    }
}

// A compressed file goes through the decompressor: flat grey frames of rising brightness.
TEST_F(MultimediaStreams, CompressedFramesAreDecodedOnTheWay) {
    kavlo::test::AviFixtureStream v;
    v.format = kavlo::test::BitmapFormat(kMmstreamW, kMmstreamH, 16, mmioFOURCC('Y', 'U', 'Y', '2'), kMmstreamW * kMmstreamH * 2);
    v.handler = mmioFOURCC('Y', 'U', 'Y', '2');
    const int levels[] = {16, 126, 235};
    for (int y : levels) {
        std::vector<uint8_t> frame;
        for (int i = 0; i < kMmstreamW * kMmstreamH / 2; ++i)
            frame.insert(frame.end(), {uint8_t(y), 128, uint8_t(y), 128});
        v.chunks.push_back(frame);
    }
    Open(WriteAvi("grey.avi", v));
    STREAM_TIME duration = 0;
    ASSERT_EQ(mms->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 3 * kFrameTime);
    SampleIn24Bits();
    EXPECT_TRUE(InGraph(u"AVI Decompressor"));
    ASSERT_EQ(mms->SetState(STREAMSTATE_RUN), S_OK);
    for (int y : levels) {
        SCOPED_TRACE(y);
        ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
        HDC dc = nullptr;
        ASSERT_EQ(surface->GetDC(&dc), DD_OK);
        const int expected = (y - 16) * 255 / 219;
        for (POINT p : {POINT{0, 0}, POINT{kMmstreamW - 1, kMmstreamH - 1}, POINT{7, 3}}) {
            const COLORREF c = GetPixel(dc, p.x, p.y);
            EXPECT_NEAR(GetRValue(c), expected, 2);
            EXPECT_EQ(GetRValue(c), GetGValue(c));
            EXPECT_EQ(GetRValue(c), GetBValue(c));
        }
        ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    }
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
}

TEST_F(MultimediaStreams, WhatTheStreamsRefuse) {
    // Nothing before Initialize; reading only.
    EXPECT_EQ(mms->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr), MS_E_NOTINIT);
    EXPECT_EQ(mms->OpenFile(u"C:\\none.avi", 0), MS_E_NOTINIT);
    EXPECT_EQ(mms->Initialize(STREAMTYPE_WRITE, 0, nullptr), E_NOTIMPL);
    ASSERT_EQ(mms->Initialize(STREAMTYPE_READ, 0, nullptr), S_OK);
    EXPECT_EQ(mms->AddMediaStream(nullptr, &MSPID_PrimaryAudio, AMMSF_ADDDEFAULTRENDERER, nullptr), E_NOTIMPL);
    const MSPID other = IID_IDirectDraw;
    EXPECT_EQ(mms->AddMediaStream(dd, &other, 0, nullptr), MS_E_PURPOSEID);
    ASSERT_EQ(mms->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr), S_OK);
    EXPECT_EQ(mms->AddMediaStream(dd, &MSPID_PrimaryVideo, 0, nullptr), MS_E_PURPOSEID);
    IMediaStream* none = nullptr;
    EXPECT_EQ(mms->GetMediaStream(MSPID_PrimaryAudio, &none), MS_E_NOSTREAM);
    STREAM_TIME t = 0;
    EXPECT_EQ(mms->GetDuration(&t), MS_E_NOTINIT);
    EXPECT_EQ(mms->SetState(STREAMSTATE_RUN), MS_E_NOTINIT);
    EXPECT_TRUE(FAILED(mms->OpenFile(u"C:\\missing.avi", 0)));
    const auto file = PictureAvi(4);
    ASSERT_EQ(mms->OpenFile(file.c_str(), AMMSF_NOCLOCK), S_OK);
    EXPECT_EQ(mms->OpenFile(file.c_str(), 0), MS_E_SOURCEALREADYDEFINED);
    IMediaStream* primary = nullptr;
    ASSERT_EQ(mms->GetMediaStream(MSPID_PrimaryVideo, &primary), S_OK);
    ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(&video)), S_OK);
    primary->Release();

    // No scaling: another size is refused, for the format and for a sample's rectangle.
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(video->GetFormat(&desc, nullptr, nullptr, nullptr), S_OK);
    DDSURFACEDESC wider = desc;
    wider.dwWidth = kMmstreamW * 2;
    EXPECT_EQ(video->SetFormat(&wider, nullptr), MS_E_INCOMPATIBLE);
    DDSURFACEDESC yuv = desc;
    yuv.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    EXPECT_EQ(video->SetFormat(&yuv, nullptr), DDERR_INVALIDPIXELFORMAT);
    ASSERT_EQ(dd->CreateSurface(&wider, &surface, nullptr), DD_OK);  // 32-bit like the stream, twice as wide
    RECT whole{0, 0, kMmstreamW * 2, kMmstreamH};
    EXPECT_EQ(video->CreateSample(surface, &whole, 0, &sample), DDERR_INVALIDRECT);
    RECT right{kMmstreamW, 0, kMmstreamW * 2, kMmstreamH};
    ASSERT_EQ(video->CreateSample(surface, &right, 0, &sample), S_OK);
    // The samples' surfaces hold the format from now on.
    DDSURFACEDESC rgb24 = desc;
    rgb24.ddpfPixelFormat = Rgb24();
    EXPECT_EQ(video->SetFormat(&rgb24, nullptr), MS_E_SAMPLEALLOC);
    IDirectDrawSurface* other24 = nullptr;
    ASSERT_EQ(dd->CreateSurface(&rgb24, &other24, nullptr), DD_OK);
    IDirectDrawStreamSample* wrong = nullptr;
    EXPECT_EQ(video->CreateSample(other24, nullptr, 0, &wrong), DDERR_INVALIDPIXELFORMAT);
    other24->Release();

    ASSERT_EQ(mms->SetState(STREAMSTATE_RUN), S_OK);
    EXPECT_EQ(sample->Update(SSUPDATE_ASYNC, nullptr, nullptr, 0), E_NOTIMPL);
    // Into the right half: the left half stays black.
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, kMmstreamW + kMmstreamW - 1, 0), RGB(0, 255, 255));  // top right of picture 0
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
}

// Stopping the stream lets an update that waits for a frame go (whichever comes first, the update
// ends as not running).
TEST_F(MultimediaStreams, StoppingEndsAWaitingUpdate) {
    Open(PictureAvi(3));
    SampleIn24Bits();
    ASSERT_EQ(mms->SetState(STREAMSTATE_RUN), S_OK);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    // The graph stopped under the stream: no frame will come.
    IGraphBuilder* g = nullptr;
    ASSERT_EQ(mms->GetFilterGraph(&g), S_OK);
    IMediaControl* c = Query<IMediaControl>(g, IID_IMediaControl);
    ASSERT_EQ(c->Stop(), S_OK);
    HRESULT waited = S_OK;
    std::thread reader([&] { waited = sample->Update(0, nullptr, nullptr, 0); });
    ASSERT_EQ(mms->SetState(STREAMSTATE_STOP), S_OK);
    reader.join();
    EXPECT_EQ(waited, MS_E_NOTRUNNING);
    c->Release();
    g->Release();
}

}  // namespace
}  // namespace graphtest
