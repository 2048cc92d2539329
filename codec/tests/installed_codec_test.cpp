// The codec as any program meets it: installed under its four-character code, found and loaded by the
// platform's compressor layer, and driven through ICDecompress and ICCompress.
#include <gtest/gtest.h>

#include "CodecTestUtil.h"
#include "MixerKey.h"
#include "kavlo/TempRoot.h"

using namespace codec_test;

namespace {

// Each wide character is cut down to one char, so only plain ASCII survives; that is enough for
// the driver file name compared here.
std::string InstalledCodecNarrow(const WCHAR* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

class InstalledCodec : public ::testing::Test {
protected:
    kavlo::test::TempRoot root_;
};

TEST_F(InstalledCodec, FoundByTheFramesCodeAndDecodesAFrame) {
    ICINFO listed{};
    ASSERT_TRUE(ICInfo(ICTYPE_VIDEO, kVmra, &listed));
    EXPECT_EQ(InstalledCodecNarrow(listed.szDriver), "ZandCode.dll");

    // A "YVU9" frame: nobody is registered under that code, so every video compressor is asked.
    BITMAPINFOHEADER in = Header(kYvu9, 9, 160, 120, kYvu9FrameBytes);
    BITMAPINFOHEADER out = Header(BI_RGB, 24);
    // ICLocate hands back an open compressor, not just a match, so the handle is used directly
    // below and must be released by ICClose.
    HIC hic = ICLocate(ICTYPE_VIDEO, 0, &in, &out, ICMODE_DECOMPRESS);
    ASSERT_NE(hic, nullptr);
    ICINFO info{};
    // On success ICGetInfo returns the number of bytes it copied, not ICERR_OK.
    EXPECT_EQ(ICGetInfo(hic, &info, sizeof info), LRESULT(sizeof info));
    EXPECT_EQ(std::u16string(info.szName), u"Kavlo 400 codec");
    EXPECT_EQ(InstalledCodecNarrow(info.szDriver), "ZandCode.dll");

    std::vector<BYTE> frame(kYvu9FrameBytes);
    // The luminance plane is 160 x 120 = 19200 bytes; two chroma planes of 40 x 30 = 1200 bytes
    // follow, at 19200 and 20400.
    std::memset(frame.data(), 100, 19200);
    std::memset(frame.data() + 19200, 90, 1200);
    std::memset(frame.data() + 20400, 200, 1200);
    std::vector<BYTE> rgb(kRgbFrameBytes);
    ASSERT_EQ(ICDecompressBegin(hic, &in, &out), ICERR_OK);
    ASSERT_EQ(ICDecompress(hic, 0, &in, frame.data(), &out, rgb.data()), DWORD(ICERR_OK));
    // The second chroma plane, 200, lies above the neutral 128 and lifts byte 0 to 213; the first,
    // 90, lies below it and pulls byte 2 down to 21. The frame is flat, so opposite corners must
    // agree.
    EXPECT_EQ(PixelAt(rgb, 0, 0), (std::array<BYTE, 3>{213, 54, 21}));
    EXPECT_EQ(PixelAt(rgb, 159, 119), (std::array<BYTE, 3>{213, 54, 21}));
    EXPECT_EQ(ICDecompressEnd(hic), ICERR_OK);
    EXPECT_EQ(ICClose(hic), ICERR_OK);
}

TEST_F(InstalledCodec, OpenedByTypeAndHandlerItCompressesAndDecompresses) {
    // As the editor opens it: the type in capitals.
    HIC hic = ICOpen(mmioFOURCC('V', 'I', 'D', 'C'), kVmra, ICMODE_DECOMPRESS);
    ASSERT_NE(hic, nullptr);
    BITMAPINFOHEADER rgbHeader = Header(BI_RGB, 24);
    BITMAPINFOHEADER coded{};
    // 40 is the size of a bare BITMAPINFOHEADER, so the next call can write its format into coded
    // without overrunning it.
    ASSERT_EQ(ICCompressGetFormatSize(hic, &rgbHeader), 40);
    ASSERT_EQ(ICCompressGetFormat(hic, &rgbHeader, &coded), ICERR_OK);
    ASSERT_EQ(ICCompressGetSize(hic, &rgbHeader, &coded), LRESULT(kVmraFrameBytes));
    ASSERT_EQ(ICCompressBegin(hic, &rgbHeader, &coded), ICERR_OK);

    std::vector<BYTE> picture(kRgbFrameBytes);
    for (size_t i = 0; i < picture.size(); i += 3) {
        picture[i] = 190;
        picture[i + 1] = 120;
        picture[i + 2] = 70;
    }
    std::vector<BYTE> frame(kVmraFrameBytes);
    // Starts at 0, so the key frame flag checked below can only have come from the codec.
    DWORD flags = 0;
    // The output header and buffer come before the input pair. No previous frame is passed, as a
    // key frame needs none.
    ASSERT_EQ(ICCompress(hic, ICCOMPRESS_KEYFRAME, &coded, frame.data(), &rgbHeader, picture.data(), nullptr,
                         &flags, 0, 0, 0, nullptr, nullptr),
              DWORD(ICERR_OK));
    EXPECT_EQ(flags, DWORD(AVIIF_KEYFRAME));
    EXPECT_EQ(ICCompressEnd(hic), ICERR_OK);

    BITMAPINFOHEADER out{};
    ASSERT_EQ(ICDecompressGetFormat(hic, &coded, &out), ICERR_OK);
    // Gamma 1.0 from the shared key: the luminance comes back as it went in.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MixerKey::kPath, 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value counts tenths, so 10 means 1.0. It is written before ICDecompressBegin so that it
    // is in place for the whole decompression; a 1.3 curve would turn entry 128 into 157, far
    // outside the tolerance below.
    DWORD tenths = 10;
    RegSetValueExA(key, "Gamma correction", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tenths), 4);
    RegCloseKey(key);
    ASSERT_EQ(ICDecompressBegin(hic, &coded, &out), ICERR_OK);
    std::vector<BYTE> back(kRgbFrameBytes);
    ASSERT_EQ(ICDecompress(hic, 0, &coded, frame.data(), &out, back.data()), DWORD(ICERR_OK));
    auto p = PixelAt(back, 100, 50);
    // Coding is lossy, hence the margin of 8. The three values lie at least 50 apart, so swapped
    // bytes would still fail.
    EXPECT_NEAR(p[0], 190, 8);
    EXPECT_NEAR(p[1], 120, 8);
    EXPECT_NEAR(p[2], 70, 8);
    EXPECT_EQ(ICClose(hic), ICERR_OK);
}

}  // namespace
