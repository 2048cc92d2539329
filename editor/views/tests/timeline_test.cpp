// The time line's time axis: the time-to-pixel mapping, the scroll extent and the slider, the
// clamped range changes, auto-scroll and paging, and scrolling and zooming as undo steps.
#include <cmath>

#include "../../model/tests/command_kit.h"
#include "content/GraphicAsset.h"
#include "kavlo/HeldClock.h"
#include "model/MovieSelectViaKeyboardCommand.h"
#include "model/MovieSelectViaTrackerRectCommand.h"
#include "views/Toolbox.h"
#include "plat/User.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "views/ChangeTimeScaleCommand.h"
#include "views/Ruler.h"
#include "views/ScrollTimelineCommand.h"
#include "views/Timeline.h"
#include "views/Track.h"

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

// ---- the ruler's scale ------------------------------------------------------------------------

TEST(RulerScale, TickTablesFollowTheFrameRate) {
    const int at30[Ruler::kTickCount] = {1, 2, 4, 8, 15, 30, 60, 120, 300, 600, 1800, 3600, 7200, 18000, 36000, 54000};
    const int at25[Ruler::kTickCount] = {1, 2, 4, 8, 12, 25, 50, 100, 250, 500, 1500, 3000, 6000, 15000, 30000, 45000};
    const int fps = Timecode::GetFramesPerSecond();
    for (auto [rate, table] : {std::pair{30, at30}, std::pair{25, at25}}) {
        Timecode::SetFramesPerSecond(rate);
        Ruler::BuildTickTable();
        for (int i = 0; i < Ruler::kTickCount; i++)
            EXPECT_EQ(Ruler::GetTick(i), table[i]) << rate << " " << i;
    }
    Timecode::SetFramesPerSecond(fps);
    Ruler::BuildTickTable();
}

class RulerTest : public TimelineTest {
protected:
    RulerTest() {
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        ruler.Create(NULL, "Ruler", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 30), &parent, 0);
    }
    ~RulerTest() override {
        ruler.DestroyWindow();
        parent.DestroyWindow();
        Timecode::SetFramesPerSecond(30);
        Ruler::BuildTickTable();
    }
    CWnd parent;
    Ruler ruler;
};

TEST_F(RulerTest, LabelsAreMoreThan120PixelsApartWithTicksBetween) {
    ASSERT_TRUE(ruler.GetSafeHwnd());
    char name[32] = {};
    ruler.GetWindowText(name, sizeof name);
    EXPECT_STREQ(name, "ZandorRuler");
    struct Case {
        int fps;
        double span;
        int major, half, unit;
        double perFrame;
    } cases[] = {
        {25, 3600, 1500, 750, 25, 1.0 / 6},  // a minute between labels, seconds ticked
        {25, 16, 4, 2, 1, 37.5},             // frames
        {30, 16, 4, 2, 1, 37.5},
        {30, 300, 120, 60, 30, 2.0},         // exactly 120 pixels is not enough: 4 s labels
        {30, 2, 2, 1, 1, 120.0},             // close up: at most 120 pixels a frame
        {25, 10000000, 45000, 22500, 1500, 600.0 / 10000000},  // the widest entry when none is wide enough
    };
    for (const Case& c : cases) {
        Timecode::SetFramesPerSecond(c.fps);
        Ruler::BuildTickTable();
        ruler.SetRange(0, c.span);
        EXPECT_EQ(ruler.GetMajorInterval(), c.major) << c.fps << " " << c.span;
        EXPECT_EQ(ruler.GetHalfInterval(), c.half) << c.fps << " " << c.span;
        EXPECT_EQ(ruler.GetUnit(), c.unit) << c.fps << " " << c.span;
        EXPECT_DOUBLE_EQ(ruler.GetPixelsPerFrame(), c.perFrame) << c.fps << " " << c.span;
    }
}

// ---- the window, the ruler's gestures and the scrubber -----------------------------------------

class TimelineWindowTest : public TimelineTest {
protected:
    TimelineWindowTest() {
        Timecode::SetFramesPerSample(1);
        layout->LoadColors();
        parent.CreateEx(0, AfxRegisterWndClass(0), "movie", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1024, 768), NULL, 0);
        MovieOf(5000);
        ruler = timeline->GetRuler();
        player = GetPlayer();
        player->SetPlayee(movie->GetPlayee());
        GetMovieWnd()->SetViewType(2);
    }
    void Open() {
        ASSERT_TRUE(timeline->CreateView(&parent));
        timeline->ShowWindow(SW_SHOW);
        width = timeline->GetTrackArea().Width();
    }
    ~TimelineWindowTest() override {
        if (timeline->GetSafeHwnd())
            timeline->DestroyWindow();
        parent.DestroyWindow();
        plat::user::PumpUntilIdle();
    }
    // Mouse messages to the ruler, in its client coordinates.
    void Press(int x) { ruler->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5)); }
    void Move(int x) { ruler->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x), 5)); }
    void Release(int x) { ruler->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x), 5)); }
    // The scrubber head's x in ruler coordinates.
    int HeadX() { return timeline->GetScrubberX() - CRect(*layout->GetTimelineRect1()).left; }

    kavlo::test::HeldClock clock;
    CWnd parent;
    Ruler* ruler = NULL;
    Player* player = NULL;
};

TEST_F(TimelineWindowTest, TheWindowHoldsRulerTracksAndControlsAtTheirPlaces) {
    Open();
    char text[32] = {};
    timeline->GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "Timeline");
    EXPECT_EQ(timeline->GetSpan(), 3600.0);  // the first view
    EXPECT_EQ(timeline->GetStart(), 0.0);
    CRect rect;
    ruler->GetWindowRect(&rect);
    timeline->ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(*layout->GetTimelineRect1()));
    const RECT* places[5] = {layout->GetTimelineVideoTrackRect(), layout->GetTimelineGraphicTrackRect(),
                             layout->GetTimelinePrimaryAudioTrackRect(), layout->GetTimelineSoundEffectTrackRect(),
                             layout->GetTimelineMusicTrackRect()};
    for (int i = 0; i < 5; i++) {
        ASSERT_TRUE(timeline->GetTrack(i)->GetSafeHwnd()) << i;
        timeline->GetTrack(i)->GetWindowRect(&rect);
        timeline->ScreenToClient(&rect);
        EXPECT_EQ(rect, CRect(*places[i])) << i;
    }
    EXPECT_EQ(timeline->GetTrack(5), nullptr);
    EXPECT_EQ(timeline->GetTrack(-1), nullptr);
    EXPECT_EQ(width, CRect(*places[0]).Width());
    for (UINT id : {1708u, 1709u, 1710u}) {
        CWnd* control = timeline->GetDlgItem(id);
        ASSERT_TRUE(control) << id;
        EXPECT_TRUE(control->IsWindowVisible()) << id;
    }
    timeline->GetDlgItem(1710)->GetWindowRect(&rect);
    timeline->ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(*layout->GetTimelineControl1710Rect()));
    EXPECT_TRUE(timeline->GetWaveformBuilder());
}

