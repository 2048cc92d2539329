// The track bar: a thumb that slides along a channel over a range, with tick marks, moved by the
// mouse and the keyboard; every move is told to the parent as WM_HSCROLL (WM_VSCROLL when
// vertical) with a TB_ code, and TB_ENDTRACK when the key or button is let go.
//
// Geometry, along the bar's axis (x for a horizontal bar, y for a vertical one) and across it:
// - the channel runs from 8 pixels in to 8 pixels before the end, 4 pixels thick, centred on the
//   thumb;
// - the thumb is 11 pixels along the axis; across, it is the fixed length when TBS_FIXEDLENGTH
//   asks for it, else what is left of the bar after 2 pixels at each side and 6 pixels for each
//   side that carries ticks, at most 21 and at least 4;
// - value v sits at channel start + 5 + (v - min) * (channel length - 11) / (max - min);
// - ticks are 3 pixels long (4 at the ends of the range), 2 pixels away from the thumb.
#include "Common.h"

namespace plat::cc {
namespace {

constexpr int kTrackMargin = 8;
// An odd length gives the thumb a centre pixel with 5 on each side. The code relies on this
// wherever it uses kThumbAlong / 2.
constexpr int kThumbAlong = 11;
// Room for the longest tick, 4 pixels, plus the 2 pixel gap to the thumb.
constexpr int kTickArea = 6;
constexpr UINT_PTR kTrackRepeatTimer = 1;
constexpr UINT kTrackRepeatDelay = 400;
constexpr UINT kTrackRepeatRate = 100;

// One track bar's state. Sizes and rectangles are worked out afresh from the window's client area
// and style on each call, so there is no cached layout to refresh when either changes.
class Trackbar {
public:
    Trackbar(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    bool Vertical() const { return (Style() & TBS_VERT) != 0; }
    bool TicksBefore() const {  // above (left of) the channel
        DWORD s = Style();
        return !(s & TBS_NOTICKS) && ((s & TBS_BOTH) || (s & TBS_TOP));
    }
    // Ticks after the channel are the default: only TBS_TOP without TBS_BOTH moves them away, or
    // TBS_NOTICKS drops them.
    bool TicksAfter() const {
        DWORD s = Style();
        return !(s & TBS_NOTICKS) && ((s & TBS_BOTH) || !(s & TBS_TOP));
    }
    // Sizes along and across the axis.
    int Along() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return Vertical() ? Height(c) : Width(c);
    }
    int Across() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return Vertical() ? Width(c) : Height(c);
    }
    int ThumbAcross() const;
    int ThumbStart() const { return 2 + (TicksBefore() ? kTickArea : 0); }
    int ValueToAxis(int v) const;
    int AxisToValue(int a) const;
    // A rectangle given along/across, turned into client coordinates.
    RECT Oriented(int a0, int c0, int a1, int c1) const {
        return Vertical() ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1};
    }
    RECT ChannelRect() const;
    RECT ThumbRect() const;
    std::vector<int> Ticks() const;  // inner ticks, without the ends of the range
    void Notify(int code);
    bool SetPos(int pos, bool redraw = true);
    void Clamp();
    void PageStep();
    void Paint(HDC dc);

    HWND hwnd_;
    int min_ = 0, max_ = 100, pos_ = 0;
    int line_ = 1, page_ = 20;
    // Once the page size has been set by message, Clamp stops deriving it from the range.
    bool pageSet_ = false;
    int freq_ = 1;
    // Kept as received, unsorted and possibly with duplicates or values that a later range change
    // leaves outside; Ticks() sorts and filters a copy.
    std::vector<int> ticks_;                // set with TBM_SETTIC
    mutable std::vector<DWORD> tickBuffer_;  // what TBM_GETPTICS hands out
    int selStart_ = 0, selEnd_ = 0;
    int thumbLength_ = 20;
    // Index 0 is the window before the bar, 1 the one after it.
    HWND buddies_[2] = {nullptr, nullptr};
    HWND tooltips_ = nullptr;
    HFONT font_ = nullptr;
    enum class Mode { None, Drag, Page } mode_ = Mode::None;
    // Distance from the thumb's centre to the point where it was grabbed, so the thumb does not
    // jump to the mouse when a drag starts.
    int dragOffset_ = 0;
    int pageTarget_ = 0;  // axis position the page steps head for
    // -1 or 1 once a press has settled its direction, 0 until then.
    int pageDir_ = 0;
};

