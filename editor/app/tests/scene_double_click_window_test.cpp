// A double click on a scene on the time line, on a private X server: in the middle of the scene and
// on both its edges, the scene becomes the selected clip and the toolbox shows it in the video tool;
// the edge that the press took stays where it was.
#include "window_kit.h"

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
    // Both clicks are in the editor's input before it looks at the first, stamped by the held clock:
    // they pair into a double click, and the press on a clip never waits long enough to start a
    // drag, however busy the machine.
    void BeforeStart() override { clock = std::make_unique<kavlo::test::HeldClock>(); }
    void TearDown() override {
        WindowTest::TearDown();
        clock.reset();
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
    // The middle scene, from 300 to 600: its middle and two pixels inside either edge, where a press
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

        plat::user::InjectDoubleClick(c.x, row.CenterPoint().y);
        plat::user::PumpUntilIdle();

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
