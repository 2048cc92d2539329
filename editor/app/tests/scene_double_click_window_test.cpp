// A double click on a scene on the time line, on a private X server, as the display server delivers
// a user's clicks: in the middle of the scene and on both its edges, the scene becomes the selected
// clip and the toolbox shows it in the video tool; the edge that the press took stays where it was.
#include "window_kit.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "kavlo/HeldClock.h"
#include "model/Movie.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/Track.h"
#include "views/TrimmerTool.h"
#include "views/VideoTool.h"

using namespace app_kit;

namespace {

class SceneDoubleClickTest : public WindowTest {
protected:
    // The clicks pair into a double click by the held clock's time, however late a busy machine
    // delivers them.
    void BeforeStart() override { clock = std::make_unique<kavlo::test::HeldClock>(); }
    void TearDown() override {
        WindowTest::TearDown();
        clock.reset();
    }

    // Two clicks at the point through the display server, a user's pace apart, while this thread
    // runs the editor's messages (a press on a clip runs a loop of its own until the release).
    void DoubleClick(CPoint p) {
        std::atomic<bool> sent{false};
        std::thread user([&] {
            plat::display::SendServerMouseMove(p.x, p.y);
            for (int i = 0; i < 2; i++) {
                plat::display::SendServerMouseButton(0, true, p.x, p.y);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                plat::display::SendServerMouseButton(0, false, p.x, p.y);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            sent = true;
        });
        while (!sent) {
            plat::user::PumpUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        user.join();
        // The last release reaches the editor after the server delivered it.
        for (int i = 0; i < 20; i++) {
            plat::user::PumpUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
};

TEST_F(SceneDoubleClickTest, TheMiddleOrAnEdgeOfASceneOpensItsToolAndLeavesItsLength) {
    ClipList& clips = *Movie::GetCurrentClipList();
    RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
    for (int i = 0; i < 3; i++)
        clips.AddTail(model_kit::SceneClip(tape, 0, 0, 300, 40 + 450 * i));
    ShowOnTimeline(1200);
    Timeline* timeline = GetTimeline();
    CRect row;
    timeline->GetTrack(0)->GetWindowRect(&row);
    // The middle scene, from 300 to 600: its middle and a pixel inside either edge, where a press
    // on a selected scene takes the edge.
    struct Case {
        const char* where;
        int x;
    } cases[] = {
        {"middle", row.left + timeline->TimeToX(450)},
        {"start", row.left + timeline->TimeToX(300) + 2},
        {"end", row.left + timeline->TimeToX(600) - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        clips.SelectIndices(CDWordArray());
        clips.HighlightSelection();
        Movie::GetCurrent()->SetPlayerTime(0);
        if (Toolbox* box = GetToolbox(0))
            box->CloseCurrentTool(0);
        plat::user::PumpUntilIdle();

        DoubleClick(CPoint(c.x, row.CenterPoint().y));

        Clip* scene = clips.GetAt(1);
        EXPECT_TRUE(scene->IsSelected());
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(clips.GetAt(i)->GetStart(), 300 * i) << i;
            EXPECT_EQ(clips.GetAt(i)->GetDuration(), 300) << i;
        }
        Toolbox* box = GetToolbox(0);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetSelectedTool(), 0);
        auto* tool = DYNAMIC_DOWNCAST(VideoTool, box->GetCurrentTool());
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->IsWindowVisible());
        EXPECT_EQ(tool->GetLoadedClip(), scene);
        const CRect whole = Whole();
        EXPECT_TRUE(plat::display::SaveScreenshot(
            kavlo::test::ScreenshotPath(std::string("scene_double_click_") + c.where), &whole));
    }
}

}  // namespace
