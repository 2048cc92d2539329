// A capture killed while it records (a crash, a kill, a power cut): the file it leaves opens, and
// every picture in it that is whole reads, with the editor's reader and with ffprobe, byte for
// byte the same; its headers state about how long it is.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureGraph.h"
#include "capture_kit.h"
#include "kavlo/ChildKill.h"
#include "kavlo/CutAvi.h"
#include "vfw.h"

namespace {

// Whether the file holds its first picture whole: the first picture chunk of its movie list ends
// within the file.
bool HoldsAPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(8192, '\0');
    head.resize(size_t(in.read(head.data(), std::streamsize(head.size())).gcount()));
    const size_t movi = head.find("movi");
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    if (movi == std::string::npos || error)
        return false;
    in.clear();
    for (uint64_t at = movi + 4; at + 8 <= size;) {
        char chunk[8];
        if (!in.seekg(std::streamoff(at)) || !in.read(chunk, 8))
            return false;
        uint32_t bytes = 0;
        std::memcpy(&bytes, chunk + 4, 4);
        if (chunk[2] == 'd' && (chunk[3] == 'b' || chunk[3] == 'c'))
            return at + 8 + bytes <= size;
        at += 8 + uint64_t(bytes) + (bytes & 1);
    }
    return false;
}

class CaptureKillTest : public capture_kit::CaptureTest {
protected:
    CaptureKillTest() { parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 320, 240), NULL, 0); }
    ~CaptureKillTest() override { parent.DestroyWindow(); }

    CWnd parent;
};

TEST_F(CaptureKillTest, TheFileOfACaptureKilledWhileItRecordsReadsUpToItsLastWholePicture) {
    // Killed once its first picture is in the file, and once the writer has put out several blocks.
    for (int killAfter : {1, 600}) {
        SCOPED_TRACE(killAfter);
        const std::string name = "C:\\Video\\killed" + std::to_string(killAfter) + ".avi";
        const std::string path = root.Linux("drive_c/Video/killed" + std::to_string(killAfter) + ".avi");
        bool killed = false;
        kavlo::test::KillChildAfter(
            killAfter,
            [&](const kavlo::test::ProgressReport& report) {
                const CRect preview(0, 0, 160, 120);
                CaptureGraph graph(name.c_str(), -1, &parent, &preview, 85, TRUE);
                if (!graph.IsBuilt() || !graph.SetCaptureMode(TRUE) || !graph.Run())
                    return;
                // The kilobytes in the file, counted once its first picture is whole in it.
                for (bool pictured = false;;) {
                    pictured = pictured || HoldsAPicture(path);
                    std::error_code error;
                    report(pictured ? int(std::filesystem::file_size(path, error) / 1000) : 0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            },
            &killed);
        ASSERT_TRUE(killed) << "the capture ended before it was killed";
        std::vector<kavlo::test::CutAviStream> streams;
        EXPECT_TRUE(kavlo::test::ReadsUpToItsLastWholeChunk(name, path, &streams));
        ASSERT_FALSE(streams.empty());
        EXPECT_EQ(streams[0].type, streamtypeVIDEO);
        EXPECT_GT(streams[0].chunks, killAfter > 1 ? 20 : 0);
        EXPECT_TRUE(kavlo::test::StatesItsLength(path, streams));
    }
}

}  // namespace
