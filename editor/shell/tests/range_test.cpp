// The caliper and the slider: values and positions, drags, track clicks, paging on the held clock.
#include <climits>

#include "controls_kit.h"
#include "shell/Caliper.h"

using namespace controls_kit;

namespace {

class SliderTest : public ControlsTest {
protected:
    // The braces list the messages to record. The sliders are locals of the tests, so they are
    // destroyed before this parent.
    RecordingParent parent{{WM_RANGE_POSITION, WM_SLIDER_PAGE}};
};

TEST_F(SliderTest, PositionsSnapToTheStepBeforeTheyAreLimited) {
    // No window is created here: positions and the thumb's place work from the loaded images
    // alone.
    Slider slider;
    ASSERT_TRUE(slider.Initialize("DIALOG_H_SLIDER_BGD", "DIALOG_H_SLIDER_THUMB", FALSE, FALSE, TRUE));
    slider.SetStep(5);
    const struct {
        // The step cuts down and does not round to the nearest: 104 becomes 100, where rounding
        // would give 105 and then the limit 102. INT_MAX leaves a remainder of 2 when divided by
        // 5, hence INT_MAX - 2, and the sum must not overflow on the way.
        int maximum, value, expected;
    } cases[] = {{100, 12, 10},  {100, -3, 0},           {100, 130, 100},     {102, 104, 100},
                 {102, 102, 100}, {100, 15, 15},          {100, INT_MIN, 0},   {100, INT_MAX, 100},
                 {INT_MAX, INT_MAX, INT_MAX - 2}};
    for (const auto& c : cases) {
        slider.SetRange(0, c.maximum);
        slider.SetPos(c.value);
        EXPECT_EQ(slider.GetPos(), c.expected) << c.maximum << " " << c.value;
    }
    // The thumb travels in proportion: at the maximum it is at the far end.
    slider.SetRange(0, 100);
    slider.SetPos(100);
    EXPECT_EQ(slider.GetThumbRect().left, slider.GetTravel());
    slider.SetPos(50);
    EXPECT_EQ(slider.GetThumbRect().left, slider.GetTravel() / 2);
}

TEST_F(SliderTest, AVerticalSliderHasItsMaximumAtTheTop) {
    Slider slider;
    ASSERT_TRUE(slider.Initialize("DIALOG_SLIDER_BGD", "DIALOG_SLIDER_THUMB", FALSE, FALSE, FALSE));
    const Dib& surface = slider.GetSurface();
    EXPECT_EQ(slider.GetThumbRect().right, surface.Width());  // right-aligned
    slider.SetRange(0, 100);
    slider.SetPos(100);
    // The vertical scale is turned round: the maximum puts the thumb at 0 and the minimum puts it
    // at the full travel.
    EXPECT_EQ(slider.GetThumbRect().top, 0);
    slider.SetPos(0);
    EXPECT_EQ(slider.GetThumbRect().top, slider.GetTravel());
    slider.SetRange(7, 7);  // no range: the thumb at the bottom
    slider.SetPos(7);
    EXPECT_EQ(slider.GetThumbRect().top, slider.GetTravel());
    // Either missing image is enough to make Initialize fail.
    EXPECT_FALSE(slider.Initialize("NO_SUCH_CHANNEL", "DIALOG_SLIDER_THUMB", FALSE, FALSE, FALSE));
    EXPECT_FALSE(slider.Initialize("DIALOG_SLIDER_BGD", "NO_SUCH_THUMB", FALSE, FALSE, FALSE));
}

TEST_F(SliderTest, AProportionalThumbIsAsLongAsItsShareButNoShorterThanItsImage) {
    Slider slider;
    CRect rect(20, 20, 38, 220);  // 200 pixels high
    slider.Create(NULL, "slider", WS_CHILD | WS_VISIBLE, rect, &parent, 30);
    // The track's size is passed in client coordinates, so it starts at 0, 0 and not at the
    // window's place in the parent.
    CRect size(0, 0, rect.Width(), rect.Height());
    ASSERT_TRUE(slider.Initialize("SNAPSHOT_VIEW_SCROLL_BGD", "SNAPSHOT_VIEW_SCROLL_THUMB", TRUE, TRUE, FALSE, &size));
    EXPECT_EQ(slider.GetThumbRect().Height(), 200);  // as long as the track at first
    EXPECT_EQ(slider.GetTravel(), 0);
    // A quarter of the 200 pixels is 50, and the travel is the rest, 150.
    slider.SetThumbSize(0.25);
    EXPECT_EQ(slider.GetThumbRect().Height(), 50);
    EXPECT_EQ(slider.GetTravel(), 150);
    // A tenth would be 20 pixels; the length of the thumb's image is the lower limit and wins.
    slider.SetThumbSize(0.1);
    Dib source;
    source.LoadResource("SNAPSHOT_VIEW_SCROLL_THUMB");
    EXPECT_EQ(slider.GetThumbRect().Height(), std::abs(source.Height()));
    // A view far longer than the movie fills the track; less than nothing is the image's length.
    const struct {
        double fraction;
        int height;
    } cases[] = {{1.5, 200}, {1e9, 200}, {1e300, 200}, {-1e9, std::abs(source.Height())}};
    for (const auto& c : cases) {
        slider.SetThumbSize(c.fraction);
        EXPECT_EQ(slider.GetThumbRect().Height(), c.height) << c.fraction;
        EXPECT_EQ(slider.GetTravel(), 200 - c.height) << c.fraction;
    }
}

TEST_F(SliderTest, HoldingBesideTheThumbPagesUntilTheThumbArrives) {
    Slider slider;
    CRect rect(20, 20, 38, 220);
    slider.Create(NULL, "slider", WS_CHILD | WS_VISIBLE, rect, &parent, 31);
    CRect size(0, 0, rect.Width(), rect.Height());
    ASSERT_TRUE(slider.Initialize("SNAPSHOT_VIEW_SCROLL_BGD", "SNAPSHOT_VIEW_SCROLL_THUMB", TRUE, TRUE, FALSE, &size));
    slider.SetThumbSize(0.25);
    slider.SetRange(0, 100);
    slider.SetPos(100);  // thumb at the top
    // The owner turns each page message into a page of 25.
    parent.onMessage = [&](const Message& m) {
        // A wParam other than 0 means the pointer is below the thumb, and as the maximum is at the
        // top the value has to fall.
        if (m.message == WM_SLIDER_PAGE)
            slider.SetPos(slider.GetPos() + (m.wParam ? -25 : 25));
    };
    // The thumb is 50 long and travels 150, so the values 75, 50, 25 and 0 put its top near 37,
    // 75, 112 and 150. Only the last position covers y = 190, which takes four pages.
    Press(slider, CPoint(8, 190));
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 1u);
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE)[0].wParam, 1u);  // below the thumb
    // The press pages at once and the first repeat comes after 500 ms. Pumping 499 and then 1
    // fixes that limit exactly; later repeats follow every 100 ms.
    plat::user::PumpFor(499);
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 1u);
    plat::user::PumpFor(1);
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 2u);
    plat::user::PumpFor(100);
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 3u);
    plat::user::PumpFor(100);
    // The fourth page brought the thumb under the pointer: paging ends.
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 4u);
    EXPECT_EQ(slider.GetPos(), 0);
    EXPECT_FALSE(slider.IsPaging());
    // Another second without a page shows that no repeat is left running while the button is still
    // held.
    plat::user::PumpFor(1000);
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 4u);
    Release(slider, CPoint(8, 190));
    // Paging only asks the owner, who moves the slider. The slider reports no position of its own.
    EXPECT_TRUE(parent.Got(WM_RANGE_POSITION).empty());
}

