// The row decoders against the plane decoder they replaced, kept here as the reference: random
// frames of each format, with and without the burn-in, under several gamma tables, through the
// plain kernels and through each vector set the processor has, must give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "CodecRows.h"
#include "CodecTestUtil.h"
#include "MixerKey.h"
#include "kavlo/TempRoot.h"
#include "media/YuvConvert.h"

using namespace codec_test;

namespace {

// The plane decoder: every coded row into three full planes through a byte reader that skips the
// marker slots, the burn-in into the luminance plane, then the planes to the picture.
class ReferenceDecoder {
public:
    explicit ReferenceDecoder(bool burnIn) : burnIn_(burnIn) {}

    // Decodes one coded frame in three passes: rows into the planes, the burn-in, then planes to
    // the bottom-up picture. A half frame has 60 coded rows and fills 120 picture rows. The caller
    // supplies 57600 bytes at rgb.
    void Decompress(const BYTE* in, BYTE* rgb, bool half) {
        // The top bit of a code gives the direction and the low three bits the size, so codes 0
        // and 8 both leave the level where it is.
        static constexpr int kStep[16] = {0, -1, -2, -4, -7, -14, -24, -39, 0, 1, 2, 4, 7, 14, 24, 39};
        static constexpr int kLumaByte[8] = {0, 1, 2, 4, 5, 6, 7, 9};
        const BYTE* gamma = GammaTable();
        const int rows = half ? 60 : 120;
        // The object decodes many frames, so both read positions must return to the start or the
        // next frame would be read past its end.
        readPos_ = readRowPos_ = 0;
        for (int r = 0; r < rows; ++r) {
            // The level restarts at 32 on each row, which keeps rows independent. A row of 0x88
            // bytes never moves it and yields gamma[128] throughout.
            int level = 32;
            BYTE* y = luma_ + r * 160;
            BYTE* a = chromaA_ + r * 160;
            BYTE* b = chromaB_ + r * 160;
            int prevA = 0, prevB = 0;
            for (int blk = 0; blk < 10; ++blk) {
                BYTE data[10];
                for (BYTE& v : data)
                    v = ReadByte(in);
                BYTE* out = y + blk * 16;
                for (int k = 0; k < 8; ++k) {
                    BYTE pair = data[kLumaByte[k]];
                    // The high nibble is the left pixel of the pair, so eight luminance bytes give
                    // the block's 16 pixels in order.
                    for (int code : {pair >> 4, pair & 0x0F}) {
                        level += kStep[code];
                        // The held value carries into the next code, so clamping only the output
                        // would differ: 60 + 39 is held at 63, and a following -39 gives 24, not
                        // 60. It also keeps the gamma index at 252 or below.
                        level = level < 0 ? 0 : (level > 63 ? 63 : level);
                        *out++ = gamma[level * 4];
                    }
                }
                int curA = data[3], curB = data[8];
                // A chroma sample belongs to the middle of its block. The first eight pixels have
                // no left neighbour and repeat the first sample; each later block fills the 16
                // pixels between the previous centre and its own.
                if (blk == 0) {
                    std::memset(a, curA, 8);
                    std::memset(b, curB, 8);
                } else {
                    int at = 8 + (blk - 1) * 16;
                    for (int k = 0; k < 16; ++k) {
                        // The division truncates toward zero, which a right shift would not do for
                        // falling chroma. From 100 to 90, k = 1 gives -10 / 16 = 0 and stays at
                        // 100, while a shift would give 99.
                        a[at + k] = static_cast<BYTE>(prevA + (k * (curA - prevA)) / 16);
                        b[at + k] = static_cast<BYTE>(prevB + (k * (curB - prevB)) / 16);
                    }
                }
                prevA = curA;
                prevB = curB;
            }
            // The ramps end at pixel 151, since 8 + 9 * 16 = 152, so the last sample is repeated
            // over the remaining eight.
            std::memset(a + 152, prevA, 8);
            std::memset(b + 152, prevB, 8);
        }
        // The digits come from the first four marker slots of the first row. This has to follow
        // the row loop, which would otherwise overwrite the digits in the luminance plane.
        if (burnIn_)
            Burn(1000 * in[25] + 100 * in[36] + 10 * in[57] + in[78]);
        for (int r = 0; r < rows; ++r) {
            // Coded row r of a half frame lands on picture row 2r, and the copy 480 bytes lower in
            // memory is row 2r + 1. For r = 59 that copy is the start of the buffer.
            int pictureRow = half ? 2 * r : r;
            BYTE* out = rgb + (119 - pictureRow) * 480;
            for (int i = 0; i < 160; ++i)
                ToPixel(luma_[r * 160 + i], chromaA_[r * 160 + i], chromaB_[r * 160 + i], out + 3 * i);
            if (half)
                std::memcpy(out - 480, out, 480);
        }
    }

