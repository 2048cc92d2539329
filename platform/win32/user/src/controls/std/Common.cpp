// Helpers every standard control uses.
#include <cstring>

#include "Controls.h"
#include "winnls.h"

namespace plat::user::ctrl {

HFONT DrawFont(HFONT font) {
    // A null font stands for the stock GUI font. Stock objects belong to the system, so callers
    // have nothing to delete.
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

FontMetrics MeasureFont(HFONT font) {
    // The metrics start at zero, so a failed GetTextMetricsA falls through to the 13 and 6 pixel
    // fallbacks below. Callers divide by these numbers, so neither may be zero.
    FontMetrics m;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, DrawFont(font));
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) {
        m.height = tm.tmHeight;
        m.aveWidth = tm.tmAveCharWidth;
        m.ascent = tm.tmAscent;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (m.height <= 0)
        m.height = 13;
    if (m.aveWidth <= 0)
        m.aveWidth = 6;
    return m;
}

UINT ControlId(HWND hwnd) { return static_cast<UINT>(GetWindowLongA(hwnd, GWL_ID)); }

HWND NotifyTarget(HWND hwnd) { return GetParent(hwnd); }

void Notify(HWND hwnd, UINT code, HWND to) {
    HWND target = to ? to : NotifyTarget(hwnd);
    if (!target)
        return;
    // Sent, not posted: the parent's handler runs to its end before this returns and may destroy
    // the control, so callers check IsWindow before they go on.
    SendMessageA(target, WM_COMMAND, MAKEWPARAM(ControlId(hwnd), code),
                 reinterpret_cast<LPARAM>(hwnd));
}

HBRUSH ControlColor(HWND hwnd, HDC dc, UINT message) {
    HWND parent = NotifyTarget(hwnd);
    LRESULT r = 0;
    if (parent)
        r = SendMessageA(parent, message, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(hwnd));
    if (!r)
        r = DefWindowProcA(parent ? parent : hwnd, message, reinterpret_cast<WPARAM>(dc),
                           reinterpret_cast<LPARAM>(hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

void DrawEtchedText(HDC dc, const char* text, int length, RECT rect, UINT format) {
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF color = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    RECT shifted = rect;
    // The highlight copy goes down first, so the shadow copy covers it where the two overlap.
    OffsetRect(&shifted, 1, 1);
    DrawTextA(dc, text, length, &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    DrawTextA(dc, text, length, &rect, format);
    SetTextColor(dc, color);
    SetBkMode(dc, mode);
}

bool IsClass(HWND hwnd, const char* name) {
    // A longer class name is cut to 31 characters plus the terminator.
    char buffer[32];
    int n = GetClassNameA(hwnd, buffer, sizeof buffer);
    return n > 0 && lstrcmpiA(buffer, name) == 0;
}

}  // namespace plat::user::ctrl
