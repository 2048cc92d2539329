// Input: the display's input sink, raw events queued to the thread that owns the window under the
// mouse (or the focus), cooked into messages when that thread looks (hit tests, double clicks,
// non-client messages), activation on click, WM_SETCURSOR, the key states, cursor and capture
// helpers.
#include <cstdlib>

#include "UserInternal.h"
#include "plat/Display.h"
#include "plat/gdi/Objects.h"

namespace plat::user {

// Carries mouse and key events from the display to window messages in two stages. The sink updates
// the shared key state and cursor under the lock and stamps each event, and Enqueue picks the
// queue it goes to. Later CookInput turns one queued event into an MSG, and OnInputRemoved does
// what goes with taking it: hooks, activation, cursor and leave messages. A false from either
// means there is no message to hand out. All of them share one InputState, while each queue has a
// key state of its own for GetKeyState. What the display shows of the pointer is kept apart, under
// a second lock.
UINT DoubleClickTimeMs();

namespace {

// The 32-bit count wraps after about 49 days; the double click test subtracts unsigned values, so
// a wrap between two clicks does no harm.
DWORD Now() { return static_cast<DWORD>(plat::Clock::PeekMs()); }

// The wheel wakes a thread as a button does, although Enqueue routes it by focus like a key.
uint32_t BitsOf(const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::MouseMove: return QS_MOUSEMOVE;
    case InputEvent::MouseButton:
    case InputEvent::Wheel: return QS_MOUSEBUTTON;
    default: return QS_KEY;
    }
}

POINT ClampCursor(POINT p) {
    InputState& in = Input();
    RECT area = Desktop()->window;
    if (in.clipped)
        area = Intersect(area, in.clip);
    // Right and bottom are exclusive: in an area from 0 to 640, x = 700 becomes 639. An empty
    // area, such as a clip rectangle that misses the desktop, leaves the point alone, because
    // clamp needs a low bound no greater than the high one.
    if (!EmptyRect(area)) {
        p.x = std::clamp<LONG>(p.x, area.left, area.right - 1);
        p.y = std::clamp<LONG>(p.y, area.top, area.bottom - 1);
    }
    return p;
}

// Bit 0x80 is "down" and bit 0x01 the toggle, which flips on the first press only, not on repeats.
// From 0x00 a press gives 0x81, a repeat leaves 0x81, the release gives 0x01 and the next press
// 0x80.
void SetKey(BYTE* state, UINT vk, bool down) {
    bool was = state[vk] & 0x80;
    if (down) {
        if (!was)
            state[vk] ^= 0x01;
        state[vk] |= 0x80;
    } else {
        state[vk] &= ~0x80;
    }
}

// Puts a raw event into the queue of the thread that will take it. Under the lock.
void Enqueue(InputEvent ev) {
    InputState& in = Input();
    uint32_t tid = 0;
    bool keyboard =
        ev.kind == InputEvent::Key || ev.kind == InputEvent::Char || ev.kind == InputEvent::Wheel;
    if (!keyboard) {
        // Until the buttons are up again, a press's thread gets the mouse wherever it goes (its
        // window may take the capture only when it looks at the press).
        bool held = (in.async[VK_LBUTTON] | in.async[VK_RBUTTON] | in.async[VK_MBUTTON]) & 0x80;
        // The sink clears the button's bit before it queues the release, so held is already false
        // for the last button; this flag still sends the release to the thread that got the press.
        bool release = ev.kind == InputEvent::MouseButton && !ev.down;
        auto alive = [](uint32_t t) {
            auto q = t ? QueueOf(t) : nullptr;
            return q && q->alive;
        };
        // The first match wins: the capture's thread, the thread of a press still going on, the
        // window under the point, then the last thread that had the mouse, which takes moves
        // outside every window.
        if (Wnd* cap = Find(in.capture)) {
            tid = cap->tid;
        } else if ((held || release) && alive(in.mouseDownThread)) {
            tid = in.mouseDownThread;
        } else if (Wnd* t = WindowAtPoint(ev.pt, false, nullptr)) {
            tid = t->tid;
        } else if (alive(in.lastMouseThread)) {
            tid = in.lastMouseThread;
        }
        // Stored even when it is 0, so a press that nobody took leaves no earlier thread to claim
        // its release.
        if (ev.kind == InputEvent::MouseButton && ev.down)
            in.mouseDownThread = tid;
        if (tid)
            in.lastMouseThread = tid;
    } else {
        // Keys, characters and the wheel follow the focus, or the active window when nothing has
        // the focus.
        Wnd* f = Find(in.focus);
        if (!f)
            f = Find(in.active);
        if (f)
            tid = f->tid;
    }
    // A snapshot that already includes this event, since the live state may have moved on by the
    // time the thread looks at it.
    std::copy(std::begin(in.async), std::end(in.async), ev.keyState);
    if (!tid)
        return;
    auto q = QueueOf(tid);
    if (!q || !q->alive)
        return;
    // Only the last entry is ever merged, so a move cannot slip past a click or a key queued after
    // it. A run of unread moves takes one entry, holding the newest point and time.
    if (!q->input.empty()) {
        InputEvent& back = q->input.back();
        if (ev.kind == InputEvent::MouseMove && back.kind == InputEvent::MouseMove &&
            !back.cooked) {
            back.pt = ev.pt;
            back.time = ev.time;
            back.keys = ev.keys;
            std::copy(std::begin(ev.keyState), std::end(ev.keyState), back.keyState);
            Wake(*q, QS_MOUSEMOVE);
            return;
        }
        // A character that does not directly follow a key press is queued by itself and becomes a
        // character message in CookInput.
        if (ev.kind == InputEvent::Char && back.kind == InputEvent::Key && back.down) {
            // The characters of a key travel with it; TranslateMessage posts them.
            back.chars.push_back(static_cast<char>(ev.ch));
            back.charsAttached = true;
            return;
        }
    }
    q->input.push_back(std::move(ev));
    // ev has been moved from, so its kind is read from the queued copy.
    Wake(*q, BitsOf(q->input.back()));
}

// The methods that queue input hold the lock from the state change to the end of Enqueue, so other
// threads see an event and its key state change together.
class Sink : public display::InputSink {
public:
    void MouseMove(int x, int y) override {
        Guard lock(Lock());
        InputEvent ev;
        ev.kind = InputEvent::MouseMove;
        ev.pt = ClampCursor(POINT{x, y});
        Input().cursor = ev.pt;
        ev.time = Now();
        ev.keys = CurrentMouseKeys();
        Enqueue(std::move(ev));
    }
    void MouseButton(int button, bool down, int x, int y) override {
        Guard lock(Lock());
        InputState& in = Input();
        InputEvent ev;
        ev.kind = InputEvent::MouseButton;
        // Keeps the index inside vks here and downs in CookInput: a number above 2 counts as the
        // middle button, a negative one as the left.
        ev.button = std::clamp(button, 0, 2);
        ev.down = down;
        ev.pt = ClampCursor(POINT{x, y});
        in.cursor = ev.pt;
        ev.time = Now();
        static const UINT vks[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        UINT vk = vks[ev.button];
        // Must come before CurrentMouseKeys, so that a press lists its own button among the held
        // keys and a release does not.
        SetKey(in.async, vk, down);
        // Stays set after the release until GetAsyncKeyState reads it, so a short click between
        // two polls is still noticed.
        if (down)
            in.pressed[vk] = 1;
        ev.keys = CurrentMouseKeys();
        Enqueue(std::move(ev));
    }
    void MouseWheel(int delta, int x, int y) override {
        Guard lock(Lock());
        InputEvent ev;
        ev.kind = InputEvent::Wheel;
        ev.wheel = delta;
        ev.pt = ClampCursor(POINT{x, y});
        ev.time = Now();
        ev.keys = CurrentMouseKeys();
        Enqueue(std::move(ev));
    }
    // A left or right modifier is stored in its own slot and in the general one, while the message
    // carries the general key: VK_RSHIFT arrives as VK_SHIFT.
    void Key(unsigned virtualKey, unsigned scanCode, bool down) override {
        Guard lock(Lock());
        InputState& in = Input();
        UINT vk = virtualKey & 0xFF;
        UINT scan = scanCode;
        UINT specific = 0;
        switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            specific = vk;
            vk = VK_SHIFT;
            break;
        case VK_LCONTROL:
        case VK_RCONTROL:
            specific = vk;
            vk = VK_CONTROL;
            break;
        case VK_LMENU:
        case VK_RMENU:
            specific = vk;
            vk = VK_MENU;
            break;
        }
        if (!scan)
            scan = specific ? ScanCodeOf(specific) : ScanCodeOf(vk);
        // When the display names only the general key, the scan code gives the side: 0x36 is the
        // right Shift, and bit 0x100 marks the right Ctrl or Alt. VK_CONTROL with 0x11D becomes
        // VK_RCONTROL, with 0x1D VK_LCONTROL.
        if (!specific) {
            if (vk == VK_SHIFT)
                specific = (scan & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
            else if (vk == VK_CONTROL)
                specific = (scan & 0x100) ? VK_RCONTROL : VK_LCONTROL;
            else if (vk == VK_MENU)
                specific = (scan & 0x100) ? VK_RMENU : VK_LMENU;
        }
        // Read before SetKey changes it; it tells a repeat from a first press in the lParam below.
        bool wasDown = in.async[vk] & 0x80;
        if (specific) {
            SetKey(in.async, specific, down);
            // The right key's code is the left one's plus 1. The general key stays down until both
            // are up, so letting go of the left Shift while the right is held keeps VK_SHIFT down.
            UINT l = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
            bool any = (in.async[l] | in.async[l + 1]) & 0x80;
            SetKey(in.async, vk, any);
        } else {
            SetKey(in.async, vk, down);
        }
        if (down)
            in.pressed[vk] = 1;
        bool alt = in.async[VK_MENU] & 0x80;
        bool ctrl = in.async[VK_CONTROL] & 0x80;
        InputEvent ev;
        ev.kind = InputEvent::Key;
        ev.vk = vk;
        ev.scan = scan;
        ev.down = down;
        // Alt with Ctrl is left out, as AltGr arrives as that pair. VK_MENU is tested by itself
        // because its bit is already clear when its release gets here.
        ev.sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !ctrl);
        ev.time = Now();
        ev.pt = in.cursor;
        // The layout of a key message's lParam: repeat count 1, scan code from bit 16, extended
        // key in bit 24, Alt held in 29, previously down in 30, release in 31. Releasing a key
        // with scan code 0x1E and no Alt gives 0xC01E0001.
        DWORD lp = 1u | ((scan & 0xFFu) << 16);
        if (scan & 0x100)
            lp |= 1u << 24;
        if (alt && (down || vk != VK_MENU))
            lp |= 1u << 29;
        if (wasDown || !down)
            lp |= 1u << 30;
        if (!down)
            lp |= 1u << 31;
        // Going through LONG extends the sign, so a release has a negative lParam where LPARAM is
        // 64 bits wide too.
        ev.keyLParam = static_cast<LPARAM>(static_cast<LONG>(lp));
        Enqueue(std::move(ev));
    }
    void Character(unsigned ansiCode) override {
        Guard lock(Lock());
        InputEvent ev;
        ev.kind = InputEvent::Char;
        ev.ch = ansiCode & 0xFF;
        ev.time = Now();
        ev.pt = Input().cursor;
        ev.sys = (Input().async[VK_MENU] & 0x80) && !(Input().async[VK_CONTROL] & 0x80);
        Enqueue(std::move(ev));
    }
    // The request goes to the active window, else to the first visible top-level one, as a posted
    // SC_CLOSE, so the window can still ask the user or refuse. With no such window nothing
    // happens.
    void CloseRequested() override {
        Guard lock(Lock());
        Wnd* w = Find(Input().active);
        if (!w)
            for (auto& c : Desktop()->children)
                if (c->Visible()) {
                    w = c.get();
                    break;
                }
        if (w)
            PostLocal(w, w->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    void FilesDropped(const std::vector<std::string>& linuxPaths, int x, int y) override {
        POINT at{};
        {
            Guard lock(Lock());
            at = ClampCursor(POINT{x, y});
        }
        DeliverFileDrop(linuxPaths, at);
    }
    void FocusChanged(bool hasFocus) override {
        if (hasFocus)
            return;
        // Keys held when the real window lost the keyboard would stay down for ever.
        Guard lock(Lock());
        // Clears the down bit and keeps the toggle bit.
        for (UINT vk : {VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_CONTROL, VK_LCONTROL, VK_RCONTROL,
                        VK_MENU, VK_LMENU, VK_RMENU})
            Input().async[vk] &= 0x01;
    }
};

// Moves an event to the thread that should have it now, when focus, capture or windows changed
// after it was queued. It joins the end of that queue uncooked, so it is hit tested again there.
// If that thread is gone, the event is lost.
void Forward(Queue& q, size_t index, uint32_t tid) {
    InputEvent e = q.input[index];
    q.input.erase(q.input.begin() + static_cast<ptrdiff_t>(index));
    RefreshPresent(q);
    auto other = QueueOf(tid);
    if (!other || !other->alive)
        return;
    e.cooked = false;
    other->input.push_back(std::move(e));
    Wake(*other, BitsOf(other->input.back()));
}

// Later entries move down by one, so the caller must not use index again after this or Forward.
void InputDrop(Queue& q, size_t index) {
    q.input.erase(q.input.begin() + static_cast<ptrdiff_t>(index));
    RefreshPresent(q);
}

void SendMouseParentNotify(HWND hwnd, UINT msg, POINT screen) {
    // The chain is gathered under the lock and the messages go out after it is released, because a
    // handler may destroy windows. Each parent gets the point in its own client coordinates:
    // screen (110, 60) with the origin at (100, 50) is sent as (10, 10). A window with
    // WS_EX_NOPARENTNOTIFY ends the climb.
    std::vector<std::pair<HWND, LPARAM>> targets;
    {
        Guard lock(Lock());
        Wnd* w = Find(hwnd);
        while (w && w->IsChild() && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent &&
               !w->parent->isDesktop) {
            POINT o = ClientOrigin(w->parent);
            targets.emplace_back(w->parent->handle, MAKELPARAM(screen.x - o.x, screen.y - o.y));
            w = w->parent;
        }
    }
    for (auto& [parent, lp] : targets)
        Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(msg, 0), lp);
}

}  // namespace

// The one sink lives as long as the process, so the display's pointer to it stays valid; a second
// call installs the same one.
void InstallInputSink() {
    static Sink* sink = new Sink;
    display::SetInputSink(sink);
}

// Enter with the lock held; it is let go only around WM_NCHITTEST. True means the entry's msg and
// hit are filled in. False means it was dropped, forwarded or is out of range, so the caller has
// to look at the queue afresh.
bool CookInput(Queue& q, size_t index, Guard& lock) {
    InputState& in = Input();
    q.input[index].cooked = true;  // coalescing leaves it alone from here
    // A copy, as the queue can change while the lock is released for the hit test.
    InputEvent ev = q.input[index];
    MSG m{};
    m.time = ev.time;
    m.pt = ev.pt;
    int hit = HTCLIENT;
    switch (ev.kind) {
    case InputEvent::Key:
    case InputEvent::Char:
    case InputEvent::Wheel: {
        Wnd* f = Find(in.focus);
        // With no focus window the active one gets the keys, as WM_SYSKEYDOWN and WM_SYSKEYUP even
        // without Alt.
        bool noFocus = !f;
        if (!f)
            f = Find(in.active);
        if (!f) {
            InputDrop(q, index);
            return false;
        }
        // Focus may have moved to another thread since Enqueue chose this one.
        if (f->tid != q.tid) {
            Forward(q, index, f->tid);
            return false;
        }
        m.hwnd = f->handle;
        if (ev.kind == InputEvent::Key) {
            bool sys = ev.sys || noFocus;
            m.message =
                ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            m.wParam = ev.vk;
            m.lParam = ev.keyLParam;
        } else if (ev.kind == InputEvent::Char) {
            m.message = ev.sys ? WM_SYSCHAR : WM_CHAR;
            m.wParam = ev.ch;
            m.lParam = 1;
        } else {
            m.message = WM_MOUSEWHEEL;
            // The signed delta sits in the high word: -120 becomes 0xFF88. Unlike the client mouse
            // messages below, the wheel carries screen coordinates.
            m.wParam = MAKEWPARAM(ev.keys, static_cast<WORD>(static_cast<short>(ev.wheel)));
            m.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
        }
        break;
    }
    case InputEvent::MouseMove:
    case InputEvent::MouseButton: {
        HWND target = nullptr;
        // Under capture no hit test is made and hit stays HTCLIENT, so the window gets client
        // messages even for points outside it.
        if (Wnd* cap = Find(in.capture)) {
            if (cap->tid != q.tid) {
                Forward(q, index, cap->tid);
                return false;
            }
            target = cap->handle;
        } else {
            // Windows answering HTTRANSPARENT (group boxes, plain statics) let the mouse through
            // to whatever of the thread lies below them.
            std::vector<HWND> transparent;
            // Each pass asks one window. At most 33 are asked before the event is dropped, which
            // ends the loop even if windows keep vanishing or letting the mouse through.
            for (int tries = 0;; ++tries) {
                Wnd* w = WindowAtPointSkipping(ev.pt, true, transparent);
                if (!w || tries > 32) {
                    InputDrop(q, index);
                    return false;
                }
                // A window under a disabled top-level is not asked. The event goes to that
                // top-level with HTERROR, which OnInputRemoved turns into a WM_SETCURSOR alone.
                if (TopLevelOf(w)->style & WS_DISABLED) {
                    target = TopLevelOf(w)->handle;
                    hit = HTERROR;
                    break;
                }
                if (w->tid != q.tid) {
                    Forward(q, index, w->tid);
                    return false;
                }
                HWND h = w->handle;
                // The handler runs the program's code, which may take time, send messages or
                // destroy the window. Only the handle is kept across the call, and it is looked up
                // again afterwards.
                lock.unlock();
                LRESULT r = Send(h, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
                lock.lock();
                if (!Find(h))
                    continue;
                if (r == HTTRANSPARENT) {
                    transparent.push_back(h);
                    continue;
                }
                target = h;
                hit = static_cast<int>(r);
                break;
            }
        }
        Wnd* t = Find(target);
        if (!t) {
            InputDrop(q, index);
            return false;
        }
        UINT base = WM_MOUSEMOVE;
        if (ev.kind == InputEvent::MouseButton) {
            static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            // Each button's messages are numbered in a row, down, up, double click: 0x201, 0x202
            // and 0x203 for the left.
            base = downs[ev.button] + (ev.down ? 0 : 1);
        }
        if (ev.kind == InputEvent::MouseButton && ev.down) {
            int dx = std::abs(ev.pt.x - in.lastClickPt.x),
                dy = std::abs(ev.pt.y - in.lastClickPt.y);
            // A pair needs the same button, window and hit area, in time and within half the
            // double click box each way: a width of 4 allows dx up to 2. lastWasDouble keeps a
            // third click from pairing with the second, so four quick clicks give down, double,
            // down, double.
            bool pair = ev.button == in.lastClickButton &&
                        ev.time - in.lastClickTime <= DoubleClickTimeMs() &&
                        dx <= Metric(SM_CXDOUBLECLK) / 2 && dy <= Metric(SM_CYDOUBLECLK) / 2 &&
                        target == in.lastClickWnd && hit == in.lastClickHit && !in.lastWasDouble;
            // Non-client areas get double clicks whatever the class style; a client area needs
            // CS_DBLCLKS, else the second press stays a plain one.
            bool classTakes = hit != HTCLIENT || (t->cls->style & CS_DBLCLKS);
            if (pair && classTakes) {
                base += 2;  // ...BUTTONDOWN to ...BUTTONDBLCLK
                in.lastWasDouble = true;
            } else {
                in.lastWasDouble = false;
            }
            in.lastClickButton = ev.button;
            in.lastClickTime = ev.time;
            in.lastClickPt = ev.pt;
            in.lastClickWnd = target;
            in.lastClickHit = hit;
        }
        m.hwnd = target;
        if (hit == HTCLIENT || hit == HTERROR) {
            // Client coordinates can be negative when a captured mouse is left of or above the
            // window.
            POINT o = ClientOrigin(t);
            m.message = base;
            m.wParam = ev.keys;
            m.lParam = MAKELPARAM(ev.pt.x - o.x, ev.pt.y - o.y);
        } else {
            // The non-client messages run in the same order, 0x160 lower: WM_LBUTTONDOWN 0x201
            // becomes WM_NCLBUTTONDOWN 0xA1. They carry the hit code and the screen point.
            m.message = base - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
            m.wParam = static_cast<WPARAM>(hit);
            m.lParam = MAKELPARAM(ev.pt.x, ev.pt.y);
        }
        break;
    }
    }
    // The queue may have become shorter while the hit test ran without the lock.
    if (index >= q.input.size())
        return false;
    q.input[index].msg = m;
    q.input[index].hit = hit;
    return true;
}

// Runs the side effects of taking a message, in an order that matters: the hook may swallow the
// event before it activates anything, and activation comes before the cursor and parent messages.
// False means the program does not get the message.
bool OnInputRemoved(Queue& q, MSG& msg, const InputEvent& ev) {
    if (ev.kind == InputEvent::MouseMove || ev.kind == InputEvent::MouseButton) {
        UINT m = msg.message;
        // Brings non-client messages back to the client numbers, so the tests below need one set:
        // 0xA1 + 0x160 = 0x201.
        UINT clientMsg = (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)
                             ? m + (WM_MOUSEMOVE - WM_NCMOUSEMOVE)
                             : m;
        HWND hwnd = msg.hwnd;
        if (ev.hit == HTERROR) {
            Send(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                 MAKELPARAM(HTERROR, clientMsg));
            return false;
        }
        if (HasHooks(WH_MOUSE)) {
            MOUSEHOOKSTRUCT mh{msg.pt, hwnd, static_cast<UINT>(ev.hit), 0};
            if (CallHooks(WH_MOUSE, HC_ACTION, m, reinterpret_cast<LPARAM>(&mh)))
                return false;
        }
        // Read once, before the handlers below can take or release the capture. A captured press
        // activates nothing and sends no WM_SETCURSOR.
        bool captured = GetCapture() != nullptr;
        bool down = clientMsg == WM_LBUTTONDOWN || clientMsg == WM_RBUTTONDOWN ||
                    clientMsg == WM_MBUTTONDOWN || clientMsg == WM_LBUTTONDBLCLK ||
                    clientMsg == WM_RBUTTONDBLCLK || clientMsg == WM_MBUTTONDBLCLK;
        // A child is never the active window itself, so it is asked on each press, even when its
        // top-level is active; the test on top below then avoids activating again.
        if (down && !captured && hwnd != GetActiveWindow()) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            LRESULT r = Send(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                             MAKELPARAM(ev.hit, clientMsg));
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) && top != GetActiveWindow())
                ActivateWindow(top, WA_CLICKACTIVE, true);
            // The two "eat" answers drop the click, the first of them after the window has been
            // activated.
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                return false;
            if (!IsWindow(hwnd))
                return false;
        }
        if (!captured)
            Send(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(ev.hit, clientMsg));
        // Double clicks are left out: parents hear of plain presses in the client area only.
        if (down && ev.hit == HTCLIENT &&
            (clientMsg == WM_LBUTTONDOWN || clientMsg == WM_RBUTTONDOWN ||
             clientMsg == WM_MBUTTONDOWN))
            SendMouseParentNotify(hwnd, clientMsg, msg.pt);
        HWND leave = nullptr;
        {
            Guard lock(Lock());
            // Leaving ends the tracking, so a window gets one WM_MOUSELEAVE per request and must
            // ask again with TrackMouseEvent.
            if (Input().trackLeave && Input().trackLeave != hwnd) {
                leave = Input().trackLeave;
                Input().trackLeave = nullptr;
            }
            Input().mouseWnd = hwnd;
        }
        if (leave)
            PostMessageA(leave, WM_MOUSELEAVE, 0, 0);
        // Any handler called above may have destroyed the window.
        return IsWindow(hwnd) != FALSE;
    }
    if (ev.kind == InputEvent::Key) {
        if (ev.down && msg.wParam != VK_MENU)
            CancelMenuActivation();
        if (HasHooks(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, HC_ACTION, msg.wParam, msg.lParam))
            return false;
        Guard lock(Lock());
        // Keeps the key and the characters that travelled with it at hand after the event has left
        // the queue. A key swallowed by the hook does not get this far.
        q.lastKey = msg;
        q.lastKeyChars = ev.chars;
        q.lastKeyHasChars = true;
    }
    return true;
}

}  // namespace plat::user

