/*
 * Replaces the caption of a hooked window with one drawn from bitmaps, with the title and a cancel
 * button. WindowProc handles text, activation, paint and mouse messages and passes others to
 * CMsgHook. Painting ends in PaintCaption, which composes background, button and title on
 * m_surface and copies it to the window DC. Mouse messages go through UpdateCancelButton, which
 * keeps m_bHot and m_bPressed, takes the capture when the pointer is on the button and repaints on
 * a change; a release with the button hot sends WM_CAPTION_CANCEL.
 */
#include "shell/CaptionPainter.h"

#include <cstdlib>

#include "model/DibSectionDC.h"
#include "shell/StringUtil.h"

namespace {

// The words are signed: on a monitor left of the primary one, 0xFFF6 has to read as -10, not
// 65526.
CPoint PointOf(LPARAM lParam) {
    return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

}  // namespace

CaptionPainter::CaptionPainter()
    : m_captionWidth(0), m_captionHeight(0), m_bActive(0), m_bTracking(0), m_bHot(0), m_bPressed(0) {}

CaptionPainter::~CaptionPainter() { m_font.DeleteObject(); }

BOOL CaptionPainter::Install(CWnd*) { return TRUE; }

void CaptionPainter::BuildCaptionFont() {
    m_font.DeleteObject();
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    CFont system;
    system.CreatePointFont(120, "System");
    LOGFONTA log = {};
    system.GetLogFont(&log);
    system.DeleteObject();
    log.lfWeight |= FW_BOLD;
    log.lfHeight = metrics.lfCaptionFont.lfHeight;
    m_font.CreateFontIndirect(&log);
}

LRESULT CaptionPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        OnSetText(reinterpret_cast<LPCTSTR>(lParam));
        return 0;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        // A size of 0 matches no caption that gets painted, so the next PaintCaption reloads the
        // pictures and rebuilds the surface.
        m_captionWidth = m_captionHeight = 0;
        BuildCaptionFont();
        return 0;
    case WM_NCPAINT:
        OnNcPaint(reinterpret_cast<HRGN>(wParam));
        return 0;
    case WM_NCACTIVATE:
        return OnNcActivate(static_cast<BOOL>(wParam));
    // Both kinds are handled because the capture turns the pointer's messages into client ones.
    // Those carry client coordinates and are converted; the non-client ones are in screen
    // coordinates already.
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN: {
        CPoint point = PointOf(lParam);
        if (message == WM_LBUTTONDOWN)
            ::ClientToScreen(m_hWndHooked, &point);
        // Set before the update so that a hit shows as pressed, and taken back when the press
        // missed the button.
        m_bTracking = 1;
        BOOL consumed = UpdateCancelButton(point);
        if (!m_bHot)
            m_bTracking = 0;
        return consumed ? 0 : CMsgHook::WindowProc(message, wParam, lParam);
    }
    case WM_NCMOUSEMOVE:
    case WM_MOUSEMOVE: {
        CPoint point = PointOf(lParam);
        if (message == WM_MOUSEMOVE)
            ::ClientToScreen(m_hWndHooked, &point);
        if (UpdateCancelButton(point))
            return 0;
        return CMsgHook::WindowProc(message, wParam, lParam);
    }
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: {
        CPoint point = PointOf(lParam);
        if (message == WM_LBUTTONUP)
            ::ClientToScreen(m_hWndHooked, &point);
        m_bTracking = 0;
        if (::GetCapture() == m_hWndHooked) {
            ::ReleaseCapture();
            if (m_bHot) {
                // The state is cleared before the message is sent and no member is used after it,
                // as the receiver may close the window. A press dragged off the button has m_bHot
                // at 0 from the last move and sends nothing.
                m_bHot = m_bPressed = 0;
                ::SendMessageA(m_hWndHooked, WM_CAPTION_CANCEL, 0, 0);
                return 0;
            }
        }
        UpdateCancelButton(point);
        return CMsgHook::WindowProc(message, wParam, lParam);
    }
    default:
        return CMsgHook::WindowProc(message, wParam, lParam);
    }
}