TEST_F(TimelineWindowTest, TheFirstLabelIsDrawnWhole) {
    Open();
    ruler->Invalidate();
    ruler->UpdateWindow();
    plat::user::PumpUntilIdle();
    CClientDC dc(ruler);
    // The ruler's font when the fonts exist, else the one a device context starts with.
    CFont* normal = GetFonts() ? GetFonts()->GetNormalFont() : NULL;
    CFont* old = normal ? dc.SelectObject(normal) : NULL;
    const int w = dc.GetTextExtent("0:00:00.00").cx;
    if (normal)
        dc.SelectObject(old);
    CRect client;
    ruler->GetClientRect(&client);
    // The black of the label at the start: from the left edge across the whole text.
    int first = -1, last = -1;
    for (int x = 0; x < w + 8; x++)
        for (int y = 0; y < client.Height(); y++)
            if (dc.GetPixel(x, y) == RGB(0, 0, 0)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    ASSERT_GE(first, 0);
    EXPECT_LE(first, 2);
    EXPECT_GE(last, w - 3);
}

TEST_F(TimelineWindowTest, ALabelWhoseTimeLiesOffTheLeftEndIsNotDrawnAtTheEdge) {
    Open();
    const int major = ruler->GetMajorInterval();
    ASSERT_GT(major, 0);
    CRect client;
    ruler->GetClientRect(&client);
    const double perFrame = client.Width() / timeline->GetSpan();
    // Scrolled so that a label's time lies 60 % of a label's step left of the ruler: that label
    // is wholly off the ruler, the next one 40 % of a step in.
    const double start = 10 * major + 0.6 * major;
    timeline->SetTimeRange(start, timeline->GetSpan(), FALSE);
    ruler->Invalidate();
    ruler->UpdateWindow();
    plat::user::PumpUntilIdle();
    CClientDC dc(ruler);
    CFont* normal = GetFonts() ? GetFonts()->GetNormalFont() : NULL;
    CFont* old = normal ? dc.SelectObject(normal) : NULL;
    CString nextText;
    Timecode(11 * major).FormatShort(nextText);
    const int w = dc.GetTextExtent(nextText).cx;
    if (normal)
        dc.SelectObject(old);
    const int nextLeft = static_cast<int>((11 * major - start) * perFrame + 0.5) - w / 2;
    ASSERT_GT(nextLeft, 4);
    // Left of the next label the ruler shows its background only, as it does past that label
    // (above the ticks): the label of 10 steps is not pinned to the edge.
    const int clear = nextLeft + w + 30;
    const int above = client.Height() - 9;
    int differ = 0;
    for (int x = 0; x < nextLeft - 1; x++)
        for (int y = 0; y < above; y++)
            differ += dc.GetPixel(x, y) != dc.GetPixel(clear, y);
    EXPECT_EQ(differ, 0);
    // The next label is there, at its time.
    int drawn = 0;
    for (int x = nextLeft; x < nextLeft + w; x++)
        for (int y = 0; y < above; y++)
            drawn += dc.GetPixel(x, y) != dc.GetPixel(clear, y);
    EXPECT_GT(drawn, 0);
}

TEST_F(TimelineWindowTest, TheScrubberFollowsThePlayerAndHidesWhenThereIsNothingToShow) {
    Open();
    movie->SetPlayerTime(900);
    timeline->SetScrubberPosition(-1);
    const int left = CRect(*layout->GetTimelineRect1()).left;
    EXPECT_EQ(timeline->GetScrubberMode(), 2);
    EXPECT_EQ(timeline->GetScrubberX(), timeline->TimeToX(900) + left);
    EXPECT_EQ(ruler->GetScrubberMode(), 2);
    const int headWidth = timeline->GetScrubberHead().Width();
    CRect head = timeline->GetHeadRect();
    timeline->ScreenToClient(&head);
    EXPECT_EQ(head.left, timeline->GetScrubberX() - headWidth / 2 - 1);
    EXPECT_EQ(head.Width(), headWidth);
    CRect tail = timeline->GetTailRect();
    timeline->ScreenToClient(&tail);
    EXPECT_EQ(tail.top, std::abs(timeline->GetScrubberHead().Height()));

    // The head is hit from x - w/2 up to, not including, x + w/2.
    const int x = HeadX();
    EXPECT_TRUE(timeline->HitScrubberHead(x - headWidth / 2, 0));
    EXPECT_TRUE(timeline->HitScrubberHead(x + headWidth / 2 - 1, 0));
    EXPECT_FALSE(timeline->HitScrubberHead(x + headWidth / 2, 0));
    EXPECT_FALSE(timeline->HitScrubberHead(x - headWidth / 2 - 1, 0));

    // Trimming hides it, the next position shows it again.
    timeline->SetTrimming(TRUE);
    timeline->SetScrubberPosition(-1);
    EXPECT_EQ(timeline->GetScrubberMode(), 0);
    EXPECT_EQ(ruler->GetScrubberMode(), 0);
    timeline->SetTrimming(FALSE);
    timeline->SetScrubberPosition(-1);
    EXPECT_EQ(timeline->GetScrubberMode(), 2);
    MovieOf(0);
    timeline->SetScrubberPosition(-1);
    EXPECT_EQ(timeline->GetScrubberMode(), 0);
}

TEST_F(TimelineWindowTest, PaintingTheAxisIsOnePassThatDoesNotReenter) {
    Open();
    timeline->UpdateAll();
    EXPECT_TRUE(timeline->UpdateTracks());
    // Nothing is left to paint after the pass.
    for (int i = 0; i < 5; i++)
        EXPECT_FALSE(::GetUpdateRect(timeline->GetTrack(i)->m_hWnd, NULL, FALSE)) << i;
    EXPECT_FALSE(::GetUpdateRect(ruler->m_hWnd, NULL, FALSE));
}

TEST_F(TimelineWindowTest, TheRulerShowsItsOwnCursorsAndTheScrubbersOverTheHead) {
    Open();
    timeline->SetTimeRange(0, 1000, FALSE);
    movie->SetPlayerTime(0);
    timeline->SetScrubberPosition(-1);
    const struct {
        int x;
        int id;
    } cases[] = {{HeadX() + 200, 158}, {HeadX(), 159}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.id);
        ruler->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, 5));
        HCURSOR wanted = libraries->LoadCursor(MAKEINTRESOURCE(c.id));
        ASSERT_NE(wanted, (HCURSOR)NULL);
        EXPECT_EQ(::GetCursor(), wanted);
    }
}

