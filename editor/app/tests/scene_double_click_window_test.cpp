// A double click on a scene on the time line, on a private X server: in the middle of the scene and
// on both its edges, the scene becomes the selected clip and the toolbox shows it in the video tool;
// the edge that the press took stays where it was. On a scene already selected, a click or a double
// click a few pixels inside its end trims nothing, and a drag there trims it as one undo step.
#include "window_kit.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kavlo/HeldClock.h"
#include "kavlo/WaveFixture.h"
#include "model/Movie.h"
#include "model/Undoer.h"
#include "views/SelectToolCommand.h"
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

    // The tape of the scenes, C:\Video\holiday.avi, as captured: fifty seconds of small test
    // pictures at the movie's frame rate, with a quiet tone at 11025 Hz.
    void WriteTape() {
        const int seconds = 50, fps = Timecode::GetFramesPerSecond();
        kavlo::test::AviFixtureStream video;
        video.rate = fps;
        video.format = kavlo::test::BitmapFormat(48, 36, 24, BI_RGB);
        for (int i = 0; i < fps * seconds; i++)
            video.chunks.push_back(kavlo::test::TestPicture(48, 36, i / fps));
        kavlo::test::AviFixtureStream sound;
        sound.type = streamtypeAUDIO;
        sound.rate = 11025;
        sound.sampleSize = 2;
        sound.format = kavlo::test::PcmFormat(1, 11025, 16);
        for (int second = 0; second < seconds; second++) {
            std::vector<uint8_t> pcm;
            for (int i = 0; i < 11025; i++)
                kavlo::test::PutLe(pcm, uint16_t(int16_t(i % 50 < 25 ? 2000 : -2000)), 2);
            sound.chunks.push_back(pcm);
        }
        ::CreateDirectoryA("C:\\Video", NULL);
        ASSERT_TRUE(kavlo::test::WriteBytes(root.Linux("drive_c/Video/holiday.avi"), kavlo::test::MakeAvi({video, sound})));
    }
    // The editor's message log as it stands.
    std::string Log() {
        std::ifstream in(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Message.log"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Three scenes of 300 frames end to end on the timeline, each of another stretch of the tape.
    static ClipList& ThreeScenes() {
        ClipList& clips = *Movie::GetCurrentClipList();
        RefPtr<SourceTape> tape = model_kit::Tape("C:\\Video\\holiday.avi");
        for (int i = 0; i < 3; i++)
            clips.AddTail(model_kit::SceneClip(tape, 0, 0, 300, 40 + 450 * i));
        ShowOnTimeline(1200);
        return clips;
    }

    std::unique_ptr<kavlo::test::HeldClock> clock;
};

TEST_F(SceneDoubleClickTest, TheMiddleOrAnEdgeOfASceneOpensItsToolAndLeavesItsLength) {
    ClipList& clips = ThreeScenes();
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

TEST_F(SceneDoubleClickTest, OnASelectedScenesEndAClickOrDoubleClickTrimsNothingAndADragTrimsOnce) {
    ASSERT_NO_FATAL_FAILURE(WriteTape());
    ClipList& clips = ThreeScenes();
    Timeline* timeline = GetTimeline();
    Undoer* undoer = Undoer::Get();
    ASSERT_NE(undoer, nullptr);
    CRect row;
    timeline->GetTrack(0)->GetWindowRect(&row);
    const int y = row.CenterPoint().y;
    auto times = [&] {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < clips.GetCount(); i++)
            out.push_back({static_cast<int>(clips.GetAt(i)->GetStart().GetValue()),
                           static_cast<int>(clips.GetAt(i)->GetDuration().GetValue())});
        return out;
    };
    const auto untouched = std::vector<std::pair<int, int>>{{0, 300}, {300, 300}, {600, 300}};
    // Gestures apart in time, so that no two pair into a double click.
    auto apart = [] { plat::Clock::Advance(1000); };
    auto shoot = [&](const char* name) {
        const CRect whole = Whole();
        EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &whole));
    };

    // The user selects the middle scene with a click, then works a few pixels inside its end.
    plat::user::InjectClick(row.left + timeline->TimeToX(450), y);
    plat::user::PumpUntilIdle();
    ASSERT_TRUE(clips.GetAt(1)->IsSelected());
    apart();
    const std::string log = Log();
    const int selected = undoer->GetUndoCount();
    const int x = row.left + timeline->TimeToX(600) - 4;

    plat::user::InjectDoubleClick(x, y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(times(), untouched);
    Toolbox* box = GetToolbox(0);
    ASSERT_NE(box, nullptr);
    auto* tool = DYNAMIC_DOWNCAST(VideoTool, box->GetCurrentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetLoadedClip(), clips.GetAt(1));
    shoot("scene_double_click_selected_end");
    // One step, the tool's: Ctrl+Z takes it back and leaves the scene's length alone.
    ASSERT_EQ(undoer->GetUndoCount(), selected + 1);
    EXPECT_EQ(std::string(undoer->PeekUndo()->GetCommandName()), std::string(SelectToolCommand(0).GetName()));
    Key('Z', VK_CONTROL);
    EXPECT_EQ(undoer->GetUndoCount(), selected);
    EXPECT_EQ(times(), untouched);
    apart();

    plat::user::InjectClick(x, y);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(times(), untouched);
    EXPECT_EQ(undoer->GetUndoCount(), selected);
    apart();

    // A drag of 30 pixels to the right lengthens the scene by the time those pixels cover.
    const int to = x + 30;
    const int longer = static_cast<int>((timeline->XToTime(to - row.left) - timeline->XToTime(x - row.left)).GetValue());
    plat::user::InjectMouseMove(x, y);
    plat::user::InjectMouseButton(0, true, x, y);
    plat::user::PumpUntilIdle();
    for (int step = x + 10; step <= to; step += 10) {
        plat::user::InjectMouseMove(step, y);
        plat::user::PumpUntilIdle();
    }
    plat::user::InjectMouseButton(0, false, to, y);
    plat::user::PumpUntilIdle();
    ASSERT_GT(longer, 0);
    EXPECT_EQ(times(), (std::vector<std::pair<int, int>>{{0, 300}, {300, 300 + longer}, {600 + longer, 300}}));
    EXPECT_EQ(undoer->GetUndoCount(), selected + 1);
    shoot("scene_drag_selected_end");
    Key('Z', VK_CONTROL);
    EXPECT_EQ(times(), untouched);
    EXPECT_EQ(undoer->GetUndoCount(), selected);
    shoot("scene_drag_selected_end_undone");

    // Nothing of this had the editor write a report.
    EXPECT_EQ(Log(), log);
}

}  // namespace
