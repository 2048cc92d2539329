/*
 * Draws text, fills, arcs and drag feedback on a device context, and builds two controls beside
 * it. The text methods set the colours first, then either fit the text into a rectangle or measure
 * it and move it to a point; the colours stay set in the context afterwards. XStatic paints
 * straight to its window or, with a background image, on an off-screen surface first, and both its
 * painting and its sizing read m_text. XEdit reports the end of editing to its parent and hands
 * the focus to the application's view.
 */
#include "shell/XDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model/DibSectionDC.h"
#include "shell/ZandorApp.h"

// ---- XDC -------------------------------------------------------------------------------------------

CBrush* XDC::GetHalftoneBrush() {
    // Made on the first call and kept for the rest of the run, so callers select it but must not
    // delete it. The alternating rows form a checkerboard of single pixels; the brush keeps its
    // own copy of the pattern, so the bitmap may go out of scope here.
    static CBrush* brush = [] {
        static const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        CBitmap pattern;
        pattern.CreateBitmap(8, 8, 1, 1, rows);
        auto* made = new CBrush;
        made->CreatePatternBrush(&pattern);
        return made;
    }();
    return brush;
}

// PATINVERT combines by exclusive or, so a second call with the same rectangle and count takes the
// frame away again. For the same reason the strips must not overlap: a pixel inverted twice would
// vanish, which is why the horizontal strips start 2 pixels in and are w - 4 wide.
void XDC::InvertFrame(const RECT& rect, int count) {
    CBrush* previous = SelectObject(GetHalftoneBrush());
    CRect r(rect);
    int w = r.Width();
    int h = r.Height();
    PatBlt(r.left, r.top, 2, h, PATINVERT);
    PatBlt(r.right - 2, r.top, 2, h, PATINVERT);
    PatBlt(r.left + 2, r.top, w - 4, 2, PATINVERT);
    PatBlt(r.left + 2, r.bottom - 2, w - 4, 2, PATINVERT);
    // Of each frame behind, only what the one in front leaves showing.
    for (int i = 1; i < count; ++i) {
        // The frame in front now starts 4 pixels further right and down. What still shows is the
        // whole left and top edge, the upper 4 rows of the right edge and 2 pixels of the bottom
        // edge, between this left edge and the front one.
        r.OffsetRect(-4, -4);
        PatBlt(r.left, r.top, 2, h, PATINVERT);
        PatBlt(r.right - 2, r.top, 2, 4, PATINVERT);
        PatBlt(r.left + 2, r.top, w - 4, 2, PATINVERT);
        PatBlt(r.left + 2, r.bottom - 2, 2, 2, PATINVERT);
    }
    SelectObject(previous);
}

void XDC::InvertRect(const RECT& rect) {
    CBrush* previous = SelectObject(GetHalftoneBrush());
    PatBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
    SelectObject(previous);
}

void XDC::SetColors(COLORREF textColor, COLORREF backColor) {
    SetTextColor(textColor);
    if (backColor == XDC_TRANSPARENT) {
        SetBkMode(TRANSPARENT);
    } else {
        SetBkMode(OPAQUE);
        SetBkColor(backColor);
    }
}

// Styles and colours share one number, so the colour values 0, 1 and 2 cannot be asked for as
// colours: 1 gives white on navy, not a nearly black red.
void XDC::SetStyleColors(int style) {
    switch (style) {
    case 0:
        SetColors(RGB(0, 0, 0), XDC_TRANSPARENT);
        break;
    case 1:
        SetColors(RGB(255, 255, 255), RGB(0, 0, 128));
        break;
    case 2:
        SetColors(RGB(255, 0, 0), XDC_TRANSPARENT);
        break;
    default:
        // Any other style is a text colour, drawn without a background.
        SetColors(static_cast<COLORREF>(style), XDC_TRANSPARENT);
        break;
    }
}

void XDC::PlaceText(LPCTSTR text, POINT point, UINT flags) {
    CRect rect(0, 0, 0, 0);
    DrawText(text, -1, &rect, flags | DT_CALCRECT);
    // Right wins when both horizontal flags are set. A text 41 pixels wide centred on x = 100 gets
    // dx = -20 and starts at 80. Taking off rect.left and rect.top below makes the result
    // independent of where the measuring left the rectangle.
    int dx = (flags & XDC_RIGHT) ? -rect.Width() : (flags & XDC_CENTER) ? -rect.Width() / 2 : 0;
    int dy = (flags & XDC_VCENTER) ? -rect.Height() / 2 : 0;
    rect.OffsetRect(point.x + dx - rect.left, point.y + dy - rect.top);
    DrawText(text, -1, &rect, flags);
}

void XDC::DrawTextAt(LPCTSTR text, POINT point, COLORREF textColor, COLORREF backColor, UINT flags) {
    SetColors(textColor, backColor);
    PlaceText(text, point, flags);
}

void XDC::DrawTextStyled(LPCTSTR text, POINT point, int style, UINT flags) {
    SetStyleColors(style);
    PlaceText(text, point, flags);
}