using namespace plat::user;

// Answers from the calling thread's queue, so it can lag behind the real keys; a thread without a
// queue reads the live state.
SHORT WINAPI GetKeyState(int vk) {
    Guard lock(Lock());
    auto q = QueueOf(plat::CurrentThreadId());
    const BYTE* state = q ? q->keyState : Input().async;
    BYTE b = state[vk & 0xFF];
    // A stored 0x81 becomes 0x8001, so a key that is down gives a negative SHORT.
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
    Guard lock(Lock());
    InputState& in = Input();
    BYTE b = in.async[vk & 0xFF];
    // The low bit says the key went down since the last call for it, not that it is toggled. The
    // mark is shared by the whole process, and reading it clears it for everyone.
    SHORT r = static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (in.pressed[vk & 0xFF] ? 1 : 0));
    in.pressed[vk & 0xFF] = 0;
    return r;
}

// out must have room for 256 bytes.
BOOL WINAPI GetKeyboardState(PBYTE out) {
    if (!out)
        return FALSE;
    Guard lock(Lock());
    auto q = QueueOf(plat::CurrentThreadId());
    const BYTE* state = q ? q->keyState : Input().async;
    std::copy(state, state + 256, out);
    return TRUE;
}

BOOL WINAPI SetKeyboardState(LPBYTE in) {
    if (!in)
        return FALSE;
    // Fetched before the lock is taken. Only this thread's key state changes; GetAsyncKeyState
    // does not see it.
    auto q = CurrentQueue();
    Guard lock(Lock());
    std::copy(in, in + 256, q->keyState);
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT p) {
    if (!p)
        return FALSE;
    Guard lock(Lock());
    *p = Input().cursor;
    return TRUE;
}

