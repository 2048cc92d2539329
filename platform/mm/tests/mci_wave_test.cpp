// The media control interface's "waveaudio" device on the held clock: a wave file opened by name,
// its length and positions in milliseconds, bytes and samples, a notified play of a stretch that
// wave out hears byte for byte, pause and resume, a compressed file decoded, damaged files refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "kavlo/WaveFixture.h"
#include "mmsystem.h"
#include "plat/Clock.h"
#include "plat/SoundOut.h"
#include "winuser.h"

namespace {

class WaveAudio : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        std::ofstream(root.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\nOutput=sink\n";
        plat::ClearPlayedSounds();
        window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (id)
            mciSendCommandA(id, MCI_CLOSE, 0, 0);
        DestroyWindow(window);
    }
    MCIERROR Open(const char* file) {
        MCI_OPEN_PARMSA p{};
        p.lpstrElementName = file;
        const MCIERROR err = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, DWORD_PTR(&p));
        id = p.wDeviceID;
        return err;
    }
    DWORD_PTR Status(DWORD item) {
        MCI_STATUS_PARMS p{};
        p.dwItem = item;
        EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, DWORD_PTR(&p)), 0u) << item;
        return p.dwReturn;
    }
    void Format(DWORD format) {
        MCI_SET_PARMS p{};
        p.dwTimeFormat = format;
        ASSERT_EQ(mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&p)), 0u);
    }
    // Waits for the notification itself: the device posts it as the clock passes the play's end,
    // however long a busy machine keeps its thread from running.
    // A minute of real time only ends the wait for one that never comes; it never moves the clock.
    bool Notified(MSG* msg) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!PeekMessageA(msg, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The bytes wave out heard (the card's own mix left out), once it has taken at least `least`:
    // its thread hands buffers to the sink as the clock passes their end.
    static std::vector<uint8_t> Heard(size_t least) {
        std::vector<uint8_t> out;
        for (int i = 0; i < 20000 && out.size() < least; ++i) {
            if (i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            out.clear();
            for (const plat::PlayedSound& s : plat::PlayedSounds())
                if (!s.card)
                    out.insert(out.end(), s.data.begin(), s.data.end());
        }
        return out;
    }

    kavlo::test::TempRoot root;
    HWND window = nullptr;
    MCIDEVICEID id = 0;
};

TEST_F(WaveAudio, AWaveFilePlaysItsStretchThroughWaveOutAndNotifiesAtTheEnd) {
    const auto pcm = kavlo::test::TonePcm(2, 16, 16000, 50);
    ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/tone.wav"), kavlo::test::MakeWave(2, 16000, 16, pcm)));
    ASSERT_EQ(Open("C:\\tone.wav"), 0u);
    EXPECT_EQ(Status(MCI_STATUS_LENGTH), 1000u);
    EXPECT_EQ(Status(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_STOP));
    Format(MCI_FORMAT_BYTES);
    EXPECT_EQ(Status(MCI_STATUS_LENGTH), 64000u);
    Format(MCI_FORMAT_SAMPLES);
    EXPECT_EQ(Status(MCI_STATUS_LENGTH), 16000u);
    MCI_SET_PARMS tmsf{};
    tmsf.dwTimeFormat = MCI_FORMAT_TMSF;
    EXPECT_EQ(mciSendCommandA(id, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&tmsf)), MCIERROR(MCIERR_BAD_TIME_FORMAT));
    char text[64] = {};
    MCI_INFO_PARMSA info{0, text, sizeof text};
    ASSERT_EQ(mciSendCommandA(id, MCI_INFO, MCI_INFO_FILE, DWORD_PTR(&info)), 0u);
    EXPECT_STREQ(text, "C:\\tone.wav");

    // A quarter second to three quarters, given in samples.
    MCI_PLAY_PARMS play{};
    play.dwCallback = DWORD_PTR(window);
    play.dwFrom = 4000;
    play.dwTo = 12000;
    ASSERT_EQ(mciSendCommandA(id, MCI_PLAY, MCI_FROM | MCI_TO | MCI_NOTIFY, DWORD_PTR(&play)), 0u);
    EXPECT_EQ(Status(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_PLAY));
    plat::Clock::Advance(499);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
    plat::Clock::Advance(1);
    ASSERT_TRUE(Notified(&msg)) << "no MM_MCINOTIFY came for the play that ended at sample 12000";
    EXPECT_EQ(msg.wParam, WPARAM(MCI_NOTIFY_SUCCESSFUL));
    EXPECT_EQ(MCIDEVICEID(msg.lParam), id);
    EXPECT_EQ(Status(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_STOP));
    Format(MCI_FORMAT_MILLISECONDS);
    EXPECT_EQ(Status(MCI_STATUS_POSITION), 750u);
    const std::vector<uint8_t> heard = Heard(8000 * 4);
    ASSERT_EQ(heard.size(), size_t(8000) * 4);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), pcm.begin() + 4000 * 4));

    // Paused, the place holds however long; resumed, it plays on to the end.
    ASSERT_EQ(mciSendCommandA(id, MCI_SEEK, MCI_SEEK_TO_START, 0), 0u);
    ASSERT_EQ(mciSendCommandA(id, MCI_PLAY, 0, 0), 0u);
    plat::Clock::Advance(100);
    ASSERT_EQ(mciSendCommandA(id, MCI_PAUSE, 0, 0), 0u);
    plat::Clock::Advance(500);
    EXPECT_EQ(Status(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_PAUSE));
    EXPECT_EQ(Status(MCI_STATUS_POSITION), 100u);
    ASSERT_EQ(mciSendCommandA(id, MCI_RESUME, 0, 0), 0u);
    plat::Clock::Advance(900);
    EXPECT_EQ(Status(MCI_STATUS_POSITION), 1000u);
    EXPECT_EQ(Status(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_STOP));
    MCI_SEEK_PARMS past{0, 1001};
    EXPECT_EQ(mciSendCommandA(id, MCI_SEEK, MCI_TO, DWORD_PTR(&past)), MCIERROR(MCIERR_OUTOFRANGE));
}

