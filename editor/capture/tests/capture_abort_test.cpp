// A capture whose file refuses a write: the graph's writer reports it as an error abort, the
// capture graph sees it when it next looks, and a new run starts without it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "capture_kit.h"
#include "capture/CaptureGraph.h"

namespace {

class CaptureAbortTest : public capture_kit::CaptureTest {
protected:
    CaptureAbortTest() { parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, CRect(0, 0, 320, 240), NULL, 0); }
    ~CaptureAbortTest() override { parent.DestroyWindow(); }

    // Looks until the graph aborted or has captured this many frames; whichever comes first.
    static void RunUntilAbortedOr(CaptureGraph& graph, long frames) {
        for (;;) {
            long captured = 0, dropped = 0;
            graph.GetFrameCounts(&captured, &dropped);
            if (graph.HasAborted() || captured >= frames)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    CWnd parent;
};

// The capture file is the device that is always full: the first block the writer puts out fails.
TEST_F(CaptureAbortTest, AWriteTheFileRefusesAbortsTheRunAndTheNextRunStartsAfresh) {
    ASSERT_EQ(symlink("/dev/full", root.Linux("drive_c/Video/full.avi").c_str()), 0);
    const CRect preview(0, 0, 160, 120);
    CaptureGraph graph("C:\\Video\\full.avi", -1, &parent, &preview, 85, TRUE);
    ASSERT_TRUE(graph.IsBuilt());
    EXPECT_FALSE(graph.HasAborted());
    ASSERT_TRUE(graph.SetCaptureMode(TRUE));
    ASSERT_TRUE(graph.Run());
    // However many frames the device brings, the writer gives up within its first block.
    RunUntilAbortedOr(graph, 300);
    EXPECT_TRUE(graph.HasAborted());
    EXPECT_TRUE(FAILED(graph.GetAbortResult()));
    EXPECT_TRUE(Traced("CaptureGraph: EC_ERRORABORT")) << Traces();
    EXPECT_TRUE(graph.HasAborted()) << "kept until the graph runs again";
    ASSERT_TRUE(graph.Stop());

    // A file that takes the frames: the abort was the last run's, and this run has none.
    graph.SetFileName("C:\\Video\\fine.avi");
    ASSERT_TRUE(graph.SetCaptureMode(TRUE));
    ASSERT_TRUE(graph.Run());
    EXPECT_FALSE(graph.HasAborted());
    EXPECT_EQ(graph.GetAbortResult(), S_OK);
    RunUntilAbortedOr(graph, 40);
    EXPECT_FALSE(graph.HasAborted());
    ASSERT_TRUE(graph.Stop());
    const std::string frames = kavlo::test::CommandOutput(
        "ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 '" +
        root.Linux("drive_c/Video/fine.avi") + "' 2>&1");
    EXPECT_GE(std::atoi(frames.c_str()), 30) << frames;
}

}  // namespace
