// System metrics, colours and parameters of the classic scheme, the speaker, and the rectangle
// helpers. The metrics match what the non-client painting draws.
#include <cstring>

#include "UserInternal.h"
#include "plat/CodePage.h"
#include "plat/Display.h"
#include "plat/gdi/Fonts.h"
#include "plat/gdi/Objects.h"

namespace plat::user {
namespace {

// Answers the Win32 queries for system colours, metrics and parameters from built-in constants
// plus one shared Settings object, and does plain arithmetic on RECT values. Setters change
// Settings under its mutex. Broadcasts to the top-level windows go out only after the locks taken
// here are released, since window procedures may call straight back in. System colour brushes and
// the caption font are created on first use and published through atomics, so no lock is held
// while GDI runs. The rectangle functions at the end keep no state and treat right and bottom as
// exclusive.
constexpr int kSysColors = 31;

// Indexed directly by COLOR_ number, so the order of the entries is the lookup itself. Moving or
// dropping one would shift the colours after it.
const COLORREF kClassicColors[kSysColors] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(192, 192, 192),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25
    RGB(0, 0, 255),      // COLOR_HOTLIGHT
    RGB(16, 132, 208),   // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(192, 192, 192),  // 29
    RGB(192, 192, 192),  // 30
};

struct Settings {
    // Not recursive: code holding it must not call SysColor, WorkArea, SetWorkArea or
    // SetDoubleClickTime, which lock it themselves.
    std::mutex lock;
    COLORREF colors[kSysColors];
    // Created lazily by GetSysColorBrush. Null means no brush has been made yet for the present
    // colour.
    std::atomic<HBRUSH> brushes[kSysColors];
    UINT doubleClick = 500;
    bool workAreaSet = false;
    // Meaningful only while workAreaSet is true; otherwise WorkArea answers with the whole screen.
    RECT workArea{0, 0, 0, 0};
    BOOL screenSaveActive = FALSE;
    int screenSaveTimeout = 600;
    BOOL beep = TRUE;
    std::vector<UINT> beeps;
    std::atomic<HFONT> captionFont{nullptr};
    // Cached result of GetDialogBaseUnits; 0 means not measured yet.
    LONG dialogUnits = 0;
    int doubleClickWidth = 4, doubleClickHeight = 4;
    int wheelLines = 3;
    Settings() { Reset(); }
    // Restores the classic colours and default parameters. Recorded beeps, the caption font and
    // the measured dialog units are left alone. It takes no lock itself, so ResetSystemSettings
    // locks around it, while the constructor needs none.
    void Reset() {
        std::copy(std::begin(kClassicColors), std::end(kClassicColors), colors);
        // Cached brushes carry the old colours, so they are forgotten here and made again on the
        // next request.
        for (auto& b : brushes)
            b.store(nullptr);
        doubleClick = 500;
        workAreaSet = false;
        screenSaveActive = FALSE;
        screenSaveTimeout = 600;
        beep = TRUE;
        doubleClickWidth = doubleClickHeight = 4;
        wheelLines = 3;
    }
};

// Built on first call, so it also works when reached from another static initialiser. It is never
// deleted, which keeps it usable during process shutdown.
Settings& TheSettings() {
    static auto* s = new Settings;
    return *s;
}

// FillRect and friends take COLOR_x + 1 for the system colour brushes: the drawing layer asks here.
struct ProviderSetup {
    // Runs during static initialisation, through the global object declared with the type, so the
    // provider is registered without an explicit start-up call.
    ProviderSetup() { gdi::SetSysColorBrushProvider(&GetSysColorBrush); }
} g_providerSetup;

// Sends WM_SETTINGCHANGE with the SPI_ action as wParam to the desktop's direct children. Must be
// called without the settings mutex held, because a handler may query the settings again.
void SettingChanged(UINT action) {
    std::vector<HWND> tops;
    {
        // The handles are copied out in this block so that the guard is gone before any message is
        // sent. Sending inside the loop would run window procedures under the lock and let them
        // change the child list during iteration.
        Guard lock(Lock());
        for (auto& c : Desktop()->children)
            tops.push_back(c->handle);
    }
    for (HWND h : tops)
        SendMessageA(h, WM_SETTINGCHANGE, action, 0);
}

}  // namespace

