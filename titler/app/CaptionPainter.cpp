/*
 * Draws the caption of a hooked frame in place of the platform: a stretched background, a title in
 * two colours, and an accept and a cancel button. WindowProc sends paint, activation and text
 * messages to handlers that let the platform do its part without the caption and then call
 * PaintCaption. Mouse messages go through OnMouse to Recompute, which keeps the hot and pressed
 * flags that choose the button pictures. Rectangles are relative to the window's top-left corner,
 * while mouse points and paint regions are in screen coordinates. Until the application palette
 * exists, or while the frame is minimised, the platform paints the caption.
 */
#include "app/CaptionPainter.h"

#include "app/INSYNC.h"
#include "lang/KStrings.h"
#include "shell/XPalette.h"

namespace {
// The order matters: cancel starts at 0 and accept at 4, and PaintCaption adds 0 for plain, 1 for
// pressed, 2 for hot and 3 for disabled.
const char* const kButtonNames[8] = {"DIALOG_CANCEL_U", "DIALOG_CANCEL_D", "DIALOG_CANCEL_O", "DIALOG_CANCEL_X",
                                     "DIALOG_ACCEPT_U", "DIALOG_ACCEPT_D", "DIALOG_ACCEPT_O", "DIALOG_ACCEPT_X"};

// A bitmap that isn't loaded gives a size of zero, which the drawing helpers take as nothing to
// draw and GetButtonRects as the sign to use a substitute size.
CSize BitmapSize(CBitmap& bitmap) {
    BITMAP info{};
    if (!bitmap.GetSafeHandle() || !bitmap.GetBitmap(&info))
        return CSize(0, 0);
    return CSize(info.bmWidth, info.bmHeight);
}

// Stretches a bitmap into the rectangle keeping edge pixels at each side unstretched.
void StretchKeepingEdges(CDC& target, CBitmap& bitmap, const CRect& to, int edge) {
    const CSize size = BitmapSize(bitmap);
    if (!size.cx || !size.cy)
        return;
    CDC source;
    source.CreateCompatibleDC(&target);
    CBitmap* old = source.SelectObject(&bitmap);
    // With an edge of 5, a bitmap 100 wide drawn 300 wide has its middle 90 columns stretched to
    // 290, and both ends keep their width.
    const int middle = size.cx - 2 * edge;
    target.StretchBlt(to.left, to.top, edge, to.Height(), &source, 0, 0, edge, size.cy, SRCCOPY);
    if (middle > 0)
        target.StretchBlt(to.left + edge, to.top, to.Width() - 2 * edge, to.Height(), &source, edge, 0, middle, size.cy,
                          SRCCOPY);
    target.StretchBlt(to.right - edge, to.top, edge, to.Height(), &source, size.cx - edge, 0, edge, size.cy, SRCCOPY);
    source.SelectObject(old);
}

void DrawBitmap(CDC& target, CBitmap& bitmap, CPoint at) {
    const CSize size = BitmapSize(bitmap);
    if (!size.cx)
        return;
    CDC source;
    source.CreateCompatibleDC(&target);
    CBitmap* old = source.SelectObject(&bitmap);
    target.BitBlt(at.x, at.y, size.cx, size.cy, &source, 0, 0, SRCCOPY);
    source.SelectObject(old);
}
}  // namespace

// The graphic view makes the program's palette the application's once it is set up.
BOOL CaptionPainter::IsPaletteReady() { return GetAppPalette() != nullptr; }

CaptionPainter::CaptionPainter() = default;
CaptionPainter::~CaptionPainter() = default;

BOOL CaptionPainter::Attach(CWnd* frame) {
    // The font is made before the hook is set, so a caption painted by the first hooked message
    // already has it.
    MakeFont();
    return HookWindow(frame);
}

void CaptionPainter::MakeFont() {
    // A font object must be empty before another font is created in it, and this method runs again
    // on every settings or colour change.
    m_font.DeleteObject();
    LOGFONT base{};
    base.lfHeight = -16;
    lstrcpyn(base.lfFaceName, "System", LF_FACESIZE);
    base.lfWeight |= 700;
    // As high as the system's own caption text.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) && metrics.lfCaptionFont.lfHeight)
        base.lfHeight = metrics.lfCaptionFont.lfHeight;
    else
        base.lfHeight = GetSystemMetrics(SM_CYCAPTION) - 4;
    m_font.CreateFontIndirect(&base);
}

