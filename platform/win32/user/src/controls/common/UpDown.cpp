// The up-down control: two arrow buttons that step a position inside a range, with auto-repeat
// on the platform clock that speeds up by the acceleration table, an optional buddy window that
// shows the position as text (UDS_SETBUDDYINT) and whose arrow keys step it (UDS_ARROWKEYS).
//
// The up arrow (the right one with UDS_HORZ) moves towards the upper end of the range, whichever
// way round the range is. A step asks the parent first with UDN_DELTAPOS; then the parent hears
// WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and the new position, and
// SB_ENDSCROLL when the button or key is let go. A step that would not move the position (at the
// end of a range without UDS_WRAP) asks nothing and tells nothing.
#include <cstdio>

#include "Common.h"

namespace plat::cc {
namespace {

// Any other timer id in WM_TIMER goes on to the default handling.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatDelay = 400;  // before the first repeat
constexpr UINT kRepeatRate = 100;   // between repeats

// Window properties kept on the buddy. The first holds the up-down window that gets its arrow
// keys; the second holds the procedure BuddyProc replaced, and its presence also marks the buddy
// as already subclassed.
const char kBuddyOwner[] = "plat.updown.owner";
const char kBuddyProc[] = "plat.updown.proc";
// Private messages from the buddy's subclass.
constexpr UINT kBuddyKey = WM_USER + 0x7F00;

// Declared ahead because SetBuddy installs it, while its body needs the messages defined above.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// State of one up-down window. With UDS_SETBUDDYINT the buddy's text can be edited by hand, so
// pos_ is a cached value that Step and the position queries refresh through ReadBuddy before using
// it.
class UpDown {
public:
    UpDown(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) {
        // Pairs of seconds held and step size: a press steps by 1 at first, by 5 after two full
        // seconds and by 20 after five.
        accels_ = {{0, 1}, {2, 5}, {5, 20}};
    }
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // Read from the window on each use, so a style changed later takes effect without any message
    // to this class.
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    bool Horizontal() const { return (Style() & UDS_HORZ) != 0; }
    // Clamping and range checks go through Lo and Hi because lower_ may be the larger number.
    int Lo() const { return std::min(lower_, upper_); }
    int Hi() const { return std::max(lower_, upper_); }
    // Reads the position back from the buddy's text; false when the text is not a number.
    bool ReadBuddy();
    void WriteBuddy();
    std::string Format(int v) const;
    void SetBuddy(HWND buddy);
    void Align();
    // One step of the given direction (+1 towards the upper end); inc is the step size.
    void Step(int direction, int inc);
    int CurrentIncrement() const;
    void Notify(int code);
    RECT ButtonRect(int which) const;  // 0 the decreasing button (down/left), 1 the other
    int ButtonAt(POINT p) const;
    void Paint(HDC dc);