UINT DoubleClickTimeMs() { return TheSettings().doubleClick; }

// Without an explicit area the size is read from the display at each call, so it follows a change
// of screen size instead of keeping an old value.
RECT WorkArea() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.workAreaSet)
        return s.workArea;
    return RECT{0, 0, display::ScreenWidth(), display::ScreenHeight()};
}

// A null area removes the override, and WorkArea goes back to the full screen.
void SetWorkArea(const RECT* area) {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    s.workAreaSet = area != nullptr;
    if (area)
        s.workArea = *area;
}

void ResetSystemSettings() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    s.Reset();
}

COLORREF SysColor(int index) {
    // An index outside 0 to 30 gives 0, the same value as black, so callers cannot tell the two
    // apart.
    if (index < 0 || index >= kSysColors)
        return 0;
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.colors[index];
}

HBRUSH SysBrush(int index) { return GetSysColorBrush(index); }

// Turns the COLOR_x + 1 convention into a real brush. For example COLOR_WINDOW is 5, so the value
// 6 comes in and index 5 is looked up. Null and values above 31 are returned unchanged as ordinary
// handles.
HBRUSH ResolveBrush(HBRUSH brush) {
    auto v = reinterpret_cast<uintptr_t>(brush);
    if (v > 0 && v <= static_cast<uintptr_t>(kSysColors))
        return GetSysColorBrush(static_cast<int>(v - 1));
    return brush;
}

int Metric(int index) { return GetSystemMetrics(index); }

void CaptionFont(LOGFONTA* lf) { *lf = gdi::SystemLogFontA(gdi::SystemFontKind::Caption); }
void SmallCaptionFont(LOGFONTA* lf) {
    *lf = gdi::SystemLogFontA(gdi::SystemFontKind::SmallCaption);
}
void MenuFont(LOGFONTA* lf) { *lf = gdi::SystemLogFontA(gdi::SystemFontKind::Menu); }
void MessageFont(LOGFONTA* lf) { *lf = gdi::SystemLogFontA(gdi::SystemFontKind::Message); }

// Returns one shared caption font, created on first use. Callers share the handle and must not
// delete it.
HFONT CaptionFontHandle() {
    Settings& s = TheSettings();
    HFONT f = s.captionFont.load();
    if (!f) {
        LOGFONTA lf;
        CaptionFont(&lf);
        HFONT made = CreateFontIndirectA(&lf);
        // Marked as a stock object because the handle is shared for the life of the process rather
        // than owned by one caller.
        if (auto o = gdi::LookupObject(made))
            o->stock = true;
        // If two threads both create the font, only the first exchange succeeds. A failed exchange
        // loads the winner's handle into f, so both threads return the same font.
        if (!s.captionFont.compare_exchange_strong(f, made))
            return f;
        f = made;
    }
    return f;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<UINT> RecordedMessageBeeps() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.beeps;
}

void ClearRecordedMessageBeeps() {
    Settings& s = TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    s.beeps.clear();
}

}  // namespace plat::user

using namespace plat::user;

