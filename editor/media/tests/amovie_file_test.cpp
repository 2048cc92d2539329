// The media file read through multimedia streams: AVI files made here, read frame by frame with
// every pixel checked, the usable length, seeking, drawing and the ways opening and reading fail.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>

#include "../../model/tests/corpus_kit.h"
#include "amstream.h"
#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "media/AMovieFile.h"
#include "media_kit.h"
#include "model/DibSection.h"
#include "model/DibSectionDC.h"

using kavlo::test::AviFixtureStream;
using mediatest::MediaTest;

namespace {

constexpr int kAmovieFileW = 16, kAmovieFileH = 8;

class MovieFiles : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        fps_ = Timecode::GetFramesPerSecond();
        perSample_ = Timecode::GetFramesPerSample();
        Timecode::SetFramesPerSecond(25);
        Timecode::SetFramesPerSample(1);
    }
    void TearDown() override {
        Timecode::SetFramesPerSecond(fps_);
        Timecode::SetFramesPerSample(perSample_);
        MediaTest::TearDown();
    }
    // `frames` RGB test pictures of kAmovieFileW x kAmovieFileH at `rate` a second.
    CString WriteMovie(const char* name, int frames, DWORD rate = 25) {
        AviFixtureStream video;
        video.rate = rate;
        video.format = kavlo::test::BitmapFormat(kAmovieFileW, kAmovieFileH, 24, BI_RGB);
        for (int i = 0; i < frames; i++)
            video.chunks.push_back(kavlo::test::TestPicture(kAmovieFileW, kAmovieFileH, i));
        EXPECT_TRUE(kavlo::test::WriteBytes(root_.Linux(std::string("drive_c/") + name), kavlo::test::MakeAvi({video})));
        return CString("C:\\") + name;
    }
    // The picture is test picture n, every pixel.
    static void ExpectPicture(const RefPtr<Dib>& picture, int n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->Width(), kAmovieFileW);
        ASSERT_EQ(picture->Height(), kAmovieFileH);
        ASSERT_EQ(picture->BitCount(), 24);
        std::vector<uint8_t> expected = kavlo::test::TestPicture(kAmovieFileW, kAmovieFileH, n);
        ASSERT_EQ(picture->ImageSize(), expected.size());
        EXPECT_EQ(std::memcmp(picture->GetBits(), expected.data(), expected.size()), 0);
    }

    int fps_ = 30, perSample_ = 2;
};

TEST_F(MovieFiles, EveryFrameInOrderThenTheLastAgain) {
    // 20 frames at 25 a second: 0.8 s, of which 0.72 s (18 frames) are used.
    AMovieFile file(WriteMovie("movie.avi", 20), 0, 0);
    ASSERT_TRUE(file.IsOpen());
    RECT rect = file.GetFrameRect();
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, kAmovieFileW);
    EXPECT_EQ(rect.bottom, kAmovieFileH);
    EXPECT_EQ(file.GetLength(), 18);
    EXPECT_DOUBLE_EQ(file.GetRate(), 30.0);

    RefPtr<Dib> first = file.GetSample();
    ExpectPicture(first, 0);
    for (int i = 1; i < 18; i++) {
        RefPtr<Dib> picture = file.GetSample();
        ExpectPicture(picture, i);
        EXPECT_EQ(picture.Get(), first.Get());  // one bitmap, refilled
        EXPECT_EQ(file.GetCurrent(), i);
        EXPECT_EQ(file.IsAtEnd(), i == 17);
    }
    // Past the usable length nothing is decoded: frame 18 of the file is never shown.
    for (int again = 0; again < 2; again++) {
        ExpectPicture(file.GetSample(), 17);
        EXPECT_EQ(file.GetCurrent(), 17);
    }
}

