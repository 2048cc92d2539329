// Tool tips: a topmost popup that shows a short text for the tool under the mouse once the mouse
// has rested on it for the initial delay, and goes away after the pop-up delay, when the mouse
// leaves the tool or a button is pressed. The control learns about the mouse from TTM_RELAYEVENT
// or, for TTF_SUBCLASS tools, by subclassing the tool's window. All delays run on window timers,
// so they follow the platform clock (virtual in tests).
//
// The tip is drawn in COLOR_INFOBK with COLOR_INFOTEXT text inside a one-pixel COLOR_WINDOWFRAME
// border, with 3 pixels of padding left and right and 1 above and below (plus TTM_SETMARGIN). It
// appears 20 pixels below the mouse's hot spot, or centred below the tool for TTF_CENTERTIP, kept
// on the screen.
#include <cstring>
#include <map>
#include <mutex>

#include "Common.h"

namespace plat::cc {
namespace {

// Three window timers drive a mouse tip. The show timer is a one-shot that Relay arms and re-arms
// while the mouse moves over a tool; the pop timer limits how long the tip stays up; the watch
// timer polls the cursor every 100 ms while the tip is visible, so it also goes away when the
// mouse leaves without another relayed message. Tracking tips use none of them: Show starts the
// last two only outside tracking mode.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kWatchTimer = 3;
constexpr UINT kWatchRate = 100;
constexpr int kPadX = 3, kPadY = 1;
constexpr int kBelowCursor = 20;

// One registered tool. The pair (hwnd, id) is its identity. The text has three exclusive forms,
// set by StoreInfo: callback asks the tool's window each time, a non-zero resource is loaded from
// hinst on demand, and otherwise text holds the control's own copy.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{0, 0, 0, 0};
    HINSTANCE hinst = nullptr;
    std::string text;
    bool callback = false;
    UINT_PTR resource = 0;  // string id, when the text names a resource
    LPARAM lParam = 0;
    bool Matches(HWND h, UINT_PTR i) const { return hwnd == h && id == i; }
};

// ---- subclassing for TTF_SUBCLASS -----------------------------------------------------------------
const char kSubclassProc[] = "plat.tooltip.proc";

// Guards Subscribers(). The mutex is not recursive, so no code may send a message or change a
// window procedure while holding it: that could re-enter SubclassProc or Subscribe on the same
// thread and deadlock.
std::mutex& SubLock() {
    static auto* m = new std::mutex;
    return *m;
}
// Maps each subclassed window to the tips that want its mouse messages. The map is allocated once
// and never freed, so window procedures that still run during static destruction find it intact.
std::map<HWND, std::vector<HWND>>& Subscribers() {
    static auto* m = new std::map<HWND, std::vector<HWND>>;
    return *m;
}

// The wheel is left out because Relay treats every accepted message that is not a move as a button
// press, and scrolling would then dismiss the tip.
bool IsMouseMessage(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL) ||
           msg == WM_NCMOUSEMOVE;
}

// Stands in front of the tool window's own procedure, passes mouse messages on to the subscribed
// tips and then lets the original procedure handle the message as usual. The tips only observe;
// nothing is swallowed here.
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Read first, because the WM_NCDESTROY branch removes the property and the final call still
    // needs the old procedure.
    auto old = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kSubclassProc));
    if (IsMouseMessage(msg)) {
        // The list is copied under the lock and the messages are sent after it is released. A tip
        // may notify its owner, whose handler can add or delete tools and so come back to
        // Subscribe or Unsubscribe.
        std::vector<HWND> tips;
        {
            std::lock_guard<std::mutex> g(SubLock());
            auto it = Subscribers().find(hwnd);
            if (it != Subscribers().end())
                tips = it->second;
        }
        MSG m{hwnd, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {0, 0}};
        GetCursorPos(&m.pt);
        for (HWND tip : tips)
            if (IsWindow(tip))
                SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    if (msg == WM_NCDESTROY) {
        {
            std::lock_guard<std::mutex> g(SubLock());
            Subscribers().erase(hwnd);
        }
        RemovePropA(hwnd, kSubclassProc);
        // The old procedure is put back only while this one is still the outermost. If someone
        // subclassed later, writing here would cut their procedure out of the chain.
        if (old && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWL_WNDPROC)) == SubclassProc)
            SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return old ? CallWindowProcA(old, hwnd, msg, wParam, lParam)
               : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers a tip for a window's mouse messages. Adding the same pair again has no effect, and one
