// The colour dialog: 48 basic colours, the caller's 16 custom colours, and (fully open) a
// hue/saturation field, a luminance bar and the six number fields, with the dialog's usual item
// ids so that callers can find, hide and move them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DialogInternal.h"
#include "commdlg.h"

namespace plat::dlg {
namespace {

// Runs the modal colour dialog behind ChooseColorA. A ColorDialog object on the caller's stack
// holds the current colour both as RGB and as hue, luminance and saturation, and is tied to its
// window by a window property. The swatch grids, the hue field, the luminance bar and the preview
// are child windows of one class, whose procedure passes painting and mouse input to the object
// found through the parent. Grid clicks, drags, typed numbers and scripted answers change the
// colour pair, refresh the number fields and repaint the areas. OK writes the result back to the
// caller's structure.
constexpr const char* kAreaClass = "KavloColorArea";
constexpr int kHlsMax = 240;
// Hue is a circle on which 240 would be the same as 0, so the largest distinct value is one below
// kHlsMax.
constexpr int kHueMax = 239;
// Widths and height are in dialog units; MapDialogRect turns them into pixels for the current
// dialog font.
constexpr short kCollapsedWidth = 150;
constexpr short kFullWidth = 298;
constexpr short kColorDlgHeight = 188;

const COLORREF kBasic[48] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 64, 64),    RGB(255, 255, 255),
};

struct Hls {
    int h = 0, l = 0, s = 0;
};

// Integer conversion with rounding. RGB(255, 128, 0) gives l = 61455 / 510 = 120, s = 61327 / 255
// = 240, and channel distances 0, 20 and 40 for red, green and blue, so h = 40 - 20 = 20.
Hls ToHls(COLORREF c) {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hls out;
    out.l = ((mx + mn) * kHlsMax + 255) / (2 * 255);
    // Greys leave here, which also keeps zero out of the divisions below: d is then at least 1,
    // and mx + mn lies strictly between 0 and 510.
    if (mx == mn) {
        out.s = 0;
        out.h = 160;  // grey: the hue is undefined, shown as the platform shows it
        return out;
    }
    int d = mx - mn;
    if (out.l <= kHlsMax / 2)
        out.s = (d * kHlsMax + (mx + mn) / 2) / (mx + mn);
    else
        out.s = (d * kHlsMax + (2 * 255 - mx - mn) / 2) / (2 * 255 - mx - mn);
    // Distance of each channel from the largest one, scaled to 0..40, a sixth of the hue circle.
    // The largest channel picks the base hue: 0 for red, 80 for green, 160 for blue.
    int rd = ((mx - r) * (kHlsMax / 6) + d / 2) / d;
    int gd = ((mx - g) * (kHlsMax / 6) + d / 2) / d;
    int bd = ((mx - b) * (kHlsMax / 6) + d / 2) / d;
    int h;
    if (r == mx)
        h = bd - gd;
    else if (g == mx)
        h = kHlsMax / 3 + rd - bd;
    else
        h = 2 * kHlsMax / 3 + gd - rd;
    // Hues between blue and red come out negative: RGB(255, 0, 128) gives 20 - 40 = -20, which
    // wraps to 220.
    while (h < 0)
        h += kHlsMax;
    while (h >= kHlsMax)
        h -= kHlsMax;
    out.h = h;
    return out;
}