TEST_F(TimelineWindowTest, AClickOnTheRulerSeeksWithinFourPixels) {
    Open();
    timeline->SetTimeRange(0, 1000, FALSE);
    movie->SetPlayerTime(0);
    timeline->SetScrubberPosition(-1);
    const int x = HeadX() + 200;
    struct Case {
        int releaseAt;
        bool seeks;
    } cases[] = {{x + 4, true}, {x - 4, true}, {x + 5, false}, {x, true}};
    for (const Case& c : cases) {
        movie->SetPlayerTime(0);
        timeline->SetScrubberPosition(-1);
        Press(x);
        EXPECT_TRUE(ruler->IsZooming());
        Release(c.releaseAt);
        EXPECT_FALSE(ruler->IsZooming());
        EXPECT_EQ(timeline->GetSpan(), 1000.0);
        EXPECT_EQ(movie->GetPlayerTime(), c.seeks ? timeline->XToTime(c.releaseAt) : Timecode(0)) << c.releaseAt;
    }
    // A click past the movie's end seeks to its last frame.
    MovieOf(100);
    timeline->SetTimeRange(0, 1000, FALSE);
    Press(width - 10);
    Release(width - 10);
    EXPECT_EQ(movie->GetPlayerTime(), 99);
}

TEST_F(TimelineWindowTest, ARulerDragZoomsAroundThePressedTimeAndUndoesInOneStep) {
    Open();
    timeline->SetTimeRange(100, 1000, FALSE);
    movie->SetPlayerTime(0);
    timeline->SetScrubberPosition(-1);
    const int steps = undoer.GetUndoCount();
    const int rulerWidth = CRect(*layout->GetTimelineRect1()).Width();
    Press(300);
    const double anchor = 100 + 300 * 1000.0 / rulerWidth;
    EXPECT_DOUBLE_EQ(ruler->GetAnchorTime(), anchor);
    Move(150);  // left: the anchor time moves under the pointer, so the view widens
    EXPECT_DOUBLE_EQ(timeline->GetSpan(), rulerWidth * (anchor - 100) / 150);
    EXPECT_EQ(timeline->GetScrubberMode(), 0);  // hidden while zooming
    Move(600);
    EXPECT_DOUBLE_EQ(timeline->GetSpan(), rulerWidth * (anchor - 100) / 600);
    EXPECT_EQ(timeline->GetStart(), 100.0);
    Move(30000);  // never below 16 frames
    EXPECT_EQ(timeline->GetSpan(), 16.0);
    Release(30000);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(timeline->GetScrubberMode(), 2);
    undoer.Undo();
    EXPECT_EQ(timeline->GetStart(), 100.0);
    EXPECT_EQ(timeline->GetSpan(), 1000.0);

    // Cancelling restores the range at once and records nothing.
    Press(300);
    Move(150);
    timeline->SendMessage(WM_COMMAND, Timeline::idCancelDrag);
    EXPECT_FALSE(ruler->IsZooming());
    EXPECT_EQ(timeline->GetSpan(), 1000.0);
    Release(150);
    EXPECT_EQ(timeline->GetSpan(), 1000.0);
}

