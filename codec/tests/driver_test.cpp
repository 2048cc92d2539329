// The built module's DriverProc: the answer table of the driver and compressor messages, the frame
// calls with their checks, the status procedure, hurry-up, gamma from the shared key at decompress
// begin, and the about box.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "CodecDriver.h"
#include "CodecTestUtil.h"
#include "MixerKey.h"
#include "kavlo/TempRoot.h"
#include "plat/Dialogs.h"
#include "plat/Registry.h"

using namespace codec_test;

namespace {

// Writes one value under the mixer key, creating the key if it is missing. A failed assertion
// leaves only this helper, not the test that called it.
void DriverSetMixerDword(const char* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, MixerKey::kPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// Opens without creating, so the question itself cannot bring the key into being.
bool MixerKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, MixerKey::kPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Drives the module the way a host does, through the exported DriverProc alone. Each test calls
// Load itself, and everything after that goes through Send or its wrappers.
class ModuleDriver : public ::testing::Test {
protected:
    void SetUp() override { plat::dialogs::ResetDialogTesting(); }
    // The module is released here, before the fixture's members, root_ among them, are destroyed.
    // The gamma test leaves the machine hive read-only, so that is undone for the tests that
    // follow.
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
        plat::SetMachineHiveReadOnly(false);
        plat::dialogs::ResetDialogTesting();
    }
    void Load() {
        module_ = LoadLibraryA("ZandCode.dll");
        ASSERT_NE(module_, nullptr);
        proc_ = reinterpret_cast<DRIVERPROC>(reinterpret_cast<void*>(GetProcAddress(module_, "DriverProc")));
        ASSERT_NE(proc_, nullptr);
    }
    // The driver id and handle are arbitrary non-zero values. The second parameter is a plain
    // number because it mostly carries a record's size; Send2 is for messages that take two
    // pointers.
    LRESULT Send(UINT msg, const void* l1 = nullptr, LPARAM l2 = 0) {
        return proc_(171, reinterpret_cast<HDRVR>(this), msg, reinterpret_cast<LPARAM>(l1), l2);
    }
    LRESULT Send2(UINT msg, const void* l1, const void* l2) { return Send(msg, l1, reinterpret_cast<LPARAM>(l2)); }
    // States the frame's true size in the input header, so a short vector is seen as a short
    // frame. The output header leaves its size at 0, and rgb must already hold a whole picture.
    LRESULT Decompress(const std::vector<BYTE>& frame, DWORD compression, WORD bits, std::vector<BYTE>& rgb,
                       DWORD flags = 0) {
        BITMAPINFOHEADER in = Header(compression, bits, 160, 120, DWORD(frame.size()));
        BITMAPINFOHEADER out = Header(BI_RGB, 24);
        ICDECOMPRESS ic{flags, &in, const_cast<BYTE*>(frame.data()), &out, rgb.data(), 0};
        return Send(ICM_DECOMPRESS, &ic, sizeof ic);
    }

    kavlo::test::TempRoot root_;
    HMODULE module_ = nullptr;
    // Points into module_, so it must not be called once TearDown has freed the library.
    DRIVERPROC proc_ = nullptr;
};

// Every message goes out with null parameters and without a DRV_OPEN first. The unknown messages
// 0x4001 and 0x5FFF answer 17 from the driver, while 0x0800 falls through to DefDriverProc and
// answers 0.
TEST_F(ModuleDriver, DriverMessagesAnswerAsAnInstallableDriver) {
    Load();
    struct Case {
        UINT msg;
        LRESULT answer;
    } cases[] = {{DRV_LOAD, 1},   {DRV_ENABLE, 1},         {DRV_DISABLE, 1},
                 {DRV_FREE, 1},   {DRV_INSTALL, 1},        {DRV_REMOVE, 1},
                 {DRV_POWER, 1},  {DRV_CONFIGURE, 0},      {DRV_QUERYCONFIGURE, 0},
                 {DRV_CLOSE, 1},  {ICM_COMPRESS_END, 0},   {ICM_DECOMPRESS_END, 0},
                 {ICM_DECOMPRESS_GET_PALETTE, -1},         {ICM_GETDEFAULTKEYFRAMERATE, -1},
                 {ICM_DECOMPRESSEX_QUERY, -2},             {ICM_GETDEFAULTQUALITY, -1},
                 {ICM_GETQUALITY, -1},                     {ICM_SETQUALITY, -1},
                 {0x4001, 17},    {0x5FFF, 17},            {0x0800, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.msg), c.answer) << std::hex << c.msg;
}

// Calls the driver object directly, because DriverProc hides whether a message was recognised: its
// 0 could come from the driver or from the default procedure. 0x3FFF and 0x4000 are the two sides
// of the border.
TEST(DriverDispatch, MessagesBelowTheCompressorRangeGoToTheDefaultProcedure) {
    kavlo::test::TempRoot root;
    CodecDriver driver;
    LRESULT answer = -99;
    for (UINT msg : {11u, 12u, 13u, 14u, 0x0800u, 0x3FFFu})
        EXPECT_FALSE(driver.HandleMessage(0, nullptr, msg, 0, 0, &answer)) << msg;
    EXPECT_TRUE(driver.HandleMessage(0, nullptr, 0x4000, 0, 0, &answer));
    EXPECT_EQ(answer, 17);
    // A recognised message may answer 0 as well, so the return value and not the answer tells the
    // two apart.
    EXPECT_TRUE(driver.HandleMessage(0, nullptr, DRV_QUERYCONFIGURE, 0, 0, &answer));
    EXPECT_EQ(answer, 0);
}

TEST(DriverDispatch, OpenTakesVideoTypesOnly) {
    kavlo::test::TempRoot root;
    CodecDriver driver;
    LRESULT answer = 0;
    // An open without an ICOPEN record answers 111 and is not counted as an open instance.
    driver.HandleMessage(0, nullptr, DRV_OPEN, 0, 0, &answer);
    EXPECT_EQ(answer, 111);
    EXPECT_EQ(driver.OpenCount(), 0);
    for (DWORD type : {mmioFOURCC('v', 'i', 'd', 'c'), mmioFOURCC('v', 'i', 'd', 's')}) {
        // The 55 sits in dwError, so the test can tell an accepted open, which sets it to 0, from
        // a refused one, which leaves it.
        ICOPEN open{sizeof(ICOPEN), type, mmioFOURCC('v', 'm', 'r', 'a'), ICVERSION, ICMODE_DECOMPRESS, 55};
        driver.HandleMessage(0, nullptr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open), &answer);
        EXPECT_EQ(answer, 171);
        EXPECT_EQ(open.dwError, 0);
    }
    EXPECT_EQ(driver.OpenCount(), 2);
    // The type is compared as it stands; the compressor layer gives "vidc" for "VIDC".
    for (DWORD type : {mmioFOURCC('a', 'u', 'd', 's'), mmioFOURCC('V', 'I', 'D', 'C')}) {
        ICOPEN open{sizeof(ICOPEN), type, 0, 0, 0, 55};
        driver.HandleMessage(0, nullptr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open), &answer);
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(open.dwError, 55);
    }
    // The count was 2 after the accepted opens, and the refused ones added nothing, so one close
    // leaves 1.
    driver.HandleMessage(0, nullptr, DRV_CLOSE, 0, 0, &answer);
    EXPECT_EQ(driver.OpenCount(), 1);
}