void XDC::DrawTextInRect(LPCTSTR text, const RECT& rect, int style) {
    SetStyleColors(style);
    CRect r(rect);
    DrawText(text, -1, &r, DT_END_ELLIPSIS | DT_NOPREFIX);
}

void XDC::DrawColorTextInRect(LPCTSTR text, const RECT& rect, COLORREF textColor, COLORREF backColor) {
    SetColors(textColor, backColor);
    CRect r(rect);
    DrawText(text, -1, &r, DT_END_ELLIPSIS | DT_NOPREFIX);
}

void XDC::DrawPathTextInRect(LPCTSTR text, const RECT& rect, COLORREF textColor, COLORREF backColor) {
    SetColors(textColor, backColor);
    CRect r(rect);
    // DT_PATH_ELLIPSIS shortens in the middle and keeps as much as it can of the part after the
    // last backslash; DT_NOPREFIX shows an ampersand in a file name as it is.
    DrawText(text, -1, &r, DT_PATH_ELLIPSIS | DT_NOPREFIX);
}

void XDC::DrawTextOverImage(LPCTSTR text, const RECT& rect, COLORREF textColor, Dib& image, UINT flags) {
    POINT origin = {rect.left, rect.top};
    image.Draw(this, &rect, &origin);
    SetBkMode(TRANSPARENT);
    SetTextColor(textColor);
    CRect r(rect);
    DrawText(text, -1, &r, flags);
}

void XDC::FillBetweenRects(const RECT& outer, const RECT& inner, const RECT* clip, COLORREF color) {
    // The top and bottom bands take the full width and the side bands only the inner height, so no
    // pixel is filled twice when inner lies within outer. Outer 0,0,100,80 and inner 10,10,90,70
    // give side bands 0,10,10,70 and 90,10,100,70. Where the edges touch, the band is empty and
    // skipped.
    const CRect bands[4] = {
        CRect(outer.left, outer.top, outer.right, inner.top),
        CRect(outer.left, inner.top, inner.left, inner.bottom),
        CRect(inner.right, inner.top, outer.right, inner.bottom),
        CRect(outer.left, inner.bottom, outer.right, outer.bottom),
    };
    CBrush brush(color);
    for (CRect band : bands) {
        if (clip)
            band.IntersectRect(band, clip);
        if (!band.IsRectEmpty())
            FillRect(&band, &brush);
    }
}

BOOL XDC::DrawArc(int x, int y, int radius, double start, double sweep) {
    const double factor = 6.283184 / 360;
    double from = start * factor;
    double to = (start + sweep) * factor;
    // A negative sweep covers the same arc, as drawing runs from the smaller angle to the larger
    // one.
    double a = std::min(from, to);
    double b = std::max(from, to);
    // Each offset is cut to a whole pixel before it is added to the centre.
    auto point = [&](double angle) {
        return CPoint(x + static_cast<int>(radius * std::cos(angle)), y - static_cast<int>(radius * std::sin(angle)));
    };
    // This line starts at the context's current position, so the caller's last MoveTo decides
    // whether a spoke leads to the arc.
    LineTo(point(a));
    for (int i = 0;; ++i) {
        // Steps of 0.03 radians, each computed from the start so that rounding does not add up. A
        // sweep of 90 degrees from 0 ends at step 52, angle 1.56.
        double angle = a + 0.03 * i;
        if (angle > b)
            break;
        LineTo(point(angle));
    }
    return TRUE;
}

// ---- XStatic ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(XStatic, CStatic)

BEGIN_MESSAGE_MAP(XStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_SETTEXT, XStatic::OnSetText)
END_MESSAGE_MAP()

XStatic::XStatic()
    : m_bHasBackground(0),
      m_bPathEllipsis(0),
      m_pFont(NULL),
      m_backgroundRect(0, 0, 0, 0),
      m_textColor(RGB(0, 0, 0)),
      m_backColor(XDC_TRANSPARENT),
      m_pBackground(NULL),
      m_textFlags(8),
      m_textOffset(0, 0) {}

BOOL XStatic::PreCreateWindow(CREATESTRUCT& cs) {
    static CString className;
    // Registered once and shared by all controls created this way; it replaces the system's static
    // class, so the drawing is left to OnPaint.
    if (className.IsEmpty())
        className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    cs.lpszClass = className;
    return CStatic::PreCreateWindow(cs);
}

void XStatic::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    // A control taken over from a dialog brings its text along; at most 511 characters fit beside
    // the terminator.
    char text[512] = {};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    m_text = text;
}

void XStatic::SetBackground(const RECT& rect, Dib* image) {
    m_backgroundRect = rect;
    m_pBackground = image;
    m_bHasBackground = image != NULL;
    // Dropping the surface makes the next paint create one with the new size and colour depth.
    // Nothing is invalidated here, and the image must outlive its use by the control.
    m_surface.Free();
}

