// The dialog manager: dialogs from templates, the default dialog procedure, the modal loop and
// EndDialog.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "DialogInternal.h"
#include "plat/Trace.h"

namespace plat::dlg {
namespace {

// Builds dialog windows from parsed templates, runs them modally and gives them their default
// behaviour. The create functions end in CreateFromTemplate, which makes the window, its font and
// its controls and sends WM_INITDIALOG; the DialogBox functions then hand the window to RunModal.
// DefDlgProcA offers a message to the dialog procedure first and falls back to DefaultHandling.
// They share one DialogInfo per window, kept in a map under this lock: EndDialog marks it ended,
// hides the window and wakes the loop, and RunModal takes the result from it.
std::mutex& InfoLock() {
    static auto* m = new std::mutex;
    return *m;
}
// Allocated once and never freed, like the lock, so a window torn down during static destruction
// can still reach its record. Touch it only with InfoLock held.
std::unordered_map<HWND, std::shared_ptr<DialogInfo>>& Infos() {
    static auto* m = new std::unordered_map<HWND, std::shared_ptr<DialogInfo>>;
    return *m;
}

// Finds the record of a dialog, or makes one when asked, starting with the system base units. The
// shared pointer lets a caller keep the record past the window's destruction. The mutex is not
// recursive, so nothing called while it is held may look up a record.
std::shared_ptr<DialogInfo> SharedInfo(HWND dialog, bool make) {
    std::lock_guard<std::mutex> guard(InfoLock());
    auto it = Infos().find(dialog);
    if (it != Infos().end())
        return it->second;
    if (!make)
        return nullptr;
    auto info = std::make_shared<DialogInfo>();
    info->hwnd = dialog;
    LONG units = GetDialogBaseUnits();
    info->baseX = LOWORD(units);
    info->baseY = HIWORD(units);
    Infos()[dialog] = info;
    return info;
}

// Takes the record out of the map under the lock, then deletes the font outside it. A caller that
// still holds the record, such as RunModal, can go on reading ended and result but finds the fonts
// null.
void DropInfo(HWND dialog) {
    std::shared_ptr<DialogInfo> info;
    {
        std::lock_guard<std::mutex> guard(InfoLock());
        auto it = Infos().find(dialog);
        if (it == Infos().end())
            return;
        info = it->second;
        Infos().erase(it);
    }
    if (info->ownedFont)
        DeleteObject(info->ownedFont);
    info->font = info->ownedFont = nullptr;
}

// Modal dialogs running on this thread, innermost last. RunModal pushes and pops around its loop,
// so nested dialogs unwind in order.
thread_local std::vector<HWND> t_modalStack;

// The dialog class answers DefDlgProcA from the start; it gets its cursor once the drawing layer
// is surely up (the first dialog made here).
void RegisterDialogClass(HCURSOR cursor) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcA;
    // Reserves the extra window bytes that hold DWLP_DLGPROC and DWLP_MSGRESULT, which DefDlgProcA
    // reads and writes on each message.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = cursor;
    wc.lpszClassName = WC_DIALOG;
    plat::user::RegisterSystemClass(wc);
}

bool IsPushButton(LRESULT code) {
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Gives the default look to the button Enter would press: the focused push button, else the
// dialog's default button.
void UpdateDefaultButton(HWND dialog, HWND focus) {
    LRESULT focusCode = focus ? SendMessageA(focus, WM_GETDLGCODE, 0, 0) : 0;
    HWND wanted = nullptr;
    if (IsPushButton(focusCode)) {
        wanted = focus;
    } else {
        // Asked by message and not read from the record, so a dialog procedure that answers
        // DM_GETDEFID itself has its say.
        LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        if (HIWORD(def) == DC_HASDEFID)
            wanted = GetDlgItem(dialog, LOWORD(def));
    }
    // The handles are collected first and messaged afterwards, so no window is sent anything in
    // the middle of the enumeration. EnumChildWindows goes through all descendants, so buttons on
    // nested panels are covered too.
    std::vector<HWND> children;
    EnumChildWindows(
        dialog,
        [](HWND h, LPARAM p) {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (HWND c : children) {
        LRESULT code = SendMessageA(c, WM_GETDLGCODE, 0, 0);
        if (!IsPushButton(code))
            continue;
        // Keeps the button's own low 16 style bits but clears the type, ready for the new one. A
        // style of 0x4001 becomes 0x4000, and BS_DEFPUSHBUTTON then makes it 0x4001 again, with
        // BS_NOTIFY kept throughout.
        DWORD style = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE)) & 0xFFFF & ~BS_TYPEMASK;
        if ((code & DLGC_DEFPUSHBUTTON) && c != wanted)
            SendMessageA(c, BM_SETSTYLE, style | BS_PUSHBUTTON, TRUE);
        else if ((code & DLGC_UNDEFPUSHBUTTON) && c == wanted)
            SendMessageA(c, BM_SETSTYLE, style | BS_DEFPUSHBUTTON, TRUE);
    }
}

// Tabbing into a group of radio buttons lands on the chosen one.
HWND CheckedRadioOfGroup(HWND target) {
    if (!target || !(SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
        return target;
    if (SendMessageA(target, BM_GETCHECK, 0, 0) == BST_CHECKED)
        return target;
    HWND dialog = GetParent(target);
    // Walks the group once round; it stops on coming back to the target or when there is no next
    // item. With nothing checked the target itself gets the focus.
    for (HWND h = GetNextDlgGroupItem(dialog, target, FALSE); h && h != target;
         h = GetNextDlgGroupItem(dialog, h, FALSE)) {
        if ((SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
            SendMessageA(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return h;
    }
    return target;
}

// Puts the focus back on the control that last had it, or on the first tab stop when that control
// is gone or no longer belongs to the dialog.
void RestoreFocus(HWND dialog, DialogInfo* info) {
    HWND f = info->savedFocus;
    if (!f || !IsWindow(f) || !IsChild(dialog, f))
        f = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (!f)
        return;
    if (info->selectOnRestore) {
        // Cleared before the focus moves, because the move sends messages that can come back here.
        // Selecting the text happens just this once; later restores leave the user's selection
        // alone.
        info->selectOnRestore = false;
        SetDialogFocus(dialog, f);
    } else if (GetFocus() != f) {
        SetFocus(f);
    }
}

// Leaves the earlier savedFocus in place when the focus is outside the dialog, so a second
// deactivation does not lose it.
void SaveFocus(HWND dialog, DialogInfo* info) {
    HWND f = GetFocus();
    if (f && IsChild(dialog, f))
        info->savedFocus = f;
}

// Messages whose answer is the dialog procedure's own result rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT msg) {
    switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
    }
}

LRESULT DefaultHandling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: InfoOf(hwnd); break;
    case WM_NCDESTROY: {
        // The default processing runs first and the record goes last, as this is the final message
        // a window receives.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        DropInfo(hwnd);
        return r;
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Sent to the dialog itself so its procedure can choose the brush. If that gives null,
        // DefWindowProcA is asked directly, past the procedure.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush)
            brush = reinterpret_cast<HBRUSH>(
                DefWindowProcA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, brush);
        return 1;
    }
    case WM_SHOWWINDOW:
        if (!wParam)
            if (auto info = SharedInfo(hwnd, true))
                SaveFocus(hwnd, info.get());
        break;
    case WM_ACTIVATE:
        // Held for the call: a focus change may end the dialog.
        if (auto info = SharedInfo(hwnd, true)) {
            // Leaving saves the focus. Coming back restores it unless the high word says the
            // window is minimized.
            if (LOWORD(wParam) == WA_INACTIVE) {
                SaveFocus(hwnd, info.get());
            } else if (!HIWORD(wParam)) {
                RestoreFocus(hwnd, info.get());
                // Returning here keeps DefWindowProcA from handling the activation, since it would
                // set the focus to the dialog window and take it from the control.
                if (GetFocus() && (GetFocus() == hwnd || IsChild(hwnd, GetFocus())))
                    return 0;
            }
        }
        break;
    case WM_SETFOCUS:
        // The dialog window does not keep the focus for itself; it passes it on to a control.
        if (auto info = SharedInfo(hwnd, true))
            RestoreFocus(hwnd, info.get());
        return 0;
    case WM_GETFONT:
        if (DialogInfo* info = InfoOf(hwnd))
            return reinterpret_cast<LRESULT>(info->font);
        return 0;
    case WM_SETFONT:
        if (DialogInfo* info = InfoOf(hwnd))
            info->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case DM_GETDEFID: {
        DialogInfo* info = InfoOf(hwnd);
        // An id of 0 counts as none set. The children are then searched for a button that already
        // reports itself as the default.
        if (info && info->defId)
            return MAKELONG(info->defId, DC_HASDEFID);
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
                return MAKELONG(GetDlgCtrlID(c), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID:
        if (DialogInfo* info = InfoOf(hwnd)) {
            info->defId = static_cast<UINT>(wParam);
            HWND focus = GetFocus();
            // A focus outside the dialog is passed as null, so the look goes to the button just
            // named.
            UpdateDefaultButton(hwnd, focus && IsChild(hwnd, focus) ? focus : nullptr);
        }
        return TRUE;
    case DM_REPOSITION: {
        if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)
            return 0;
        RECT r, work;
        GetWindowRect(hwnd, &r);
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        // Clamps to the right edge first and the left edge last. With a work area 0 to 1920 and a
        // dialog 400 wide at 1700, min gives 1520. For a dialog wider than the work area the outer
        // max wins, so its left edge stays in view.
        int x = std::max(work.left, std::min<int>(r.left, work.right - (r.right - r.left)));
        int y = std::max(work.top, std::min<int>(r.top, work.bottom - (r.bottom - r.top)));
        if (x != r.left || y != r.top)
            SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_NEXTDLGCTL: {
        HWND target;
        // A nonzero low word means wParam is the handle of the control to go to. Otherwise wParam
        // is a direction, nonzero for the previous tab stop, and the search starts from the
        // current focus.
        if (LOWORD(lParam)) {
            target = reinterpret_cast<HWND>(wParam);
        } else {
            HWND focus = GetFocus();
            // A focus that is not inside this dialog cannot be a starting point; null makes the
            // search begin at the first or last tab stop.
            if (focus && !IsChild(hwnd, focus))
                focus = nullptr;
            target = GetNextDlgTabItem(hwnd, focus, wParam != 0);
            target = CheckedRadioOfGroup(target);
        }
        if (target && IsWindow(target))
            SetDialogFocus(hwnd, target);
        return 0;
    }
    case WM_CLOSE: {
        // Closing is Cancel, unless the Cancel button is there and disabled.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Where a popup dialog goes: the template's position from the owner's client area (or the
// screen), centred when asked, kept on the work area.
POINT PlacePopup(const ParsedTemplate& t, DWORD style, HWND owner, int x, int y, const RECT& frame,
                 int width, int height) {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // The template places the client area, while the window is placed by its outer corner.
    // frame.left and frame.top are zero or negative here and shift the corner out by the border
    // and caption.
    POINT p{x + frame.left, y + frame.top};
    if (style & DS_CENTER) {
        // With a work area 0 to 1920 and a width of 400 this gives 0 + (1920 - 400) / 2 = 760.
        p.x = work.left + ((work.right - work.left) - width) / 2;
        p.y = work.top + ((work.bottom - work.top) - height) / 2;
    } else if (style & DS_CENTERMOUSE) {
        POINT c;
        GetCursorPos(&c);
        p.x = c.x - width / 2;
        p.y = c.y - height / 2;
    } else if (owner && !(style & DS_ABSALIGN)) {
        POINT o{0, 0};
        ClientToScreen(owner, &o);
        p.x += o.x;
        p.y += o.y;
    }
    if (static_cast<short>(t.x) == static_cast<short>(0x8000))
        return POINT{CW_USEDEFAULT, CW_USEDEFAULT};
    // Keep the whole dialog on the work area where it fits.
    p.x = std::max<LONG>(work.left, std::min<LONG>(p.x, work.right - width));
    // As with the x position, the top edge wins when the dialog is taller than the work area,
    // which keeps the caption within reach.
    p.y = std::max<LONG>(work.top, std::min<LONG>(p.y, work.bottom - height));
    return p;
}

// Gives the font for the dialog and its controls, or null when the template asks for none or it
// cannot be made. *owns is true only for a font created here; stock fonts and the shared
// MessageFont must not be deleted with the dialog.
HFONT MakeTemplateFont(const ParsedTemplate& t, bool* owns) {
    *owns = false;
    if (!t.hasFont)
        return (t.style & DS_FIXEDSYS) ? static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT))
                                       : nullptr;
    if (t.pointSize == 0x7FFF)
        return MessageFont();
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    LOGFONTA lf{};
    // Negative asks for the character height and not the cell height. 9 points at 96 dpi gives -(9
    // * 96 / 72) = -12.
    lf.lfHeight = -MulDivRound(t.pointSize, dpi ? dpi : 96, 72);
    lf.lfWeight = t.weight;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.charset;
    // Copies at most LF_FACESIZE - 1 characters into a structure already zeroed, so a long face
    // name is cut but still terminated.
    std::strncpy(lf.lfFaceName, t.face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&lf);
    if (!font)
        return nullptr;
    *owns = true;
    return font;
}

// Ignores case in the first name only; b has to be given in capitals.
bool SameClass(const std::string& a, const char* b) { return Upper(a) == b; }

}  // namespace

// Makes the record on first use for a live window, but for a dead one it only looks, so no entry
// is left behind for a handle that will get no WM_NCDESTROY. The map owns the result: hold
// SharedInfo's pointer instead across calls that may destroy the dialog.
DialogInfo* InfoOf(HWND dialog) {
    if (!dialog || !IsWindow(dialog))
        return FindInfo(dialog);
    return SharedInfo(dialog, true).get();
}

DialogInfo* FindInfo(HWND dialog) { return SharedInfo(dialog, false).get(); }

// Measures the average letter width and the height of a font, the two numbers dialog units are
// scaled by. Falls back to the system base units if the measuring gives nothing usable.
SIZE FontBaseUnits(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, letters, 52, &size);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Averages 52 letters with rounding, in integers. A total of 338 pixels is 6.5 per letter: 338
    // / 26 = 13, plus 1 is 14, halved is 7.
    SIZE units{(size.cx / 26 + 1) / 2, tm.tmHeight};
    if (units.cx <= 0 || units.cy <= 0) {
        LONG base = GetDialogBaseUnits();
        units = SIZE{LOWORD(base), HIWORD(base)};
    }
    return units;
}

// Created on the first call and kept for the life of the program. Dialogs share it, so callers
// must not delete it.
HFONT MessageFont() {
    static HFONT font = [] {
        NONCLIENTMETRICSA ncm{};
        ncm.cbSize = sizeof ncm;
        HFONT f = nullptr;
        if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
            f = CreateFontIndirectA(&ncm.lfMessageFont);
        return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }();
    return font;
}

// Converts in place: four horizontal units make one base width and eight vertical units one base
// height. With base units 6 by 13, a width of 50 becomes 50 * 6 / 4 = 75 and a height of 16
// becomes 16 * 13 / 8 = 26.
void DialogUnitsToPixels(HWND dialog, RECT* r) {
    int bx, by;
    if (DialogInfo* info = FindInfo(dialog)) {
        bx = info->baseX, by = info->baseY;
    } else {
        LONG units = GetDialogBaseUnits();
        bx = LOWORD(units), by = HIWORD(units);
    }
    r->left = MulDivRound(r->left, bx, 4);
    r->right = MulDivRound(r->right, bx, 4);
    r->top = MulDivRound(r->top, by, 8);
    r->bottom = MulDivRound(r->bottom, by, 8);
}

// Climbs from an embedded panel to the dialog that holds it, so tab order, default button and
// saved focus are handled for the whole. Only a child window with WS_EX_CONTROLPARENT is climbed
// out of, and 64 steps is the limit.
HWND NavigationRoot(HWND dialog) {
    HWND root = dialog;
    for (int guard = 0; root && guard < 64; ++guard) {
        LONG_PTR style = GetWindowLongA(root, GWL_STYLE);
        LONG_PTR ex = GetWindowLongA(root, GWL_EXSTYLE);
        if (!(style & WS_CHILD) || !(ex & WS_EX_CONTROLPARENT))
            break;
        HWND parent = GetParent(root);
        if (!parent)
            break;
        root = parent;
    }
    return root ? root : dialog;
}

// Moves the focus the way the keyboard does: selects the text of a control that supports it,
// focuses it, then updates the default button and savedFocus on the navigation root.
void SetDialogFocus(HWND dialog, HWND control) {
    if (!control || !IsWindow(control))
        return;
    LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    HWND root = NavigationRoot(dialog);
    UpdateDefaultButton(root, control);
    // Looked up after the focus change and without making a record, since the messages sent above
    // may have ended the dialog.
    if (DialogInfo* info = FindInfo(root))
        info->savedFocus = control;
}

void PressButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button))
        return;  // a disabled button takes no click
    // Sent even when no such button exists, with a null handle, so Cancel works in a dialog
    // without a Cancel button.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

HWND CreateFromTemplate(HINSTANCE instance, const ParsedTemplate& t, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal) {
    DWORD style = t.style;
    DWORD ex = t.exStyle;
    if (style & DS_MODALFRAME)
        ex |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL) {
        // A control dialog sits inside another one: it loses its caption and system menu, and
        // WS_EX_CONTROLPARENT lets tabbing enter it and NavigationRoot climb out of it.
        style &= ~(WS_CAPTION | WS_SYSMENU);
        ex |= WS_EX_CONTROLPARENT;
    }
    if (style & DS_SYSMODAL)
        ex |= WS_EX_TOPMOST;

    // The class is registered at program start without a cursor; this does it once more with the
    // arrow before the first window is made here.
    static std::once_flag cursorOnce;
    std::call_once(cursorOnce, [] { RegisterDialogClass(LoadCursorA(nullptr, IDC_ARROW)); });
    bool ownsFont = false;
    HFONT font = MakeTemplateFont(t, &ownsFont);
    SIZE units;
    if (font) {
        units = FontBaseUnits(font);
    } else {
        LONG base = GetDialogBaseUnits();
        units = SIZE{LOWORD(base), HIWORD(base)};
    }
    auto px = [&](int v) { return MulDivRound(v, units.cx, 4); };
    auto py = [&](int v) { return MulDivRound(v, units.cy, 8); };

    HMENU menu = nullptr;
    // For a child window the menu argument of CreateWindowExA is read as a control id, so no menu
    // is loaded for one.
    if (!t.menu.Empty() && !(style & WS_CHILD)) {
        const auto& hooks = plat::user::GetMenuBarHooks();
        if (hooks.loadMenu) {
            std::string name = t.menu.name;
            LPCSTR n = t.menu.isOrdinal ? MAKEINTRESOURCEA(t.menu.ordinal) : name.c_str();
            menu = hooks.loadMenu(instance, n);
        }
    }
    // Starts as the wanted client size and is grown to the outer size by the next call, including
    // a menu row when there is a menu.
    RECT frame{0, 0, px(t.cx), py(t.cy)};
    int clientW = frame.right, clientH = frame.bottom;
    AdjustWindowRectEx(&frame, style, menu != nullptr, ex);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    int x, y;
    if (style & WS_CHILD) {
        x = px(t.x) + frame.left;
        y = py(t.y) + frame.top;
    } else {
        POINT p = PlacePopup(t, style, owner, px(t.x), py(t.y), frame, width, height);
        x = p.x, y = p.y;
    }
    (void)clientW;
    (void)clientH;

    std::string clsName = t.windowClass.Empty() ? std::string(WC_DIALOG) : t.windowClass.name;
    LPCSTR cls = t.windowClass.isOrdinal ? MAKEINTATOM(t.windowClass.ordinal) : clsName.c_str();
    // Created hidden even if the template says WS_VISIBLE, so nothing shows until the controls
    // exist and WM_INITDIALOG has run.
    HWND hwnd = CreateWindowExA(ex, cls, t.caption.c_str(), style & ~WS_VISIBLE, x, y, width,
                                height, owner, menu, instance, reinterpret_cast<LPVOID>(param));
    if (!hwnd) {
        if (ownsFont)
            DeleteObject(font);
        return nullptr;
    }
    // Held through the rest of the function, because the messages sent below may destroy the
    // window and drop the record from the map.
    std::shared_ptr<DialogInfo> info = SharedInfo(hwnd, true);
    info->font = font;
    info->ownedFont = ownsFont ? font : nullptr;
    // Replaces the system base units set by SharedInfo. This comes before the dialog procedure is
    // attached, so its first DialogUnitsToPixels already uses the template's font.
    info->baseX = units.cx;
    info->baseY = units.cy;
    // Attached only now, so the messages sent while the window was being created do not reach the
    // dialog procedure.
    if (proc)
        SetWindowLongA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (t.hasFont && font)
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    for (const ParsedItem& item : t.items) {
        // Making a control runs window procedures that may destroy the dialog, so it is checked
        // again before each one.
        if (!IsWindow(hwnd))
            return nullptr;
        std::string text = item.text.AsText();
        DWORD itemStyle = item.style, itemEx = item.exStyle | WS_EX_NOPARENTNOTIFY;
        // The 3D look of the era's dialogs: bordered edits and lists are sunk into the face.
        if ((itemStyle & WS_BORDER) &&
            (SameClass(item.className, "EDIT") || SameClass(item.className, "LISTBOX"))) {
            itemStyle &= ~WS_BORDER;
            itemEx |= WS_EX_CLIENTEDGE;
        }
        HWND c = CreateWindowExA(itemEx, item.className.c_str(), text.c_str(), itemStyle,
                                 px(item.x), py(item.y), px(item.cx), py(item.cy), hwnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                 const_cast<BYTE*>(item.createData));
        if (!c) {
            // With this style a missing control is skipped and the dialog goes on. Without it one
            // failure takes the whole dialog down, and DestroyWindow releases the font through the
            // record.
            if (t.style & DS_NOFAILCREATE)
                continue;
            plat::Trace("dialog: control %s (id %u) could not be made\n", item.className.c_str(),
                        static_cast<unsigned>(item.id));
            DestroyWindow(hwnd);
            return nullptr;
        }
        if (t.hasFont && font)
            SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The first default push button of the template is the dialog's default.
        if (!info->defId && SameClass(item.className, "BUTTON") &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            info->defId = item.id;
    }

    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // A nonzero answer asks for the focus to be set here; zero says the procedure has placed it.
    LRESULT focusIt = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(hwnd))
        return nullptr;
    // A panel made hidden inside another dialog (a control template without WS_VISIBLE) takes no
    // focus when it is made: the focus stays where the user had it.
    if (focusIt && (!(t.style & DS_CONTROL) || (t.style & WS_VISIBLE))) {
        // Focus goes to the first tab stop once the dialog is active (now, when it already is).
        first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        // Looked up again because WM_INITDIALOG may have enabled, hidden or added controls. Both
        // fields are set in case the dialog is not active yet: RestoreFocus then finishes the job
        // on the first activation.
        info->savedFocus = first;
        info->selectOnRestore = true;
        HWND active = GetActiveWindow();
        if (first && (active == hwnd || (style & WS_CHILD && active && IsChild(active, hwnd)))) {
            info->selectOnRestore = false;
            SetDialogFocus(hwnd, first);
        }
    }
    // Modal dialogs are shown by RunModal instead. One that ended during WM_INITDIALOG is not
    // shown at all.
    if ((t.style & WS_VISIBLE) && !modal && !info->ended) {
        // A child is shown without being activated, so it does not take the activation from its
        // parent dialog.
        ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOWNORMAL);
        if (!(style & WS_CHILD) && (t.style & DS_SETFOREGROUND))
            SetForegroundWindow(hwnd);
    }
    // Kept for RunModal, which shows a modal dialog later and brings it to the front then.
    if (t.style & DS_SETFOREGROUND)
        info->setForeground = true;
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateIndirect(HINSTANCE instance, const DLGTEMPLATE* tpl, HWND owner, DLGPROC proc,
                    LPARAM param, bool modal) {
    ParsedTemplate t;
    // A template in memory comes without a length, so SIZE_MAX stands in for the size that a
    // resource would give.
    if (!tpl || !ParseTemplate(tpl, SIZE_MAX, &t)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateFromTemplate(instance, t, owner, proc, param, modal);
}

namespace {

// Same path as CreateIndirect but with a resource looked up by name and its real size passed to
// the parser. The last error tells a missing template from one that does not parse.
HWND CreateFromResource(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param,
                        bool modal) {
    size_t size = 0;
    const void* data = FindTemplate(instance, name, &size);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    ParsedTemplate t;
    if (!ParseTemplate(data, size, &t)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return CreateFromTemplate(instance, t, owner, proc, param, modal);
}

// Goes up to the top-level window, since a caller may pass a control or panel as the parent, and
// disabling just that would leave the rest of its window usable.
HWND ModalOwner(HWND owner) {
    if (!owner)
        return nullptr;
    HWND top = GetAncestor(owner, GA_ROOT);
    return top ? top : owner;
}

}  // namespace

// One idle moment of a modal dialog: the next scripted answer, else the unanswered policy. How it
// went is left in *how when something was done.
plat::dialogs::IdleAnswer AnswerIdle(HWND dialog, DialogKind kind, int* policyPresses,
                                     plat::dialogs::RecordedDialog::How* how) {
    using plat::dialogs::IdleAnswer;
    using plat::dialogs::RecordedDialog;
    using plat::dialogs::Unanswered;
    // A record is made only for a live window. If the window and its record are both gone there is
    // nothing to answer, and Acted lets the caller notice the end.
    std::shared_ptr<DialogInfo> info = SharedInfo(dialog, IsWindow(dialog));
    if (!info)
        return IdleAnswer::Acted;
    ScriptedAnswer answer;
    if (TakeAnswer(kind, &answer)) {
        *how = RecordedDialog::How::Scripted;
        // A dialog with its own way of taking answers gets the whole answer. Otherwise the action
        // runs first, and the button is pressed only if the action left the dialog open and the
        // answer names one.
        if (info->applyAnswer) {
            info->applyAnswer(answer);
        } else {
            if (answer.action)
                answer.action(dialog);
            if (IsWindow(dialog) && !info->ended && answer.button)
                PressButton(dialog, answer.button);
        }
        return IdleAnswer::Acted;
    }
    Unanswered policy = EffectivePolicy();
    if (policy == Unanswered::Wait)
        return IdleAnswer::Wait;
    // Gives real input a chance first: a message arriving within the grace time means the dialog
    // is not idle, so the policy does not act and *how stays untouched.
    if (uint32_t grace = UnansweredGrace()) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, grace, QS_ALLINPUT) != WAIT_TIMEOUT)
            return IdleAnswer::Acted;
    }
    // The policy presses a button once. If the dialog is still open at the next unanswered moment,
    // the press did not close it, and the caller is told to give up.
    if ((*policyPresses)++ == 0) {
        *how = RecordedDialog::How::Policy;
        int id = info->cancelButton;
        if (policy == Unanswered::DefaultButton) {
            LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            // Uses IDOK when the dialog names no default button.
            id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        }
        PressButton(dialog, id);
        return IdleAnswer::Acted;
    }
    *how = RecordedDialog::How::Forced;
    return IdleAnswer::GiveUp;
}