CRect CaptionPainter::GetCaptionRect() const {
    CRect window;
    ::GetWindowRect(m_hWndHooked, &window);
    window.OffsetRect(-window.left, -window.top);
    BOOL sizing = (::GetWindowLongA(m_hWndHooked, GWL_STYLE) & WS_THICKFRAME) != 0;
    int cx = ::GetSystemMetrics(sizing ? SM_CXFRAME : SM_CXDLGFRAME);
    int cy = ::GetSystemMetrics(sizing ? SM_CYFRAME : SM_CYDLGFRAME);
    CRect caption(window.left + cx, window.top + cy, window.right - cx, 0);
    // SM_CYCAPTION counts a border line that is left out here: with a frame of 3, a caption of 19
    // and a border of 1 the rectangle runs from 3 to 21.
    caption.bottom = caption.top + ::GetSystemMetrics(SM_CYCAPTION) - ::GetSystemMetrics(SM_CYBORDER);
    return caption;
}

// In coordinates of the caption surface: with a caption 200 wide and an image 16 wide it spans 182
// to 198. Both sizes are filled in while painting, so the result has meaning only after a
// PaintCaption.
CRect CaptionPainter::GetCancelButtonRect() const {
    int width = m_cancelUp.Width();
    int height = std::abs(m_cancelUp.Height());
    return CRect(m_captionWidth - width - 2, 2, m_captionWidth - 2, 2 + height);
}

void CaptionPainter::OnNcPaint(HRGN region) {
    if (!region)
        return;
    CRect window;
    ::GetWindowRect(m_hWndHooked, &window);
    CRect caption = GetCaptionRect();
    caption.OffsetRect(window.TopLeft());
    if (region != reinterpret_cast<HRGN>(1) && !::RectInRegion(region, &caption)) {
        Default();
        return;
    }
    // The hooked procedure gets the region without the caption, so it paints the frame and leaves
    // the caption to PaintCaption. A region of 1 means the whole window and is no real handle,
    // hence the window's rectangle stands in for it.
    HRGN rest = ::CreateRectRgnIndirect(&window);
    if (region != reinterpret_cast<HRGN>(1))
        ::CombineRgn(rest, region, NULL, RGN_COPY);
    HRGN captionRegion = ::CreateRectRgnIndirect(&caption);
    ::CombineRgn(rest, rest, captionRegion, RGN_DIFF);
    CMsgHook::WindowProc(WM_NCPAINT, reinterpret_cast<WPARAM>(rest), 0);
    ::DeleteObject(captionRegion);
    ::DeleteObject(rest);
    PaintCaption();
}

LRESULT CaptionPainter::OnNcActivate(BOOL active) {
    // A frame carrying the framework's stay-active mark keeps its caption active.
    CWnd* wnd = CWnd::FromHandlePermanent(m_hWndHooked);
    const BOOL stayActive = wnd && (wnd->m_nFlags & WF_STAYACTIVE);
    BOOL state = (active || stayActive) && ::IsWindowEnabled(m_hWndHooked);
    if (state == m_bActive)
        return TRUE;
    // Hidden for a moment so that the platform does not paint its own caption.
    LONG style = ::GetWindowLongA(m_hWndHooked, GWL_STYLE);
    ::SetWindowLongA(m_hWndHooked, GWL_STYLE, style & ~WS_VISIBLE);
    CMsgHook::WindowProc(WM_NCACTIVATE, state, 0);
    ::SetWindowLongA(m_hWndHooked, GWL_STYLE, style);
    m_bActive = state;
    ::SendMessageA(m_hWndHooked, WM_NCPAINT, 1, 0);
    return TRUE;
}

void CaptionPainter::OnSetText(LPCTSTR text) {
    // Default handling of WM_SETTEXT draws the platform's caption, so WS_VISIBLE is off during the
    // call and back before the repaint.
    LONG style = ::GetWindowLongA(m_hWndHooked, GWL_STYLE);
    ::SetWindowLongA(m_hWndHooked, GWL_STYLE, style & ~WS_VISIBLE);
    CMsgHook::WindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    ::SetWindowLongA(m_hWndHooked, GWL_STYLE, style);
    ::SendMessageA(m_hWndHooked, WM_NCPAINT, 1, 0);
    m_captionWidth = m_captionHeight = 0;
    PaintCaption();
}