    // The input is 19200 luminance bytes followed by two 40 by 30 chroma planes, 21600 bytes in
    // all. Each chroma sample covers a 4 by 4 square without interpolation, and no gamma is
    // applied.
    static void DecodeYvu9(const BYTE* in, BYTE* rgb) {
        const BYTE* first = in + 19200;
        const BYTE* second = first + 1200;
        for (int n = 0; n < 120; ++n) {
            BYTE* out = rgb + (119 - n) * 480;
            for (int i = 0; i < 160; ++i)
                ToPixel(in[n * 160 + i], first[(n / 4) * 40 + i / 4], second[(n / 4) * 40 + i / 4], out + 3 * i);
        }
    }

private:
    // Sums the 16.16 table terms, adds a half to round, and clamps to a byte. The first chroma
    // value feeds output bytes 1 and 2, the second bytes 0 and 1.
    static void ToPixel(int y, int first, int second, BYTE* out) {
        const YuvTables& t = GetYuvTables();
        auto fix = [](int32_t s) {
            int v = (s + 0x8000) >> 16;
            return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
        };
        int32_t luma = t.y[y];
        out[0] = fix(luma + t.vToR[second]);
        out[1] = fix(luma + t.vToG[second] + t.uToG[first]);
        out[2] = fix(luma + t.uToB[first]);
    }

    // Returns the next data byte, stepping over a marker slot when it stands on one. A single
    // check is enough because no two marker slots are adjacent.
    BYTE ReadByte(const BYTE* in) {
        auto marker = [](int p) { return p == 25 || p == 36 || p == 57 || p == 78 || p == 99; };
        if (marker(readRowPos_)) {
            ++readPos_;
            ++readRowPos_;
        }
        // The row position wraps after 105 bytes to find the markers of the next row, while
        // readPos_ runs on through the frame.
        if (++readRowPos_ == 105)
            readRowPos_ = 0;
        return in[readPos_++];
    }

