// The progress bar: a position inside a range shown as a row of blocks (or one smooth bar) in the
// highlight colour. Other threads move it with SendMessage; the window manager brings each
// message to the thread that owns the window.
#include "Common.h"

namespace plat::cc {
namespace {

class Progress {
public:
    Progress(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {}
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    int Clamp(int v) const { return std::clamp(v, std::min(low_, high_), std::max(low_, high_)); }
    int SetPos(int pos);
    void Paint(HDC dc);
    bool Vertical() const { return (GetWindowLongA(hwnd_, GWL_STYLE) & PBS_VERTICAL) != 0; }

    HWND hwnd_;
    int low_ = 0, high_ = 100, pos_ = 0, step_ = 10;
    COLORREF bar_ = CLR_DEFAULT, bk_ = CLR_DEFAULT;
    HFONT font_ = nullptr;
};

int Progress::SetPos(int pos) {
    int old = pos_;
    pos_ = Clamp(pos);
    if (pos_ != old)
        InvalidateRect(hwnd_, nullptr, FALSE);
    return old;
}

void Progress::Paint(HDC dc) {
    RECT r;
    GetClientRect(hwnd_, &r);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if (bk_ == CLR_DEFAULT)
        FillSys(dc, r, COLOR_BTNFACE);
    else
        FillColor(dc, r, bk_);
    // One pixel of background around the bar.
    InflateRect(&r, -1, -1);
    bool vertical = Vertical();
    int length = vertical ? Height(r) : Width(r);
    int range = high_ - low_;
    if (length <= 0 || range <= 0)
        return;
    int filled = static_cast<int>(static_cast<int64_t>(pos_ - low_) * length / range);
    COLORREF color = bar_ == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : bar_;
    auto part = [&](int from, int to) {
        to = std::min(to, length);
        if (to <= from)
            return;
        RECT b = vertical ? RECT{r.left, r.bottom - to, r.right, r.bottom - from}
                          : RECT{r.left + from, r.top, r.left + to, r.bottom};
        FillColor(dc, b, color);
    };
    if (GetWindowLongA(hwnd_, GWL_STYLE) & PBS_SMOOTH) {
        part(0, filled);
        return;
    }
    // Blocks two thirds as long as the bar is thick, two pixels apart; a block shows as soon as
    // the position reaches into it.
    int thick = vertical ? Width(r) : Height(r);
    int block = std::max(1, thick * 2 / 3);
    for (int at = 0; at < filled; at += block + 2)
        part(at, at + block);
}

LRESULT Progress::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case PBM_SETRANGE: {
        LRESULT old = MAKELONG(low_, high_);
        low_ = LOWORD(lParam);
        high_ = HIWORD(lParam);
        pos_ = Clamp(pos_);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32: {
        LRESULT old = MAKELONG(low_, high_);
        low_ = static_cast<int>(wParam);
        high_ = static_cast<int>(lParam);
        pos_ = Clamp(pos_);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE:
        if (auto* r = reinterpret_cast<PBRANGE*>(lParam)) {
            r->iLow = low_;
            r->iHigh = high_;
        }
        return wParam ? low_ : high_;
    case PBM_SETPOS: return SetPos(static_cast<int>(wParam));
    case PBM_DELTAPOS: return SetPos(pos_ + static_cast<int>(wParam));
    case PBM_GETPOS: return pos_;
    case PBM_SETSTEP: {
        int old = step_;
        step_ = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end the bar starts over from the other end.
        int old = pos_;
        int next = pos_ + step_;
        int range = high_ - low_;
        if (range <= 0)
            next = low_;
        else if (next > high_)
            next = low_ + (next - high_) % range;
        else if (next < low_)
            next = high_ - (low_ - next) % range;
        SetPos(next);
        return old;
    }
    case PBM_SETBARCOLOR: {
        COLORREF old = bar_;
        bar_ = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }
    case PBM_SETBKCOLOR: {
        COLORREF old = bk_;
        bk_ = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }
    case WM_SETFONT: font_ = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_ERASEBKGND: return 1;  // the paint covers everything
    case WM_PRINTCLIENT:
    case WM_PAINT: return PaintMessage(hwnd_, msg, wParam, [this](HDC dc) { Paint(dc); });
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<Progress, &Progress::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc
