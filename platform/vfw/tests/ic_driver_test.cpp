// Installable compressors: the driver messages around opening and closing, the message door, the
// list of installed compressors (registry and functions), ICLocate's search and the records of
// ICCompress and ICDecompress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavlo/TempRoot.h"
#include "vfw.h"

namespace {

// Checks the compressor layer from the driver's side. FakeProc is installed as a function driver,
// stores each message it gets in g_calls and answers from two globals the tests set. A test makes
// calls through the IC functions, then compares the stored messages, ids and records with what
// should have been sent. The IcDrivers fixture resets that shared state and installs the fake
// before each test, so message lists can be compared whole and by index.
constexpr DWORD kVidc = mmioFOURCC('v', 'i', 'd', 'c');
constexpr DWORD kFake = mmioFOURCC('f', 'a', 'k', 'e');
constexpr DWORD kPick = mmioFOURCC('p', 'i', 'c', 'k');
// Must not be zero, because a zero answer to DRV_OPEN refuses the open.
constexpr LRESULT kOpenId = 0x5151;

// One message as FakeProc saw it. The records are copied by value because the pointers in l1 and
// l2 need not outlive the call; for other messages they stay zeroed.
struct Call {
    DWORD_PTR id;
    HDRVR hdrvr;
    UINT msg;
    LPARAM l1, l2;
    ICOPEN open{};
    ICCOMPRESS compress{};
    ICDECOMPRESS decompress{};
};

std::vector<Call> g_calls;
LRESULT g_openAnswer = kOpenId;
// Zero equals BI_RGB, so it refuses only headers that carry another code, as the header in the
// locate test does.
DWORD g_acceptedCompression = 0;  // what the fake's decompress query accepts

LRESULT CALLBACK FakeProc(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2) {
    Call c{id, hdrvr, msg, l1, l2};
    if (msg == DRV_OPEN && l2)
        c.open = *reinterpret_cast<ICOPEN*>(l2);
    if (msg == ICM_COMPRESS)
        c.compress = *reinterpret_cast<ICCOMPRESS*>(l1);
    if (msg == ICM_DECOMPRESS)
        c.decompress = *reinterpret_cast<ICDECOMPRESS*>(l1);
    // Stored before the answer is chosen, so refused opens and queries are listed too.
    g_calls.push_back(c);
    switch (msg) {
    case DRV_OPEN:
        return g_openAnswer;
    case ICM_GETINFO: {
        auto* info = reinterpret_cast<ICINFO*>(l1);
        info->dwSize = sizeof *info;
        info->fccHandler = kFake;
        // Only the first character is written and szDriver is left alone, which lets the GETINFO
        // test see what the layer itself filled in.
        info->szName[0] = u'F';
        return sizeof *info;
    }
    case ICM_DECOMPRESS_QUERY:
        return reinterpret_cast<BITMAPINFOHEADER*>(l1)->biCompression == g_acceptedCompression ? ICERR_OK
                                                                                                : ICERR_BADFORMAT;
    case ICM_COMPRESS_QUERY:
        return ICERR_BADFORMAT;
    default:
        // The load, enable, disable, free and close messages end here, as do the compress and
        // decompress calls once their records are copied.
        return DefDriverProc(id, hdrvr, msg, l1, l2);
    }
}

// A second driver that accepts every format.
LRESULT CALLBACK PickProc(DWORD_PTR id, HDRVR hdrvr, UINT msg, LPARAM l1, LPARAM l2) {
    if (msg == DRV_OPEN)
        return 7;
    if (msg == ICM_DECOMPRESS_QUERY || msg == ICM_COMPRESS_QUERY)
        return ICERR_OK;
    return DefDriverProc(id, hdrvr, msg, l1, l2);
}

std::vector<UINT> Messages() {
    std::vector<UINT> out;
    for (const Call& c : g_calls)
        out.push_back(c.msg);
    return out;
}

// Keeps the low byte of each unit, which is enough for the ASCII module names compared here. The
// text must be terminated.
std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text);
    return out;
}