TEST_F(WaveAudio, ACompressedFileIsDecodedAndDamagedOnesAreRefused) {
    // A second of IMA ADPCM made by ffmpeg: wave out hears it as 16-bit PCM of the same length.
    const std::string adpcm = root.Linux("drive_c/adpcm.wav");
    const std::string make = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=1 -ar 22050 -ac 1 "
                             "-c:a adpcm_ima_wav '" + adpcm + "' 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_EQ(Open("C:\\adpcm.wav"), 0u);
    EXPECT_NEAR(double(Status(MCI_STATUS_LENGTH)), 1000.0, 25.0);
    ASSERT_EQ(mciSendCommandA(id, MCI_PLAY, 0, 0), 0u);
    plat::Clock::Advance(1100);
    EXPECT_EQ(Status(MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_STOP));
    std::vector<uint8_t> heard = Heard(size_t(Status(MCI_STATUS_LENGTH)) * 44);
    EXPECT_NEAR(double(heard.size()), 22050.0 * 2, 22050.0 * 2 * 0.03);
    int loudest = 0;
    for (size_t i = 0; i + 1 < heard.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(int16_t(heard[i] | heard[i + 1] << 8))));
    EXPECT_GT(loudest, 1000);
    ASSERT_EQ(mciSendCommandA(id, MCI_CLOSE, 0, 0), 0u);
    id = 0;

    auto zeroAlign = kavlo::test::MakeWave(1, 22050, 16, std::vector<uint8_t>(100));
    zeroAlign[32] = zeroAlign[33] = 0;  // block align
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        MCIERROR expected;
    } cases[] = {
        {"nodata.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, MCIERR_INVALID_FILE},
        {"zero.wav", zeroAlign, MCIERR_INVALID_FILE},
        {"text.wav", {'h', 'e', 'l', 'l', 'o'}, MCIERR_INVALID_FILE},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux(std::string("drive_c/") + c.name), c.bytes));
        EXPECT_EQ(Open((std::string("C:\\") + c.name).c_str()), c.expected) << c.name;
        EXPECT_EQ(id, 0u) << c.name;
    }
    EXPECT_EQ(Open("C:\\missing.wav"), MCIERROR(MCIERR_FILE_NOT_FOUND));
}

}  // namespace
