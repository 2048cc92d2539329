// A capture killed while it records (a crash, a kill, a power cut): the file it leaves opens, and
// every picture in it that is whole reads, with the editor's reader and with ffprobe, byte for
// byte the same.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureGraph.h"
#include "capture_kit.h"
#include "kavlo/ChildKill.h"
#include "kavlo/CutAvi.h"
#include "vfw.h"

namespace {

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
                // The kilobytes in the file.
                for (;;) {
                    std::error_code error;
                    report(int(std::filesystem::file_size(path, error) / 1000));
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
    }
}

}  // namespace