TEST_F(MovieFiles, UsableLengthIsNineTenthsOfTheDurationInSamples) {
    struct Case {
        int frames;
        DWORD rate;
        int framesPerSecond, framesPerSample;
        int length;
    } cases[] = {
        {300, 30, 30, 1, 270},  // 10 s: 9 s count
        {300, 30, 30, 2, 135},  // the same in samples of two frames
        {300, 30, 25, 1, 225},  // counted at the editor's rate, whatever the file's
        {20, 25, 25, 1, 18},
        {9, 25, 25, 1, 8},  // 0.324 s: 8.1 frames, cut
        {1, 25, 25, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Timecode::SetFramesPerSecond(c.framesPerSecond);
        Timecode::SetFramesPerSample(c.framesPerSample);
        AMovieFile file(WriteMovie("length.avi", c.frames, c.rate), 0, 0);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetLength(), c.length);
        EXPECT_DOUBLE_EQ(file.GetRate(), 30.0);
    }
    // A file of one frame is at its end after that frame.
    Timecode::SetFramesPerSecond(25);
    Timecode::SetFramesPerSample(1);
    AMovieFile single(WriteMovie("one.avi", 1), 0, 0);
    ExpectPicture(single.GetSample(), 0);
    EXPECT_TRUE(single.IsAtEnd());
}

TEST_F(MovieFiles, FramesBySampleAndByPositionAndSeeksAfterTheEnd) {
    Timecode::SetFramesPerSample(2);
    AMovieFile file(WriteMovie("movie.avi", 20), 0, 0);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 9);
    ExpectPicture(file.GetFrame(3, nullptr), 6);  // sample 3 is frame 6
    EXPECT_EQ(file.GetCurrent(), 3);
    ExpectPicture(file.GetFrameAtTime(Timecode(11), nullptr), 11);
    ExpectPicture(file.GetSample(), 12);  // reading on from there
    ExpectPicture(file.GetFrame(0, nullptr), 0);
    // The end, then a seek lets frames come again.
    ExpectPicture(file.GetFrame(8, nullptr), 16);
    EXPECT_TRUE(file.IsAtEnd());
    ExpectPicture(file.GetSample(), 16);
    ASSERT_EQ(file.Seek(2 * 400000), 1);
    EXPECT_FALSE(file.IsAtEnd());
    EXPECT_EQ(file.GetTime(), 2 * 400000);
    ExpectPicture(file.GetSample(), 2);

    // A copy reads the same file on its own.
    RefPtr<MediaFile> copy(file.Clone());
    ASSERT_TRUE(copy->IsOpen());
    EXPECT_TRUE(copy->IsKindOf(RUNTIME_CLASS(AMovieFile)));
    ExpectPicture(copy->GetFrame(4, nullptr), 8);
}

TEST_F(MovieFiles, DrawScalesTheFrameAtThePosition) {
    AMovieFile file(WriteMovie("movie.avi", 20), 0, 0);
    DibSection target;
    ASSERT_TRUE(target.CreateDIBSection(kAmovieFileW * 2, kAmovieFileH * 2, 24, FALSE, NULL));
    {
        DibSectionDC dc(target, NULL);
        RECT rect = {0, 0, kAmovieFileW * 2, kAmovieFileH * 2};
        EXPECT_TRUE(file.Draw(&dc, rect, Timecode(5)));
    }
    // Blue rises from left to right and green from bottom to top; red tells the frame.
    const BYTE* low = target.PixelAddress(0, kAmovieFileH * 2 - 1);
    const BYTE* high = target.PixelAddress(kAmovieFileW * 2 - 1, 0);
    EXPECT_LT(low[0], high[0]);
    EXPECT_EQ(low[2], uint8_t(5 * 37));
    EXPECT_EQ(high[2], uint8_t(5 * 37));
    EXPECT_NE(low[1], high[1]);
    DibSectionDC dc(target, NULL);
    RECT empty = {4, 4, 4, 10};
    EXPECT_FALSE(file.Draw(&dc, empty, Timecode(5)));
    AMovieFile closed;
    RECT rect = {0, 0, kAmovieFileW, kAmovieFileH};
    EXPECT_FALSE(closed.Draw(&dc, rect, Timecode(0)));
}

// A position past the stream's end: the stream has no frame for it, so reading stops there with
// the picture last read, until a seek back.
TEST_F(MovieFiles, APositionPastTheStreamsEndGivesThePictureLastRead) {
    AMovieFile file(WriteMovie("movie.avi", 20), 0, 0);
    ASSERT_TRUE(file.IsOpen());
    ExpectPicture(file.GetFrame(5, nullptr), 5);
    for (int sample : {25, 40}) {
        SCOPED_TRACE(sample);
        ExpectPicture(file.GetFrame(sample, nullptr), 5);
        EXPECT_TRUE(file.IsAtEnd());
        ExpectPicture(file.GetSample(), 5);
    }
    ExpectPicture(file.GetFrame(7, nullptr), 7);
    EXPECT_FALSE(file.IsAtEnd());
}