// Sizes are in pixels and mostly fixed; screen, work area, double-click and code page values are
// looked up at call time. Some cases take the settings mutex, so do not call this while holding
// it. An index with no case gives 0.
int WINAPI GetSystemMetrics(int index) {
    int sw = plat::display::ScreenWidth(), sh = plat::display::ScreenHeight();
    switch (index) {
    case SM_CXSCREEN: return sw;
    case SM_CYSCREEN: return sh;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXFULLSCREEN: return Width(WorkArea());
    // Takes off the 19 pixels that SM_CYCAPTION reports: a work area 600 high gives 581.
    case SM_CYFULLSCREEN: return Height(WorkArea()) - 19;
    case SM_CYKANJIWINDOW: return 0;
    case SM_MOUSEPRESENT: return 1;
    case SM_DEBUG: return 0;
    case SM_SWAPBUTTON: return 0;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 27;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK: {
        std::lock_guard<std::mutex> guard(TheSettings().lock);
        return TheSettings().doubleClickWidth;
    }
    case SM_CYDOUBLECLK: {
        std::lock_guard<std::mutex> guard(TheSettings().lock);
        return TheSettings().doubleClickHeight;
    }
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_MENUDROPALIGNMENT: return 0;
    case SM_PENWINDOWS: return 0;
    case SM_DBCSENABLED: {
        UINT cp = plat::AnsiCodePage();
        // Code pages 932 (Japanese) and 936 (Simplified Chinese) are double-byte.
        return cp == 932 || cp == 936 ? 1 : 0;
    }
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SECURE: return 0;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_ARRANGE: return ARW_HIDE;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMAXTRACK: return sw + 12;
    case SM_CYMAXTRACK: return sh + 12;
    // The extra 8 equals the 4-pixel SM_CXFRAME on both sides, so a work area 800 wide gives 808.
    case SM_CXMAXIMIZED: return Width(WorkArea()) + 8;
    case SM_CYMAXIMIZED: return Height(WorkArea()) + 8;
    case SM_NETWORK: return 3;
    case SM_CLEANBOOT: return 0;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_SHOWSOUNDS: return 0;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_SLOWMACHINE: return 0;
    case SM_MIDEASTENABLED: {
        UINT cp = plat::AnsiCodePage();
        // Code pages 1255 (Hebrew) and 1256 (Arabic) are the right-to-left ones.
        return cp == 1255 || cp == 1256 ? 1 : 0;
    }
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVIRTUALSCREEN: return sw;
    case SM_CYVIRTUALSCREEN: return sh;
    case SM_CMONITORS: return 1;
    case SM_SAMEDISPLAYFORMAT: return 1;
    }
    return 0;
}

DWORD WINAPI GetSysColor(int index) { return SysColor(index); }

// Returns the cached brush for a colour, creating it on first request. The handle is shared, so
// callers do not delete it. After SetSysColors or a reset clears the slot, the next call makes a
// brush in the new colour.
HBRUSH WINAPI GetSysColorBrush(int index) {
    // The literal 31 has to stay equal to kSysColors, the length of the brushes array.
    if (index < 0 || index >= 31)
        return nullptr;
    auto& s = plat::user::TheSettings();
    HBRUSH b = s.brushes[index].load();
    if (b)
        return b;
    // Made outside every lock (the drawing layer may ask for these brushes from inside its calls).
    HBRUSH made = CreateSolidBrush(SysColor(index));
    if (auto o = plat::gdi::LookupObject(made))
        o->stock = true;
    // The exchange expects the null read earlier. On failure it puts the other thread's brush into
    // b, which is why b can be returned.
    if (!s.brushes[index].compare_exchange_strong(b, made))
        return b;  // another thread was first; ours stays unused
    return made;
}

// Stores the given colours, tells the top-level windows, then repaints. Elements with an unknown
// index are skipped and the call still returns TRUE; if an index appears twice, the later value
// wins.
BOOL WINAPI SetSysColors(int count, const INT* elements, const COLORREF* values) {
    if (count <= 0 || !elements || !values)
        return FALSE;
    {
        auto& s = plat::user::TheSettings();
        std::lock_guard<std::mutex> guard(s.lock);
        for (int i = 0; i < count; ++i) {
            if (elements[i] < 0 || elements[i] >= 31)
                continue;
            // Keeps the 24 bits of red, green and blue and drops the top byte, so 0x02C0C0C0 is
            // stored as 0x00C0C0C0.
            s.colors[elements[i]] = values[i] & 0xFFFFFF;
            s.brushes[elements[i]].store(nullptr);  // old brushes stay valid for their holders
        }
    }
    std::vector<HWND> tops;
    {
        // The settings mutex was released at the end of the block above, so the two locks are
        // never nested here. The messages then go out with neither held, which lets a handler call
        // GetSysColor.
        Guard lock(Lock());
        for (auto& c : Desktop()->children)
            tops.push_back(c->handle);
    }
    for (HWND h : tops)
        SendMessageA(h, WM_SYSCOLORCHANGE, 0, 0);
    // Comes after the messages, so windows have had the chance to refresh what they derived from
    // the old colours before they are painted.
    RepaintDesktop();
    return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) { return DoubleClickTimeMs(); }

BOOL WINAPI SetDoubleClickTime(UINT ms) {
    auto& s = plat::user::TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    // Zero restores the default of 500 ms.
    s.doubleClick = ms ? ms : 500;
    return TRUE;
}