// Gives one channel on the 0..240 scale for a hue already shifted for that channel. It rises from
// n1 to n2 over 0..40, stays at n2 up to 120, falls back to n1 by 160 and stays there. Shifted
// hues may lie outside the circle, so they are wrapped first.
int HueToChannel(int n1, int n2, int hue) {
    while (hue < 0)
        hue += kHlsMax;
    while (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < 2 * kHlsMax / 3)
        return n1 + ((n2 - n1) * (2 * kHlsMax / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return n1;
}

// Inverse of ToHls, up to rounding. For h = 0, l = 120, s = 240, m2 is 240 and m1 is 0; red is
// looked up at 80 and gives 255, green at 0 and blue at -80, wrapped to 160, both give 0. With no
// saturation the hue is ignored and the result is a grey.
COLORREF FromHls(Hls c) {
    if (c.s == 0) {
        int v = (c.l * 255 + kHlsMax / 2) / kHlsMax;
        return RGB(v, v, v);
    }
    int m2 = c.l <= kHlsMax / 2 ? (c.l * (kHlsMax + c.s) + kHlsMax / 2) / kHlsMax
                                : c.l + c.s - (c.l * c.s + kHlsMax / 2) / kHlsMax;
    int m1 = 2 * c.l - m2;
    auto channel = [&](int hue) {
        int v = (HueToChannel(m1, m2, hue) * 255 + kHlsMax / 2) / kHlsMax;
        // Rounding in m1 and m2 may push a channel slightly out of range, and RGB keeps only the
        // low byte, so the value is clamped first.
        return std::clamp(v, 0, 255);
    };
    return RGB(channel(c.h + kHlsMax / 3), channel(c.h), channel(c.h - kHlsMax / 3));
}

class ColorDialog;
// Returns null until WM_INITDIALOG has set the property and again after WM_NCDESTROY has removed
// it, so callers must check the result.
ColorDialog* DialogOf(HWND dialog) {
    return static_cast<ColorDialog*>(GetPropA(dialog, "plat.colordialog"));
}

class ColorDialog {
public:
    explicit ColorDialog(CHOOSECOLORA* cc) : cc_(cc) {
        if ((cc->Flags & CC_ENABLEHOOK) && cc->lpfnHook)
            hook_ = reinterpret_cast<HookProc>(cc->lpfnHook);
        // The high byte is masked off so that the colour compares equal to entries of kBasic,
        // which hold plain RGB values.
        current_ = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0xFFFFFF) : RGB(0, 0, 0);
        hls_ = ToHls(current_);
        // Works on a copy of the caller's 16 colours; without an array the slots start white.
        for (int i = 0; i < 16; ++i)
            custom_[i] = cc->lpCustColors ? (cc->lpCustColors[i] & 0xFFFFFF) : RGB(255, 255, 255);
        colorOk_ = RegisterWindowMessageA(COLOROKSTRINGA);
        setRgb_ = RegisterWindowMessageA(SETRGBSTRINGA);
        // CC_PREVENTFULLOPEN wins when both flags are set.
        full_ = (cc->Flags & CC_FULLOPEN) && !(cc->Flags & CC_PREVENTFULLOPEN);
    }

    // Returns TRUE only for OK. A cancelled dialog returns FALSE with the extended error set to 0,
    // which tells it apart from a dialog that could not be created.
    BOOL Run() {
        const DLGTEMPLATE* tpl = nullptr;
        TemplateBuilder b(DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          kFullWidth, kColorDlgHeight, "Color");
        // With this flag hInstance is the template itself, not a module, and it takes precedence
        // over a named template.
        if (cc_->Flags & CC_ENABLETEMPLATEHANDLE) {
            tpl = reinterpret_cast<const DLGTEMPLATE*>(cc_->hInstance);
        } else if (cc_->Flags & CC_ENABLETEMPLATE) {
            tpl = static_cast<const DLGTEMPLATE*>(FindTemplate(
                reinterpret_cast<HINSTANCE>(cc_->hInstance), cc_->lpTemplateName, nullptr));
            if (!tpl) {
                SetCommDlgError(CDERR_FINDRESFAILURE);
                return FALSE;
            }
        } else {
            // The built-in template has the full width and includes the right-hand controls even
            // when the dialog opens narrow; OnInit then cuts the window down.
            AddControls(b);
            tpl = b.Get();
        }
        if (!tpl) {
            SetCommDlgError(CDERR_NOTEMPLATE);
            return FALSE;
        }
        // The owner has to be a top-level window, so a child window passed by the caller is
        // replaced by its root. A stale handle counts as no owner.
        HWND owner = cc_->hwndOwner && IsWindow(cc_->hwndOwner)
                         ? GetAncestor(cc_->hwndOwner, GA_ROOT)
                         : nullptr;
        HINSTANCE instance = (cc_->Flags & CC_ENABLETEMPLATE)
                                 ? reinterpret_cast<HINSTANCE>(cc_->hInstance)
                                 : nullptr;
        HWND hwnd =
            CreateIndirect(instance, tpl, owner, Proc, reinterpret_cast<LPARAM>(this), true);
        if (!hwnd) {
            SetCommDlgError(CDERR_DIALOGFAILURE);
            return FALSE;
        }
        // Must be set before the modal loop starts, since that is where a scripted answer can be
        // applied. The captured pointer stays valid because this object outlives RunModal.
        if (DialogInfo* info = InfoOf(hwnd))
            info->applyAnswer = [this](const ScriptedAnswer& a) { Apply(a); };
        INT_PTR r = RunModal(hwnd, DialogKind::ColorDialog, true);
        SetCommDlgError(0);
        return r == IDOK;
    }

    // ---- what the areas show and do ------------------------------------------------------------
    void PaintArea(HWND area, HDC dc) {
        RECT rc;
        GetClientRect(area, &rc);
        int id = GetDlgCtrlID(area);
        // The area class does not erase its own background, so the whole rectangle is filled here
        // before the content is drawn.
        FillRect(dc, &rc, GetSysColorBrush(COLOR_3DFACE));
        switch (id) {
        case COLOR_BOX1: PaintGrid(dc, rc, kBasic, 8, 6, basicSel_); break;
        case COLOR_CUSTOM1: PaintGrid(dc, rc, custom_, 8, 2, customSel_); break;
        case COLOR_RAINBOW: PaintRainbow(dc, rc); break;
        case COLOR_LUMSCROLL: PaintLuminance(dc, rc); break;
        case COLOR_CURRENT: {
            // BF_ADJUST shrinks rc to the inside of the edge, so the fill below does not paint
            // over the border.
            DrawEdge(dc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            HBRUSH b = CreateSolidBrush(current_);
            FillRect(dc, &rc, b);
            DeleteObject(b);
            break;
        }
        default: break;
        }
    }

    // Called on a press with down set and on captured moves without it. The grids react to the
    // press alone, while the hue field and the luminance bar follow the drag.
    void AreaMouse(HWND area, POINT p, bool down) {
        RECT rc;
        GetClientRect(area, &rc);
        int id = GetDlgCtrlID(area);
        // At least 1, so that an area of zero size causes no division by zero.
        int w = std::max<int>(1, rc.right), h = std::max<int>(1, rc.bottom);
        if (id == COLOR_BOX1 || id == COLOR_CUSTOM1) {
            if (!down)
                return;
            int cols = 8, rows = id == COLOR_BOX1 ? 6 : 2;
            // Scales the point to a cell. In a grid 160 wide and 96 high with 6 rows, the point
            // (45, 30) gives column 2 and row 1, so index 10.
            int col = std::clamp<int>(p.x * cols / w, 0, cols - 1);
            int row = std::clamp<int>(p.y * rows / h, 0, rows - 1);
            int i = row * cols + col;
            if (id == COLOR_BOX1) {
                basicSel_ = i;
                SetColor(kBasic[i]);
            } else {
                // A click on a custom colour also makes that slot the target of the next
                // AddCustom.
                customSel_ = i;
                SetColor(custom_[i]);
            }
            Repaint();
        } else if (id == COLOR_RAINBOW) {
            Hls c = hls_;
            // A captured drag can report points outside the area, even negative ones; clamping
            // holds the value at the nearest edge. Dividing by w - 1 lets the last pixel column
            // reach kHueMax.
            c.h = std::clamp<int>(p.x * kHueMax / std::max(1, w - 1), 0, kHueMax);
            c.s = std::clamp<int>(kHlsMax - p.y * kHlsMax / std::max(1, h - 1), 0, kHlsMax);
            if (c.l == 0 || c.l == kHlsMax)
                c.l = kHlsMax / 2;  // a hue shows only between black and white
            SetHls(c);
        } else if (id == COLOR_LUMSCROLL) {
            Hls c = hls_;
            // The top of the bar is the lightest: y = 0 gives 240 and the last row gives 0.
            c.l = std::clamp<int>(kHlsMax - p.y * kHlsMax / std::max(1, h - 1), 0, kHlsMax);
            SetHls(c);
        }
    }

private:
    // Adds the controls in tab order. Those of the right-hand part are created without WS_VISIBLE
    // when the dialog opens narrow, and Expand shows them later.
    void AddControls(TemplateBuilder& b) const {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        const DWORD right = full_ ? child : WS_CHILD;
        b.Add("STATIC", "&Basic colors:", 0xFFFF, child | SS_LEFT, 4, 4, 140, 9);
        b.Add(kAreaClass, "", COLOR_BOX1, child | WS_TABSTOP | WS_GROUP, 4, 14, 140, 86);
        b.Add("STATIC", "&Custom colors:", 0xFFFF, child | SS_LEFT, 4, 106, 140, 9);
        b.Add(kAreaClass, "", COLOR_CUSTOM1, child | WS_TABSTOP | WS_GROUP, 4, 116, 140, 28);
        // Disabled when there is nothing to open: the dialog is already wide, or the caller
        // forbids opening it.
        b.Add("BUTTON", "&Define Custom Colors >>", COLOR_MIX,
              child | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON |
                  (full_ || (cc_->Flags & CC_PREVENTFULLOPEN) ? WS_DISABLED : 0),
              4, 150, 140, 14);
        b.Add("BUTTON", "OK", IDOK, child | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 4, 170, 44,
              14);
        b.Add("BUTTON", "Cancel", IDCANCEL, child | WS_TABSTOP | BS_PUSHBUTTON, 52, 170, 44, 14);
        // Created in either case, but visible only with CC_SHOWHELP, so GetDlgItem finds it for a
        // caller that wants to move or show it.
        b.Add("BUTTON", "&Help", pshHelp,
              ((cc_->Flags & CC_SHOWHELP) ? child : WS_CHILD) | WS_TABSTOP | BS_PUSHBUTTON, 100,
              170, 44, 14);
        b.Add(kAreaClass, "", COLOR_RAINBOW, right, 152, 4, 118, 116);
        b.Add(kAreaClass, "", COLOR_LUMSCROLL, right, 276, 4, 18, 116);
        b.Add(kAreaClass, "", COLOR_CURRENT, right, 152, 124, 40, 24);
        b.Add("STATIC", "Color|Sol&id", COLOR_SOLID, right | SS_CENTER, 152, 150, 40, 9);
        const struct {
            const char* label;
            int labelId, editId;
            short x, y;
        } fields[] = {
            {"Hu&e:", COLOR_HUEACCEL, COLOR_HUE, 194, 124},
            {"&Sat:", COLOR_SATACCEL, COLOR_SAT, 194, 138},
            {"&Lum:", COLOR_LUMACCEL, COLOR_LUM, 194, 152},
            {"&Red:", COLOR_REDACCEL, COLOR_RED, 240, 124},
            {"&Green:", COLOR_GREENACCEL, COLOR_GREEN, 240, 138},
            {"Bl&ue:", COLOR_BLUEACCEL, COLOR_BLUE, 240, 152},
        };
        // The label is 24 units wide and the edit starts 26 units after the label's left edge. For
        // the hue row that puts the edit at 220..238, just short of the second column at 240.
        for (const auto& f : fields) {
            b.Add("STATIC", f.label, static_cast<WORD>(f.labelId), right | SS_RIGHT, f.x,
                  static_cast<short>(f.y + 2), 24, 9);
            b.Add("EDIT", "", static_cast<WORD>(f.editId),
                  right | WS_TABSTOP | WS_GROUP | WS_BORDER | ES_NUMBER,
                  static_cast<short>(f.x + 26), f.y, 18, 12);
        }
        b.Add("BUTTON", "&Add to Custom Colors", COLOR_ADD,
              right | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 152, 170, 142, 14);
    }

    // Messages that arrive before WM_INITDIALOG find no object and get the default handling.
    // Afterwards the caller's hook sees each message first, and a nonzero result from it ends the
    // handling here.
    static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == WM_INITDIALOG) {
            auto* self = reinterpret_cast<ColorDialog*>(lParam);
            SetPropA(hwnd, "plat.colordialog", self);
            return self->OnInit(hwnd);
        }
        ColorDialog* self = DialogOf(hwnd);
        if (!self)
            return FALSE;
        // Drops the link to the object, which lives on the stack of ChooseColorA. This comes
        // before the hook call, so the hook does not receive this message.
        if (msg == WM_NCDESTROY) {
            RemovePropA(hwnd, "plat.colordialog");
            return FALSE;
        }
        if (self->hook_) {
            if (UINT_PTR r = self->hook_(hwnd, msg, wParam, lParam))
                return static_cast<INT_PTR>(r);
        }
        return self->Handle(hwnd, msg, wParam, lParam);
    }

    INT_PTR OnInit(HWND hwnd) {
        // Set first, because UpdateFields returns early without a window and Collapse measures it.
        hwnd_ = hwnd;
        // Three digits are enough for the largest values, 239, 240 and 255. This loop and
        // UpdateFields rely on the ids from COLOR_HUE to COLOR_BLUE being consecutive.
        for (int id = COLOR_HUE; id <= COLOR_BLUE; ++id)
            SendDlgItemMessageA(hwnd, id, EM_LIMITTEXT, 3, 0);
        // With no equal basic colour basicSel_ stays -1 and the grid shows no mark.
        for (int i = 0; i < 48; ++i)
            if (kBasic[i] == current_)
                basicSel_ = i;
        // Has to come before the centring below, which uses the window's size at that moment.
        if (!full_)
            Collapse();
        UpdateFields();
        // Centred on the owner, or on the work area.
        HWND owner = GetWindow(hwnd, GW_OWNER);
        CentreDialog(hwnd, owner && IsWindowVisible(owner) ? owner : nullptr);
        // The hook gets its WM_INITDIALOG only now, with the caller's structure as lParam, so the
        // fields are filled and the window is placed before it makes changes. Its result goes back
        // to the dialog manager, where FALSE means the hook has set the focus itself.
        if (hook_)
            return static_cast<INT_PTR>(
                hook_(hwnd, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(cc_)));
        return TRUE;
    }

    // Narrow: the dialog ends where the custom-colour part would start.
    void Collapse() {
        RECT r{0, 0, kCollapsedWidth, 0};
        MapDialogRect(hwnd_, &r);
        RECT win;
        GetWindowRect(hwnd_, &win);
        RECT client;
        GetClientRect(hwnd_, &client);
        // The width of the window frame, which must be added because the mapped width covers only
        // the client area. If 150 units map to 225 pixels and the frame takes 6, the window
        // becomes 231 wide.
        int extra = (win.right - win.left) - client.right;
        SetWindowPos(hwnd_, nullptr, 0, 0, r.right + extra, win.bottom - win.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Opens the right-hand part. This is one-way: a second call returns at once, and nothing sets
    // full_ back to false.
    void Expand() {
        if (full_)
            return;
        full_ = true;
        RECT r{0, 0, kFullWidth, 0};
        MapDialogRect(hwnd_, &r);
        RECT win, client;
        GetWindowRect(hwnd_, &win);
        GetClientRect(hwnd_, &client);
        int extra = (win.right - win.left) - client.right;
        SetWindowPos(hwnd_, nullptr, 0, 0, r.right + extra, win.bottom - win.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (int id :
             {COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_CURRENT, COLOR_SOLID, COLOR_HUEACCEL,
              COLOR_SATACCEL, COLOR_LUMACCEL, COLOR_REDACCEL, COLOR_GREENACCEL, COLOR_BLUEACCEL,
              COLOR_HUE, COLOR_SAT, COLOR_LUM, COLOR_RED, COLOR_GREEN, COLOR_BLUE, COLOR_ADD})
            if (HWND c = GetDlgItem(hwnd_, id))
                ShowWindow(c, SW_SHOWNA);
        // The focus must move away before the button is disabled, since a disabled window that
        // keeps the focus would swallow the keyboard input.
        if (HWND mix = GetDlgItem(hwnd_, COLOR_MIX)) {
            if (GetFocus() == mix)
                SetDialogFocus(hwnd_, GetDlgItem(hwnd_, COLOR_HUE));
            EnableWindow(mix, FALSE);
        }
    }

    // For colours given as RGB: current_ is exact and hls_ is derived. SetHls works the other way
    // round, so the side the user chose is never rounded by a conversion.
    void SetColor(COLORREF c) {
        current_ = c & 0xFFFFFF;
        hls_ = ToHls(current_);
        UpdateFields();
    }

    void SetHls(Hls c) {
        hls_ = c;
        current_ = FromHls(c);
        UpdateFields();
    }

    void UpdateFields() {
        if (!hwnd_)
            return;
        // SetDlgItemInt makes each edit send EN_CHANGE at once, and the flag makes FieldChanged
        // ignore it. Without it, a luminance of 0 would write black into the red field, and
        // converting black back would reset the hue to 160 and the saturation to 0.
        updating_ = true;
        const int values[6] = {
            hls_.h, hls_.s, hls_.l, GetRValue(current_), GetGValue(current_), GetBValue(current_)};
        // The order of values must match the order of the ids from COLOR_HUE on.
        for (int i = 0; i < 6; ++i)
            SetDlgItemInt(hwnd_, COLOR_HUE + i, static_cast<UINT>(values[i]), FALSE);
        updating_ = false;
        Repaint();
    }

    void Repaint() {
        // The hue field and the luminance bar show the colour too, so they are invalidated along
        // with the grids and the preview. Items absent from a caller's template are skipped.
        for (int id : {COLOR_BOX1, COLOR_CUSTOM1, COLOR_RAINBOW, COLOR_LUMSCROLL, COLOR_CURRENT})
            if (HWND c = GetDlgItem(hwnd_, id))
                InvalidateRect(c, nullptr, FALSE);
    }

    // Takes a typed number into the colour. Red, green and blue change current_ and derive hls_;
    // hue, saturation and luminance do the reverse.
    void FieldChanged(int id) {
        if (updating_)
            return;
        BOOL ok = FALSE;
        int v = static_cast<int>(GetDlgItemInt(hwnd_, id, &ok, FALSE));
        // An empty field does not parse; the colour then stays as it was until a digit is typed.
        if (!ok)
            return;
        if (id >= COLOR_RED) {
            // Three digits allow up to 999, so the value is limited to the channel's range before
            // use.
            v = std::min(v, 255);
            int r = GetRValue(current_), g = GetGValue(current_), b = GetBValue(current_);
            (id == COLOR_RED ? r : id == COLOR_GREEN ? g : b) = v;
            current_ = RGB(r, g, b);
            hls_ = ToHls(current_);
        } else {
            Hls c = hls_;
            if (id == COLOR_HUE)
                c.h = std::min(v, kHueMax);
            else if (id == COLOR_SAT)
                c.s = std::min(v, kHlsMax);
            else
                c.l = std::min(v, kHlsMax);
            hls_ = c;
            current_ = FromHls(c);
        }
        // Refresh the other fields without touching the one being typed in.
        updating_ = true;
        const int values[6] = {
            hls_.h, hls_.s, hls_.l, GetRValue(current_), GetGValue(current_), GetBValue(current_)};
        // Rewriting the edit being typed in would disturb its caret and text, so only the other
        // five are set.
        for (int i = 0; i < 6; ++i)
            if (COLOR_HUE + i != id)
                SetDlgItemInt(hwnd_, COLOR_HUE + i, static_cast<UINT>(values[i]), FALSE);
        updating_ = false;
        Repaint();
    }

    // Stores the colour in the selected slot and moves on to the next, from slot 15 back to 0. The
    // caller's array is written at once, so the added colour remains there even if the dialog is
    // cancelled.
    void AddCustom() {
        custom_[customSel_] = current_;
        if (cc_->lpCustColors)
            cc_->lpCustColors[customSel_] = current_;
        customSel_ = (customSel_ + 1) % 16;
        Repaint();
    }

    void Ok() {
        // Written before the hook is asked, so that the hook can inspect the chosen colour through
        // the structure. A nonzero answer to the registered message keeps the dialog open.
        cc_->rgbResult = current_;
        if (hook_ && hook_(hwnd_, colorOk_, 0, reinterpret_cast<LPARAM>(cc_)))
            return;
        if (cc_->lpCustColors)
            std::memcpy(cc_->lpCustColors, custom_, sizeof custom_);
        EndDialog(hwnd_, IDOK);
    }

    // Applies a scripted answer in a fixed order: the colour, then the action, then the button.
    // The action may change the colour again or close the dialog, hence the window check before
    // the press. A button of 0 leaves the dialog open.
    void Apply(const ScriptedAnswer& a) {
        if (a.setColor)
            SetColor(a.color);
        if (a.action)
            a.action(hwnd_);
        if (a.button && IsWindow(hwnd_))
            PressButton(hwnd_, a.button);
    }

    INT_PTR Handle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // RegisterWindowMessageA returns 0 on failure, and message 0 is WM_NULL, so a zero id must
        // not match.
        if (msg == setRgb_ && setRgb_) {
            SetColor(static_cast<COLORREF>(lParam));
            return TRUE;
        }
        if (msg != WM_COMMAND)
            return FALSE;
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            if (code == BN_CLICKED)
                Ok();
            return TRUE;
        case IDCANCEL:
            if (code == BN_CLICKED)
                EndDialog(hwnd, IDCANCEL);
            return TRUE;
        case COLOR_MIX:
            if (code == BN_CLICKED && !(cc_->Flags & CC_PREVENTFULLOPEN))
                Expand();
            return TRUE;
        case COLOR_ADD:
            if (code == BN_CLICKED)
                AddCustom();
            return TRUE;
        case pshHelp:
            // Goes to the window the caller named, not to its root as used for the dialog's owner.
            if (code == BN_CLICKED && cc_->hwndOwner)
                SendMessageA(cc_->hwndOwner, RegisterWindowMessageA(HELPMSGSTRINGA),
                             reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(cc_));
            return TRUE;
        default:
            if (id >= COLOR_HUE && id <= COLOR_BLUE && code == EN_CHANGE) {
                FieldChanged(id);
                return TRUE;
            }
            return FALSE;
        }
    }

    static void PaintGrid(HDC dc, const RECT& rc, const COLORREF* colors, int cols, int rows,
                          int sel) {
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < cols; ++col) {
                // Both edges are scaled from the total size, so neighbouring cells meet without
                // gaps and the remainder is spread out. A width of 150 over 8 columns gives edges
                // at 0, 18, 37, 56, 75, 93, 112, 131 and 150.
                RECT cell{rc.left + col * w / cols, rc.top + row * h / rows,
                          rc.left + (col + 1) * w / cols, rc.top + (row + 1) * h / rows};
                int i = row * cols + col;
                // The mark lies on the outer edge of the cell; the swatch is inset by 2 pixels
                // below and leaves it visible.
                if (i == sel) {
                    RECT mark = cell;
                    FrameRect(dc, &mark, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                }
                InflateRect(&cell, -2, -2);
                DrawEdge(dc, &cell, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
                HBRUSH b = CreateSolidBrush(colors[i]);
                FillRect(dc, &cell, b);
                DeleteObject(b);
            }
        }
    }

    void PaintRainbow(HDC dc, const RECT& rc) {
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        if (w <= 0 || h <= 0)
            return;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so row 0 of the pixel array is the top row,
        // where the saturation is highest.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bmp || !bits)
            return;
        auto* px = static_cast<uint32_t*>(bits);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Drawn at the middle luminance whatever the current one is, so the hues stay
                // visible when the chosen colour is very dark or very light.
                Hls c{x * kHueMax / std::max(1, w - 1), kHlsMax / 2,
                      kHlsMax - y * kHlsMax / std::max(1, h - 1)};
                COLORREF v = FromHls(c);
                // A 32-bit DIB pixel is 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so the channels
                // are swapped. RGB(255, 128, 0) is stored as 0xFF8000.
                px[y * w + x] = (static_cast<uint32_t>(GetRValue(v)) << 16) | (GetGValue(v) << 8) |
                                GetBValue(v);
            }
        }
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(dc, rc.left, rc.top, w, h, mem, 0, 0, SRCCOPY);
        // The bitmap must be out of the memory DC before it can be deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(bmp);
        // The cross hair at the current hue and saturation.
        int cx = rc.left + hls_.h * (w - 1) / kHueMax;
        // Reverses the mapping in AreaMouse, so the cross hair lands where the user clicked, up to
        // rounding. Full saturation is the top row.
        int cy = rc.top + (kHlsMax - hls_.s) * (h - 1) / kHlsMax;
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RECT hbar{cx - 7, cy - 1, cx - 2, cy + 1}, hbar2{cx + 3, cy - 1, cx + 8, cy + 1};
        RECT vbar{cx - 1, cy - 7, cx + 1, cy - 2}, vbar2{cx - 1, cy + 3, cx + 1, cy + 8};
        FillRect(dc, &hbar, black);
        FillRect(dc, &hbar2, black);
        FillRect(dc, &vbar, black);
        FillRect(dc, &vbar2, black);
    }

    void PaintLuminance(HDC dc, const RECT& rc) {
        int h = rc.bottom - rc.top;
        int barW = std::max<int>(4, (rc.right - rc.left) / 2);
        // One strip per pixel row, from white at the top to black at the bottom, in the current
        // hue and saturation.
        for (int y = 0; y < h; ++y) {
            Hls c = hls_;
            c.l = kHlsMax - y * kHlsMax / std::max(1, h - 1);
            HBRUSH b = CreateSolidBrush(FromHls(c));
            RECT line{rc.left, rc.top + y, rc.left + barW, rc.top + y + 1};
            FillRect(dc, &line, b);
            DeleteObject(b);
        }
        // The marker beside the bar at the current luminance.
        int my = rc.top + (kHlsMax - hls_.l) * (h - 1) / kHlsMax;
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // Five columns, 9, 7, 5, 3 and 1 pixels high, form a small triangle centred on the row my.
        for (int i = 0; i < 5; ++i) {
            RECT m{rc.left + barW + 2 + i, my - (4 - i), rc.left + barW + 3 + i, my + (5 - i)};
            FillRect(dc, &m, black);
        }
    }

    CHOOSECOLORA* cc_;
    HookProc hook_ = nullptr;
    HWND hwnd_ = nullptr;
    COLORREF current_ = 0;
    Hls hls_;
    COLORREF custom_[16] = {};
    int basicSel_ = -1;
    int customSel_ = 0;
    bool full_ = false;
    // True while the code itself writes the number fields, so that their change notifications are
    // not taken for typing.
    bool updating_ = false;
    UINT colorOk_ = 0, setRgb_ = 0;
};

