// The button control: push buttons (the default one framed), check boxes with two or three
// states, radio buttons, group boxes and owner-drawn buttons; text, bitmap or icon faces; mouse
// and space-bar pressing; the check and push states and the BN_ notifications.
#include "Controls.h"

namespace plat::user::ctrl {
namespace {

// State of one button window. ButtonProc holds it through a shared pointer for the length of a
// message, so it outlives the window if a notification leads the parent to destroy the button.
struct Button {
    HFONT font = nullptr;
    // One of the BST_ values 0, 1 or 2, which SetCheck enforces; the three-state cycle in
    // ButtonClick counts on that.
    UINT check = BST_UNCHECKED;
    bool pushed = false;  // drawn pressed (BST_PUSHED)
    bool focus = false;
    bool mouseHeld = false;  // the left button went down on it and is still down
    // The space bar went down here and has not come up; a key-up without it does not click.
    bool spaceHeld = false;
    // Not owned: this code never deletes it, and BM_SETIMAGE hands the previous image back to the
    // caller.
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

using Ptr = std::shared_ptr<Button>;

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
// The type is a number in the low style bits and not a set of flags, so it is compared for
// equality.
UINT TypeOf(DWORD style) { return style & BS_TYPEMASK; }

// Owner-drawn buttons and group boxes are left out, as Paint sends them to painters of their own.
bool IsPush(UINT type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX ||
           type == BS_USERBUTTON;
}
bool IsCheck(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}
bool IsRadio(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsThreeState(UINT type) { return type == BS_3STATE || type == BS_AUTO3STATE; }

// The check box and radio glyphs are this size, the text starts this far from the glyph.
constexpr int kBoxSize = 13;
constexpr int kBoxGap = 4;

// Besides serving dialogs, the radio answer is how ButtonClick recognises the radio buttons among
// its siblings.
UINT DialogCode(DWORD style) {
    switch (TypeOf(style)) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_USERBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
    }
}

std::string ButtonTextOf(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    // One character more than the text, for the terminating zero; the resize then cuts the string
    // to what was really copied. For OK that is a buffer of 3 cut to 2.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

// DrawText flags for the text of a button of that style.
UINT TextFormat(DWORD style) {
    UINT type = TypeOf(style);
    bool pushLike = IsPush(type) || (style & BS_PUSHLIKE);
    UINT f = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    // BS_CENTER is the left and right bits together, so it serves as the mask as well as a value.
    // When neither bit is set, push-like buttons centre their text and the others keep it on the
    // left.
    UINT h = style & BS_CENTER;
    if (h == BS_LEFT)
        f |= DT_LEFT;
    else if (h == BS_RIGHT)
        f |= DT_RIGHT;
    else if (h == BS_CENTER || (h == 0 && pushLike))
        f |= DT_CENTER;
    // DrawText aligns vertically for single lines only, so with BS_MULTILINE the placing is left
    // to PlaceText.
    if (!(style & BS_MULTILINE)) {
        UINT v = style & BS_VCENTER;
        if (v == BS_TOP)
            f |= DT_TOP;
        else if (v == BS_BOTTOM)
            f |= DT_BOTTOM;
        else
            f |= DT_VCENTER;
    }
    return f;
}

// Lays out multi-line text vertically inside rect as the style asks; answers the rectangle of
// the text (for the focus frame of check boxes).
RECT PlaceText(HDC dc, const std::string& text, RECT rect, UINT format, DWORD style) {
    RECT measured = rect;
    // DT_CALCRECT draws nothing and just sizes the rectangle to the text, wrapped to its width if
    // the format asks for word breaks.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
    int w = measured.right - measured.left, h = measured.bottom - measured.top;
    RECT r = rect;
    // In a width of 100, centred text 40 wide runs from 30 to 70. Text that is too wide sticks out
    // equally on both sides: at 120 it starts at -10.
    if (format & DT_CENTER)
        r.left = rect.left + (rect.right - rect.left - w) / 2;
    else if (format & DT_RIGHT)
        r.left = rect.right - w;
    r.right = r.left + w;
    // As with the horizontal bits, BS_VCENTER is both mask and value, and anything but plain top
    // or bottom ends up in the middle.
    UINT v = style & BS_VCENTER;
    if (v == BS_TOP)
        r.top = rect.top;
    else if (v == BS_BOTTOM)
        r.top = rect.bottom - h;
    else
        r.top = rect.top + (rect.bottom - rect.top - h) / 2;
    r.bottom = r.top + h;
    return r;
}

// The colour counts for an enabled button only, as a disabled one gets etched text. The background
// mode and text colour are put back because the DC belongs to the caller.
void DrawButtonLabel(HDC dc, HWND hwnd, const std::string& text, const RECT& rect, UINT format,
               bool enabled, COLORREF color) {
    if (text.empty())
        return;
    int mode = SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        COLORREF old = SetTextColor(dc, color);
        RECT r = rect;
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
        SetTextColor(dc, old);
    } else {
        DrawEtchedText(dc, text.c_str(), static_cast<int>(text.size()), rect, format);
    }
    SetBkMode(dc, mode);
}

// Draws the image of a BS_BITMAP/BS_ICON button centred in rect; answers false without one.
bool DrawImage(HDC dc, const Button& b, DWORD style, RECT rect, bool enabled) {
    // An image is drawn only if its kind matches the style bit; on a false answer the callers draw
    // the text instead.
    if (!b.image)
        return false;
    if (b.imageType == IMAGE_ICON && (style & BS_ICON)) {
        ICONINFO ii{};
        // The system icon size stands in when the icon's bitmaps cannot be examined.
        int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
        if (GetIconInfo(static_cast<HICON>(b.image), &ii)) {
            BITMAP bm{};
            if (ii.hbmColor && GetObjectA(ii.hbmColor, sizeof bm, &bm))
                w = bm.bmWidth, h = bm.bmHeight;
            else if (ii.hbmMask && GetObjectA(ii.hbmMask, sizeof bm, &bm))
                w = bm.bmWidth, h = bm.bmHeight / 2;
            // GetIconInfo creates new bitmaps for its caller, so without these deletions two would
            // leak at every repaint.
            if (ii.hbmColor)
                DeleteObject(ii.hbmColor);
            if (ii.hbmMask)
                DeleteObject(ii.hbmMask);
        }
        DrawIconEx(dc, rect.left + (rect.right - rect.left - w) / 2,
                   rect.top + (rect.bottom - rect.top - h) / 2, static_cast<HICON>(b.image), w, h,
                   0, nullptr, DI_NORMAL);
        return true;
    }
    if (b.imageType == IMAGE_BITMAP && (style & BS_BITMAP)) {
        BITMAP bm{};
        // A handle that is not a bitmap answers false, so the text is drawn in its place.
        if (!GetObjectA(b.image, sizeof bm, &bm))
            return false;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, b.image);
        BitBlt(dc, rect.left + (rect.right - rect.left - bm.bmWidth) / 2,
               rect.top + (rect.bottom - rect.top - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem,
               0, 0, SRCCOPY);
        // The bitmap has to leave the memory DC before that is deleted, as a bitmap can be
        // selected into just one DC at a time and the next repaint needs it again.
        SelectObject(mem, old);
        DeleteDC(mem);
        return true;
    }
    (void)enabled;
    return false;
}

void PaintPush(HWND hwnd, HDC dc, const Button& b, DWORD style, const RECT& client) {
    UINT type = TypeOf(style);
    bool enabled = IsWindowEnabled(hwnd);
    // A push-like check box or radio button stays down while checked. The two states look
    // different: pressed gets a flat face in a shadow frame, merely checked gets a sunken edge.
    bool down = b.pushed || ((style & BS_PUSHLIKE) && b.check != BST_UNCHECKED);
    ControlColor(hwnd, dc, WM_CTLCOLORBTN);  // asked, but push buttons keep the system colours
    RECT r = client;
    // The default frame takes one pixel on each side, and since the face, label and focus frame
    // are measured from what is left, they all move in with it.
    if (type == BS_DEFPUSHBUTTON) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    RECT face = r;
    if (b.pushed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
        InflateRect(&face, -1, -1);
        FillRect(dc, &face, GetSysColorBrush(COLOR_3DFACE));
    } else if (down) {
        DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST);
    } else {
        DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST);
    }
    // Measured from r and not from face, which DrawEdge has shrunk by its borders, so the label
    // keeps its place whichever edge is drawn. The shift by one pixel is all that moves it when
    // down.
    RECT content = r;
    InflateRect(&content, -4, -4);
    if (down)
        OffsetRect(&content, 1, 1);
    if (!DrawImage(dc, b, style, content, enabled)) {
        std::string text = ButtonTextOf(hwnd);
        HGDIOBJ oldFont = SelectObject(dc, DrawFont(b.font));
        UINT format = TextFormat(style);
        DrawButtonLabel(dc, hwnd, text, PlaceText(dc, text, content, format, style), format, enabled,
                  GetSysColor(COLOR_BTNTEXT));
        SelectObject(dc, oldFont);
    }
    if (b.focus) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        DrawFocusRect(dc, &f);
    }
}