void CaptionPainter::PaintCaption() {
    if (!m_hWndHooked || ::IsIconic(m_hWndHooked))
        return;
    CRect caption = GetCaptionRect();
    if (caption.Width() <= 0 || caption.Height() <= 0)
        return;
    if (caption.Width() != m_captionWidth || caption.Height() != m_captionHeight) {
        m_captionWidth = caption.Width();
        m_captionHeight = caption.Height();
        m_activeCaption.LoadResource("DIALOG_CAPTION_ACTIVE");
        m_inactiveCaption.LoadResource("DIALOG_CAPTION_INACTIVE");
        m_surface.CreateDIBSection(m_captionWidth, m_captionHeight, 8, TRUE);
    }
    POINT from = {5, 5};
    m_surface.Copy(m_bActive ? m_activeCaption : m_inactiveCaption, NULL, &from);
    PaintCancelButton();
    DrawCaptionText();
    HDC dc = ::GetWindowDC(m_hWndHooked);
    if (dc) {
        m_surface.Draw(CDC::FromHandle(dc), &caption);
        ::ReleaseDC(m_hWndHooked, dc);
    }
}

void CaptionPainter::PaintCancelButton() {
    // Loaded on first use, and before GetCancelButtonRect, which takes its size from m_cancelUp.
    if (m_cancelUp.IsEmpty()) {
        m_cancelUp.LoadResource("DIALOG_CANCEL_U");
        m_cancelDown.LoadResource("DIALOG_CANCEL_D");
        m_cancelOver.LoadResource("DIALOG_CANCEL_O");
    }
    CRect button = GetCancelButtonRect();
    const Dib& image = m_bPressed ? m_cancelDown : (m_bHot ? m_cancelOver : m_cancelUp);
    m_surface.Copy(image, &button);
}

void CaptionPainter::DrawCaptionText() {
    if (!m_font.GetSafeHandle())
        BuildCaptionFont();
    char text[256] = {};
    ::GetWindowTextA(m_hWndHooked, text, sizeof text);
    CString title = text;
    if (title.IsEmpty())
        title = LoadResString(0xE000);
    DibSectionDC dc(m_surface);
    CFont* previous = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CRect rect(2, 0, m_captionWidth, m_captionHeight);
    dc.DrawText(title, -1, &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc.SelectObject(previous);
}

// Goes through WM_NCPAINT, which is handled before SendMessage returns, so the region can be
// deleted right after.
void CaptionPainter::RepaintCancelButton() {
    CRect window;
    ::GetWindowRect(m_hWndHooked, &window);
    CRect button = GetCancelButtonRect();
    button.OffsetRect(window.TopLeft());
    HRGN region = ::CreateRectRgnIndirect(&button);
    ::SendMessageA(m_hWndHooked, WM_NCPAINT, reinterpret_cast<WPARAM>(region), 0);
    ::DeleteObject(region);
}

BOOL CaptionPainter::UpdateCancelButton(CPoint point) {
    int oldHot = m_bHot;
    int oldPressed = m_bPressed;
    CRect window;
    ::GetWindowRect(m_hWndHooked, &window);
    CRect hit = GetCancelButtonRect();
    hit.OffsetRect(window.TopLeft());
    if (hit.PtInRect(point)) {
        m_bHot = 1;
        m_bPressed = m_bTracking ? 1 : 0;
    } else {
        m_bHot = 0;
        m_bPressed = 0;
    }
    if (!m_bTracking)
        m_bPressed = 0;
    // The capture is what reports the pointer leaving the button. TRUE is returned just when it is
    // taken, so the caller swallows that one message; while it is held, messages pass on.
    if (m_bHot && ::GetCapture() != m_hWndHooked) {
        ::SetCapture(m_hWndHooked);
        RepaintCancelButton();
        return TRUE;
    }
    // While the mouse button is down the capture is kept even off the cancel button, so that
    // m_bPressed can come back when the pointer returns.
    if (!m_bHot && ::GetCapture() == m_hWndHooked && !m_bTracking) {
        ::ReleaseCapture();
        RepaintCancelButton();
    } else if (m_bHot != oldHot || m_bPressed != oldPressed) {
        RepaintCancelButton();
    }
    return FALSE;
}