LRESULT CALLBACK AreaProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ColorDialog* dialog = DialogOf(GetParent(hwnd));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a dialog object, because they validate the
        // window; otherwise WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        if (dialog)
            dialog->PaintArea(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Claims the erase as done. PaintArea fills the background itself, and skipping the erase
    // avoids flicker during a drag.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        // Capture keeps the moves coming when the pointer leaves the area, so a drag can reach the
        // ends of the scale.
        SetCapture(hwnd);
        if (dialog)
            dialog->AreaMouse(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == hwnd && dialog)
            dialog->AreaMouse(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// The constructor of the global object below registers the area class during static
// initialization, so the class exists before a dialog template names it.
struct RegisterArea {
    RegisterArea() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = AreaProc;
        wc.lpszClassName = kAreaClass;
        plat::user::RegisterSystemClass(wc);
    }
} g_registerArea;

}  // namespace
}  // namespace plat::dlg

BOOL WINAPI ChooseColorA(LPCHOOSECOLORA cc) {
    using namespace plat::dlg;
    // Both checks must pass before the object is built, because its constructor already reads the
    // structure.
    if (!CheckDialogStruct(cc) || !CheckDialogHook(cc, CC_ENABLEHOOK))
        return FALSE;
    ColorDialog dialog(cc);
    return dialog.Run();
}