// Runs a created dialog until it ends and returns its result, or -1 if the window went away
// without EndDialog. Works with EndDialog through the shared record, which stays readable after
// the window is destroyed. A preTranslateHook takes the place of IsDialogMessageA.
INT_PTR RunModal(HWND dialog, DialogKind kind, bool destroy,
                 const std::function<bool(MSG&)>& preTranslateHook) {
    using plat::dialogs::IdleAnswer;
    using plat::dialogs::RecordedDialog;
    using plat::dialogs::Unanswered;
    std::shared_ptr<DialogInfo> info = SharedInfo(dialog, IsWindow(dialog));
    if (!info)
        return -1;
    // Read before the loop, because the window may be gone when the trace and the record need its
    // title.
    std::string caption = WindowText(dialog);
    RecordedDialog::How how = RecordedDialog::How::Input;

    HWND owner = GetWindow(dialog, GW_OWNER);
    // EndDialog may already have been called from WM_INITDIALOG; then the owner is never disabled,
    // nothing is shown and the loop is skipped.
    if (!info->ended) {
        // An owner that is already disabled is left alone and not noted, so this dialog does not
        // enable a window that something else holds disabled.
        if (owner && IsWindowEnabled(owner)) {
            EnableWindow(owner, FALSE);
            info->disabledOwner = owner;
        }
        if (!IsWindowVisible(dialog))
            ShowWindow(dialog, SW_SHOWNORMAL);
        if (info->setForeground)
            SetForegroundWindow(dialog);
        HWND focus = GetFocus();
        // Moves the focus in only when the dialog is active and the focus is outside it. ended is
        // tested again because showing the window sends messages.
        if (!info->ended && (!focus || (focus != dialog && !IsChild(dialog, focus))) &&
            GetActiveWindow() == dialog)
            RestoreFocus(dialog, info.get());
    }

    int emptyStreak = 0;
    int policyPresses = 0;
    auto ended = [&] { return info->ended || !IsWindow(dialog); };
    // Asked by the loop whether to stop. It also does the idle work: with the queue empty twice
    // running, it tries an answer or the policy.
    auto done = [&]() -> bool {
        if (ended())
            return true;
        MSG peek;
        if (PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            emptyStreak = 0;
            return false;
        }
        // The first time the queue is dry the loop's own idle work runs (WM_ENTERIDLE, the idle
        // hook); the second time, answers and the policy.
        if (++emptyStreak < 2)
            return false;
        emptyStreak = 0;
        RecordedDialog::How acted = RecordedDialog::How::Input;
        IdleAnswer r = AnswerIdle(dialog, kind, &policyPresses, &acted);
        if (r == IdleAnswer::GiveUp) {
            how = acted;
            plat::Trace("dialog \"%s\" ended unanswered\n", caption.c_str());
            // Goes the normal way through EndDialog, so the owner is enabled again and the result
            // is set as if a button had done it.
            EndDialog(dialog, info->cancelResult);
            return true;
        }
        if (ended()) {
            // Recorded only when this answer closed the dialog; an answer that left it open keeps
            // how at Input.
            how = acted;
            return true;
        }
        // Keep the loop turning so the next idle moment comes, unless it waits for real input.
        if (r == IdleAnswer::Acted)
            PostMessageA(dialog, WM_NULL, 0, 0);
        return false;
    };
    auto preTranslate = [&](MSG& m) -> bool {
        // A message came through, so the count of empty checks starts over.
        emptyStreak = 0;
        if (preTranslateHook)
            return preTranslateHook(m);
        if (!IsWindow(dialog))
            return false;
        return IsDialogMessageA(dialog, &m) != FALSE;
    };

    if (!ended()) {
        t_modalStack.push_back(dialog);
        // Message boxes differ from other dialogs in the modal kind and in the code passed to
        // message filters, and in nothing else here.
        bool dialogBox = kind != DialogKind::MessageBox;
        plat::user::RunModalLoop(
            dialog, dialogBox ? plat::user::ModalKind::Dialog : plat::user::ModalKind::MessageBox,
            dialogBox ? MSGF_DIALOGBOX : MSGF_MESSAGEBOX, done, preTranslate);
        t_modalStack.pop_back();
    }

    INT_PTR result;
    if (info->ended) {
        result = info->result;
    } else {
        // WM_QUIT (posted again for the outer loop) or the window destroyed without EndDialog.
        result = IsWindow(dialog) ? 0 : -1;
    }
    // EndDialog clears this field when it enables the owner, so this covers the other ways out. It
    // comes before DestroyWindow so that activation can fall back to the owner.
    if (info->disabledOwner) {
        EnableWindow(info->disabledOwner, TRUE);
        info->disabledOwner = nullptr;
    }
    Record(RecordedDialog{kind, caption, result, how});
    if (destroy && IsWindow(dialog))
        DestroyWindow(dialog);
    return result;
}