void PaintCheck(HWND hwnd, HDC dc, const Button& b, DWORD style, const RECT& client) {
    UINT type = TypeOf(style);
    bool enabled = IsWindowEnabled(hwnd);
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORBTN);
    // Read after ControlColor, so that a text colour set on the DC during that call is the one
    // used for the label.
    COLORREF textColor = GetTextColor(dc);
    FillRect(dc, &client, brush);
    bool rightBox = (style & BS_LEFTTEXT) != 0;
    int height = client.bottom - client.top;
    int boxTop = client.top;
    UINT v = style & BS_VCENTER;
    if (v == BS_BOTTOM)
        boxTop = client.bottom - kBoxSize;
    else if (v != BS_TOP)
        boxTop = client.top + (height - kBoxSize) / 2;
    // The right edge is a placeholder until the next statement, which needs the finished left
    // edge. With the box at the left, the text starts at 13 + 4 = 17.
    RECT box{rightBox ? client.right - kBoxSize : client.left, boxTop, 0, boxTop + kBoxSize};
    box.right = box.left + kBoxSize;
    UINT state = 0;
    if (IsRadio(type)) {
        state = DFCS_BUTTONRADIO;
        if (b.check)
            state |= DFCS_CHECKED;
    } else {
        state = DFCS_BUTTONCHECK;
        if (b.check == BST_CHECKED)
            state |= DFCS_CHECKED;
        else if (b.check == BST_INDETERMINATE && IsThreeState(type))
            state |= DFCS_CHECKED | DFCS_BUTTON3STATE;
        else if (b.check == BST_INDETERMINATE)
            state |= DFCS_CHECKED;
    }
    if (b.pushed)
        state |= DFCS_PUSHED;
    if (!enabled)
        state |= DFCS_INACTIVE;
    if (style & BS_FLAT)
        state |= DFCS_FLAT;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);

    RECT textArea = client;
    if (rightBox)
        textArea.right = box.left - kBoxGap;
    else
        textArea.left = box.right + kBoxGap;
    std::string text = ButtonTextOf(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, DrawFont(b.font));
    UINT format = TextFormat(style);
    // Worked out even if an image is drawn, because the focus frame below uses it.
    RECT placed = PlaceText(dc, text, textArea, format, style);
    if (!DrawImage(dc, b, style, textArea, enabled))
        DrawButtonLabel(dc, hwnd, text, placed, format, enabled, textColor);
    SelectObject(dc, oldFont);
    // The focus frame goes round the text, one pixel outside it, and is cut off at the client
    // area. Without text there is nothing to frame.
    if (b.focus && !text.empty()) {
        RECT f = placed;
        InflateRect(&f, 1, 1);
        IntersectRect(&f, &f, &client);
        DrawFocusRect(dc, &f);
    }
}

