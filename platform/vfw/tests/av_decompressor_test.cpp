// The platform's decompressors for AVI files made elsewhere: frames made by libavcodec's encoders in
// each format, put in an AVI file, come back through GetFrame as the pictures they were made from,
// within each format's loss, in any order of positions.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "vfw.h"

namespace {

using namespace kavlo::test;

// Pictures of TestPicture turned into the encoder's pixel format.
void FillFrame(AVFrame* f, int index) {
    // The picture comes as a bottom-up bitmap with blue, green and red bytes, the layout GetFrame
    // returns, so the tests can compare decoded bytes with TestPicture directly.
    const std::vector<uint8_t> bgr = TestPicture(f->width, f->height, index);
    // Bitmap rows are padded to a multiple of four bytes: 160 pixels take 480 bytes as they are,
    // while 5 pixels would take 16 instead of 15.
    const int stride = (f->width * 3 + 3) & ~3;
    SwsContext* sws = sws_getContext(f->width, f->height, AV_PIX_FMT_BGR24, f->width, f->height,
                                     AVPixelFormat(f->format), SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    // The scaler expects the top row first. Starting at the last stored row and stepping back by a
    // negative stride turns the picture over without copying it; otherwise each format would come
    // back upside down.
    const uint8_t* src[4] = {bgr.data() + size_t(f->height - 1) * stride, nullptr, nullptr, nullptr};
    const int srcStride[4] = {-stride, 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, f->height, f->data, f->linesize);
    sws_freeContext(sws);
}

// What Encode hands back: keys[i] tells whether chunks[i] is a key frame, so both vectors go into
// the fixture stream unchanged. Both are empty when the encoder is missing or does not open.
struct Encoded {
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<bool> keys;
};

// Feeds TestPicture 0 to frames - 1 to the named encoder, collecting packets after each frame and
// once more after the flush. Failures are not reported here, so the caller has to check the number
// of chunks.
Encoded Encode(const char* encoder, AVPixelFormat pix, int w, int h, int frames, AVRational timeBase, bool qscale) {
    Encoded out;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (!codec)
        return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->width = w;
    ctx->height = h;
    ctx->pix_fmt = pix;
    ctx->time_base = timeBase;
    // Asks for key frames no more than three apart, so that in a format with dependent frames a
    // seven-frame clip has several of them to start decoding from.
    ctx->gop_size = 3;
    // Without B-frames packets leave in picture order. Chunk i therefore holds picture i, which
    // the comparison by position relies on.
    ctx->max_b_frames = 0;
    if (qscale) {
        // A fixed quantiser of 2 in place of a bit rate keeps the loss small and even from frame
        // to frame. The quality field is in lambda units, hence the factor.
        ctx->flags |= AV_CODEC_FLAG_QSCALE;
        ctx->global_quality = FF_QP2LAMBDA * 2;
    }
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVFrame* frame = av_frame_alloc();
    frame->width = w;
    frame->height = h;
    frame->format = pix;
    // The frame's size and format must be set before this call, which works out the planes from
    // them; 0 leaves the alignment to the library.
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // Takes packets until the encoder wants more input or has ended; both give a nonzero result.
    // The bytes are copied out before the packet is unreferenced, since its buffer may go away
    // then.
    auto drain = [&] {
        while (avcodec_receive_packet(ctx, packet) == 0) {
            out.chunks.emplace_back(packet->data, packet->data + packet->size);
            out.keys.push_back(packet->flags & AV_PKT_FLAG_KEY);
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the buffer of the frame sent before. This
        // gives the frame a buffer of its own in that case, so that filling it cannot change a
        // picture already handed over.
        av_frame_make_writable(frame);
        FillFrame(frame, i);
        // Time stamps count in units of time_base, which is one frame long, so the index itself
        // serves.
        frame->pts = i;
        avcodec_send_frame(ctx, frame);
        drain();
    }
    // A null frame tells the encoder that no more input follows; the drain after it fetches the
    // packets it had held back.
    avcodec_send_frame(ctx, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return out;
}

// Mean absolute difference per byte, row padding included. The caller must supply at least
// want.size() bytes in got, and want must not be empty. Bytes 10 and 20 against 12 and 20 give 2 /
// 2 = 1.
double MeanError(const uint8_t* got, const std::vector<uint8_t>& want) {
    double sum = 0;
    for (size_t i = 0; i < want.size(); ++i)
        sum += std::abs(int(got[i]) - int(want[i]));
    return sum / double(want.size());
}

class AvDecompressors : public ::testing::Test {
protected:
    TempRoot root_;
};

TEST_F(AvDecompressors, EachFormatDecodesThroughGetFrame) {
    struct Case {
        const char* code;
        const char* encoder;
        AVPixelFormat pix;
        int w, h;
        AVRational rate;
        bool qscale;
        double loss;  // the mean error per byte the format may leave (a neighbouring frame is off by 12)
    };
    // The DV encoder accepts only its standard sizes and rates, hence 720 by 480 in 4:1:1 at
    // 30000/1001 frames a second. The quantiser setting is used for the first two encoders only.
    const Case cases[] = {
        {"MJPG", "mjpeg", AV_PIX_FMT_YUVJ422P, 160, 120, {1, 25}, true, 2},
        {"XVID", "mpeg4", AV_PIX_FMT_YUV420P, 160, 120, {1, 25}, true, 2.5},
        {"cvid", "cinepak", AV_PIX_FMT_RGB24, 160, 120, {1, 25}, false, 5},
        {"dvsd", "dvvideo", AV_PIX_FMT_YUV411P, 720, 480, {1001, 30000}, false, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        constexpr int kFrames = 7;
        Encoded e = Encode(c.encoder, c.pix, c.w, c.h, kFrames, c.rate, c.qscale);
        // One chunk per frame is needed before positions can be matched with pictures. This also
        // stops the test when Encode returned nothing.
        ASSERT_EQ(e.chunks.size(), size_t(kFrames));
        const DWORD code = mmioFOURCC(c.code[0], c.code[1], c.code[2], c.code[3]);
        AviFixtureStream v;
        v.handler = code;
        // A time base of 1/25 becomes scale 1 and rate 25: rate divided by scale is the frames per
        // second.
        v.scale = DWORD(c.rate.num);
        v.rate = DWORD(c.rate.den);
        v.format = BitmapFormat(c.w, c.h, 24, code);
        v.chunks = e.chunks;
        v.keys = e.keys;
        const std::string name = std::string("C:\\") + c.code + ".avi";
        ASSERT_TRUE(WriteBytes(root_.Linux("drive_c/" + std::string(c.code) + ".avi"), MakeAvi({v})));

        PAVIFILE f = nullptr;
        ASSERT_EQ(AVIFileOpenA(&f, name.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
        PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
        ASSERT_NE(g, nullptr);
        // In order, then back and forth: a position between key frames is decoded from its key frame.
        for (int pos : {0, 1, 2, 3, 4, 5, 6, 5, 1, 4}) {
            // The result is a packed bitmap in memory owned by the frame reader, so it is compared
            // at once and not freed here. At 24 bits there is no colour table, and the pixels
            // start right after the header.
            auto* bi = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, pos));
            ASSERT_NE(bi, nullptr) << "frame " << pos;
            EXPECT_EQ(bi->biBitCount, 24);
            EXPECT_EQ(bi->biWidth, c.w);
            EXPECT_LE(MeanError(reinterpret_cast<uint8_t*>(bi + 1), TestPicture(c.w, c.h, pos)), c.loss)
                << "frame " << pos;
        }
        AVIStreamGetFrameClose(g);
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }
}

TEST_F(AvDecompressors, AFileMadeByAnotherProgramOpensAndDecodes) {
    // ffmpeg writes its own AVI: Motion JPEG pictures and PCM sound, with its own index layout.
    const std::string path = root_.Linux("drive_c/other.avi");
    // One second at 10 pictures and 11025 sound samples a second gives the lengths expected below.
    // The ffmpeg program must be on the path, as a nonzero exit status ends the test.
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=96x64:rate=10 -f lavfi "
                            "-i sine=frequency=300:sample_rate=11025 -t 1 -c:v mjpeg -q:v 2 -c:a pcm_s16le '" +
                            path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    PAVIFILE f = nullptr;
    ASSERT_EQ(AVIFileOpenA(&f, "C:\\other.avi", OF_READ | OF_SHARE_DENY_WRITE, nullptr), AVIERR_OK);
    PAVISTREAM v = nullptr, a = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &v, streamtypeVIDEO, 0), AVIERR_OK);
    ASSERT_EQ(AVIFileGetStream(f, &a, streamtypeAUDIO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(v), 10);
    EXPECT_EQ(AVIStreamLength(a), 11025);
    WAVEFORMATEX wf{};
    // On entry the size of the buffer, on return the size of the format.
    LONG size = sizeof wf;
    ASSERT_EQ(AVIStreamReadFormat(a, 0, &wf, &size), AVIERR_OK);
    EXPECT_EQ(wf.nSamplesPerSec, 11025u);
    EXPECT_EQ(wf.wBitsPerSample, 16);
    PGETFRAME g = AVIStreamGetFrameOpen(v, nullptr);
    ASSERT_NE(g, nullptr);
    // The last picture first, then back to the first, so that no position can rely on the one
    // before it having just been decoded.
    for (LONG i : {9L, 0L, 5L}) {
        auto* bi = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, i));
        ASSERT_NE(bi, nullptr) << "frame " << i;
        EXPECT_EQ(bi->biWidth, 96);
        EXPECT_EQ(bi->biHeight, 64);
    }
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(v);
    AVIStreamRelease(a);
    AVIFileRelease(f);
}

// Calls the decompressor directly, with no AVI file between: locate, ask for the output format,
// begin, decompress, end, close.
TEST_F(AvDecompressors, PackedYuvIsConvertedWithoutACodec) {
    constexpr int kW = 64, kH = 32;
    for (const char* code : {"YUY2", "UYVY"}) {
        SCOPED_TRACE(code);
        const AVPixelFormat pix = code[0] == 'Y' ? AV_PIX_FMT_YUYV422 : AV_PIX_FMT_UYVY422;
        AVFrame* frame = av_frame_alloc();
        frame->width = kW;
        frame->height = kH;
        frame->format = pix;
        av_frame_get_buffer(frame, 1);
        FillFrame(frame, 3);
        std::vector<uint8_t> raw(size_t(kW) * 2 * kH);
        // The frame's rows may be longer than the 128 bytes of 64 two-byte pixels, so they are
        // copied one by one into the gapless layout the decompressor is given.
        for (int y = 0; y < kH; ++y)
            std::memcpy(&raw[size_t(y) * kW * 2], frame->data[0] + y * frame->linesize[0], size_t(kW) * 2);
        av_frame_free(&frame);

        const DWORD fourcc = mmioFOURCC(code[0], code[1], code[2], code[3]);
        std::vector<uint8_t> format = BitmapFormat(kW, kH, 16, fourcc, DWORD(raw.size()));
        // A copy of the header, so that its image size can be changed below for the refusal.
        BITMAPINFOHEADER in = *reinterpret_cast<BITMAPINFOHEADER*>(format.data());
        BITMAPINFOHEADER out{};
        // The handler code is 0, so the decompressor has to be found from the compression code in
        // the input header.
        HIC hic = ICLocate(ICTYPE_VIDEO, 0, &in, nullptr, ICMODE_DECOMPRESS);
        ASSERT_NE(hic, nullptr);
        ASSERT_EQ(ICDecompressGetFormat(hic, &in, &out), ICERR_OK);
        EXPECT_EQ(out.biBitCount, 24);
        ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
        // The buffer takes its size from the header that ICDecompressGetFormat filled in, so that
        // call has to come first.
        std::vector<uint8_t> rgb(out.biSizeImage);
        ASSERT_EQ(ICDecompress(hic, 0, &in, raw.data(), &out, rgb.data()), DWORD(ICERR_OK));
        EXPECT_LE(MeanError(rgb.data(), TestPicture(kW, kH, 3)), 3);
        // A frame shorter than its picture is refused.
        in.biSizeImage = 100;
        // The header now claims 100 bytes where 64 by 32 pixels of two bytes need 4096. The
        // claimed size decides, although raw still holds the whole frame.
        EXPECT_EQ(ICDecompress(hic, 0, &in, raw.data(), &out, rgb.data()), DWORD(ICERR_BADSIZE));
        ICDecompressEnd(hic);
        ICClose(hic);
    }
}

TEST_F(AvDecompressors, InstalledUnderTheirCodesAndRefuseDamagedFrames) {
    for (const char* code : {"MJPG", "dvsd", "cvid", "XVID", "DIVX", "DX50", "YUY2", "UYVY"}) {
        ICINFO info{};
        EXPECT_TRUE(ICInfo(ICTYPE_VIDEO, mmioFOURCC(code[0], code[1], code[2], code[3]), &info)) << code;
    }
    // Lower-case codes of frames find them too; they only decompress.
    std::vector<uint8_t> format = BitmapFormat(32, 32, 24, mmioFOURCC('m', 'j', 'p', 'g'), 64);
    auto* in = reinterpret_cast<BITMAPINFOHEADER*>(format.data());
    HIC hic = ICLocate(ICTYPE_VIDEO, 0, in, nullptr, ICMODE_DECOMPRESS);
    ASSERT_NE(hic, nullptr);
    ICINFO info{};
    ASSERT_GT(ICGetInfo(hic, &info, sizeof info), 0);
    BITMAPINFOHEADER out{};
    ASSERT_EQ(ICDecompressGetFormat(hic, in, &out), ICERR_OK);
    ASSERT_EQ(ICDecompressBegin(hic, in, &out), ICERR_OK);
    // As many bytes as the header's image size states, but none of them is 0xFF, so there is not
    // one JPEG marker to find.
    std::vector<uint8_t> garbage(64, 0x5A);
    std::vector<uint8_t> rgb(out.biSizeImage);
    EXPECT_NE(ICDecompress(hic, 0, in, garbage.data(), &out, rgb.data()), DWORD(ICERR_OK));
    // Plain 24-bit input would be an ordinary thing to compress, so the refusal comes from the
    // decompressor having no compressing side.
    BITMAPINFOHEADER rgbIn = out;
    EXPECT_EQ(ICCompressQuery(hic, &rgbIn, nullptr), ICERR_BADFORMAT);
    ICClose(hic);
}

}  // namespace