class IcDrivers : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the install, so a message sent by installing would show up in the exact
        // lists the tests expect.
        g_calls.clear();
        g_openAnswer = kOpenId;
        g_acceptedCompression = 0;
        ASSERT_TRUE(ICInstall(kVidc, kFake, reinterpret_cast<LPARAM>(&FakeProc), nullptr, ICINSTALL_FUNCTION));
    }
    void TearDown() override {
        ICRemove(kVidc, kFake, 0);
        // Only the locate test installs this one; elsewhere there is nothing to remove and the
        // result is ignored.
        ICRemove(kVidc, kPick, 0);
    }
    kavlo::test::TempRoot root_;
};

TEST_F(IcDrivers, OpenAndCloseSendTheDriverMessagesOncePerDriver) {
    // An upper-case type is the video type; the driver is told "vidc".
    HIC a = ICOpen(mmioFOURCC('V', 'I', 'D', 'C'), mmioFOURCC('F', 'A', 'K', 'E'), ICMODE_DECOMPRESS);
    ASSERT_NE(a, nullptr);
    HIC b = ICOpen(kVidc, kFake, ICMODE_COMPRESS);
    ASSERT_NE(b, nullptr);
    // Loading and enabling happen at the first open only, which puts the two opens at indexes 2
    // and 3.
    EXPECT_EQ(Messages(), (std::vector<UINT>{DRV_LOAD, DRV_ENABLE, DRV_OPEN, DRV_OPEN}));
    // This reference is good only until the next message, since push_back may move the elements of
    // g_calls.
    const ICOPEN& open = g_calls[2].open;
    // No instance id exists until the driver has answered the open.
    EXPECT_EQ(g_calls[2].id, 0u);
    EXPECT_EQ(open.dwSize, sizeof(ICOPEN));
    EXPECT_EQ(open.fccType, kVidc);
    // The handler was installed in lower case and is still found, yet the driver sees the caller's
    // spelling.
    EXPECT_EQ(open.fccHandler, mmioFOURCC('F', 'A', 'K', 'E'));
    EXPECT_EQ(open.dwFlags, DWORD(ICMODE_DECOMPRESS));
    EXPECT_EQ(open.dwVersion, DWORD(ICVERSION));
    EXPECT_EQ(g_calls[3].open.dwFlags, DWORD(ICMODE_COMPRESS));
    // A video stream's type finds the video compressors too; the driver is told what was asked.
    HIC c = ICOpen(streamtypeVIDEO, kFake, ICMODE_DECOMPRESS);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(g_calls.back().open.fccType, DWORD(streamtypeVIDEO));
    ICClose(c);

    // Later messages carry the id the open answered and the instance's own driver handle.
    g_calls.clear();
    EXPECT_EQ(ICSendMessage(a, ICM_USER + 99, 5, 6), 0);
    EXPECT_EQ(ICSendMessage(b, ICM_USER + 99, 0, 0), 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].id, DWORD_PTR(kOpenId));
    EXPECT_EQ(g_calls[0].l1, 5);
    EXPECT_EQ(g_calls[0].l2, 6);
    // Both instances got the same id from the fake, so the driver handle is what tells them apart.
    EXPECT_NE(g_calls[0].hdrvr, g_calls[1].hdrvr);

    g_calls.clear();
    EXPECT_EQ(ICClose(a), ICERR_OK);
    EXPECT_EQ(Messages(), (std::vector<UINT>{DRV_CLOSE}));
    EXPECT_EQ(g_calls[0].id, DWORD_PTR(kOpenId));
    EXPECT_EQ(ICClose(b), ICERR_OK);
    // The list was not cleared after the first close: the first DRV_CLOSE belongs to a, the other
    // three messages to b, the last instance open.
    EXPECT_EQ(Messages(), (std::vector<UINT>{DRV_CLOSE, DRV_CLOSE, DRV_DISABLE, DRV_FREE}));

    EXPECT_EQ(ICSendMessage(a, ICM_GETINFO, 0, 0), ICERR_BADHANDLE);
    EXPECT_EQ(ICClose(a), ICERR_BADHANDLE);
}

TEST_F(IcDrivers, RefusedOpenGivesNoHandleAndFreesTheDriver) {
    g_openAnswer = 0;
    EXPECT_EQ(ICOpen(kVidc, kFake, ICMODE_DECOMPRESS), nullptr);
    // There is no DRV_CLOSE, because no instance came into being; only the load and enable are
    // undone.
    EXPECT_EQ(Messages(), (std::vector<UINT>{DRV_LOAD, DRV_ENABLE, DRV_OPEN, DRV_DISABLE, DRV_FREE}));
    EXPECT_EQ(ICOpen(kVidc, mmioFOURCC('n', 'o', 'n', 'e'), ICMODE_DECOMPRESS), nullptr);
    EXPECT_EQ(ICOpen(mmioFOURCC('a', 'u', 'd', 'c'), kFake, ICMODE_DECOMPRESS), nullptr);
}

