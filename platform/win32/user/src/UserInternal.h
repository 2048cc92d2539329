// The window manager's shared state: windows, classes, per-thread queues and the input state.
//
// Locking: one recursive lock guards every structure here. Window procedures and hooks are always
// called with the lock released (they may send to other threads, which take it too). Queues are
// also kernel waitables; their wake state is atomic so that the kernel lock never nests inside the
// window manager's lock.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "plat/Clock.h"
#include "plat/Kernel.h"
#include "plat/User.h"
#include "plat/gdi/Region.h"
#include "w32kernel.h"
#include "winuser.h"

namespace plat::user {

using gdi::Region;

std::recursive_mutex& Lock();
using Guard = std::unique_lock<std::recursive_mutex>;

struct Queue;

// ---- classes ------------------------------------------------------------------------------------
struct WndClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtraSize = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    ULONG_PTR menuId = 0;  // MAKEINTRESOURCE menus
    std::vector<uint8_t> clsExtra;
    bool system = false;
    bool global = false;
    bool unregistered = false;
    HDC classDC = nullptr;
    int windows = 0;
};

std::shared_ptr<WndClass> FindClass(LPCSTR name, HINSTANCE instance);
std::string ClassNameOf(LPCSTR nameOrAtom);

// ---- scroll bars of a window --------------------------------------------------------------------
struct ScrollBarState {
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0};
    bool shown = false;  // visible because of WS_HSCROLL/WS_VSCROLL
    UINT disabledArrows = 0;
};

// ---- windows ------------------------------------------------------------------------------------
struct Wnd {
    HWND handle = nullptr;
    std::shared_ptr<WndClass> cls;
    Wnd* parent = nullptr;                       // the desktop for top-level windows
    std::vector<std::shared_ptr<Wnd>> children;  // z-order, topmost first
    HWND owner = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0;  // child id, or the menu of a top-level window
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;
    std::string text;
    RECT window{0, 0, 0, 0};  // in the parent's client coordinates
    RECT client{0, 0, 0, 0};  // same coordinates
    uint32_t tid = 0;
    std::shared_ptr<Queue> queue;

    // Painting: the update region in window coordinates (origin at the window's top-left).
    Region update;
    bool erase = false;
    bool frameDirty = false;
    bool internalPaint = false;
    bool countedForPaint = false;
    bool redrawOff = false;  // WM_SETREDRAW FALSE

    // Placement.
    RECT normal{0, 0, 0, 0};
    POINT minPos{-1, -1};
    POINT maxPos{-1, -1};
    bool restoreToMaximized = false;
    bool ncActive = false;
    bool flashed = false;

    std::map<std::string, HANDLE> props;  // names upper-cased; atoms as "#n"
    HDC ownDC = nullptr;
    ScrollBarState hscroll, vscroll;
    HWND lastActivePopup = nullptr;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    HFONT font = nullptr;
    WORD hotKey = 0;  // WM_SETHOTKEY

    bool creating = true;
    bool destroying = false;
    bool destroyed = false;
    bool isDesktop = false;
    bool sentShowFirst = false;

    bool Visible() const { return (style & WS_VISIBLE) != 0; }
    bool IsChild() const { return (style & WS_CHILD) != 0; }
    bool TopLevel() const { return parent && parent->isDesktop; }
};

// Live windows by handle; nullptr for unknown or destroyed handles. Under the lock.
Wnd* Find(HWND hwnd);
std::shared_ptr<Wnd> FindShared(HWND hwnd);
Wnd* Desktop();
void ForEachWindow(const std::function<void(Wnd*)>& f);  // pre-order from the desktop
int LiveWindowCount();
// HWND values are unique within the machine root (shared counter), so that windows of other
// processes can be named.
HWND AllocateHandle();
void RegisterHandle(const std::shared_ptr<Wnd>& wnd);
void UnregisterHandle(HWND hwnd);
bool HandleInUse(HWND hwnd);

// Geometry helpers (under the lock). Screen coordinates of a window's parts.
POINT ClientOrigin(const Wnd* w);  // screen position of the client (0,0)
RECT ScreenWindowRect(const Wnd* w);
RECT ScreenClientRect(const Wnd* w);
Wnd* TopLevelOf(Wnd* w);
bool IsVisibleChain(const Wnd* w);  // visible with every ancestor
bool IsDescendant(const Wnd* ancestor, const Wnd* w);
// The window the mouse is over: top-level windows by z-order, then the deepest visible child
// (disabled children give way to their parent when asked).
Wnd* WindowAtPoint(POINT screen, bool skipDisabledChildren, HWND exclude);
// The same, passing over the windows in `skip` (those that answered HTTRANSPARENT): the search
// goes on with what lies below them, siblings first, then their parent.
Wnd* WindowAtPointSkipping(POINT screen, bool skipDisabledChildren, const std::vector<HWND>& skip);

