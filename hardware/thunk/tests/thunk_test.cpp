/*
 * The tests drive the exported commands against a simulated box on port 0x378, then check the
 * answers, the registry values and the box's own state. Commands carry no handle, so the library
 * keeps the box, detector and effect between calls, and the Thunk fixture must tear them down
 * after each test. A test normally calls Create, opens with code 2 and goes on from there.
 * Detection adds a synthetic video input and a registered callback, while Picture16 supplies
 * bitmaps behind mapped 16:16 addresses.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Vmra32.h"
#include "devices/Box.h"
#include "MixerKey.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/PortIo.h"
#include "plat/Wow.h"
#include "wownt32.h"

namespace {

// A missing key or value and a stored 0 both come back as 0; only present tells them apart.
DWORD Read(HKEY root, const char* subkey, const char* name, bool* present = nullptr) {
    HKEY key = NULL;
    DWORD value = 0, size = sizeof(value);
    bool ok = RegOpenKeyExA(root, subkey, 0, KEY_READ, &key) == ERROR_SUCCESS &&
              RegQueryValueExA(key, name, NULL, NULL, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS;
    // key stays NULL when the open failed, and the query is then skipped by the && above.
    if (key)
        RegCloseKey(key);
    if (present)
        *present = ok;
    return ok ? value : 0;
}

void Write(HKEY root, const char* subkey, const char* name, DWORD value) {
    HKEY key = NULL;
    // An existing key is opened with its values kept, so several settings can be written in turn.
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(RegCreateKeyExA(root, subkey, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL), ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

DWORD Mixer(const char* name) { return Read(HKEY_LOCAL_MACHINE, MixerKey::kPath, name); }
void SetMixer(const char* name, DWORD value) { Write(HKEY_LOCAL_MACHINE, MixerKey::kPath, name, value); }

int Cmd(int code, int a = 0, int b = 0, int c = 0) { return Vmra32KestorCommand(code, a, b, c); }

// The box's picture moves with the clock: only the test may move it, so cuts land on the same
// frame however busy the machine is.
class Thunk : public kavlo::test::HeldClockTest {
protected:
    Thunk() : box(std::make_shared<devices::Box>()) {
        // The port and the test share the one box, so a test can set its faults or look at its
        // memory while the library talks to it.
        plat::AttachPortIo(0x378, box);
    }
    ~Thunk() override {
        // Torn down from the inside out: detector, effect, connection, box. Tests that created
        // none of these come through here too.
        Cmd(21);
        Vmra32KestorEffect(1, 0, 0, 0, 0);
        Cmd(3);
        Cmd(1);
        plat::AttachPortIo(0x378, nullptr);
    }

    // The driver's start: create for NTSC on input 1, then the port.
    void Create() {
        ASSERT_EQ(Cmd(0, 0, 0), 1);
        ASSERT_EQ(Cmd(22, 0x378, 0), 1);
    }

    kavlo::test::TempRoot root;
    std::shared_ptr<devices::Box> box;
};

TEST_F(Thunk, OpenPrefersEcpAndRecordsTheStreams) {
    Create();
    EXPECT_EQ(Cmd(2), 1);
    EXPECT_EQ(Cmd(26), 1);
    EXPECT_EQ(Mixer("Mixer out stream"), 3u);
    EXPECT_EQ(Mixer("Capture out stream"), 2u);
    bool present = false;
    // The expected 0 is also what Read gives for a missing value, hence the separate check of
    // present.
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\First-Time Setup", "Video stream", &present),
              0u);
    EXPECT_TRUE(present);
    // Codes 8 and 9 give the picture size, here for standard 0; with standard 1 code 9 gives 572.
    EXPECT_EQ(Cmd(8), 720);
    EXPECT_EQ(Cmd(9), 480);
    EXPECT_EQ(Cmd(10), 180);
    EXPECT_EQ(Cmd(12), 5100);
    EXPECT_EQ(Cmd(25), 0);
    EXPECT_EQ(Cmd(99), 0);
    // Command 24 streams in the mode the settings name.
    SetMixer("Mixer out stream", 2);
    EXPECT_GE(Cmd(24), 0);
    EXPECT_EQ(box->ImageId(), 5006);
    EXPECT_EQ(Cmd(3), 1);
}

TEST_F(Thunk, FailedEcpOpenFallsBackToThePlainPort) {
    SetMixer("Mixer out stream", 3);
    // Set before the open, so that the ECP attempt fails while the plain port still works.
    box->Faults().noStreamToggle = true;
    Create();
    // The fallback counts as a successful open; only code 26 and the rewritten settings show that
    // ECP was not used.
    EXPECT_EQ(Cmd(2), 1);
    EXPECT_EQ(Cmd(26), 0);
    EXPECT_EQ(Mixer("Mixer out stream"), 0u);
    EXPECT_EQ(Mixer("Capture out stream"), 0u);
    EXPECT_EQ(box->ImageId(), 5000);
}

TEST_F(Thunk, TheEditorsHandOverIsUsedOnce) {
    SetMixer("Open from Zandor", 1);
    SetMixer("Mixer out stream", 7);
    Create();
    EXPECT_EQ(Cmd(2), 1);
    EXPECT_EQ(Mixer("Open from Zandor"), 0u);
    // An ordinary open records 3 or 0 here, so a surviving 7 shows that the hand-over left the
    // setting alone.
    EXPECT_EQ(Mixer("Mixer out stream"), 7u);
    EXPECT_EQ(Cmd(26), 0);  // "Using ECP" is 0
}

TEST_F(Thunk, DebugRbfOpensWithoutTheBox) {
    SetMixer("Debug RBF", 1);
    SetMixer("Open from Zandor", 1);
    Create();
    EXPECT_EQ(Cmd(2), 1);
    EXPECT_FALSE(box->IsConfigured());
    // The hand-over flag is still set, so this kind of open does not use it up.
    EXPECT_EQ(Mixer("Open from Zandor"), 1u);
}

TEST_F(Thunk, SettingsByIndex) {
    // Starts as true so that the check below passes only if Read really reported the value
    // missing.
    bool present = true;
    Read(HKEY_LOCAL_MACHINE, MixerKey::kPath, "Timecode", &present);
    EXPECT_FALSE(present);
    EXPECT_EQ(Cmd(27, 8), 0);  // a missing value is created as 0
    Read(HKEY_LOCAL_MACHINE, MixerKey::kPath, "Timecode", &present);
    EXPECT_TRUE(present);

    EXPECT_EQ(Cmd(28, 1, 1), 1);
    EXPECT_EQ(Mixer("Video standard"), 1u);
    EXPECT_EQ(Cmd(27, 1), 1);
    EXPECT_EQ(Cmd(28, 10, 5), 1);
    EXPECT_EQ(Cmd(27, 10), 5);

    // "Use Indeo" lives in the user's preferences and is read-only here.
    Write(HKEY_CURRENT_USER, "Software\\Velmora Systems\\Kavlo 400\\Preferences", "Use Indeo", 1);
    EXPECT_EQ(Cmd(27, 9), 1);
    EXPECT_EQ(Cmd(28, 9, 0), 0);
    // Index 10 was accepted above and 11 is past the end. The write shows this clearly, since a
    // read answers 0 for a bad index and for a stored 0 alike.
    EXPECT_EQ(Cmd(28, 11, 0), 0);
    EXPECT_EQ(Cmd(27, 11), 0);
    EXPECT_EQ(Cmd(27, -1), 0);
}

TEST_F(Thunk, PortNamesFollowTheIndex) {
    Create();
    EXPECT_EQ(Cmd(32), 1);  // LPT1 claimed
    EXPECT_EQ(Cmd(31), 1);
    // Code 22 takes the new index without trying the port; the failure appears at code 32, and
    // code 12 then gives the reason.
    ASSERT_EQ(Cmd(22, 0x278, 1), 1);
    EXPECT_EQ(Cmd(32), 0);  // "LPT2": no such port on this bench
    EXPECT_EQ(Cmd(12), 5111);
}

TEST_F(Thunk, ASecondCreateFreesTheFirstBox) {
    Create();
    ASSERT_EQ(Cmd(2), 1);
    ASSERT_EQ(Cmd(0, 1, 0), 1);  // the old box is closed: its port is free for the new one
    ASSERT_EQ(Cmd(22, 0x378, 0), 1);
    EXPECT_EQ(Cmd(2), 1);
    // Standard 0 would give 480, so the second create's standard is the one in force.
    EXPECT_EQ(Cmd(9), 572);
}

TEST_F(Thunk, CommandsWithoutABoxAnswerZero) {
    // The fixture has attached a box to the port, so these zeros come from the missing create and
    // not from missing hardware.
    EXPECT_EQ(Cmd(2), 0);
    EXPECT_EQ(Cmd(9), 0);
    EXPECT_EQ(Vmra32KestorEffect(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Vmra32KestorEffect(6, 0, 0, 0, 0), 0);
}

class Detection : public Thunk {
protected:
    Detection() {
        Create();
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(Cmd(2), 1);
        // Flat luminance 100, then 160 from the seventh sampled frame on.
        box->SetVideoInput([this](uint64_t frame, int, int width, uint8_t* y, uint8_t* c) {
            // Calls that repeat a frame number count once: numbers 4, 4, 6 make two frames. seen_
            // is needed for a first frame numbered 0, which would otherwise match the initial
            // last_.
            if (!seen_ || frame != last_) {
                seen_ = true;
                last_ = frame;
                ++frames_;
            }
            std::memset(y, frames_ >= 7 ? 160 : 100, size_t(width));
            std::memset(c, 128, size_t(width));
        });
        callback = plat::WowRegisterFunction([this](uint32_t flags, const void* args, uint32_t bytes) -> uint32_t {
            uint32_t frame = 0;
            std::memcpy(&frame, args, 4);
            calls.push_back(int(frame));
            EXPECT_EQ(flags, uint32_t(WCB16_PASCAL));
            EXPECT_EQ(bytes, 1u);
            // Frame 2 comes before the cut, so both nested calls are made while the outer run is
            // still going.
            if (frame == 2) {
                nestedRun = Cmd(20);
                // The last argument packs the dark level 25 into the low word and the clip 255
                // into the high word, 0x00FF0019. These are the outer set-up's own arguments, so a
                // refusal cannot be due to them.
                nestedSetup = Cmd(19, int(callback), 13, 25 | 255 << 16);
            }
            return frame == stopAt ? 0xABCD0000u : 0x1u;
        });
    }
    // The registered function captures this, so it is withdrawn before the members it writes to
    // are destroyed.
    ~Detection() override { plat::WowUnregisterFunction(callback); }

    DWORD callback = 0;
    std::vector<int> calls;
    // Far beyond the cut, so the callback lets the run go on until a test lowers it.
    uint32_t stopAt = 1000;
    // -1 is neither answer, so a 0 later proves that the nested calls were made and refused.
    int nestedRun = -1, nestedSetup = -1;

private:
    bool seen_ = false;
    uint64_t last_ = 0;
    int frames_ = 0;
};

TEST_F(Detection, CutsReachTheDriverThroughItsCallback) {
    ASSERT_EQ(Cmd(19, int(callback), 13, 25 | 255 << 16), 1);
    EXPECT_EQ(box->ImageId(), 5002);
    EXPECT_EQ(Cmd(20), 7);
    EXPECT_EQ(calls.front(), 0);
    // The run returns 7 but has already reported frame 8: the cut is known only one frame later.
    EXPECT_EQ(calls.back(), 8);
    // Inside the callback a nested run and a second set-up are refused.
    EXPECT_EQ(nestedRun, 0);
    EXPECT_EQ(nestedSetup, 0);
    // Only the low 16 bits of the 16-bit result count: 0xABCD0000 stops.
    stopAt = 3;
    calls.clear();
    // The same detector runs again without a new set-up. The input stays at 160 by now, so only
    // the callback can end this run, and code 12 tells such a stop by 5108.
    EXPECT_EQ(Cmd(20), 0);
    EXPECT_EQ(Cmd(12), 5108);
    EXPECT_EQ(calls.back(), 3);

    EXPECT_EQ(Cmd(21), 0);
    EXPECT_EQ(Cmd(20), 0);  // no detector any more
    EXPECT_EQ(Cmd(19, int(callback), 13, 25), 1);
}

TEST_F(Detection, WithoutACallbackItRunsToTheCut) {
    ASSERT_EQ(Cmd(19, 0, 13, 25 | 255 << 16), 1);
    EXPECT_EQ(Cmd(20), 7);
    EXPECT_TRUE(calls.empty());
    // No callback is registered, so a new set-up is taken at once.
    EXPECT_EQ(Cmd(19, 0, 13, 25), 1);
}

// A picture as the 16-bit driver holds it: header and bits in its own segments.
struct Picture16 {
    Picture16(int width, int height, int bits) {
        // An 8-bit picture needs its 256 colours right behind the header: 40 + 1024 = 1064 bytes.
        header.resize(sizeof(BITMAPINFOHEADER) + (bits == 8 ? 256 * sizeof(RGBQUAD) : 0));
        auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = width;
        info->bmiHeader.biHeight = height;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = static_cast<WORD>(bits);
        info->bmiHeader.biSizeImage = 0;  // left to the reader, as BI_RGB allows
        if (bits == 8)
            for (int i = 0; i < 256; ++i)
                info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        pixels.resize(size_t((width * bits / 8 + 3) & ~3) * size_t(height));
        // Mapped only after both vectors have their final size, since a later reallocation would
        // leave the addresses pointing at freed storage.
        header16 = plat::WowMap(header.data(), header.size());
        bits16 = plat::WowMap(pixels.data(), pixels.size());
    }
    ~Picture16() {
        plat::WowUnmap(header16);
        plat::WowUnmap(bits16);
    }
    std::vector<unsigned char> header, pixels;
    DWORD header16, bits16;
};

TEST_F(Thunk, BitmapsThroughSixteenBitAddresses) {
    Create();
    ASSERT_EQ(Cmd(2), 1);
    Picture16 out(720, 480, 24);
    // The size is unchanged, so the vector keeps its storage and bits16 stays valid.
    out.pixels.assign(out.pixels.size(), 0x80);
    EXPECT_EQ(Vmra32WriteBitmap16(out.header16, out.bits16, 0), 1);
    // Each call must release the pointers it fixed, so both counts are back at 0.
    EXPECT_EQ(plat::WowFixCount(out.header16), 0);
    EXPECT_EQ(plat::WowFixCount(out.bits16), 0);
    EXPECT_NE(box->FrameMemory(0)[1536 + 10], 0);

    Picture16 mask(720, 480, 8);
    mask.pixels.assign(mask.pixels.size(), 99);
    EXPECT_EQ(Vmra32WriteAlpha16(mask.header16, mask.bits16, 0), 1);
    EXPECT_EQ(box->FrameMemory(2)[1536 + 10], 99);

    ASSERT_EQ(Cmd(13, 1, 0), 1);
    Picture16 in(720, 480, 24);
    EXPECT_EQ(Vmra32ReadBitmap16(in.header16, in.bits16, 0, 1), 1);
    uint8_t y[720], c[720];
    devices::Box::TestPicture(box->GrabbedFrame(), 0, 720, y, c);
    // The bitmap is bottom-up, so the picture's top row is the last one in memory.
    const unsigned char* top = &in.pixels[size_t(479) * 720 * 3];
    // Luminance 16..235 is stretched to 0..255: a y of 126 gives 110 * 255 / 219 = 128.
    EXPECT_NEAR(top[3 * 33], (y[33] - 16) * 255 / 219, 1);  // luminance only: grey pixels
    EXPECT_EQ(top[3 * 33 + 1], top[3 * 33]);
    EXPECT_EQ(top[3 * 33 + 2], top[3 * 33]);

    // Every mapping is checked: bits shorter than the picture, or an address nobody mapped.
    Picture16 small(720, 480, 24);
    // The destructor unmaps whatever bits16 holds by then, so the first mapping has to be given
    // back here.
    plat::WowUnmap(small.bits16);
    std::vector<unsigned char> half(small.pixels.size() / 2);
    small.bits16 = plat::WowMap(half.data(), half.size());
    EXPECT_EQ(Vmra32ReadBitmap16(small.header16, small.bits16, 0, 0), 0);
    EXPECT_EQ(Vmra32ReadBitmap16(0x7FF00000, small.bits16, 0, 0), 0);
    // A refused call must release the header as well.
    EXPECT_EQ(plat::WowFixCount(small.header16), 0);

    // The flat form takes the pointers as they are.
    EXPECT_EQ(Vmra32ReadBitmap(reinterpret_cast<BITMAPINFO*>(in.header.data()), in.pixels.data(), 0, 0), 1);
}

TEST_F(Thunk, EffectsThroughTheirCommands) {
    Create();
    ASSERT_EQ(Cmd(2), 1);
    ASSERT_EQ(Vmra32KestorEffect(0, 0, 0, 0, 0), 1);
    EXPECT_EQ(Vmra32KestorEffect(2, 15, 1, 8, 6), 1);
    EXPECT_EQ(Vmra32KestorEffect(3, 15, 0, 8, 6), 1);
    EXPECT_EQ(Vmra32KestorEffect(6, 0, 0, 0, 0), 1);
    EXPECT_EQ(Vmra32KestorEffect(7, 0, 0, 0, 0), 1);
    EXPECT_EQ(box->DisplayMode(), 2);
    EXPECT_EQ(Vmra32KestorEffect(8, 0, 0, 0, 0), 1);
    EXPECT_EQ(box->DisplayMode(), 1);
    EXPECT_EQ(Vmra32KestorEffect(4, 500, 0, 0, 0), 1);
    EXPECT_EQ(box->MixerRegister(10), 259);
    EXPECT_EQ(Vmra32KestorEffect(9, 0, 0, 0, 0), 0);
    EXPECT_EQ(Vmra32KestorEffect(1, 0, 0, 0, 0), 1);
    // The same command answered 1 while the effect existed.
    EXPECT_EQ(Vmra32KestorEffect(6, 0, 0, 0, 0), 0);
    // Destroying without an effect still answers 1.
    EXPECT_EQ(Vmra32KestorEffect(1, 0, 0, 0, 0), 1);
}

}  // namespace
