// Writing AVI files: streams, formats and samples in, a standard RIFF AVI with its index out, as an
// independent reader (ffprobe) sees it; frames written through the codec come back through GetFrame
// exactly as the codec decodes them; past 1 GB the file goes on in OpenDML RIFFs; while a file is
// written its headers state what it holds, so that a file whose writer was killed reads up to its
// last whole chunk and states about how long it is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavlo/AviFixture.h"
#include "kavlo/ChildKill.h"
#include "kavlo/CutAvi.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "vfw.h"

namespace {

using namespace kavlo::test;

class AviWrite : public ::testing::Test {
protected:
    PAVIFILE Create(const std::string& name) {
        PAVIFILE f = nullptr;
        EXPECT_EQ(AVIFileOpenA(&f, name.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE, nullptr), AVIERR_OK);
        return f;
    }
    PAVISTREAM NewStream(PAVIFILE f, DWORD type, DWORD handler, DWORD scale, DWORD rate, const std::vector<uint8_t>& format) {
        AVISTREAMINFOA info{};
        info.fccType = type;
        info.fccHandler = handler;
        info.dwScale = scale;
        info.dwRate = rate;
        info.dwQuality = DWORD(-1);
        PAVISTREAM s = nullptr;
        EXPECT_EQ(AVIFileCreateStreamA(f, &s, &info), AVIERR_OK);
        EXPECT_EQ(AVIStreamSetFormat(s, 0, const_cast<uint8_t*>(format.data()), LONG(format.size())), AVIERR_OK);
        return s;
    }
    TempRoot root_;
};

TEST_F(AviWrite, AFileOtherProgramsRead) {
    constexpr int kW = 64, kH = 48, kFrames = 12;
    PAVIFILE f = Create("C:\\made.avi");
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = NewStream(f, streamtypeVIDEO, 0, 1, 25, BitmapFormat(kW, kH, 24, BI_RGB));
    PAVISTREAM a = NewStream(f, streamtypeAUDIO, 0, 1, 22050, PcmFormat(2, 22050, 16));
    std::vector<uint8_t> pcm = TonePcm(2, 16, 882 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> picture = TestPicture(kW, kH, i);
        LONG samples = 0, bytes = 0;
        ASSERT_EQ(AVIStreamWrite(v, i, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, &samples, &bytes),
                  AVIERR_OK);
        EXPECT_EQ(samples, 1);
        ASSERT_EQ(AVIStreamWrite(a, -1, 882, pcm.data() + i * 882 * 4, 882 * 4, 0, &samples, &bytes), AVIERR_OK);
        EXPECT_EQ(samples, 882);
    }
    // Formats are fixed once data is written; samples are only appended.
    std::vector<uint8_t> other = BitmapFormat(kW, kH, 32, BI_RGB);
    EXPECT_EQ(AVIStreamSetFormat(v, 0, other.data(), LONG(other.size())), AVIERR_UNSUPPORTED);
    std::vector<uint8_t> picture = TestPicture(kW, kH, 0);
    EXPECT_EQ(AVIStreamWrite(v, 3, 1, picture.data(), LONG(picture.size()), 0, nullptr, nullptr), AVIERR_UNSUPPORTED);
    EXPECT_EQ(AVIStreamLength(v), kFrames);
    AVIStreamRelease(v);
    AVIStreamRelease(a);
    EXPECT_EQ(AVIFileRelease(f), 0u);

    const std::string path = root_.Linux("drive_c/made.avi");
    auto video = ProbeStream(path, "v:0");
    EXPECT_EQ(video["error"], "");
    EXPECT_EQ(video["codec_name"], "rawvideo");
    EXPECT_EQ(video["width"], "64");
    EXPECT_EQ(video["height"], "48");
    EXPECT_EQ(video["r_frame_rate"], "25/1");
    EXPECT_EQ(video["nb_read_frames"], "12");
    auto audio = ProbeStream(path, "a:0");
    EXPECT_EQ(audio["codec_name"], "pcm_s16le");
    EXPECT_EQ(audio["sample_rate"], "22050");
    EXPECT_EQ(audio["channels"], "2");
    EXPECT_EQ(audio["bits_per_sample"], "16");

    // And the platform's reader gives back every byte.
    PAVIFILE r = nullptr;
    ASSERT_EQ(AVIFileOpenA(&r, "C:\\made.avi", OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(r, &v, streamtypeVIDEO, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(r, &a, streamtypeAUDIO, 0), AVIERR_OK);
    AVISTREAMINFOA info{};
    ASSERT_EQ(AVIStreamInfoA(v, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwLength, DWORD(kFrames));
    EXPECT_EQ(info.rcFrame.right, kW);
    std::vector<uint8_t> frame(picture.size());
    ASSERT_EQ(AVIStreamRead(v, 7, 1, frame.data(), LONG(frame.size()), nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(frame, TestPicture(kW, kH, 7));
    std::vector<uint8_t> sound(pcm.size());
    LONG got = 0;
    ASSERT_EQ(AVIStreamRead(a, 0, LONG(pcm.size() / 4), sound.data(), LONG(sound.size()), nullptr, &got), AVIERR_OK);
    EXPECT_EQ(got, LONG(pcm.size() / 4));
    EXPECT_EQ(sound, pcm);
    AVIStreamRelease(v);
    AVIStreamRelease(a);
    AVIFileRelease(r);
}

TEST_F(AviWrite, FramesThroughTheCodecComeBackThroughGetFrame) {
    constexpr int kW = 160, kH = 120, kFrames = 5;
    const DWORD vmra = mmioFOURCC('v', 'm', 'r', 'a');
    HIC hic = ICOpen(ICTYPE_VIDEO, vmra, ICMODE_COMPRESS);
    ASSERT_NE(hic, nullptr);
    std::vector<uint8_t> rgbFormat = BitmapFormat(kW, kH, 24, BI_RGB);
    auto* rgb = reinterpret_cast<BITMAPINFOHEADER*>(rgbFormat.data());
    std::vector<uint8_t> codedFormat(size_t(ICCompressGetFormatSize(hic, rgb)));
    auto* coded = reinterpret_cast<BITMAPINFOHEADER*>(codedFormat.data());
    ASSERT_EQ(ICCompressGetFormat(hic, rgb, coded), ICERR_OK);
    ASSERT_EQ(ICCompressBegin(hic, rgb, coded), ICERR_OK);

    PAVIFILE f = Create("C:\\coded.avi");
    PAVISTREAM v = NewStream(f, streamtypeVIDEO, vmra, 1, 30, codedFormat);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<uint8_t> picture = TestPicture(kW, kH, i);
        std::vector<uint8_t> frame(size_t(ICCompressGetSize(hic, rgb, coded)));
        DWORD flags = 0;
        ASSERT_EQ(ICCompress(hic, ICCOMPRESS_KEYFRAME, coded, frame.data(), rgb, picture.data(), nullptr, &flags, i,
                             0, 10000, nullptr, nullptr),
                  DWORD(ICERR_OK));
        frame.resize(coded->biSizeImage);
        ASSERT_EQ(AVIStreamWrite(v, i, 1, frame.data(), LONG(frame.size()), flags, nullptr, nullptr), AVIERR_OK);
        frames.push_back(frame);
    }
    ICCompressEnd(hic);
    ICClose(hic);
    AVIStreamRelease(v);
    AVIFileRelease(f);

    auto probe = ProbeStream(root_.Linux("drive_c/coded.avi"), "v:0");
    EXPECT_EQ(probe["codec_tag_string"], "vmra");
    EXPECT_EQ(probe["width"], "160");

    // The codec's own decoding of each frame, beside GetFrame's.
    HIC dec = ICOpen(ICTYPE_VIDEO, vmra, ICMODE_DECOMPRESS);
    ASSERT_NE(dec, nullptr);
    BITMAPINFOHEADER out = *rgb;
    ASSERT_EQ(ICDecompressBegin(dec, coded, &out), ICERR_OK);
    PAVIFILE r = nullptr;
    ASSERT_EQ(AVIFileOpenA(&r, "C:\\coded.avi", OF_READ | OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(r, &v, streamtypeVIDEO, 0), AVIERR_OK);
    AVISTREAMINFOA info{};
    AVIStreamInfoA(v, &info, sizeof info);
    EXPECT_EQ(info.fccHandler, vmra);
    PGETFRAME g = AVIStreamGetFrameOpen(v, nullptr);
    ASSERT_NE(g, nullptr);
    for (int i = kFrames - 1; i >= 0; --i) {
        std::vector<uint8_t> direct(out.biSizeImage);
        BITMAPINFOHEADER in = *coded;
        in.biSizeImage = DWORD(frames[size_t(i)].size());
        ASSERT_EQ(ICDecompress(dec, 0, &in, frames[size_t(i)].data(), &out, direct.data()), DWORD(ICERR_OK));
        auto* bi = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, i));
        ASSERT_NE(bi, nullptr);
        EXPECT_EQ(bi->biBitCount, 24);
        EXPECT_EQ(0, std::memcmp(bi + 1, direct.data(), direct.size())) << "frame " << i;
    }
    AVIStreamGetFrameClose(g);
    ICDecompressEnd(dec);
    ICClose(dec);
    AVIStreamRelease(v);
    AVIFileRelease(r);
}

TEST_F(AviWrite, PastOneGigabyteTheFileGoesOnInOpenDmlRiffs) {
    // 1,920 x 1,080 pictures of 6 MB: 180 of them make 1.1 GB, two RIFFs; sound beside them.
    constexpr int kW = 1920, kH = 1080, kFrames = 180;
    PAVIFILE f = Create("C:\\big.avi");
    ASSERT_NE(f, nullptr);
    PAVISTREAM v = NewStream(f, streamtypeVIDEO, 0, 1, 25, BitmapFormat(kW, kH, 24, BI_RGB));
    PAVISTREAM a = NewStream(f, streamtypeAUDIO, 0, 1, 8000, PcmFormat(1, 8000, 8));
    std::vector<uint8_t> picture(size_t(kW) * kH * 3), sound(320);
    for (int i = 0; i < kFrames; ++i) {
        std::memset(picture.data(), i, picture.size());
        std::memset(sound.data(), i, sound.size());
        ASSERT_EQ(AVIStreamWrite(v, i, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, nullptr, nullptr),
                  AVIERR_OK);
        ASSERT_EQ(AVIStreamWrite(a, -1, 320, sound.data(), 320, 0, nullptr, nullptr), AVIERR_OK);
    }
    // A chunk no RIFF can hold is refused before a byte of it is written.
    EXPECT_EQ(AVIStreamWrite(v, kFrames, 1, picture.data(), 0x40000000, AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_BADSIZE);
    AVIStreamRelease(v);
    AVIStreamRelease(a);
    ASSERT_EQ(AVIFileRelease(f), 0u);

    const std::string path = root_.Linux("drive_c/big.avi");
    std::vector<uint8_t> head(16);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fread(head.data(), 1, head.size(), file), head.size());
    std::fclose(file);
    const uint32_t firstRiff = uint32_t(head[4] | head[5] << 8 | head[6] << 16 | uint32_t(head[7]) << 24);
    EXPECT_LE(firstRiff, 1u << 30);
    auto video = ProbeStream(path, "v:0");
    EXPECT_EQ(video["error"], "");
    EXPECT_EQ(video["nb_read_frames"], "180");
    auto audio = ProbeStream(path, "a:0");
    EXPECT_EQ(audio["nb_read_frames"].empty(), false);

    // The platform's reader finds every picture and sample, the last RIFF's too.
    PAVIFILE r = nullptr;
    ASSERT_EQ(AVIFileOpenA(&r, "C:\\big.avi", OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(r, &v, streamtypeVIDEO, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(r, &a, streamtypeAUDIO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(v), kFrames);
    EXPECT_EQ(AVIStreamLength(a), kFrames * 320);
    ASSERT_EQ(AVIStreamRead(v, kFrames - 1, 1, picture.data(), LONG(picture.size()), nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(picture[0], kFrames - 1);
    EXPECT_EQ(picture.back(), kFrames - 1);
    ASSERT_EQ(AVIStreamRead(a, (kFrames - 1) * 320, 320, sound.data(), 320, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(sound[0], kFrames - 1);
    AVIStreamRelease(v);
    AVIStreamRelease(a);
    AVIFileRelease(r);
}

// Chunks are written many at a time: at the file's end every one is in it, and when the file
// refuses a write (here: past a size limit) it is finished after the last whole chunk, each chunk
// in it intact, and nothing more is taken.
TEST_F(AviWrite, AtTheEndAndAfterAFailedWriteTheFileHoldsEveryWholeChunk) {
    constexpr int kW = 100, kH = 100, kFrames = 60;  // 30,000-byte pictures: 1.8 MB
    struct Case {
        const char* name;
        rlim_t limit;  // the file's size limit, none when 0
        bool full;     // the limit holds while the file is finished: no room for its index
    };
    for (Case c : {Case{"C:\\whole.avi", 0, false}, Case{"C:\\cut.avi", 1000000, false},
                   Case{"C:\\full.avi", 0, true}}) {
        SCOPED_TRACE(c.name);
        if (c.full) {
            // A drive that fills up right after the 25th frame's sound: not a byte more, not even
            // for the index. The chunks lie as in the whole file.
            std::ifstream in(root_.Linux("drive_c/whole.avi"), std::ios::binary);
            const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const size_t movi = whole.find("movi");
            ASSERT_NE(movi, std::string::npos);
            c.limit = rlim_t(movi + 4 + 25 * ((8 + kW * kH * 3) + (8 + 334)));
        }
        PAVIFILE f = Create(c.name);
        ASSERT_NE(f, nullptr);
        PAVISTREAM v = NewStream(f, streamtypeVIDEO, 0, 1, 25, BitmapFormat(kW, kH, 24, BI_RGB));
        PAVISTREAM a = NewStream(f, streamtypeAUDIO, 0, 1, 8000, PcmFormat(1, 8000, 8));
        std::vector<uint8_t> sound(333);  // odd: its chunks are padded
        rlimit was{};
        getrlimit(RLIMIT_FSIZE, &was);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        if (c.limit) {
            rlimit cut = was;
            cut.rlim_cur = c.limit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        }
        int taken = 0;
        HRESULT hr = AVIERR_OK;
        for (; taken < kFrames; ++taken) {
            std::vector<uint8_t> picture = TestPicture(kW, kH, taken);
            std::memset(sound.data(), taken, sound.size());
            hr = AVIStreamWrite(v, taken, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, nullptr, nullptr);
            if (hr == AVIERR_OK)
                hr = AVIStreamWrite(a, -1, 333, sound.data(), 333, 0, nullptr, nullptr);
            if (hr != AVIERR_OK)
                break;
        }
        // Once refused, the file takes nothing more.
        std::vector<uint8_t> picture = TestPicture(kW, kH, 0);
        if (c.limit) {
            EXPECT_EQ(hr, AVIERR_FILEWRITE);
            EXPECT_EQ(AVIStreamWrite(v, -1, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, nullptr, nullptr),
                      AVIERR_FILEWRITE);
        } else {
            EXPECT_EQ(taken, kFrames);
        }
        // Room again (space freed) before the file is finished: its index and headers go in. On a
        // drive that stays full the file ends without an index, its headers written in place.
        if (!c.full) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
            std::signal(SIGXFSZ, oldSignal);
        }
        const LONG kept = AVIStreamLength(v);
        if (c.full) {
            EXPECT_EQ(kept, 25);
        } else if (c.limit) {
            EXPECT_GT(kept, 20);
            EXPECT_LT(kept, 34);  // no more than the limit holds
        } else {
            EXPECT_EQ(kept, kFrames);
        }
        AVIStreamRelease(v);
        AVIStreamRelease(a);
        ASSERT_EQ(AVIFileRelease(f), 0u);
        if (c.full) {
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
            std::signal(SIGXFSZ, oldSignal);
        }

        const std::string path = root_.Linux(std::string("drive_c/") + (c.name + 3));
        auto video = ProbeStream(path, "v:0");
        EXPECT_EQ(video["error"], "");
        EXPECT_EQ(video["nb_read_frames"], std::to_string(kept));
        PAVIFILE r = nullptr;
        ASSERT_EQ(AVIFileOpenA(&r, c.name, OF_READ, nullptr), AVIERR_OK);
        ASSERT_EQ(AVIFileGetStream(r, &v, streamtypeVIDEO, 0), AVIERR_OK);
        ASSERT_EQ(AVIFileGetStream(r, &a, streamtypeAUDIO, 0), AVIERR_OK);
        ASSERT_EQ(AVIStreamLength(v), kept);
        EXPECT_GE(AVIStreamLength(a), (kept - 1) * 333);
        for (LONG i = 0; i < kept; ++i) {
            ASSERT_EQ(AVIStreamRead(v, i, 1, picture.data(), LONG(picture.size()), nullptr, nullptr), AVIERR_OK);
            ASSERT_EQ(picture, TestPicture(kW, kH, int(i))) << i;
        }
        for (LONG i = 0; i * 333 < AVIStreamLength(a); ++i) {
            ASSERT_EQ(AVIStreamRead(a, i * 333, 333, sound.data(), 333, nullptr, nullptr), AVIERR_OK);
            EXPECT_EQ(sound, std::vector<uint8_t>(333, uint8_t(i))) << i;
        }
        AVIStreamRelease(v);
        AVIStreamRelease(a);
        AVIFileRelease(r);
    }
}

// While a file is written, what it holds as it stands (as a kill would leave it) reads, and its
// headers state exactly that length, the pictures' and the file's, to ffprobe: after its first
// chunk, after writes of gathered chunks, and after a second in which too few came for a write.
// Cut short between a write of chunks and the lengths that follow it, it reads up to its last
// whole chunk all the same, and states the length it had before that write.
TEST_F(AviWrite, WhileAFileIsWrittenItsHeadersStateWhatItHolds) {
    HeldClock clock;
    constexpr int kW = 100, kH = 100;  // 30,000-byte pictures, 25 a second
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, "C:\\growing.avi", OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
    PAVISTREAM v = NewStream(f, streamtypeVIDEO, 0, 1, 25, BitmapFormat(kW, kH, 24, BI_RGB));
    PAVISTREAM a = NewStream(f, streamtypeAUDIO, 0, 1, 8000, PcmFormat(1, 8000, 8));
    const std::string path = root_.Linux("drive_c/growing.avi");
    int written = 0;
    auto write = [&](int pictures) {
        std::vector<uint8_t> sound(320);
        for (int end = written + pictures; written < end; ++written) {
            std::vector<uint8_t> picture = TestPicture(kW, kH, written);
            ASSERT_EQ(AVIStreamWrite(v, written, 1, picture.data(), LONG(picture.size()), AVIIF_KEYFRAME, nullptr,
                                     nullptr),
                      AVIERR_OK);
            ASSERT_EQ(AVIStreamWrite(a, -1, 320, sound.data(), 320, 0, nullptr, nullptr), AVIERR_OK);
        }
    };
    // The pictures the file holds as it stands, its headers stating a length at most `within`
    // seconds shorter.
    auto held = [&](const std::string& name, const std::string& linuxPath, double within = 0) -> long {
        std::vector<CutAviStream> streams;
        EXPECT_TRUE(ReadsUpToItsLastWholeChunk(name, linuxPath, &streams));
        if (streams.size() != 2)
            return -1;
        EXPECT_TRUE(StatesItsLength(linuxPath, streams, within));
        return streams[0].chunks;
    };
    auto bytesOf = [](const std::string& linuxPath) {
        std::ifstream in(linuxPath, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes;
    };

    write(1);
    EXPECT_EQ(held("C:\\growing.avi", path), 1);  // the first picture goes out at once
    write(39);
    EXPECT_GT(held("C:\\growing.avi", path), 30);
    // A second on, what was gathered goes out before the next chunk, however little it is.
    write(2);
    const std::string before = bytesOf(path);
    plat::Clock::Advance(1000);
    write(1);
    EXPECT_EQ(held("C:\\growing.avi", path), written - 1);

    // Cut short after the next writes of chunks, with the headers as they stood before them.
    write(10);
    const long whole = held("C:\\growing.avi", path);
    std::string cut = bytesOf(path);
    const size_t movi = before.find("movi");
    ASSERT_NE(movi, std::string::npos);
    ASSERT_GT(cut.size(), before.size());
    cut.replace(0, movi + 4, before, 0, movi + 4);
    std::ofstream(root_.Linux("drive_c/cut.avi"), std::ios::binary).write(cut.data(), std::streamsize(cut.size()));
    EXPECT_EQ(held("C:\\cut.avi", root_.Linux("drive_c/cut.avi"), 1), whole);

    AVIStreamRelease(v);
    AVIStreamRelease(a);
    EXPECT_EQ(AVIFileRelease(f), 0u);
    EXPECT_EQ(held("C:\\growing.avi", path), written);
}

// A writer killed at points of its run, before and after the file goes past 1 GB: the file holds
// the headers from the first chunk on, and every chunk in it that is whole reads, with the
// platform's reader and with ffprobe; no chunk is read that is not whole. Its headers state its
// length to within a second.
TEST_F(AviWrite, AFileCutShortByAKillReadsUpToItsLastWholeChunk) {
    constexpr uint32_t kSound = 333;  // odd: its chunks are padded
    auto picture = [](int i, size_t bytes) {
        std::vector<uint8_t> p(bytes, uint8_t(i * 7));
        std::memcpy(p.data(), &i, sizeof i);
        return p;
    };
    struct Case {
        const char* name;
        int w, h;
        int killAfter;  // the picture after which the writer is killed
    };
    for (Case c : {Case{"C:\\k0.avi", 100, 100, 0}, Case{"C:\\k9.avi", 100, 100, 9}, Case{"C:\\k40.avi", 100, 100, 40},
                   Case{"C:\\kbig.avi", 1920, 1080, 175}}) {
        SCOPED_TRACE(c.name);
        const size_t frameBytes = size_t(c.w) * c.h * 3;
        const int reached = KillChildAfter(c.killAfter, [&](const ProgressReport& report) {
            PAVIFILE f = nullptr;
            if (AVIFileOpenA(&f, c.name, OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE, nullptr) != AVIERR_OK)
                return;
            AVISTREAMINFOA vi{}, ai{};
            vi.fccType = streamtypeVIDEO;
            vi.dwScale = 1;
            vi.dwRate = 25;
            ai.fccType = streamtypeAUDIO;
            ai.dwScale = 1;
            ai.dwRate = 8000;
            PAVISTREAM v = nullptr, a = nullptr;
            std::vector<uint8_t> vf = BitmapFormat(c.w, c.h, 24, BI_RGB), af = PcmFormat(1, 8000, 8);
            if (AVIFileCreateStreamA(f, &v, &vi) || AVIFileCreateStreamA(f, &a, &ai) ||
                AVIStreamSetFormat(v, 0, vf.data(), LONG(vf.size())) || AVIStreamSetFormat(a, 0, af.data(), LONG(af.size())))
                return;
            std::vector<uint8_t> sound(kSound);
            for (int i = 0;; ++i) {
                std::vector<uint8_t> p = picture(i, frameBytes);
                std::memset(sound.data(), i, sound.size());
                if (AVIStreamWrite(v, i, 1, p.data(), LONG(p.size()), AVIIF_KEYFRAME, nullptr, nullptr) ||
                    AVIStreamWrite(a, -1, kSound, sound.data(), kSound, 0, nullptr, nullptr))
                    return;
                report(i);
            }
        });
        ASSERT_GE(reached, c.killAfter) << "the writer was not killed while it wrote";

        // The whole pictures the file holds, found by their bytes: the chunk's head and the
        // picture's number.
        const std::string path = root_.Linux(std::string("drive_c/") + (c.name + 3));
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        struct stat st {};
        fstat(fd, &st);
        const size_t fileBytes = size_t(st.st_size);
        ASSERT_GE(fileBytes, 12u);
        const auto* bytes = static_cast<const uint8_t*>(mmap(nullptr, fileBytes, PROT_READ, MAP_PRIVATE, fd, 0));
        close(fd);
        ASSERT_NE(bytes, MAP_FAILED);
        EXPECT_EQ(std::string(bytes, bytes + 4), "RIFF");
        EXPECT_EQ(std::string(bytes + 8, bytes + 12), "AVI ");
        LONG whole = 0;
        for (size_t at = 0;; ++whole) {
            uint8_t key[12] = {'0', '0', 'd', 'b'};
            const uint32_t size = uint32_t(frameBytes);
            std::memcpy(key + 4, &size, 4);
            std::memcpy(key + 8, &whole, 4);
            const void* found = memmem(bytes + at, fileBytes - at, key, sizeof key);
            if (!found)
                break;
            at = size_t(static_cast<const uint8_t*>(found) - bytes);
            if (fileBytes - at < 8 + frameBytes)
                break;
            at += 8 + frameBytes;
        }
        munmap(const_cast<uint8_t*>(bytes), fileBytes);
        // Nothing the writer let go of is lost: only what it still gathered for a write.
        EXPECT_GT(whole, 0);
        EXPECT_GT(whole + LONG(256 * 1024 / (frameBytes + kSound)), reached);

        PAVIFILE r = nullptr;
        ASSERT_EQ(AVIFileOpenA(&r, c.name, OF_READ, nullptr), AVIERR_OK);
        PAVISTREAM v = nullptr, a = nullptr;
        ASSERT_EQ(AVIFileGetStream(r, &v, streamtypeVIDEO, 0), AVIERR_OK);
        ASSERT_EQ(AVIFileGetStream(r, &a, streamtypeAUDIO, 0), AVIERR_OK);
        EXPECT_EQ(AVIStreamLength(v), whole);
        const LONG soundLength = AVIStreamLength(a);
        EXPECT_GE(AVIStreamLength(a), LONG((whole - 1) * kSound));
        EXPECT_LE(AVIStreamLength(a), LONG(whole * kSound));
        std::vector<uint8_t> frame(frameBytes), sound(kSound);
        for (LONG i = 0; i < AVIStreamLength(v); ++i) {
            ASSERT_EQ(AVIStreamRead(v, i, 1, frame.data(), LONG(frame.size()), nullptr, nullptr), AVIERR_OK);
            ASSERT_EQ(frame, picture(i, frameBytes)) << i;
        }
        for (LONG i = 0; i * LONG(kSound) < AVIStreamLength(a); ++i) {
            ASSERT_EQ(AVIStreamRead(a, i * kSound, kSound, sound.data(), kSound, nullptr, nullptr), AVIERR_OK);
            ASSERT_EQ(sound, std::vector<uint8_t>(kSound, uint8_t(i))) << i;
        }
        AVIStreamRelease(v);
        AVIStreamRelease(a);
        AVIFileRelease(r);

        // ffprobe reads the same pictures; a picture cut short, when the file ends in one, may
        // come as one more, damaged packet.
        const std::string probed = CommandOutput(
            "ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 '" +
            path + "' 2>&1");
        ASSERT_FALSE(probed.empty());
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(probed[0]))) << probed;
        const long packets = std::atol(probed.c_str());
        EXPECT_GE(packets, whole) << probed;
        EXPECT_LE(packets, whole + 1) << probed;
        std::vector<CutAviStream> streams(2);
        streams[0] = {streamtypeVIDEO, "", whole, whole / 25.0, 1 / 25.0};
        streams[1] = {streamtypeAUDIO, "", 0, soundLength / 8000.0, 1 / 8000.0};
        EXPECT_TRUE(StatesItsLength(path, streams));
    }
}

TEST_F(AviWrite, RefusedRequests) {
    PAVIFILE f = nullptr;
    // Existing files are read or made new, never edited.
    EXPECT_EQ(AVIFileOpenA(&f, "C:\\x.avi", OF_WRITE, nullptr), AVIERR_UNSUPPORTED);
    f = Create("C:\\x.avi");
    ASSERT_NE(f, nullptr);
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    PAVISTREAM s = nullptr;
    EXPECT_EQ(AVIFileCreateStreamA(f, &s, &info), AVIERR_BADPARAM);  // no rate
    info.dwScale = 1;
    info.dwRate = 10;
    ASSERT_EQ(AVIFileCreateStreamA(f, &s, &info), AVIERR_OK);
    uint8_t byte = 0;
    EXPECT_EQ(AVIStreamWrite(s, 0, 1, &byte, 1, 0, nullptr, nullptr), AVIERR_BADFORMAT);  // no format yet
    EXPECT_EQ(AVIStreamSetFormat(s, 0, &byte, 1), AVIERR_BADFORMAT);
    // Skipped frames are empty ones.
    std::vector<uint8_t> format = BitmapFormat(4, 4, 24, BI_RGB);
    ASSERT_EQ(AVIStreamSetFormat(s, 0, format.data(), LONG(format.size())), AVIERR_OK);
    std::vector<uint8_t> picture(48, 1);
    ASSERT_EQ(AVIStreamWrite(s, 2, 1, picture.data(), 48, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(s), 3);
    LONG bytes = -1;
    ASSERT_EQ(AVIStreamSampleSize(s, 1, &bytes), AVIERR_OK);
    EXPECT_EQ(bytes, 0);
    PAVISTREAM late = nullptr;
    EXPECT_EQ(AVIFileCreateStreamA(f, &late, &info), AVIERR_UNSUPPORTED);  // after the first sample
    AVIStreamRelease(s);
    AVIFileRelease(f);

    PAVIFILE r = nullptr;
    ASSERT_EQ(AVIFileOpenA(&r, "C:\\x.avi", OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(r, &s, streamtypeVIDEO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamWrite(s, 3, 1, picture.data(), 48, 0, nullptr, nullptr), AVIERR_READONLY);
    EXPECT_EQ(AVIStreamLength(s), 3);
    AVIStreamRelease(s);
    AVIFileRelease(r);
}

}  // namespace