// Visible region in screen coordinates: the part of the window (client or whole) that drawing may
// touch, after clipping by ancestors, overlapping siblings and (when asked) children.
Region VisibleRegion(const Wnd* w, bool clientOnly, bool clipChildren, bool clipSiblings);
// What the window covers on the screen (window rectangle after the ancestors' clipping and the
// overlapping windows above), children included.
Region CoveredRegion(const Wnd* w);

// Calls the window's procedure (through the call hooks). No lock may be held.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The same with the procedure already looked up (nullptr: the default one).
LRESULT CallProcOf(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// SendMessage without the cross-process part.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- queues -------------------------------------------------------------------------------------
struct Timer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    uint64_t due = 0;
    TIMERPROC proc = nullptr;
    std::function<void()> internal;  // system timers (the caret's blink) run instead of a message
    bool pending = false;
};

// A raw input event waiting in a thread's queue; cooked into a message when the thread looks at it.
struct InputEvent {
    enum Kind { MouseMove, MouseButton, Wheel, Key, Char } kind = MouseMove;
    POINT pt{0, 0};
    int button = 0;
    bool down = false;
    int wheel = 0;
    UINT vk = 0;
    UINT scan = 0;
    LPARAM keyLParam = 0;
    std::string chars;  // characters the key made (real input sends them separately)
    bool charsAttached = false;
    unsigned ch = 0;
    bool sys = false;  // a key with Alt held (or F10): WM_SYSKEYDOWN/UP
    DWORD time = 0;
    WORD keys = 0;            // MK_ flags at the time of the event
    BYTE keyState[256] = {};  // the keyboard as it was: the thread's key state once taken
    // Cooked form, once looked at.
    bool cooked = false;
    MSG msg{};
    int hit = HTCLIENT;
};

struct PostedMessage {
    MSG msg{};
    bool internal = false;  // window-manager requests travelling through the queue
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool replied = false;
    bool wantsReply = true;
    SENDASYNCPROC callback = nullptr;
    ULONG_PTR callbackData = 0;
    std::weak_ptr<Queue> sender;
};

// A wait bit beside the QS_ kinds: an answer to a message this thread sent arrived.
constexpr uint32_t kReplyBit = 0x80000000u;

struct Queue : public plat::Waitable {
    explicit Queue(uint32_t threadId) : tid(threadId) {}
    const char* TypeName() const override { return "MessageQueue"; }
    bool IsSignalledFor(uint32_t) const override;
    // A due timer signals the queue: its wait wakes at the clock's steps while one is set.
    bool WatchesClock() const override {
        return (wakeMask.load() & QS_TIMER) && nextTimer.load() != UINT64_MAX;
    }

    uint32_t tid;
    bool alive = true;
    std::deque<PostedMessage> posted;
    std::deque<InputEvent> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<std::shared_ptr<SentMessage>> receiving;  // being handled, innermost last
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    int paintCount = 0;
    BYTE keyState[256] = {};
    bool keyStateValid = false;

    // The message being handled: GetMessageTime, GetMessagePos.
    DWORD lastTime = 0;
    POINT lastPos{0, 0};
    // The last input key message taken, with the characters the keyboard made for it.
    MSG lastKey{};
    std::string lastKeyChars;
    bool lastKeyHasChars = false;
    int modalDepth = 0;

    // Wake state, read by waits under the kernel lock.
    std::atomic<uint32_t> changed{0};  // QS_ bits arrived since the queue was last looked at
    std::atomic<uint32_t> present{0};  // QS_ bits of what waits in the queue now
    std::atomic<uint32_t> wakeMask{QS_ALLINPUT};
    std::atomic<bool> inputAvailable{false};  // MWMO_INPUTAVAILABLE: wake on present, not changed
    std::atomic<uint64_t> nextTimer{UINT64_MAX};
    std::atomic<uint32_t> replies{0};  // bumped when a message this thread sent got its answer
    std::atomic<uint32_t> seenReplies{0};
};

// The calling thread's queue, made on first use.
std::shared_ptr<Queue> CurrentQueue();
Queue& CurrentQueueRef();  // the same, lasting as long as the thread
std::shared_ptr<Queue> QueueOf(uint32_t tid);  // nullptr when the thread has none
// Wake a queue's thread: new things of the QS_ kinds in bits.
void Wake(Queue& q, uint32_t bits);
void RefreshPresent(Queue& q);   // under the lock
void RefreshTimerDue(Queue& q);  // under the lock
// Posts to the window's queue (no cross-process part). Under no lock requirement.
bool PostLocal(Wnd* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool internal = false);
// Internal requests that travel through a queue (run by the owning thread when it looks).
enum InternalMessage : UINT {
    kInternalShowWindow = 0x7F01,  // wParam: show command
    kInternalSetForeground = 0x7F02,
    kInternalDestroy = 0x7F03,
    kInternalActivate = 0x7F04,  // wParam: WA_ code
};

