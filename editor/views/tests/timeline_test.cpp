// The time line's time axis: the time-to-pixel mapping, the scroll extent and the slider, the
// clamped range changes, auto-scroll and paging, and scrolling and zooming as undo steps.
#include <cmath>

#include "../../model/tests/command_kit.h"
#include "shell/ScreenLayout.h"
#include "views/ChangeTimeScaleCommand.h"
#include "views/ScrollTimelineCommand.h"
#include "views/Timeline.h"

using namespace model_kit;

namespace {

class TimelineTest : public CommandTest {
protected:
    TimelineTest() : CommandTest(true) {
        layout = std::make_unique<ScreenLayout>();
        layout->Calculate(FALSE);
        app.m_pScreenLayout = layout.get();
        timeline = GetMovieWnd()->GetTimeline();
        width = timeline->GetTrackArea().Width();
    }
    ~TimelineTest() override { app.m_pScreenLayout = NULL; }

    // A movie of the given length: one scene clip on the video track.
    void MovieOf(int frames) {
        Clips().RemoveAll();
        if (frames > 0)
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, frames));
        Clips().FixTimes(NULL, 1, 0, 0);
    }

    std::unique_ptr<ScreenLayout> layout;
    Timeline* timeline = NULL;
    int width = 0;
};

TEST_F(TimelineTest, TimesAndPixelsMapThroughTheVisibleRange) {
    ASSERT_GT(width, 100);
    timeline->SetTimeRange(100, 3600, FALSE);
    const double perPixel = 3600.0 / width;
    EXPECT_EQ(timeline->TimeToX(100), 0);
    EXPECT_EQ(timeline->TimeToX(1900), static_cast<int>(1800.0 * width / 3600 + 0.5));
    EXPECT_EQ(timeline->TimeToX(3700), width);
    EXPECT_EQ(timeline->XToTime(10), static_cast<int>(100 + 10 * perPixel));
    EXPECT_EQ(timeline->XToTime(width), 3700);
    // Pixels outside the track area are held at its edges; the unclamped form goes on.
    EXPECT_EQ(timeline->XToTime(-50), 100);
    EXPECT_EQ(timeline->XToTime(width + 50), 3700);
    EXPECT_EQ(timeline->XToTimeUnclamped(-50), static_cast<int>(100 - 50 * perPixel));
    EXPECT_EQ(timeline->DurationToPixels(1800), static_cast<int>(width * 1800.0 / 3600 + 0.5));
    // Far-off times saturate at 16000 pixels before the half is added (toward zero on the left).
    EXPECT_EQ(timeline->TimeToX(100000000), 16000);
    EXPECT_EQ(timeline->TimeToX(-100000000), -15999);
    EXPECT_EQ(timeline->GetNearPixels(), 5);
    EXPECT_EQ(timeline->GetNearDistance(), static_cast<int>(100 + 5 * perPixel) - 100);
}

TEST_F(TimelineTest, AZeroSpanFromAStoredRangeMapsWithoutUndefinedValues) {
    // A movie file may hold any range; it is applied unclamped.
    timeline->SetTimeRange(0, 0, FALSE);
    EXPECT_EQ(timeline->TimeToX(0), 0);
    EXPECT_EQ(timeline->TimeToX(10), 16000);
    EXPECT_EQ(timeline->XToTime(10), 0);
    timeline->SetTimeRange(0, NAN, FALSE);
    EXPECT_EQ(timeline->TimeToX(10), 0);
}

TEST_F(TimelineTest, ExtentAndSliderFollowTheMovieLength) {
    struct Case {
        int length;
        double start, span;
        bool isShort;
        double extent;
        int sliderMax;
        double thumb;
    } cases[] = {
        {0, 0, 3600, true, 7200, 1, 1.0},          // nothing to show: a fixed extent
        {100, 0, 3600, true, 2000, 1, 1.0},        // fits twice: twenty times its length
        {100, 10, 3600, false, 200, -3400, 3600.0 / 200},  // scrolled: no longer short
        {5000, 0, 3600, false, 10000, 6400, 0.36},
        {1800, 0, 3600, true, 36000, 1, 1.0},      // exactly half the span is still short
    };
    for (const Case& c : cases) {
        MovieOf(c.length);
        timeline->SetTimeRange(c.start, c.span, FALSE);
        EXPECT_EQ(timeline->IsShortMovie(), c.isShort) << c.length << " " << c.start;
        EXPECT_EQ(timeline->GetScrollExtent(), c.extent) << c.length << " " << c.start;
        Timeline::SliderState slider = timeline->GetSliderState();
        EXPECT_EQ(slider.minimum, 0);
        EXPECT_EQ(slider.maximum, c.sliderMax) << c.length << " " << c.start;
        EXPECT_DOUBLE_EQ(slider.thumb, c.thumb) << c.length << " " << c.start;
        EXPECT_EQ(slider.position, static_cast<int>(c.start));
    }
}

TEST_F(TimelineTest, VisibleTimesNeedAMovie) {
    MovieOf(0);
    timeline->SetTimeRange(0, 3600, FALSE);
    EXPECT_FALSE(timeline->IsTimeVisible(0));
    MovieOf(100);
    timeline->SetTimeRange(50, 100, FALSE);
    EXPECT_FALSE(timeline->IsTimeVisible(49));
    EXPECT_TRUE(timeline->IsTimeVisible(50));
    EXPECT_TRUE(timeline->IsTimeVisible(149));
    EXPECT_FALSE(timeline->IsTimeVisible(150));
}

TEST_F(TimelineTest, ClampedRangesKeepTheLeastSpanAndStayInsideTheExtent) {
    MovieOf(5000);  // extent 10000 once scrolled
    struct Case {
        double start, span;
        BOOL clamp;
        double wantStart, wantSpan;
    } cases[] = {
        {0, 10, TRUE, 0, 16},
        {-5, 100, TRUE, 0, 100},
        {-5, 10, FALSE, -5, 10},          // unclamped: stored as given
        {9000, 3000, TRUE, 9000, 1000},   // the far end held at the extent
        {12000, 3000, TRUE, 12000, 16},   // past the extent: the least span, never a negative one
        {9990, 3000, TRUE, 9990, 16},
    };
    for (const Case& c : cases) {
        timeline->SetTimeRange(c.start, c.span, c.clamp);
        EXPECT_EQ(timeline->GetStart(), c.wantStart) << c.start << " " << c.span;
        EXPECT_EQ(timeline->GetSpan(), c.wantSpan) << c.start << " " << c.span;
    }
}

TEST_F(TimelineTest, AutoScrollStepsBySpeedZoneAndStopsAtZero) {
    MovieOf(5000);
    const int right = width;
    struct Case {
        double start, span;
        int x;
        bool scrolls;
        double wantStart;
    } cases[] = {
        {100, 1000, 3, true, 80},            // inner zone: the fast step, 2 % of the span
        {100, 1000, 8, true, 90},            // outer zone: 1 %
        {100, 1000, right - 3, true, 120},
        {100, 1000, right - 8, true, 110},
        {100, 1000, right + 3, true, 120},   // beyond the edge still counts by distance
        {100, 20, 3, true, 99},              // 0.4 frames is no step: one frame
        {100, 1000, 12, false, 100},         // outside both zones
        {10, 1000, 3, false, 10},            // would go below zero
        {0, 1000, 3, false, 0},
        {20, 1000, 3, true, 0},
        {9000, 3000, right - 1, true, 9060}, // no limit on the right
    };
    for (const Case& c : cases) {
        timeline->SetTimeRange(c.start, c.span, FALSE);
        EXPECT_EQ(timeline->AutoScroll(c.x), c.scrolls) << c.start << " " << c.span << " " << c.x;
        EXPECT_EQ(timeline->GetStart(), c.wantStart) << c.start << " " << c.span << " " << c.x;
        EXPECT_EQ(timeline->GetSpan(), c.span);
        EXPECT_EQ(timeline->GetSliderState().position, static_cast<int>(c.wantStart));
    }
}

TEST_F(TimelineTest, PagingMovesByTheSpanAndDownMayPassTheExtent) {
    MovieOf(5000);
    timeline->SetTimeRange(10, 100, FALSE);
    ASSERT_TRUE(timeline->CanPageUp());
    timeline->PageUp();
    EXPECT_EQ(timeline->GetStart(), 0.0);
    EXPECT_FALSE(timeline->CanPageUp());
    timeline->SetTimeRange(9950, 100, FALSE);
    EXPECT_FALSE(timeline->CanPageDown());
    timeline->SetTimeRange(9850, 100, FALSE);
    ASSERT_TRUE(timeline->CanPageDown());
    timeline->PageDown();
    EXPECT_EQ(timeline->GetStart(), 9950.0);
}

TEST_F(TimelineTest, ScrollToTimeMovesOnlyForHiddenTimes) {
    MovieOf(5000);
    timeline->SetTimeRange(100.5, 200, FALSE);
    timeline->ScrollToTime(150);
    EXPECT_EQ(timeline->GetStart(), 100.5);
    timeline->ScrollToTime(300);  // the last visible frame
    EXPECT_EQ(timeline->GetStart(), 100.5);
    timeline->ScrollToTime(301);
    EXPECT_EQ(timeline->GetStart(), 301.0);
    timeline->ScrollToTime(-40);
    EXPECT_EQ(timeline->GetStart(), 0.0);
}

TEST_F(TimelineTest, ScrollsInARowAreOneUndoStepBackToTheFirstStart) {
    MovieOf(5000);
    timeline->SetTimeRange(12.25, 1000, FALSE);
    int steps = undoer.GetUndoCount();
    ScrollTimelineCommand(40.5).Execute(TRUE);
    timeline->StepRight();
    EXPECT_EQ(timeline->GetStart(), 50.5);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    undoer.Undo();
    EXPECT_EQ(timeline->GetStart(), 12.25);
    EXPECT_EQ(timeline->GetSpan(), 1000.0);
    undoer.Redo();
    EXPECT_EQ(timeline->GetStart(), 50.5);
    EXPECT_EQ(std::string(ScrollTimelineCommand().GetName()), "Scroll");
}

TEST_F(TimelineTest, StepsKeepTheirEndsAndTheLeftStepClampsNothing) {
    MovieOf(100);  // short from the start: no step to the right
    timeline->SetTimeRange(0, 3600, FALSE);
    int steps = undoer.GetUndoCount();
    timeline->StepRight();
    timeline->StepLeft();
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    MovieOf(5000);
    timeline->SetTimeRange(0.5, 16, FALSE);
    timeline->StepLeft();
    EXPECT_EQ(timeline->GetStart(), -0.5);
    timeline->SetTimeRange(timeline->GetStart(), 16, TRUE);
    EXPECT_EQ(timeline->GetStart(), 0.0);
}

TEST_F(TimelineTest, AZoomUndoesToTheSavedRange) {
    MovieOf(5000);
    timeline->SetTimeRange(123.5, 900, FALSE);
    timeline->SaveRange();
    ChangeTimeScaleCommand(123.5, Timecode::GetFramesPerSecond()).Execute(TRUE);
    EXPECT_EQ(timeline->GetStart(), 123.5);
    EXPECT_EQ(timeline->GetSpan(), 30.0);
    undoer.Undo();
    EXPECT_EQ(timeline->GetStart(), 123.5);
    EXPECT_EQ(timeline->GetSpan(), 900.0);
    // A zoom is never merged with the one before.
    timeline->SaveRange();
    ChangeTimeScaleCommand(0, 100).Execute(TRUE);
    timeline->SaveRange();
    ChangeTimeScaleCommand(0, 200).Execute(TRUE);
    undoer.Undo();
    EXPECT_EQ(timeline->GetSpan(), 100.0);
}

TEST_F(TimelineTest, ScrollCommandKeepsItsStartThroughTheUndoHistory) {
    ScrollTimelineCommand scroll(-7.75);
    auto bytes = Store([&](CArchive& ar) { scroll.Serialize(ar); });
    // Command base first, then the start as eight raw bytes.
    ASSERT_GE(bytes.size(), 8u);
    double stored = 0;
    memcpy(&stored, bytes.data() + bytes.size() - 8, 8);
    EXPECT_EQ(stored, -7.75);
    ScrollTimelineCommand back;
    Load(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_start, -7.75);
}

}  // namespace