TEST_F(SliderTest, PagesPauseWhileThePointerIsOutside) {
    Slider slider;
    CRect rect(20, 20, 38, 220);
    slider.Create(NULL, "slider", WS_CHILD | WS_VISIBLE, rect, &parent, 32);
    CRect size(0, 0, rect.Width(), rect.Height());
    ASSERT_TRUE(slider.Initialize("SNAPSHOT_VIEW_SCROLL_BGD", "SNAPSHOT_VIEW_SCROLL_THUMB", TRUE, TRUE, FALSE, &size));
    slider.SetThumbSize(0.25);
    // No handler moves the slider in this test, so the thumb never reaches the pointer and cannot
    // be what stops the pages.
    slider.SetRange(0, 1000);
    slider.SetPos(1000);
    Press(slider, CPoint(8, 190));
    // The slider is 18 pixels wide, so x = 100 lies outside it while the button stays down.
    MoveTo(slider, CPoint(100, 190));
    plat::user::PumpFor(800);
    // Inside the slider, 800 ms would have brought repeats from 500 ms on. Only the page of the
    // press is there.
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 1u);
    MoveTo(slider, CPoint(8, 190));
    // The hold was paused and not ended: back inside, paging goes on without a new press or a new
    // 500 ms wait.
    plat::user::PumpFor(100);
    EXPECT_EQ(parent.Got(WM_SLIDER_PAGE).size(), 2u);
    Release(slider, CPoint(8, 190));
}