// Handles every message sent to the calling thread by other threads. Answers whether any ran.
bool ProcessSentMessages(Queue& q);

// ---- paint
// ------------------------------------------------------------------------------------------ Adds
// to / removes from a window's update region (window coordinates) and keeps the queue's count of
// windows that need painting. Under the lock.
void AddUpdate(Wnd* w, const Region& region, bool erase, bool frame);
void SubtractUpdate(Wnd* w, const Region& region);
void SetInternalPaint(Wnd* w, bool on);
void UpdatePaintCount(Wnd* w);
// Screen region newly uncovered: invalidated on every window under it, and the desktop background
// repainted there.
void ExposeScreenRegion(const Region& screen);
// Invalidates (with erase and frame) everything a window covers, children included.
void InvalidateWholeWindow(Wnd* w);
// The first window of the thread that needs painting (parents before children), or nullptr.
Wnd* FindPaintWindow(Queue& q, HWND filter);
// Sends WM_NCPAINT when only the frame needs it. No lock held.
void PaintFrameNow(HWND hwnd);
// Paints the desktop background over a screen region.
void PaintDesktopBackground(const Region& screen);
// The DC of a window for its own painting (client or whole window) clipped to its visible region
// and, when given, to a screen region.
HDC MakeWindowDC(HWND hwnd, bool wholeWindow, const Region* clip, bool intersect, DWORD flags);
// Updates the areas of the windows' own DCs after the geometry changed.
void RefreshOwnDCs();
void ReleaseWindowDCs(Wnd* w);  // the window is going away
void ForgetWindowDC(HDC dc);

// ---- window position ----------------------------------------------------------------------------
bool SetWindowPosInternal(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL ShowWindowInternal(HWND hwnd, int cmd);
// Non-client geometry computed by the default WM_NCCALCSIZE: the client rectangle for a window
// rectangle of that style.
RECT DefaultClientRect(HWND hwnd, const RECT& windowRect);
void GetMinMaxInfo(HWND hwnd, MINMAXINFO* info);
void UpdateLastActivePopup(Wnd* w);

// ---- input --------------------------------------------------------------------------------------
struct InputState {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    uint32_t activeThread = 0;
    POINT cursor{0, 0};
    RECT clip{0, 0, 0, 0};
    bool clipped = false;
    HCURSOR cursorShape = nullptr;
    int showCount = 0;
    BYTE async[256] = {};    // bit 7 down, bit 0 toggled
    BYTE pressed[256] = {};  // pressed since the last GetAsyncKeyState
    // Double clicks.
    DWORD lastClickTime = 0;
    POINT lastClickPt{0, 0};
    int lastClickButton = -1;
    HWND lastClickWnd = nullptr;
    int lastClickHit = 0;
    bool lastWasDouble = false;
    HWND mouseWnd = nullptr;       // window under the mouse for TrackMouseEvent
    uint32_t mouseDownThread = 0;  // took the last button press: gets the drag that follows
    uint32_t lastMouseThread = 0;
    HWND trackLeave = nullptr;
};
InputState& Input();
// Files dropped from outside (Linux paths) at a screen point: WM_DROPFILES posted to the window
// there that accepts files; false when none does or no file lies inside the machine root.
bool DeliverFileDrop(const std::vector<std::string>& linuxPaths, POINT screen);
// A drop handle of the names with the point in the receiver's client coordinates.
HDROP MakeDropHandle(const std::vector<std::string>& windowsPaths, POINT client, bool nonClient);
void InstallInputSink();  // once, at first use of the window manager
// Cooks the first input event of the queue (under the lock, may release it to send hit tests).
// Answers false when the event went elsewhere or was dropped.
bool CookInput(Queue& q, size_t index, Guard& lock);
// The side effects of taking an input message out of the queue: key state, activation on click,
// WM_SETCURSOR. Answers false when the message was eaten. No lock held.
bool OnInputRemoved(Queue& q, MSG& msg, const InputEvent& ev);
// A key pressed while Alt is down: releasing Alt no longer opens the menu, whoever took the key.
void CancelMenuActivation();
void UpdateKeyStateFromMessage(Queue& q, const MSG& msg);
// Focus, activation and capture bookkeeping when a window hides or goes away. No lock held.
void WindowGoingAway(HWND hwnd, bool destroying);
void ActivateWindow(HWND hwnd, int how, bool setFocus);
WORD CurrentMouseKeys();

// ---- keyboard layout ----------------------------------------------------------------------------
UINT ScanCodeOf(UINT vk);
UINT VkOfScan(UINT scan);
// Character a key makes with the given key state (0 for none).
int KeyToChar(UINT vk, const BYTE* keyState);
bool IsExtendedKey(UINT vk);

// ---- caret --------------------------------------------------------------------------------------
void CaretHideForPaint(HWND hwnd);
void CaretShowAfterPaint(HWND hwnd);
void CaretWindowGone(HWND hwnd);

// ---- hooks --------------------------------------------------------------------------------------
bool HasHooks(int idHook);
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);

