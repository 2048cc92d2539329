/*
 * Paints the time scale and turns mouse gestures on it into seeks and range changes. SetRange
 * stores the start and span in frames, and Recalc derives the pixels per frame and the mark
 * intervals that painting uses. Drawing goes into m_image, made by Initialize, and is copied from
 * there to the window. A press on the scrubber head starts a scrub, a press elsewhere a zoom;
 * moves act at once and the release ends the gesture with a command. In m_nScrubberMode, 2 means
 * the head must be drawn into the image and 1 that it is there, at m_headRect and m_tailRect.
 */
#include "views/Ruler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "media/Player.h"
#include "media/PlayerCommands.h"
#include "model/DibSectionDC.h"
#include "model/Movie.h"
#include "model/Timecode.h"
#include "shell/Fonts.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "views/ChangeTimeScaleCommand.h"
#include "views/Timeline.h"

namespace {

// Shared by all rulers. A first entry of 0 means the table is not built yet, which Recalc tests.
int g_ticks[Ruler::kTickCount];

// A missing movie counts as length 0, which makes the press and move handlers return early.
Timecode MovieLength() {
    Movie* movie = Movie::GetCurrent();
    return movie ? movie->GetLength() : Timecode(0);
}

Movie* CurrentMovie() { return Movie::GetCurrent(); }

void Seek(Timecode t) { SeekCommand(t, SeekCommand::kindMovie).Execute(TRUE); }

HCURSOR ResourceCursor(int id) {
    // The cursors live in the common library, which the framework's own search does not see.
    ResourceLibraries* libraries = GetResourceLibraries();
    HCURSOR cursor = libraries ? libraries->LoadCursor(MAKEINTRESOURCE(id)) : NULL;
    // The system arrow stands in when the library or the cursor is missing.
    return cursor ? cursor : ::LoadCursorA(NULL, IDC_ARROW);
}

}  // namespace

BEGIN_MESSAGE_MAP(Ruler, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_WM_TIMER()
END_MESSAGE_MAP()

Ruler::Ruler() { m_background.LoadResource("TIMELINE_RULER_BGD"); }

// Destroyed here because CWnd's own destructor would do it after the Ruler part is gone.
Ruler::~Ruler() {
    if (GetSafeHwnd())
        DestroyWindow();
}

// The class name and title passed in are ignored. The window class is registered on the first call
// and has no background brush, as OnPaint covers the background itself.
BOOL Ruler::Create(LPCTSTR, LPCTSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context) {
    static CString rulerClass;
    if (rulerClass.IsEmpty())
        rulerClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, NULL, NULL, NULL);
    return CWnd::Create(rulerClass, "ZandorRuler", style, rect, parent, id, context);
}

BOOL Ruler::PreCreateWindow(CREATESTRUCT& cs) { return CWnd::PreCreateWindow(cs); }

// ---- the scale ----------------------------------------------------------------------------------

void Ruler::BuildTickTable() {
    // Entries are in frames and must ascend, since Recalc takes the first one that is wide enough.
    // At 30 frames per second they run 1, 2, 4, 8, 15, 30, 60 and on to 54000, half an hour.
    const int f = Timecode::GetFramesPerSecond();
    const int table[kTickCount] = {1,      2,      4,       8,       f / 2,   f,        2 * f,    4 * f,
                                   10 * f, 20 * f, 60 * f, 120 * f, 240 * f, 600 * f, 1200 * f, 1800 * f};
    std::copy(table, table + kTickCount, g_ticks);
}

int Ruler::GetTick(int index) { return index >= 0 && index < kTickCount ? g_ticks[index] : 0; }

// Before the window exists the layout's rectangle stands in, so the scale can be worked out early.
CSize Ruler::GetSize() const {
    if (GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        return client.Size();
    }
    ScreenLayout* layout = GetScreenLayout();
    return layout ? CRect(*layout->GetTimelineRect1()).Size() : CSize(0, 0);
}

void Ruler::Initialize(double start, double span) {
    CSize size(0, 0);
    if (ScreenLayout* layout = GetScreenLayout())
        size = CRect(*layout->GetTimelineRect1()).Size();
    // With an empty layout size the image stays empty, and OnPaint and UpdateScrubber then draw
    // nothing.
    m_image.Free();
    if (size.cx > 0 && size.cy > 0)
        m_image.CreateDIBSection(size.cx, size.cy, 8, TRUE);
    // Built anew each time, so a changed frame rate reaches the table; Recalc builds it only when
    // it is empty.
    BuildTickTable();
    SetRange(start, span);
}