void PaintGroup(HWND hwnd, HDC dc, const Button& b, DWORD style, const RECT& client) {
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORBTN);
    COLORREF textColor = GetTextColor(dc);
    HGDIOBJ oldFont = SelectObject(dc, DrawFont(b.font));
    std::string text = ButtonTextOf(hwnd);
    SIZE size{0, 0};
    TEXTMETRICA tm{};
    // The font's height is needed even without text, because it decides where the top edge of the
    // frame runs: a height of 16 puts it at 8.
    GetTextMetricsA(dc, &tm);
    if (!text.empty()) {
        RECT calc{0, 0, 0, 0};
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &calc,
                  DT_SINGLELINE | DT_CALCRECT);
        size.cx = calc.right, size.cy = calc.bottom;
    }
    // The frame runs through the middle of the text line.
    RECT frame = client;
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
        // Label positions stay 8 pixels from the sides, and the 4 is padding of 2 on either side
        // of the text. Right-aligned text 40 wide in a client area of 200 gets a label from 148 to
        // 192.
        int left = client.left + 8;
        UINT h = style & BS_CENTER;
        if (h == BS_RIGHT)
            left = client.right - 8 - size.cx - 4;
        else if (h == BS_CENTER)
            left = client.left + (client.right - client.left - size.cx - 4) / 2;
        RECT label{left, client.top, left + size.cx + 4,
                   client.top + std::max<int>(size.cy, tm.tmHeight)};
        // Wipes the stretch of frame behind the text, so the frame has to be drawn before this.
        FillRect(dc, &label, brush);
        RECT textRect{left + 2, client.top, left + 2 + size.cx, label.bottom};
        DrawButtonLabel(dc, hwnd, text, textRect, DT_SINGLELINE | DT_LEFT | DT_TOP, IsWindowEnabled(hwnd),
                  textColor);
    }
    SelectObject(dc, oldFont);
}