BOOL WINAPI MessageBeep(UINT type) {
    auto& s = plat::user::TheSettings();
    std::lock_guard<std::mutex> guard(s.lock);
    // The request is recorded instead of played. The list grows until ClearRecordedMessageBeeps
    // empties it.
    s.beeps.push_back(type);
    return TRUE;
}

// Returns the average character width in the low word and the height in the high word, measured
// once and then cached.
LONG WINAPI GetDialogBaseUnits(void) {
    auto& s = plat::user::TheSettings();
    {
        // Held only for the cache check, not during the GDI calls below. Two threads may therefore
        // both measure, and each stores its result.
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.dialogUnits)
            return s.dialogUnits;
    }
    // From the system font, as dialogs measure their font: the average of the 52 letters.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE size{0, 0};
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32A(dc, letters, 52, &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Rounded average over 52 letters: the width is divided by 26, then halved with rounding. A
    // total of 364 gives 14, then 15 / 2 = 7.
    int cx = (size.cx / 26 + 1) / 2;
    int cy = tm.tmHeight;
    // A width left at 0 gives (0 + 1) / 2 = 0 and lands here. Both values are replaced together,
    // so the result is then 8 by 16, or 0x00100008.
    if (cx <= 0 || cy <= 0)
        cx = 8, cy = 16;
    LONG units = MAKELONG(cx, cy);
    std::lock_guard<std::mutex> guard(s.lock);
    s.dialogUnits = units;
    return units;
}