TEST_F(TimelineWindowTest, DraggingTheHeadPastAnEdgeScrollsEveryFiftyMilliseconds) {
    Open();
    timeline->SetTimeRange(1000, 1000, FALSE);
    movie->SetPlayerTime(1500);
    timeline->SetScrubberPosition(-1);
    Press(HeadX());
    ASSERT_TRUE(ruler->IsScrubbing());
    const int inside = HeadX() + 20;
    Move(inside);
    EXPECT_EQ(movie->GetPlayerTime(), timeline->XToTime(inside));
    Move(-10);
    EXPECT_TRUE(ruler->IsTimerRunning());
    EXPECT_EQ(ruler->GetScrollDirection(), -1);
    EXPECT_EQ(timeline->GetStart(), 1000.0);  // nothing until the timer runs
    plat::Clock::Advance(49);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(timeline->GetStart(), 1000.0);
    plat::Clock::Advance(1);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(timeline->GetStart(), 990.0);  // one step of 1 % of the span
    EXPECT_EQ(movie->GetPlayerTime(), 990);  // the player follows the edge
    plat::Clock::Advance(50);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(timeline->GetStart(), 980.0);
    EXPECT_EQ(movie->GetPlayerTime(), 980);
    // Back inside: the timer stops and the head seeks where it is.
    Move(100);
    EXPECT_FALSE(ruler->IsTimerRunning());
    EXPECT_EQ(movie->GetPlayerTime(), timeline->XToTime(100));
    plat::Clock::Advance(200);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(timeline->GetStart(), 980.0);
    Release(100);
    EXPECT_FALSE(ruler->IsScrubbing());
    EXPECT_EQ(movie->GetPlayerTime(), timeline->XToTime(100));
}

TEST_F(TimelineWindowTest, PastTheRightEndOfAShortMovieTheHeadSeeksToTheEnd) {
    MovieOf(100);
    Open();
    timeline->SetTimeRange(0, 3600, FALSE);
    movie->SetPlayerTime(10);
    timeline->SetScrubberPosition(-1);
    Press(HeadX());
    ASSERT_TRUE(ruler->IsScrubbing());
    Move(CRect(*layout->GetTimelineRect1()).Width() + 30);
    EXPECT_EQ(ruler->GetScrollDirection(), 1);
    EXPECT_TRUE(ruler->IsTimerRunning());
    const int steps = undoer.GetUndoCount();
    plat::Clock::Advance(50);
    plat::user::PumpUntilIdle();
    EXPECT_EQ(timeline->GetStart(), 0.0);  // a short movie does not scroll
    // The seek goes to start + span + step held at the length: the end, where no clip lies, so
    // the player stays where it was.
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(movie->GetPlayerTime(), 10);
    timeline->SendMessage(WM_COMMAND, Timeline::idCancelDrag);
    EXPECT_FALSE(ruler->IsScrubbing());
    EXPECT_FALSE(ruler->IsTimerRunning());
    movie->SetPlayerTime(20);
    plat::Clock::Advance(50);
    plat::user::PumpUntilIdle();  // the timer runs on but finds nothing to do
    EXPECT_EQ(movie->GetPlayerTime(), 20);
    Release(50);
    EXPECT_EQ(movie->GetPlayerTime(), 20);  // the gesture was cancelled: the release seeks nothing
}

