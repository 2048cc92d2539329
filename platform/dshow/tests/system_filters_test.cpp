// The system filters behind RenderFile, Render and Connect: the file source with the AVI splitter
// and the WAVE parser, played on the virtual clock into the recording renderers.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "GraphFixture.h"
#include "kavlo/AviFixture.h"

namespace graphtest {
namespace {

using kavlo::test::AviFixtureStream;

// A row of 16 pixels takes 16 bytes at 8 bits and 48 at 24, both multiples of four, so no row here
// needs padding. The palette test builds its expected bytes without any, so a new width should
// stay a multiple of four.
constexpr int kW = 16, kH = 8;

class SystemFilters : public GraphTest {
protected:
    // A 25 fps RGB24 AVI of `frames` frames with 22050 Hz mono 16-bit sound of the same length.
    std::string WriteAvi(const std::string& name, int frames, bool audio = true) {
        // The stream's scale and rate are left at the fixture's defaults; only the format and the
        // pictures are set. Picture i depends on its number, so a test can tell from a hash which
        // frame arrived.
        AviFixtureStream v;
        v.format = kavlo::test::BitmapFormat(kW, kH, 24, BI_RGB);
        for (int i = 0; i < frames; ++i)
            v.chunks.push_back(kavlo::test::TestPicture(kW, kH, i));
        std::vector<AviFixtureStream> streams{v};
        if (audio) {
            // Rate over scale gives the samples per second: 44100 / 2 = 22050. Each chunk holds
            // 882 samples, which is 22050 / 25, so one chunk of sound lasts exactly as long as one
            // video frame and both streams end together.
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
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/" + name), kavlo::test::MakeAvi(streams)));
        return "C:\\" + name;
    }
    // Widens each char by itself, which is right for the ASCII paths used here and would not
    // decode UTF-8.
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    // Gives a borrowed pointer, or null if the graph has no filter of that name. FindFilterByName
    // adds a reference, which is dropped at once, so the pointer is good only while the filter
    // stays in the graph and the caller must not release it.
    IBaseFilter* Named(const char16_t* name) {
        IBaseFilter* f = nullptr;
        if (graph->FindFilterByName(name, &f) == S_OK)
            f->Release();  // the graph keeps it
        return f;
    }
    // The file loses its end after it was opened: frame 5 is cut short, 6 to 9 are gone. The
    // frames before the cut arrive whole, then the end of the stream, with one error.
    void PlayAFileCutAtTheFifthFrame(int w, int h) {
        AviFixtureStream v;
        v.format = kavlo::test::BitmapFormat(w, h, 24, BI_RGB);
        for (int i = 0; i < 10; ++i)
            v.chunks.push_back(kavlo::test::TestPicture(w, h, i));
        const auto avi = kavlo::test::MakeAvi({v});
        const auto fifth = kavlo::test::TestPicture(w, h, 5);
        // Finds where the picture's bytes lie in the finished file, so the cut needs no knowledge
        // of the headers' sizes. This works because the frames are stored uncompressed.
        auto at = std::search(avi.begin(), avi.end(), fifth.begin(), fifth.end());
        ASSERT_NE(at, avi.end());
        // The width keeps the files of the two sizes apart: cut16.avi and cut320.avi.
        const std::string name = "cut" + std::to_string(w) + ".avi", path = root_.Linux("drive_c/" + name);
        ASSERT_TRUE(kavlo::test::WriteBytes(path, avi));
        const auto file = Wide("C:\\" + name);
        ASSERT_EQ(graph->RenderFile(file.c_str(), nullptr), S_OK);
        IBaseFilter* video = Named(u"Video Renderer");
        ASSERT_NE(video, nullptr);
        // Must come after RenderFile, which needs the whole file to build the graph. Ten bytes of
        // frame 5 are left, so its read begins inside the file and comes up short, instead of
        // starting past the end.
        std::filesystem::resize_file(path, uintmax_t(at - avi.begin()) + 10);

        ASSERT_EQ(control->Run(), S_OK);
        int aborts = 0, completes = 0;
        long code = 0;
        LONG_PTR p1 = 0;
        // The error and the completion may come in either order, so the loop goes on until it has
        // seen one of each, passing over other events. It also ends when NextEvent has nothing to
        // give, and the counts below then fail the test.
        while ((aborts == 0 || completes == 0) && NextEvent(events, &code, &p1) == S_OK) {
            if (code == EC_ERRORABORT) {
                ++aborts;
                EXPECT_EQ(HRESULT(p1), VFW_E_FILE_TOO_SHORT);
            }
            completes += code == EC_COMPLETE;
        }
        // The loop above stops as soon as it has one of each, so a second error could still be
        // queued. Draining without a wait makes the count of exactly one error mean something.
        while (NextEvent(events, &code, &p1, nullptr, 0) == S_OK)  // what is already there
            aborts += code == EC_ERRORABORT;
        EXPECT_EQ(aborts, 1);
        EXPECT_EQ(completes, 1);  // the end of the stream still reaches the renderer
        auto frames = Running(video);
        ASSERT_EQ(frames.size(), 5u);
        // The start times and hashes together show that frames 0 to 4 came whole, in order and at
        // their own times, and that the ten bytes left of frame 5 were not passed on as a picture.
        for (size_t i = 0; i < frames.size(); ++i) {
            auto pic = kavlo::test::TestPicture(w, h, int(i));
            EXPECT_EQ(frames[i].start, REFERENCE_TIME(i) * kFrame);
            EXPECT_EQ(frames[i].hash, plat::dshow::HashBytes(pic.data(), pic.size())) << "frame " << i;
        }
        ASSERT_EQ(control->Stop(), S_OK);
    }
    // Pause may return before the graph has finished the change, so its result is not checked;
    // GetState then waits up to 20 seconds for the state to be reached. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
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
    // Ten frames at 25 a second are 0.4 s, and the sound is just as long, so either stream gives
    // the same duration.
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
    // Each buffer must start where the one before it stopped, with the first at zero, so a gap, an
    // overlap or a swap shows up whatever size the buffers have. The total is 10 * 882 samples of
    // 2 bytes, 17640 bytes, and the last stop is the end of the video.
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
    // Cleared between the first pause and the seek, so that what was rendered for the old position
    // is not counted with the frames from the new one.
    plat::dshow::ClearRenderedSamples(video);
    plat::dshow::ClearRenderedSamples(audio);
    // The stop is exclusive: frames 6, 7, 8, 9 and 10 play, five in all. Their times count from
    // the seek, so frame 6 starts at 0 and the sound ends at 5 * kFrame.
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
    // The position is told in the file's time and not in the restarted stream time, so at the end
    // it is 11 * kFrame and not 5.
    LONGLONG pos = 0;
    seeking->GetCurrentPosition(&pos);
    EXPECT_EQ(pos, stop);
}

// Frames are read by the thread that delivers them, small ones in many more buffers than large
// ones: a read that fails ends the stream after the frames before it either way.
TEST_F(SystemFilters, AFrameThatCannotBeReadEndsTheStreamAfterTheFramesBeforeIt) { PlayAFileCutAtTheFifthFrame(kW, kH); }

// At 24 bits a 320 x 240 frame is 230400 bytes, against 384 for the 16 x 8 one.
TEST_F(SystemFilters, ALargeFrameThatCannotBeReadEndsTheStreamAfterTheFramesBeforeIt) {
    PlayAFileCutAtTheFifthFrame(320, 240);
}

// The file source's reads, as parsers make them: samples of several streams stored apart, read
// in order, backwards and at random, of every size from a header to more than a frame, up to the
// file's end and past it. Each gives the file's own bytes.
TEST_F(SystemFilters, TheFileSourceReadsTheFilesOwnBytesInAnyOrder) {
    std::vector<uint8_t> bytes(1 << 20);
    // Neighbouring bytes differ, as in 0 for the first and 187 for the second, so a read that is
    // off by one byte does not match. A constant or slowly changing fill would hide such a slip.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((i * 2654435761u) >> 13);
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/bytes.bin"), bytes));
    IBaseFilter* source = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&source)),
              S_OK);
    auto* file = Query<IFileSourceFilter>(source, IID_IFileSourceFilter);
    ASSERT_EQ(file->Load(u"C:\\bytes.bin", nullptr), S_OK);
    file->Release();
    IPin* out = PinOf(source, PINDIR_OUTPUT);  // the filter's
    auto* reader = Query<IAsyncReader>(out, IID_IAsyncReader);
    ASSERT_NE(reader, nullptr);
    const LONGLONG size = LONGLONG(bytes.size());
    // Must hold the longest read asked for below, which is 39000 bytes.
    std::vector<BYTE> got(40000);
    // Works out n, how much of the request lies inside the file, and expects S_OK for a full read
    // and S_FALSE for a short one. For 3000 bytes at size - 1000, n is 1000 and the answer
    // S_FALSE. The buffer is refilled each time so that bytes left from an earlier read cannot
    // pass for new ones. The offset must not be beyond the file's end, since the comparison starts
    // from it.
    auto check = [&](LONGLONG at, LONG length) {
        SCOPED_TRACE(testing::Message() << "at " << at << ", " << length << " bytes");
        const LONG n = LONG(std::clamp<LONGLONG>(size - at, 0, length));
        std::fill(got.begin(), got.end(), 0xA5);
        ASSERT_EQ(reader->SyncRead(at, length, got.data()), n == length ? S_OK : S_FALSE);
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, bytes.begin() + at));
    };
    // Six streams stored apart, more than the source keeps windows for, each read in order.
    for (LONGLONG step = 0; step < 40; ++step)
        for (LONGLONG stream = 0; stream < 6; ++stream)
            check(stream * 150000 + step * 3001, LONG(511 + (step * 977 + stream * 131) % 9000));
    // Starts 700 bytes before the end and steps down by an odd distance, so the reads fall at
    // varying alignments and none continues the one before it.
    for (LONGLONG at = size - 700; at > 0; at -= 70001)  // backwards
        check(at, 600);
    // Sizes just below, at and just above round limits. The 200 offsets are scattered but the same
    // on every run, and always below the file's size; a long read may still cross the end, which
    // check allows for.
    const LONG sizes[] = {8, 511, 512, 4096, 32 * 1024, 32 * 1024 + 1, 39000};
    for (int i = 0; i < 200; ++i)
        check(LONGLONG((uint64_t(i) * 2654435761u) % uint64_t(size)), sizes[i % 7]);
    // Ends exactly on the file's last byte, so this is still a full read and must give S_OK.
    check(size - 20000, 20000);  // the last bytes
    check(size - 1000, 3000);    // past the end: what there is
    reader->Release();
    source->Release();
}

