// The static control: text in its alignments, icons and bitmaps, filled and framed rectangles,
// etched lines, owner-drawn statics, and the clicks of SS_NOTIFY statics.
#include <cstring>

#include "Controls.h"

namespace plat::user::ctrl {
namespace {

// Draws a static control according to the type bits of its style and keeps the font and picture it
// was given. StaticProc attaches the state in WM_NCCREATE, and WM_CREATE then loads a picture if
// the window text names one. Pictures from text and from STM_ messages both go through SetImage,
// which releases an owned predecessor, fits the window and invalidates it. Paint sends each type
// to text, picture, frame or owner drawing. Since WM_ERASEBKGND does nothing, the painting code
// has to fill the background itself.
struct Static {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
    bool ownsImage = false;  // loaded from the window text: released with the control
};

using Ptr = std::shared_ptr<Static>;

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }
UINT TypeOf(DWORD style) { return style & SS_TYPEMASK; }

bool IsImageType(UINT type) {
    return type == SS_ICON || type == SS_BITMAP || type == SS_ENHMETAFILE;
}

// The resource a picture static names by its text: an ordinal ("\xFF" and a 16-bit id, as dialog
// templates give it, or "#id"), or a name.
LPCSTR ResourceName(LPCSTR text, std::string* keep) {
    if (!text)
        return nullptr;
    // An ordinal is a small number in place of a pointer, so this test must come before anything
    // reads through text.
    if (IS_INTRESOURCE(text))
        return text;
    auto* u = reinterpret_cast<const unsigned char*>(text);
    // The low byte comes first: FF 2A 01 gives 0x012A, or 298. The id bytes may be zero, so this
    // form cannot be handled as an ordinary string.
    if (u[0] == 0xFF)
        return MAKEINTRESOURCEA(u[1] | (u[2] << 8));
    if (!*text)
        return nullptr;
    if (text[0] == '#' && text[1]) {
        unsigned id = 0;
        const char* p = text + 1;
        // Stopping once id passes 0xFFFF keeps a long digit string from overflowing. "#123" gives
        // ordinal 123, while "#70000" and "#12a" fail the test below and are looked up as names.
        while (*p >= '0' && *p <= '9' && id <= 0xFFFF)
            id = id * 10 + static_cast<unsigned>(*p++ - '0');
        if (!*p && id <= 0xFFFF)
            return MAKEINTRESOURCEA(id);
    }
    *keep = text;
    // The result points into keep, so the caller's string must outlive its use of the name.
    return keep->c_str();
}

// Frees the picture only if the control loaded it itself; one handed over by message stays the
// sender's. The image field is left as it was, so the caller has to replace it or drop the state.
void ReleaseImage(Static& s) {
    if (s.ownsImage && s.image) {
        if (s.imageType == IMAGE_BITMAP)
            DeleteObject(s.image);
        else if (s.imageType == IMAGE_ICON)
            DestroyIcon(static_cast<HICON>(s.image));
    }
    s.ownsImage = false;
}

// Gives 0 by 0 for no picture, for a handle that cannot be read as a bitmap, and for metafiles.
// FitToImage takes that as a sign to leave the window alone.
SIZE ImageSize(const Static& s) {
    SIZE size{0, 0};
    if (!s.image)
        return size;
    if (s.imageType == IMAGE_BITMAP) {
        BITMAP bm{};
        if (GetObjectA(s.image, sizeof bm, &bm))
            size = SIZE{bm.bmWidth, std::abs(bm.bmHeight)};
        return size;
    }
    if (s.imageType == IMAGE_ICON || s.imageType == IMAGE_CURSOR) {
        // The system icon size stands in when the icon's own bitmaps cannot be read.
        size = SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
        ICONINFO ii{};
        if (GetIconInfo(static_cast<HICON>(s.image), &ii)) {
            BITMAP bm{};
            if (ii.hbmColor && GetObjectA(ii.hbmColor, sizeof bm, &bm))
                size = SIZE{bm.bmWidth, bm.bmHeight};
            else if (ii.hbmMask && GetObjectA(ii.hbmMask, sizeof bm, &bm))
                size = SIZE{bm.bmWidth, bm.bmHeight / 2};
            // GetIconInfo creates new bitmaps for the caller, and they would leak on every paint
            // if not deleted here.
            if (ii.hbmColor)
                DeleteObject(ii.hbmColor);
            if (ii.hbmMask)
                DeleteObject(ii.hbmMask);
        }
    }
    return size;
}

// A picture static takes the size of its picture unless it centres it.
void FitToImage(HWND hwnd, const Static& s) {
    DWORD style = Style(hwnd);
    // SS_CENTERIMAGE alone keeps the window's size; together with SS_REALSIZEIMAGE the window is
    // still fitted.
    if ((style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) == SS_CENTERIMAGE || !s.image)
        return;
    SIZE size = ImageSize(s);
    if (size.cx <= 0 || size.cy <= 0)
        return;
    RECT wr, cr;
    GetWindowRect(hwnd, &wr);
    GetClientRect(hwnd, &cr);
    // The client rectangle starts at 0, so its right and bottom are its width and height, and the
    // difference is the border. A window 104 wide with a client width of 100 has 4 extra, so a
    // 32-pixel picture makes it 36 wide.
    int extraX = (wr.right - wr.left) - cr.right, extraY = (wr.bottom - wr.top) - cr.bottom;
    SetWindowPos(hwnd, nullptr, 0, 0, size.cx + extraX, size.cy + extraY,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HANDLE SetImage(HWND hwnd, const Ptr& s, UINT type, HANDLE image) {
    HANDLE old = s->imageType == type ? s->image : nullptr;
    ReleaseImage(*s);
    s->image = image;
    s->imageType = type;
    FitToImage(hwnd, *s);
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

// Serves both creation and WM_SETTEXT. Metafile statics leave at once and get their picture only
// through STM_SETIMAGE. If the text names nothing or loading fails, the current picture stays.
void LoadFromText(HWND hwnd, const Ptr& s, LPCSTR text) {
    UINT type = TypeOf(Style(hwnd));
    if (type != SS_ICON && type != SS_BITMAP)
        return;
    std::string keep;
    LPCSTR name = ResourceName(text, &keep);
    if (!name)
        return;
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongA(hwnd, GWL_HINSTANCE));
    HANDLE image = nullptr;
    if (type == SS_ICON) {
        // The text may name a cursor instead of an icon, so that is tried second.
        image = LoadIconA(instance, name);
        if (!image)
            image = LoadCursorA(instance, name);
    } else {
        image = LoadBitmapA(instance, name);
    }
    if (!image)
        return;
    SetImage(hwnd, s, type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, image);
    // Has to follow SetImage, whose call to ReleaseImage clears the flag. Set earlier, it would be
    // lost and the new picture would never be released.
    s->ownsImage = true;
}

// The buffer has one character more than the text for the terminator, and is then cut to the count
// actually copied: "Name" uses 5 characters and ends as 4.
std::string StaticTextOf(HWND hwnd) {
    int n = GetWindowTextLengthA(hwnd);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(n, 0)));
    return s;
}

void Fill(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

void PaintText(HWND hwnd, HDC dc, const Static& s, DWORD style, const RECT& client) {
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
    UINT type = TypeOf(style);
    UINT format = 0;
    switch (type) {
    case SS_LEFT: format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK; break;
    case SS_CENTER: format = DT_CENTER | DT_EXPANDTABS | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_EXPANDTABS | DT_WORDBREAK; break;
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_EXPANDTABS; break;
    default: return;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DrawText centres vertically only with DT_SINGLELINE, so word breaking has to go. SS_SIMPLE
    // is left out because it is not drawn by DrawText; the prefix and ellipsis flags have no
    // effect on it either.
    if ((style & SS_CENTERIMAGE) && type != SS_SIMPLE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // The ellipsis styles form one field and are compared as a whole: SS_WORDELLIPSIS has the bits
    // of both others, so testing single bits would confuse them.
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS: format = (format & ~DT_WORDBREAK) | DT_END_ELLIPSIS | DT_SINGLELINE; break;
    case SS_PATHELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS | DT_SINGLELINE;
        break;
    case SS_WORDELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_WORD_ELLIPSIS | DT_SINGLELINE;
        break;
    }
    // Filling comes before the test for empty text, so that clearing the text also removes the old
    // one from the screen.
    if (type != SS_SIMPLE && brush)
        FillRect(dc, &client, brush);
    std::string text = StaticTextOf(hwnd);
    if (text.empty())
        return;
    HGDIOBJ oldFont = SelectObject(dc, DrawFont(s.font));
    RECT r = client;
    // Set after ControlColor, so that the gray wins over a text colour chosen there.
    if (!IsWindowEnabled(hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (type == SS_SIMPLE) {
        // One line, the background drawn with the text.
        ExtTextOutA(dc, r.left, r.top, ETO_OPAQUE | ETO_CLIPPED, &r, text.c_str(),
                    static_cast<UINT>(text.size()), nullptr);
    } else {
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
    }
    SelectObject(dc, oldFont);
}

void PaintImage(HWND hwnd, HDC dc, const Static& s, DWORD style, const RECT& client) {
    HBRUSH brush = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
    if (!s.image) {
        // Nothing else has erased the background, so an empty picture static still needs filling.
        FillRect(dc, &client, brush);
        return;
    }
    SIZE size = ImageSize(s);
    int x = client.left, y = client.top;
    if (style & SS_CENTERIMAGE) {
        // A 32-pixel picture in a client width of 100 starts at 34. One 132 wide starts at -16,
        // losing the same amount on both sides.
        x = client.left + (client.right - client.left - size.cx) / 2;
        y = client.top + (client.bottom - client.top - size.cy) / 2;
    }
    if (s.imageType == IMAGE_BITMAP) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, s.image);
        if (style & SS_CENTERIMAGE) {
            // Around a centred bitmap, the colour of its top-left pixel.
            HBRUSH edge = CreateSolidBrush(GetPixel(mem, 0, 0));
            FillRect(dc, &client, edge);
            DeleteObject(edge);
        }
        BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
        // A bitmap can be selected into only one DC at a time, so it is taken out again before the
        // memory DC goes away.
        SelectObject(mem, old);
        DeleteDC(mem);
    } else if (s.imageType == IMAGE_ICON || s.imageType == IMAGE_CURSOR) {
        FillRect(dc, &client, brush);
        DrawIconEx(dc, x, y, static_cast<HICON>(s.image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
    } else if (s.imageType == IMAGE_ENHMETAFILE) {
        FillRect(dc, &client, brush);
        // The metafile is scaled to the whole client area, so the centred x and y play no part
        // here.
        PlayEnhMetaFile(dc, static_cast<HENHMETAFILE>(s.image), &client);
    }
}

void Paint(HWND hwnd, HDC dc, const Static& s) {
    RECT client;
    GetClientRect(hwnd, &client);
    DWORD style = Style(hwnd);
    UINT type = TypeOf(style);
    switch (type) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: PaintText(hwnd, dc, s, style, client); break;
    case SS_ICON:
    case SS_BITMAP:
    case SS_ENHMETAFILE: PaintImage(hwnd, dc, s, style, client); break;
    case SS_BLACKRECT: Fill(dc, client, COLOR_3DDKSHADOW); break;
    case SS_GRAYRECT: Fill(dc, client, COLOR_3DSHADOW); break;
    case SS_WHITERECT: Fill(dc, client, COLOR_3DHILIGHT); break;
    case SS_BLACKFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT); break;
    // The parent draws in the control's place. SendMessage returns only when it is done, so the
    // structure can live on the stack, and the control's font is already selected when the parent
    // gets the DC.
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_STATIC;
        di.CtlID = ControlId(hwnd);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = client;
        HGDIOBJ oldFont = SelectObject(dc, DrawFont(s.font));
        if (HWND parent = NotifyTarget(hwnd))
            SendMessageA(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        SelectObject(dc, oldFont);
        break;
    }
    default: break;  // SS_USERITEM draws nothing
    }
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto s = AttachState<Static>(hwnd);
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        DWORD style = Style(hwnd);
        if (style & SS_SUNKEN)
            SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_STATICEDGE);
        if (cs && IsImageType(TypeOf(style))) {
            // The text names the picture: it is not kept as the window text.
            CREATESTRUCTA copy = *cs;
            copy.lpszName = nullptr;
            return DefWindowProcA(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&copy));
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Ptr s = StateOf<Static>(hwnd);
    if (!s)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (cs)
            LoadFromText(hwnd, s, cs->lpszName);
        return 0;
    }
    case WM_NCDESTROY:
        // The picture has to be released while the state still holds its handle, thus before
        // detaching.
        ReleaseImage(*s);
        DetachState<Static>(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // Without SS_NOTIFY the control is transparent to the mouse, and clicks go to the window
    // beneath it, usually the parent.
    case WM_NCHITTEST: return (Style(hwnd) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        PAINTSTRUCT ps;
        HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *s);
        if (!wParam)
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        UINT type = TypeOf(Style(hwnd));
        // For these types new text means a new picture. It does not reach the default handler, so
        // the window text stays unchanged.
        if (type == SS_ICON || type == SS_BITMAP) {
            LoadFromText(hwnd, s, reinterpret_cast<LPCSTR>(lParam));
            return TRUE;
        }
        // The default handler stores the text first, because painting reads it back from the
        // window.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        // The font is only borrowed: the control never deletes it, so the sender must keep it
        // alive while it is in use.
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        if (Style(hwnd) & SS_NOTIFY)
            Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_STYLECHANGED: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        if (Style(hwnd) & SS_NOTIFY)
            Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
        if (Style(hwnd) & SS_NOTIFY)
            Notify(hwnd, STN_DBLCLK);
        return 0;
    case STM_SETICON: {
        HANDLE old = s->imageType == IMAGE_ICON ? s->image : nullptr;
        SetImage(hwnd, s, IMAGE_ICON, reinterpret_cast<HANDLE>(wParam));
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETIMAGE:
        // Picture types run from IMAGE_BITMAP to IMAGE_ENHMETAFILE; a larger value is refused
        // before it can replace the current picture.
        if (wParam > IMAGE_ENHMETAFILE)
            return 0;
        return reinterpret_cast<LRESULT>(
            SetImage(hwnd, s, static_cast<UINT>(wParam), reinterpret_cast<HANDLE>(lParam)));
    // Asking for a type other than the stored one gives 0, so a caller never gets an icon in place
    // of a bitmap.
    case STM_GETIMAGE: return s->imageType == wParam ? reinterpret_cast<LRESULT>(s->image) : 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace plat::user::ctrl