// subclass serves any number of tips: the property tells whether the window is already hooked.
// Hooking twice would store SubclassProc as its own predecessor and recurse without end.
void Subscribe(HWND window, HWND tip) {
    if (!window || !IsWindow(window))
        return;
    {
        std::lock_guard<std::mutex> g(SubLock());
        auto& list = Subscribers()[window];
        if (std::find(list.begin(), list.end(), tip) == list.end())
            list.push_back(tip);
    }
    if (!GetPropA(window, kSubclassProc)) {
        auto old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
        SetPropA(window, kSubclassProc, reinterpret_cast<HANDLE>(old));
    }
}

// Takes the tip off the window's list. An emptied list stays in the map until the window's
// WM_NCDESTROY erases it, and meanwhile SubclassProc just forwards to the old procedure.
void Unsubscribe(HWND window, HWND tip) {
    std::lock_guard<std::mutex> g(SubLock());
    auto it = Subscribers().find(window);
    if (it == Subscribers().end())
        return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), tip), list.end());
    // The subclass itself stays until the window goes: others may have subclassed after it.
}

// ---- the control ----------------------------------------------------------------------------------
class ToolTip {
public:
    ToolTip(HWND hwnd, const CREATESTRUCTA*) : hwnd_(hwnd) { ResetDelays(); }
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    // Derives all three delays from the double-click time: 500 ms gives 500 to the first tip, 5000
    // until it pops and 100 when moving on from another tip. The constructor calls this, so the
    // values in the field initialisers are replaced at once.
    void ResetDelays() {
        UINT t = GetDoubleClickTime();
        initial_ = t;
        autopop_ = t * 10;
        reshow_ = t / 5;
    }
    int Find(HWND hwnd, UINT_PTR id) const {
        for (size_t i = 0; i < tools_.size(); ++i)
            if (tools_[i].Matches(hwnd, id))
                return static_cast<int>(i);
        return -1;
    }
    // Looks up the tool a caller's structure names, or gives -1 for a null pointer, a structure
    // smaller than the first version, or an unknown pair. The size is checked before any other
    // field is read. Handlers rely on a result of 0 or more to mean that ti may be dereferenced.
    int FindInfo(const TTTOOLINFOA* ti) const {
        return ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE ? Find(ti->hwnd, ti->uId) : -1;
    }
    RECT ToolScreenRect(const Tool& t) const;
    int ToolAt(POINT screen) const;
    void FillInfo(const Tool& t, TTTOOLINFOA* ti, bool withText) const;
    void StoreInfo(Tool& t, const TTTOOLINFOA* ti);
    std::string TextOf(int index);
    void Relay(const MSG* m);
    void Show();
    void Hide();
    SIZE TipSize(const std::string& text) const;
    void Paint(HDC dc);
    // The system colour is looked up on each call and not stored, so a tip left at CLR_DEFAULT
    // follows later changes of the system colours.
    COLORREF Bk() const { return bk_ == CLR_DEFAULT ? GetSysColor(COLOR_INFOBK) : bk_; }
    COLORREF Fg() const { return fg_ == CLR_DEFAULT ? GetSysColor(COLOR_INFOTEXT) : fg_; }
    // Used for both measuring in TipSize and drawing in Paint; the two must agree or the text
    // would not fit its window. Without TTS_NOPREFIX an ampersand is taken as a prefix and dropped
    // without an underline; with it, ampersands show as typed. Any maximum width of 0 or more
    // turns on word wrapping.
    UINT TextFormat() const {
        UINT f = DT_NOPREFIX;
        if (!(Style() & TTS_NOPREFIX))
            f = DT_HIDEPREFIX;
        return f | (maxWidth_ >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
    }
    bool MayShow() const;

    HWND hwnd_;
    // Kept in the order of adding. current_ and trackTool_ are indexes into this vector, so
    // erasing an element has to adjust both, as TTM_DELTOOLA does.
    std::vector<Tool> tools_;
    bool active_ = true;
    int current_ = -1;       // the tool under the mouse
    bool shown_ = false;
    bool suppressed_ = false;  // a click on the current tool: no tip until it is left
    bool tracking_ = false;    // TTM_TRACKACTIVATE
    // Index of the tracked tool, meaningful only while tracking_ is set. Show, Hide and the hit
    // test then use it in place of current_.
    int trackTool_ = -1;
    POINT trackPos_{0, 0};
    // Screen position of the last relayed move that armed the show timer; a repeated move at the
    // same spot does not restart the delay.
    POINT lastPt_{-1, -1};
    // Set by Show and kept after Hide, so WM_GETTEXT still returns the last text shown.
    std::string text_;  // what the tip shows
    UINT initial_ = 500, autopop_ = 5000, reshow_ = 100;
    // Tick count of the last hiding. everPopped_ tells a real value from the initial 0, which
    // would look like a recent pop while the clock is still near zero.
    DWORD poppedAt_ = 0;
    bool everPopped_ = false;
    // Text width in pixels before wrapping, without padding and margins; -1 means a single line of
    // any length.
    int maxWidth_ = -1;
    RECT margin_{0, 0, 0, 0};
    COLORREF bk_ = CLR_DEFAULT, fg_ = CLR_DEFAULT;
    HFONT font_ = nullptr;
};

// Gives the tool's area in screen coordinates. A missing or hidden window yields the empty
// rectangle, which contains no point, so callers need no separate visibility check.
RECT ToolTip::ToolScreenRect(const Tool& t) const {
    RECT r{0, 0, 0, 0};
    if (t.flags & TTF_IDISHWND) {
        HWND w = reinterpret_cast<HWND>(t.id);
        if (IsWindow(w) && IsWindowVisible(w))
            GetWindowRect(w, &r);
        return r;
    }
    if (!IsWindow(t.hwnd) || !IsWindowVisible(t.hwnd))
        return r;
    r = t.rect;
    // A RECT is laid out as two POINTs, so both corners are converted from the client area to the
    // screen in one call.
    MapWindowPoints(t.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Returns the index of the tool at a screen point, or -1. A matching rectangle tool returns at
// once, even after a window tool has become the best candidate, so it wins whatever the order of
// adding. Among window tools the smaller area wins: a 50x20 button (1000) beats the 200x100 panel
// (20000) around it. Equal areas keep the earlier one.
int ToolTip::ToolAt(POINT p) const {
    // Rectangle tools first, then the smallest window tool under the point.
    int best = -1;
    long bestArea = 0;
    for (size_t i = 0; i < tools_.size(); ++i) {
        const Tool& t = tools_[i];
        RECT r = ToolScreenRect(t);
        if (!PtInRect(&r, p))
            continue;
        if (!(t.flags & TTF_IDISHWND)) {
            // Only where the tool's window is the one under the point (not covered).
            HWND under = WindowFromPoint(p);
            // The tip itself also counts as uncovered: otherwise a tip lying over its own tool
            // would make the tool seem to be left.
            if (under == t.hwnd || IsChild(t.hwnd, under) || under == hwnd_)
                return static_cast<int>(i);
            continue;
        }
        long area = static_cast<long>(Width(r)) * Height(r);
        if (best < 0 || area < bestArea)
            best = static_cast<int>(i), bestArea = area;
    }
    return best;
}

// Copies a tool into the caller's structure. cbSize is the caller's and decides whether lParam
// exists. Callback and resource texts come back as their marker values in lpszText; only plain
// text is written through the caller's pointer, and only if that is a real buffer.
void ToolTip::FillInfo(const Tool& t, TTTOOLINFOA* ti, bool withText) const {
    ti->uFlags = t.flags;
    ti->hwnd = t.hwnd;
    ti->uId = t.id;
    ti->rect = t.rect;
    ti->hinst = t.hinst;
    if (ti->cbSize > TTTOOLINFOA_V1_SIZE)
        ti->lParam = t.lParam;
    if (!withText)
        return;
    if (t.callback) {
        ti->lpszText = LPSTR_TEXTCALLBACKA;
    } else if (t.resource) {
        ti->lpszText = MAKEINTRESOURCEA(t.resource);
    } else if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKA && !IS_INTRESOURCE(ti->lpszText)) {
        // The caller's buffer holds 80 characters, as the notification's does.
        CopyOut(t.text, ti->lpszText, 80);
    }
}

// Overwrites every field of the tool, so nothing of an earlier text form survives. The callback
// marker is tested first, since it is a special pointer value that must not be read as a string.
void ToolTip::StoreInfo(Tool& t, const TTTOOLINFOA* ti) {
    t.flags = ti->uFlags;
    t.hwnd = ti->hwnd;
    t.id = ti->uId;
    t.rect = ti->rect;
    t.hinst = ti->hinst;
    t.lParam = ti->cbSize > TTTOOLINFOA_V1_SIZE ? ti->lParam : 0;
    t.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
    t.resource = 0;
    t.text.clear();
    if (!t.callback && ti->lpszText) {
        if (IS_INTRESOURCE(ti->lpszText))
            t.resource = reinterpret_cast<UINT_PTR>(ti->lpszText);
        else
            t.text = ti->lpszText;  // a copy: the caller may free its string at once
    }
}

// Produces the text for a tool whichever form it has. For a callback tool this sends
// TTN_GETDISPINFO to the tool's window, whose handler may change tools_; callers must check their
// index again and drop references to tools taken before the call.
std::string ToolTip::TextOf(int index) {
    Tool& t = tools_[index];
    auto fromResource = [](HINSTANCE hinst, UINT_PTR id) {
        char buf[512] = "";
        LoadStringA(hinst, static_cast<UINT>(id), buf, sizeof buf);
        return std::string(buf);
    };
    if (!t.callback)
        return t.resource ? fromResource(t.hinst, t.resource) : t.text;
    NMTTDISPINFOA di{};
    // The handler has three ways to answer: fill szText, point lpszText at its own string, or put
    // a resource id there together with hinst.
    di.lpszText = di.szText;
    di.hinst = nullptr;
    di.uFlags = t.flags;
    di.lParam = t.lParam;
    // Copied before the send: if the handler adds or deletes tools, t may refer to freed memory,
    // so the check afterwards uses this copy and the id in the header.
    HWND target = t.hwnd;
    di.hdr.hwndFrom = hwnd_;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFOA;
    if (target && IsWindow(target))
        SendMessageA(target, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
    // The tool may be gone now (the handler can change the tools).
    if (index >= static_cast<int>(tools_.size()) || !tools_[index].Matches(target, di.hdr.idFrom))
        return {};
    std::string text;
    if (di.lpszText && IS_INTRESOURCE(di.lpszText)) {
        if (di.hinst)
            text = fromResource(di.hinst, reinterpret_cast<UINT_PTR>(di.lpszText));
    } else if (di.lpszText && di.lpszText != LPSTR_TEXTCALLBACKA) {
        // A handler may fill szText to the last byte without a terminator, so its length is
        // bounded here.
        if (di.lpszText == di.szText)
            text.assign(di.szText, strnlen(di.szText, sizeof di.szText));
        else
            text = di.lpszText;
    }
    // The handler asked for its answer to be kept: the tool becomes a plain text tool and is not
    // asked again.
    if (di.uFlags & TTF_DI_SETITEM) {
        tools_[index].callback = false;
        tools_[index].text = text;
    }
    return text;
}

// Decides whether the show timer may raise a tip for the current tool. Tracking and refreshes call
// Show directly and skip this test.
bool ToolTip::MayShow() const {
    if (!active_ || current_ < 0)
        return false;
    if (Style() & TTS_ALWAYSTIP)
        return true;
    // Otherwise only while the tool's window belongs to the active window.
    HWND active = GetActiveWindow();
    if (!active)
        return false;
    HWND root = GetAncestor(tools_[current_].hwnd, GA_ROOT);
    // Climbs from the tool's top-level window through its owners, so a tool in a floating window
    // owned by the active window qualifies too.
    for (HWND w = root; w; w = GetWindow(w, GW_OWNER))
        if (w == active)
            return true;
    return false;
}

// Measures the whole window for a text. The 1 is the border: text of 60x13 with no margins gives
// 60 + 2 * 4 = 68 by 13 + 2 * 2 = 17. Paint insets by the same amounts, so the two must change
// together.
SIZE ToolTip::TipSize(const std::string& text) const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrDefault(font_));
    // A maximum width of 0 is raised to 1 to give DrawText a usable rectangle. In single-line mode
    // DT_CALCRECT sets the width from the text itself.
    RECT r{0, 0, maxWidth_ >= 0 ? std::max(1, maxWidth_) : 4096, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, TextFormat() | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{Width(r) + 2 * (1 + kPadX) + margin_.left + margin_.right,
                Height(r) + 2 * (1 + kPadY) + margin_.top + margin_.bottom};
}

// Fetches the text, sizes and places the window, notifies the owner and makes the tip visible.
// Calling it for a tip already up refreshes it in place: the text is fetched again, TTN_SHOW is
// sent again and the pop timer starts over.
void ToolTip::Show() {
    KillTimer(hwnd_, kShowTimer);
    int index = tracking_ ? trackTool_ : current_;
    if (index < 0 || index >= static_cast<int>(tools_.size()))
        return;
    std::string text = TextOf(index);
    // TextOf may have run a handler that deleted tools, so the index is checked again before it is
    // used.
    if (index >= static_cast<int>(tools_.size()))
        return;
    if (text.empty())
        return;  // no text, no tip
    text_ = text;
    const Tool& t = tools_[index];
    SIZE size = TipSize(text_);
    POINT at;
    if (tracking_) {
        at = trackPos_;
        if (!(t.flags & TTF_ABSOLUTE))
            at.y += kBelowCursor;
    } else if (t.flags & TTF_CENTERTIP) {
        RECT r = ToolScreenRect(t);
        at = POINT{r.left + (Width(r) - size.cx) / 2, r.bottom + 2};
    } else {
        GetCursorPos(&at);
        at.y += kBelowCursor;
    }
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // On a 1024-pixel screen a tip 68 wide starts at 956 at most. The inner max keeps the upper
    // bound at 0 for a tip wider than the screen, as clamp needs its bounds in order.
    at.x = std::clamp<int>(at.x, 0, std::max(0, sw - size.cx));
    // A tip that would pass the bottom edge flips above the mouse. With the hot spot at 740, at.y
    // is 760; a height of 17 ends at 777 on a 768-pixel screen, so the tip moves to 760 - 17 - 20
    // - 4 = 719 and ends 4 pixels above the hot spot.
    if (at.y + size.cy > sh)
        at.y = std::max(0, at.y - size.cy - kBelowCursor - 4);
    // Moves and sizes without showing, so the owner's TTN_SHOW handler sees the final geometry and
    // can still change it before the tip appears.
    SetWindowPos(hwnd_, HWND_TOPMOST, at.x, at.y, size.cx, size.cy,
                 SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    // The owner of the tool may place the tip itself (answering non-zero).
    NMHDR nm{};
    nm.hwndFrom = hwnd_;
    nm.idFrom = t.id;
    nm.code = TTN_SHOW;
    if (t.hwnd && IsWindow(t.hwnd))
        SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
    // Shows the tip where it now stands. SWP_NOMOVE and SWP_NOSIZE keep any placement the handler
    // made, and SWP_NOACTIVATE leaves the focus with the user's window.
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hwnd_, nullptr, TRUE);
    shown_ = true;
    if (!tracking_) {
        SetTimer(hwnd_, kPopTimer, autopop_, nullptr);
        SetTimer(hwnd_, kWatchTimer, kWatchRate, nullptr);
    }
}

// Stops the timers and takes the tip down. The timers go even when nothing is shown, which cancels
// a tip still waiting for its delay. TTN_POP goes to the tool in current_ or trackTool_, so
// callers must call this before they change those fields or tracking_.
void ToolTip::Hide() {
    KillTimer(hwnd_, kShowTimer);
    KillTimer(hwnd_, kPopTimer);
    KillTimer(hwnd_, kWatchTimer);
    if (!shown_)
        return;
    // Cleared before the notification, so a handler that causes another Hide returns early and
    // TTN_POP is not sent twice.
    shown_ = false;
    ShowWindow(hwnd_, SW_HIDE);
    poppedAt_ = GetTickCount();
    everPopped_ = true;
    int index = tracking_ ? trackTool_ : current_;
    if (index >= 0 && index < static_cast<int>(tools_.size())) {
        const Tool& t = tools_[index];
        NMHDR nm{};
        nm.hwndFrom = hwnd_;
        nm.idFrom = t.id;
        nm.code = TTN_POP;
        if (t.hwnd && IsWindow(t.hwnd))
            SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
    }
}

// The state machine behind mouse tips. Entering a tool arms the show timer, moving within it
// re-arms the timer, leaving it hides the tip, and a button hides and suppresses it. Showing
// itself is left to the timer. While tracking, mouse messages have no effect.
void ToolTip::Relay(const MSG* m) {
    if (!m || !active_ || tracking_ || !IsMouseMessage(m->message))
        return;
    POINT p;
    // Non-client messages already carry screen coordinates; client messages have to be converted
    // from the window they were sent to.
    if (m->message == WM_NCMOUSEMOVE) {
        p = POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
    } else {
        p = POINT{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        if (m->hwnd)
            ClientToScreen(m->hwnd, &p);
    }
    int tool = ToolAt(p);
    if (m->message != WM_MOUSEMOVE && m->message != WM_NCMOUSEMOVE) {
        // A button: the tip goes and stays away until the mouse leaves the tool.
        Hide();
        current_ = tool;
        suppressed_ = tool >= 0;
        return;
    }
    if (tool != current_) {
        // Saved before Hide clears shown_, as the choice of delay below depends on it.
        bool wasShown = shown_;
        Hide();
        current_ = tool;
        suppressed_ = false;
        lastPt_ = p;
        if (tool >= 0) {
            // Moving from one tip straight to another tool shows the next one quickly.
            bool quick = wasShown || (everPopped_ && GetTickCount() - poppedAt_ < reshow_);
            SetTimer(hwnd_, kShowTimer, quick ? reshow_ : initial_, nullptr);
        }
        return;
    }
    if (tool < 0 || shown_ || suppressed_)
        return;
    // Still on the same tool: the mouse has to rest for the whole delay.
    if (p.x != lastPt_.x || p.y != lastPt_.y) {
        lastPt_ = p;
        // Setting a timer with the same id replaces it, so each real movement starts the full
        // initial delay again, even if the tool was entered with the short one.
        SetTimer(hwnd_, kShowTimer, initial_, nullptr);
    }
}

void ToolTip::Paint(HDC dc) {
    RECT c;
    GetClientRect(hwnd_, &c);
    FillColor(dc, c, Bk());
    FrameColor(dc, c, GetSysColor(COLOR_WINDOWFRAME));
    RECT t{c.left + 1 + kPadX + margin_.left, c.top + 1 + kPadY + margin_.top,
           c.right - 1 - kPadX - margin_.right, c.bottom - 1 - kPadY - margin_.bottom};
    DrawLabel(dc, font_, text_, t, TextFormat(), Fg());
}

LRESULT ToolTip::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        // Always a borderless topmost popup, whatever the creator asked for.
        DWORD style = Style();
        // The low word holds the control's own TTS_ bits and is kept; of the creator's window bits
        // only WS_DISABLED survives, so a caption, border or WS_CHILD is dropped.
        SetWindowLongA(hwnd_, GWL_STYLE,
                       static_cast<LONG_PTR>((style & 0xFFFF) | WS_POPUP | (style & WS_DISABLED)));
        SetWindowLongA(hwnd_, GWL_EXSTYLE,
                       static_cast<LONG_PTR>(GetWindowLongA(hwnd_, GWL_EXSTYLE) | WS_EX_TOOLWINDOW |
                                             WS_EX_TOPMOST));
        return DefControlProc(hwnd_, msg, wParam, lParam);
    }
    case TTM_ACTIVATE:
        active_ = wParam != 0;
        if (!active_) {
            Hide();
            current_ = -1;
        }
        return 0;
    case TTM_ADDTOOLA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        if (!ti || ti->cbSize < TTTOOLINFOA_V1_SIZE)
            return FALSE;
        Tool t;
        StoreInfo(t, ti);
        // Adding a known (hwnd, id) pair replaces the tool in place, which leaves the other
        // indexes valid and the count unchanged.
        int existing = Find(t.hwnd, t.id);
        if (existing >= 0)
            tools_[existing] = t;
        else
            tools_.push_back(t);
        if (t.flags & TTF_SUBCLASS)
            Subscribe((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd, hwnd_);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        int i = FindInfo(reinterpret_cast<const TTTOOLINFOA*>(lParam));
        if (i < 0)
            return 0;
        if (i == current_ || (tracking_ && i == trackTool_)) {
            // Runs while the tool is still in the list, so that its window gets TTN_POP.
            Hide();
            current_ = -1;
            tracking_ = false;
        }
        Tool gone = tools_[i];
        tools_.erase(tools_.begin() + i);
        // Tools behind the erased one move down by one: with current_ at 3, deleting tool 1 makes
        // it 2.
        if (current_ > i)
            --current_;
        if (trackTool_ > i)
            --trackTool_;
        if (gone.flags & TTF_SUBCLASS)
            Unsubscribe((gone.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(gone.id) : gone.hwnd,
                        hwnd_);
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        int i = FindInfo(ti);
        if (i >= 0)
            tools_[i].rect = ti->rect;
        return 0;
    }
    case TTM_RELAYEVENT: Relay(reinterpret_cast<const MSG*>(lParam)); return 0;
    case TTM_GETTOOLINFOA: {
        auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam);
        int i = FindInfo(ti);
        if (i < 0)
            return FALSE;
        FillInfo(tools_[i], ti, true);
        return TRUE;
    }
    case TTM_SETTOOLINFOA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        int i = FindInfo(ti);
        if (i >= 0) {
            StoreInfo(tools_[i], ti);
            if (i == current_ && shown_)
                Show();
        }
        return 0;
    }
    case TTM_HITTESTA: {
        auto* hi = reinterpret_cast<TTHITTESTINFOA*>(lParam);
        if (!hi)
            return FALSE;
        POINT p = hi->pt;
        ClientToScreen(hi->hwnd, &p);
        // Unlike ToolAt, this takes the first match in the order of adding, and only among tools
        // tied to the window the caller names. The point comes in that window's client
        // coordinates.
        for (size_t i = 0; i < tools_.size(); ++i) {
            const Tool& t = tools_[i];
            bool sameWindow = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) == hi->hwnd ||
                                                             t.hwnd == hi->hwnd
                                                       : t.hwnd == hi->hwnd;
            RECT r = ToolScreenRect(t);
            if (sameWindow && PtInRect(&r, p)) {
                // A caller that leaves cbSize unset still gets the yes or no answer. The text is
                // not filled in, so lpszText stays as it was.
                if (hi->ti.cbSize >= TTTOOLINFOA_V1_SIZE)
                    FillInfo(t, &hi->ti, false);
                return TRUE;
            }
        }
        return FALSE;
    }
    case TTM_GETTEXTA: {
        auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam);
        int i = FindInfo(ti);
        if (i < 0 || !ti->lpszText)
            return 0;
        // A callback tool reports an empty text here, so the query never sends a notification to
        // its window.
        std::string text = tools_[i].callback ? std::string() : TextOf(i);
        CopyOut(text, ti->lpszText, 80);
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        int i = FindInfo(ti);
        if (i < 0)
            return 0;
        // Replaces only the text and hinst; flags, rectangle and lParam keep their values, unlike
        // TTM_SETTOOLINFOA.
        Tool& t = tools_[i];
        t.hinst = ti->hinst;
        t.callback = ti->lpszText == LPSTR_TEXTCALLBACKA;
        t.resource = 0;
        t.text.clear();
        if (!t.callback && ti->lpszText) {
            if (IS_INTRESOURCE(ti->lpszText))
                t.resource = reinterpret_cast<UINT_PTR>(ti->lpszText);
            else
                t.text = ti->lpszText;
        }
        if (shown_ && (i == current_ || (tracking_ && i == trackTool_)))
            Show();
        return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tools_.size());
    case TTM_ENUMTOOLSA: {
        auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam);
        if (!ti || wParam >= tools_.size())
            return FALSE;
        FillInfo(tools_[wParam], ti, true);
        return TRUE;
    }
    case TTM_GETCURRENTTOOLA: {
        int i = tracking_ ? trackTool_ : current_;
        if (!shown_ || i < 0)
            return FALSE;
        // The structure is optional: with a null lParam the call only tells whether a tip is up.
        if (auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam))
            FillInfo(tools_[i], ti, true);
        return TRUE;
    }
    case TTM_WINDOWFROMPOINT: {
        auto* p = reinterpret_cast<const POINT*>(lParam);
        return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
    }
    case TTM_TRACKACTIVATE: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        if (wParam) {
            int i = FindInfo(ti);
            if (i < 0)
                return 0;
            // Takes down a mouse tip or an earlier tracked one under the old state, so TTN_POP
            // reaches the right tool, and stops a pending show timer.
            Hide();
            tracking_ = true;
            trackTool_ = i;
            Show();
        } else if (tracking_) {
            Hide();
            tracking_ = false;
            trackTool_ = -1;
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        // Stored even when no tracking is active, so the position can be set before
        // TTM_TRACKACTIVATE. The macros keep the sign, which matters for negative screen
        // coordinates.
        trackPos_ = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (tracking_ && shown_)
            Show();
        return 0;
    case TTM_SETTIPBKCOLOR:
        bk_ = static_cast<COLORREF>(wParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TTM_SETTIPTEXTCOLOR:
        fg_ = static_cast<COLORREF>(wParam);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case TTM_GETTIPBKCOLOR: return Bk();
    case TTM_GETTIPTEXTCOLOR: return Fg();
    case TTM_SETDELAYTIME: {
        // The low word is read as signed, so a negative value asks for the default of the delay
        // named in wParam. With a 500 ms double-click time, -1 for TTDT_AUTOPOP gives 5000 and for
        // TTDT_RESHOW 100, while a value of 0 or more is used as given.
        int v = static_cast<short>(LOWORD(lParam));
        UINT t = v < 0 ? GetDoubleClickTime() : static_cast<UINT>(v);
        switch (wParam) {
        case TTDT_AUTOMATIC:
            if (v < 0) {
                ResetDelays();
            } else {
                initial_ = t;
                autopop_ = t * 10;
                reshow_ = t / 5;
            }
            break;
        case TTDT_INITIAL: initial_ = t; break;
        case TTDT_AUTOPOP: autopop_ = v < 0 ? t * 10 : t; break;
        case TTDT_RESHOW: reshow_ = v < 0 ? t / 5 : t; break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (wParam) {
        case TTDT_INITIAL:
        case TTDT_AUTOMATIC: return initial_;
        case TTDT_AUTOPOP: return autopop_;
        case TTDT_RESHOW: return reshow_;
        }
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        int old = maxWidth_;
        maxWidth_ = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: return maxWidth_;
    case TTM_SETMARGIN:
        if (auto* r = reinterpret_cast<const RECT*>(lParam))
            margin_ = *r;
        return 0;
    case TTM_GETMARGIN:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            *r = margin_;
        return 0;
    case TTM_POP:
        // Suppression keeps the next small movement over the same tool from bringing the tip
        // straight back.
        Hide();
        suppressed_ = current_ >= 0;
        return 0;
    case TTM_UPDATE:
        if (shown_)
            Show();
        return 0;
    case WM_TIMER:
        switch (wParam) {
        case kShowTimer:
            // Window timers repeat, so this one is stopped at its first tick.
            KillTimer(hwnd_, kShowTimer);
            if (current_ >= 0 && !suppressed_) {
                POINT p;
                GetCursorPos(&p);
                // The cursor is looked up afresh, since it may have left the tool during the delay
                // without a relayed message.
                if (ToolAt(p) == current_ && MayShow())
                    Show();
            }
            return 0;
        case kPopTimer:
            Hide();
            suppressed_ = true;  // until the mouse goes to another tool
            return 0;
        case kWatchTimer: {
            POINT p;
            GetCursorPos(&p);
            if (current_ < 0 || ToolAt(p) != current_) {
                Hide();
                // With no current tool, the next relayed move over the same tool counts as
                // entering it, which clears suppressed_ and arms the show timer.
                current_ = -1;
            }
            return 0;
        }
        }
        return DefControlProc(hwnd_, msg, wParam, lParam);
    case WM_NCHITTEST: {
        int i = tracking_ ? trackTool_ : current_;
        // With TTF_TRANSPARENT the mouse falls through to the window beneath, so resting on the
        // tip does not reach the branch below that hides it.
        if (i >= 0 && i < static_cast<int>(tools_.size()) && (tools_[i].flags & TTF_TRANSPARENT))
            return HTTRANSPARENT;
        return HTCLIENT;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // The mouse reached the tip itself: it gets out of the way.
        if (!tracking_) {
            Hide();
            suppressed_ = true;
        }
        return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_GETTEXT: return CopyOut(text_, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text_.size());
    case WM_NCDESTROY:
        // Takes the dying tip off the lists of its subclassed windows, which would otherwise keep
        // its handle for as long as they live.
        for (const Tool& t : tools_)
            if (t.flags & TTF_SUBCLASS)
                Unsubscribe((t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd, hwnd_);
        return DefControlProc(hwnd_, msg, wParam, lParam);
    // Reports the background as done: Paint fills the whole client area itself, and erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_PAINT:
        // A device context in wParam means the caller wants the tip drawn there; BeginPaint is
        // used only for a normal repaint.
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

}  // namespace

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Dispatch<ToolTip, &ToolTip::Handle>(hwnd, msg, wParam, lParam);
}

}  // namespace plat::cc