TEST_F(MovieFiles, WhatIsNotOpened) {
    CString movie = WriteMovie("movie.avi", 4);
    struct Case {
        const char* name;
        UINT kind;
        int stream;
    } quiet[] = {{"", 0, 0}, {"C:\\movie.avi", 1, 0}, {"C:\\movie.avi", 0, 1}};
    for (const Case& c : quiet) {
        SCOPED_TRACE(c.name);
        size_t mark = Mark();
        AMovieFile file;
        EXPECT_EQ(file.Open(c.name, c.kind, c.stream), 0);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.GetFileName(), c.name);
        EXPECT_EQ(file.GetStreamType(), int(c.kind));
        EXPECT_EQ(file.GetLength(), 0);
        EXPECT_FALSE(file.GetFrame(0, nullptr));
        EXPECT_EQ(file.Seek(0), 0);
        EXPECT_EQ(LogSince(mark), "");
    }

    // A missing file, one that is not a movie and one with sound only: the stream finds no video
    // to open, the call is traced and the file stays closed.
    std::ofstream(root_.Linux("drive_c/text.avi")) << "not a movie at all";
    AviFixtureStream sound;
    sound.type = streamtypeAUDIO;
    sound.rate = 11025;
    sound.sampleSize = 2;
    sound.format = kavlo::test::PcmFormat(1, 11025, 16);
    sound.chunks.push_back(std::vector<uint8_t>(2000, 0));
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/sound.avi"), kavlo::test::MakeAvi({sound})));
    for (const char* name : {"C:\\none.avi", "C:\\text.avi", "C:\\sound.avi"}) {
        SCOPED_TRACE(name);
        size_t mark = Mark();
        AMovieFile file(name, 0, 0);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.GetLength(), 0);
        EXPECT_EQ(file.GetFrameRect().right, 0);
        EXPECT_FALSE(file.GetSample());
        EXPECT_FALSE(file.GetFrame(0, nullptr));
        std::string log = LogSince(mark);
        EXPECT_EQ(log.rfind("FAILED ", 0), 0u) << log;
        EXPECT_NE(log.find(": AMovieFile::OpenFile\n"), std::string::npos) << log;
    }

    // Reopening with the kept identity after a close; the last picture outlives the close.
    AMovieFile file(movie, 0, 0);
    RefPtr<Dib> picture = file.GetFrame(2, nullptr);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_DOUBLE_EQ(file.GetRate(), 30.0);
    EXPECT_EQ(file.GetSample().Get(), picture.Get());
    ExpectPicture(picture, 2);
    EXPECT_EQ(file.Reopen(), 1);
    ExpectPicture(file.GetFrame(1, nullptr), 1);
}

// From the bad-input collection: 316-byte files whose headers claim 8192 x 8192 pictures give the
// stream no video to open, and no picture of that size is made on the way.
TEST_F(MovieFiles, PicturesNoSampleCanHoldAreNotOpened) {
    for (const char* name : {"avi-8192x8192-rgb-316-bytes.avi", "avi-8192x8192-compressed-316-bytes.avi"}) {
        SCOPED_TRACE(name);
        corpus_kit::Place("C:\\hostile.avi", corpus_kit::Bytes(corpus_kit::Input("media_file", name)));
        const size_t before = kavlo::test::PeakResidentBytes();
        AMovieFile file("C:\\hostile.avi", 0, 0);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(file.GetFrame(0, nullptr));
        EXPECT_LT(kavlo::test::PeakResidentBytes() - before, size_t(16) << 20);
    }
}

TEST_F(MovieFiles, MadeByItsClassName) {
    CRuntimeClass* type = CRuntimeClass::FromName("AMovieFile");
    ASSERT_EQ(type, RUNTIME_CLASS(AMovieFile));
    EXPECT_EQ(type->m_wSchema, UINT(VERSIONABLE_SCHEMA | 1));
    RefPtr<MediaFile> made(static_cast<MediaFile*>(type->CreateObject()));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(MediaFile)));
    EXPECT_FALSE(made->IsOpen());
    EXPECT_EQ(made->GetFileName(), "");
    EXPECT_DOUBLE_EQ(made->GetRate(), 30.0);
}