void XStatic::SetTextOffset(int dx, int dy) { m_textOffset = CPoint(dx, dy); }

// Claims the erasing is done, which avoids flicker. OnPaint covers the area with the image or
// m_backColor; with neither, the text goes over what is already there.
BOOL XStatic::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT XStatic::OnSetText(WPARAM, LPARAM lParam) {
    // The message is not passed on to the base class, so m_text is the current text, not the
    // window's own copy.
    m_text = reinterpret_cast<LPCTSTR>(lParam);
    Invalidate(TRUE);
    return TRUE;
}

void XStatic::OnPaint() {
    CPaintDC paint(this);
    CRect textRect;
    DibSectionDC* surfaceDc = NULL;
    XDC* dc = XDC::From(&paint);
    if (m_bHasBackground && m_pBackground) {
        textRect.SetRect(0, 0, m_backgroundRect.Width(), m_backgroundRect.Height());
        // A true-colour background keeps its colours; a palette one stays in palette indices.
        if (m_surface.IsEmpty())
            m_surface.CreateDIBSection(textRect.Width(), textRect.Height(), m_pBackground->BitCount() > 8 ? 24 : 8,
                                       m_pBackground->BitCount() <= 8);
        surfaceDc = new DibSectionDC(m_surface, &paint);
        dc = XDC::From(surfaceDc);
        POINT from = m_backgroundRect.TopLeft();
        // The surface is kept between paints, so the image is copied afresh each time to remove
        // the text drawn before.
        m_surface.Copy(*m_pBackground, NULL, &from);
    } else {
        GetClientRect(&textRect);
    }
    CFont* previous = m_pFont ? dc->SelectObject(m_pFont) : NULL;
    dc->SetTextColor(m_textColor);
    // DrawPathTextInRect sets the colours again, so it needs the background that applies here; an
    // opaque one would cover the image behind the text.
    COLORREF back = m_backColor;
    if (surfaceDc) {
        dc->SetBkMode(TRANSPARENT);
        back = XDC_TRANSPARENT;
    } else if (m_backColor == XDC_TRANSPARENT) {
        dc->SetBkMode(TRANSPARENT);
    } else {
        CBrush brush(m_backColor);
        CRect client;
        GetClientRect(&client);
        dc->FillRect(&client, &brush);
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(m_backColor);
    }
    if (GetExStyle() & WS_EX_STATICEDGE) {
        // Only the left and top gain a margin: a 100 by 20 area becomes 4,4 to 100,24.
        textRect.OffsetRect(4, 4);
        textRect.right -= 4;
    }
    textRect.OffsetRect(m_textOffset);
    if (m_bPathEllipsis)
        dc->DrawPathTextInRect(m_text, textRect, m_textColor, back);
    else
        dc->DrawText(m_text, -1, &textRect, m_textFlags | DT_WORDBREAK);
    // The font must leave the context before surfaceDc is deleted, as dc may be that very context.
    // The finished surface then reaches the window in one step.
    if (m_pFont)
        dc->SelectObject(previous);
    if (surfaceDc) {
        delete surfaceDc;
        m_surface.Draw(&paint);
    }
}

void XStatic::SizeToText() {
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    // Measured in the font the painting draws with (the context's own when the owner set none),
    // so that the control holds every line it draws.
    CFont* previous = m_pFont ? dc.SelectObject(m_pFont) : NULL;
    CRect rect(0, 0, client.Width(), 0);
    dc.DrawText(m_text, -1, &rect, m_textFlags | DT_WORDBREAK | DT_CALCRECT);
    if (m_pFont)
        dc.SelectObject(previous);
    SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- XEdit -----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(XEdit, CEdit)

BEGIN_MESSAGE_MAP(XEdit, CEdit)
    ON_WM_GETDLGCODE()
    ON_WM_KEYDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

XEdit::XEdit() : m_bFocusAllowed(1) {}

int XEdit::SetMode(int focusAllowed) {
    int previous = m_bFocusAllowed;
    m_bFocusAllowed = focusAllowed;
    return previous;
}

// Without these codes a dialog would use Enter and Tab itself and OnKeyDown would not see them.
UINT XEdit::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

void XEdit::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_RETURN || key == VK_TAB) {
        // The parent handles the message before the focus moves. When the focus then leaves the
        // edit, OnKillFocus sends it again, so the handler must cope with two for one key press.
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_XEDIT_DONE, reinterpret_cast<WPARAM>(m_hWnd), 0);
        if (ZandorApp* app = GetApp())
            app->SetFocusToView();
        return;
    }
    CEdit::OnKeyDown(key, repeat, flags);
}

void XEdit::OnSetFocus(CWnd* previous) {
    if (m_bFocusAllowed) {
        CEdit::OnSetFocus(previous);
    } else if (ZandorApp* app = GetApp()) {
        app->SetFocusToView();
    }
}

void XEdit::OnKillFocus(CWnd* next) {
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_XEDIT_DONE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    CEdit::OnKillFocus(next);
}