// The sink also clamps the point to the clip rectangle and queues a move to the thread concerned.
BOOL WINAPI SetCursorPos(int x, int y) {
    // The pointer moves as if the mouse had moved it.
    if (auto* sink = plat::display::GetInputSink())
        sink->MouseMove(x, y);
    return TRUE;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
    Guard lock(Lock());
    InputState& in = Input();
    if (rect) {
        in.clip = *rect;
        in.clipped = true;
    } else {
        in.clipped = false;
    }
    // Pulls the pointer into a new clip rectangle at once, without queueing a move.
    in.cursor = ClampCursor(in.cursor);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect)
        return FALSE;
    Guard lock(Lock());
    *rect = Input().clipped ? Input().clip : Desktop()->window;
    return TRUE;
}

namespace plat::user {
namespace {

// What the display shows of the pointer, so that each change is converted and sent once.
std::mutex g_shownLock;
// False until the first shape is sent, so the first call goes through even if it matches the
// starting values below.
bool g_shownAny = false;
HCURSOR g_shownCursor = nullptr;
bool g_shownVisible = true;

// The display shows the cursor the program chose, at once: the pointer changes while the thread
// that set it works on without reading its messages (a wait cursor).
void ShowPointer(HCURSOR cursor, bool visible) {
    // Held until the shape has been handed over, so two threads cannot leave the display with one
    // shape and these fields with another.
    std::lock_guard guard(g_shownLock);
    if (g_shownAny && cursor == g_shownCursor && visible == g_shownVisible)
        return;
    // Stays null for a hidden pointer and for a null cursor.
    std::shared_ptr<plat::display::PointerShape> shape;
    if (visible && cursor) {
        plat::gdi::IconPixels pixels;
        if (!plat::gdi::GetIconPixels(cursor, &pixels))
            return;  // no cursor: the pointer stays as it is
        shape = std::make_shared<plat::display::PointerShape>();
        shape->width = pixels.width;
        shape->height = pixels.height;
        shape->hotX = pixels.hotspot.x;
        shape->hotY = pixels.hotspot.y;
        shape->argb = std::move(pixels.argb);
    }
    // Recorded only once the pixels were read, so a cursor that failed is tried again on the next
    // call.
    g_shownAny = true;
    g_shownCursor = cursor;
    g_shownVisible = visible;
    plat::display::SetPointerShape(std::move(shape));
}

}  // namespace
}  // namespace plat::user

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR old;
    bool visible;
    {
        Guard lock(Lock());
        old = Input().cursorShape;
        Input().cursorShape = cursor;
        visible = Input().showCount >= 0;
    }
    // Called after the input lock is released, so that lock is never held while the pointer's lock
    // is taken.
    ShowPointer(cursor, visible);
    return old;
}