// The platform's multimedia stream with one call made to fail, or its duration replaced. It is
// handed out once, in place of the next stream object made.
class FaultyStream final : public IAMMultiMediaStream, public IClassFactory {
public:
    std::string fail;  // the call that fails; "GetDuration2" is the second duration asked for
    bool replaceDuration = false;
    STREAM_TIME duration = 0;
    IAMMultiMediaStream* real = nullptr;

    FaultyStream() {
        CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
                         reinterpret_cast<void**>(&real));
    }
    ~FaultyStream() {
        if (real)
            real->Release();
    }
    // Registered for one use; revoked by the caller.
    DWORD Register() {
        DWORD cookie = 0;
        EXPECT_EQ(CoRegisterClassObject(CLSID_AMMultiMediaStream, static_cast<IClassFactory*>(this),
                                        CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, &cookie),
                  S_OK);
        return cookie;
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IClassFactory)
            *out = static_cast<IClassFactory*>(this);
        else if (iid == IID_IUnknown || iid == IID_IMultiMediaStream || iid == IID_IAMMultiMediaStream)
            *out = static_cast<IAMMultiMediaStream*>(this);
        else
            return *out = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    // Lives on the test's stack.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override { return QueryInterface(iid, out); }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    STDMETHODIMP GetInformation(DWORD* flags, STREAM_TYPE* type) override { return real->GetInformation(flags, type); }
    STDMETHODIMP GetMediaStream(REFMSPID id, IMediaStream** stream) override {
        return Fails("GetMediaStream") ? E_FAIL : real->GetMediaStream(id, stream);
    }
    STDMETHODIMP EnumMediaStreams(long index, IMediaStream** stream) override {
        return real->EnumMediaStreams(index, stream);
    }
    STDMETHODIMP GetState(STREAM_STATE* state) override { return real->GetState(state); }
    STDMETHODIMP SetState(STREAM_STATE state) override { return Fails("SetState") ? E_FAIL : real->SetState(state); }
    STDMETHODIMP GetTime(STREAM_TIME* time) override { return Fails("GetTime") ? E_FAIL : real->GetTime(time); }
    STDMETHODIMP GetDuration(STREAM_TIME* out) override {
        if (Fails(++durations_ == 1 ? "GetDuration" : "GetDuration2"))
            return E_FAIL;
        HRESULT hr = real->GetDuration(out);
        if (replaceDuration)
            *out = duration;
        return hr;
    }
    STDMETHODIMP Seek(STREAM_TIME time) override { return Fails("Seek") ? E_FAIL : real->Seek(time); }
    STDMETHODIMP GetEndOfStreamEventHandle(HANDLE* handle) override { return real->GetEndOfStreamEventHandle(handle); }
    STDMETHODIMP Initialize(STREAM_TYPE type, DWORD flags, IGraphBuilder* graph) override {
        return Fails("Initialize") ? E_FAIL : real->Initialize(type, flags, graph);
    }
    STDMETHODIMP GetFilterGraph(IGraphBuilder** graph) override { return real->GetFilterGraph(graph); }
    STDMETHODIMP AddMediaStream(IUnknown* object, const MSPID* purpose, DWORD flags, IMediaStream** stream) override {
        return Fails("AddMediaStream") ? E_FAIL : real->AddMediaStream(object, purpose, flags, stream);
    }
    STDMETHODIMP OpenFile(LPCWSTR name, DWORD flags) override {
        return Fails("OpenFile") ? E_FAIL : real->OpenFile(name, flags);
    }

private:
    bool Fails(const char* call) const { return fail == call; }
    int durations_ = 0;
};

