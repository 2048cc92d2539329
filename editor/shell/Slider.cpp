/*
 * Draws a slider from a channel and a thumb bitmap and turns mouse input into positions or page
 * requests for its parent. Initialize must succeed before a press has any effect. During a drag
 * the pointer goes through ValueFromPointer to ScrollTo, which moves the thumb by SetPos and then
 * tells the parent. Paging only asks: the thumb stays put until the owner calls SetPos, which also
 * ends the paging once the thumb is under the pointer. Placing, hit testing and painting share the
 * thumb rectangle.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/Caliper.h"

namespace {

const UINT kFirstPageTimer = 3037;
const UINT kPageTimer = 3036;
const int kFirstPageDelay = 500;

// A DIB with a negative height is stored top-down, so the sign is dropped before the height serves
// as a length.
int LengthOf(const Dib& image, BOOL horizontal) { return horizontal ? image.Width() : std::abs(image.Height()); }

void RedrawMainWindow() {
    // Without RDW_INVALIDATE this paints only what is already invalid, but at once, so whatever
    // the parent marked in its answer shows during the drag.
    if (CWnd* main = AfxGetMainWnd())
        main->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace

IMPLEMENT_DYNAMIC(Slider, CWnd)

BEGIN_MESSAGE_MAP(Slider, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

Slider::Slider()
    : m_thumbRect(0, 0, 0, 0),
      m_travel(0),
      m_position(0),
      m_minimum(0),
      m_maximum(0),
      m_step(1),
      m_lastDrawn(-1),
      m_dragPointer(0),
      m_dragThumb(0),
      m_dragging(0),
      m_paging(0),
      m_proportional(0),
      m_pageClicks(0),
      m_horizontal(1),
      m_inside(0),
      m_pageDirection(0),
      m_lastPointer(0, 0),
      m_timer(0),
      m_repeatInterval(100),
      m_initialised(0) {}

BOOL Slider::Initialize(LPCTSTR channelName, LPCTSTR thumbName, BOOL proportional, BOOL pageClicks, BOOL horizontal,
                        const RECT* rect) {
    m_initialised = FALSE;
    m_proportional = proportional;
    m_pageClicks = pageClicks;
    m_horizontal = horizontal;
    if (!m_channel.LoadResource(channelName))
        return FALSE;
    int width = rect ? rect->right - rect->left : m_channel.Width();
    int height = rect ? rect->bottom - rect->top : std::abs(m_channel.Height());
    if (!m_surface.Create(width, height, 8))
        return FALSE;
    m_surface.CopyColorTable(m_channel);
    // A channel shorter than the slider is lengthened by repeating its middle line, so that its
    // ends stay at the ends and no part of the surface is left unpainted.
    int channelLength = LengthOf(m_channel, horizontal), length = horizontal ? width : height;
    if (channelLength > 0 && channelLength < length) {
        Dib source;
        if (!source.Create(m_channel.Width(), std::abs(m_channel.Height()), m_channel.BitCount()))
            return FALSE;
        source.CopyColorTable(m_channel);
        source.Copy(m_channel);
        int across = horizontal ? std::abs(m_channel.Height()) : m_channel.Width();
        if (!m_channel.Create(horizontal ? length : across, horizontal ? across : length, source.BitCount()))
            return FALSE;
        m_channel.CopyColorTable(source);
        auto copy = [&](int to, int from, int count) {
            CRect destination = horizontal ? CRect(to, 0, to + count, across) : CRect(0, to, across, to + count);
            POINT origin = horizontal ? POINT{from, 0} : POINT{0, from};
            m_channel.Copy(source, &destination, &origin);
        };
        int head = channelLength / 2, tail = channelLength - head;
        copy(0, 0, head);
        for (int at = head; at < length - tail; ++at)
            copy(at, head, 1);
        copy(length - tail, head, tail);
    }
    if (proportional) {
        if (!m_thumbSource.LoadResource(thumbName))
            return FALSE;
        int canvasWidth = horizontal ? width : m_thumbSource.Width();
        int canvasHeight = horizontal ? std::abs(m_thumbSource.Height()) : height;
        if (!m_thumb.Create(canvasWidth, canvasHeight, 8))
            return FALSE;
        m_thumb.CopyColorTable(m_thumbSource);
    } else if (!m_thumb.LoadResource(thumbName)) {
        return FALSE;
    }
    m_minimum = 0;
    m_maximum = horizontal ? width : height;
    int thumbWidth = m_thumb.Width();
    int thumbHeight = std::abs(m_thumb.Height());
    if (horizontal)
        m_thumbRect.SetRect(0, 0, thumbWidth, thumbHeight);
    else
        m_thumbRect.SetRect(width - thumbWidth, 0, width, thumbHeight);
    m_travel = horizontal ? width - thumbWidth : height - thumbHeight;
    // The argument is a fraction of the track, not a percentage: 100.0 is cut to the full length,
    // so the thumb has no travel until a smaller fraction is set.
    if (proportional)
        SetThumbSize(100.0);
    m_initialised = TRUE;
    return TRUE;
}

// Sizes the thumb to the visible share: 0.25 of a 200-pixel track gives 50 pixels and a travel of
// 150, unless the source bitmap is longer than that. The thumb is put at the start of its axis, so
// a SetPos has to follow to restore its place.
void Slider::SetThumbSize(double fraction) {
    if (!m_proportional || m_thumbSource.IsEmpty())
        return;
    int length = LengthOf(m_surface, m_horizontal);
    if (GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        length = m_horizontal ? client.Width() : client.Height();
    }
    // Limited to the track before it becomes a whole number: a view longer than the movie asks
    // for a fraction far above 1.
    const double wanted = std::floor(fraction * length + 0.5);
    int t = length;
    if (wanted < 0)
        t = 0;
    else if (wanted < length)
        t = static_cast<int>(wanted);
    if (m_minimum == m_maximum)
        t = length;
    int sourceLength = LengthOf(m_thumbSource, m_horizontal);
    t = std::max(t, sourceLength);
    if (m_horizontal)
        m_thumbRect.SetRect(0, m_thumbRect.top, t, m_thumbRect.top + std::abs(m_thumb.Height()));
    else
        m_thumbRect.SetRect(m_thumbRect.left, 0, m_thumbRect.left + m_thumb.Width(), t);
    m_travel = std::max(0, length - t);

    // The canvas along the axis: the source's head, its 4-pixel tile repeated, its tail, and the grip
    // in the middle.
    int across = m_horizontal ? std::abs(m_thumb.Height()) : m_thumb.Width();
    auto copy = [&](int to, int from, int count) {
        if (count <= 0)
            return;
        CRect destination = m_horizontal ? CRect(to, 0, to + count, across) : CRect(0, to, across, to + count);
        POINT origin = m_horizontal ? POINT{from, 0} : POINT{0, from};
        m_thumb.Copy(m_thumbSource, &destination, &origin);
    };
    copy(0, 0, 2);
    if (t - 1 > 4) {
        for (int i = 0, n = (t - 2) / 4; i < n; ++i)
            copy(2 + 4 * i, 2, 4);
    }
    // Drawn after the tiles to cover their uneven end: at a length of 51, twelve tiles reach pixel
    // 49 and the tail takes 47 to 50.
    copy(t - 4, sourceLength - 4, 4);
    copy(t / 2 - 15, m_horizontal ? 10 : 11, 31);
    m_lastDrawn = -1;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void Slider::SetRange(int a, int b) {
    m_minimum = std::min(a, b);
    m_maximum = std::max(a, b);
    m_lastDrawn = -1;
}

void Slider::SetPos(int value) {
    // Figured wide: a position far outside the range (a long movie) must not overflow.
    int step = m_step > 0 ? m_step : 1;
    // Counts whole steps from the minimum and drops the remainder: with minimum 10 and step 5, 23
    // becomes 20. The clamp comes after, as a snapped value can still lie outside the range.
    long long snapped = m_minimum + step * ((static_cast<long long>(value) - m_minimum) / step);
    value = static_cast<int>(std::clamp<long long>(snapped, m_minimum, m_maximum));
    long long offset = static_cast<long long>(value) - m_minimum;
    m_position = value;
    if (value == m_lastDrawn)
        return;
    m_lastDrawn = value;
    long long range = static_cast<long long>(m_maximum) - m_minimum;
    if (m_horizontal) {
        int left = range ? static_cast<int>(offset * m_travel / range) : 0;
        m_thumbRect.OffsetRect(left - m_thumbRect.left, 0);
    } else {
        // A vertical slider has its minimum at the bottom: with range 0 to 50 and travel 100,
        // value 10 puts the thumb's top at 80.
        int top = range ? m_travel - static_cast<int>(offset * m_travel / range) : m_travel;
        m_thumbRect.OffsetRect(0, top - m_thumbRect.top);
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
    // Paging ends when the thumb has come to the pointer.
    if (m_paging && m_thumbRect.PtInRect(m_lastPointer))
        StopPaging();
}

void Slider::StopPaging() {
    m_paging = 0;
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
}

// Works from the shift since the press, so the grabbed point stays under the pointer: thumb at 40,
// pressed at 50, now at 70, with travel 200 and range 0 to 100, gives 60 * 100 / 200 = 30. Callers
// check first that m_travel is above zero, since it is the divisor.
int Slider::ValueFromPointer(CPoint point) const {
    int range = m_maximum - m_minimum;
    int value;
    if (m_horizontal)
        value = m_minimum + (m_dragThumb + point.x - m_dragPointer) * range / m_travel;
    else
        value = m_minimum + range * (m_travel - (m_dragThumb + point.y - m_dragPointer)) / m_travel;
    return std::clamp(value, m_minimum, m_maximum);
}

void Slider::ScrollTo(int value) {
    SetPos(value);
    UpdateWindow();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_RANGE_POSITION, GetDlgCtrlID(), value);
    RedrawMainWindow();
}

void Slider::OnLButtonDown(UINT, CPoint point) {
    if (!m_initialised)
        return;
    // Capture keeps the moves and the release coming when the pointer leaves the control;
    // OnLButtonUp gives it back.
    SetCapture();
    m_lastPointer = point;
    if (m_thumbRect.PtInRect(point)) {
        m_dragging = 1;
        m_dragPointer = m_horizontal ? point.x : point.y;
        m_dragThumb = m_horizontal ? m_thumbRect.left : m_thumbRect.top;
    } else if (m_pageClicks) {
        m_paging = 1;
        m_inside = 1;
        // Started before the parent hears of the page, because its answer may call SetPos and
        // through it StopPaging, which must find the timer to kill it.
        m_timer = SetTimer(kFirstPageTimer, kFirstPageDelay, NULL);
        // On a vertical slider 1 means below the thumb's top, towards smaller values.
        m_pageDirection = m_horizontal ? point.x >= m_thumbRect.left : point.y >= m_thumbRect.top;
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_SLIDER_PAGE, m_pageDirection, 0);
    } else {
        m_dragging = 1;
        if (m_travel > 0) {
            int range = m_maximum - m_minimum;
            int value;
            if (m_horizontal)
                value = m_minimum + (point.x - m_thumbRect.Width() / 2) * range / m_travel;
            else
                value = m_minimum + range * (m_travel - (point.y - m_thumbRect.Height() / 2)) / m_travel;
            ScrollTo(std::clamp(value, m_minimum, m_maximum));
        }
        // Measured after the jump, so a drag that goes on from here starts at the thumb's new
        // place.
        m_dragPointer = m_horizontal ? point.x : point.y;
        m_dragThumb = m_horizontal ? m_thumbRect.left : m_thumbRect.top;
    }
}

void Slider::OnMouseMove(UINT, CPoint point) {
    m_lastPointer = point;
    if (m_dragging && m_travel > 0)
        ScrollTo(ValueFromPointer(point));
    if (m_paging) {
        CRect client;
        GetClientRect(&client);
        m_inside = client.PtInRect(point);
    }
}

void Slider::OnLButtonUp(UINT, CPoint point) {
    ::ReleaseCapture();
    if (m_dragging) {
        m_dragging = 0;
        if (m_travel > 0)
            ScrollTo(ValueFromPointer(point));
    }
    if (m_paging)
        StopPaging();
}

void Slider::OnTimer(UINT id) {
    if (id != kFirstPageTimer && id != kPageTimer) {
        CWnd::OnTimer(id);
        return;
    }
    if (!m_paging) {
        // KillTimer does not remove a WM_TIMER already in the queue, so a tick can still arrive
        // after the paging has ended.
        KillTimer(id);
        if (m_timer == id)
            m_timer = 0;
        return;
    }
    if (id == kFirstPageTimer) {
        KillTimer(id);
        m_timer = SetTimer(kPageTimer, m_repeatInterval, NULL);
    }
    if (m_inside) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_SLIDER_PAGE, m_pageDirection, 0);
    }
}

void Slider::OnPaint() {
    // Constructed even when there is nothing to draw, since it validates the window and so stops
    // WM_PAINT from coming again and again.
    CPaintDC dc(this);
    if (m_surface.IsEmpty())
        return;
    // The channel goes first to wipe the previous thumb. The screen is touched once, with the
    // finished picture, which avoids flicker.
    m_surface.Copy(m_channel);
    POINT origin = {0, 0};
    CRect thumb = m_thumbRect;
    m_surface.Copy(m_thumb, &thumb, &origin);
    m_surface.Draw(&dc);
}

BOOL Slider::OnEraseBkgnd(CDC*) { return TRUE; }