std::string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    // One more than the length, for the terminator GetWindowTextA writes. The string is then cut
    // to what was really copied, which may be shorter; a negative count becomes an empty string.
    std::string s(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    int got = GetWindowTextA(hwnd, s.data(), static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}

std::string Upper(const std::string& s) {
    std::string u = s;
    // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
    // signed.
    for (char& c : u)
        c = static_cast<char>(plat::AnsiUpperByte(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace plat::dlg

using namespace plat::dlg;

namespace plat::dialogs {
HWND CurrentModalDialog() { return t_modalStack.empty() ? nullptr : t_modalStack.back(); }

// Lets another loop use the same idle step. Without a counter from the caller each call starts at
// 0, so the policy can press a button but never reaches GiveUp.
IdleAnswer AnswerIdleDialog(HWND dialog, DialogKind kind, int* policyPresses) {
    int local = 0;
    RecordedDialog::How how;
    return AnswerIdle(dialog, kind, policyPresses ? policyPresses : &local, &how);
}
}  // namespace plat::dialogs

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                               LPARAM param) {
    return CreateFromResource(instance, name, parent, proc, param, false);
}

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tpl, HWND parent,
                                       DLGPROC proc, LPARAM param) {
    return CreateIndirect(instance, tpl, parent, proc, param, false);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc,
                               LPARAM param) {
    // A bad parent handle returns 0, while a dialog that cannot be made returns -1 below.
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    HWND dialog = CreateFromResource(instance, name, ModalOwner(parent), proc, param, true);
    if (!dialog)
        return -1;
    // The final argument has the window destroyed once the result is taken.
    return RunModal(dialog, DialogKind::Dialog, true);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tpl, HWND parent,
                                       DLGPROC proc, LPARAM param) {
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    HWND dialog = CreateIndirect(instance, tpl, ModalOwner(parent), proc, param, true);
    if (!dialog)
        return -1;
    return RunModal(dialog, DialogKind::Dialog, true);
}

// Ends the dialog without destroying it: the result is stored, the window hidden and the loop
// woken, and RunModal does the rest. This is why it may be called from inside the dialog's own
// message handling.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    if (!IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    DialogInfo* info = InfoOf(dialog);
    info->ended = true;
    info->result = result;
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (info->disabledOwner) {
        // Comes before hiding the window. With the owner still disabled, hiding the active dialog
        // could send the activation to a window of another program.
        EnableWindow(info->disabledOwner, TRUE);
        info->disabledOwner = nullptr;
    }
    // Noted before hiding, which may change the active window. A dialog that was not active must
    // not pull the activation to its owner.
    HWND active = GetActiveWindow();
    bool wasActive = active == dialog || (active && IsChild(dialog, active));
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (wasActive && owner && IsWindow(owner) && IsWindowVisible(owner)) {
        // An owner that another modal window of its own holds disabled (a box shown over the
        // frame while a dialog is up) gives the keys to that window.
        HWND heir = owner;
        if (!IsWindowEnabled(owner)) {
            // If the last active popup is the owner itself or the dialog now closing, it is no use
            // as heir, and an enabled popup of the owner is looked for instead.
            HWND popup = GetLastActivePopup(owner);
            if (popup == owner || popup == dialog)
                popup = GetWindow(owner, GW_ENABLEDPOPUP);
            if (popup && popup != dialog)
                heir = popup;
        }
        // An owner still disabled takes no keys: whoever disabled it activates it again once it
        // is enabled (the framework's modal run does).
        if (IsWindowEnabled(heir))
            SetActiveWindow(heir);
    }
    PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongA(hwnd, DWLP_DLGPROC));
    if (proc) {
        // Cleared for each message, so a procedure that returns TRUE without setting a result
        // gives 0 and not the value left by an earlier message.
        SetWindowLongA(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hwnd, msg, wParam, lParam);
        // The procedure may have destroyed the window. In that case its extra bytes are not read
        // and the default handling is skipped.
        if (handled || !IsWindow(hwnd)) {
            if (AnswersDirectly(msg) || !IsWindow(hwnd))
                return handled;
            return GetWindowLongA(hwnd, DWLP_MSGRESULT);
        }
    } else if (msg == WM_INITDIALOG) {
        return TRUE;  // without a dialog procedure the first control gets the focus
    }
    return DefaultHandling(hwnd, msg, wParam, lParam);
}

namespace {

// Its constructor registers the dialog class during static initialization, with no cursor yet, so
// code that creates a window of this class directly finds it before any dialog has been made.
struct RegisterAtStart {
    RegisterAtStart() { plat::dlg::RegisterDialogClass(nullptr); }
} g_registerAtStart;

}  // namespace