TEST_F(IcDrivers, TheListHoldsInstalledFunctionsThenTheRegistry) {
    // The laid-out machine registers the codec under "vidc.vmra".
    ICINFO info{};
    // A small number in the handler's place is an index into the list, so 0 is the first entry and
    // 200 below lies past the end.
    ASSERT_TRUE(ICInfo(kVidc, 0, &info));
    EXPECT_EQ(info.fccHandler, kFake);
    ASSERT_TRUE(ICInfo(kVidc, mmioFOURCC('V', 'M', 'R', 'A'), &info));
    EXPECT_EQ(info.dwSize, sizeof(ICINFO));
    EXPECT_EQ(info.fccType, kVidc);
    EXPECT_EQ(info.fccHandler, mmioFOURCC('v', 'm', 'r', 'a'));
    EXPECT_EQ(Narrow(info.szDriver), "ZandCode.dll");
    EXPECT_FALSE(ICInfo(kVidc, 200, &info));
    EXPECT_FALSE(ICInfo(mmioFOURCC('a', 'u', 'd', 'c'), 0, &info));

    // A driver module written to the registry, and taken out again.
    ASSERT_TRUE(ICInstall(kVidc, mmioFOURCC('g', 'o', 'n', 'e'),
                          reinterpret_cast<LPARAM>("NoSuchCodec.dll"), nullptr, ICINSTALL_DRIVER));
    // The entry is reported from its registration alone; that the module cannot be loaded shows
    // only at the open below.
    ASSERT_TRUE(ICInfo(kVidc, mmioFOURCC('g', 'o', 'n', 'e'), &info));
    EXPECT_EQ(Narrow(info.szDriver), "NoSuchCodec.dll");
    EXPECT_EQ(ICOpen(kVidc, mmioFOURCC('g', 'o', 'n', 'e'), ICMODE_DECOMPRESS), nullptr);  // no module
    EXPECT_TRUE(ICRemove(kVidc, mmioFOURCC('g', 'o', 'n', 'e'), 0));
    EXPECT_FALSE(ICInfo(kVidc, mmioFOURCC('g', 'o', 'n', 'e'), &info));
}

TEST_F(IcDrivers, GetInfoPassesTheSizeAndLeavesTheDriverNameToTheLayer) {
    HIC hic = ICOpen(kVidc, kFake, ICMODE_QUERY);
    ASSERT_NE(hic, nullptr);
    ICINFO info;
    // Filled with a non-zero pattern so that the zeros checked below can only have been written
    // during the call.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(ICGetInfo(hic, &info, sizeof info), LRESULT(sizeof info));
    EXPECT_EQ(g_calls.back().msg, UINT(ICM_GETINFO));
    EXPECT_EQ(g_calls.back().l2, LPARAM(sizeof info));
    EXPECT_EQ(info.szName[0], u'F');
    EXPECT_EQ(info.szName[1], 0);  // cleared before the driver fills it
    EXPECT_EQ(info.szDriver[0], 0);  // a function has no module
    ICClose(hic);
}

