// The engine: decoding hand-built frames against golden pixels, the luminance steps and their
// limits, chroma between block centres, marker slots, the burn-in digits, the gamma table, and
// compress then decompress with the byte order pinned.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CodecTestUtil.h"
#include "MixerKey.h"
#include "kavlo/TempRoot.h"

using namespace codec_test;

namespace {

void SetMixerDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MixerKey::kPath, 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        BuildGammaTable(1.0);  // the identity: entry i is i
        engine_ = std::make_unique<CodecEngine>();
    }
    std::vector<BYTE> Decode(const std::vector<BYTE>& frame, bool half = false) {
        std::vector<BYTE> rgb(kRgbFrameBytes, 0xEE);
        engine_->Decompress(frame.data(), rgb.data(), half);
        return rgb;
    }
    static std::array<BYTE, 3> Grey(int luma) { return ExpectedPixel(luma, 128, 128); }

    kavlo::test::TempRoot root_;
    std::unique_ptr<CodecEngine> engine_;
};

TEST_F(Engine, FlatFrameDecodesToGoldenPixelsWithTheColourOrderAsWritten) {
    EXPECT_FALSE(engine_->BurnIn());
    // Level 32 throughout; chroma A 150 (blue-type term into byte 2), B 60 (red-type term into byte 0).
    auto rgb = Decode(UniformFrame(120, Flat(150, 60)));
    EXPECT_EQ(ExpectedPixel(128, 150, 60), (std::array<BYTE, 3>{22, 177, 175}));
    for (int y : {0, 59, 119})
        for (int x : {0, 77, 159})
            EXPECT_EQ(PixelAt(rgb, x, y), (std::array<BYTE, 3>{22, 177, 175})) << x << "," << y;
    auto grey = Decode(UniformFrame(120, Flat()));
    EXPECT_EQ(PixelAt(grey, 5, 5), (std::array<BYTE, 3>{130, 130, 130}));
}

TEST_F(Engine, LevelMovesByTheStepTableAndStopsAtItsLimits) {
    auto frame = UniformFrame(120, Flat());
    std::array<Block, 10> row;
    row.fill(Flat());
    // codes 9, 10 | 1, 15 | 15, 7 | 7, 7 | 12, 4 ...
    row[0].luma = {0x9A, 0x1F, 0xF7, 0x77, 0xC4, 0x88, 0x88, 0x88};
    PutRow(frame.data() + 105 * 3, row);
    auto rgb = Decode(frame);
    const int expectLevels[10] = {33, 35, 34, 63, 63, 24, 0, 0, 7, 0};
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(PixelAt(rgb, x, 3), Grey(4 * expectLevels[x])) << x;
    EXPECT_EQ(PixelAt(rgb, 159, 3), Grey(0));    // the level carries along the row
    EXPECT_EQ(PixelAt(rgb, 0, 4), Grey(4 * 32));  // and starts again at 32 on the next
}

TEST_F(Engine, ChromaRunsBetweenBlockCentresTruncatingTowardZero) {
    std::array<Block, 10> row;
    const BYTE as[10] = {0, 160, 100, 0, 0, 0, 0, 0, 0, 255};
    for (int b = 0; b < 10; ++b)
        row[b] = Flat(as[b], BYTE(255 - as[b]));
    std::vector<BYTE> frame(kVmraFrameBytes);
    for (int r = 0; r < 120; ++r)
        PutRow(frame.data() + 105 * r, row);
    auto rgb = Decode(frame);
    // The picture at luminance 128 with the chroma each column should get.
    auto at = [&](int x, int a) { return PixelAt(rgb, x, 7) == ExpectedPixel(128, a, 255 - a); };
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(at(x, 0)) << x;
    EXPECT_TRUE(at(9, 10));     // 0 + 1 x 160 / 16
    EXPECT_TRUE(at(24, 160));   // block 1's own value at its centre
    EXPECT_TRUE(at(25, 157));   // 160 + (1 x -60) / 16: -3.75 becomes -3
    EXPECT_TRUE(at(41, 94));    // 100 + (1 x -100) / 16: -6.25 becomes -6, and 155 + 100 / 16 is 161
    EXPECT_FALSE(at(25, 156));  // not rounded away from zero
    EXPECT_TRUE(at(151, 0 + (15 * 255) / 16));
    for (int x = 152; x < 160; ++x)
        EXPECT_TRUE(at(x, 255)) << x;
}

TEST_F(Engine, MarkerSlotsNeverReachThePictureWithoutBurnIn) {
    auto plain = Decode(UniformFrame(120, Flat(90, 170)));
    auto marked = Decode(UniformFrame(120, Flat(90, 170), 0x37));
    EXPECT_EQ(plain, marked);
}

TEST_F(Engine, HalfFramesShowEachRowTwice) {
    std::vector<BYTE> frame(kNbxlFrameBytes);
    for (int r = 0; r < 60; ++r) {
        std::array<Block, 10> row;
        row.fill(Flat(BYTE(60 + r), BYTE(200 - r)));
        PutRow(frame.data() + 105 * r, row);
    }
    auto rgb = Decode(frame, true);
    for (int r : {0, 17, 59}) {
        auto want = ExpectedPixel(128, 60 + r, 200 - r);
        EXPECT_EQ(PixelAt(rgb, 40, 2 * r), want) << r;
        EXPECT_EQ(PixelAt(rgb, 40, 2 * r + 1), want) << r;
    }
}

TEST_F(Engine, Yvu9TakesTheSecondPlaneAsTheRedTypeTermAndIgnoresGamma) {
    BuildGammaTable(2.5);  // never used for this format
    std::vector<BYTE> frame(kYvu9FrameBytes);
    for (int i = 0; i < 19200; ++i)
        frame[i] = (i / 160) < 60 ? 100 : 200;
    BYTE* first = frame.data() + 19200;
    BYTE* second = first + 1200;
    for (int i = 0; i < 1200; ++i) {
        first[i] = (i % 40) < 20 ? 90 : 40;
        second[i] = (i % 40) < 20 ? 200 : 130;
    }
    std::vector<BYTE> rgb(kRgbFrameBytes);
    DecodeYvu9(frame.data(), rgb.data());
    EXPECT_EQ(PixelAt(rgb, 0, 0), (std::array<BYTE, 3>{213, 54, 21}));
    EXPECT_EQ(PixelAt(rgb, 79, 59), (std::array<BYTE, 3>{213, 54, 21}));
    EXPECT_EQ(PixelAt(rgb, 80, 60), (std::array<BYTE, 3>{217, 247, 37}));
    EXPECT_EQ(PixelAt(rgb, 159, 119), ExpectedPixel(200, 40, 130));
}

TEST_F(Engine, GammaTableFollowsTheCurveAndHoldsAt255) {
    BuildGammaTable(0);  // taken as 1.3
    const BYTE* g = GammaTable();
    const int at[] = {0, 4, 8, 12, 16, 128, 248, 252};
    const int want[] = {0, 13, 22, 30, 36, 157, 250, 252};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g[at[i]], want[i]) << at[i];
    BuildGammaTable(1.5);
    EXPECT_EQ(g[128], 180);
    // Above 2.0 the curve starts over 255: held there, not wrapped; a huge registry value as well.
    for (double gamma : {2.5, 429496729.5}) {
        BuildGammaTable(gamma);
        EXPECT_EQ(g[0], 0);
        for (int i = 1; i < 256; ++i)
            ASSERT_EQ(g[i], 255) << gamma << " " << i;
    }
}

TEST_F(Engine, CompressedFrameFillsExactlyItsBytesWithMarkers) {
    std::vector<BYTE> rgb(kRgbFrameBytes);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = BYTE(i * 7);
    std::vector<BYTE> out(kVmraFrameBytes + 100, 0xEE);
    engine_->CompressFrame(rgb.data(), out.data());
    for (int r = 0; r < 120; ++r)
        for (int slot : kMarkerSlots)
            ASSERT_EQ(out[r * 105 + slot], 0x80) << r << " " << slot;
    for (size_t i = kVmraFrameBytes; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xEE);
}

TEST_F(Engine, CompressorCodesGreyStepsAndCarriesTheRemainder) {
    // Grey 166 has luminance 159 (sample 39): from 32 a difference of 7 (code 12, nothing left over);
    // grey 230 has 214 (sample 53): 14 (code 13).
    std::vector<BYTE> rgb(kRgbFrameBytes, 166);
    BYTE* top = rgb.data() + 119 * 480;  // the top row is the last in memory
    for (int x = 2; x < 160; ++x)
        std::memset(top + 3 * x, 230, 3);
    std::vector<BYTE> out(kVmraFrameBytes);
    engine_->CompressFrame(rgb.data(), out.data());
    EXPECT_EQ(out[0], 0xC8);  // +7, then 0
    EXPECT_EQ(out[1], 0xD8);  // +14, then 0
    EXPECT_EQ(out[105], 0xC8);  // the next row starts from 32 again
}