// Each case sets ok and, for setters, changed; the shared ending decides whether to broadcast.
// Cases that touch Settings directly lock inside their own braces, so the mutex is free again
// before SettingChanged runs.
BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, PVOID pv, UINT winIni) {
    auto& s = plat::user::TheSettings();
    // Copies a value to the caller's buffer and gives FALSE for a null pointer. The number of
    // bytes written is the size of the argument's type, so the casts at the call sites fix the
    // output format and must not be dropped.
    auto put = [&](auto value) {
        if (!pv)
            return FALSE;
        using T = decltype(value);
        std::memcpy(pv, &value, sizeof(T));
        return TRUE;
    };
    BOOL ok = TRUE;
    bool changed = false;
    switch (action) {
    case SPI_GETWORKAREA: ok = put(WorkArea()); break;
    case SPI_SETWORKAREA:
        // A null pv clears the override. No guard is taken in this case because SetWorkArea locks
        // the same mutex.
        SetWorkArea(static_cast<const RECT*>(pv));
        changed = true;
        break;
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICSA*>(pv);
        // The size must match exactly, as it is the only sign that the caller's buffer has the
        // layout filled in below.
        if (!m || m->cbSize != sizeof(NONCLIENTMETRICSA)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // The sizes come from GetSystemMetrics rather than being repeated here, so the two queries
        // cannot disagree.
        m->iBorderWidth = 1;
        m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
        m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
        m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
        m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
        CaptionFont(&m->lfCaptionFont);
        m->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
        m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
        SmallCaptionFont(&m->lfSmCaptionFont);
        m->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
        m->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
        MenuFont(&m->lfMenuFont);
        m->lfStatusFont = plat::gdi::SystemLogFontA(plat::gdi::SystemFontKind::Status);
        MessageFont(&m->lfMessageFont);
        break;
    }
    case SPI_SETNONCLIENTMETRICS: changed = true; break;  // the classic metrics stay
    case SPI_GETICONTITLELOGFONT:
        ok = put(plat::gdi::SystemLogFontA(plat::gdi::SystemFontKind::Icon));
        break;
    case SPI_GETICONMETRICS: {
        auto* m = static_cast<ICONMETRICSA*>(pv);
        if (!m || m->cbSize != sizeof(ICONMETRICSA))
            return FALSE;
        m->iHorzSpacing = m->iVertSpacing = 75;
        m->iTitleWrap = TRUE;
        m->lfFont = plat::gdi::SystemLogFontA(plat::gdi::SystemFontKind::Icon);
        break;
    }
    case SPI_GETMINIMIZEDMETRICS: {
        auto* m = static_cast<MINIMIZEDMETRICS*>(pv);
        if (!m || m->cbSize != sizeof(MINIMIZEDMETRICS))
            return FALSE;
        m->iWidth = 160;
        m->iHorzGap = m->iVertGap = 0;
        m->iArrange = ARW_HIDE;
        break;
    }
    case SPI_GETSCREENSAVEACTIVE: {
        std::lock_guard<std::mutex> guard(s.lock);
        ok = put(s.screenSaveActive);
        break;
    }
    case SPI_SETSCREENSAVEACTIVE: {
        std::lock_guard<std::mutex> guard(s.lock);
        s.screenSaveActive = param ? TRUE : FALSE;
        changed = true;
        break;
    }
    case SPI_GETSCREENSAVETIMEOUT: {
        std::lock_guard<std::mutex> guard(s.lock);
        ok = put(s.screenSaveTimeout);
        break;
    }
    case SPI_SETSCREENSAVETIMEOUT: {
        std::lock_guard<std::mutex> guard(s.lock);
        s.screenSaveTimeout = static_cast<int>(param);
        changed = true;
        break;
    }
    case SPI_GETBEEP: {
        std::lock_guard<std::mutex> guard(s.lock);
        ok = put(s.beep);
        break;
    }
    case SPI_SETBEEP: {
        std::lock_guard<std::mutex> guard(s.lock);
        s.beep = param ? TRUE : FALSE;
        changed = true;
        break;
    }
    case SPI_GETMOUSE: {
        int v[3] = {6, 10, 1};
        if (!pv)
            return FALSE;
        std::memcpy(pv, v, sizeof v);
        break;
    }
    case SPI_GETBORDER: ok = put(static_cast<int>(1)); break;
    case SPI_GETKEYBOARDSPEED: ok = put(static_cast<DWORD>(31)); break;
    case SPI_GETKEYBOARDDELAY: ok = put(static_cast<int>(1)); break;
    case SPI_ICONHORIZONTALSPACING:
    case SPI_ICONVERTICALSPACING:
        // With a null pv the call succeeds and does nothing.
        if (pv)
            ok = put(static_cast<int>(75));
        break;
    case SPI_GETICONTITLEWRAP:
    case SPI_GETFASTTASKSWITCH:
    case SPI_GETDRAGFULLWINDOWS: ok = put(static_cast<BOOL>(TRUE)); break;
    case SPI_GETMENUDROPALIGNMENT: ok = put(static_cast<BOOL>(FALSE)); break;
    case SPI_GETGRIDGRANULARITY: ok = put(static_cast<int>(0)); break;
    case SPI_GETWHEELSCROLLLINES: {
        std::lock_guard<std::mutex> guard(s.lock);
        // Goes back to UINT, undoing the cast made when it was set: a value of 0xFFFFFFFF is held
        // as -1 and returned as 0xFFFFFFFF.
        ok = put(static_cast<UINT>(s.wheelLines));
        break;
    }
    case SPI_SETWHEELSCROLLLINES: {
        std::lock_guard<std::mutex> guard(s.lock);
        s.wheelLines = static_cast<int>(param);
        changed = true;
        break;
    }
    case SPI_GETMENUSHOWDELAY: ok = put(static_cast<DWORD>(400)); break;
    case SPI_GETMOUSETRAILS: ok = put(static_cast<int>(0)); break;
    case SPI_GETDEFAULTINPUTLANG: ok = put(GetKeyboardLayout(0)); break;
    case SPI_GETFONTSMOOTHING:
    case SPI_GETSHOWSOUNDS:
    case SPI_GETKEYBOARDPREF:
    case SPI_GETSCREENREADER:
    case SPI_GETLOWPOWERACTIVE:
    case SPI_GETPOWEROFFACTIVE:
    case SPI_GETSCREENSAVERRUNNING:
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETKEYBOARDCUES:
    case SPI_GETHOTTRACKING:
    case SPI_GETFLATMENU: ok = put(static_cast<BOOL>(FALSE)); break;
    case SPI_GETANIMATION: {
        // ANIMATIONINFO: cbSize then iMinAnimate.
        if (!pv)
            return FALSE;
        int v = 0;
        // Writes only the field after cbSize, leaving the caller's size untouched.
        std::memcpy(static_cast<char*>(pv) + sizeof(UINT), &v, sizeof v);
        break;
    }
    case SPI_SETDOUBLECLICKTIME:
        // Called without a guard, since SetDoubleClickTime locks the mutex itself.
        SetDoubleClickTime(param);
        changed = true;
        break;
    case SPI_SETDOUBLECLKWIDTH: {
        std::lock_guard<std::mutex> guard(s.lock);
        s.doubleClickWidth = static_cast<int>(param);
        changed = true;
        break;
    }
    case SPI_SETDOUBLECLKHEIGHT: {
        std::lock_guard<std::mutex> guard(s.lock);
        s.doubleClickHeight = static_cast<int>(param);
        changed = true;
        break;
    }
    case SPI_SETDRAGFULLWINDOWS:
    case SPI_SETFONTSMOOTHING:
    case SPI_SETANIMATION:
    case SPI_SETSHOWSOUNDS:
    case SPI_SETKEYBOARDSPEED:
    case SPI_SETKEYBOARDDELAY:
    case SPI_SETMOUSE:
    case SPI_SETBORDER:
    case SPI_SETICONTITLELOGFONT:
    case SPI_SETDESKWALLPAPER:
    case SPI_SETDESKPATTERN:
    // These are accepted without storing a value; their one effect is the broadcast when the
    // caller asks for it.
    case SPI_SETMOUSEBUTTONSWAP: changed = true; break;
    default: SetLastError(ERROR_INVALID_SPI_VALUE); return FALSE;
    }
    // Only the SPIF_SENDWININICHANGE bit of winIni is looked at. Failed calls and plain queries do
    // not broadcast.
    if (ok && changed && (winIni & SPIF_SENDWININICHANGE))
        SettingChanged(action);
    return ok;
}