int Trackbar::ThumbAcross() const {
    if (Style() & TBS_FIXEDLENGTH)
        return thumbLength_;
    // A bar 24 pixels across with ticks on one side leaves 24 - 4 - 6 = 14 for the thumb; with
    // ticks on both sides it leaves 8.
    int room = Across() - 4 - (TicksBefore() ? kTickArea : 0) - (TicksAfter() ? kTickArea : 0);
    return std::clamp(room, 4, 21);
}

int Trackbar::ValueToAxis(int v) const {
    int len = Along() - 2 * kTrackMargin - kThumbAlong;
    int range = max_ - min_;
    // The product is taken in 64 bits, since a wide range times the length can pass an int. On a
    // bar 227 pixels long, len is 200, so value 25 of 0..100 is 50 pixels in and lands at 8 + 5 +
    // 50 = 63. A bar too short for the thumb, or an empty range, puts the range's values at 13.
    int off = range > 0 ? static_cast<int>(static_cast<int64_t>(v - min_) * std::max(0, len) / range)
                        : 0;
    return kTrackMargin + kThumbAlong / 2 + off;
}

int Trackbar::AxisToValue(int a) const {
    int len = Along() - 2 * kTrackMargin - kThumbAlong;
    int range = max_ - min_;
    // Also keeps the division below from dividing by zero.
    if (len <= 0 || range <= 0)
        return min_;
    // The inverse of ValueToAxis. With len 200 and range 0..100, position 64 gives off 51, and (51
    // * 100 * 2 + 200) / 400 = 26. Left of the start, len is subtracted instead, because integer
    // division truncates towards zero. A mouse beyond either end is brought back by the final
    // clamp.
    int off = a - kTrackMargin - kThumbAlong / 2;
    // Rounded to the nearest value.
    int64_t v = (static_cast<int64_t>(off) * range * 2 + (off >= 0 ? len : -len)) / (2 * len);
    return std::clamp(min_ + static_cast<int>(v), min_, max_);
}

RECT Trackbar::ChannelRect() const {
    int c0 = ThumbStart() + (ThumbAcross() - 4) / 2;
    // The max keeps the rectangle from turning inside out when the bar is shorter than its two
    // margins.
    return Oriented(kTrackMargin, c0, std::max(kTrackMargin, Along() - kTrackMargin), c0 + 4);
}

RECT Trackbar::ThumbRect() const {
    int a = ValueToAxis(pos_) - kThumbAlong / 2;
    return Oriented(a, ThumbStart(), a + kThumbAlong, ThumbStart() + ThumbAcross());
}

std::vector<int> Trackbar::Ticks() const {
    std::vector<int> t = ticks_;
    // Counting in 64 bits lets the last step pass max_ without overflow when the range ends near
    // the int limit. Range 0..10 with frequency 3 adds 3, 6 and 9.
    if ((Style() & TBS_AUTOTICKS) && freq_ > 0)
        for (int64_t v = static_cast<int64_t>(min_) + freq_; v < max_; v += freq_)
            t.push_back(static_cast<int>(v));
    // std::unique only drops neighbouring duplicates, so the sort must come first. It also gives
    // the tick indexes used by TBM_GETTIC and TBM_GETTICPOS their ascending order.
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    t.erase(std::remove_if(t.begin(), t.end(), [&](int v) { return v <= min_ || v >= max_; }),
            t.end());
    return t;
}