HCURSOR WINAPI GetCursor(void) {
    Guard lock(Lock());
    return Input().cursorShape;
}

// The pointer shows while the count is 0 or more. Two hides from 0 give -2 and need two shows to
// undo; ShowPointer sends nothing for the steps that leave visibility as it was.
int WINAPI ShowCursor(BOOL show) {
    int count;
    HCURSOR cursor;
    {
        Guard lock(Lock());
        count = show ? ++Input().showCount : --Input().showCount;
        cursor = Input().cursorShape;
    }
    ShowPointer(cursor, count >= 0);
    return count;
}

BOOL WINAPI SwapMouseButton(BOOL) { return FALSE; }

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT))
        return FALSE;
    Guard lock(Lock());
    InputState& in = Input();
    if (tme->dwFlags & TME_QUERY) {
        // A query writes its answer into the caller's structure and changes no tracking.
        tme->dwFlags = in.trackLeave ? TME_LEAVE : 0;
        tme->hwndTrack = in.trackLeave;
        return TRUE;
    }
    if (tme->dwFlags & TME_CANCEL) {
        // Only the window being tracked can cancel; a request from another one does nothing and
        // still succeeds.
        if (in.trackLeave == tme->hwndTrack)
            in.trackLeave = nullptr;
        return TRUE;
    }
    if (tme->dwFlags & TME_LEAVE) {
        // The mouse is already elsewhere, so no later move would report the leaving; the message
        // is posted right away.
        if (in.mouseWnd != tme->hwndTrack) {
            PostMessageA(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
            return TRUE;
        }
        // There is one slot for the process, so a new request replaces that of another window.
        in.trackLeave = tme->hwndTrack;
    }
    return TRUE;
}