TEST_F(Engine, CompressThenDecompressGivesThePictureBackInPlace) {
    // A smooth picture: byte 0 rises to the right, byte 2 to the top, byte 1 in between.
    std::vector<BYTE> rgb(kRgbFrameBytes);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            BYTE* p = rgb.data() + (119 - y) * 480 + 3 * x;
            p[0] = BYTE(40 + x);
            p[1] = BYTE(60 + (x + y) / 3);
            p[2] = BYTE(180 - y);
        }
    std::vector<BYTE> coded(kVmraFrameBytes);
    engine_->CompressFrame(rgb.data(), coded.data());
    auto back = Decode(coded);
    double err = 0;
    for (size_t i = 0; i < rgb.size(); ++i)
        err += (double(rgb[i]) - back[i]) * (double(rgb[i]) - back[i]);
    double psnr = 10 * std::log10(255.0 * 255.0 / (err / rgb.size()));
    EXPECT_GT(psnr, 35.0);  // 37.7 dB as built

    // The byte order is pinned: a picture strong in byte 0 comes back strong in byte 0.
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 60;
        rgb[i + 2] = 40;
    }
    engine_->CompressFrame(rgb.data(), coded.data());
    back = Decode(coded);
    auto p = PixelAt(back, 80, 60);
    EXPECT_NEAR(p[0], 200, 8);
    EXPECT_NEAR(p[1], 60, 8);
    EXPECT_NEAR(p[2], 40, 8);
}

class BurnIn : public Engine {
protected:
    void SetUp() override {
        SetMixerDword("Timecode", 1);
        Engine::SetUp();
    }
    // The digit drawn in cell n, read back from a decoded grey picture as the font's rows; in a half
    // frame plane row r is picture row 2r.
    static std::vector<std::string> Cell(const std::vector<BYTE>& rgb, int n, bool half = false) {
        std::vector<std::string> rows;
        for (int r = 0; r < 9; ++r) {
            std::string line;
            for (int c = 0; c < 7; ++c) {
                auto v = PixelAt(rgb, 10 + 7 * n + c, (10 + r) * (half ? 2 : 1));
                line += v == Grey(224) ? '#' : v == Grey(16) ? '.' : '?';
            }
            rows.push_back(line);
        }
        return rows;
    }
    // The same from the luminance plane, where BurnTimecode draws.
    std::vector<std::string> PlaneCell(int n) const {
        std::vector<std::string> rows;
        for (int r = 0; r < 9; ++r) {
            std::string line;
            for (int c = 0; c < 7; ++c) {
                BYTE v = engine_->LumaPlane()[(10 + r) * 160 + 10 + 7 * n + c];
                line += v == 224 ? '#' : v == 16 ? '.' : '?';
            }
            rows.push_back(line);
        }
        return rows;
    }
};

TEST_F(BurnIn, RowZeroMarkerBytesAreDrawnAsFourDigits) {
    ASSERT_TRUE(engine_->BurnIn());
    auto frame = UniformFrame(120, Flat());
    frame[25] = 1, frame[36] = 2, frame[57] = 3, frame[78] = 4, frame[99] = 9;
    frame[105 + 25] = 7;  // other rows' slots count for nothing
    auto rgb = Decode(frame);
    const std::vector<std::string> one = {".......", "...#...", "..##...", "...#...", "...#...",
                                          "...#...", "...#...", "..###..", "......."};
    const std::vector<std::string> four = {".......", "....#..", "...##..", "..#.#..", ".#..#..",
                                           ".#####.", "....#..", "....#..", "......."};
    EXPECT_EQ(Cell(rgb, 0), one);
    EXPECT_EQ(Cell(rgb, 3), four);
    EXPECT_EQ(Cell(rgb, 1)[7], ".#####.");          // the foot of a 2
    EXPECT_EQ(PixelAt(rgb, 9, 10), Grey(128));      // outside the cells nothing changes
    EXPECT_EQ(PixelAt(rgb, 38, 18), Grey(128));
    EXPECT_EQ(PixelAt(rgb, 10, 9), Grey(128));
    EXPECT_EQ(PixelAt(rgb, 10, 19), Grey(128));
}

TEST_F(BurnIn, BytesThatAreNotDigitsStillGiveFourDigits) {
    auto frame = UniformFrame(60, Flat());
    frame[25] = frame[36] = frame[57] = frame[78] = 128;  // 142,208 shows 2, 2, 0, 8
    auto rgb = Decode(frame, true);
    EXPECT_EQ(Cell(rgb, 0, true), Cell(rgb, 1, true));
    EXPECT_EQ(Cell(rgb, 2, true)[1], "..###..");
    EXPECT_EQ(Cell(rgb, 3, true)[4], "..###..");
    // In a half frame the digits are twice as tall: plane row 11 is picture rows 22 and 23.
    EXPECT_EQ(PixelAt(rgb, 13, 22), Grey(224));
    EXPECT_EQ(PixelAt(rgb, 13, 23), Grey(224));
    engine_->BurnTimecode(-5);
    EXPECT_EQ(PlaneCell(3)[2], ".#...#.");  // a 0
}

}  // namespace