    HWND hwnd_;
    // The starting range is reversed: with lower_ 100 and upper_ 0 the up arrow makes the number
    // smaller, until a range is set.
    int lower_ = 100, upper_ = 0, pos_ = 0;
    int base_ = 10;
    std::vector<UDACCEL> accels_;
    HWND buddy_ = nullptr;
    // Numbered as in ButtonRect, and -1 when no button is held. The timer and mouse handlers take
    // a value of 0 or more to mean that a press is going on.
    int pressed_ = -1;  // button held with the mouse
    // Whether the pointer is over the held button. While it is false the button is drawn raised
    // and the repeats do not step.
    bool inside_ = false;
    // Tick count at the start of the current mouse press or key run, from which CurrentIncrement
    // works out how long it has lasted.
    DWORD pressTime_ = 0;
    // Set from the first key-down to the key-up, so that the keyboard's own repeats do not restart
    // pressTime_.
    bool keyStepping_ = false;
};

// Hexadecimal is padded to at least four digits, so 255 gives 0x00FF; a negative value shows its
// 32-bit pattern, so -1 gives 0xFFFFFFFF.
std::string UpDown::Format(int v) const {
    char buf[32];
    if (base_ == 16) {
        std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%d", v);
    std::string s = buf;
    if (Style() & UDS_NOTHOUSANDS)
        return s;
    char sep[4] = ",";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, sizeof sep);
    size_t digitsStart = (s[0] == '-') ? 1 : 0;
    // Separators go in from the right so that earlier insertions do not shift the later places:
    // 1234567 becomes 1234,567 and then 1,234,567. Stopping short of digitsStart keeps -123456
    // from turning into -,123,456.
    for (int i = static_cast<int>(s.size()) - 3; i > static_cast<int>(digitsStart); i -= 3)
        s.insert(static_cast<size_t>(i), sep);
    return s;
}

// Without a buddy that shows the number there is nothing to read, so pos_ stands and the answer is
// true. When the answer is false, pos_ keeps its last good value.
bool UpDown::ReadBuddy() {
    if (!buddy_ || !(Style() & UDS_SETBUDDYINT) || !IsWindow(buddy_))
        return true;
    char text[64] = "";
    GetWindowTextA(buddy_, text, sizeof text);
    std::string digits;
    char sep[4] = ",";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, sep, sizeof sep);
    // Undoes the grouping that Format puts in, so 1,234 is read as 1234. Any other character is
    // kept and left for strtol to judge.
    for (const char* p = text; *p; ++p) {
        if (*p == sep[0] || *p == ' ')
            continue;
        digits += *p;
    }
    if (digits.empty())
        return false;
    char* end = nullptr;
    // Base 16 lets strtol accept the 0x prefix that Format writes.
    long v = std::strtol(digits.c_str(), &end, base_ == 16 ? 16 : 10);
    // A character left over, as in 12a, makes the text invalid, and a number outside the range is
    // refused rather than clamped.
    if (!end || *end || v < Lo() || v > Hi())
        return false;
    pos_ = static_cast<int>(v);
    return true;
}

void UpDown::WriteBuddy() {
    // The buddy can be destroyed on its own, so the stored handle is checked before it is used.
    if (buddy_ && (Style() & UDS_SETBUDDYINT) && IsWindow(buddy_))
        SetWindowTextA(buddy_, Format(pos_).c_str());
}

void UpDown::Align() {
    DWORD style = Style();
    if (!buddy_ || !(style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)))
        return;
    HWND parent = GetParent(hwnd_);
    RECT b, me;
    GetWindowRect(buddy_, &b);
    GetWindowRect(hwnd_, &me);
    // SetWindowPos wants a child's place in its parent's client coordinates, but GetWindowRect
    // answers in screen ones. The rectangle is mapped as two points; the control's own needs no
    // mapping, as just its width is used.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
    int w = Width(me);
    // The buddy gives up the width of the arrows on the aligned side.
    if (style & UDS_ALIGNRIGHT) {
        // A buddy from 10 to 110 with arrows 16 wide shrinks to 84, and the arrows go to 94. The
        // maximum keeps the width from going negative when the buddy is narrower than the arrows.
        SetWindowPos(buddy_, nullptr, b.left, b.top, std::max(0, Width(b) - w), Height(b),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd_, nullptr, b.right - w, b.top, w, Height(b),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(buddy_, nullptr, b.left + w, b.top, std::max(0, Width(b) - w), Height(b),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd_, nullptr, b.left, b.top, w, Height(b), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void UpDown::SetBuddy(HWND buddy) {
    // The property is removed only while it still names this window, since another up-down may
    // have claimed the same buddy since.
    if (buddy_ && IsWindow(buddy_) && GetPropA(buddy_, kBuddyOwner) == hwnd_)
        RemovePropA(buddy_, kBuddyOwner);  // the subclass stays and passes everything on
    buddy_ = buddy && IsWindow(buddy) ? buddy : nullptr;
    if (!buddy_)
        return;
    if (Style() & UDS_ARROWKEYS) {
        SetPropA(buddy_, kBuddyOwner, hwnd_);
        // A buddy is subclassed once. Doing it again would store BuddyProc as its own predecessor,
        // and it would then call itself without end.
        if (!GetPropA(buddy_, kBuddyProc)) {
            auto old = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(buddy_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc)));
            SetPropA(buddy_, kBuddyProc, reinterpret_cast<HANDLE>(old));
        }
    }
    Align();
}

int UpDown::CurrentIncrement() const {
    // Unsigned subtraction stays right when the tick count wraps round to zero.
    DWORD held = (GetTickCount() - pressTime_) / 1000;
    int inc = 1;
    // The last matching entry wins, so the table has to be in ascending order of seconds. Held for
    // 3400 ms counts as 3: the entries for 0 and 2 match, the one for 5 does not, and the step is
    // 5. With no match it is 1.
    for (const UDACCEL& a : accels_)
        if (a.nSec <= held)
            inc = static_cast<int>(a.nInc);
    return inc;
}

void UpDown::Notify(int code) {
    SendMessageA(GetParent(hwnd_), Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(code, code == SB_THUMBPOSITION ? pos_ : 0),
                 reinterpret_cast<LPARAM>(hwnd_));
}

void UpDown::Step(int direction, int inc) {
    // Picks up a number typed into the buddy, so the step starts from what the user sees. If the
    // text cannot be read, the step starts from the last good position.
    ReadBuddy();
    // Turns "towards the upper end" into a sign. With lower_ 100 and upper_ 0 it is -1, so the up
    // arrow with a step of 5 moves 50 to 45.
    int sign = upper_ >= lower_ ? 1 : -1;
    int delta = direction * sign * inc;
    int target = pos_ + delta;
    // Wrapping lands exactly on the other end and drops the excess: in 0 to 100, 98 plus 5 gives
    // 0. Without UDS_WRAP it gives 100.
    if (target > Hi() || target < Lo()) {
        if (Style() & UDS_WRAP)
            target = target > Hi() ? Lo() : Hi();
        else
            target = std::clamp(target, Lo(), Hi());
    }
    if (target == pos_)
        return;
    NMUPDOWN nm{};
    nm.iPos = pos_;
    // The parent is told the real move, after clamping or wrapping: 2 for 98 to 100, not the step
    // of 5.
    nm.iDelta = target - pos_;
    // A nonzero answer cancels the step, and neither pos_ nor the buddy has been touched yet.
    if (NotifyParent(hwnd_, UDN_DELTAPOS, &nm.hdr))
        return;
    // The position and the buddy's text are updated before the parent hears of it, so a handler
    // that queries either finds the new value.
    pos_ = target;
    WriteBuddy();
    Notify(SB_THUMBPOSITION);
}

// The halves share the edge at mid without overlapping, because right and bottom edges are
// exclusive. An odd pixel goes to the second half: at a height of 21 the up button gets 10 rows
// and the down button 11.
RECT UpDown::ButtonRect(int which) const {
    RECT c;
    GetClientRect(hwnd_, &c);
    if (Horizontal()) {
        int mid = c.left + Width(c) / 2;
        return which == 0 ? RECT{c.left, c.top, mid, c.bottom} : RECT{mid, c.top, c.right, c.bottom};
    }
    int mid = c.top + Height(c) / 2;
    return which == 1 ? RECT{c.left, c.top, c.right, mid} : RECT{c.left, mid, c.right, c.bottom};
}

int UpDown::ButtonAt(POINT p) const {
    for (int i = 0; i < 2; ++i) {
        RECT r = ButtonRect(i);
        if (PtInRect(&r, p))
            return i;
    }
    return -1;
}

void UpDown::Paint(HDC dc) {
    bool enabled = IsWindowEnabled(hwnd_);
    for (int i = 0; i < 2; ++i) {
        RECT r = ButtonRect(i);
        UINT kind = Horizontal() ? (i == 1 ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                                 : (i == 1 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        UINT state = kind;
        if (!enabled)
            state |= DFCS_INACTIVE;
        // Dragging off the held button shows it raised again although the press goes on.
        if (pressed_ == i && inside_)
            state |= DFCS_PUSHED;
        DrawFrameControl(dc, &r, DFC_SCROLL, state);
    }
}

LRESULT UpDown::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        // The buddy is the previous sibling in z-order, so it has to exist before the up-down is
        // created.
        if (Style() & UDS_AUTOBUDDY)
            SetBuddy(GetWindow(hwnd_, GW_HWNDPREV));
        return 0;
    case UDM_SETRANGE:
        // The low word is the upper end and the high word the lower. The casts to short keep the
        // sign, so 0xFFFF means -1.
        upper_ = static_cast<short>(LOWORD(lParam));
        lower_ = static_cast<short>(HIWORD(lParam));
        return 0;
    case UDM_GETRANGE: return MAKELONG(upper_, lower_);
    case UDM_SETRANGE32:
        // Here wParam is the lower end and lParam the upper, the reverse of the word order in
        // UDM_SETRANGE.
        lower_ = static_cast<int>(wParam);
        upper_ = static_cast<int>(lParam);
        return 0;
    case UDM_GETRANGE32:
        if (auto* lo = reinterpret_cast<int*>(wParam))
            *lo = lower_;
        if (auto* hi = reinterpret_cast<int*>(lParam))
            *hi = upper_;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = pos_;
        int v = msg == UDM_SETPOS ? static_cast<short>(LOWORD(lParam)) : static_cast<int>(lParam);
        // The value is clamped to the range as it stands now, so the range should be set first.
        // The parent is not notified of a position set this way.
        pos_ = std::clamp(v, Lo(), Hi());
        WriteBuddy();
        return old;
    }
    case UDM_GETPOS: {
        bool ok = ReadBuddy();
        // The high word is 1 when the buddy's text was not a valid position; the low word then
        // holds the last good one.
        return MAKELONG(pos_, ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
        bool ok = ReadBuddy();
        if (auto* err = reinterpret_cast<BOOL*>(lParam))
            *err = ok ? FALSE : TRUE;
        return pos_;
    }
    case UDM_SETBUDDY: {
        HWND old = buddy_;
        SetBuddy(reinterpret_cast<HWND>(wParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(buddy_);
    case UDM_SETACCEL: {
        auto* a = reinterpret_cast<const UDACCEL*>(lParam);
        if (!a || wParam == 0)
            return FALSE;
        // The table is copied, so the caller may free its own afterwards.
        accels_.assign(a, a + wParam);
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* out = reinterpret_cast<UDACCEL*>(lParam);
        // Copies no more than the caller has room for, but the answer is the full count, so a call
        // with a null pointer asks for the size.
        for (size_t i = 0; out && i < accels_.size() && i < wParam; ++i)
            out[i] = accels_[i];
        return static_cast<LRESULT>(accels_.size());
    }
    case UDM_SETBASE: {
        if (wParam != 10 && wParam != 16)
            return 0;
        int old = base_;
        base_ = static_cast<int>(wParam);
        // Rewrites the buddy's text in the new base, because ReadBuddy would otherwise parse the
        // old text by the new rules.
        WriteBuddy();
        return old;
    }
    case UDM_GETBASE: return base_;

    case kBuddyKey:
        // From the buddy: wParam the key, lParam 1 down, 0 up.
        if (lParam) {
            // The time is taken on the first key-down of a run, so a held key speeds up through
            // the same table as a held button.
            if (!keyStepping_)
                pressTime_ = GetTickCount();
            keyStepping_ = true;
            int dir = (wParam == VK_UP || wParam == VK_RIGHT) ? 1 : -1;
            Step(dir, CurrentIncrement());
        } else if (keyStepping_) {
            keyStepping_ = false;
            Notify(SB_ENDSCROLL);
        }
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // With the focus on the up-down itself both pairs of arrow keys step, whereas BuddyProc
        // takes just the pair along the arrows.
        if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT)
            return Handle(kBuddyKey, wParam, msg == WM_KEYDOWN);
        return DefControlProc(hwnd_, msg, wParam, lParam);

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled(hwnd_))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        pressed_ = ButtonAt(p);
        if (pressed_ < 0)
            return 0;
        inside_ = true;
        // Capture brings the mouse moves and the button release here even when the pointer has
        // left the window.
        SetCapture(hwnd_);
        if (buddy_ && IsWindow(buddy_) && GetFocus() != buddy_)
            SetFocus(buddy_);
        // Set before the first Step, so that it uses the increment for a hold of zero seconds.
        pressTime_ = GetTickCount();
        InvalidateRect(hwnd_, nullptr, FALSE);
        Step(pressed_ == 1 ? 1 : -1, CurrentIncrement());
        SetTimer(hwnd_, kRepeatTimer, kRepeatDelay, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (pressed_ >= 0) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Compared with the held button and not with either one, so sliding on to the other
            // arrow pauses the repeat instead of reversing it.
            bool in = ButtonAt(p) == pressed_;
            if (in != inside_) {
                inside_ = in;
                InvalidateRect(hwnd_, nullptr, FALSE);
            }
        }
        return 0;
    case WM_TIMER:
        if (wParam != kRepeatTimer)
            return DefControlProc(hwnd_, msg, wParam, lParam);
        // The parent can end the press while Step is notifying it, before WM_LBUTTONDOWN starts
        // the timer. Such a leftover timer is stopped here.
        if (pressed_ < 0) {
            KillTimer(hwnd_, kRepeatTimer);
            return 0;
        }
        // Setting a timer under the same id replaces it, which changes the first wait of 400 ms to
        // 100 ms. It runs on while the pointer is outside, so stepping resumes on return.
        SetTimer(hwnd_, kRepeatTimer, kRepeatRate, nullptr);
        if (inside_)
            Step(pressed_ == 1 ? 1 : -1, CurrentIncrement());
        return 0;
    case WM_LBUTTONUP:
        if (pressed_ < 0)
            return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler would
        // otherwise send a second SB_ENDSCROLL.
        pressed_ = -1;
        KillTimer(hwnd_, kRepeatTimer);
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        InvalidateRect(hwnd_, nullptr, FALSE);
        Notify(SB_ENDSCROLL);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so no button release will come, and the press ends here
        // with the same notification.
        if (pressed_ >= 0 && reinterpret_cast<HWND>(lParam) != hwnd_) {
            pressed_ = -1;
            KillTimer(hwnd_, kRepeatTimer);
            InvalidateRect(hwnd_, nullptr, FALSE);
            Notify(SB_ENDSCROLL);
        }
        return 0;
    case WM_ENABLE: InvalidateRect(hwnd_, nullptr, FALSE); return 0;
    case WM_NCDESTROY:
        // Stops the buddy from sending keys to a window that no longer exists.
        if (buddy_ && IsWindow(buddy_) && GetPropA(buddy_, kBuddyOwner) == hwnd_)
            RemovePropA(buddy_, kBuddyOwner);
        return DefControlProc(hwnd_, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_PAINT:
        if (wParam) {
            Paint(reinterpret_cast<HDC>(wParam));
        } else {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd_, &ps);
            Paint(dc);
            EndPaint(hwnd_, &ps);
        }
        return 0;
    }
    return DefControlProc(hwnd_, msg, wParam, lParam);
}

// The buddy's subclass: its arrow keys step the up-down that owns it; everything else, and
// everything once no up-down owns it any more, goes to its own procedure.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Both properties are read first, because WM_NCDESTROY removes them below and the old
    // procedure is still needed for the last call.
    auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kBuddyProc));
    auto owner = static_cast<HWND>(GetPropA(hwnd, kBuddyOwner));
    if (owner && IsWindow(owner)) {
        // The arrow keys across the control's axis stay with the buddy: beside a vertical up-down,
        // left and right still move an edit's caret.
        bool vertical = !(GetWindowLongA(owner, GWL_STYLE) & UDS_HORZ);
        bool arrow = vertical ? (wParam == VK_UP || wParam == VK_DOWN)
                              : (wParam == VK_LEFT || wParam == VK_RIGHT);
        if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && arrow) {
            SendMessageA(owner, kBuddyKey, wParam, msg == WM_KEYDOWN);
            return 0;
        }
        if (msg == WM_GETDLGCODE) {
            // Adds to the buddy's own answer instead of replacing it, so a dialog leaves the arrow
            // keys to the buddy and its other wishes still count.
            LRESULT code = old ? CallWindowProcA(old, hwnd, msg, wParam, lParam) : 0;
            return code | kDlgcWantArrows;
        }
    }
    if (msg == WM_NCDESTROY) {
        RemovePropA(hwnd, kBuddyOwner);
        RemovePropA(hwnd, kBuddyProc);
        // Restored only while BuddyProc is the current procedure; if something subclassed the
        // buddy later, putting the old one back would cut that out.
        if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWL_WNDPROC)) == BuddyProc)
            SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return old ? CallWindowProcA(old, hwnd, msg, wParam, lParam)
               : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<UpDown, &UpDown::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc

HWND WINAPI CreateUpDownControl(DWORD dwStyle, int x, int y, int cx, int cy, HWND hParent, int nID,
                                HINSTANCE hInst, HWND hBuddy, int nUpper, int nLower, int nPos) {
    HWND h = CreateWindowExA(0, UPDOWN_CLASSA, "", dwStyle, x, y, cx, cy, hParent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID)), hInst, nullptr);
    if (!h)
        return nullptr;
    // The order matters: the buddy must be set for UDM_SETPOS to write its text, and the range
    // must come before the position, which would otherwise be clamped to the starting 0 to 100.
    // The range and position go through 16-bit words.
    if (hBuddy)
        SendMessageA(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(hBuddy), 0);
    SendMessageA(h, UDM_SETRANGE, 0, MAKELONG(nUpper, nLower));
    SendMessageA(h, UDM_SETPOS, 0, MAKELONG(nPos, 0));
    return h;
}