TEST_F(SliderTest, DraggingAndJumpingReportTheValue) {
    Slider slider;
    // The window starts without a size, because the size comes from the channel image, which
    // Initialize loads next.
    slider.Create(NULL, "slider", WS_CHILD | WS_VISIBLE, CRect(20, 100, 20, 100), &parent, 33);
    ASSERT_TRUE(slider.Initialize("DIALOG_H_SLIDER_BGD", "DIALOG_H_SLIDER_THUMB", FALSE, FALSE, TRUE));
    const Dib& surface = slider.GetSurface();
    slider.SetWindowPos(NULL, 0, 0, surface.Width(), std::abs(surface.Height()), SWP_NOMOVE | SWP_NOZORDER);
    slider.SetRange(0, 100);
    slider.SetPos(0);
    const int travel = slider.GetTravel();
    CRect thumb = slider.GetThumbRect();

    // Drag the thumb by 30 pixels.
    Press(slider, thumb.CenterPoint());
    MoveTo(slider, thumb.CenterPoint() + CPoint(30, 0));
    Release(slider, thumb.CenterPoint() + CPoint(30, 0));
    auto got = parent.Got(WM_RANGE_POSITION);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().wParam, 33u);
    // Pixels become a value by whole-number division: with a travel of 200, a drag of 30 gives 30
    // * 100 / 200 = 15. The wParam above is the id given to Create.
    EXPECT_EQ(got.back().lParam, 30 * 100 / travel);
    EXPECT_EQ(slider.GetPos(), 30 * 100 / travel);

    // A click beside the thumb centres it on the pointer.
    parent.messages.clear();
    int x = surface.Width() - 20;
    Click(slider, CPoint(x, 10));
    got = parent.Got(WM_RANGE_POSITION);
    ASSERT_FALSE(got.empty());
    // Half the thumb is taken off because the thumb's left edge sets the value. With a channel 210
    // wide, a thumb of 10 and a travel of 200, x is 190 and the value 185 * 100 / 200 = 92.
    EXPECT_EQ(got.front().lParam, (x - thumb.Width() / 2) * 100 / travel);
    Screenshot(parent, "slider");

    // A slider whose thumb image is missing ignores the pointer until initialised.
    parent.messages.clear();
    // A failed call also takes away the state of the earlier successful one.
    EXPECT_FALSE(slider.Initialize("DIALOG_H_SLIDER_BGD", "NO_SUCH_THUMB", FALSE, FALSE, TRUE));
    EXPECT_FALSE(slider.IsInitialised());
    Click(slider, CPoint(10, 10));
    EXPECT_TRUE(parent.Got(WM_RANGE_POSITION).empty());
    // The ignored press must not capture the mouse either, or other windows would get no pointer
    // messages.
    EXPECT_EQ(GetCapture(), (HWND)NULL);
    ASSERT_TRUE(slider.Initialize("DIALOG_H_SLIDER_BGD", "DIALOG_H_SLIDER_THUMB", FALSE, FALSE, TRUE));
    Click(slider, CPoint(surface.Width() / 2, 10));  // far from the first: no double click
    EXPECT_FALSE(parent.Got(WM_RANGE_POSITION).empty());
}

// ---- Caliper ----

class CaliperTest : public ControlsTest {
protected:
    CaliperTest() {
        caliper.Create(CRect(20, 40, 20 + 304, 40 + 52), &parent, 40);
        caliper.LoadBitmaps();
        caliper.SetRange(0, 100);
        // The end is set before the start, because the start is held below the current end and
        // could be cut short by an earlier one.
        caliper.SetEndPos(80);
        caliper.SetStartPos(20);
        caliper.SetThumbPos(50);
    }
    // The bitmaps are shared by the class and not owned by one caliper, so they are freed by a
    // static call.
    ~CaliperTest() override { Caliper::FreeBitmaps(); }
    RecordingParent parent{{WM_RANGE_POSITION}};
    Caliper caliper;
};

TEST_F(CaliperTest, MarkersKeepTheStartBeforeTheEnd) {
    // The marker being moved gives way and the other stays: 90 against an end of 80 becomes 79,
    // then an end of 50 against that start becomes 80. At least one unit remains between them.
    caliper.SetStartPos(90);
    EXPECT_EQ(caliper.GetStartPos(), 79);
    caliper.SetEndPos(50);
    EXPECT_EQ(caliper.GetEndPos(), 80);
    caliper.SetStartPos(20);
    caliper.SetEndPos(20);
    EXPECT_EQ(caliper.GetEndPos(), 21);
    caliper.SetThumbPos(500);
    EXPECT_EQ(caliper.GetThumbPos(), 100);
    caliper.SetRange(100, 0);  // either order
    caliper.SetThumbPos(-5);
    EXPECT_EQ(caliper.GetThumbPos(), 0);
}

TEST_F(CaliperTest, AClickOnTheTrackReportsTheValueAndMovesNothing) {
    const CRect& track = caliper.GetTrackRect();
    ASSERT_GT(track.Width(), 0);
    // The caliper's own conversion gives the pixel, so the test does not depend on the track's
    // width.
    int x = caliper.ValueToX(90);
    Click(caliper, CPoint(x, track.bottom - 2));
    auto got = parent.Got(WM_RANGE_POSITION);
    ASSERT_EQ(got.size(), 1u);
    // The wParam names the part: 0 for the track, 1 for the thumb, 2 for the start marker and 3
    // for the end marker.
    EXPECT_EQ(got[0].wParam, 0u);
    EXPECT_EQ(got[0].lParam, 90);
    // The click is only a report; whether anything moves is left to the parent.
    EXPECT_EQ(caliper.GetThumbPos(), 50);
    EXPECT_EQ(caliper.GetStartPos(), 20);
    EXPECT_EQ(caliper.GetEndPos(), 80);
    EXPECT_FALSE(caliper.IsDragging());
}