TEST_F(IcDrivers, LocateTriesTheNamedHandlerTheFramesCodeThenEveryone) {
    BITMAPINFOHEADER in{sizeof(BITMAPINFOHEADER), 160, 120, 1, 24, kFake, 0, 0, 0, 0, 0};
    // Found by the input's own code when no handler is named.
    g_acceptedCompression = kFake;
    HIC hic = ICLocate(kVidc, 0, &in, nullptr, ICMODE_DECOMPRESS);
    ASSERT_NE(hic, nullptr);
    ICClose(hic);
    // Nobody can do it: every candidate was opened, asked and closed again.
    g_acceptedCompression = 0;
    g_calls.clear();
    EXPECT_EQ(ICLocate(kVidc, kFake, &in, nullptr, ICMODE_DECOMPRESS), nullptr);
    EXPECT_EQ(Messages().back(), UINT(DRV_FREE));
    // A later installed driver that can.
    ASSERT_TRUE(ICInstall(kVidc, kPick, reinterpret_cast<LPARAM>(&PickProc), nullptr, ICINSTALL_FUNCTION));
    // The fake is named but still refuses, as its accepted code is 0 and the header carries kFake,
    // so the search has to go on to the second driver.
    hic = ICLocate(kVidc, kFake, &in, nullptr, ICMODE_DECOMPRESS);
    ASSERT_NE(hic, nullptr);
    ICINFO info{};
    // This also proves which driver was picked, since the fake would have answered the size of
    // ICINFO.
    EXPECT_EQ(ICGetInfo(hic, &info, sizeof info), 0);  // the picked driver does not answer GETINFO
    ICClose(hic);
    // The mode is unknown, so the search fails although a driver that accepts every query is
    // installed.
    EXPECT_EQ(ICLocate(kVidc, 0, &in, nullptr, 0x77), nullptr);
}

TEST_F(IcDrivers, CompressAndDecompressBuildTheirRecords) {
    HIC hic = ICOpen(kVidc, kFake, ICMODE_COMPRESS);
    ASSERT_NE(hic, nullptr);
    BITMAPINFOHEADER in{}, out{}, prev{};
    BYTE bits[4], data[4], prevBits[4];
    DWORD ckid = 0, flags = 0;
    // Each argument is a different object or number, so two swapped fields in the record would
    // fail a check. The fake never reads the buffers, which may stay unset.
    ICCompress(hic, ICCOMPRESS_KEYFRAME, &out, data, &in, bits, &ckid, &flags, 12, 3000, 7500, &prev, prevBits);
    const ICCOMPRESS& c = g_calls.back().compress;
    EXPECT_EQ(g_calls.back().l2, LPARAM(sizeof(ICCOMPRESS)));
    EXPECT_EQ(c.dwFlags, DWORD(ICCOMPRESS_KEYFRAME));
    EXPECT_EQ(c.lpbiOutput, &out);
    EXPECT_EQ(c.lpOutput, data);
    EXPECT_EQ(c.lpbiInput, &in);
    EXPECT_EQ(c.lpInput, bits);
    EXPECT_EQ(c.lpckid, &ckid);
    EXPECT_EQ(c.lpdwFlags, &flags);
    EXPECT_EQ(c.lFrameNum, 12);
    EXPECT_EQ(c.dwFrameSize, 3000u);
    EXPECT_EQ(c.dwQuality, 7500u);
    EXPECT_EQ(c.lpbiPrev, &prev);
    EXPECT_EQ(c.lpPrev, prevBits);

    ICDecompress(hic, ICDECOMPRESS_HURRYUP, &in, bits, &out, data);
    // A fresh reference is taken because the message just stored may have moved the element that c
    // refers to.
    const ICDECOMPRESS& d = g_calls.back().decompress;
    EXPECT_EQ(d.dwFlags, DWORD(ICDECOMPRESS_HURRYUP));
    EXPECT_EQ(d.lpbiInput, &in);
    EXPECT_EQ(d.lpInput, bits);
    EXPECT_EQ(d.lpbiOutput, &out);
    EXPECT_EQ(d.lpOutput, data);
    // A negative answer reads back as the error code it is.
    EXPECT_EQ(ICDecompress(nullptr, 0, &in, bits, &out, data), DWORD(ICERR_BADHANDLE));
    ICClose(hic);
}

TEST(IcDefaults, DefaultDriverAnswers) {
    for (UINT msg : {DRV_LOAD, DRV_FREE, DRV_ENABLE, DRV_DISABLE})
        EXPECT_EQ(DefDriverProc(0, nullptr, msg, 0, 0), 1) << msg;
    // A driver that leaves DRV_OPEN to the default therefore refuses to open, which is why both
    // drivers above answer it themselves.
    for (UINT msg : {UINT(DRV_OPEN), UINT(DRV_CLOSE), UINT(DRV_RESERVED), UINT(ICM_GETINFO)})
        EXPECT_EQ(DefDriverProc(0, nullptr, msg, 0, 0), 0) << msg;
    // Six DWORDs make 24 bytes, and names of 16, 128 and 128 two-byte characters make 544,
    // together 568.
    EXPECT_EQ(sizeof(ICINFO), 568u);
}

}  // namespace