TEST_F(SystemFilters, WaveFilesPlayThroughTheWaveParser) {
    // 11025 samples at 22050 a second last half a second, which is the 5000000 units of 100 ns
    // expected as the duration below.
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
    // An empty file, text with no RIFF header, and a RIFF header whose size of 4 covers just the
    // WAVE tag, so neither a format nor data follows.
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
        // A failed RenderFile must take out the filters it had added. The next case uses the same
        // graph, so one left behind would be found there as well.
        IEnumFilters* all = nullptr;
        graph->EnumFilters(&all);
        IBaseFilter* f = nullptr;
        ULONG got = 0;
        EXPECT_NE(all->Next(1, &f, &got), S_OK);  // nothing left behind
        if (got)
            f->Release();
        all->Release();
    }
    // The HRESULT form of the Win32 error for a file not found: a missing file is told apart from
    // one that cannot be parsed.
    EXPECT_EQ(graph->RenderFile(u"C:\\missing.avi", nullptr), HRESULT(0x80070002));
}

// The end of a chain that takes only RGB24 of one size, offered as its own type: as the editor's
// sequencer stores its type.
class StoredTypeSink final : public CBaseFilter {
public:
    // The size becomes the pin's stored type, the one type it offers and the measure for those it
    // accepts.
    StoredTypeSink(LONG w, LONG h) : CBaseFilter("Stored type sink", nullptr, &m_lock, GUID_NULL), m_pin(this, VideoType(24, w, h)) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &m_pin : nullptr; }
    IPin* In() { return &m_pin; }
    // Counted on the thread that delivers samples and read by the test's thread, hence atomic. It
    // runs on over several runs and is never reset.
    std::atomic<int> received{0};