TEST_F(CaliperTest, DraggingTheThumbAndTheMarkers) {
    const CRect& track = caliper.GetTrackRect();
    Screenshot(parent, "caliper");
    // The thumb, from its middle to the value 60.
    CPoint grip = caliper.GetThumbRect().CenterPoint();
    Press(caliper, grip);
    EXPECT_TRUE(caliper.IsDragging());
    MoveTo(caliper, CPoint(caliper.ValueToX(60), grip.y));
    Release(caliper, CPoint(caliper.ValueToX(60), grip.y));
    EXPECT_EQ(caliper.GetThumbPos(), 60);
    EXPECT_EQ(parent.Got(WM_RANGE_POSITION).back().wParam, 1u);
    EXPECT_EQ(parent.Got(WM_RANGE_POSITION).back().lParam, 60);

    // The start marker by its handle above the track, past the end: held at end - 1, the value
    // reported as dragged.
    parent.messages.clear();
    CRect start = caliper.GetStartRect();
    CPoint handle(start.left + 2, track.top - 2);
    // Makes sure the point is really on the marker, since a press elsewhere would test another
    // part.
    ASSERT_GE(handle.y, start.top);
    // The handle is gripped beside the marker's own x. The distance is kept during the drag, so it
    // is added to each target to land on the value meant.
    int offset = handle.x - caliper.ValueToX(20);
    Press(caliper, handle);
    MoveTo(caliper, CPoint(caliper.ValueToX(95) + offset, handle.y));
    Release(caliper, CPoint(caliper.ValueToX(95) + offset, handle.y));
    EXPECT_EQ(caliper.GetStartPos(), 79);
    EXPECT_EQ(parent.Got(WM_RANGE_POSITION).back().wParam, 2u);
    // The message carries the 95 under the pointer although the marker stops at 79, so a parent
    // that needs the marker's place has to ask the caliper.
    EXPECT_EQ(parent.Got(WM_RANGE_POSITION).back().lParam, 95);

    // The end marker.
    CRect end = caliper.GetEndRect();
    CPoint endHandle(end.left + 5, track.top - 2);
    // The distance is taken anew, because this marker stands at 80 and is gripped at another
    // point.
    offset = endHandle.x - caliper.ValueToX(80);
    Press(caliper, endHandle);
    MoveTo(caliper, CPoint(caliper.ValueToX(90) + offset, endHandle.y));
    Release(caliper, CPoint(caliper.ValueToX(90) + offset, endHandle.y));
    EXPECT_EQ(caliper.GetEndPos(), 90);
    EXPECT_EQ(parent.Got(WM_RANGE_POSITION).back().wParam, 3u);
    Screenshot(parent, "caliper_dragged");
}

TEST_F(CaliperTest, AnEmptyRangeDrawsEveryPartAtTheTrackStart) {
    // With both limits equal there is no span to divide by, so each part needs a fixed place
    // instead of a proportion.
    caliper.SetRange(30, 30);
    caliper.SetThumbPos(30);
    const CRect& track = caliper.GetTrackRect();
    EXPECT_EQ(caliper.ValueToX(30), track.left);
    EXPECT_EQ(caliper.GetThumbRect().CenterPoint().x, track.left);
    // The end marker's rectangle begins two pixels left of the x it marks.
    EXPECT_EQ(caliper.GetEndRect().left, track.left - 2);
}

TEST_F(CaliperTest, TheMarkerHandlesShowTheProgramsCursor) {
    const CRect& track = caliper.GetTrackRect();
    CRect start = caliper.GetStartRect();
    MoveTo(caliper, CPoint(start.left + 2, track.top - 2));
    HCURSOR marker = libraries->LoadCursor(MAKEINTRESOURCE(159));
    // Checked first, because a null cursor could equal a null current cursor and let the
    // comparison pass for nothing.
    ASSERT_NE(marker, (HCURSOR)NULL);
    EXPECT_EQ(plat::user::CurrentCursor(), marker);
    // Six pixels below the track is off the marker handles, so the ordinary arrow must come back.
    MoveTo(caliper, CPoint(track.CenterPoint().x, track.bottom + 6));
    EXPECT_EQ(plat::user::CurrentCursor(), LoadCursorA(NULL, IDC_ARROW));
}

}  // namespace