TEST_F(TimelineWindowTest, AnEmptyMovieIgnoresRulerPresses) {
    MovieOf(0);
    Open();
    int steps = undoer.GetUndoCount();
    Press(200);
    EXPECT_FALSE(ruler->IsZooming());
    EXPECT_NE(::GetCapture(), ruler->m_hWnd);
    Release(200);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
    EXPECT_EQ(timeline->GetScrubberMode(), 0);
}

TEST_F(TimelineWindowTest, SliderAndStepButtonsScrollAsUndoSteps) {
    Open();
    timeline->SetTimeRange(0, 1000, FALSE);
    int steps = undoer.GetUndoCount();
    timeline->SendMessage(WM_RANGE_POSITION, Timeline::idSlider, 2500);
    EXPECT_EQ(timeline->GetStart(), 2500.0);
    timeline->SendMessage(WM_RANGE_POSITION, Timeline::idSlider, 2500);  // no move, no command
    EXPECT_EQ(timeline->SendMessage(WM_STEP_BUTTON, Timeline::idStepRight), 1);
    EXPECT_EQ(timeline->GetStart(), 2510.0);
    timeline->SendMessage(WM_STEP_BUTTON, Timeline::idStepLeft);
    timeline->SendMessage(WM_STEP_BUTTON, Timeline::idStepLeft);
    EXPECT_EQ(timeline->GetStart(), 2490.0);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    undoer.Undo();
    EXPECT_EQ(timeline->GetStart(), 0.0);
    // The channel pages.
    timeline->SendMessage(WM_SLIDER_PAGE, 1);
    EXPECT_EQ(timeline->GetStart(), 1000.0);
    timeline->SendMessage(WM_SLIDER_PAGE, 0);
    EXPECT_EQ(timeline->GetStart(), 0.0);
}

TEST_F(TimelineWindowTest, RangesOfAnyLengthFromAFilePaintWithoutEndlessTicks) {
    Open();
    // A movie file may hold any range; the ruler paints each in one pass of at most a step a pixel.
    for (double span : {1e12, -100.0, 0.0, static_cast<double>(NAN), 1e-9}) {
        timeline->SetTimeRange(5, span, FALSE);
        EXPECT_TRUE(timeline->UpdateTracks()) << span;
        EXPECT_FALSE(::GetUpdateRect(ruler->m_hWnd, NULL, FALSE)) << span;
    }
    timeline->SetTimeRange(1e15, 3600, FALSE);
    EXPECT_TRUE(timeline->UpdateTracks());
}

TEST_F(TimelineWindowTest, TheScrubberAtThePlaceItShowsInvalidatesNothing) {
    Open();
    movie->SetPlayerTime(700);
    timeline->SetScrubberPosition(-1);
    timeline->UpdateTracks();
    ASSERT_EQ(ruler->GetScrubberMode(), 1);
    ASSERT_FALSE(::GetUpdateRect(ruler->m_hWnd, NULL, FALSE));
    timeline->SetScrubberPosition(700);
    EXPECT_FALSE(::GetUpdateRect(ruler->m_hWnd, NULL, FALSE));
    EXPECT_EQ(ruler->GetScrubberMode(), 1);
    // A move invalidates where the head was drawn, and the next pass draws it at its new place.
    timeline->SetScrubberPosition(1400);
    EXPECT_TRUE(::GetUpdateRect(ruler->m_hWnd, NULL, FALSE));
    timeline->UpdateTracks();
    EXPECT_EQ(ruler->GetScrubberMode(), 1);
}