private:
    class Pin final : public CBaseInputPin {
    public:
        Pin(StoredTypeSink* f, const CMediaType& mt)
            : CBaseInputPin("Sink input", f, &f->m_lock, nullptr, u"In"), m_sink(f), m_stored(mt) {}
        // The base class decides first whether the sample may be taken, and only S_OK counts; a
        // sample turned away, as during a flush, leaves the count alone.
        STDMETHODIMP Receive(IMediaSample* s) override {
            HRESULT hr = CBaseInputPin::Receive(s);
            if (hr == S_OK)
                ++m_sink->received;
            return hr;
        }
        // This sink is a plain CBaseFilter and not a renderer class, so it reports completion
        // itself. The test that runs the graph into it waits for this event.
        STDMETHODIMP EndOfStream() override {
            m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
            return S_OK;
        }
        // The format type is checked before the block is read as a VIDEOINFOHEADER, and a null
        // block is refused. Heights are compared with their sign, so a top-down picture of the
        // same size does not match.
        HRESULT CheckMediaType(const CMediaType* mt) override {
            const auto* a = reinterpret_cast<const VIDEOINFOHEADER*>(mt->Format());
            const auto* b = reinterpret_cast<const VIDEOINFOHEADER*>(m_stored.Format());
            return *mt->Subtype() == MEDIASUBTYPE_RGB24 && *mt->FormatType() == FORMAT_VideoInfo && a &&
                           a->bmiHeader.biWidth == b->bmiHeader.biWidth && a->bmiHeader.biHeight == b->bmiHeader.biHeight
                       ? S_OK
                       : VFW_E_TYPE_NOT_ACCEPTED;
        }
        // Offers the stored type at index 0 and nothing after it. This is how the filter upstream,
        // such as a converter, learns the one type it has to produce.
        HRESULT GetMediaType(int i, CMediaType* mt) override {
            if (i != 0)
                return VFW_S_NO_MORE_ITEMS;
            *mt = m_stored;
            return S_OK;
        }
        // A plain back pointer without a reference: the pin is a member of the sink and cannot
        // outlive it, and a counted one would keep the sink alive for ever.
        StoredTypeSink* m_sink;
        CMediaType m_stored;
    };
    // Declared before the pin, which is given its address: members are built in this order and
    // destroyed in reverse, so the lock is there for the pin's whole life.
    CCritSec m_lock;
    Pin m_pin;
};