// ---- rectangles ---------------------------------------------------------------------------------

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rr, int b) {
    if (!r)
        return FALSE;
    *r = RECT{l, t, rr, b};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT r) {
    if (!r)
        return FALSE;
    *r = RECT{0, 0, 0, 0};
    return TRUE;
}

BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
    if (!dst || !src)
        return FALSE;
    *dst = *src;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    // Moves each edge outwards, so the width grows by twice dx: 10 to 20 with dx 2 becomes 8 to
    // 22. Negative values shrink, and shrinking past the middle leaves the edges crossed, which
    // IsRectEmpty reports as empty.
    r->left -= dx, r->right += dx, r->top -= dy, r->bottom += dy;
    return TRUE;
}

BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left += dx, r->right += dx, r->top += dy, r->bottom += dy;
    return TRUE;
}

// A null pointer, a zero size and crossed edges all count as empty.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    // Built in a local first, so dst may be the same rectangle as a or b. Rectangles that only
    // touch give an empty result: 0 to 10 and 10 to 20 meet as 10 to 10.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    // Empty inputs are left out of the union. Otherwise an empty rectangle at 0,0 would stretch
    // the result to the origin.
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dst = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}

// Removes b from a where the remainder is still one rectangle; otherwise dst receives a unchanged.
// Returns FALSE when nothing is left. The inputs are read before dst is written, so dst may be a
// or b.
BOOL WINAPI SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b)
        return FALSE;
    RECT result = *a;
    RECT x;
    if (IntersectRect(&x, a, b)) {
        // The overlap equals a, so b covers it completely.
        if (EqualRect(&x, a)) {
            *dst = RECT{0, 0, 0, 0};
            return FALSE;
        }
        // Only a cut right across the rectangle shortens it.
        if (x.left == a->left && x.right == a->right) {
            // Taking 0,0,10,4 from 0,0,10,10 moves the top to 4. A full-width band that touches
            // neither top nor bottom would leave two pieces, so nothing is changed.
            if (x.top == a->top)
                result.top = x.bottom;
            else if (x.bottom == a->bottom)
                result.bottom = x.top;
        } else if (x.top == a->top && x.bottom == a->bottom) {
            // The same for full-height cuts: with a at 0,0,10,10 and b at 6,0,20,10 the overlap
            // starts at 6, so the right edge becomes 6.
            if (x.left == a->left)
                result.left = x.right;
            else if (x.right == a->right)
                result.right = x.left;
        }
    }
    *dst = result;
    return !IsRectEmpty(dst);
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b)
        return FALSE;
    // Compares the coordinates only, so two empty rectangles at different places are not equal.
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* r, POINT p) {
    // Left and top are inside, right and bottom are outside: for 0 to 10, x = 0 hits and x = 10
    // does not. Neighbouring rectangles therefore never both claim a point on their shared edge.
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