TEST_F(TimelineWindowTest, AVideoClipsSpanIsRepaintedOnThePrimaryAudioTrack) {
    Open();
    timeline->UpdateTracks();
    Track* audio = timeline->GetTrack(2);
    timeline->InvalidateAudioTrackRange(40, 90);
    CRect update;
    ASSERT_TRUE(::GetUpdateRect(audio->m_hWnd, &update, FALSE));
    CRect client;
    audio->GetClientRect(&client);
    EXPECT_EQ(update, CRect(40, 0, 90, client.bottom));
    EXPECT_FALSE(::GetUpdateRect(timeline->GetTrack(0)->m_hWnd, NULL, FALSE));
}

TEST_F(TimelineWindowTest, ControlsTellTheirTipsWhileTipsAreOn) {
    Open();
    auto tip = [&](UINT id, UINT flags = TTF_IDISHWND) {
        TOOLTIPTEXTA info = {};
        info.hdr.hwndFrom = parent.m_hWnd;
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(timeline->GetDlgItem(id)->m_hWnd);
        info.hdr.code = TTN_NEEDTEXT;
        info.uFlags = flags;
        timeline->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? std::string(info.lpszText) : std::string();
    };
    settings->SetToolTips(TRUE);
    EXPECT_EQ(tip(1708), "Scroll right");
    EXPECT_EQ(tip(1709), "Scroll left");
    EXPECT_EQ(tip(1713), "Video track");
    EXPECT_EQ(tip(1714), "");  // no text: no tip
    EXPECT_EQ(tip(1708, 0), "");  // not identified by its window
    settings->SetToolTips(FALSE);
    EXPECT_EQ(tip(1708), "");
}

// ---- selection and the editing keys -------------------------------------------------------------

class TimelineKeysTest : public TimelineWindowTest {
protected:
    TimelineKeysTest() {
        // Three scenes of 100 frames, each with 50 unused frames before and after it.
        Clips().RemoveAll();
        for (int i = 0; i < 3; i++)
            Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 100, 50));
        for (int i = 0; i < 3; i++)
            At(i)->SetTrimStart(50);
        Clips().FixTimes(NULL, 1, 0, 0);
        Open();
        plat::user::ClearRecordedMessageBeeps();
    }
    size_t Beeps() { return plat::user::RecordedMessageBeeps().size(); }
    void Key(UINT id) { timeline->SendMessage(WM_COMMAND, id); }
    // The selected clip indices.
    std::vector<int> Selected() {
        std::vector<int> out;
        for (int i = 0; i < Clips().GetCount(); i++)
            if (At(i)->IsSelected())
                out.push_back(i);
        return out;
    }
};

TEST_F(TimelineKeysTest, KeysStepOneClipInListOrderAndMoveThePlayer) {
    ASSERT_EQ(GetMovieView(), timeline);
    Select({0});
    timeline->m_nAnchor = 0;
    ASSERT_TRUE(MovieSelectViaKeyboardCommand(5, 0).Execute(TRUE));
    EXPECT_EQ(Selected(), std::vector<int>{1});
    EXPECT_EQ(movie->GetPlayerTime(), At(1)->GetStart());
    // Row back and step back move the same distance.
    for (int kind : {2, 4}) {
        Select({2});
        timeline->m_nAnchor = 2;
        ASSERT_TRUE(MovieSelectViaKeyboardCommand(kind, 0).Execute(TRUE));
        EXPECT_EQ(Selected(), std::vector<int>{1}) << kind;
    }
    // Extending from the anchor.
    Select({0});
    timeline->m_nAnchor = 0;
    ASSERT_TRUE(MovieSelectViaKeyboardCommand(3, 1).Execute(TRUE));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
}