TEST_F(ModuleDriver, InfoAndStateRecords) {
    Load();
    ICINFO info;
    // The 0xAB filling shows which fields the driver writes. ICINFO is 568 bytes (24 of numbers,
    // then 16, 128 and 128 wide characters of two bytes), so a stated size of 567 must leave the
    // record alone.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(Send(ICM_GETINFO, &info, 567), 0);
    EXPECT_EQ(info.dwSize, 0xABABABABu);
    EXPECT_EQ(Send(ICM_GETINFO, nullptr, 568), 0);
    EXPECT_EQ(Send(ICM_GETINFO, &info, 568), 568);
    EXPECT_EQ(info.dwSize, 568u);
    EXPECT_EQ(info.fccType, mmioFOURCC('v', 'i', 'd', 'c'));
    EXPECT_EQ(info.fccHandler, kVmra);
    EXPECT_EQ(info.dwFlags, DWORD(VIDCF_CRUNCH));
    EXPECT_EQ(info.dwVersion, 1u);
    EXPECT_EQ(info.dwVersionICM, 0x104u);
    EXPECT_EQ(std::u16string(info.szName), u"Kavlo 400 codec");
    EXPECT_EQ(std::u16string(info.szDescription), u"Velmora Kavlo 400 video codec");
    EXPECT_EQ(info.szDriver[0], 0xABAB);  // the driver field is left alone

    // The state is a single DWORD. A null pointer asks for its size, a size below 4 answers 0 and
    // transfers nothing, and a larger buffer is accepted but still answers 4.
    DWORD state = 0x12345678, back = 0;
    EXPECT_EQ(Send(ICM_GETSTATE), 4);
    EXPECT_EQ(Send(ICM_SETSTATE), 4);
    EXPECT_EQ(Send(ICM_SETSTATE, &state, 3), 0);
    EXPECT_EQ(Send(ICM_GETSTATE, &back, 4), 4);
    // Still 0, which shows that the three-byte set before it stored nothing.
    EXPECT_EQ(back, 0u);
    EXPECT_EQ(Send(ICM_SETSTATE, &state, 4), 4);
    EXPECT_EQ(Send(ICM_GETSTATE, &back, 3), 0);
    EXPECT_EQ(Send(ICM_GETSTATE, &back, 8), 4);
    EXPECT_EQ(back, 0x12345678u);
}