void Ruler::SetRange(double start, double span) {
    m_start = start;
    m_span = span;
    Recalc();
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

void Ruler::Recalc() {
    if (g_ticks[0] == 0)
        BuildTickTable();
    CSize size = GetSize();
    m_nWidth = size.cx;
    m_nHeight = size.cy;
    // A range loaded from a file may be empty or not a number: then nothing is ticked.
    m_pixelsPerFrame = m_span > 0 && std::isfinite(m_span) ? m_nWidth / m_span : 0;
    ScreenLayout* layout = GetScreenLayout();
    const double m = layout ? layout->GetRulerValue3() : 120;
    // The cap keeps the major interval at 2 frames or more. At exactly 120 pixels per frame with a
    // limit of 120, one frame is not wider than the limit and two are, so the major is 2 and the
    // half 1; uncapped, a major of 1 would give a half of 0.
    if (m < m_pixelsPerFrame)
        m_pixelsPerFrame = m;
    // The largest interval remains when none is wide enough, as with a scale of 0.
    m_nMajor = g_ticks[kTickCount - 1];
    // With 900 pixels for 1800 frames, a limit of 120 and 30 frames per second, a frame takes 0.5
    // pixels. The first tick wider than 120 pixels is 300 frames, at 150 pixels; the half is then
    // 150 frames and the unit 30.
    for (int i = 0; i < kTickCount; i++)
        if (g_ticks[i] * m_pixelsPerFrame > m) {
            m_nMajor = g_ticks[i];
            break;
        }
    m_nHalf = m_nMajor / 2;
    const int f = Timecode::GetFramesPerSecond();
    // Unit ticks fall on frames, seconds or minutes, depending on how long the half interval is.
    m_nUnit = m_nHalf < f ? 1 : m_nHalf < 60 * f ? f : 60 * f;
}

// ---- the scrubber head --------------------------------------------------------------------------

void Ruler::SetScrubberMode(int mode) {
    // A head already drawn is invalidated even if the mode stays the same, so its old place gets
    // repainted when it moves.
    if ((m_nScrubberMode == 1 || m_nScrubberMode != mode) && GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        for (const RECT& drawn : {m_headRect, m_tailRect}) {
            CRect r;
            if (r.IntersectRect(&drawn, client))
                InvalidateRect(&r, TRUE);
        }
    }
    m_nScrubberMode = mode;
}

void Ruler::UpdateScrubber() {
    if (m_nScrubberMode == 0 || !GetSafeHwnd())
        return;
    Timeline* timeline = GetTimeline();
    // Mode 2 draws the head and tail into the image once and drops to 1; later calls in mode 1
    // just copy their places to the window again. The time line gives the rectangles in screen
    // coordinates.
    if (m_nScrubberMode == 2 && timeline && !m_image.IsEmpty()) {
        CRect head(timeline->GetHeadRect()), tail(timeline->GetTailRect());
        ScreenToClient(&head);
        ScreenToClient(&tail);
        DibSectionDC dc(m_image);
        timeline->GetScrubberHead().Draw(&dc, &head);
        timeline->GetScrubberTail().Draw(&dc, &tail);
        m_headRect = head;
        m_tailRect = tail;
        m_nScrubberMode = 1;
    }
    if (m_image.IsEmpty())
        return;
    CClientDC window(this);
    for (const RECT& r : {m_headRect, m_tailRect}) {
        CRect place(r);
        POINT origin = {place.left, place.top};
        m_image.Draw(&window, &place, &origin);
    }
}

// ---- painting -----------------------------------------------------------------------------------

void Ruler::OnPaint() {
    if (Timeline* timeline = GetTimeline())
        if (timeline->UpdateTracks())
            return;
    CPaintDC paint(this);
    CRect clip;
    if (paint.GetClipBox(&clip) == NULLREGION || clip.IsRectEmpty())
        return;
    // Copying the background below wipes the head from the image wherever the clip touches it, so
    // it is marked to be drawn again.
    if (m_nScrubberMode == 1) {
        CRect meet;
        if (meet.IntersectRect(clip, &m_headRect) || meet.IntersectRect(clip, &m_tailRect))
            m_nScrubberMode = 2;
    }
    if (m_image.IsEmpty())
        return;
    {
        // The block ends the image's DC before the image is drawn to the window.
        DibSectionDC dc(m_image);
        POINT origin = {clip.left, clip.top};
        if (!m_background.IsEmpty())
            m_image.Copy(m_background, &clip, &origin);
        ScreenLayout* layout = GetScreenLayout();
        DrawTicks(&dc, clip, m_nUnit, layout ? layout->GetRulerValue2() : 4);
        DrawTicks(&dc, clip, m_nHalf, layout ? layout->GetRulerValue1() : 6);
        DrawLabels(&dc, clip);
        Timeline* timeline = GetTimeline();
        if (m_nScrubberMode == 2 && timeline) {
            CRect head(timeline->GetHeadRect()), tail(timeline->GetTailRect());
            ScreenToClient(&head);
            ScreenToClient(&tail);
            timeline->GetScrubberHead().Draw(&dc, &head);
            timeline->GetScrubberTail().Draw(&dc, &tail);
            m_headRect = head;
            m_tailRect = tail;
            m_nScrubberMode = 1;
        }
    }
    POINT origin = {clip.left, clip.top};
    m_image.Draw(&paint, &clip, &origin);
}

// TRUE reports the background as erased, which avoids a flash before OnPaint covers it.
BOOL Ruler::OnEraseBkgnd(CDC*) { return TRUE; }

namespace {

// The first multiple of the interval at or after t.
long long CeilTo(double t, int interval) {
    // For t = 309 and an interval of 150 this gives 3, so 450; a t of -5 gives 0.
    long long k = static_cast<long long>(std::ceil(t / interval));
    return k * interval;
}

// Walks the multiples of an interval whose x (rounded) falls inside left..right, calling draw for
// each; ticks that would land on a pixel already drawn are stepped over, so a range of any length
// costs at most one step per pixel column.
template <class Draw>
void ForEachMark(double start, double perFrame, int interval, int left, int right, Draw draw) {
    if (interval <= 0 || !(perFrame > 0) || !std::isfinite(start) || !std::isfinite(perFrame))
        return;
    // Starts at or before the range: a start of 310 and an interval of 150 give 300. At 0.5 pixels
    // per frame that lands at x = -4, which the tick callback skips, and with left at 0 the next
    // mark is 450, at x = 70.
    long long t = static_cast<long long>(start) / interval * interval;
    for (;;) {
        const double offset = (t - start) * perFrame;
        if (offset + 0.5 > right + 1.0)
            break;
        int x = static_cast<int>(offset + 0.5);
        if (draw(t, x))
            break;
        // The next multiple that lands on a later pixel than this one, and not before left.
        double next = start + (std::max(x + 1, left) - 0.5) / perFrame;
        // Advancing by at least one interval ends the loop even if rounding puts the next time at
        // or before t. At 0.01 pixels per frame, from start 0 with an interval of 30, the walk
        // goes from 0 straight to 60, the first multiple on pixel 1.
        t = std::max(t + interval, CeilTo(next, interval));
    }
}

}  // namespace

void Ruler::DrawTicks(CDC* dc, const CRect& clip, int interval, int length) {
    ScreenLayout* layout = GetScreenLayout();
    CPen pen(PS_SOLID, 1, layout ? layout->GetRulerColor1() : RGB(100, 100, 100));
    CPen* old = dc->SelectObject(&pen);
    ForEachMark(m_start, m_pixelsPerFrame, interval, clip.left, clip.right, [&](long long, int x) {
        if (x > clip.right)
            return true;
        if (x >= clip.left) {
            dc->MoveTo(x, m_nHeight - 2);
            // LineTo leaves out its end point, so the tick is exactly length pixels high.
            dc->LineTo(x, m_nHeight - length - 2);
        }
        return false;
    });
    // The pen must be out of the DC before it is destroyed at the end of the method.
    dc->SelectObject(old);
}

void Ruler::DrawLabels(CDC* dc, const CRect& clip) {
    CFont* old = NULL;
    if (Fonts* fonts = GetFonts())
        old = dc->SelectObject(fonts->GetNormalFont());
    // abs covers bitmaps that report a negative height for rows stored top down.
    const int y = std::abs(m_background.Height()) / 2 - 2;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    // Labels reach half their width beyond their x: the walk starts and ends that much wider.
    const int reach = 200;
    ForEachMark(m_start, m_pixelsPerFrame, m_nMajor, clip.left - reach, clip.right + reach, [&](long long t, int x) {
        // A Timecode is made from an int, so the walk ends at a time that doesn't fit one.
        if (t > INT_MAX || t < INT_MIN)
            return true;
        CString text;
        Timecode(static_cast<int>(t)).FormatShort(text);
        int w = dc->GetTextExtent(text).cx;
        if (x - w / 2 > clip.right)
            return true;
        // A label at either end of the ruler is drawn whole: it moves in from the edge. Only a
        // label whose time is on the ruler moves: one whose time lies off its left end would name
        // the time at the edge wrongly (and sit beside the next label).
        int at = x;
        // A label 60 wide at x = 10 moves to 30 and spans 0 to 60. On the right the half width is
        // rounded up, so an odd width fits too: 61 wide on a ruler of 900 is centred at 869.
        if (at - w / 2 < 0 && x >= 0)
            at = w / 2;
        else if (at + (w + 1) / 2 > width && x <= width)
            at = width - (w + 1) / 2;
        if (at + w / 2 >= clip.left)
            XDC::From(dc)->DrawTextStyled(text, CPoint(at, y), 0, 1 | 4);
        return false;
    });
    if (old)
        dc->SelectObject(old);
}

// ---- gestures -----------------------------------------------------------------------------------

void Ruler::OnLButtonDown(UINT flags, CPoint point) {
    // Playback stops on any press, even when the movie is empty.
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    if (MovieLength() == 0)
        return;
    // With the capture, moves and the release arrive even when the mouse leaves the ruler;
    // OnMouseMove and OnLButtonUp both test for it.
    SetCapture();
    Timeline* timeline = GetTimeline();
    if (timeline && timeline->HitScrubberHead(point.x, point.y)) {
        m_bScrubbing = 1;
        Player* player = GetPlayer();
        Movie* movie = CurrentMovie();
        // When the player holds another playee, a movie seek to the movie's own time comes before
        // the drag.
        if (player && movie && player->GetPlayee() != movie->GetPlayee())
            Seek(movie->GetPlayerTime());
    } else {
        m_bZooming = 1;
        // The release compares against this saved range, and CancelZoom restores it.
        if (timeline)
            timeline->SaveRange();
        m_nPressX = point.x;
        CSize size = GetSize();
        // The time under the mouse is what the zoom holds on to: start 300, span 1800, width 900
        // and x = 450 give 1200.
        m_anchorTime = size.cx > 0 ? m_start + point.x * m_span / size.cx : m_start;
        if (m_anchorTime < m_start)
            m_anchorTime = m_start;
    }
    CWnd::OnLButtonDown(flags, point);
}

void Ruler::OnMouseMove(UINT flags, CPoint point) {
    if (MovieLength() == 0)
        return;
    Timeline* timeline = GetTimeline();
    // During a scrub the scrub cursor stays even when the mouse slips off the head.
    bool overHead = timeline && timeline->HitScrubberHead(point.x, point.y);
    ::SetCursor(ResourceCursor(m_bScrubbing || overHead ? idCursorScrub : idCursorRuler));
    if (GetCapture() != this)
        return;
    if (m_bZooming && point.x >= 1 && timeline) {
        // Picks the span that puts the anchor time under the mouse. With the anchor at 1200, start
        // 300 and width 900, dragging to x = 300 gives 2700, so dragging left shows more time. The
        // test for x of at least 1 rules out a division by zero and a negative span.
        double span = m_nWidth * (m_anchorTime - m_start) / point.x;
        if (span != timeline->GetSpan())
            timeline->SetTimeRange(m_start, span, TRUE);
    }
    if (m_bScrubbing && timeline) {
        CRect client;
        GetClientRect(&client);
        if (point.x < 0 || point.x > client.right) {
            m_nDirection = point.x < 0 ? -1 : 1;
            // Further moves outside the ruler change the direction but don't start a second timer.
            if (!m_bTimerRunning) {
                m_nTimer = SetTimer(idAutoScrollTimer, timeline->GetAutoScrollInterval(), NULL);
                m_bTimerRunning = 1;
            }
        } else {
            m_nDirection = 0;
            StopTimer();
            Timecode t = timeline->XToTime(point.x);
            // The last frame is the length less one; the length is not 0 here, as the method
            // returned early for that.
            Timecode last = MovieLength() - 1;
            if (t > last)
                t = last;
            if (t < 0)
                t = 0;
            Seek(t);
        }
    }
    // Paint messages wait behind mouse input, so the windows are painted at once to keep up with
    // the drag.
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    CWnd::OnMouseMove(flags, point);
}

void Ruler::OnTimer(UINT id) {
    // A timer message already queued still arrives after KillTimer; the flag drops it.
    if (id != idAutoScrollTimer || !m_bTimerRunning)
        return;
    AutoScrollStep();
}

void Ruler::AutoScrollStep() {
    Timeline* timeline = GetTimeline();
    if (!timeline || m_nDirection == 0)
        return;
    const double step = timeline->GetScrollStep(false);
    double target = 0;
    if (m_nDirection < 0) {
        // The target is worked out before the step, which moves the start it is based on. To the
        // right, start 300, span 1800 and a step of 100 give 2200.
        target = timeline->GetStart() - step;
        timeline->StepLeft();
    } else {
        target = timeline->GetStart() + timeline->GetSpan() + step;
        timeline->StepRight();
    }
    // Clamped as a double first, because converting a value outside int's range is undefined.
    Timecode t = static_cast<int>(std::clamp(std::trunc(target), 0.0, static_cast<double>(MovieLength().GetValue())));
    Seek(t);
}

void Ruler::StopTimer() {
    // Either sign of a timer is enough to go on: CancelScrub clears the flag but leaves m_nTimer,
    // which still names a timer to kill.
    if (!m_bTimerRunning && !m_nTimer)
        return;
    if (m_nTimer && GetSafeHwnd())
        KillTimer(m_nTimer);
    m_nTimer = 0;
    m_bTimerRunning = 0;
}

void Ruler::OnLButtonUp(UINT flags, CPoint point) {
    Timeline* timeline = GetTimeline();
    // A release without the capture belongs to no gesture begun here.
    if (GetCapture() == this) {
        ReleaseCapture();
        Timecode t = timeline ? timeline->XToTime(point.x) : Timecode(0);
        Timecode last = MovieLength() - 1;
        if (t > last)
            t = last;
        if (m_bZooming) {
            m_bZooming = 0;
            if (timeline) {
                timeline->UpdateAll();
                // A changed range is recorded as a command. If it is unchanged and the mouse moved
                // at most 4 pixels, the press counts as a click and seeks.
                if (timeline->GetSavedStart() != m_start || timeline->GetSavedSpan() != m_span)
                    ChangeTimeScaleCommand(m_start, m_span).Execute(TRUE);
                else if (std::abs(point.x - m_nPressX) <= 4)
                    Seek(t);
            }
        }
        if (m_bScrubbing) {
            m_bScrubbing = 0;
            Seek(t);
        }
        if (m_nTimer || m_bTimerRunning) {
            StopTimer();
            m_nDirection = 0;
        }
    }
    if (timeline)
        timeline->SetScrubberPosition(-1);
    CWnd::OnLButtonUp(flags, point);
}

void Ruler::OnContextMenu(CWnd*, CPoint point) {
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    CMenu menu;
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(idMenu), RT_MENU);
    HMENU loaded = ::LoadMenuA(module, MAKEINTRESOURCE(idMenu));
    if (!loaded || !menu.Attach(loaded))
        return;
    CWnd* main = AfxGetMainWnd();
    // The main window owns the menu when there is one, so the chosen command is routed from there.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, main ? main : this);
}

// Puts back the range saved at the press. With the flag clear, later moves and the release no
// longer zoom.
void Ruler::CancelZoom() {
    m_bZooming = 0;
    if (Timeline* timeline = GetTimeline())
        timeline->SetTimeRange(timeline->GetSavedStart(), timeline->GetSavedSpan(), FALSE);
    ::SetCursor(::LoadCursorA(NULL, IDC_ARROW));
}

// With m_bScrubbing clear the release makes no final seek, and the movie stays where the last one
// put it.
void Ruler::CancelScrub() {
    m_bScrubbing = 0;
    m_bTimerRunning = 0;
}