// ---- timers
// ----------------------------------------------------------------------------------------- The
// first due timer of the queue, made into a WM_TIMER message (removing resets its due time).
bool TakeTimer(Queue& q, HWND filter, UINT minMsg, UINT maxMsg, bool remove, MSG* out);
void KillWindowTimers(HWND hwnd);
UINT_PTR SetSystemTimer(HWND hwnd, UINT_PTR id, UINT elapse, std::function<void()> fn);
void KillSystemTimer(HWND hwnd, UINT_PTR id);

// ---- metrics and colours ------------------------------------------------------------------------
int Metric(int index);
COLORREF SysColor(int index);
HBRUSH SysBrush(int index);
HBRUSH ResolveBrush(HBRUSH brush);  // COLOR_x + 1 values to the system brush
void CaptionFont(LOGFONTA* lf);
void MenuFont(LOGFONTA* lf);
void MessageFont(LOGFONTA* lf);
void SmallCaptionFont(LOGFONTA* lf);
HFONT CaptionFontHandle();
RECT WorkArea();

// ---- the non-client area
// ---------------------------------------------------------------------------- The frame widths of
// a window of that style (per side), excluding caption and menu.
struct FrameMetrics {
    int left = 0, top = 0, right = 0, bottom = 0;  // border, frame and edges
    int caption = 0;                               // caption height, 0 without one
    int menu = 0;                                  // menu bar height, 0 without one
    int clientEdge = 0;                            // WS_EX_CLIENTEDGE/STATICEDGE inside the frame
    bool vscroll = false, hscroll = false;
    bool toolWindow = false;
};
FrameMetrics FrameOf(DWORD style, DWORD exStyle, bool hasMenu, HWND hwnd, int width);
void PaintNonClient(HWND hwnd, HRGN clip);
LRESULT NonClientHitTest(HWND hwnd, POINT screen);
void NonClientButtonDown(HWND hwnd, int hit, POINT screen);
void NonClientDoubleClick(HWND hwnd, int hit, POINT screen);
void MoveSizeLoop(HWND hwnd, UINT command, POINT screen);
void ScrollBarTrack(HWND hwnd, int bar, POINT screen);
// Caption-button rectangles in window coordinates (empty when absent).
RECT CaptionButtonRect(HWND hwnd, int hit);
// A window's own scroll bar (SB_HORZ, SB_VERT) in screen coordinates; false without one.
bool WindowScrollBarRect(HWND hwnd, int bar, RECT* screen);
void SetScrollBarsShown(Wnd* w);

// ---- cross-process
// ---------------------------------------------------------------------------------- The shared
// table of top-level windows of the root.
struct RemoteWindow {
    HWND hwnd = nullptr;
    uint32_t pid = 0;
    uint32_t tid = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string className;
    std::string title;
};
void PublishWindow(Wnd* w);  // under the lock; adds or refreshes a top-level window's entry
void UnpublishWindow(HWND hwnd);
// Under the lock: tells the display whether any top-level window shows (visible, not minimised).
void NoteDesktopShowing();
bool FindRemote(HWND hwnd, RemoteWindow* out);  // a live window of another process of the root
std::vector<RemoteWindow> RemoteWindows();      // live top-level windows of other processes
bool PostRemote(const RemoteWindow& target, UINT msg, WPARAM wParam, LPARAM lParam);
void EnsureListener();  // the socket that receives messages for this process's windows

// ---- misc ---------------------------------------------------------------------------------------
void SendStyleChanged(HWND hwnd, int which, DWORD oldStyle, DWORD newStyle);
bool Exiting();
uint32_t ProcessId();
// Current window procedure a DispatchMessage/SendMessage reaches.
WNDPROC ProcOf(HWND hwnd);

inline RECT MakeRect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
inline bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT OffsetR(RECT r, int dx, int dy) {
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
    return r;
}
inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (EmptyRect(r))
        r = RECT{0, 0, 0, 0};
    return r;
}

// HRGN <-> Region through the drawing layer's public functions.
Region RegionFromHrgn(HRGN rgn);
HRGN HrgnFromRegion(const Region& region);
void SetHrgn(HRGN target, const Region& region);

}  // namespace plat::user