BOOL CaptionPainter::ButtonsEnabled() const {
    INSYNC* link = GetInsync();
    return link && link->IsEditLinked();
}

// In window coordinates, as the window DC needs them. With a frame 4 thick, a width of 400, a
// caption metric of 23 and a border of 1, the result is (4, 4, 396, 26).
CRect CaptionPainter::GetCaptionRect() {
    CWnd* frame = GetHookedWindow();
    CRect window;
    frame->GetWindowRect(&window);
    const DWORD style = frame->GetStyle();
    const int bx = style & WS_THICKFRAME ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    const int by = style & WS_THICKFRAME ? GetSystemMetrics(SM_CYFRAME) : GetSystemMetrics(SM_CYDLGFRAME);
    return CRect(bx, by, window.Width() - bx, by + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER));
}

void CaptionPainter::GetButtonRects(CRect& accept, CRect& cancel) {
    if (!m_loaded) {
        for (int i = 0; i < 8; i++)
            m_buttons[i].LoadBitmap(kButtonNames[i]);
        m_loaded = TRUE;
    }
    const CRect caption = GetCaptionRect();
    CSize size = BitmapSize(m_buttons[0]);
    // Without a picture the buttons still get square areas, so they can be hit.
    if (!size.cx)
        size = CSize(caption.Height() - 4, caption.Height() - 4);
    // Laid out from the right with gaps of 2: for a caption ending at 396 and pictures 18 wide,
    // cancel spans 376 to 394 and accept 356 to 374.
    cancel = CRect(CPoint(caption.right - 2 - size.cx, caption.top + 2), size);
    accept = CRect(CPoint(cancel.left - 2 - size.cx, caption.top + 2), size);
}