void PaintOwnerDrawn(HWND hwnd, HDC dc, const Button& b, const RECT& client, UINT action) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_BUTTON;
    di.CtlID = ControlId(hwnd);
    di.itemID = 0;
    di.itemAction = action;
    // The owner sees the button's state through these bits alone; the check state is not passed
    // on.
    di.itemState = (b.pushed ? ODS_SELECTED : 0) | (b.focus ? ODS_FOCUS : 0) |
                   (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = client;
    di.itemData = 0;
    // The colours of the owner's choice are set up before it draws.
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORBTN);
    (void)brush;
    // Selected before WM_DRAWITEM so that the owner draws in the button's font, and taken out
    // again once it returns.
    HGDIOBJ oldFont = SelectObject(dc, DrawFont(b.font));
    if (HWND parent = NotifyTarget(hwnd))
        SendMessageA(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    SelectObject(dc, oldFont);
}

void Paint(HWND hwnd, HDC dc, const Button& b, UINT action = ODA_DRAWENTIRE) {
    RECT client;
    GetClientRect(hwnd, &client);
    DWORD style = Style(hwnd);
    UINT type = TypeOf(style);
    // The type is looked at before BS_PUSHLIKE, so that bit changes the look of check boxes and
    // radio buttons but not of owner-drawn buttons or group boxes. Radio buttons go to PaintCheck
    // with the check boxes.
    if (type == BS_OWNERDRAW)
        PaintOwnerDrawn(hwnd, dc, b, client, action);
    else if (type == BS_GROUPBOX)
        PaintGroup(hwnd, dc, b, style, client);
    else if (IsPush(type) || (style & BS_PUSHLIKE))
        PaintPush(hwnd, dc, b, style, client);
    else
        PaintCheck(hwnd, dc, b, style, client);
}

// Repaints at once: the pressed look must show while the mouse is still held.
void Redraw(HWND hwnd, const Button& b, UINT action) {
    if (!IsWindowVisible(hwnd))
        return;
    // An owner-drawn button is painted directly, since the action has to reach the owner and a
    // later WM_PAINT would report ODA_DRAWENTIRE. The other types are marked for the next
    // WM_PAINT.
    if (TypeOf(Style(hwnd)) == BS_OWNERDRAW) {
        HDC dc = GetDC(hwnd);
        Paint(hwnd, dc, b, action);
        ReleaseDC(hwnd, dc);
        return;
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

void SetPushed(HWND hwnd, const Ptr& b, bool pushed) {
    // Mouse moves call this again and again during a press, and without the test each would cause
    // a repaint.
    if (b->pushed == pushed)
        return;
    b->pushed = pushed;
    Redraw(hwnd, *b, ODA_SELECT);
}

// The group of a radio button: from the sibling that starts it (WS_GROUP) to the next start.
std::vector<HWND> GroupOf(HWND hwnd) {
    std::vector<HWND> group;
    HWND start = hwnd;
    // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it.
    while (!(GetWindowLongA(start, GWL_STYLE) & WS_GROUP)) {
        HWND prev = GetWindow(start, GW_HWNDPREV);
        if (!prev)
            break;
        start = prev;
    }
    // The start is exempt from the test, as its own WS_GROUP would end the walk at once. With
    // siblings A, B, C, D, where A and D have WS_GROUP, C gives A, B and C. Other kinds of control
    // are included, so the caller has to filter.
    for (HWND w = start; w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != start && (GetWindowLongA(w, GWL_STYLE) & WS_GROUP))
            break;
        group.push_back(w);
    }
    return group;
}

void SetCheck(HWND hwnd, const Ptr& b, UINT value) {
    DWORD style = Style(hwnd);
    UINT type = TypeOf(style);
    // Types without a check state ignore the request.
    if (!IsCheck(type) && !IsRadio(type) && !(style & BS_PUSHLIKE) && type != BS_OWNERDRAW)
        return;
    // Brings the value into what the type can hold: on a two-state button 2 becomes checked, and
    // any number above 2 becomes checked on all types.
    if (value == BST_INDETERMINATE && !IsThreeState(type))
        value = BST_CHECKED;
    if (value > BST_INDETERMINATE)
        value = BST_CHECKED;
    if (IsRadio(type)) {
        // The checked radio button is where the Tab key enters its group.
        DWORD want = value ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        // Done before the test for an unchanged value, so the tab stop is put right even when the
        // check state already matches.
        if (want != style)
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(want));
    }
    if (b->check == value)
        return;
    b->check = value;
    Redraw(hwnd, *b, ODA_SELECT);
}

