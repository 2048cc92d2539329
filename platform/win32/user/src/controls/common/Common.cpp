// Registration of the common controls as built-in classes, and the helpers they share.
#include "Common.h"

#include "plat/User.h"

namespace plat::cc {
namespace {

// One row of the table in RegisterAll, holding just what differs between the controls; the fields
// shared by the classes are filled in by the loop there.
struct ClassSpec {
    const char* name;
    WNDPROC proc;
    UINT style;
    // The + 1 is the WNDCLASS convention for system colours: COLOR_SCROLLBAR is 0, so without the
    // offset it could not be told from a null brush.
    int background;  // COLOR_x + 1, 0 for none
};

void RegisterAll() {
    const ClassSpec specs[] = {
        {TRACKBAR_CLASSA, TrackbarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
        {UPDOWN_CLASSA, UpDownProc, CS_HREDRAW | CS_VREDRAW, 0},
        {PROGRESS_CLASSA, ProgressProc, CS_HREDRAW | CS_VREDRAW, 0},
        {STATUSCLASSNAMEA, StatusBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
        {WC_TABCONTROLA, TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
        {TOOLTIPS_CLASSA, ToolTipProc, CS_DBLCLKS | CS_SAVEBITS, 0},
        {WC_LISTVIEWA, ListViewProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
        {WC_HEADERA, HeaderProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
        {TOOLBARCLASSNAMEA, ToolbarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0},
    };
    for (const ClassSpec& s : specs) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        // CS_GLOBALCLASS lets any module of the process create these windows, whatever instance
        // handle it passes.
        wc.style = s.style | CS_GLOBALCLASS;
        wc.lpfnWndProc = s.proc;
        wc.cbWndExtra = kWndExtra;
        // A background of 0 becomes a null brush, so default WM_ERASEBKGND handling paints nothing
        // for such a class.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(s.background));
        // No class cursor: DefControlProc sets the arrow, so that nothing of the drawing layer
        // runs during static initialisation.
        wc.lpszClassName = s.name;
        plat::user::RegisterSystemClass(wc);
    }
}

// The classes exist as soon as the window library is loaded.
const bool g_registered = (RegisterAll(), true);

}  // namespace

// Fallback for messages a control does not handle itself; only the cursor over the client area
// differs from DefWindowProcA. Hits on borders still go there, which keeps the sizing cursors.
LRESULT DefControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        // The parent is asked first; a nonzero answer means it has set a cursor, and setting the
        // arrow afterwards would undo that.
        if (HWND parent = GetParent(hwnd))
            if (SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int LineHeight(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The DC's former font goes back before the release, so the caller's font is not left selected
    // and can be deleted.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

SIZE TextExtent(HFONT font, const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    // An empty string has no extent, so the font's height stands in and a layout still reserves a
    // full line, with a width of 0.
    if (text.empty()) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        sz.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return sz;
}

// Unlike TextExtent, this measures through DrawTextA, which treats & as a mnemonic prefix: "&Open"
// is as wide as "Open". DT_CALCRECT only computes the rectangle and draws nothing.
SIZE LabelExtent(HFONT font, const std::string& text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
    RECT r{0, 0, 0, 0};
    int height = DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
                           DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{r.right - r.left, height};
}

// Copies as much as fits, always terminated, and returns the length without the terminator.
// "Status" with cch 4 stores "Sta" and returns 3; a null buffer or a cch of 0 or less writes
// nothing and returns 0.
int CopyOut(const std::string& text, LPSTR buffer, int cch) {
    if (!buffer || cch <= 0)
        return 0;
    int n = std::min(static_cast<int>(text.size()), cch - 1);
    text.copy(buffer, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

void FrameColor(HDC dc, const RECT& r, COLORREF color) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = CreateSolidBrush(color);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

void FillChecker(HDC dc, const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // An 8x8 pattern; the brush origin is the DC's, so neighbouring buttons line up.
    uint32_t bits[64];
    uint32_t face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // A COLORREF keeps red in the low byte, a 32-bit DIB pixel keeps blue there, so the two ends
    // are swapped: RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
    auto px = [](COLORREF c) {
        return (static_cast<uint32_t>(GetRValue(c)) << 16) |
               (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            bits[y * 8 + x] = ((x + y) & 1) ? px(face) : px(light);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 8;
    bi.bmiHeader.biHeight = -8;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* dib = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &dib, nullptr, 0);
    if (!bm)
        return;
    std::copy(bits, bits + 64, static_cast<uint32_t*>(dib));
    // The brush keeps its own copy of the pattern, so both objects can be deleted once the fill is
    // done.
    HBRUSH brush = CreatePatternBrush(bm);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    DeleteObject(bm);
}

// The rectangle is taken by value because DrawTextA may change it under some formats. Font,
// background mode and text colour are put back, so calls can follow each other on one DC.
void DrawLabel(HDC dc, HFONT font, const std::string& text, RECT r, UINT format, COLORREF color) {
    if (text.empty())
        return;
    HGDIOBJ old = SelectObject(dc, FontOrDefault(font));
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, color);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

void DrawEtchedLabel(HDC dc, HFONT font, const std::string& text, RECT r, UINT format) {
    RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    // The highlight goes down first, one pixel right and below; the shadow text then covers it and
    // leaves just a light edge showing. The other order would put the highlight on top.
    DrawLabel(dc, font, text, shifted, format, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawLabel(dc, font, text, r, format, GetSysColor(COLOR_BTNSHADOW));
}

// Opens the paint cycle and sets up an off-screen bitmap the size of the client area. Drawing goes
// to the memory DC and reaches the window in one copy when the object is destroyed, which avoids
// flicker.
PaintBuffer::PaintBuffer(HWND hwnd) : hwnd_(hwnd) {
    target_ = BeginPaint(hwnd, &ps_);
    GetClientRect(hwnd, &client_);
    mem_ = CreateCompatibleDC(target_);
    // At least 1 by 1, so that an empty client area still gets a bitmap in the target's colour
    // format.
    bitmap_ = CreateCompatibleBitmap(target_, std::max(1, Width(client_)),
                                     std::max(1, Height(client_)));
    // This has to come before the erase below: a new memory DC holds only a 1 by 1 monochrome
    // bitmap.
    old_ = SelectObject(mem_, bitmap_);
    // The background comes from WM_ERASEBKGND, so that a window hooked onto the control can
    // paint its own behind what the control draws.
    SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem_), 0);
}

// The order matters: the copy needs the bitmap still selected, the bitmap must be out of the DC
// before it is deleted, and target_ is valid only until EndPaint.
PaintBuffer::~PaintBuffer() {
    BitBlt(target_, 0, 0, Width(client_), Height(client_), mem_, 0, 0, SRCCOPY);
    SelectObject(mem_, old_);
    DeleteObject(bitmap_);
    DeleteDC(mem_);
    EndPaint(hwnd_, &ps_);
}

}  // namespace plat::cc

using namespace plat::cc;

// Nothing is left to do here, since g_registered has registered the classes during static
// initialisation.
void WINAPI InitCommonControls(void) {}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    // Only the structure's size is checked; the requested class set is not read, because the
    // classes are registered together.
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    return TRUE;
}

BOOL WINAPI _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) { return TrackMouseEvent(lpEventTrack); }

// Shrinks the client rectangle by each listed visible child. With a client of 200 by 100, a bar at
// rows 0 to 28 moves top to 28, then one at rows 80 to 100 moves bottom to 80. Each control is
// compared with what the earlier ones left.
void WINAPI GetEffectiveClientRect(HWND hWnd, LPRECT lprc, const INT* lpInfo) {
    if (!lprc)
        return;
    GetClientRect(hWnd, lprc);
    if (!lpInfo)
        return;
    // Pairs of (menu id, control id) after a leading pair; the list ends with a zero.
    for (const INT* p = lpInfo + 2; p[0] || p[1]; p += 2) {
        HWND ctl = nullptr;
        // The walk does not stop at a match, so among children sharing an id the last one in
        // z-order counts.
        for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (static_cast<INT>(ControlId(c)) == p[1])
                ctl = c;
        if (!ctl || !IsWindowVisible(ctl))
            continue;
        RECT r;
        GetWindowRect(ctl, &r);
        // Screen to client coordinates; the RECT is passed as its two corner points.
        MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&r), 2);
        // Take the control's strip off the side it lies on.
        if (r.top <= lprc->top && r.bottom < lprc->bottom)
            lprc->top = std::max(lprc->top, r.bottom);
        else if (r.bottom >= lprc->bottom && r.top > lprc->top)
            lprc->bottom = std::min(lprc->bottom, r.top);
        else if (r.left <= lprc->left)
            lprc->left = std::max(lprc->left, r.right);
        else if (r.right >= lprc->right)
            lprc->right = std::min(lprc->right, r.left);
    }
}

// Looks up the menu id in the same pair list as GetEffectiveClientRect and toggles the child
// paired with it. TRUE means a child was found and switched.
BOOL WINAPI ShowHideMenuCtl(HWND hWnd, UINT_PTR uFlags, LPINT lpInfo) {
    if (!lpInfo)
        return FALSE;
    for (const INT* p = lpInfo + 2; p[0] || p[1]; p += 2) {
        if (static_cast<UINT_PTR>(p[0]) != uFlags)
            continue;
        for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (static_cast<INT>(ControlId(c)) == p[1]) {
                ShowWindow(c, IsWindowVisible(c) ? SW_HIDE : SW_SHOW);
                return TRUE;
            }
        // The first pair with this menu id decides; later pairs are not tried when its control
        // does not exist.
        return FALSE;
    }
    return FALSE;
}

void WINAPI MenuHelp(UINT uMsg, WPARAM wParam, LPARAM lParam, HMENU, HINSTANCE hInst,
                     HWND hwndStatus, UINT* lpwIDs) {
    if (!hwndStatus)
        return;
    // Any other message takes the status bar out of simple mode, which brings its normal parts
    // back.
    if (uMsg != WM_MENUSELECT) {
        SendMessageA(hwndStatus, SB_SIMPLE, FALSE, 0);
        return;
    }
    UINT item = LOWORD(wParam), flags = HIWORD(wParam);
    // Flags of 0xFFFF with a null menu handle are how WM_MENUSELECT reports a closed menu.
    if (flags == 0xFFFF && lParam == 0) {
        // The menu closed.
        SendMessageA(hwndStatus, SB_SIMPLE, FALSE, 0);
        return;
    }
    // Starts out empty, so an item without a string resource clears the line.
    char text[256] = "";
    // The first entry of lpwIDs is an offset to the string ids: with 1000 there, item 5 loads
    // string 1005.
    UINT id = item + (lpwIDs ? lpwIDs[0] : 0);
    LoadStringA(hInst, id, text, sizeof text);
    SendMessageA(hwndStatus, SB_SIMPLE, TRUE, 0);
    SendMessageA(hwndStatus, SB_SETTEXTA, SB_SIMPLEID | SBT_NOBORDERS,
                 reinterpret_cast<LPARAM>(text));
}

// Recolours a bitmap resource by reading it as 32-bit pixels, replacing exact colour matches and
// writing the result to a new screen-compatible bitmap, which the caller owns. Returns null when
// the resource cannot be loaded.
HBITMAP WINAPI CreateMappedBitmap(HINSTANCE hInstance, INT_PTR idBitmap, UINT, LPCOLORMAP lpColorMap,
                                  int iNumMaps) {
    HBITMAP src = LoadBitmapA(hInstance, MAKEINTRESOURCEA(idBitmap));
    if (!src)
        return nullptr;
    BITMAP bm{};
    GetObjectA(src, sizeof bm, &bm);
    int w = bm.bmWidth, h = std::abs(bm.bmHeight);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, src, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(src);
    // The classic button colours, unless the caller gives its own map.
    COLORMAP defaults[] = {{RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
                           {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
                           {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
                           {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)}};
    const COLORMAP* map = lpColorMap && iNumMaps > 0 ? lpColorMap : defaults;
    // The same test as for map, so the count belongs to the table chosen.
    int n = lpColorMap && iNumMaps > 0 ? iNumMaps : 4;
    auto pack = [](COLORREF c) {
        return (static_cast<uint32_t>(GetRValue(c)) << 16) |
               (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    };
    for (auto& p : px) {
        // The first match ends the search, so a replaced pixel is not mapped a second time when
        // its new colour is also a "from" entry.
        for (int i = 0; i < n; ++i)
            if ((p & 0xFFFFFF) == pack(map[i].from)) {
                p = pack(map[i].to);
                break;
            }
    }
    HBITMAP out = CreateCompatibleBitmap(screen, w, h);
    SetDIBits(screen, out, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return out;
}