TEST_F(TimelineKeysTest, ABackgroundClickClearsTheSelectionAndShiftKeepsIt) {
    Select({1, 2});
    timeline->m_nAnchor = 2;
    ASSERT_TRUE(MovieSelectViaTrackerRectCommand(CRect(5, 5, 5, 5), 4).Execute(TRUE));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(timeline->m_nAnchor, 0);  // the anchor the map leaves unset
    // Without a key the band replaces the selection: a band over no clip clears it.
    ASSERT_TRUE(MovieSelectViaTrackerRectCommand(CRect(5, 5, 5, 5), 0).Execute(TRUE));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(TimelineKeysTest, KeyboardTrimsMoveOneFrameOrBeep) {
    // Nothing selected: a beep.
    Key(32843);
    EXPECT_EQ(Beeps(), 1u);

    Select({1});
    const Timecode start = At(1)->GetStart(), end = At(1)->GetEnd();
    int steps = undoer.GetUndoCount();
    Key(32843);  // start edge +1
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(Clips().GetAt(1)->GetDuration(), 99);
    undoer.Undo();
    EXPECT_EQ(At(1)->GetStart(), start);
    EXPECT_EQ(At(1)->GetEnd(), end);

    Select({1});
    Key(32845);  // end edge +1
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(Clips().GetAt(1)->GetDuration(), 101);
    undoer.Undo();

    // The last clip has no next clip for the cut to move into.
    Select({2});
    Key(32846);
    EXPECT_EQ(Beeps(), 2u);
    Key(32847);
    EXPECT_EQ(Beeps(), 3u);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
}

TEST_F(TimelineKeysTest, TrimsAtTheirLimitsBeepOrLeaveTheCheckToTheCommand) {
    // The first clip uses its source from the start: its start cannot go back.
    At(0)->SetTrimStart(0);
    Select({0});
    int steps = undoer.GetUndoCount();
    Key(32842);
    EXPECT_EQ(Beeps(), 1u);
    EXPECT_EQ(undoer.GetUndoCount(), steps);

    // A clip of one frame: growing its end past its last frame is refused here, shrinking it is
    // left to the trim command's own check.
    Clips().RemoveAll();
    Clips().AddTail(SceneClip(Tape("C:\\a.avi"), 0, 0, 1, 50));
    Clips().FixTimes(NULL, 1, 0, 0);
    ASSERT_EQ(Clips().GetCount(), 1);
    Select({0});
    Key(32845);
    ASSERT_EQ(Clips().GetCount(), 1);
    EXPECT_EQ(Beeps(), 2u);
    Key(32844);
    EXPECT_EQ(Beeps(), 2u);
    ASSERT_EQ(Clips().GetCount(), 1);
    EXPECT_EQ(At(0)->GetDuration(), 1);
    EXPECT_EQ(undoer.GetUndoCount(), steps);
}

TEST_F(TimelineKeysTest, PlayingOverATitleWithTheTitleToolOpenShowsTheTitle) {
    Clips().AddTail(MakeClip(GraphicAsset::GraphicAssetNamed("C:\\title.bmp"), 1, 120, 40, true));
    Clips().FixTimes(NULL, 1, 0, 0);
    Toolbox* toolbox = ZandorView::Get()->GetToolbox(1);
    ASSERT_TRUE(toolbox);
    Select({0});
    toolbox->SelectTool(2, 0);  // the graphic tool
    timeline->EnsureVisible(130, true);
    Clip* title = Clips().FindClipAt(130, 1, 0, 0);
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->IsHighlighted());
    EXPECT_TRUE(Selected().empty());  // the selection itself is emptied
    Clip* video = Clips().FindClipAt(130, 0, 0, 0);
    EXPECT_FALSE(video->IsHighlighted());
    // Without a tool the clip found first in list order shows.
    toolbox->CloseCurrentTool(0);
    Clips().ClearHighlights();
    timeline->EnsureVisible(130, true);
    EXPECT_TRUE(video->IsHighlighted());
    // While a trim runs nothing moves.
    timeline->SetTimeRange(0, 50, FALSE);
    timeline->SetTrimming(TRUE);
    timeline->EnsureVisible(250, true);
    EXPECT_EQ(timeline->GetStart(), 0.0);
    timeline->SetTrimming(FALSE);
    timeline->EnsureVisible(250, false);
    EXPECT_EQ(timeline->GetStart(), 250.0);
    toolbox->CloseCurrentTool(0);
}

}  // namespace
