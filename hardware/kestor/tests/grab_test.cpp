/*
 * Checks the engine's still-picture paths against a simulated box: grabs are read back into
 * bitmaps and compared with the input picture the box says it grabbed, and written bitmaps are
 * compared with the box's frame memory. The fixture opens the engine before each test body, and
 * Input has to follow the grab because its picture depends on the grabbed frame. Later tests
 * inject busy-line faults through the box and follow where the failure surfaces: at the grab, at
 * the wait or only at the read.
 */
#include <cstdlib>
#include <cstring>

#include "FramePlanes.h"
#include "OpenFixture.h"

namespace {

using devices::Box;

class Grabs : public OpenTest {
protected:
    // EXPECT, because gtest's ASSERT macros cannot be used in a constructor. A failed open is
    // therefore reported, but the test body still runs.
    Grabs() { EXPECT_EQ(engine->Open(1), 1); }

    // The grabbed frame's line as the box's input had it.
    void Input(int line, uint8_t* y, uint8_t* c) { Box::TestPicture(box->GrabbedFrame(), line, 720, y, c); }

    // Returning 0 from the progress callback asks the transfer to stop.
    static int Cancel(double) { return 0; }
};

TEST_F(Grabs, FrameReadsBackAsTheInputHadIt) {
    ASSERT_EQ(engine->GrabFrame(1, 0), 1);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_NONE);
    Dib picture(720, 480, 24);
    ASSERT_EQ(engine->ReadBitmap(picture, 0, KR_YUV, nullptr, 2), 1);
    uint8_t y[720], c[720];
    for (int line : {0, 1, 255, 476}) {
        Input(line, y, c);
        // Chroma is shared by pairs of columns: pixels 4 and 5 both expect c[4] in byte 1 and c[5]
        // in byte 2. The last two columns are left out of the comparison.
        for (int x = 0; x < 718; ++x) {
            const uint8_t* p = picture.PixelAddress(x, line);
            EXPECT_EQ(p[0], y[x]) << line << "," << x;
            EXPECT_EQ(p[1], c[x & ~1]) << line << "," << x;
            EXPECT_EQ(p[2], c[x | 1]) << line << "," << x;
        }
    }
}

TEST_F(Grabs, LineDoublingKeepsOneFieldAndMakesUpTheOther) {
    ASSERT_EQ(engine->GrabFrame(1, 1), 1);
    Dib picture(720, 480, 24);
    ASSERT_EQ(engine->ReadBitmap(picture, 0, KR_YUV, nullptr, 2), 1);
    uint8_t y[720], c[720];
    Input(100, y, c);
    EXPECT_EQ(picture.PixelAddress(40, 100)[0], y[40]);
    const uint8_t above = picture.PixelAddress(40, 100)[0], below = picture.PixelAddress(40, 102)[0];
    // The made-up line is the mean of its neighbours with halves rounded up: 100 and 103 would
    // give 204 / 2 = 102. The sum is done in int, so two bright bytes do not wrap.
    EXPECT_EQ(picture.PixelAddress(40, 101)[0], (above + below + 1) / 2);
}

TEST_F(Grabs, ScaledReadDropsTheEdgesAndResamples) {
    ASSERT_EQ(engine->GrabFrame(1, 0), 1);
    Dib picture(360, 240, 24);
    ASSERT_EQ(engine->ReadBitmap(picture, 1, KR_YUV, nullptr, 2), 1);
    uint8_t y[720], c[720];
    // Output (90, 120) comes from about column 6 + 90 * 708 / 360 of line 120 * 478 / 240.
    Input(239, y, c);
    // Resampling may blend neighbouring pixels, hence a tolerance instead of equality.
    EXPECT_NEAR(picture.PixelAddress(90, 120)[0], y[6 + 177], 6);
}

TEST_F(Grabs, ThumbnailIsAQuarterOfTheFrame) {
    ASSERT_EQ(engine->GrabPicon(1), 1);
    Dib picture(180, 120, 24);
    ASSERT_EQ(engine->ReadBitmap(picture, 0, KR_YUV, nullptr, 2), 1);
    uint8_t y[720], c[720];
    Input(4 * 30, y, c);
    // Column 177 reads luma from input column 708, but chroma from 704, because the pair is formed
    // in the thumbnail (176) before multiplying by 4.
    for (int x : {0, 1, 90, 177}) {
        EXPECT_EQ(picture.PixelAddress(x, 30)[0], y[4 * x]) << x;
        EXPECT_EQ(picture.PixelAddress(x, 30)[1], c[4 * (x & ~1)]) << x;
    }
}