// The error -2 is ICERR_BADFORMAT. The query accepts any 24-bit picture size, but an output
// header, when given, has to describe the 160 by 120 frame.
TEST_F(ModuleDriver, CompressFormatAnswers) {
    Load();
    BITMAPINFOHEADER big = Header(BI_RGB, 24, 320, 240);
    BITMAPINFOHEADER frame = Header(BI_RGB, 24);
    BITMAPINFOHEADER grey = Header(BI_RGB, 8);
    BITMAPINFOHEADER vmra = Header(kVmra, 24);
    BITMAPINFOHEADER wrongOut = Header(kVmra, 24, 160, 240);
    EXPECT_EQ(Send2(ICM_COMPRESS_QUERY, &big, nullptr), 0);  // any size passes the query
    EXPECT_EQ(Send2(ICM_COMPRESS_BEGIN, &frame, &vmra), 0);
    EXPECT_EQ(Send2(ICM_COMPRESS_QUERY, &grey, nullptr), -2);
    EXPECT_EQ(Send2(ICM_COMPRESS_QUERY, nullptr, nullptr), -2);
    EXPECT_EQ(Send2(ICM_COMPRESS_QUERY, &frame, &wrongOut), -2);
    // 120 rows of 105 bytes make the 12600.
    EXPECT_EQ(Send2(ICM_COMPRESS_GET_SIZE, &frame, nullptr), 12600);
    EXPECT_EQ(Send2(ICM_COMPRESS_GET_SIZE, &grey, nullptr), -2);

    // A null output asks for the size of the format, which is the 40 bytes of a BITMAPINFOHEADER.
    EXPECT_EQ(Send2(ICM_COMPRESS_GET_FORMAT, &big, nullptr), 40);
    BITMAPINFOHEADER out{};
    big.biXPelsPerMeter = 77;
    EXPECT_EQ(Send2(ICM_COMPRESS_GET_FORMAT, &big, &out), 0);
    EXPECT_EQ(out.biWidth, 160);
    EXPECT_EQ(out.biHeight, 120);
    EXPECT_EQ(out.biCompression, kVmra);
    EXPECT_EQ(out.biBitCount, 24);
    EXPECT_EQ(out.biSizeImage, 12600u);
    EXPECT_EQ(out.biXPelsPerMeter, 77);  // the rest comes from the input
    EXPECT_EQ(Send2(ICM_COMPRESS_GET_FORMAT, &grey, &out), -2);

    // The frame call itself takes 160 by 120 only.
    std::vector<BYTE> rgb(320 * 240 * 3), coded(12600);
    // Starts at 0 so the check after the refused call can show that no key-frame flag was set.
    DWORD flags = 0;
    ICCOMPRESS ic{};
    ic.lpbiInput = &big;
    ic.lpInput = rgb.data();
    ic.lpbiOutput = &vmra;
    ic.lpOutput = coded.data();
    ic.lpdwFlags = &flags;
    EXPECT_EQ(Send(ICM_COMPRESS, &ic, sizeof ic), -2);
    EXPECT_EQ(flags, 0u);
}

