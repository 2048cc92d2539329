// Reading AVI files: streams by type and number, their information and formats, samples with the
// size queries, positions counted from a stream's first sample, decoded frames, share modes, and
// damaged files refused with the platform's errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "vfw.h"

namespace {

using namespace kavlo::test;

// A row of 32 pixels is 96 bytes and needs no padding; a 24-bit picture is 96 * 24 = 2304 bytes.
constexpr int kW = 32, kH = 24;

// Uncompressed 24-bit video at 30000/1001 frames a second, with TestPicture i as chunk i. Start
// shifts the positions but not the pictures: Video(6, 5) holds pictures 0 to 5 at positions 5 to
// 10.
AviFixtureStream Video(int frames, DWORD start = 0) {
    AviFixtureStream v;
    v.type = streamtypeVIDEO;
    v.handler = mmioFOURCC('D', 'I', 'B', ' ');
    v.scale = 1001;
    v.rate = 30000;
    v.start = start;
    v.format = BitmapFormat(kW, kH, 24, BI_RGB);
    for (int i = 0; i < frames; ++i)
        v.chunks.push_back(TestPicture(kW, kH, i));
    return v;
}

// 8 kHz 16-bit stereo in chunks of 100, 50 and 250 samples.
AviFixtureStream Sound() {
    AviFixtureStream a;
    a.type = streamtypeAUDIO;
    a.rate = 8000;
    // Two channels of two bytes make a sample of four, so the 400 samples fill 1600 bytes.
    a.sampleSize = 4;
    a.format = PcmFormat(2, 8000, 16);
    std::vector<uint8_t> pcm = TonePcm(2, 16, 400);
    // Cut at bytes 400 and 600, the chunks cover samples 0 to 99, 100 to 149 and 150 to 399. The
    // uneven lengths show whether a position is looked up by the real chunk sizes.
    a.chunks = {std::vector<uint8_t>(pcm.begin(), pcm.begin() + 400), std::vector<uint8_t>(pcm.begin() + 400, pcm.begin() + 600),
                std::vector<uint8_t>(pcm.begin() + 600, pcm.end())};
    return a;
}

class AviRead : public ::testing::Test {
protected:
    // Writes the bytes into the test's drive and returns the name the AVI functions know the file
    // by. A second call with the same name replaces the file.
    std::string Put(const std::vector<uint8_t>& bytes, const std::string& name = "clip.avi") {
        EXPECT_TRUE(WriteBytes(root_.Linux("drive_c/" + name), bytes));
        return "C:\\" + name;
    }
    // Opens for reading while denying writers, and checks the result against expect. A mismatch
    // does not stop the test here, so callers test the pointer before they use it.
    PAVIFILE Open(const std::string& name, HRESULT expect = AVIERR_OK) {
        PAVIFILE f = nullptr;
        EXPECT_EQ(AVIFileOpenA(&f, name.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr), expect);
        return f;
    }
    TempRoot root_;
};

TEST_F(AviRead, StreamsInformationFormatsAndSamples) {
    const std::string name = Put(MakeAvi({Video(6, 5), Sound()}));
    AVIFileInit();
    PAVIFILE f = Open(name);
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = nullptr, a = nullptr, none = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(f, &a, streamtypeAUDIO, 0), AVIERR_OK);
    // With a type given, the number counts only streams of that type. The sound is the file's
    // second stream but not a second video stream, and the output pointer stays null.
    EXPECT_EQ(AVIFileGetStream(f, &none, streamtypeVIDEO, 1), AVIERR_NODATA);
    EXPECT_EQ(none, nullptr);
    PAVISTREAM second = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &second, 0, 1), AVIERR_OK);  // any type: the second stream
    // The same stream comes back as the same pointer, with a reference of its own that has to be
    // released separately.
    EXPECT_EQ(second, a);
    AVIStreamRelease(second);

    AVIFILEINFOA fileInfo{};
    ASSERT_EQ(AVIFileInfoA(f, &fileInfo, sizeof fileInfo), AVIERR_OK);
    EXPECT_EQ(fileInfo.dwStreams, 2u);
    EXPECT_EQ(fileInfo.dwWidth, DWORD(kW));
    // The length is that of the video in frames: neither its start of 5 nor the 400 sound samples
    // enter into it.
    EXPECT_EQ(fileInfo.dwLength, 6u);
    EXPECT_TRUE(fileInfo.dwCaps & AVIFILECAPS_CANREAD);
    EXPECT_FALSE(fileInfo.dwCaps & AVIFILECAPS_CANWRITE);

    AVISTREAMINFOA info{};
    // The platform's layout of this structure is 140 bytes, and callers pass that size along with
    // the pointer.
    static_assert(sizeof info == 140);
    ASSERT_EQ(AVIStreamInfoA(v, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.fccType, DWORD(streamtypeVIDEO));
    EXPECT_EQ(info.fccHandler, mmioFOURCC('D', 'I', 'B', ' '));
    EXPECT_EQ(info.dwScale, 1001u);
    EXPECT_EQ(info.dwRate, 30000u);
    EXPECT_EQ(info.dwStart, 5u);
    EXPECT_EQ(info.dwLength, 6u);
    EXPECT_EQ(info.rcFrame.right, kW);
    EXPECT_EQ(info.rcFrame.bottom, kH);
    EXPECT_EQ(AVIStreamStart(v), 5);
    EXPECT_EQ(AVIStreamLength(v), 6);
    EXPECT_EQ(AVIStreamLength(a), 400);

    // The format: its size first, then the bytes.
    LONG size = 0;
    ASSERT_EQ(AVIStreamReadFormat(v, 5, nullptr, &size), AVIERR_OK);
    // Just the bitmap header, as 24-bit pictures carry no colour table.
    ASSERT_EQ(size, 40);
    BITMAPINFOHEADER bi{};
    // The size from the query now goes in as the size of the buffer.
    ASSERT_EQ(AVIStreamReadFormat(v, 5, &bi, &size), AVIERR_OK);
    EXPECT_EQ(bi.biWidth, kW);
    ASSERT_EQ(AVIStreamReadFormat(a, 0, nullptr, &size), AVIERR_OK);
    // WAVEFORMATEX is 16 bytes of PCM fields and the two-byte count of extra bytes.
    EXPECT_EQ(size, 18);

    // Video: one sample a read; position 0 of the stream is sample 5 of the file.
    LONG bytes = 0, samples = 0;
    ASSERT_EQ(AVIStreamSampleSize(v, 5, &bytes), AVIERR_OK);
    EXPECT_EQ(bytes, LONG(TestPicture(kW, kH, 0).size()));
    std::vector<uint8_t> frame(static_cast<size_t>(bytes));
    // A picture is not handed out in part: a buffer of 10 bytes fails, and the byte count still
    // reports what the whole sample needs, so a caller can allocate and try again.
    EXPECT_EQ(AVIStreamRead(v, 7, 1, frame.data(), 10, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(bytes, LONG(frame.size()));
    ASSERT_EQ(AVIStreamRead(v, 7, 1, frame.data(), LONG(frame.size()), &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 1);
    // Position 7 less the start of 5 is picture 2.
    EXPECT_EQ(frame, TestPicture(kW, kH, 2));
    // The positions run from 5 to 10, so 4 lies just before the first and 11 just past the last.
    // Both give no data instead of the nearest picture.
    EXPECT_EQ(AVIStreamRead(v, 4, 1, frame.data(), LONG(frame.size()), nullptr, nullptr), AVIERR_NODATA);
    EXPECT_EQ(AVIStreamRead(v, 11, 1, frame.data(), LONG(frame.size()), nullptr, nullptr), AVIERR_NODATA);

    // Sound: samples across chunk borders, as many as the buffer holds, or what is convenient.
    std::vector<uint8_t> pcm = TonePcm(2, 16, 400);
    std::vector<uint8_t> got(1600);
    // A null buffer asks only for the size: 30 samples of four bytes are 120, although they run
    // over the chunk border at 100.
    ASSERT_EQ(AVIStreamRead(a, 90, 30, nullptr, 0, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(bytes, 120);
    EXPECT_EQ(samples, 30);
    // 200 samples are wanted but 400 bytes hold 100. The samples 90 to 189 touch all three chunks
    // and are bytes 360 to 759 of the sound.
    ASSERT_EQ(AVIStreamRead(a, 90, 200, got.data(), 400, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 100);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 400), std::vector<uint8_t>(pcm.begin() + 360, pcm.begin() + 760));
    // The second chunk covers samples 100 to 149, so from 120 there are 150 - 120 = 30 left in it,
    // although the buffer would hold 400.
    ASSERT_EQ(AVIStreamRead(a, 120, AVISTREAMREAD_CONVENIENT, got.data(), 1600, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 30);  // to the end of the second chunk
    // Sample 399 is the last one. A read that starts inside the stream and runs past its end is
    // shortened, not refused.
    EXPECT_EQ(AVIStreamRead(a, 399, 5, got.data(), 1600, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 1);
    // Three bytes cannot hold one four-byte sample, so the call fails instead of returning part of
    // it.
    EXPECT_EQ(AVIStreamRead(a, 0, 1, got.data(), 3, &bytes, &samples), AVIERR_BUFFERTOOSMALL);

    // Another program may read the file, nobody may write it while it is open so.
    HANDLE other = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    PAVIFILE again = Open(name);
    EXPECT_NE(again, nullptr);
    AVIFileRelease(again);

    AVIStreamRelease(v);
    AVIStreamRelease(a);
    // The count reaches 0 because the streams were released before; a stream still open would keep
    // the file referenced.
    EXPECT_EQ(AVIFileRelease(f), 0u);
    AVIFileExit();
}

// Samples read one after another come from a window of the file's bytes: in any order, across the
// window's ends, beside the other stream's samples and up to the file's last chunk, each comes back
// whole.
TEST_F(AviRead, SamplesReadInAnyOrderComeBackWhole) {
    constexpr int kFrames = 200;  // 450 KB of pictures: several windows
    PAVIFILE f = Open(Put(MakeAvi({Video(kFrames), Sound()})));
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = nullptr, a = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(f, &a, streamtypeAUDIO, 0), AVIERR_OK);
    const std::vector<uint8_t> pcm = TonePcm(2, 16, 400);
    // Three passes: forwards, backwards, then in steps of 37. As 37 and 200 have no common factor,
    // the last pass also visits each frame once: 0, 37, 74, 111, 148, 185, 22 and so on.
    std::vector<int> order;
    for (int i = 0; i < kFrames; ++i)
        order.push_back(i);
    for (int i = kFrames - 1; i >= 0; --i)
        order.push_back(i);
    for (int i = 0; i < kFrames; ++i)
        order.push_back(i * 37 % kFrames);
    std::vector<uint8_t> frame(TestPicture(kW, kH, 0).size()), sound(40);
    for (size_t n = 0; n < order.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "read " << n << ", frame " << order[n]);
        ASSERT_EQ(AVIStreamRead(v, order[n], 1, frame.data(), LONG(frame.size()), nullptr, nullptr), AVIERR_OK);
        ASSERT_EQ(frame, TestPicture(kW, kH, order[n]));
        // Now and then a sound read comes between two pictures, so the window is also asked for
        // bytes of the other stream.
        if (n % 7 == 0) {
            // The remainder is at most 389, so ten samples fit before the end at 400. Read 7
            // starts at 91 and takes samples 91 to 100, across the first chunk border.
            const int at = int(n * 13 % 390);
            ASSERT_EQ(AVIStreamRead(a, at, 10, sound.data(), LONG(sound.size()), nullptr, nullptr), AVIERR_OK);
            ASSERT_EQ(sound, std::vector<uint8_t>(pcm.begin() + at * 4, pcm.begin() + at * 4 + 40));
        }
    }
    AVIStreamRelease(v);
    AVIStreamRelease(a);
    AVIFileRelease(f);
}

TEST_F(AviRead, SoundOnly) {
    PAVIFILE f = Open(Put(MakeAvi({Sound()})));
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = nullptr, a = nullptr;
    EXPECT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_NODATA);
    ASSERT_EQ(AVIFileGetStream(f, &a, streamtypeAUDIO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(a), 400);
    EXPECT_EQ(AVIStreamGetFrameOpen(a, nullptr), nullptr);  // no pictures in sound
    std::vector<uint8_t> pcm = TonePcm(2, 16, 400), got(pcm.size());
    LONG samples = 0;
    // A single read joins all three chunks into the original 1600 bytes.
    ASSERT_EQ(AVIStreamRead(a, 0, 400, got.data(), LONG(got.size()), nullptr, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 400);
    EXPECT_EQ(got, pcm);
    AVIStreamRelease(a);
    AVIFileRelease(f);
}

TEST_F(AviRead, GetFrameGivesPackedPictures) {
    PAVIFILE f = Open(Put(MakeAvi({Video(4)})));
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
    PGETFRAME g = AVIStreamGetFrameOpen(v, nullptr);
    ASSERT_NE(g, nullptr);
    // Out of order, so a reader that merely stepped forward would give the wrong picture.
    for (int i : {2, 0, 3}) {
        auto* bi = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, i));
        ASSERT_NE(bi, nullptr);
        EXPECT_EQ(bi->biBitCount, 24);
        EXPECT_EQ(bi->biWidth, kW);
        std::vector<uint8_t> picture = TestPicture(kW, kH, i);
        // Uncompressed pictures have no loss, so the bytes must match exactly, unlike those of the
        // coded formats.
        EXPECT_EQ(0, std::memcmp(bi + 1, picture.data(), picture.size())) << "frame " << i;
    }
    // The four pictures are at 0 to 3, so 4 is the first position without one.
    EXPECT_EQ(AVIStreamGetFrame(g, 4), nullptr);
    EXPECT_EQ(AVIStreamGetFrameClose(g), AVIERR_OK);

    // 32-bit pictures on request.
    BITMAPINFOHEADER wanted{};
    wanted.biSize = sizeof wanted;
    wanted.biBitCount = 32;
    g = AVIStreamGetFrameOpen(v, &wanted);
    ASSERT_NE(g, nullptr);
    auto* bi = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, 1));
    ASSERT_NE(bi, nullptr);
    EXPECT_EQ(bi->biBitCount, 32);
    // Pixel 5 of the last stored row, which is the top row of a bottom-up bitmap: 23 * 128 + 20 =
    // 2964 bytes in at four bytes a pixel. The same pixel is at 23 * 96 + 15 = 2223 in the 24-bit
    // picture.
    const uint8_t* px = reinterpret_cast<const uint8_t*>(bi + 1) + (kH - 1) * kW * 4 + 4 * 5;
    const std::vector<uint8_t> picture = TestPicture(kW, kH, 1);
    const uint8_t* want = picture.data() + (kH - 1) * kW * 3 + 3 * 5;
    // Only blue, green and red are compared; the fourth byte has no counterpart in the 24-bit
    // picture.
    EXPECT_EQ((std::vector<uint8_t>{px[0], px[1], px[2]}), (std::vector<uint8_t>{want[0], want[1], want[2]}));
    AVIStreamGetFrameClose(g);
    // Every stream reference held the file; the caller's own reference still stands.
    EXPECT_EQ(AVIStreamRelease(v), 0u);
    // AddRef returns the new count, so 2 means that exactly the caller's reference was left. The
    // two releases then bring it to 1 and 0.
    EXPECT_EQ(AVIFileAddRef(f), 2u);
    EXPECT_EQ(AVIFileRelease(f), 1u);
    EXPECT_EQ(AVIFileRelease(f), 0u);
}

TEST_F(AviRead, EightAndSixteenBitPicturesComeOutIn24Bits) {
    // 8 bits: two colours; 16 bits: 5-5-5. Two pixels a row, one row.
    std::vector<uint8_t> eight = BitmapFormat(2, 1, 8, BI_RGB);
    // The reader has to know that the colour table has two entries, not the 256 that zero would
    // mean at 8 bits. The loop below appends them as blue, green, red and an unused byte each.
    reinterpret_cast<BITMAPINFOHEADER*>(eight.data())->biClrUsed = 2;
    for (uint8_t c : {10, 20, 30, 0, 200, 150, 100, 0})
        eight.push_back(c);
    AviFixtureStream v8;
    v8.format = eight;
    // Colour indexes 1 and 0, then two bytes padding the row to four. The second colour therefore
    // comes out first: 200, 150, 100, then 10, 20, 30.
    v8.chunks = {{1, 0, 0, 0}};
    AviFixtureStream v16;
    v16.format = BitmapFormat(2, 1, 16, BI_RGB);
    // The words are little-endian: 0x001F has the five blue bits set and 0x7C00 the five red ones.
    // A full 31 has to widen to 255.
    v16.chunks = {{0x1F, 0x00, 0x00, 0x7C}};  // pure blue, pure red
    struct Case {
        const char* what;
        AviFixtureStream stream;
        std::vector<uint8_t> rgb;
    };
    const Case cases[] = {{"8 bits", v8, {200, 150, 100, 10, 20, 30}}, {"16 bits", v16, {255, 0, 0, 0, 0, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PAVIFILE f = Open(Put(MakeAvi({c.stream}), std::string(c.what) + ".avi"));
        ASSERT_NE(f, nullptr);
        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
        PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
        ASSERT_NE(g, nullptr);
        auto* bi = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, 0));
        ASSERT_NE(bi, nullptr);
        EXPECT_EQ(bi->biBitCount, 24);
        const auto* px = reinterpret_cast<const uint8_t*>(bi + 1);
        // Two pixels are six bytes; the two after them pad the row and are not compared.
        EXPECT_EQ(std::vector<uint8_t>(px, px + 6), c.rgb);
        AVIStreamGetFrameClose(g);
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }
}

TEST_F(AviRead, IndexVariantsReadAlike) {
    struct Case {
        const char* what;
        AviFixtureOptions options;
    };
    // The flags say in order whether the file has an idx1 index, whether its offsets count from
    // the start of the file, and whether it has OpenDML indexes. With none of them, the chunks can
    // only be found by walking the movie list.
    const Case cases[] = {{"offsets from movi", {true, false, false}},
                          {"offsets from the file", {true, true, false}},
                          {"no index", {false, false, false}},
                          {"OpenDML indexes only", {false, false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PAVIFILE f = Open(Put(MakeAvi({Video(3), Sound()}, c.options), std::string(c.what) + ".avi"));
        ASSERT_NE(f, nullptr);
        PAVISTREAM v = nullptr, a = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
        ASSERT_EQ(AVIFileGetStream(f, &a, streamtypeAUDIO, 0), AVIERR_OK);
        // The lengths depend on each chunk being found and given to the right stream, so they
        // would show an index taken for the wrong kind.
        EXPECT_EQ(AVIStreamLength(v), 3);
        EXPECT_EQ(AVIStreamLength(a), 400);
        std::vector<uint8_t> frame(TestPicture(kW, kH, 0).size());
        ASSERT_EQ(AVIStreamRead(v, 2, 1, frame.data(), LONG(frame.size()), nullptr, nullptr), AVIERR_OK);
        EXPECT_EQ(frame, TestPicture(kW, kH, 2));
        AVIStreamRelease(v);
        AVIStreamRelease(a);
        AVIFileRelease(f);
    }
}

TEST_F(AviRead, APictureIsOneSampleWhateverTheHeaderSays) {
    AviFixtureStream v = Video(3);
    v.sampleSize = 1;  // as some writers put it: each byte a sample
    PAVIFILE f = Open(Put(MakeAvi({v})));
    ASSERT_NE(f, nullptr);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
    // Taken literally, a sample size of 1 would make the three pictures 3 * 2304 = 6912 samples.
    EXPECT_EQ(AVIStreamLength(s), 3);
    std::vector<uint8_t> frame(TestPicture(kW, kH, 0).size());
    LONG samples = 0;
    ASSERT_EQ(AVIStreamRead(s, 2, 1, frame.data(), LONG(frame.size()), nullptr, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(frame, TestPicture(kW, kH, 2));
    AVIStreamRelease(s);
    AVIFileRelease(f);
}

TEST_F(AviRead, KeyFramesFromEitherIndex) {
    AviFixtureStream v = Video(5);
    // Frames 0 and 3 are keys. The search back from 2 must pass over 1 and reach 0, and the one
    // from 4 must stop at 3.
    v.keys = {true, false, false, true, false};
    for (bool openDml : {false, true}) {
        SCOPED_TRACE(openDml ? "OpenDML" : "idx1");
        // Only one of the two indexes is written each time, so the key flags can come from nowhere
        // else.
        PAVIFILE f = Open(Put(MakeAvi({v}, {!openDml, false, openDml})));
        ASSERT_NE(f, nullptr);
        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
        EXPECT_TRUE(AVIStreamIsKeyFrame(s, 3));
        EXPECT_FALSE(AVIStreamIsKeyFrame(s, 2));
        EXPECT_EQ(AVIStreamPrevKeyFrame(s, 2), 0);
        EXPECT_EQ(AVIStreamPrevKeyFrame(s, 4), 3);
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }
}

TEST_F(AviRead, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = MakeAvi({Video(2), Sound()});
    // Returns a copy of the good file with four bytes replaced, so each case differs from a file
    // that opens in a single field. It copies with memcpy because it works on plain bytes at any
    // offset.
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    // Offsets in the fixture: RIFF 0, LIST hdrl at 12 (size at 16), avih at 24, first strl list at 88,
    // its strh at 100 (size at 104), strf at 164 (size at 168).
    ASSERT_EQ(std::string(good.begin() + 100, good.begin() + 104), "strh");
    ASSERT_EQ(std::string(good.begin() + 164, good.begin() + 168), "strf");
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        HRESULT result;
    };
    // The rate is at 100 + 8 + 24 = 132: the stream header chunk, its eight bytes of code and
    // size, then 24 bytes of fields. A file of 10 bytes ends inside the 12-byte RIFF header, so it
    // counts as a failed read and not as a bad format, like the empty one.
    const Case cases[] = {
        {"not a RIFF file", patched(0, mmioFOURCC('R', 'I', 'F', 'X')), AVIERR_BADFORMAT},
        {"a RIFF of another form", patched(8, mmioFOURCC('W', 'A', 'V', 'E')), AVIERR_BADFORMAT},
        {"header list larger than the file", patched(16, 0x7FFFFFF0), AVIERR_BADFORMAT},
        {"stream header too short", patched(104, 20), AVIERR_BADFORMAT},
        {"format larger than its list", patched(168, 0x00FFFFFF), AVIERR_BADFORMAT},
        {"zero rate", patched(100 + 8 + 24, 0), AVIERR_BADFORMAT},
        {"cut after the header", std::vector<uint8_t>(good.begin(), good.begin() + 10), AVIERR_FILEREAD},
        {"empty", {}, AVIERR_FILEREAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Put(c.bytes, "bad.avi");
        PAVIFILE f = Open(name, c.result);
        EXPECT_EQ(f, nullptr);
    }
    EXPECT_EQ(Open("C:\\missing.avi", AVIERR_FILEOPEN), nullptr);

    // An OpenDML index that lists the same chunks a thousand times is not believed: the movie list
    // is walked instead, and each picture counts once.
    {
        // The fourth option repeats the index entries. If they were believed, two pictures would
        // become 2000 samples.
        AviFixtureOptions repeated{false, false, true, 1000};
        PAVIFILE f = Open(Put(MakeAvi({Video(2)}, repeated), "repeated.avi"));
        ASSERT_NE(f, nullptr);
        PAVISTREAM v = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
        EXPECT_EQ(AVIStreamLength(v), 2);
        AVIStreamRelease(v);
        AVIFileRelease(f);
    }
    // A picture larger than every sample of its stream gets no frame reader.
    {
        // Both samples are cut to 100 bytes while the format still describes pictures of 2304, so
        // not one sample could fill a picture.
        AviFixtureStream v = Video(2);
        v.chunks[1].resize(100);
        v.chunks[0].resize(100);
        PAVIFILE f = Open(Put(MakeAvi({v}), "short.avi"));
        ASSERT_NE(f, nullptr);
        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
        EXPECT_EQ(AVIStreamGetFrameOpen(s, nullptr), nullptr);
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }

    // A file cut short keeps the samples it still holds.
    std::vector<uint8_t> cut(good.begin(), good.end() - 16 * 5 - 8);  // no index, no last chunks
    cut.resize(cut.size() - 500);
    PAVIFILE f = Open(Put(cut, "cut.avi"));
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(v), 2);
    AVIStreamRelease(v);
    AVIFileRelease(f);
}

// Positions are 32-bit: a stream whose last sample lies past the last position is refused, one that
// ends on it reads to its end.
TEST_F(AviRead, AStreamMustEndWithinThePositions) {
    // Sixteen samples from here would end at 0x80000000, which no longer fits a signed 32-bit
    // position. Fifteen end at 0x7FFFFFFF, with the last sample at 0x7FFFFFFE.
    const DWORD start = 0x7FFFFFF0;
    {
        PAVIFILE f = Open(Put(MakeAvi({Video(16, start)}), "late.avi"), AVIERR_BADFORMAT);
        EXPECT_EQ(f, nullptr);
    }
    PAVIFILE f = Open(Put(MakeAvi({Video(15, start)}), "last.avi"));
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamStart(v), LONG(start));
    EXPECT_EQ(AVIStreamLength(v), 15);
    PGETFRAME g = AVIStreamGetFrameOpen(v, nullptr);
    ASSERT_NE(g, nullptr);
    auto* last = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, 0x7FFFFFFE));
    ASSERT_NE(last, nullptr);
    // 0x7FFFFFFE less the start of 0x7FFFFFF0 is 14, the last of the fifteen pictures.
    const std::vector<uint8_t> picture = TestPicture(kW, kH, 14);
    EXPECT_EQ(0, std::memcmp(last + 1, picture.data(), picture.size()));
    // The largest position is the stream's end and holds no picture. Asked for the key frame
    // before it, the stream gives the last sample, without the position wrapping round.
    EXPECT_EQ(AVIStreamGetFrame(g, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(AVIStreamPrevKeyFrame(v, 0x7FFFFFFF), 0x7FFFFFFE);
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(v);
    AVIFileRelease(f);
}

// A header claiming pictures far larger than the stream's samples gets no frame reader, and none
// of that size is made on the way: with no decompressor for it, or more pixels than its largest
// sample could code.
TEST_F(AviRead, HugePicturesOfTinySamplesMakeNothingTheirSize) {
    struct Case {
        const char* what;
        DWORD compression;
    } cases[] = {{"no decompressor", mmioFOURCC('X', 'X', 'X', 'X')},
                 {"Motion JPEG", mmioFOURCC('M', 'J', 'P', 'G')},
                 {"uncompressed", BI_RGB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AviFixtureStream v;
        v.handler = c.compression;
        // 8192 by 8192 pixels of three bytes are 192 MB, far above the 16 MB allowed below, while
        // each sample is four bytes long.
        v.format = BitmapFormat(8192, 8192, 24, c.compression);
        v.chunks.assign(3, std::vector<uint8_t>{1, 2, 3, 4});
        PAVIFILE f = Open(Put(MakeAvi({v}), "huge.avi"));
        ASSERT_NE(f, nullptr);
        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
        // The peak is compared rather than the current use, so that a large buffer filled and
        // freed again within the call still counts.
        const size_t before = PeakResidentBytes();
        EXPECT_EQ(AVIStreamGetFrameOpen(s, nullptr), nullptr);
        EXPECT_LT(PeakResidentBytes() - before, size_t(16) << 20);
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }
    // The same pictures where a key frame could hold them are read (and fail only at decoding).
    AviFixtureStream v;
    v.handler = mmioFOURCC('M', 'J', 'P', 'G');
    v.format = BitmapFormat(640, 480, 24, v.handler);
    // 640 * 480 / 2048 is 150 bytes, or 2048 pixels a byte, and the reader still opens. The
    // four-byte samples above would have to code over 16 million pixels a byte.
    v.chunks.assign(1, std::vector<uint8_t>(640 * 480 / 2048, 0));
    PAVIFILE f = Open(Put(MakeAvi({v}), "fits.avi"));
    ASSERT_NE(f, nullptr);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    EXPECT_NE(g, nullptr);
    // Opening is all that is checked, as the zero bytes are no JPEG picture. The check above does
    // not stop the test, so g may be null here.
    if (g)
        AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    AVIFileRelease(f);
}

// A stream whose format chunk is empty, as a fuzzer found it: its format reads as no bytes into
// any buffer, and it gets no frame reader.
TEST_F(AviRead, AnEmptyStreamFormatReadsAsNothing) {
    // The path starts from this source file's own, so the test needs the source tree at the place
    // it was built from.
    const auto path = std::filesystem::path(__FILE__).parent_path() /
                      "../../../fuzz/corpus/media_file/avi-strf-size-0-readformat-null.avi";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as no bytes, and the test stops here instead of failing
    // later on an empty AVI file.
    ASSERT_FALSE(bytes.empty());
    PAVIFILE f = Open(Put(bytes, "empty-format.avi"));
    ASSERT_NE(f, nullptr);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
    LONG size = 0;
    EXPECT_EQ(AVIStreamReadFormat(s, 0, nullptr, &size), AVIERR_OK);
    EXPECT_EQ(size, 0);
    BITMAPINFOHEADER header = {};
    // The call is offered a full header's room and must set the size back to 0. The width, zeroed
    // beforehand, shows that nothing was written into it.
    size = sizeof header;
    EXPECT_EQ(AVIStreamReadFormat(s, 0, &header, &size), AVIERR_OK);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(header.biWidth, 0);
    EXPECT_EQ(AVIStreamGetFrameOpen(s, nullptr), nullptr);
    AVIStreamRelease(s);
    AVIFileRelease(f);
}

}  // namespace