// Builds an 8-bit format with its 256 colours right after the header. Entry i has blue i, green
// 255 - i and red i * 3 cut to a byte, so entry 100 is 100, 155, 44. The header is changed before
// the colours are added, as growing the vector may move it.
std::vector<uint8_t> Palette8Format(LONG w, LONG h) {
    auto f = kavlo::test::BitmapFormat(w, h, 8, BI_RGB);
    reinterpret_cast<BITMAPINFOHEADER*>(f.data())->biClrUsed = 256;
    for (int i = 0; i < 256; ++i) {
        RGBQUAD q{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
        const auto* p = reinterpret_cast<const uint8_t*>(&q);
        f.insert(f.end(), p, p + 4);
    }
    return f;
}

TEST_F(SystemFilters, CodedFramesDecodeThroughTheInstalledCompressor) {
    constexpr int kCW = 160, kCH = 120, kFrames = 4;
    const DWORD vmra = mmioFOURCC('v', 'm', 'r', 'a');
    HIC hic = ICOpen(ICTYPE_VIDEO, vmra, ICMODE_COMPRESS);
    ASSERT_NE(hic, nullptr);
    auto rgbFormat = kavlo::test::BitmapFormat(kCW, kCH, 24, BI_RGB);
    auto* rgb = reinterpret_cast<BITMAPINFOHEADER*>(rgbFormat.data());
    // The codec is asked for the size of its format first, as it may add data of its own after the
    // header. The vector must not be resized later, because coded points into it.
    std::vector<uint8_t> codedFormat(size_t(ICCompressGetFormatSize(hic, rgb)));
    auto* coded = reinterpret_cast<BITMAPINFOHEADER*>(codedFormat.data());
    ASSERT_EQ(ICCompressGetFormat(hic, rgb, coded), ICERR_OK);
    ASSERT_EQ(ICCompressBegin(hic, rgb, coded), ICERR_OK);
    AviFixtureStream v;
    // Copied before the loop, because ICCompress writes each frame's size into coded.
    v.format = codedFormat;
    for (int i = 0; i < kFrames; ++i) {
        auto picture = kavlo::test::TestPicture(kCW, kCH, i);
        // Sized for the codec's worst case. After the call biSizeImage holds the bytes really
        // used, and the frame is cut to that, so no unused tail gets into the file. Each one is
        // made a key frame and needs no earlier frame to decode.
        std::vector<uint8_t> frame(size_t(ICCompressGetSize(hic, rgb, coded)));
        DWORD flags = 0;
        ASSERT_EQ(ICCompress(hic, ICCOMPRESS_KEYFRAME, coded, frame.data(), rgb, picture.data(), nullptr, &flags, i, 0,
                             10000, nullptr, nullptr),
                  DWORD(ICERR_OK));
        frame.resize(coded->biSizeImage);
        v.chunks.push_back(frame);
    }
    ICCompressEnd(hic);
    ICClose(hic);
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/coded.avi"), kavlo::test::MakeAvi({v})));

    ASSERT_EQ(graph->RenderFile(u"C:\\coded.avi", nullptr), S_OK);
    ASSERT_NE(Named(u"AVI Decompressor"), nullptr);
    IBaseFilter* video = Named(u"Video Renderer");
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto frames = Running(video);
    ASSERT_EQ(frames.size(), size_t(kFrames));

    // The codec's own decoding of each frame.
    HIC dec = ICOpen(ICTYPE_VIDEO, vmra, ICMODE_DECOMPRESS);
    ASSERT_NE(dec, nullptr);
    BITMAPINFOHEADER out = *rgb;
    ASSERT_EQ(ICDecompressBegin(dec, coded, &out), ICERR_OK);
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> direct(out.biSizeImage);
        // A copy for each frame, since coded still carries the size of the last one compressed.
        BITMAPINFOHEADER in = *coded;
        in.biSizeImage = DWORD(v.chunks[size_t(i)].size());
        ASSERT_EQ(ICDecompress(dec, 0, &in, v.chunks[size_t(i)].data(), &out, direct.data()), DWORD(ICERR_OK));
        // Compared with the codec's own output and not with the source picture, so the test holds
        // even if the coding loses detail.
        EXPECT_EQ(frames[size_t(i)].hash, plat::dshow::HashBytes(direct.data(), direct.size())) << "frame " << i;
        EXPECT_EQ(frames[size_t(i)].start, i * kFrame);
    }
    ICDecompressEnd(dec);
    ICClose(dec);
}