// Each case gives the answers of the query and of the format request, which differ for "nbxl": it
// can be decoded, yet the format request refuses it. Bit depth must match the format, and a
// negative height is refused.
TEST_F(ModuleDriver, DecompressFormatAnswers) {
    Load();
    struct Case {
        BITMAPINFOHEADER in;
        LRESULT query, format;
    } cases[] = {
        {Header(kVmra, 24), 0, 0},           {Header(kYvu9, 9), 0, 0},          {Header(kNbxl, 24), 0, -2},
        {Header(kVmra, 9), -2, -2},          {Header(kYvu9, 24), -2, -2},       {Header(kVmra, 24, 320, 240), -2, -2},
        {Header(kVmra, 24, 160, -120), -2, -2}, {Header(BI_RGB, 24), -2, -2},
    };
    BITMAPINFOHEADER rgb = Header(BI_RGB, 24);
    for (const Case& c : cases) {
        EXPECT_EQ(Send2(ICM_DECOMPRESS_QUERY, &c.in, nullptr), c.query) << c.in.biCompression;
        EXPECT_EQ(Send2(ICM_DECOMPRESS_QUERY, &c.in, &rgb), c.query) << c.in.biCompression;
        BITMAPINFOHEADER out{};
        EXPECT_EQ(Send2(ICM_DECOMPRESS_GET_FORMAT, &c.in, &out), c.format) << c.in.biCompression;
        if (c.format == 0) {
            EXPECT_EQ(out.biCompression, DWORD(BI_RGB));
            EXPECT_EQ(out.biBitCount, 24);
            // 160 * 120 pixels of three bytes.
            EXPECT_EQ(out.biSizeImage, 57600u);
            EXPECT_EQ(out.biWidth, 160);
        }
    }
    // With no output the size is answered before the input is looked at, so even a null input gets
    // 40.
    EXPECT_EQ(Send2(ICM_DECOMPRESS_GET_FORMAT, nullptr, nullptr), 40);
    BITMAPINFOHEADER vmra = Header(kVmra, 24), rgb32 = Header(BI_RGB, 32), big = Header(BI_RGB, 24, 320, 240);
    EXPECT_EQ(Send2(ICM_DECOMPRESS_QUERY, &vmra, &rgb32), -2);
    EXPECT_EQ(Send2(ICM_DECOMPRESS_QUERY, &vmra, &big), -2);
    EXPECT_EQ(Send2(ICM_DECOMPRESS_QUERY, nullptr, &rgb), -2);
}

// The lParam given at registration comes back here as the vector to append to, which must
// therefore outlive the calls that report to it.
LONG CALLBACK RecordStatus(LPARAM lParam, UINT message, LONG l) {
    reinterpret_cast<std::vector<UINT>*>(lParam)->push_back(message);
    return 0;
}

