// The window manager's doors for tests and for the layers built on it (controls, dialogs, menus,
// the framework): input injection through the real input path, running a thread's messages until
// it is idle, modal loops and the hooks that answer them, built-in window classes, the menu bar in
// the non-client area, shared scroll-bar drawing, and what the speaker and message boxes left
// behind.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../winuser.h"

namespace plat::user {

// ---- input
// --------------------------------------------------------------------------------------- Each call
// goes through the input sink the window manager installed in the display, exactly as real input
// does; the messages wait in the queue of the thread that owns the target window until that thread
// pumps. Coordinates are screen pixels.
void InjectMouseMove(int x, int y);
void InjectMouseButton(int button, bool down, int x, int y);  // 0 left, 1 right, 2 middle
void InjectClick(int x, int y, int button = 0);               // move, down, up
void InjectDoubleClick(int x, int y);                         // two clicks within the time
void InjectWheel(int delta, int x, int y);
// A key going down or up, with the US layout's scan code. Keys make no characters by themselves
// (the display's contract): InjectChar or InjectText add them.
void InjectKey(UINT virtualKey, bool down);
void InjectKeyPress(UINT virtualKey);  // down and up
void InjectChar(unsigned ansiCode);
// Types text in the ANSI code page: per character Shift when the US layout needs it, the key down,
// the character, the key up. Characters without a key on that layout come as characters alone.
void InjectText(const std::string& text);

// ---- running messages
// ---------------------------------------------------------------------------- Dispatches
// everything waiting for the calling thread (sent messages, posted messages, input, paints, due
// timers) until nothing is left, as a message loop would (TranslateMessage and DispatchMessage);
// WM_QUIT is put back for the real loop. Answers the number of messages dispatched; stops after
// maxMessages (a window that invalidates itself forever).
int PumpUntilIdle(int maxMessages = 100000);
// Pumps for a span of the platform clock: in virtual time the clock is advanced in steps so that
// timers fire in order; in real time it waits.
void PumpFor(uint32_t milliseconds);

// ---- built-in window classes
// --------------------------------------------------------------------- Registers or replaces a
// class every module finds by name ("BUTTON", "EDIT", "#32770" ...), never unregistered. Safe at
// static-initialisation time. Before anything registers them, the standard names exist with
// DefWindowProcA, their usual class styles and window bytes, so that windows of those classes can
// be made while the controls are still missing.
void RegisterSystemClass(const WNDCLASSEXA& cls);
bool IsSystemClass(const char* name);

// ---- modal loops --------------------------------------------------------------------------------
enum class ModalKind { MessageBox, Dialog, Menu, MoveSize, ScrollBar, Tracking, DragDrop, Other };

// A modal message loop on the calling thread for `window` (the dialog, the menu owner, the window
// being moved): gets, filters (WH_MSGFILTER with filterCode), offers each message to preTranslate
// (the dialog manager's IsDialogMessage goes there; true means consumed), then translates and
// dispatches until done() answers true. When the queue runs dry it sends WM_ENTERIDLE to the
// owner (for dialog and menu loops), calls the modal idle hook, and waits. A WM_QUIT ends the loop
// and is posted again for the outer loop; the answer is then false.
bool RunModalLoop(HWND window, ModalKind kind, int filterCode, const std::function<bool()>& done,
                  const std::function<bool(MSG&)>& preTranslate = nullptr);

// Called on a modal loop's thread whenever it runs out of messages, before it waits: a test
// injects the input that ends the loop (or ends a dialog) here. Without a hook, a modal loop
// started by a mouse press (moving, sizing, caption buttons, scroll bars) ends by itself once the
// queue is empty and no mouse button is down, so headless runs never hang in one.
using ModalIdleHook = std::function<void(ModalKind kind, HWND window)>;
void SetModalIdleHook(ModalIdleHook hook);
void CallModalIdleHook(ModalKind kind, HWND window);
// Depth of the modal loops running on the calling thread.
int ModalDepth();

// Message boxes. The message-box function asks the answerer first: a non-zero answer is taken as
// the button pressed and no box appears. Every box (answered or shown) is recorded.
using MessageBoxAnswerer =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);
int AskMessageBoxAnswerer(HWND owner, const char* text, const char* caption, UINT type);
struct RecordedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
};
void RecordMessageBox(const RecordedMessageBox& box);
std::vector<RecordedMessageBox> RecordedMessageBoxes();
void ClearRecordedMessageBoxes();

// MessageBeep has no speaker: the sound types are recorded, oldest first.
std::vector<UINT> RecordedMessageBeeps();
void ClearRecordedMessageBeeps();

// ---- menus in the non-client area
// ---------------------------------------------------------------- The menu layer fills these in.
// The window manager reserves the bar above the client area of a top-level window that has a menu
// (GetMenu), paints it through paintBar during WM_NCPAINT and hands clicks on it (HTMENU), the
// system-menu box (HTSYSMENU) and the keyboard menu commands (SC_KEYMENU, SC_MOUSEMENU) to track.
// Without hooks the bar is SM_CYMENU high and plain.
struct MenuBarHooks {
    // Height of the bar for a window of this width (may wrap to several rows).
    int (*barHeight)(HWND window, HMENU menu, int width) = nullptr;
    // Paints the bar; bar is in window coordinates of the window DC.
    void (*paintBar)(HWND window, HDC windowDC, const RECT* bar, HMENU menu) = nullptr;
    // Runs the menu: hitTest is HTMENU or HTSYSMENU for the mouse (point in screen coordinates),
    // or 0 for the keyboard (key is the character after Alt, or 0 for Alt/F10 alone).
    void (*track)(HWND window, int hitTest, POINT screen, UINT key) = nullptr;
    // DestroyWindow destroys the menu of the window it destroys.
    void (*destroyMenu)(HMENU menu) = nullptr;
    // The class menu (lpszMenuName) of a top-level window made without a menu of its own.
    HMENU (*loadMenu)(HINSTANCE instance, LPCSTR name) = nullptr;
};
void SetMenuBarHooks(const MenuBarHooks& hooks);
const MenuBarHooks& GetMenuBarHooks();

// ---- scroll bars
// --------------------------------------------------------------------------------- The drawing and
// the mouse tracking of the bars that WS_HSCROLL/WS_VSCROLL windows carry, offered to the
// scroll-bar control so that both look and behave alike. rect is in the DC's coordinates.
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };
void DrawScrollBar(HDC dc, const RECT& rect, bool vertical, const SCROLLINFO& info, bool enabled,
                   ScrollPart pressed);
ScrollPart ScrollBarHitTest(const RECT& rect, bool vertical, const SCROLLINFO& info, POINT p);
// Thumb position and length along the bar for the info (0 length: no thumb).
void ScrollBarThumb(const RECT& rect, bool vertical, const SCROLLINFO& info, int* start,
                    int* length);

// ---- the desktop
// --------------------------------------------------------------------------------- Repaints the
// whole desktop: the background, then every window (frames at once, clients through WM_PAINT). Done
// by itself when the display is reconfigured.
void RepaintDesktop();
// The work area SPI_GETWORKAREA answers (the whole screen unless set).
void SetWorkArea(const RECT* area);
// Back to the classic scheme and default parameters (colours, double-click time, work area ...).
void ResetSystemSettings();
// The current keyboard layout identifier ("00000409" by default), for the programs that map keys
// by layout.
void SetKeyboardLayoutName(const char* klid);
// The cursor SetCursor chose last and whether ShowCursor keeps it visible, for the presenter.
HCURSOR CurrentCursor();
bool CursorVisible();

// ---- diagnostics
// --------------------------------------------------------------------------------- Number of live
// windows of this process (the desktop not counted).
int WindowCount();

// ---- other processes
// ---------------------------------------------------------------------------------------------
// What the receiver of this process does with one datagram from another process of the root: a
// posted message for one of this process's published top-level windows. Messages whose parameters
// would be the sender's pointers are refused. Answers whether a message was queued.
bool ReceiveRemotePacket(const void* data, size_t size);
// The datagram PostMessage sends to another process for these arguments.
std::string RemotePacket(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace plat::user