TEST_F(Grabs, PictureAndAlphaLandInTheFrameMemory) {
    Dib picture(720, 480, 32);
    for (int line = 0; line < 480; ++line)
        for (int x = 0; x < 720; ++x) {
            // Luma varies in both directions, so a shifted row or column shows up in the
            // comparison. Both chroma bytes are equal and constant along a line, and alpha depends
            // only on the column.
            uint8_t* p = picture.PixelAddress(x, line);
            p[0] = static_cast<uint8_t>(16 + (x + line) % 200);
            p[1] = p[2] = static_cast<uint8_t>(128 + (line % 50));
            p[3] = static_cast<uint8_t>(x % 256);
        }
    ASSERT_EQ(engine->WriteBitmap(picture, 0, KR_YUV, nullptr), 1);
    EXPECT_EQ(engine->GetOverlay(), 1);
    FramePlanes expected(720, 480);
    expected.FromDib(picture, KR_YUV);
    const size_t size = static_cast<size_t>(expected.GetPlaneSize());
    EXPECT_EQ(std::memcmp(box->FrameMemory(0), expected.GetLuma(), size), 0);
    EXPECT_EQ(std::memcmp(box->FrameMemory(1), expected.GetChroma(), size), 0);
    EXPECT_EQ(std::memcmp(box->FrameMemory(2), expected.GetAlpha(), size), 0);

    Dib mask(720, 480, 8);
    // A grey ramp makes each palette index stand for its own value, so the mask's bytes are also
    // its grey levels.
    for (int i = 0; i < 256; ++i)
        mask.GetColors()[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    for (int line = 0; line < 480; ++line)
        for (int x = 0; x < 720; ++x)
            *mask.PixelAddress(x, line) = static_cast<uint8_t>(line / 2);
    ASSERT_EQ(engine->WriteAlpha(mask, 0, nullptr), 1);
    expected.AlphaFromDib(mask);
    EXPECT_EQ(std::memcmp(box->FrameMemory(2), expected.GetAlpha(), size), 0);

    // A picture without alpha writes two planes and takes the overlay off.
    Dib plain(720, 480, 24);
    plain.Set(0);
    ASSERT_EQ(engine->WriteBitmap(plain, 0, KR_YUV, nullptr), 1);
    EXPECT_EQ(engine->GetOverlay(), 0);
    // Plane 2 still holds the mask written before; only the overlay state changed.
    EXPECT_EQ(std::memcmp(box->FrameMemory(2), expected.GetAlpha(), size), 0);

    // And both come back through a read.
    Dib back(720, 480, 32);
    ASSERT_EQ(engine->ReadBitmap(back, 0, KR_YUV, nullptr, 2), 1);
    EXPECT_EQ(back.PixelAddress(10, 200)[3], 100);
    EXPECT_EQ(back.PixelAddress(10, 200)[0], 0);
}

TEST_F(Grabs, AlphaNeedsAnEightBitMask) {
    Dib wrong(720, 480, 24);
    ForgetPackets();
    EXPECT_EQ(engine->WriteAlpha(wrong, 0, nullptr), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_INVALID_BITMAP);
    // ForgetPackets set the baseline, so a sum of zero shows the mask was refused before a packet
    // of either kind went out.
    EXPECT_EQ(NewPackets(2) + NewPackets(4), 0u);
}

TEST_F(Grabs, ProgressCancelsScaledTransfers) {
    Dib small(360, 240, 24);
    small.Set(0x808080);
    EXPECT_EQ(engine->WriteBitmap(small, 1, KR_RGB, Cancel), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_CANCELLED);
    // A cancelled transfer must not leave the callback installed, or a later transfer would still
    // call it.
    EXPECT_EQ(engine->m_progress, nullptr);
    ASSERT_EQ(engine->GrabFrame(1, 0), 1);
    EXPECT_EQ(engine->ReadBitmap(small, 1, KR_RGB, Cancel, 2), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_CANCELLED);
    // Unscaled transfers never ask.
    Dib full(720, 480, 24);
    EXPECT_EQ(engine->ReadBitmap(full, 0, KR_RGB, Cancel, 2), 1);
}

TEST_F(Grabs, BusyLineThatNeverRises) {
    box->Faults().busyNeverRises = true;
    EXPECT_EQ(engine->GrabFrame(0, 0), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_GRAB_PROTOCOL);
    const DWORD start = GetTickCount();
    EXPECT_EQ(engine->WaitGrab(), 0);
    // The unsigned difference stays right even if the tick count wraps between the two calls.
    EXPECT_GE(GetTickCount() - start, 200u);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_GRAB_PROTOCOL);
}

TEST_F(Grabs, BusyLineStuckHighTimesOut) {
    box->Faults().busyStuckHigh = true;
    // With a first argument of 1 the grab waits for its end, so the stuck line is reported here.
    // With 0, as in UnfinishedGrabFailsItsReadBack, the same fault goes unnoticed until the read.
    EXPECT_EQ(engine->GrabFrame(1, 0), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_GRAB_TIMEOUT);
    // Still busy from that grab: the next one starts irregularly.
    EXPECT_EQ(engine->GrabFrame(0, 0), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_GRAB_PROTOCOL);
}

TEST_F(Grabs, UnfinishedGrabFailsItsReadBack) {
    box->Faults().busyStuckHigh = true;
    ASSERT_EQ(engine->GrabFrame(0, 0), 1);  // the line rose: the start looked right
    Dib picture(720, 480, 24);
    // The read has to wait for the pending grab first, and that wait is what times out.
    EXPECT_EQ(engine->ReadBitmap(picture, 0, KR_RGB, nullptr, 2), 0);
    EXPECT_EQ(engine->GetErrorCode(), KR_ERR_GRAB_TIMEOUT);
    box->Faults() = {};
    // A fresh grab reads back again.
    ASSERT_EQ(engine->GrabFrame(1, 0), 1);
    EXPECT_EQ(engine->ReadBitmap(picture, 0, KR_RGB, nullptr, 2), 1);
}

}  // namespace