// The picture size is left at 0 for the first call and that is accepted; the chunk id behind
// lpckid must come back unchanged.
TEST_F(ModuleDriver, CompressCallsTheStatusProcedureAndMarksKeyFrames) {
    Load();
    std::vector<UINT> seen;
    ICSETSTATUSPROC status{0, reinterpret_cast<LPARAM>(&seen), &RecordStatus};
    EXPECT_EQ(Send(ICM_SET_STATUS_PROC, &status, sizeof status), 0);
    BITMAPINFOHEADER in = Header(BI_RGB, 24), out = Header(kVmra, 24);
    std::vector<BYTE> rgb(kRgbFrameBytes, 100), coded(kVmraFrameBytes);
    DWORD flags = 0, ckid = 0xC0FFEE;
    ICCOMPRESS ic{};
    ic.lpbiInput = &in;
    ic.lpInput = rgb.data();
    ic.lpbiOutput = &out;
    ic.lpOutput = coded.data();
    ic.lpdwFlags = &flags;
    ic.lpckid = &ckid;
    EXPECT_EQ(Send(ICM_COMPRESS, &ic, sizeof ic), 0);
    EXPECT_EQ(seen, (std::vector<UINT>{ICSTATUS_START, ICSTATUS_END}));
    EXPECT_EQ(flags, DWORD(AVIIF_KEYFRAME));
    EXPECT_EQ(ckid, 0xC0FFEEu);
    EXPECT_EQ(out.biSizeImage, 12600u);
    // Byte 25 is the first marker slot of the first row, which the compressor fills with 0x80.
    EXPECT_EQ(coded[25], 0x80);
    // A stated input size short of a whole picture is refused before anything is read.
    in.biSizeImage = kRgbFrameBytes - 1;
    // Emptied so the check below proves that the refusal came before even the start message was
    // sent.
    seen.clear();
    EXPECT_EQ(Send(ICM_COMPRESS, &ic, sizeof ic), -2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(Send(ICM_COMPRESS, nullptr, 0), -2);
}

// The flag is looked at before the formats, so the second call answers 0 although "vmra" with 9
// bits is otherwise refused. The 0x5A filling would betray any write.
TEST_F(ModuleDriver, HurryUpLeavesTheOutputAsItWas) {
    Load();
    std::vector<BYTE> rgb(kRgbFrameBytes, 0x5A);
    EXPECT_EQ(Decompress(UniformFrame(120, Flat()), kVmra, 24, rgb, ICDECOMPRESS_HURRYUP), 0);
    EXPECT_EQ(rgb, std::vector<BYTE>(kRgbFrameBytes, 0x5A));
    // even when the frame would have been refused
    EXPECT_EQ(Decompress(UniformFrame(120, Flat()), kVmra, 9, rgb, ICDECOMPRESS_HURRYUP), 0);
}

TEST_F(ModuleDriver, FramesShortOfTheirFormatOrRoomAreRefusedUntouched) {
    Load();
    struct Case {
        DWORD compression;
        WORD bits;
        DWORD inSize, outSize;
    } cases[] = {{kVmra, 24, 12599, 0}, {kNbxl, 24, 6299, 0}, {kYvu9, 9, 21599, 0}, {kVmra, 24, 12600, 57599}};
    for (const Case& c : cases) {
        // The picture buffer always has full room, whatever the header claims, so a wrong write is
        // caught by the comparison and does not overrun.
        std::vector<BYTE> frame(c.inSize, 0x88), rgb(kRgbFrameBytes, 0x5A);
        BITMAPINFOHEADER in = Header(c.compression, c.bits, 160, 120, c.inSize);
        BITMAPINFOHEADER out = Header(BI_RGB, 24, 160, 120, c.outSize);
        ICDECOMPRESS ic{0, &in, frame.data(), &out, rgb.data(), 0};
        EXPECT_EQ(Send(ICM_DECOMPRESS, &ic, sizeof ic), -2) << c.inSize << " " << c.outSize;
        EXPECT_EQ(rgb, std::vector<BYTE>(kRgbFrameBytes, 0x5A));
    }
    BITMAPINFOHEADER in = Header(kVmra, 24, 160, 120, 12600);
    std::vector<BYTE> frame(12600);
    ICDECOMPRESS noOutput{0, &in, frame.data(), nullptr, nullptr, 0};
    EXPECT_EQ(Send(ICM_DECOMPRESS, &noOutput, sizeof noOutput), -2);
    EXPECT_EQ(Send(ICM_DECOMPRESS, nullptr, 0), -2);
}

// Callers through the compressor layer often leave the image size 0: that stands for a whole frame.
TEST_F(ModuleDriver, AnImageSizeOfZeroDecodesTheWholeFrame) {
    Load();
    std::vector<BYTE> yvu9(kYvu9FrameBytes);
    // A changing pattern, so a plane read from the wrong place would alter the picture.
    for (size_t i = 0; i < yvu9.size(); ++i)
        yvu9[i] = BYTE(i * 7);
    const struct {
        DWORD compression;
        WORD bits;
        std::vector<BYTE> frame;
    } cases[] = {{kVmra, 24, UniformFrame(120, Flat(150, 60))}, {kNbxl, 24, UniformFrame(60, Flat(40, 200))},
                 {kYvu9, 9, yvu9}};
    for (const auto& c : cases) {
        // Different fillings mean the two pictures can only agree if both calls wrote every byte.
        std::vector<BYTE> sized(kRgbFrameBytes, 0x5A), unsized(kRgbFrameBytes, 0xA5);
        ASSERT_EQ(Decompress(c.frame, c.compression, c.bits, sized), 0);
        BITMAPINFOHEADER in = Header(c.compression, c.bits, 160, 120, 0);
        BITMAPINFOHEADER out = Header(BI_RGB, 24);
        ICDECOMPRESS ic{0, &in, const_cast<BYTE*>(c.frame.data()), &out, unsized.data(), 0};
        EXPECT_EQ(Send(ICM_DECOMPRESS, &ic, sizeof ic), 0) << c.bits;
        EXPECT_EQ(unsized, sized) << c.bits;
    }
}

// Relies on a module in which no begin has built the table yet, so entry 128 is still 0 and the
// picture is that of luminance 0.
TEST_F(ModuleDriver, DecodingBeforeAnyBeginUsesTheEmptyGammaTable) {
    Load();
    std::vector<BYTE> rgb(kRgbFrameBytes);
    ASSERT_EQ(Decompress(UniformFrame(120, Flat()), kVmra, 24, rgb), 0);
    EXPECT_EQ(PixelAt(rgb, 80, 60), ExpectedPixel(0, 128, 128));
    // "YVU9" takes no gamma
    std::vector<BYTE> yvu9(kYvu9FrameBytes, 128);
    ASSERT_EQ(Decompress(yvu9, kYvu9, 9, rgb), 0);
    EXPECT_EQ(PixelAt(rgb, 80, 60), ExpectedPixel(128, 128, 128));
}

TEST_F(ModuleDriver, GammaComesFromTheSharedKeyAtEveryBegin) {
    Load();
    BITMAPINFOHEADER in = Header(kVmra, 24);
    // The luminance of level 32 is the table's entry 128.
    struct Case {
        std::optional<DWORD> tenths;
        int entry128;
    } cases[] = {{std::nullopt, 157}, {0, 157}, {13, 157}, {15, 180}, {10, 128}};
    // Loading read "Timecode" with full access, which made the missing key.
    EXPECT_TRUE(MixerKeyExists());
    for (const Case& c : cases) {
        if (c.tenths)
            DriverSetMixerDword("Gamma correction", *c.tenths);
        EXPECT_EQ(Send2(ICM_DECOMPRESS_BEGIN, &in, nullptr), 0);
        std::vector<BYTE> rgb(kRgbFrameBytes);
        ASSERT_EQ(Decompress(UniformFrame(120, Flat()), kVmra, 24, rgb), 0);
        EXPECT_EQ(PixelAt(rgb, 80, 60), ExpectedPixel(c.entry128, 128, 128)) << c.entry128;
    }
    // A begin that fails its query leaves the table alone.
    DriverSetMixerDword("Gamma correction", 15);
    BITMAPINFOHEADER bad = Header(kVmra, 9);
    EXPECT_EQ(Send2(ICM_DECOMPRESS_BEGIN, &bad, nullptr), -2);
    // The key now holds 15, but the failed begin did not read it into the table, so the entry is
    // still the 128 of the last case.
    std::vector<BYTE> rgb(kRgbFrameBytes);
    Decompress(UniformFrame(120, Flat()), kVmra, 24, rgb);
    EXPECT_EQ(PixelAt(rgb, 0, 0), ExpectedPixel(128, 128, 128));
    // A user without rights on the machine's keys still gets the value.
    plat::SetMachineHiveReadOnly(true);
    // This begin succeeds and picks up the 15 written above, hence 180. TearDown makes the hive
    // writable again.
    EXPECT_EQ(Send2(ICM_DECOMPRESS_BEGIN, &in, nullptr), 0);
    Decompress(UniformFrame(120, Flat()), kVmra, 24, rgb);
    EXPECT_EQ(PixelAt(rgb, 0, 0), ExpectedPixel(180, 128, 128));
}

TEST_F(ModuleDriver, ThreadsSharingTheDriverGetTheirOwnFrames) {
    Load();
    BITMAPINFOHEADER in = Header(kVmra, 24);
    // The table is built once before the threads start, so all of them decode with the same gamma.
    ASSERT_EQ(Send2(ICM_DECOMPRESS_BEGIN, &in, nullptr), 0);
    // Each thread decodes a frame of its own colour; the engine's planes are shared, the lock
    // keeps frames whole.
    std::vector<std::vector<BYTE>> frames, wanted;
    // The wanted pictures are decoded one at a time first. Chroma runs from (60, 200) to (180,
    // 80), so a row taken from another thread's frame would be noticed.
    for (int t = 0; t < 4; ++t) {
        frames.push_back(UniformFrame(120, Flat(BYTE(60 + 40 * t), BYTE(200 - 40 * t))));
        wanted.emplace_back(kRgbFrameBytes);
        ASSERT_EQ(Decompress(frames[t], kVmra, 24, wanted[t]), 0);
    }
    // Each thread counts in its own element, which needs no lock, and the counts are read only
    // after all threads have joined.
    std::vector<int> bad(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<BYTE> rgb(kRgbFrameBytes);
            for (int i = 0; i < 40; ++i)
                if (Decompress(frames[t], kVmra, 24, rgb) != 0 || rgb != wanted[t])
                    ++bad[t];
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad, std::vector<int>(4, 0));
}

// A first parameter of -1 only asks whether the message is supported: configure answers 0 for yes,
// about answers -1 for no, yet both show the box when really called.
TEST_F(ModuleDriver, AboutAndConfigureShowTheSameBox) {
    Load();
    EXPECT_EQ(Send(ICM_CONFIGURE, reinterpret_cast<const void*>(-1)), 0);
    EXPECT_EQ(Send(ICM_ABOUT, reinterpret_cast<const void*>(-1)), -1);
    // The box and its logo are the module's own resources.
    EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCE(101), RT_DIALOG), nullptr);
    EXPECT_NE(FindResourceA(module_, MAKEINTRESOURCE(105), RT_BITMAP), nullptr);
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    // One press is arranged for each box before the messages that open them are sent.
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDCANCEL);
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDCANCEL);
    EXPECT_EQ(Send(ICM_CONFIGURE, owner), 0);
    EXPECT_EQ(Send(ICM_ABOUT, nullptr), 0);
    auto shown = plat::dialogs::RecordedDialogs();
    // Exactly two records also shows that the -1 queries opened no box. One box had an owner
    // window and the other none.
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& d : shown) {
        EXPECT_EQ(d.caption, "Bravix");
        EXPECT_EQ(d.result, IDCANCEL);
    }
    DestroyWindow(owner);
}

}  // namespace
