// A movie being made into a file, killed part-way (a crash, a kill, a power cut): the file opens,
// and every picture and every block of sound in it that is whole reads, with the editor's reader
// and with ffprobe, byte for byte the same; its headers state about how long it is.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/WaveAsset.h"
#include "clip_kit.h"
#include "content/GraphicAsset.h"
#include "content/Transition.h"
#include "file_graph_kit.h"
#include "kavlo/ChildKill.h"
#include "kavlo/CutAvi.h"
#include "media/PlayerWnd.h"
#include "media_kit.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "plat/User.h"
#include "shell/ResourceLibraries.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

using namespace mediatest;

namespace {

constexpr int kWidth = 160, kHeight = 120, kRate = 15, kSeconds = 60;

class FileKillTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        UseThirtyFrames();
        settings = std::make_unique<Settings>();
        app.m_pSettings = settings.get();
        app.m_pResourceLibraries = &libraries;
        plat::user::SetMessageBoxAnswerer([](HWND, const std::string&, const std::string&, UINT) { return IDYES; });
        // The silent sound the player lays into the gaps of the sound tracks.
        WriteWave("drive_c/program files/kavlo 400/silent.wav", 1, false);
        CreateDirectoryA("C:\\out", nullptr);
    }
    void TearDown() override {
        plat::user::SetMessageBoxAnswerer(nullptr);
        app.m_pResourceLibraries = nullptr;
        app.m_pSettings = nullptr;
        settings.reset();
        MediaTest::TearDown();
    }
    // A wave file of 22 kHz 16-bit stereo: silent, or a tone.
    void WriteWave(const std::string& relative, int seconds, bool tone) {
        std::vector<uint8_t> wave;
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; i++)
                wave.push_back(uint8_t(v >> (8 * i)));
        };
        const uint32_t data = uint32_t(seconds) * 22050 * 4;
        wave.insert(wave.end(), {'R', 'I', 'F', 'F'});
        put(36 + data, 4);
        wave.insert(wave.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put(16, 4), put(1, 2), put(2, 2), put(22050, 4), put(22050 * 4, 4), put(4, 2), put(16, 2);
        wave.insert(wave.end(), {'d', 'a', 't', 'a'});
        put(data, 4);
        for (uint32_t i = 0; i < data / 2; i++)
            put(tone ? uint16_t(int16_t((i % 100) * 300 - 15000)) : 0, 2);
        std::ofstream(root_.Linux(relative), std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    }
    // Two stills joined by a dissolve, with a sound effect under them.
    RefPtr<ClipList> Movie() {
        WriteWave("drive_c/fx.wav", kSeconds, true);
        RefPtr<ClipList> list(new ClipList());
        auto still = [](int seed) {
            RefPtr<Dib> dib(new Dib(kWidth, kHeight, 24));
            for (DWORD i = 0; i < dib->ImageSize(); i++)
                dib->GetBits()[i] = BYTE(i * 7 + seed * 31);
            return GraphicAsset::GraphicAssetOfDib(dib);
        };
        auto clip = [&](Asset* asset, int start, int length) {
            RefPtr<Clip> c(new Clip(asset, Timecode(start * 30), 0));
            c->SetDuration(Timecode(length * 30));
            list->AddTail(c);
        };
        clip(still(1), 0, kSeconds / 2 + 1);
        clip(Transition::TransitionOfType(Transition::typeDissolve, 0), kSeconds / 2 - 1, 2);
        clip(still(2), kSeconds / 2 - 1, kSeconds / 2 + 1);
        RefPtr<Clip> effect(new Clip(new WaveAsset(CString("C:\\fx.wav"), 0, Timecode(kSeconds * 30)), 0, 3));
        effect->SetDuration(Timecode(kSeconds * 30));
        list->AddTail(effect);
        list->LinkClips();
        return list;
    }

    ZandorApp app;
    ResourceLibraries libraries;
    std::unique_ptr<Settings> settings;
};

TEST_F(FileKillTest, AMovieFileKilledPartWayReadsUpToItsLastWholeFrame) {
    const std::string path = root_.Linux("drive_c/out/movie.avi");
    // Killed at its first block, and once the file holds more than all of the movie's sound.
    for (int killAfter : {1, 8000}) {
        SCOPED_TRACE(killAfter);
        RefPtr<ClipList> list = Movie();
        bool killed = false;
        kavlo::test::KillChildAfter(killAfter, [&](const kavlo::test::ProgressReport& report) {
            MovieFormat format = FileFormat(kWidth, kHeight, kRate, "RGB555");
            format.m_nVideoScale = 1;
            PlayerWnd maker(0, 0, CRect(0, 0, kWidth, kHeight), nullptr);
            if (!maker.MakeFile(format, list) || !maker.StartFileGraph())
                return;
            // The kilobytes that have gone to the writer.
            for (int last = -1; maker.IsRunning();) {
                const int at = int(maker.GetFileGraphBytePosition() / 1000);
                if (at != last)
                    report(at);
                last = at;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }, &killed);
        // On a busy machine the run may have ended first: its file is whole then, and reads too.

        std::vector<kavlo::test::CutAviStream> streams;
        EXPECT_TRUE(kavlo::test::ReadsUpToItsLastWholeChunk("C:\\out\\movie.avi", path, &streams));
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].bytes.size(), size_t(streams[0].chunks) * kWidth * kHeight * 2);
        // Past its headers the file holds the first chunks, and at the later point pictures.
        EXPECT_GT(streams[0].chunks + streams[1].chunks, 0);
        if (killAfter > 1 || !killed) {
            EXPECT_GT(streams[0].chunks, 0);
        }
        EXPECT_TRUE(kavlo::test::StatesItsLength(path, streams));
    }
}

}  // namespace