// Call this after pos_ is updated: SendMessage runs the parent's handler before returning, and
// that handler may query or change the bar. The position travels in the high word, so only its low
// 16 bits arrive; TBM_GETPOS gives the full value.
void Trackbar::Notify(int code) {
    WPARAM wp = MAKEWPARAM(code, (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? pos_ : 0);
    SendMessageA(GetParent(hwnd_), Vertical() ? WM_VSCROLL : WM_HSCROLL, wp,
                 reinterpret_cast<LPARAM>(hwnd_));
}

// Returns whether the position really changed, which the drag code uses to decide on a
// notification. It tells the parent nothing itself.
bool Trackbar::SetPos(int pos, bool redraw) {
    pos = std::clamp(pos, min_, std::max(min_, max_));
    if (pos == pos_)
        return false;
    pos_ = pos;
    if (redraw)
        InvalidateRect(hwnd_, nullptr, TRUE);
    return true;
}

// Has to run after every change to the range. max_ is repaired first because std::clamp needs its
// lower bound not to exceed its upper one; a minimum raised above the maximum therefore pulls the
// maximum up with it.
void Trackbar::Clamp() {
    if (max_ < min_)
        max_ = min_;
    pos_ = std::clamp(pos_, min_, max_);
    // A fifth of the range: 0..100 gives 20, and a range of 3 gives 0, raised to 1 so that paging
    // still moves.
    if (!pageSet_)
        page_ = std::max(1, (max_ - min_) / 5);
}

// One page towards the mouse, in the direction of the first step only, until the thumb is under it.
void Trackbar::PageStep() {
    int at = ValueToAxis(pos_);
    // With the thumb centred at 63 it covers 58 to 68; a target of 57 steps back, 69 steps
    // forward, and anything between stops.
    int dir = pageTarget_ < at - kThumbAlong / 2 ? -1 : pageTarget_ > at + kThumbAlong / 2 ? 1 : 0;
    if (pageDir_ == 0)
        pageDir_ = dir;
    // Without the direction check the thumb would swing back and forth around the mouse. With 2
    // pixels per value and a page of 20, a press at 40 moves the thumb from 13 to 53; the target
    // is now behind it, so paging ends.
    if (dir == 0 || dir != pageDir_)
        return;
    SetPos(pos_ + dir * page_);
    Notify(dir < 0 ? TB_PAGEUP : TB_PAGEDOWN);
}

// Draws from back to front: the thumb comes after the channel because it lies over it.
void Trackbar::Paint(HDC dc) {
    bool vertical = Vertical();
    RECT channel = ChannelRect();
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillSys(dc, channel, COLOR_WINDOW);
    if ((Style() & TBS_ENABLESELRANGE) && selEnd_ > selStart_) {
        int a0 = ValueToAxis(selStart_), a1 = ValueToAxis(selEnd_) + 1;
        RECT sel = vertical ? RECT{channel.left, a0, channel.right, a1}
                            : RECT{a0, channel.top, a1, channel.bottom};
        IntersectRect(&sel, &sel, &channel);
        FillSys(dc, sel, COLOR_HIGHLIGHT);
    }
    if (!(Style() & TBS_NOTICKS)) {
        // Draws one value's mark, a pixel wide, on each side that carries ticks. With ticks
        // before, the thumb starts at 8, so an end tick covers 2 to 6 across the axis.
        auto tick = [&](int v, int length) {
            int a = ValueToAxis(v);
            int t0 = ThumbStart(), t1 = t0 + ThumbAcross();
            if (TicksBefore())
                FillSys(dc, Oriented(a, t0 - 2 - length, a + 1, t0 - 2), COLOR_BTNTEXT);
            if (TicksAfter())
                FillSys(dc, Oriented(a, t1 + 2, a + 1, t1 + 2 + length), COLOR_BTNTEXT);
        };
        // The ends are drawn even when there are no inner ticks.
        tick(min_, 4);
        for (int v : Ticks())
            tick(v, 3);
        tick(max_, 4);
    }
    if (!(Style() & TBS_NOTHUMB)) {
        RECT thumb = ThumbRect();
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        if (mode_ == Mode::Drag || !IsWindowEnabled(hwnd_))
            FillChecker(dc, thumb);
    }
    // DrawFocusRect inverts pixels, so it counts on a freshly erased background; the invalidations
    // in this class all ask for an erase.
    if (GetFocus() == hwnd_) {
        RECT c;
        GetClientRect(hwnd_, &c);
        DrawFocusRect(dc, &c);
    }
}

// Takes every message for the bar. In many of the setters a nonzero wParam asks for a redraw;
// whatever is not handled goes on to DefControlProc.
LRESULT Trackbar::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TBM_GETPOS: return pos_;
    case TBM_GETRANGEMIN: return min_;
    case TBM_GETRANGEMAX: return max_;
    // Sends no notification: the parent hears only of moves made by mouse or keyboard.
    case TBM_SETPOS:
        SetPos(static_cast<int>(lParam), wParam != 0);
        return 0;
    // The packed limits are read as unsigned words, 0 to 65535. Negative or larger limits go
    // through TBM_SETRANGEMIN and TBM_SETRANGEMAX.
    case TBM_SETRANGE:
        min_ = LOWORD(lParam);
        max_ = HIWORD(lParam);
        Clamp();
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMIN:
        min_ = static_cast<int>(lParam);
        Clamp();
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_SETRANGEMAX:
        max_ = std::max(min_, static_cast<int>(lParam));
        Clamp();
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_SETTICFREQ:
        // At least 1, so that the loop in Ticks() always advances.
        freq_ = std::max(1, static_cast<int>(wParam));
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_SETTIC: {
        int v = static_cast<int>(lParam);
        if (v < min_ || v > max_)
            return FALSE;
        ticks_.push_back(v);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return TRUE;
    }
    // Removes only the ticks set one by one; automatic ones are computed from the frequency and
    // stay.
    case TBM_CLEARTICS:
        ticks_.clear();
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_GETNUMTICS:
        if (Style() & TBS_NOTICKS)
            return 0;
        // The 2 are the ends of the range, which Ticks() leaves out: three inner ticks are
        // reported as 5.
        return static_cast<LRESULT>(Ticks().size()) + 2;
    case TBM_GETTIC: {
        auto t = Ticks();
        int i = static_cast<int>(wParam);
        // Index 0 is the first tick after the minimum, not the minimum itself.
        return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : -1;
    }
    case TBM_GETTICPOS: {
        auto t = Ticks();
        int i = static_cast<int>(wParam);
        return i >= 0 && i < static_cast<int>(t.size()) ? ValueToAxis(t[i]) : -1;
    }
    case TBM_GETPTICS: {
        auto t = Ticks();
        // The caller gets a pointer into this buffer, so it has to be a member; the next
        // TBM_GETPTICS overwrites or moves the contents.
        tickBuffer_.assign(t.begin(), t.end());
        return tickBuffer_.empty() ? 0 : reinterpret_cast<LRESULT>(tickBuffer_.data());
    }
    case TBM_SETPAGESIZE: {
        int old = page_;
        page_ = static_cast<int>(lParam);
        pageSet_ = true;
        return old;
    }
    case TBM_GETPAGESIZE: return page_;
    case TBM_SETLINESIZE: {
        int old = line_;
        line_ = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE: return line_;
    case TBM_SETSEL:
        // The packed ends are signed words here, so a selection can start below zero.
        selStart_ = static_cast<short>(LOWORD(lParam));
        selEnd_ = static_cast<short>(HIWORD(lParam));
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_SETSELSTART:
        selStart_ = static_cast<int>(lParam);
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_SETSELEND:
        selEnd_ = static_cast<int>(lParam);
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_GETSELSTART: return selStart_;
    case TBM_GETSELEND: return selEnd_;
    case TBM_CLEARSEL:
        selStart_ = selEnd_ = 0;
        if (wParam)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TBM_GETTHUMBRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            *r = ThumbRect();
        return 0;
    case TBM_GETCHANNELRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            *r = ChannelRect();
        return 0;
    case TBM_SETTHUMBLENGTH:
        thumbLength_ = std::max(1, static_cast<int>(wParam));
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    // Reports the length in use, which differs from the one set when TBS_FIXEDLENGTH is off.
    case TBM_GETTHUMBLENGTH: return ThumbAcross();
    case TBM_SETTOOLTIPS: tooltips_ = reinterpret_cast<HWND>(wParam); return 0;
    case TBM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(tooltips_);
    case TBM_SETTIPSIDE: return TBTS_TOP;
    // The buddy is placed once, at this message; moving the bar later does not move it. A null
    // lParam just clears the slot, and the previous window is returned.
    case TBM_SETBUDDY: {
        // The buddy sits before (wParam TRUE) or after the bar, centred across it.
        int side = wParam ? 0 : 1;
        HWND old = buddies_[side];
        buddies_[side] = reinterpret_cast<HWND>(lParam);
        if (HWND b = buddies_[side]) {
            HWND parent = GetParent(hwnd_);
            RECT me, br;
            GetWindowRect(hwnd_, &me);
            GetWindowRect(b, &br);
            // SetWindowPos takes a child's position in its parent's client coordinates, so the
            // bar's screen rectangle is converted. The buddy's own needs no conversion, as only
            // its size is used.
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&me), 2);
            int x, y;
            if (Vertical()) {
                x = me.left + (Width(me) - Width(br)) / 2;
                y = side == 0 ? me.top - Height(br) : me.bottom;
            } else {
                x = side == 0 ? me.left - Width(br) : me.right;
                y = me.top + (Height(me) - Height(br)) / 2;
            }
            SetWindowPos(b, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return reinterpret_cast<LRESULT>(old);
    }
    case TBM_GETBUDDY: return reinterpret_cast<LRESULT>(buddies_[wParam ? 0 : 1]);

    // Without this a dialog would use the arrow keys to move the focus between controls.
    case WM_GETDLGCODE: return kDlgcWantArrows;
    // The focus rectangle and the look of the thumb depend on these states.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd_, nullptr, TRUE); return 0;
    case WM_SETFONT: font_ = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_KEYDOWN: {
        // -1 marks a key that is not handled; 0 would not do, as it is TB_LINEUP.
        int code = -1, target = pos_;
        switch (wParam) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP, target = pos_ - line_; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN, target = pos_ + line_; break;
        case VK_PRIOR: code = TB_PAGEUP, target = pos_ - page_; break;
        case VK_NEXT: code = TB_PAGEDOWN, target = pos_ + page_; break;
        case VK_HOME: code = TB_TOP, target = min_; break;
        case VK_END: code = TB_BOTTOM, target = max_; break;
        }
        if (code < 0)
            return DefControlProc(hwnd_, msg, wParam, lParam);
        // The target may lie outside the range, as SetPos clamps it. The parent is notified even
        // if the thumb was already at the end.
        SetPos(target);
        Notify(code);
        return 0;
    }
    // These keys must match the ones in WM_KEYDOWN. A held key repeats its key-down, but ends with
    // a single TB_ENDTRACK.
    case WM_KEYUP:
        switch (wParam) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END: Notify(TB_ENDTRACK); return 0;
        }
        return DefControlProc(hwnd_, msg, wParam, lParam);
    // A double click counts as another press, so quick clicks in the channel each move a page.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != hwnd_)
            SetFocus(hwnd_);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int along = Vertical() ? p.y : p.x;
        RECT thumb = ThumbRect();
        // Keeps moves and the button release coming here when the mouse leaves the bar.
        SetCapture(hwnd_);
        if (PtInRect(&thumb, p) && !(Style() & TBS_NOTHUMB)) {
            mode_ = Mode::Drag;
            // Grabbing at 66 a thumb centred at 63 stores 3; a move to 76 then places the centre
            // by 73.
            dragOffset_ = along - ValueToAxis(pos_);
            InvalidateRect(hwnd_, nullptr, TRUE);
        } else {
            mode_ = Mode::Page;
            pageTarget_ = along;
            // Must be cleared before PageStep, which takes the new direction from its first step.
            pageDir_ = 0;
            PageStep();
            // The first step has just been made; holding the button repeats it after the longer
            // delay, then at the faster rate.
            SetTimer(hwnd_, kTrackRepeatTimer, kTrackRepeatDelay, nullptr);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (mode_ == Mode::Drag) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            int along = (Vertical() ? p.y : p.x) - dragOffset_;
            // Several pixels can map to one value, so the parent is told only when the value
            // changes.
            if (SetPos(AxisToValue(along)))
                Notify(TB_THUMBTRACK);
        } else if (mode_ == Mode::Page) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Only the target moves here; the timer makes the steps.
            pageTarget_ = Vertical() ? p.y : p.x;
        }
        return 0;
    case WM_TIMER:
        if (wParam == kTrackRepeatTimer) {
            // A timer message already queued can still arrive after KillTimer, so the mode is
            // checked before stepping.
            if (mode_ != Mode::Page) {
                KillTimer(hwnd_, kTrackRepeatTimer);
                return 0;
            }
            // Setting the same timer id replaces the 400 ms delay with 100 ms. It is done before
            // PageStep, so that if the parent's handler ends the tracking, the timer it stopped is
            // not started again.
            SetTimer(hwnd_, kTrackRepeatTimer, kTrackRepeatRate, nullptr);
            PageStep();
            return 0;
        }
        return DefControlProc(hwnd_, msg, wParam, lParam);
    case WM_LBUTTONUP:
        if (mode_ == Mode::None)
            return 0;
        // A drag reports its final position before the end of tracking.
        if (mode_ == Mode::Drag)
            Notify(TB_THUMBPOSITION);
        KillTimer(hwnd_, kTrackRepeatTimer);
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case would
        // otherwise send a second TB_ENDTRACK.
        mode_ = Mode::None;
        Notify(TB_ENDTRACK);
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so tracking ends without a button release. The thumb
        // stays where it was, and no TB_THUMBPOSITION is sent.
        if (mode_ != Mode::None && reinterpret_cast<HWND>(lParam) != hwnd_) {
            KillTimer(hwnd_, kTrackRepeatTimer);
            mode_ = Mode::None;
            Notify(TB_ENDTRACK);
            InvalidateRect(hwnd_, nullptr, TRUE);
        }
        return 0;
    case WM_ERASEBKGND: {
        // The parent picks the background, as for a static control.
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT c;
        GetClientRect(hwnd_, &c);
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
            GetParent(hwnd_), WM_CTLCOLORSTATIC, wParam, reinterpret_cast<LPARAM>(hwnd_)));
        if (brush)
            FillRect(dc, &c, brush);
        else
            FillSys(dc, c, COLOR_BTNFACE);
        // Nonzero tells the system that the background has been erased.
        return 1;
    }
    // Paint draws only through the DC it is given, so it serves both messages.
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); });
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

}  // namespace

// The window procedure, and the only function here outside the unnamed namespace.
LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<Trackbar, &Trackbar::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc
