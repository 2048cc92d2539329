// The caret: one per desktop, drawn by inverting its rectangle in its window and blinking on a
// system timer of the window's thread. Painting hides it around BeginPaint/EndPaint.
#include "UserInternal.h"

namespace plat::user {
namespace {

// Keeps a single caret in g_caret and shows it by inverting its pixels, so a second inversion at
// the same place and size removes it. The public calls, the paint hooks and the blink timer all
// work on that state under g_caretLock, and drawn records whether the pixels are inverted now. A
// caret is created hidden with hideCount at 1, and ShowCaret must bring the count to 0 before it
// is drawn and blinks. Painting hides it through the separate paintHidden flag, which leaves the
// count alone.
struct Caret {
    HWND hwnd = nullptr;
    HBITMAP bitmap = nullptr;  // null solid, 1 grey, else the bitmap's pattern
    int width = 0, height = 0;
    POINT pos{0, 0};
    int hideCount = 1;
    bool drawn = false;
    bool paintHidden = false;
    UINT blink = 530;
};

// Recursive because CreateCaret holds it while calling GetCaretBlinkTime, which takes it again.
std::recursive_mutex g_caretLock;
Caret g_caret;
constexpr UINT_PTR kBlinkTimer = 1;

// Each of the three drawing modes undoes itself when run twice, so position, size and bitmap must
// not change between drawing and erasing.
void Invert(const Caret& c) {
    HDC dc = GetDC(c.hwnd);
    if (!dc)
        return;
    if (c.bitmap && c.bitmap != reinterpret_cast<HBITMAP>(1)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, c.bitmap);
        BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else if (c.bitmap) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
        SelectObject(dc, old);
    } else {
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    }
    ReleaseDC(c.hwnd, dc);
}

void Toggle() {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    // A tick that arrives while the caret is hidden or its window is painting must not invert
    // anything.
    if (!g_caret.hwnd || g_caret.hideCount > 0 || g_caret.paintHidden)
        return;
    Invert(g_caret);
    g_caret.drawn = !g_caret.drawn;
}

// The caller holds the lock. Without the test, a call on a caret in its off phase would draw it
// instead.
void Erase() {
    if (g_caret.drawn) {
        Invert(g_caret);
        g_caret.drawn = false;
    }
}

void StartBlink() {
    KillSystemTimer(g_caret.hwnd, kBlinkTimer);
    SetSystemTimer(g_caret.hwnd, kBlinkTimer, g_caret.blink, [] { Toggle(); });
}

}  // namespace

void CaretHideForPaint(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (g_caret.hwnd != hwnd || g_caret.paintHidden)
        return;
    Erase();
    g_caret.paintHidden = true;
}

void CaretShowAfterPaint(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (g_caret.hwnd != hwnd || !g_caret.paintHidden)
        return;
    g_caret.paintHidden = false;
    // A caret hidden by count stays hidden after painting; otherwise it is drawn at once, without
    // waiting for a tick.
    if (g_caret.hideCount == 0) {
        Invert(g_caret);
        g_caret.drawn = true;
    }
}

void CaretWindowGone(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (g_caret.hwnd != hwnd)
        return;
    KillSystemTimer(hwnd, kBlinkTimer);
    g_caret = Caret{};
}

}  // namespace plat::user

using namespace plat::user;

BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    if (!IsWindow(hwnd))
        return FALSE;
    DestroyCaret();
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    g_caret = Caret{};
    g_caret.hwnd = hwnd;
    g_caret.bitmap = bitmap;
    if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
        BITMAP bm{};
        if (GetObjectA(bitmap, sizeof bm, &bm)) {
            width = bm.bmWidth;
            height = bm.bmHeight;
        }
    }
    g_caret.width = width ? width : GetSystemMetrics(SM_CXBORDER);
    g_caret.height = height ? height : GetSystemMetrics(SM_CYBORDER);
    g_caret.blink = GetCaretBlinkTime();
    return TRUE;
}

BOOL WINAPI DestroyCaret(void) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (!g_caret.hwnd)
        return FALSE;
    Erase();
    KillSystemTimer(g_caret.hwnd, kBlinkTimer);
    UINT blink = g_caret.blink;
    g_caret = Caret{};
    g_caret.blink = blink;
    return TRUE;
}

BOOL WINAPI ShowCaret(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (!g_caret.hwnd || (hwnd && hwnd != g_caret.hwnd))
        return FALSE;
    if (g_caret.hideCount == 0)
        return TRUE;
    // Hides nest: if HideCaret raises the count from 1 to 2, two ShowCaret calls take it to 1 and
    // then 0, and only the second draws.
    if (--g_caret.hideCount == 0) {
        // During painting only the timer starts; CaretShowAfterPaint draws when the paint ends.
        if (!g_caret.paintHidden) {
            Invert(g_caret);
            g_caret.drawn = true;
        }
        StartBlink();
    }
    return TRUE;
}

BOOL WINAPI HideCaret(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (!g_caret.hwnd || (hwnd && hwnd != g_caret.hwnd))
        return FALSE;
    if (g_caret.hideCount++ == 0) {
        Erase();
        KillSystemTimer(g_caret.hwnd, kBlinkTimer);
    }
    return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (!g_caret.hwnd)
        return FALSE;
    if (g_caret.pos.x == x && g_caret.pos.y == y)
        return TRUE;
    bool was = g_caret.drawn;
    // Erasing must come before the position changes, since Invert uses the stored position and
    // would otherwise leave the old pixels inverted.
    Erase();
    g_caret.pos = POINT{x, y};
    if (was || (g_caret.hideCount == 0 && !g_caret.paintHidden)) {
        Invert(g_caret);
        g_caret.drawn = true;
        // Restarting the timer keeps the moved caret visible for a full interval.
        StartBlink();
    }
    return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT p) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    if (!p || !g_caret.hwnd)
        return FALSE;
    *p = g_caret.pos;
    return TRUE;
}

UINT WINAPI GetCaretBlinkTime(void) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    return g_caret.blink;
}

BOOL WINAPI SetCaretBlinkTime(UINT ms) {
    std::lock_guard<std::recursive_mutex> guard(g_caretLock);
    // Zero selects 530. A running timer keeps its interval until StartBlink runs again on a show
    // or a move.
    g_caret.blink = ms ? ms : 530;
    return TRUE;
}
