// What the common dialogs share: the extended error and name matching.
#include <algorithm>

#include "DialogInternal.h"

namespace plat::dlg {
namespace {
// Shared helpers for the common dialogs: the extended error, window placement, file name patterns
// and the drawing of list rows. The error is kept per thread, so CommDlgExtendedError reports what
// a dialog on the calling thread stored last. The other helpers keep no state between calls.
thread_local DWORD t_error = 0;
}

void SetCommDlgError(DWORD error) { t_error = error; }

// Centres on the given window, or on the work area when around is null, and then keeps the dialog
// inside the work area.
void CentreDialog(HWND dialog, HWND around) {
    RECT work, r;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(dialog, &r);
    RECT centre = work;
    if (around)
        GetWindowRect(around, &centre);
    int w = r.right - r.left, h = r.bottom - r.top;
    // With a work area of 0..1920, an owner at 1700..1900 and a dialog 400 wide, the centred 1600
    // is cut to 1520. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires; an oversized dialog starts at the left edge.
    int x = std::clamp<int>(centre.left + ((centre.right - centre.left) - w) / 2, work.left,
                            std::max<int>(work.left, work.right - w));
    int y = std::clamp<int>(centre.top + ((centre.bottom - centre.top) - h) / 2, work.top,
                            std::max<int>(work.top, work.bottom - h));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// '*' matches any run, '?' one character; letters compare without case. "*.*" matches names
// without a dot too, as the platform's patterns do.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*" || pattern == "*")
        return true;
    std::string p = Upper(pattern), n = Upper(name);
    size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            // On a mismatch the last '*' takes one more character and matching resumes after it.
            // For "*.txt" and "a.b.txt" the first dot fails at 'b', so the star grows until the
            // second dot fits.
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    // "name." matches "name" (a pattern's trailing dot means "no extension").
    if (pi + 1 == p.size() && p[pi] == '.' && n.find('.') == std::string::npos)
        return true;
    // Pattern text left over means the name was too short, as with "ab?" and "ab".
    return pi == p.size();
}

void DrawListItem(const DRAWITEMSTRUCT* di, int indent, bool folder, const std::string& text) {
    HDC dc = di->hDC;
    RECT r = di->rcItem;
    bool selected = (di->itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An itemID of -1 stands for an empty list that has the focus: only the background and the
    // focus rectangle are drawn.
    if (di->itemID != static_cast<UINT>(-1) && !text.empty()) {
        int h = r.bottom - r.top;
        // At most 12 pixels, less in low rows. A row 16 high gets a glyph 12 high, placed 2 pixels
        // from the top.
        int g = std::min(h - 4, 12);
        RECT glyph{r.left + 2 + indent, r.top + (h - g) / 2, r.left + 2 + indent + g + 2,
                   r.top + (h - g) / 2 + g};
        HBRUSH outline = CreateSolidBrush(RGB(0, 0, 0));
        if (folder) {
            // A folder: a yellow body with a tab on its top left.
            RECT tab{glyph.left, glyph.top, glyph.left + (glyph.right - glyph.left) / 2,
                     glyph.top + 3};
            RECT body{glyph.left, glyph.top + 2, glyph.right, glyph.bottom};
            HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 128));
            FillRect(dc, &tab, yellow);
            FillRect(dc, &body, yellow);
            FrameRect(dc, &body, outline);
            DeleteObject(yellow);
        } else {
            // A document: a white page.
            RECT page{glyph.left + 1, glyph.top, glyph.right - 1, glyph.bottom};
            FillRect(dc, &page, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &page, outline);
        }
        DeleteObject(outline);
        RECT tr{glyph.right + 4, r.top, r.right, r.bottom};
        int oldMode = SetBkMode(dc, TRANSPARENT);
        COLORREF oldColor =
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // DT_NOPREFIX shows an ampersand in a name as it is instead of underlining the next
        // letter.
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &tr,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    }
    if (di->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &r);
}

}  // namespace plat::dlg

DWORD WINAPI CommDlgExtendedError(void) { return plat::dlg::t_error; }