TEST_F(MovieFiles, EachFailedSetUpStepIsTracedAndLeavesTheFileClosed) {
    CString movie = WriteMovie("movie.avi", 20);
    struct Case {
        const char* call;
        const char* trace;
    } cases[] = {
        {"Initialize", "IAMMultiMediaStream::Initialize"},   {"AddMediaStream", "AMovieFile::AddMediaStream"},
        {"OpenFile", "AMovieFile::OpenFile"},                {"GetDuration", "AMovieFile::GetDuration"},
        {"GetMediaStream", "AMovieFile: GetPrimaryVideo"},   {"GetDuration2", "AMovieFile::GetDuration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        FaultyStream faulty;
        faulty.fail = c.call;
        DWORD cookie = faulty.Register();
        size_t mark = Mark();
        {
            AMovieFile file(movie, 0, 0);
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(file.GetLength(), 0);
            EXPECT_EQ(file.GetFrameRect().right, 0);
            EXPECT_EQ(file.Seek(0), 0);
        }
        EXPECT_EQ(LogSince(mark), std::string("FAILED 80004005: ") + c.trace + "\n  Unspecified error.\n");
        CoRevokeClassObject(cookie);
    }
}

TEST_F(MovieFiles, FailedUpdatesEndTheReadingWithThePictureLastRead) {
    CString movie = WriteMovie("movie.avi", 20);
    {
        // The stream never runs: opened with a trace, but no frame ever comes.
        FaultyStream faulty;
        faulty.fail = "SetState";
        DWORD cookie = faulty.Register();
        size_t mark = Mark();
        AMovieFile file(movie, 0, 0);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_NE(LogSince(mark).find(": IMultiMediaStream::SetState\n"), std::string::npos);
        mark = Mark();
        RefPtr<Dib> none = file.GetSample();
        ASSERT_TRUE(none);  // the bitmap made for the frames, never filled
        EXPECT_TRUE(file.IsAtEnd());
        EXPECT_NE(LogSince(mark).find(": IMultiMediaStream::Update\n"), std::string::npos);
        CoRevokeClassObject(cookie);
    }
    {
        // The stream stops under the reader after three frames.
        FaultyStream faulty;
        DWORD cookie = faulty.Register();
        AMovieFile file(movie, 0, 0);
        ASSERT_TRUE(file.IsOpen());
        for (int i = 0; i < 3; i++)
            ExpectPicture(file.GetSample(), i);
        ASSERT_EQ(faulty.real->SetState(STREAMSTATE_STOP), S_OK);
        ExpectPicture(file.GetSample(), 2);
        EXPECT_TRUE(file.IsAtEnd());
        EXPECT_EQ(file.GetCurrent(), 2);
        // A time that cannot be read gives no frame.
        ASSERT_EQ(faulty.real->SetState(STREAMSTATE_RUN), S_OK);
        faulty.fail = "GetTime";
        EXPECT_EQ(file.Seek(0), 0);
        EXPECT_FALSE(file.IsAtEnd());  // the seek itself went through
        EXPECT_FALSE(file.GetSample());
        // A seek that fails leaves the stream where it is.
        faulty.fail = "Seek";
        EXPECT_EQ(file.Seek(0), 0);
        faulty.fail.clear();
        ExpectPicture(file.GetSample(), 1);
        CoRevokeClassObject(cookie);
    }
}

// A stream that reports no time, or less than none, has no usable frames; the longest time there
// is gives the longest length.
TEST_F(MovieFiles, ADurationOfNothingGivesNoLength) {
    CString movie = WriteMovie("movie.avi", 20);
    for (STREAM_TIME duration : {STREAM_TIME(0), STREAM_TIME(-4000000), STREAM_TIME(1)}) {
        SCOPED_TRACE(duration);
        FaultyStream faulty;
        faulty.replaceDuration = true;
        faulty.duration = duration;
        DWORD cookie = faulty.Register();
        AMovieFile file(movie, 0, 0);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.GetLength(), 0);
        ExpectPicture(file.GetSample(), 0);
        EXPECT_TRUE(file.IsAtEnd());
        CoRevokeClassObject(cookie);
    }
    FaultyStream faulty;
    faulty.replaceDuration = true;
    faulty.duration = LLONG_MAX;
    DWORD cookie = faulty.Register();
    AMovieFile file(movie, 0, 0);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetDuration(), LLONG_MAX / 10 * 9 + LLONG_MAX % 10 * 9 / 10);
    EXPECT_EQ(file.GetLength(), INT_MAX);
    CoRevokeClassObject(cookie);
}

}  // namespace