    // Draws four digits in cells 7 wide and 9 high from pixel (10, 10) of the luminance plane. In
    // a half frame these rows are doubled later, so the digits come out twice as tall.
    void Burn(int value) {
        static const char* const kFont[10][7] = {
            {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
            {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
            {".###.", "#...#", "....#", ".###.", "#....", "#....", "#####"},
            {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."},
            {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
            {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
            {".###.", "#...#", "#....", "####.", "#...#", "#...#", ".###."},
            {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."},
            {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
            {".###.", "#...#", "#...#", ".####", "....#", "#...#", ".###."},
        };
        // Slot bytes need not be digits, so value can exceed 9999; the remainders keep each font
        // index within 0..9.
        const int digits[4] = {(value / 1000) % 10, (value / 100) % 10, (value / 10) % 10, value % 10};
        for (int n = 0; n < 4; ++n)
            for (int row = 0; row < 9; ++row)
                for (int col = 0; col < 7; ++col) {
                    bool inside = row >= 1 && row <= 7 && col >= 1 && col <= 5;
                    bool lit = inside && kFont[digits[n]][row - 1][col - 1] == '#';
                    // The plane already holds values after gamma, so 224 and 16 reach the
                    // conversion unchanged whatever table is set.
                    luma_[(10 + row) * 160 + 10 + n * 7 + col] = lit ? 224 : 16;
                }
    }

    bool burnIn_;
    int readPos_ = 0, readRowPos_ = 0;
    // Planes of 160 by 120, chroma included because it is interpolated to full width. A half frame
    // uses only the first 60 rows.
    BYTE luma_[19200], chromaA_[19200], chromaB_[19200];
};

// Kernel sets to try: the plain one always, each vector set the processor has.
std::vector<const codec_rows::Kernels*> KernelChoices() {
    std::vector<const codec_rows::Kernels*> choices = {&codec_rows::PlainKernels()};
    for (const codec_rows::Kernels* set : {codec_rows::Avx2Kernels(), codec_rows::Avx512Kernels()})
        if (set)
            choices.push_back(set);
    return choices;
}

const char* Name(const codec_rows::Kernels* set) {
    return set == &codec_rows::PlainKernels() ? "plain" : set == codec_rows::Avx2Kernels() ? "avx2" : "avx512";
}

class RowDecoders : public ::testing::Test {
protected:
    // The forced set outlives the engine and the fixture, so it is cleared here to keep one test's
    // choice out of the next.
    void TearDown() override { codec_rows::ForceKernels(nullptr); }

    // Must run before the engine is built, since the test expects BurnIn() to reflect the value
    // straight after construction.
    static void SetTimecode(DWORD on) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MixerKey::kPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "Timecode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        RegCloseKey(key);
    }

    // Random bytes, with a share of frames whose luminance codes sit at the ends of the step table
    // so that the levels spend time held at 0 and 63.
    std::vector<BYTE> RandomFrame(size_t bytes, int trial) {
        std::vector<BYTE> frame(bytes);
        std::uniform_int_distribution<int> byte(0, 255);
        for (BYTE& b : frame)
            b = static_cast<BYTE>(byte(rng_));
        // Each nibble keeps only its top bit and becomes 15 or 7, a step of +39 or -39. Byte 0x93
        // turns into 0xF7: from 32 the level is held at 63, then drops to 24.
        if (trial % 3 == 1)
            for (BYTE& b : frame)
                b = static_cast<BYTE>((b & 0x80 ? 0xF0 : 0x70) | (b & 0x08 ? 0x0F : 0x07));
        return frame;
    }

    kavlo::test::TempRoot root_;
    // The fixed seed makes a failing trial repeatable; each test gets a new fixture and so starts
    // the sequence afresh.
    std::mt19937 rng_{20261214};
};

TEST_F(RowDecoders, CodedFramesGiveTheReferenceBytes) {
    for (DWORD burn : {0u, 1u}) {
        SetTimecode(burn);
        auto engine = std::make_unique<CodecEngine>();
        ASSERT_EQ(engine->BurnIn(), burn != 0);
        ReferenceDecoder reference(burn != 0);
        for (const codec_rows::Kernels* set : KernelChoices()) {
            codec_rows::ForceKernels(set);
            for (int trial = 0; trial < 12; ++trial) {
                // Trials 0, 4 and 8 pass 0.0; the others range from 0.6 (trial 7) to 2.4 (trial
                // 6). The reference reads the resulting table through GammaTable().
                BuildGammaTable(trial % 4 == 0 ? 0.0 : 0.6 + 0.3 * (trial % 7));
                for (bool half : {false, true}) {
                    auto frame = RandomFrame(half ? kNbxlFrameBytes : kVmraFrameBytes, trial);
                    // Odd trials burn in 1907. Even trials keep whatever bytes the frame has
                    // there, which tries values that are not digits.
                    if (trial % 2)  // timecode slots that are digits
                        frame[25] = 1, frame[36] = 9, frame[57] = 0, frame[78] = 7;
                    // The two buffers start with different bytes, so a position that neither
                    // decoder writes shows up as a difference.
                    std::vector<BYTE> want(kRgbFrameBytes, 0xEE), got(kRgbFrameBytes, 0x11);
                    reference.Decompress(frame.data(), want.data(), half);
                    engine->Decompress(frame.data(), got.data(), half);
                    ASSERT_EQ(got, want) << "burn " << burn << " set " << Name(set) << " trial " << trial
                                         << " half " << half;
                }
            }
        }
    }
}

TEST_F(RowDecoders, Yvu9FramesGiveTheReferenceBytes) {
    for (const codec_rows::Kernels* set : KernelChoices()) {
        codec_rows::ForceKernels(set);
        for (int trial = 0; trial < 12; ++trial) {
            auto frame = RandomFrame(kYvu9FrameBytes, trial);
            std::vector<BYTE> want(kRgbFrameBytes, 0xEE), got(kRgbFrameBytes, 0x11);
            ReferenceDecoder::DecodeYvu9(frame.data(), want.data());
            DecodeYvu9(frame.data(), got.data());
            ASSERT_EQ(got, want) << "set " << Name(set) << " trial " << trial;
        }
    }
}

// The extremes of every input: all-zero and all-0xFF frames, where the clamps of the conversion
// do the work.
TEST_F(RowDecoders, FlatExtremesGiveTheReferenceBytes) {
    // Sets a table of its own, so the result does not depend on which test built the last one.
    BuildGammaTable(1.0);
    CodecEngine engine;
    ReferenceDecoder reference(false);
    for (const codec_rows::Kernels* set : KernelChoices()) {
        codec_rows::ForceKernels(set);
        // With 0xFF the first code already takes the level from 32 to 63, where it stays. Bytes
        // 0x00 and 0x80 hold only zero steps and keep it at 32, so there the chroma makes the
        // difference.
        for (BYTE fill : {BYTE(0x00), BYTE(0xFF), BYTE(0x80)}) {
            std::vector<BYTE> coded(kVmraFrameBytes, fill), yvu9(kYvu9FrameBytes, fill);
            std::vector<BYTE> want(kRgbFrameBytes), got(kRgbFrameBytes);
            reference.Decompress(coded.data(), want.data(), false);
            engine.Decompress(coded.data(), got.data(), false);
            EXPECT_EQ(got, want) << int(fill) << " " << Name(set);
            ReferenceDecoder::DecodeYvu9(yvu9.data(), want.data());
            DecodeYvu9(yvu9.data(), got.data());
            EXPECT_EQ(got, want) << int(fill) << " " << Name(set);
        }
    }
}

}  // namespace
