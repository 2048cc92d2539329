// The platform's own compressors: whole frames and Motion JPEG, listed among the installed
// compressors, take pictures of 24 and 32 bits of any size, either row order, and give them back
// (whole frames to the byte, Motion JPEG within its loss, which follows the quality asked for).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kavlo/AviFixture.h"
#include "kavlo/TempRoot.h"
#include "vfw.h"

namespace {

using namespace kavlo::test;

constexpr DWORD kFullFrames = mmioFOURCC('D', 'I', 'B', ' ');
constexpr DWORD kMotionJpeg = mmioFOURCC('M', 'J', 'P', 'G');

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

BITMAPINFOHEADER Header(int width, int height, int bits, DWORD compression = BI_RGB) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biCompression = compression;
    h.biSizeImage = DWORD(((width * bits + 31) / 32) * 4 * std::abs(height));
    return h;
}

// The test picture as 32-bit rows from the top.
std::vector<uint8_t> TopDown32(const std::vector<uint8_t>& bottomUp24, int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> out(size_t(width) * 4 * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = &bottomUp24[size_t(height - 1 - y) * stride + size_t(x) * 3];
            uint8_t* d = &out[(size_t(y) * width + x) * 4];
            d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0xFF;
        }
    return out;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) {
            const double d = double(a[size_t(y) * stride + x]) - double(b[size_t(y) * stride + x]);
            sum += d * d;
        }
    const double mse = sum / (double(width) * height * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Made {
    BITMAPINFOHEADER format{};
    std::vector<uint8_t> bytes;
    DWORD flags = 0;
};

// One picture through the compressor at a quality.
Made Compress(DWORD code, const BITMAPINFOHEADER& in, const std::vector<uint8_t>& bits, DWORD quality) {
    Made made;
    HIC hic = ICOpen(ICTYPE_VIDEO, code, ICMODE_COMPRESS);
    EXPECT_NE(hic, nullptr);
    if (!hic)
        return made;
    EXPECT_EQ(ICCompressQuery(hic, &in, nullptr), ICERR_OK);
    EXPECT_EQ(ICCompressGetFormatSize(hic, &in), LRESULT(sizeof(BITMAPINFOHEADER)));
    EXPECT_EQ(ICCompressGetFormat(hic, &in, &made.format), ICERR_OK);
    EXPECT_EQ(made.format.biWidth, in.biWidth);
    EXPECT_EQ(made.format.biHeight, std::abs(in.biHeight));
    const LRESULT largest = ICCompressGetSize(hic, &in, &made.format);
    EXPECT_GT(largest, 0);
    made.bytes.resize(size_t(largest));
    EXPECT_EQ(ICCompressBegin(hic, &in, &made.format), ICERR_OK);
    DWORD ckid = 0;
    BITMAPINFOHEADER out = made.format;
    EXPECT_EQ(ICCompress(hic, ICCOMPRESS_KEYFRAME, &out, made.bytes.data(), const_cast<BITMAPINFOHEADER*>(&in),
                         const_cast<uint8_t*>(bits.data()), &ckid, &made.flags, 0, 0, quality, nullptr, nullptr),
              DWORD(ICERR_OK));
    ICCompressEnd(hic);
    ICClose(hic);
    made.bytes.resize(out.biSizeImage);
    made.format.biSizeImage = out.biSizeImage;
    return made;
}

// Motion JPEG frames read back by the platform's decompressor, as bottom-up 24-bit rows.
std::vector<uint8_t> Decompress(const Made& made) {
    BITMAPINFOHEADER in = made.format;
    BITMAPINFOHEADER out = Header(in.biWidth, in.biHeight, 24);
    HIC hic = ICLocate(ICTYPE_VIDEO, 0, &in, &out, ICMODE_DECOMPRESS);
    EXPECT_NE(hic, nullptr);
    std::vector<uint8_t> bits(out.biSizeImage);
    if (!hic)
        return bits;
    EXPECT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
    EXPECT_EQ(ICDecompress(hic, 0, &in, const_cast<uint8_t*>(made.bytes.data()), &out, bits.data()), DWORD(ICERR_OK));
    ICDecompressEnd(hic);
    ICClose(hic);
    return bits;
}

class AvCompressors : public ::testing::Test {
protected:
    TempRoot root;
};

TEST_F(AvCompressors, AreListedAmongTheInstalledCompressorsAfterTheCodec) {
    std::vector<std::string> compressing;
    for (DWORD i = 0;; ++i) {
        ICINFO info{};
        if (!ICInfo(ICTYPE_VIDEO, i, &info))
            break;
        HIC hic = ICOpen(info.fccType, info.fccHandler, ICMODE_COMPRESS);
        if (!hic)
            continue;
        ICINFO own{};
        ICGetInfo(hic, &own, sizeof own);
        ICClose(hic);
        compressing.push_back(Narrow(own.szDescription));
        if (info.fccHandler == kMotionJpeg)
            EXPECT_TRUE(own.dwFlags & VIDCF_QUALITY) << "Motion JPEG takes a quality";
    }
    EXPECT_EQ(compressing, (std::vector<std::string>{"Velmora Kavlo 400 video codec", "Full Frames (Uncompressed)",
                                                     "Motion JPEG"}));
    // Opened to read, Motion JPEG is still the decompressor it was; whole frames need none.
    HIC reader = ICOpen(ICTYPE_VIDEO, kMotionJpeg, ICMODE_DECOMPRESS);
    EXPECT_NE(reader, nullptr);
    ICClose(reader);
    EXPECT_EQ(ICOpen(ICTYPE_VIDEO, kFullFrames, ICMODE_DECOMPRESS), nullptr);
}

// Every size the make-file options offer (4:3 up to 320 by 240, odd ones among them), from 24-bit
// rows from the bottom and 32-bit rows from the top.
TEST_F(AvCompressors, TakeEverySizeAndEitherRowOrder) {
    const struct {
        int width, height;
    } sizes[] = {{320, 240}, {240, 180}, {80, 60}, {161, 121}, {1, 1}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const std::vector<uint8_t> picture = TestPicture(s.width, s.height, 3);
        const BITMAPINFOHEADER bottomUp = Header(s.width, s.height, 24), topDown = Header(s.width, -s.height, 32);
        const std::vector<uint8_t> rows32 = TopDown32(picture, s.width, s.height);
        for (const auto& [in, bits] : {std::pair{bottomUp, picture}, std::pair{topDown, rows32}}) {
            SCOPED_TRACE(in.biBitCount);
            const Made whole = Compress(kFullFrames, in, bits, ICQUALITY_DEFAULT);
            EXPECT_EQ(whole.format.biCompression, DWORD(BI_RGB));
            EXPECT_EQ(whole.format.biBitCount, 24);
            EXPECT_TRUE(whole.flags & AVIIF_KEYFRAME);
            EXPECT_EQ(whole.bytes, picture) << "whole frames are the picture to the byte";

            const Made jpeg = Compress(kMotionJpeg, in, bits, 10000);
            EXPECT_EQ(jpeg.format.biCompression, kMotionJpeg);
            EXPECT_TRUE(jpeg.flags & AVIIF_KEYFRAME);
            ASSERT_GT(jpeg.bytes.size(), 2u);
            EXPECT_EQ(jpeg.bytes[0], 0xFF);
            EXPECT_EQ(jpeg.bytes[1], 0xD8) << "a JPEG picture";
            // A smooth picture at the finest quality: the loss of the colour planes' halving only.
            EXPECT_GT(Psnr(Decompress(jpeg), picture, s.width, s.height), 35.0);
        }
    }
}

// Finer quality, larger frames that come back closer to the picture; the default lies between.
TEST_F(AvCompressors, MotionJpegFollowsTheQualityAskedFor) {
    const int w = 240, h = 180;
    std::vector<uint8_t> picture = TestPicture(w, h, 5);
    // Detail that coarse steps lose: a fine checker over the gradient.
    const int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x / 2 + y / 2) % 2)
                picture[size_t(y) * stride + size_t(x) * 3 + 1] ^= 0x60;
    const BITMAPINFOHEADER in = Header(w, h, 24);
    double lastPsnr = 0;
    size_t lastBytes = 0;
    for (DWORD quality : {0u, 2500u, 5000u, 7500u, 10000u}) {
        SCOPED_TRACE(quality);
        const Made made = Compress(kMotionJpeg, in, picture, quality);
        const double psnr = Psnr(Decompress(made), picture, w, h);
        EXPECT_GT(made.bytes.size(), lastBytes);
        EXPECT_GT(psnr, lastPsnr);
        lastBytes = made.bytes.size();
        lastPsnr = psnr;
        if (quality == 7500)
            EXPECT_EQ(Compress(kMotionJpeg, in, picture, DWORD(ICQUALITY_DEFAULT)).bytes, made.bytes)
                << "the default quality is 75 %";
    }
}

}  // namespace
