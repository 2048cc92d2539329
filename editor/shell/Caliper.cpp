/*
 * Draws a track with a thumb and two markers from shared bitmaps and turns mouse drags into values
 * for the parent. LoadBitmaps has to run before the first paint, as it fills the images and takes
 * the track rectangle that ValueToX, the hit tests and DragTo measure against. A press picks a
 * part through PartAt; moves with a part held go to DragTo, which stores the value, repaints and
 * sends WM_RANGE_POSITION. The drawing surface is shared too, so OnPaint rebuilds it from the
 * background each time.
 */
#include "shell/Caliper.h"

#include <algorithm>
#include <cstdlib>

#include "model/DibSection.h"
#include "model/DibSectionDC.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"

namespace {

// The images every caliper shares, loaded by the first that needs them.
struct CaliperImages {
    DibSection background;
    DibSection thumb;
    DibSection start;
    Dib startKey;
    DibSection end;
    Dib endKey;
    DibSection surface;
};

CaliperImages& Images() {
    static CaliperImages images;
    return images;
}

int HeightOf(const Dib& image) { return std::abs(image.Height()); }

// The main window and every child at once, so that what follows the value shows it.
void RedrawMainWindow() {
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace

// ---- Caliper ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(Caliper, CWnd)

BEGIN_MESSAGE_MAP(Caliper, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

Caliper::Caliper()
    : m_dragPart(partNone),
      m_minimum(0),
      m_maximum(100),
      m_thumb(0),
      m_start(0),
      m_end(0),
      m_dragOffset(0),
      m_track(0, 0, 0, 0),
      m_markersShown(1),
      m_mouseDown(0) {}

BOOL Caliper::Create(const RECT& rect, CWnd* parent, UINT id) {
    // The name is kept because AfxRegisterWndClass returns it in a temporary buffer. The class is
    // given no cursor, so OnSetCursor has to supply one.
    static CString className;
    if (className.IsEmpty())
        className = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    return CWnd::Create(className, "ZandorCaliper", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void Caliper::LoadBitmaps() {
    CaliperImages& images = Images();
    // The background stands for the whole set: later calipers find it filled, skip the loading and
    // take just their track.
    if (images.background.IsEmpty()) {
        images.background.LoadResource("TOOL_CALIPER_BGD");
        images.thumb.LoadResource("TOOL_CALIPER_THUMB");
        images.start.LoadResource("TOOL_CALIPER_START");
        images.startKey.LoadResource("TOOL_CALIPER_START_ALPHA");
        images.end.LoadResource("TOOL_CALIPER_END");
        images.endKey.LoadResource("TOOL_CALIPER_END_ALPHA");
        if (!images.background.IsEmpty() &&
            images.surface.CreateDIBSection(images.background.Width(), HeightOf(images.background),
                                            images.background.BitCount()))
            images.surface.Copy(images.background);
    }
    if (ScreenLayout* layout = GetScreenLayout())
        m_track = *layout->GetCaliperRect1();
}

void Caliper::FreeBitmaps() {
    CaliperImages& images = Images();
    for (Dib* image : {static_cast<Dib*>(&images.background), static_cast<Dib*>(&images.thumb),
                       static_cast<Dib*>(&images.start), &images.startKey, static_cast<Dib*>(&images.end),
                       &images.endKey, static_cast<Dib*>(&images.surface)})
        image->Free();
}

const Dib& Caliper::GetSurface() const { return Images().surface; }

void Caliper::SetRange(int a, int b) {
    m_minimum = std::min(a, b);
    m_maximum = std::max(a, b);
}

void Caliper::SetThumbPos(int value) {
    value = std::clamp(value, m_minimum, m_maximum);
    if (value != m_thumb) {
        m_thumb = value;
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
}

// The start is kept at least one below the end, so the end has to be set first. With a range of 0
// to 100 and an end of 60, a start of 40 is kept while 70 becomes 59.
void Caliper::SetStartPos(int value) {
    value = std::clamp(value, m_minimum, m_maximum);
    if (value >= m_end)
        value = m_end - 1;
    if (value != m_start) {
        m_start = value;
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
}

void Caliper::SetEndPos(int value) {
    value = std::clamp(value, m_minimum, m_maximum);
    if (value <= m_start)
        value = m_start + 1;
    if (value != m_end) {
        m_end = value;
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
}

// A range of 0 to 100 on a track from 10 to 210 puts 25 at 10 + 25 * 200 / 100 = 60. An empty
// range gives the left edge, as the division would otherwise be by zero.
int Caliper::ValueToX(int value) const {
    if (m_minimum == m_maximum)
        return m_track.left;
    return m_track.left + (value - m_minimum) * (m_track.right - m_track.left) / (m_maximum - m_minimum);
}

CRect Caliper::GetThumbRect() const {
    const Dib& image = Images().thumb;
    int x = ValueToX(m_thumb) - image.Width() / 2;
    int y = m_track.top - 2;
    return CRect(x, y, x + image.Width(), y + HeightOf(image));
}

CRect Caliper::GetStartRect() const {
    const Dib& image = Images().start;
    // The marker's right edge lies 5 pixels past the value's x, so its body extends to the left;
    // the end marker extends to the right, from 2 pixels before its x.
    int x = ValueToX(m_start) - image.Width() + 5;
    int y = m_track.bottom - HeightOf(image) + 5;
    return CRect(x, y, x + image.Width(), y + HeightOf(image));
}

CRect Caliper::GetEndRect() const {
    const Dib& image = Images().end;
    int x = ValueToX(m_end) - 2;
    int y = m_track.bottom - HeightOf(image) + 4;
    return CRect(x, y, x + image.Width(), y + HeightOf(image));
}

int Caliper::PartAt(CPoint point) const {
    // The thumb is tested first and wins where it overlaps a marker; the start wins over the end.
    if (GetThumbRect().PtInRect(point))
        return partThumb;
    if (m_markersShown) {
        // A marker is taken by its handle above the track.
        CRect start = GetStartRect();
        start.bottom = std::min<LONG>(start.bottom, m_track.top);
        if (start.PtInRect(point))
            return partStart;
        CRect end = GetEndRect();
        end.bottom = std::min<LONG>(end.bottom, m_track.top);
        if (end.PtInRect(point))
            return partEnd;
    }
    return partNone;
}

BOOL Caliper::OverMarker(CPoint point) const {
    if (!m_markersShown)
        return FALSE;
    CRect start = GetStartRect();
    start.bottom = std::min<LONG>(start.bottom, m_track.top);
    CRect end = GetEndRect();
    end.bottom = std::min<LONG>(end.bottom, m_track.top);
    return start.PtInRect(point) || end.PtInRect(point);
}

void Caliper::OnPaint() {
    // The paint DC is made even when there is no surface, because making it validates the window;
    // otherwise WM_PAINT would keep coming.
    CPaintDC paint(this);
    CaliperImages& images = Images();
    DibSection& surface = images.surface;
    if (surface.IsEmpty())
        return;
    surface.Copy(images.background);
    int xs = ValueToX(m_start);
    int xe = ValueToX(m_end);
    ScreenLayout* layout = GetScreenLayout();
    if (layout) {
        DibSectionDC dc(surface, &paint);
        dc.FillSolidRect(CRect(m_track.left, m_track.top, xs, m_track.bottom), layout->GetAudioToolColor2());
        dc.FillSolidRect(CRect(xe, m_track.top, m_track.right, m_track.bottom), layout->GetAudioToolColor3());
        dc.FillSolidRect(CRect(xs, m_track.top, xe, m_track.bottom), layout->GetCaliperColor1());
    }
    // The thumb is cut at the ends of the track.
    CRect thumb = GetThumbRect();
    POINT from = {0, 0};
    if (thumb.left < m_track.left) {
        // With the track starting at 10 and the thumb at 5, the copy begins 5 pixels into the
        // image and lands at 10.
        from.x = m_track.left - thumb.left;
        thumb.left = m_track.left;
    }
    thumb.right = std::min(thumb.right, m_track.right);
    if (thumb.right > thumb.left)
        surface.Copy(images.thumb, &thumb, &from);
    if (m_markersShown) {
        CRect start = GetStartRect();
        surface.Composite(images.start, images.startKey, &start);
        CRect end = GetEndRect();
        surface.Composite(images.end, images.endKey, &end);
    }
    surface.Draw(&paint);
}

BOOL Caliper::OnEraseBkgnd(CDC*) { return TRUE; }

void Caliper::OnLButtonDown(UINT, CPoint point) {
    m_mouseDown = 1;
    // With the capture, moves and the release still arrive when the pointer leaves the window.
    SetCapture();
    int part = PartAt(point);
    if (part != partNone) {
        m_dragPart = part;
        int value = part == partThumb ? m_thumb : part == partStart ? m_start : m_end;
        // Remembers where the part was gripped: at x 63 with its value at x 60 the offset is 3,
        // which DragTo subtracts so that the part does not jump.
        m_dragOffset = point.x - ValueToX(value);
    } else if (m_track.PtInRect(point)) {
        // A click on the track reports the value under the pointer and moves nothing.
        m_dragPart = partNone;
        m_dragOffset = 0;
        DragTo(point.x);
    }
}

void Caliper::DragTo(int x) {
    int width = m_track.Width();
    if (width <= 0)
        return;
    // Inverse of ValueToX: with a range of 0 to 100, a track from 10 to 210 and an offset of 3, x
    // 113 gives (113 - 3 - 10) * 100 / 200 = 50.
    int value = m_minimum + (x - m_dragOffset - m_track.left) * (m_maximum - m_minimum) / width;
    value = std::clamp(value, m_minimum, m_maximum);
    switch (m_dragPart) {
    case partThumb:
        SetThumbPos(value);
        break;
    case partStart:
        SetStartPos(value);
        break;
    case partEnd:
        SetEndPos(value);
        break;
    default:
        break;
    }
    UpdateWindow();
    // The parent handles this before the main window is redrawn, so what it invalidates is painted
    // in the same pass. The value sent is the pointer's, held to the range, before the markers'
    // limits against each other.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_RANGE_POSITION, m_dragPart, value);
    RedrawMainWindow();
}

void Caliper::OnMouseMove(UINT, CPoint point) {
    if (m_dragPart != partNone)
        DragTo(point.x);
}

BOOL Caliper::OnSetCursor(CWnd*, UINT, UINT) {
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    HCURSOR cursor = NULL;
    if (OverMarker(point)) {
        if (ResourceLibraries* libraries = GetResourceLibraries())
            cursor = libraries->LoadCursor(MAKEINTRESOURCE(159));
    }
    ::SetCursor(cursor ? cursor : ::LoadCursorA(NULL, IDC_ARROW));
    return TRUE;
}

void Caliper::OnLButtonUp(UINT, CPoint point) {
    ::ReleaseCapture();
    m_mouseDown = 0;
    // m_mouseDown is already 0 here, so IsDragging is false when the parent gets this last
    // message, while m_dragPart still names the part and is cleared after.
    if (m_dragPart != partNone)
        DragTo(point.x);
    m_dragPart = partNone;
}