// The automatic types change their own state before BN_CLICKED goes out, so the parent reads the
// new state in its handler. For the other types the state is left to the parent.
void ButtonClick(HWND hwnd, const Ptr& b) {
    UINT type = TypeOf(Style(hwnd));
    switch (type) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, b, b->check ? BST_UNCHECKED : BST_CHECKED); break;
    // Cycles from unchecked to checked to indeterminate and back: 0, 1, 2, 0.
    case BS_AUTO3STATE: SetCheck(hwnd, b, (b->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
        SetCheck(hwnd, b, BST_CHECKED);
        // Siblings can be of any window class, so each is asked by message whether it is a radio
        // button before its check is cleared.
        for (HWND other : GroupOf(hwnd))
            if (other != hwnd && (SendMessageA(other, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
                SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
        break;
    default: break;
    }
    // Comes last because the parent may destroy the button in its handler; nothing here uses the
    // window afterwards.
    Notify(hwnd, BN_CLICKED);
}

bool Inside(HWND hwnd, LPARAM lParam) {
    RECT client;
    GetClientRect(hwnd, &client);
    // The coordinates are signed: while the mouse is captured, a pointer left of or above the
    // button gives negative values, which read as unsigned would be large positive ones.
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&client, p) != FALSE;
}

// For the types not listed here a double click counts as a second press, so quick clicking toggles
// a check box each time.
bool NotifiesDoubleClicks(DWORD style) {
    UINT type = TypeOf(style);
    return (style & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_USERBUTTON ||
           type == BS_OWNERDRAW;
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        // The state is attached on WM_NCCREATE; messages that arrive before it find no state and
        // get the default handling.
        AttachState<Button>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Ptr b = StateOf<Button>(hwnd);
    if (!b)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY: DetachState<Button>(hwnd); return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return DialogCode(Style(hwnd));
    case WM_NCHITTEST:
        // A group box is a frame around other controls: the mouse goes through to them.
        if (TypeOf(Style(hwnd)) == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // Answering that the background is erased avoids a flash between erasing and painting.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps;
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *b);
        // EndPaint must pair with BeginPaint, which is skipped when the caller supplies its own
        // DC.
        if (!wParam)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_SETTEXT: {
        // The default procedure stores the text first, since the repaint reads it back from the
        // window.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_SETFONT:
        b->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b->font);
    case WM_SETFOCUS:
        b->focus = true;
        Redraw(hwnd, *b, ODA_FOCUS);
        if (Style(hwnd) & BS_NOTIFY)
            Notify(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        b->focus = false;
        // Losing the focus abandons a press by key or mouse without a click.
        b->spaceHeld = false;
        if (b->mouseHeld) {
            // Cleared before the capture is released, so the WM_CAPTURECHANGED that follows finds
            // no press to end. The button-up handler keeps the same order.
            b->mouseHeld = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        SetPushed(hwnd, b, false);
        Redraw(hwnd, *b, ODA_FOCUS);
        if (Style(hwnd) & BS_NOTIFY)
            Notify(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (NotifiesDoubleClicks(Style(hwnd))) {
            Notify(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (TypeOf(Style(hwnd)) == BS_GROUPBOX)
            return 0;
        SetFocus(hwnd);
        // SetFocus runs focus handlers in other windows, and one of them may destroy this button.
        if (!IsWindow(hwnd))
            return 0;
        b->mouseHeld = true;
        SetCapture(hwnd);
        SetPushed(hwnd, b, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button lifts it and dragging back presses it again, while mouseHeld
        // keeps the press alive.
        if (b->mouseHeld && GetCapture() == hwnd)
            SetPushed(hwnd, b, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP:
        if (b->mouseHeld) {
            b->mouseHeld = false;
            bool inside = Inside(hwnd, lParam);
            if (GetCapture() == hwnd)
                ReleaseCapture();
            SetPushed(hwnd, b, false);
            // The click counts only if the button was released over the control. The raised look
            // is set first, so the handler of BN_CLICKED does not find the button still pressed.
            if (inside && IsWindow(hwnd))
                ButtonClick(hwnd, b);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture went elsewhere in the middle of a press, so the press is dropped without a
        // click.
        if (b->mouseHeld) {
            b->mouseHeld = false;
            SetPushed(hwnd, b, false);
        }
        return 0;
    case WM_KEYDOWN:
        // Bit 30 of lParam is set when the key was already down, so the keyboard's repeats do not
        // start the press again.
        if (wParam == VK_SPACE && !(lParam & 0x40000000) && TypeOf(Style(hwnd)) != BS_GROUPBOX) {
            b->spaceHeld = true;
            SetPushed(hwnd, b, true);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && b->spaceHeld) {
            b->spaceHeld = false;
            // Remembered before the look is reset: the click needs the button still drawn pressed,
            // which BM_SETSTATE may have undone. It is also left out while the mouse holds the
            // button, whose release decides for itself.
            bool was = b->pushed;
            SetPushed(hwnd, b, false);
            if (was && !b->mouseHeld)
                ButtonClick(hwnd, b);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
        // Plus checks and minus clears a check box, as the keyboard interface has it.
        UINT type = TypeOf(Style(hwnd));
        // The equals sign counts as plus, since the two share a key on many keyboards.
        if (IsCheck(type) && (wParam == '+' || wParam == '=' || wParam == '-')) {
            UINT want = wParam == '-' ? BST_UNCHECKED : BST_CHECKED;
            if (b->check != want) {
                // A box that is not automatic just notifies, and its parent decides whether to
                // change the check. No notification goes out if the box is already in the wanted
                // state.
                if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE)
                    SetCheck(hwnd, b, want);
                Notify(hwnd, BN_CLICKED);
            }
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case BM_GETCHECK: {
        UINT type = TypeOf(Style(hwnd));
        // The same types that SetCheck accepts; any other answers 0.
        return (IsCheck(type) || IsRadio(type) || (Style(hwnd) & BS_PUSHLIKE) ||
                type == BS_OWNERDRAW)
                   ? b->check
                   : 0;
    }
    case BM_SETCHECK: SetCheck(hwnd, b, static_cast<UINT>(wParam)); return 0;
    // The check value takes up the two lowest bits, so the pushed and focus flags can be added
    // without disturbing it.
    case BM_GETSTATE: return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, b, wParam != 0); return 0;
    case BM_SETSTYLE: {
        DWORD style = Style(hwnd);
        // Just the type bits are replaced, so alignment, BS_NOTIFY and the window styles survive a
        // dialog moving its default button.
        DWORD want = (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        if (want != style)
            SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG_PTR>(want));
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(hwnd)) {
            // Shows a press and release and then clicks, without taking the focus or the capture.
            // A disabled button ignores the message.
            SetPushed(hwnd, b, true);
            SetPushed(hwnd, b, false);
            ButtonClick(hwnd, b);
        }
        return 0;
    case BM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)
            return 0;
        // The previous image is returned only if it is of the kind being set, so the caller does
        // not take an icon for a bitmap. There is one slot, so setting either kind replaces the
        // other.
        HANDLE old = b->imageType == wParam ? b->image : nullptr;
        b->image = reinterpret_cast<HANDLE>(lParam);
        b->imageType = static_cast<UINT>(wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return b->imageType == wParam ? reinterpret_cast<LRESULT>(b->image) : 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace plat::user::ctrl