void CaptionPainter::PaintCaption() {
    CWnd* frame = GetHookedWindow();
    if (!frame || frame->IsIconic() || !IsPaletteReady())
        return;
    const CRect caption = GetCaptionRect();
    // A cached size of (0, 0) never matches a real caption, so setting it elsewhere forces the
    // backgrounds to be loaded again.
    if (caption.Size() != m_cachedSize) {
        m_active.DeleteObject();
        m_inactive.DeleteObject();
        m_active.LoadBitmap(216);
        m_inactive.LoadBitmap(215);
        m_cachedSize = caption.Size();
    }
    CWindowDC window(frame);
    CDC work;
    work.CreateCompatibleDC(&window);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&window, caption.Width(), caption.Height());
    CBitmap* old = work.SelectObject(&canvas);
    StretchKeepingEdges(work, m_activeState ? m_active : m_inactive, CRect(CPoint(0, 0), caption.Size()), 5);
    // The buttons first, then the text (which may run over them when long).
    CRect accept, cancel;
    GetButtonRects(accept, cancel);
    const BOOL enabled = ButtonsEnabled();
    auto image = [&](int first, BOOL hot, BOOL pressed) -> CBitmap& {
        // Disabled wins over pressed, and pressed over hot: an enabled accept button held down
        // uses picture 4 + 1 = 5.
        return m_buttons[first + (!enabled ? 3 : pressed ? 1 : hot ? 2 : 0)];
    };
    DrawBitmap(work, image(0, m_cancelHot, m_cancelPressed), cancel.TopLeft() - caption.TopLeft());
    DrawBitmap(work, image(4, m_acceptHot, m_acceptPressed), accept.TopLeft() - caption.TopLeft());
    CString text;
    frame->GetWindowText(text);
    CString title;
    load_string(title, 0xE000);
    if (text.IsEmpty() || text == "TITLEVEXA") {
        // Calling the default procedure directly stores the real title without passing through
        // this hook's WM_SETTEXT, which would paint the caption again from inside this paint.
        if (text == "TITLEVEXA")
            ::DefWindowProcA(frame->m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(title)));
        text = title;
    }
    CFont* oldFont = work.SelectObject(&m_font);
    work.SetBkMode(TRANSPARENT);
    CRect area(2, 0, caption.Width(), caption.Height());
    // The leading program title and its separator are white and the rest yellow: with the title
    // "Editor", the text "Editor - Scene" gives a white "Editor - " and a yellow "Scene".
    if (!title.IsEmpty() && text.Find(title) == 0) {
        CString head = title;
        if (text.Mid(title.GetLength(), 3) == " - ")
            head += " - ";
        work.SetTextColor(RGB(255, 255, 255));
        work.DrawText(head, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        area.left += work.GetTextExtent(head).cx;
        text = text.Mid(head.GetLength());
    }
    work.SetTextColor(RGB(255, 255, 0));
    work.DrawText(text, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    work.SelectObject(oldFont);
    window.BitBlt(caption.left, caption.top, caption.Width(), caption.Height(), &work, 0, 0, SRCCOPY);
    work.SelectObject(old);
}

void CaptionPainter::RepaintButtons() {
    CRect accept, cancel;
    GetButtonRects(accept, cancel);
    CRgn region;
    CRect both;
    both.UnionRect(&accept, &cancel);
    // The region of WM_NCPAINT is in screen coordinates.
    CRect window;
    GetHookedWindow()->GetWindowRect(&window);
    both.OffsetRect(window.TopLeft());
    region.CreateRectRgnIndirect(&both);
    // Sent, not posted, so the region outlives its use. OnNcPaint then redraws the whole caption,
    // not just the buttons.
    GetHookedWindow()->SendMessage(WM_NCPAINT, reinterpret_cast<WPARAM>(region.GetSafeHandle()));
}

// Returns TRUE only when this call has just taken the mouse capture. Capture is held while the
// pointer is over a button, so that its leaving is noticed, and is kept after leaving as long as
// the mouse button is down. Dragging off a held button thus shows it released, and dragging back
// shows it pressed again.
BOOL CaptionPainter::Recompute(CPoint screen) {
    CWnd* frame = GetHookedWindow();
    CRect window;
    frame->GetWindowRect(&window);
    const CPoint p = screen - window.TopLeft();
    CRect accept, cancel;
    GetButtonRects(accept, cancel);
    const BOOL before[4] = {m_acceptHot, m_acceptPressed, m_cancelHot, m_cancelPressed};
    m_acceptHot = accept.PtInRect(p);
    m_cancelHot = cancel.PtInRect(p);
    m_acceptPressed = m_acceptHot && m_mouseDown;
    m_cancelPressed = m_cancelHot && m_mouseDown;
    const BOOL captured = ::GetCapture() == frame->m_hWnd;
    if (captured && !m_mouseDown && !m_acceptHot && !m_cancelHot) {
        ::ReleaseCapture();
        RepaintButtons();
        return FALSE;
    }
    if ((m_acceptHot || m_cancelHot) && !captured) {
        frame->SetCapture();
        RepaintButtons();
        return TRUE;
    }
    if (before[0] != m_acceptHot || before[1] != m_acceptPressed || before[2] != m_cancelHot ||
        before[3] != m_cancelPressed)
        RepaintButtons();
    return FALSE;
}

BOOL CaptionPainter::OnMouse(UINT message, CPoint screen) {
    CWnd* frame = GetHookedWindow();
    switch (message) {
    case WM_NCMOUSEMOVE:
    case WM_MOUSEMOVE:
        return Recompute(screen);
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
        m_mouseDown = TRUE;
        if (Recompute(screen))
            return TRUE;
        // A press elsewhere doesn't count, so dragging from the title onto a button won't show it
        // pressed.
        if (!m_acceptHot && !m_cancelHot)
            m_mouseDown = FALSE;
        return FALSE;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
        m_mouseDown = FALSE;
        if (::GetCapture() == frame->m_hWnd) {
            ::ReleaseCapture();
            if (m_cancelHot && ButtonsEnabled()) {
                // The flags are cleared before the command is sent, so a repaint during it shows
                // the plain button. Nothing here uses the frame after the send, as the command may
                // close it.
                m_cancelHot = m_cancelPressed = FALSE;
                frame->SendMessage(WM_COMMAND, 34009);
                return TRUE;
            }
            if (m_acceptHot && ButtonsEnabled()) {
                m_acceptHot = m_acceptPressed = FALSE;
                frame->SendMessage(WM_COMMAND, 34008);
                return TRUE;
            }
        }
        Recompute(screen);
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL CaptionPainter::PaintsCaption() {
    CWnd* frame = GetHookedWindow();
    return frame && !frame->IsIconic() && IsPaletteReady();
}

LRESULT CaptionPainter::DefaultWithoutCaption() {
    // The platform paints no caption for a frame whose visible bit is off.
    CWnd* frame = GetHookedWindow();
    const HWND hwnd = frame->m_hWnd;
    const LONG_PTR style = ::GetWindowLongA(hwnd, GWL_STYLE);
    if (!PaintsCaption() || !(style & WS_VISIBLE))
        return Default();
    ::SetWindowLongA(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    const LRESULT result = Default();
    // The style is read again so that changes made during the default handling survive, and the
    // window may be gone by then.
    if (::IsWindow(hwnd))
        ::SetWindowLongA(hwnd, GWL_STYLE, ::GetWindowLongA(hwnd, GWL_STYLE) | WS_VISIBLE);
    return result;
}

void CaptionPainter::OnNcPaint(HRGN region) {
    // The platform paints everything but the caption, which is drawn here once the palette exists.
    if (!PaintsCaption()) {
        Default();
        return;
    }
    CWnd* frame = GetHookedWindow();
    CRect window;
    frame->GetWindowRect(&window);
    CRect caption = GetCaptionRect();
    caption.OffsetRect(window.TopLeft());
    HRGN rest = ::CreateRectRgnIndirect(&window);
    // A region value of 1 means the whole frame, which the rest region already covers. A real
    // region is copied, since it belongs to the sender.
    if (region && region != reinterpret_cast<HRGN>(1))
        ::CombineRgn(rest, region, nullptr, RGN_COPY);
    HRGN captionRegion = ::CreateRectRgnIndirect(&caption);
    ::CombineRgn(rest, rest, captionRegion, RGN_DIFF);
    CMsgHook::WindowProc(WM_NCPAINT, reinterpret_cast<WPARAM>(rest), 0);
    ::DeleteObject(captionRegion);
    ::DeleteObject(rest);
    PaintCaption();
}

BOOL CaptionPainter::OnNcActivate(BOOL active) {
    CWnd* frame = GetHookedWindow();
    // A frame flagged to stay active looks active whatever the message says, but a disabled one is
    // always drawn inactive.
    if (frame->m_nFlags & WF_STAYACTIVE)
        active = TRUE;
    active = active && frame->IsWindowEnabled();
    if (active != m_activeState) {
        CWnd* top = frame->GetTopLevelParent();
        if (top && top != frame)
            top->SendMessage(WM_NCACTIVATE, active);
        DefaultWithoutCaption();
        // Set before painting, because PaintCaption chooses the background by it.
        m_activeState = active;
        PaintCaption();
    }
    // TRUE lets the activation change go ahead; FALSE would block a deactivation.
    return TRUE;
}

void CaptionPainter::OnSetText(LPCTSTR) {
    // The default handling comes first because it stores the text that PaintCaption reads back.
    DefaultWithoutCaption();
    m_cachedSize = CSize(0, 0);
    PaintCaption();
}

LRESULT CaptionPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCPAINT:
        OnNcPaint(reinterpret_cast<HRGN>(wParam));
        return 0;
    case WM_NCACTIVATE:
        return OnNcActivate(static_cast<BOOL>(wParam));
    case WM_SETTEXT:
        OnSetText(reinterpret_cast<LPCTSTR>(lParam));
        return TRUE;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
        MakeFont();
        m_cachedSize = CSize(0, 0);
        break;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
        // The signed casts keep points on a monitor left of or above the main one: a low word of
        // 0xFFF6 is x -10, not 65526.
        if (OnMouse(message, CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))))
            return 0;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        // While the capture is held, the mouse arrives as client messages even over the caption.
        // Without it these belong to the client area and pass on untouched.
        if (::GetCapture() != GetHookedWindow()->m_hWnd)
            break;
        CPoint p(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        GetHookedWindow()->ClientToScreen(&p);
        if (OnMouse(message, p))
            return 0;
        break;
    }
    default:
        break;
    }
    return CMsgHook::WindowProc(message, wParam, lParam);
}