namespace plat::user {
HCURSOR CurrentCursor() { return GetCursor(); }
bool CursorVisible() {
    Guard lock(Lock());
    return Input().showCount >= 0;
}
}  // namespace plat::user

// Runs its own message loop until the mouse leaves a small box around the press, which gives TRUE,
// or until a button message, Escape, WM_QUIT or a lost capture ends it with FALSE.
BOOL WINAPI DragDetect(HWND hwnd, POINT pt) {
    POINT start = pt;
    ClientToScreen(hwnd, &start);
    // The extra 1 makes the box even on both sides, as right and bottom are exclusive: from x =
    // 100 with a drag width of 4, 96 to 104 stays inside, while 95 or 105 is a drag.
    RECT zone{start.x - Metric(SM_CXDRAG), start.y - Metric(SM_CYDRAG),
              start.x + Metric(SM_CXDRAG) + 1, start.y + Metric(SM_CYDRAG) + 1};
    // Without the capture, moves outside the window would go to whatever lies under the pointer.
    SetCapture(hwnd);
    BOOL result = FALSE;
    bool done = false;
    while (!done) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            CallModalIdleHook(ModalKind::Tracking, hwnd);
            // If the release went elsewhere, no button message will come. The loop ends when the
            // queue is empty and both key states show the left button up; the queue is checked
            // again because the idle hook may have added messages.
            if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) &&
                !(GetAsyncKeyState(VK_LBUTTON) & 0x8000) && !(GetKeyState(VK_LBUTTON) & 0x8000))
                break;
            WaitMessage();
            continue;
        }
        switch (m.message) {
        case WM_MOUSEMOVE:
            if (m.pt.x < zone.left || m.pt.x >= zone.right || m.pt.y < zone.top ||
                m.pt.y >= zone.bottom)
                result = TRUE, done = true;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: done = true; break;
        case WM_KEYDOWN:
            if (m.wParam == VK_ESCAPE)
                done = true;
            break;
        case WM_QUIT:
            // The quit message was removed here, so it is posted again for the outer loop to find.
            PostQuitMessage(static_cast<int>(m.wParam));
            done = true;
            break;
        default: TranslateMessage(&m); DispatchMessageA(&m);
        }
        if (GetCapture() != hwnd)
            done = true;
    }
    // Another window may have taken the capture meanwhile, and then it is not ours to release.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return result;
}