TEST_F(SystemFilters, PalettedVideoGoesThroughTheColourConverter) {
    AviFixtureStream v;
    v.format = Palette8Format(kW, kH);
    std::vector<uint8_t> frame(size_t(kW * kH));
    // The index wraps at 256: pixel 51 has 255 and pixel 52 has 4.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 5);
    v.chunks = {frame, frame};
    ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux("drive_c/pal.avi"), kavlo::test::MakeAvi({v})));
    ASSERT_EQ(graph->RenderFile(u"C:\\pal.avi", nullptr), S_OK);
    ASSERT_NE(Named(u"Color Space Converter"), nullptr);
    IBaseFilter* video = Named(u"Video Renderer");
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto frames = Running(video);
    ASSERT_EQ(frames.size(), 2u);
    // RGB24 rows of the palette's colours.
    std::vector<uint8_t> expected;
    // Blue, green and red in the order RGB24 stores them, by the same formula as Palette8Format;
    // the two must be changed together.
    for (uint8_t p : frame) {
        uint8_t i = p;
        expected.insert(expected.end(), {i, uint8_t(255 - i), uint8_t(i * 3)});
    }
    EXPECT_EQ(frames[0].hash, plat::dshow::HashBytes(expected.data(), expected.size()));
}

TEST_F(SystemFilters, ConnectGivesTheStoredTypeOrFailsForAnotherSize) {
    struct Case {
        const char* name;
        WORD bits;
        LONG sinkW, sinkH;
        bool connects;
        const char16_t* inserted;  // a converter Connect put in, or null
    };
    const Case cases[] = {
        {"rgb24.avi", 24, kW, kH, true, nullptr},
        {"rgb32.avi", 32, kW, kH, true, u"Color Space Converter"},
        {"rgb16.avi", 16, kW, kH, true, u"Color Space Converter"},
        {"bigger.avi", 24, kW * 2, kH * 2, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AviFixtureStream v;
        v.format = kavlo::test::BitmapFormat(kW, kH, c.bits, BI_RGB);
        v.chunks = {std::vector<uint8_t>(reinterpret_cast<BITMAPINFOHEADER*>(v.format.data())->biSizeImage, 0x5A)};
        ASSERT_TRUE(kavlo::test::WriteBytes(root_.Linux(std::string("drive_c/") + c.name), kavlo::test::MakeAvi({v})));
        // Each case gets a graph of its own, so a converter put in for one case cannot be found by
        // name in the next.
        IGraphBuilder* g = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&g)), S_OK);
        IBaseFilter* source = nullptr;
        ASSERT_EQ(g->AddSourceFilter(Wide(std::string("C:\\") + c.name).c_str(), u"Source", &source), S_OK);
        IBaseFilter* splitter = Create(CLSID_AviSplitter);
        ASSERT_EQ(g->AddFilter(splitter, u"Splitter"), S_OK);
        ASSERT_EQ(g->Connect(PinOf(source, PINDIR_OUTPUT), PinOf(splitter, PINDIR_INPUT)), S_OK);
        auto* sink = new StoredTypeSink(c.sinkW, c.sinkH);
        // A new filter starts with no references. This one belongs to the test and keeps the sink
        // alive after the graph has gone, until the last Release below.
        sink->AddRef();
        ASSERT_EQ(g->AddFilter(sink, u"Sink"), S_OK);
        // Connect, unlike ConnectDirect, may put filters in between, which is what the 32-bit and
        // 16-bit cases need.
        HRESULT hr = g->Connect(PinOf(splitter, PINDIR_OUTPUT), sink->In());
        EXPECT_EQ(SUCCEEDED(hr), c.connects) << std::hex << hr;
        IBaseFilter* conv = nullptr;
        // Checked for the failing case too: a converter tried for the wrong size must not stay in
        // the graph.
        EXPECT_EQ(g->FindFilterByName(u"Color Space Converter", &conv) == S_OK, c.inserted != nullptr);
        if (conv)
            conv->Release();
        if (c.connects) {
            // ConnectionMediaType fills in a copy with its own format block, which FreeMediaType
            // gives back.
            AM_MEDIA_TYPE mt{};
            ASSERT_EQ(sink->In()->ConnectionMediaType(&mt), S_OK);
            EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB24);
            EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biWidth, c.sinkW);
            FreeMediaType(mt);
        }
        source->Release();
        splitter->Release();
        g->Release();
        sink->Release();
    }
}

TEST_F(SystemFilters, AStreamStartedAgainPlaysFromItsPositionWithoutASeek) {
    // The sink answers no seeking, so nothing repositions the splitter between the runs.
    const auto file = Wide(WriteAvi("again.avi", 3, false));
    IBaseFilter* source = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(file.c_str(), u"Source", &source), S_OK);
    IBaseFilter* splitter = AddNew(CLSID_AviSplitter, u"Splitter");
    ASSERT_EQ(graph->ConnectDirect(PinOf(source, PINDIR_OUTPUT), PinOf(splitter, PINDIR_INPUT), nullptr), S_OK);
    source->Release();
    auto* sink = Add(new StoredTypeSink(kW, kH), u"Sink");
    ASSERT_EQ(graph->ConnectDirect(PinOf(splitter, PINDIR_OUTPUT), sink->In(), nullptr), S_OK);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_EQ(WaitComplete(), S_OK);
        // The count carries over between runs: 3 after the first and 6 after the second. A
        // splitter left at the end of the file would stay at 3.
        EXPECT_EQ(sink->received.load(), 3 * (run + 1));
        ASSERT_EQ(control->Stop(), S_OK);
    }
}

TEST_F(SystemFilters, MultiplexerAndFileWriterMakeAnAviOthersRead) {
    auto* video = Add(new TestSource(VideoType(24), 10 * kFrame, kFrame), u"Video");
    auto* audio = Add(new TestSource(AudioType(2, 22050, 16), 10 * kFrame, kFrame), u"Audio");
    IBaseFilter* mux = AddNew(CLSID_AviDest, u"Mux");
    IBaseFilter* writer = AddNew(CLSID_FileWriter, u"Writer");
    auto* sink = Query<IFileSinkFilter>(writer, IID_IFileSinkFilter);
    ASSERT_EQ(sink->SetFileName(u"C:\\made.avi", nullptr), S_OK);
    sink->Release();
    ASSERT_EQ(graph->ConnectDirect(PinOf(mux, PINDIR_OUTPUT), PinOf(writer, PINDIR_INPUT), nullptr), S_OK);
    // Each connected input leaves a free one for the next stream.
    ASSERT_EQ(graph->ConnectDirect(video->Out(), PinOf(mux, PINDIR_INPUT, 0), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(audio->Out(), PinOf(mux, PINDIR_INPUT, 1), nullptr), S_OK);
    ASSERT_NE(PinOf(mux, PINDIR_INPUT, 2), nullptr);

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto* position = Query<IMediaSeeking>(mux, IID_IMediaSeeking);
    LONGLONG pos = 0;
    ASSERT_EQ(position->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
    ASSERT_EQ(position->GetCurrentPosition(&pos), S_OK);
    EXPECT_EQ(pos, 10 * kFrame);
    ASSERT_EQ(position->SetTimeFormat(&TIME_FORMAT_BYTE), S_OK);
    ASSERT_EQ(position->GetCurrentPosition(&pos), S_OK);
    // Only the samples' bytes are counted, not the file's headers or index. The sound is 22050
    // samples a second of 4 bytes for 0.4 s, which is 35280 bytes.
    EXPECT_EQ(pos, 10 * VideoType(24).GetSampleSize() + 22050 * 4 * 4 / 10);  // 0.4 s of sound
    position->Release();
    ASSERT_EQ(control->Stop(), S_OK);

    const std::string path = root_.Linux("drive_c/made.avi");
    // Read back from the file on disk, with v:0 and a:0 for the first video and the first audio
    // stream. The answers are text, so the numbers are compared as strings.
    auto v = kavlo::test::ProbeStream(path, "v:0");
    EXPECT_EQ(v["error"], "");
    EXPECT_EQ(v["nb_read_frames"], "10");
    EXPECT_EQ(v["width"], std::to_string(kWidth));
    EXPECT_EQ(v["height"], std::to_string(kHeight));
    EXPECT_EQ(v["r_frame_rate"], "25/1");
    auto a = kavlo::test::ProbeStream(path, "a:0");
    EXPECT_EQ(a["sample_rate"], "22050");
    EXPECT_EQ(a["channels"], "2");
}

// The writer only ends the multiplexer's chain: another stream of bytes would go nowhere.
TEST_F(SystemFilters, TheFileWriterTakesOnlyTheMultiplexer) {
    const auto file = Wide(WriteAvi("bytes.avi", 2, false));
    IBaseFilter* source = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(file.c_str(), u"Source", &source), S_OK);
    owned.push_back(source);
    IBaseFilter* writer = AddNew(CLSID_FileWriter, u"Writer");
    EXPECT_EQ(graph->ConnectDirect(PinOf(source, PINDIR_OUTPUT), PinOf(writer, PINDIR_INPUT), nullptr), VFW_E_NO_TRANSPORT);
    // The same input pin now takes the multiplexer, so the refused connection has left it free.
    IBaseFilter* mux = AddNew(CLSID_AviDest, u"Mux");
    EXPECT_EQ(graph->ConnectDirect(PinOf(mux, PINDIR_OUTPUT), PinOf(writer, PINDIR_INPUT), nullptr), S_OK);
}

TEST_F(SystemFilters, TheInfiniteTeeDeliversTheSameSamplesToEveryOutput) {
    auto* source = Add(new TestSource(VideoType(24), 6 * kFrame, kFrame), u"Source");
    IBaseFilter* tee = AddNew(CLSID_InfTee, u"Tee");
    IBaseFilter* first = AddNew(CLSID_VideoRenderer, u"First");
    IBaseFilter* second = AddNew(CLSID_VideoRenderer, u"Second");
    ASSERT_EQ(graph->ConnectDirect(source->Out(), PinOf(tee, PINDIR_INPUT), nullptr), S_OK);
    // The outputs are connected in order, because the tee adds its next free output when the last
    // one is taken; output 1 is looked up only after output 0 is in use.
    ASSERT_EQ(graph->ConnectDirect(PinOf(tee, PINDIR_OUTPUT, 0), PinOf(first, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(PinOf(tee, PINDIR_OUTPUT, 1), PinOf(second, PINDIR_INPUT), nullptr), S_OK);
    ASSERT_NE(PinOf(tee, PINDIR_OUTPUT, 2), nullptr);  // always one more

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    auto a = Running(first), b = Running(second);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].start, REFERENCE_TIME(i) * kFrame);
        EXPECT_EQ(a[i].start, b[i].start);
        EXPECT_EQ(a[i].hash, b[i].hash);
    }

    // A seek through either output reaches the source: both restart from the new position.
    control->Pause();
    OAFilterState fs;
    ASSERT_EQ(control->GetState(20000, &fs), S_OK);
    plat::dshow::ClearRenderedSamples(first);
    plat::dshow::ClearRenderedSamples(second);
    // Frames 2 and 3 play, as the stop is exclusive, and their times begin at 0 again.
    LONGLONG start = 2 * kFrame, stop = 4 * kFrame;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
    // The seek makes the paused graph fetch a new frame, so the test waits for it to settle again
    // before running.
    ASSERT_EQ(control->GetState(20000, &fs), S_OK);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(WaitComplete(), S_OK);
    a = Running(first), b = Running(second);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(a[0].hash, b[0].hash);
    EXPECT_EQ(a[0].start, 0);
}

}  // namespace
}  // namespace graphtest
