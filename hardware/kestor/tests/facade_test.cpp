/*
 * Drives the box through its public surfaces: the flat handle functions, the Kestor and KestorPlus
 * classes, the lock, the stored mixer settings and the frame time text. Tests that build their own
 * facade first release the fixture's engine, so that it does not share the box with the one under
 * test. Results are then compared with the simulated box's memory and registers, with recorded
 * dialogs, or with the registry under a temporary root.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include <type_traits>
#include <vector>

#include "KestorFunctions.h"
#include "KestorLock.h"
#include "KestorPlus.h"
#include "MixerKey.h"
#include "OpenFixture.h"
#include "plat/Dialogs.h"

namespace {

using devices::Box;

// Header and bits of a caller's picture, as the capture driver passes them.
struct Picture {
    // The size leaves out the padding of DIB rows to four bytes. The widths used here need none:
    // 720 * 3 = 2160 is a multiple of 4.
    Picture(int width, int height, int bits) : info{}, pixels(static_cast<size_t>(width) * height * (bits / 8)) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A positive height means the rows are stored bottom-up.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = static_cast<WORD>(bits);
        info.bmiHeader.biCompression = BI_RGB;
        info.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size());
    }
    BITMAPINFO info;
    std::vector<unsigned char> pixels;
};

using Facade = OpenTest;

// Two facades must never own one engine.
static_assert(!std::is_copy_constructible_v<Kestor> && !std::is_copy_assignable_v<Kestor>);
static_assert(!std::is_copy_constructible_v<KestorPlus> && !std::is_copy_assignable_v<KestorPlus>);

TEST_F(Facade, FlatFunctionsDriveABoxThroughItsHandle) {
    engine.reset();
    KestorStruct* box1 = krCreate(KR_NTSC, KR_INPUT_1);
    ASSERT_NE(box1, nullptr);
    EXPECT_EQ(krGetErrorCode(box1), KR_ERR_NONE);
    EXPECT_EQ(krClose(box1), 0);
    EXPECT_EQ(krSetParallelPort(box1, 0, "LPT1"), 1);
    EXPECT_EQ(krGetParallelPort(box1), 0x378);
    ASSERT_EQ(krOpen(box1), 1);
    EXPECT_EQ(krGetPiconWidth(box1), 180);
    EXPECT_EQ(krGetHeight(box1), 480);
    ASSERT_EQ(krGrabFrame(box1, 1, 0), 1);
    Picture picture(720, 480, 24);
    ASSERT_EQ(krReadBitmap(box1, &picture.info, picture.pixels.data(), 0, KR_YUV, nullptr), 1);
    uint8_t y[720], c[720];
    Box::TestPicture(box->GrabbedFrame(), 0, 720, y, c);
    // Bottom-up rows: line 0 is the last row in memory.
    EXPECT_EQ(picture.pixels[(size_t(479) * 720 + 33) * 3], y[33]);
    Picture written(720, 480, 24);
    written.pixels.assign(written.pixels.size(), 0x80);
    ASSERT_EQ(krWriteBitmap(box1, &written.info, written.pixels.data(), 0, KR_YUV, nullptr), 1);
    EXPECT_EQ(box->FrameMemory(0)[1536 + 5], 0x80);
    EXPECT_EQ(krSetAlpha(box1, 77), 1);
    EXPECT_EQ(box->FrameMemory(2)[1536 + 5], 77);
    EXPECT_EQ(krSetGraphicFade(box1, 1000), 1);
    // Fades are given in thousandths and stored on a scale of 128, so 1000 becomes 128.
    EXPECT_EQ(box->MixerRegister(19) & 0xFF, 128);
    Picture mask(720, 480, 24);
    // krWriteBitmap took a picture of this same size and depth, but as an alpha mask it is refused
    // and the error text is set.
    EXPECT_EQ(krWriteAlpha(box1, &mask.info, mask.pixels.data(), 0, nullptr), 0);
    EXPECT_STREQ(krGetErrorString(box1), "Invalid bitmap");
    EXPECT_GE(krSetStreamingMode(box1, 2), 0);
    EXPECT_EQ(box->ImageId(), 5005);
    EXPECT_EQ(krOpenWithoutLptOpen(box1), 1);
    krDestroy(box1);
    EXPECT_FALSE(box->IsConfigured());
    // Destroying a null handle has to be harmless.
    krDestroy(nullptr);
}

TEST_F(Facade, ErrorTextsStayPutAndUnknownCodesHaveOne) {
    // The pointers are kept across later calls on purpose: a text built in one shared buffer would
    // have changed by the last check.
    const char* none = KestorHardware::ErrorText(KR_ERR_NONE);
    const char* noRbf = KestorHardware::ErrorText(KR_ERR_NO_RBF_FILE);
    EXPECT_STREQ(none, "No error");
    EXPECT_STREQ(noRbf, "No RBF file");
    EXPECT_STREQ(KestorHardware::ErrorText(5106), "Kestor error");
    EXPECT_STREQ(KestorHardware::ErrorText(KR_ERR_NO_PORT), "No printer port");
    EXPECT_STREQ(none, "No error");  // the later calls left the earlier texts alone
}

TEST_F(Facade, SizesPerStandard) {
    engine.reset();
    Kestor pal(KR_PAL, KR_INPUT_1);
    EXPECT_EQ(pal.GetHeight(), 572);
    // Picons are a quarter of the frame each way: 572 / 4 = 143 and 720 / 4 = 180.
    EXPECT_EQ(pal.GetPiconHeight(), 143);
    EXPECT_EQ(pal.GetPiconWidth(), 180);
    EXPECT_EQ(pal.GetErrorCode(), KR_ERR_NONE);
    EXPECT_EQ(pal.GetParallelPortType(), KR_ECP);  // asked of the ECR even while closed
    KestorPlus ntsc;
    EXPECT_EQ(ntsc.FramesPerSecond(), 30);
}

TEST_F(Facade, LockSerialisesTwoThreads) {
    engine.reset();
    Kestor shared;
    std::atomic<int> inside{0}, overlaps{0};
    auto work = [&] {
        for (int i = 0; i < 50; ++i) {
            // Being the first local, the lock is released last, after fetch_sub has lowered the
            // count; otherwise the other thread could enter and be counted as an overlap.
            KestorLock lock(shared);
            // fetch_add returns the count before the addition, so anything but 0 means the other
            // thread is inside too.
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            shared.SetVideoFormat(i & 1 ? KR_INPUT_2 : KR_INPUT_1);
            // Yielding while the lock is held gives the other thread a chance to break in if the
            // lock does not hold.
            std::this_thread::yield();
            inside.fetch_sub(1);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(overlaps.load(), 0);
}

class Streaming : public OpenTest {
protected:
    Streaming() {
        engine.reset();
        // Dialog records and queued answers outlive a single test, so they are cleared both before
        // and after each one.
        plat::dialogs::ResetDialogTesting();
    }
    ~Streaming() override { plat::dialogs::ResetDialogTesting(); }
};

TEST_F(Streaming, RestartWaitsForTheStrokeAndSaysSoWhenItStaysHigh) {
    KestorPlus kestor;
    ASSERT_EQ(kestor.Open(1), 1);
    const int control = kestor.SetStreamingMode(0);
    EXPECT_EQ(control, kestor.GetControlByte());
    EXPECT_EQ(box->ImageId(), 5005);
    EXPECT_TRUE(box->StrokeHigh());
    EXPECT_EQ(kestor.RestartStreaming(), kestor.GetControlByte());
    EXPECT_EQ(box->StreamRestarts(), 1u);
    EXPECT_EQ(box->StreamStandardBit(), 0x10);
    EXPECT_TRUE(plat::dialogs::RecordedDialogs().empty());
    kestor.SetNibbleStreaming();
    EXPECT_EQ(box->StreamVariant(), 9);
    kestor.SetChewStreaming();
    EXPECT_EQ(box->StreamVariant(), 6);

    box->Faults().strokeStuck = true;
    // The answer has to be queued before the call that brings up the message box.
    plat::dialogs::PushButton(plat::dialogs::DialogKind::MessageBox, IDOK);
    const DWORD start = GetTickCount();
    EXPECT_EQ(kestor.RestartStreaming(), kestor.GetControlByte());
    // The restart must wait at least half a second for the stroke before it reports the failure.
    EXPECT_GE(GetTickCount() - start, 500u);
    const auto shown = plat::dialogs::RecordedDialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, plat::dialogs::DialogKind::MessageBox);
}

TEST(BoxSettings, MissingAndMisshapenValuesReadAsZero) {
    kavlo::test::TempRoot root;
    const char* key = MixerKey::kPath;
    // Reading a missing value also creates the key and stores a zero, which the rest of the test
    // relies on: RegOpenKeyExA opens existing keys and does not create them.
    EXPECT_EQ(ReadMixerSetting("Debug RBF"), 0u);
    HKEY h = NULL;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    char keyClass[32] = {};
    DWORD classSize = sizeof(keyClass);
    RegQueryInfoKeyA(h, keyClass, &classSize, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
    EXPECT_STREQ(keyClass, "Class type");
    // value starts at 7 so that the 0 checked below can only have come from the registry.
    DWORD type = 0, value = 7, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExA(h, "Debug RBF", NULL, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 0u);
    const char text[] = "yes please";
    RegSetValueExA(h, "Using ECP", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
    // Reading a value of the wrong type gives 0 and replaces the stored string with a DWORD, as
    // the next query confirms.
    EXPECT_EQ(ReadMixerSetting("Using ECP"), 0u);
    // RegQueryValueExA overwrites size with the length it found, so it is set again before each
    // query.
    size = sizeof(value);
    EXPECT_EQ(RegQueryValueExA(h, "Using ECP", NULL, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    RegCloseKey(h);
    EXPECT_EQ(WriteMixerSetting("Using ECP", 1), 1);
    EXPECT_EQ(ReadMixerSetting("Using ECP"), 1u);
}

TEST(BoxSettings, FrameTimeText) {
    CString text;
    // 3661 seconds are 1 h, 1 min and 1 s, and the 7 frames left over form the last group. The
    // third argument asks for leading zeros.
    FormatFrameTime(text, 3661 * 25 + 7, 1, 25);
    EXPECT_STREQ(text, "01:01:01:07");
    FormatFrameTime(text, 3661 * 25 + 7, 0, 25);
    EXPECT_STREQ(text, "1:01:01:07");
    // Without leading zeros the empty hour and minute groups are dropped: 162 frames at 30 per
    // second are 5 s and 12 frames.
    FormatFrameTime(text, 5 * 30 + 12, 0, 30);
    EXPECT_STREQ(text, "5:12");
    FormatFrameTime(text, 0, 0, 30);
    // For zero the frame group alone remains, so the text is never empty.
    EXPECT_STREQ(text, "0");
}

}  // namespace
