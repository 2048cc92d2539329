/*
 * Draws the skinned buttons and pictures, and places buttons in a row. A DibButton loads one image
 * for each state, paints the caption into those images once, and from then on a draw only picks an
 * image from the disabled, pressed, checked and hover state. Hover tracking relies on mouse
 * capture, which a button takes on the first move over it and gives up when the pointer leaves.
 * StepButton adds a timer to this, while InvisibleButton keeps its own hover flag and a single
 * image. XButton and DibStatic copy their part of a larger picture into a surface and draw from
 * that.
 */
#include "shell/DibButton.h"

#include <cstdlib>

#include "model/DibSectionDC.h"
#include "shell/Fonts.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/XDC.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kGrey = RGB(128, 128, 128);
// StepButton starts its repeat timer under this id, and OnTimer passes other ids on to the base
// class.
const UINT kStepTimer = 3031;

// Skin images are loaded through a section, which also takes compressed bitmaps.
BOOL LoadSkinImage(Dib& image, const CString& name) { return image.LoadResource(name, TRUE); }

BOOL ChainHasBitmap(const CString& name) {
    ResourceLibraries* libraries = GetResourceLibraries();
    // With no resource library chain, the search falls back to the modules that MFC itself looks
    // through.
    if (libraries)
        return libraries->HasResource(name, RT_BITMAP);
    return ::FindResourceA(AfxFindResourceHandle(name, RT_BITMAP), name, RT_BITMAP) != NULL;
}

CFont* DefaultCaptionFont(CFont* font) {
    if (font)
        return font;
    Fonts* fonts = GetFonts();
    return fonts ? fonts->GetArial16() : NULL;
}

}  // namespace

// ---- DibButton -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(DibButton, CButton)

BEGIN_MESSAGE_MAP(DibButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONUP()
    ON_MESSAGE(WM_SETTEXT, DibButton::OnSetText)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

DibButton::DibButton()
    : m_flags(0), m_checked(0), m_skipNextDraw(0), m_hover(0), m_focusRect(0), m_kind(0), m_captionWidth(0) {}

CString DibButton::GetBitmapPrefix() const {
    switch (m_kind) {
    case kindDialog:
        return "DIALOG_BTN_";
    case kindBigDialog:
        return "DIALOG_BIG_BTN_";
    case kindBigTool:
        return "TOOL_BIG_BTN_";
    default: {
        // Any other kind uses the window text as the bitmap prefix, so such a button's text is a
        // resource name and not a caption.
        CString text;
        GetWindowText(text);
        return text;
    }
    }
}

// The kind must be stored before the prefix is asked for, and the images must be loaded before the
// window is sized or the caption painted, since both read the up image. Success hangs on the up
// image alone; the result of LoadBitmaps is not consulted here.
BOOL DibButton::Initialize(int flags, int kind) {
    m_flags = flags;
    m_kind = kind;
    CString prefix = GetBitmapPrefix();
    SetButtonStyle((GetStyle() & 0xFF) | 0x8B, TRUE);
    LoadBitmaps(prefix);
    if (m_images[imageUp].IsEmpty())
        return FALSE;
    SizeToImage();
    if (m_kind >= kindDialog && m_kind <= kindBigTool) {
        CString text;
        GetWindowText(text);
        DrawCaption(text);
    }
    m_focusRect = (m_kind == kindDialog || m_kind == kindBigDialog);
    return TRUE;
}

BOOL DibButton::LoadBitmaps(LPCTSTR prefix) {
    // Indexed by the image enum, so the rows must keep its order. With the prefix DIALOG_BTN_, the
    // row for imageOver loads DIALOG_BTN_O.
    static const struct {
        const char* suffix;
        const char* failure;
    } names[imageCount] = {
        {"U", "Failed to load bitmap for up image.\n"},
        {"D", "Failed to load bitmap for down image.\n"},
        {"C", "Failed to load bitmap for checked image.\n"},
        {"X", "Failed to load bitmap for disabled image.\n"},
        {"O", "Failed to load bitmap for 'over' image.\n"},
        {"CO", "Failed to load bitmap for 'checked over' image.\n"},
        {"CD", "Failed to load bitmap for 'checked down' image.\n"},
        {"CX", "Failed to load bitmap for 'checked disabled' image.\n"},
    };
    // Emptying every slot first keeps an old image from standing in for a state the new prefix has
    // no bitmap for; ChooseImage tests for empty slots to pick its fallbacks.
    for (Dib& image : m_images)
        image.Free();
    for (int i = 0; i < imageCount; ++i) {
        CString name = CString(prefix) + names[i].suffix;
        // Up and down are needed by every button, the checked image only by check buttons. A
        // missing optional image is skipped quietly, but one that exists and fails to load ends
        // the loop, leaving the later slots empty.
        BOOL required = i == imageUp || i == imageDown || (i == imageChecked && m_flags == styleCheck);
        if (!required && !ChainHasBitmap(name))
            continue;
        if (!LoadSkinImage(m_images[i], name)) {
            LogMessage("%s", names[i].failure);
            return FALSE;
        }
    }
    return TRUE;
}

void DibButton::SizeToImage() {
    const Dib& up = m_images[imageUp];
    // A bitmap's height can be negative when its rows run top down, hence the absolute value here
    // and wherever else a height is used.
    SetWindowPos(NULL, 0, 0, up.Width(), std::abs(up.Height()), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DibButton::DrawTextOnImage(CPoint point, CFont* font, Dib& image, LPCTSTR text, COLORREF color) {
    DrawTextOnDib(point, font, image, text, color);
}

// Text is drawn with GDI, which needs a device context, so the picture is copied to a section,
// written on there and copied back. An empty picture is left alone, which lets callers pass the
// slots of optional images without checking them.
void DrawTextOnDib(CPoint point, CFont* font, Dib& image, LPCTSTR text, COLORREF color) {
    if (image.IsEmpty())
        return;
    DibSection section;
    // Pictures of up to 8 bits hold either palette indices or colours of their own. Only the
    // second sort has its colour table carried over to the section.
    BOOL indices = image.BitCount() <= 8 && image.GetColorUse() == DIB_PAL_COLORS;
    if (!section.CreateDIBSection(image.Width(), std::abs(image.Height()), image.BitCount(), indices))
        return;
    if (image.BitCount() <= 8 && !indices) {
        section.CopyColorTable(image);
        section.SetColorTable();
    }
    section.Copy(image);
    {
        // The inner block ends the device context before the pixels are copied back to the
        // picture. The old font and palette are selected again before that, so the context does
        // not end with the caller's objects still in it.
        DibSectionDC dc(section);
        XPalette* palette = GetAppPalette();
        CPalette* previousPalette = palette ? dc.SelectPalette(palette, FALSE) : NULL;
        CFont* previousFont = font ? dc.SelectObject(font) : NULL;
        // A '&' marks the mnemonic, drawn underlined; "&&" is one '&'.
        XDC::From(&dc)->DrawTextAt(text, point, color, XDC_TRANSPARENT, XDC_CENTER | XDC_VCENTER);
        if (font)
            dc.SelectObject(previousFont);
        if (palette)
            dc.SelectPalette(previousPalette, FALSE);
    }
    image.Copy(section);
}

// Paints over whatever the images already hold, so a new text needs freshly loaded images, or it
// would lie on top of the old one. The text moves down and right as the button sinks: on a 100 by
// 30 image it is centred at (50, 15) for up, disabled and over, (51, 16) for checked and (52, 17)
// for down.
void DibButton::DrawCaption(LPCTSTR text, CFont* font) {
    font = DefaultCaptionFont(font);
    const Dib& up = m_images[imageUp];
    CPoint point(up.Width() / 2, std::abs(up.Height()) / 2);
    DrawTextOnImage(point, font, m_images[imageUp], text, kBlack);
    DrawTextOnImage(point, font, m_images[imageDisabled], text, kGrey);
    DrawTextOnImage(point, font, m_images[imageOver], text, kBlack);
    point.Offset(1, 1);
    DrawTextOnImage(point, font, m_images[imageChecked], text, kBlack);
    point.Offset(1, 1);
    DrawTextOnImage(point, font, m_images[imageDown], text, kBlack);
    CClientDC dc(this);
    CFont* previous = font ? dc.SelectObject(font) : NULL;
    // DT_CALCRECT only measures and draws nothing. DrawItem uses the width to size the focus
    // rectangle.
    CRect measured(0, 0, 0, 0);
    dc.DrawText(text, -1, &measured, DT_CALCRECT | DT_SINGLELINE);
    m_captionWidth = measured.Width();
    if (font)
        dc.SelectObject(previous);
}

// Works like DrawCaption, with the same one-pixel and two-pixel shifts, but also fills the checked
// variants, so the text changes with the check state without repainting any image. The stored
// caption width is not updated here.
void DibButton::DrawToggleCaptions(LPCTSTR normalText, LPCTSTR checkedText, CFont* font) {
    font = DefaultCaptionFont(font);
    const Dib& up = m_images[imageUp];
    CPoint point(up.Width() / 2, std::abs(up.Height()) / 2);
    DrawTextOnImage(point, font, m_images[imageUp], normalText, kBlack);
    DrawTextOnImage(point, font, m_images[imageDisabled], normalText, kGrey);
    DrawTextOnImage(point, font, m_images[imageOver], normalText, kBlack);
    point.Offset(1, 1);
    DrawTextOnImage(point, font, m_images[imageChecked], checkedText, kBlack);
    DrawTextOnImage(point, font, m_images[imageCheckedOver], checkedText, kBlack);
    DrawTextOnImage(point, font, m_images[imageCheckedDisabled], normalText, kGrey);
    point.Offset(1, 1);
    DrawTextOnImage(point, font, m_images[imageDown], normalText, kBlack);
    DrawTextOnImage(point, font, m_images[imageCheckedDown], checkedText, kBlack);
}

// Disabled outranks pressed, and pressed outranks checked and hover. Optional images fall back to
// a plainer one: a checked button under the pointer shows imageCheckedOver if it was loaded,
// otherwise imageChecked.
int DibButton::ChooseImage(BOOL disabled, BOOL pressed) const {
    auto has = [this](int which) { return !m_images[which].IsEmpty(); };
    if (disabled) {
        if (m_checked && has(imageCheckedDisabled))
            return imageCheckedDisabled;
        return has(imageDisabled) ? imageDisabled : imageUp;
    }
    if (pressed)
        return (m_checked && has(imageCheckedDown)) ? imageCheckedDown : imageDown;
    if (m_checked)
        return (m_hover && has(imageCheckedOver)) ? imageCheckedOver : imageChecked;
    return (m_hover && has(imageOver)) ? imageOver : imageUp;
}

void DibButton::DrawItem(LPDRAWITEMSTRUCT item) {
    // Set by OnLButtonUp to drop exactly one draw; clearing it here lets the next one through.
    if (m_skipNextDraw) {
        m_skipNextDraw = 0;
        return;
    }
    CDC* dc = CDC::FromHandle(item->hDC);
    int which = ChooseImage((item->itemState & ODS_DISABLED) != 0, (item->itemState & ODS_SELECTED) != 0);
    m_images[which].Draw(dc);
    if (m_focusRect && ::GetFocus() == m_hWnd) {
        CRect rect;
        GetClientRect(&rect);
        // A long caption on a big dialog button gets a wider focus rectangle. On a 120 pixel wide
        // button the rectangle is 100 wide for a caption of 80, and 108 wide for one of 95 or
        // more.
        int dx = (m_kind == kindBigDialog && m_captionWidth >= 95) ? 6 : 10;
        rect.DeflateRect(dx, 5);
        dc->DrawFocusRect(&rect);
    }
}

LRESULT DibButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The button stays owner-drawn whatever style it is given.
    if (message == BM_SETSTYLE)
        wParam |= BS_OWNERDRAW;
    return CButton::WindowProc(message, wParam, lParam);
}

void DibButton::OnMouseMove(UINT flags, CPoint point) {
    if (IsWindowEnabled()) {
        // Without capture the button would get no move once the pointer is outside, and the hover
        // image would stay. Capture held by another window is left with it.
        if (!::GetCapture())
            SetCapture();
        // While the left button is down the capture belongs to the press, so hover is neither
        // changed nor the capture released until a move arrives with the button up.
        if (::GetCapture() == m_hWnd && !(flags & MK_LBUTTON)) {
            CRect client;
            GetClientRect(&client);
            if (!client.PtInRect(point)) {
                m_hover = 0;
                Invalidate(TRUE);
                ::ReleaseCapture();
            } else if (!m_hover) {
                m_hover = 1;
                Invalidate(TRUE);
            }
        }
    }
    CButton::OnMouseMove(flags, point);
}

void DibButton::OnLButtonUp(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    // The click handler changes the state and repaints; the draw before that would flash the old
    // state.
    if (m_flags == styleCheck && client.PtInRect(point))
        m_skipNextDraw = 1;
    // Hover is cleared before the base class runs, because the base class's handling of the
    // release is what notifies the parent of the click.
    m_hover = 0;
    Invalidate(TRUE);
    CButton::OnLButtonUp(flags, point);
}

void DibButton::OnLButtonDblClk(UINT flags, CPoint point) {
    // Windows sends a double click in place of the second press. Turning it back into a press
    // makes quick clicks count one by one.
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void DibButton::OnRButtonUp(UINT flags, CPoint point) {
    m_hover = 0;
    Invalidate(TRUE);
    CButton::OnRButtonUp(flags, point);
    // Gives the keyboard focus back to the view after a right click.
    if (ZandorApp* app = GetApp())
        app->SetFocusToView();
}

LRESULT DibButton::OnSetText(WPARAM, LPARAM lParam) {
    if (m_kind >= kindDialog && m_kind <= kindBigTool) {
        // The images still carry the old caption, so they are loaded again before the new one is
        // painted.
        LoadBitmaps(GetBitmapPrefix());
        DrawCaption(reinterpret_cast<LPCTSTR>(lParam));
    }
    Invalidate(TRUE);
    return TRUE;
}

// Reporting the background as erased avoids a flash of fill colour before the image is drawn.
BOOL DibButton::OnEraseBkgnd(CDC*) { return TRUE; }

void DibButton::SetCheck(int checked) {
    // Hover counts as a change too: setting the same check state on a hovered button still drops
    // the hover image and repaints.
    if (checked != m_checked || m_hover) {
        m_checked = checked;
        m_hover = 0;
        Invalidate(FALSE);
    }
}

// ---- StepButton ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(StepButton, DibButton)

BEGIN_MESSAGE_MAP(StepButton, DibButton)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

StepButton::StepButton() : m_timer(0), m_interval(200), m_inside(0), m_armed(0) {}

// The first step is sent at once and the timer sends the rest. At the default 200 milliseconds, a
// button held for half a second gives three steps: at 0, 200 and 400.
void StepButton::OnLButtonDown(UINT flags, CPoint point) {
    DibButton::OnLButtonDown(flags, point);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_STEP_BUTTON, GetDlgCtrlID(), 0);
    m_timer = SetTimer(kStepTimer, m_interval, NULL);
    m_inside = m_armed = 1;
    SetState(TRUE);
}

void StepButton::OnTimer(UINT id) {
    if (id != kStepTimer) {
        DibButton::OnTimer(id);
        return;
    }
    // The timer keeps running when the pointer slides off the held button; steps merely pause and
    // resume when it returns.
    if (m_inside) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_STEP_BUTTON, GetDlgCtrlID(), 0);
    }
}

void StepButton::OnMouseMove(UINT flags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    BOOL capturing = ::GetCapture() == m_hWnd;
    if (client.PtInRect(point)) {
        m_inside = 1;
        // Armed means a press began on this button and has not ended, so only then does coming
        // back inside push it down again. Hover capture alone does not.
        if (capturing && m_armed)
            SetState(TRUE);
    } else {
        m_inside = 0;
        if (capturing)
            SetState(FALSE);
    }
    DibButton::OnMouseMove(flags, point);
}

void StepButton::OnLButtonUp(UINT flags, CPoint point) {
    DibButton::OnLButtonUp(flags, point);
    // The timer must stop with the press, or steps would go on being sent after the release.
    if (m_timer) {
        KillTimer(m_timer);
        m_timer = 0;
    }
    m_inside = m_armed = 0;
    SetState(FALSE);
}

// ---- InvisibleButton -------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(InvisibleButton, CButton)

BEGIN_MESSAGE_MAP(InvisibleButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

InvisibleButton::InvisibleButton() : m_quiet(0), m_hover(0) {}

void InvisibleButton::Place(const RECT& rect, LPCTSTR imageName) {
    SetWindowPos(NULL, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The image is optional. Without one, OnMouseMove returns at once and the area takes no
    // capture and shows nothing.
    if (imageName && !LoadSkinImage(m_hoverImage, imageName))
        LogMessage("InvisibleButton: could not load bitmap\n");
}

void InvisibleButton::SetHover(int quiet) {
    // A nonzero value keeps DrawItem from showing the image, though hover is still tracked; zero
    // lets it show again at the next hover.
    m_quiet = quiet;
    m_hover = 0;
    Invalidate(TRUE);
}

void InvisibleButton::DrawItem(LPDRAWITEMSTRUCT item) {
    if (m_quiet || !m_hover || m_hoverImage.IsEmpty())
        return;
    m_hoverImage.Draw(CDC::FromHandle(item->hDC));
}

void InvisibleButton::OnMouseMove(UINT flags, CPoint point) {
    if (m_hoverImage.IsEmpty())
        return;
    if (!::GetCapture())
        SetCapture();
    if (::GetCapture() != m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    if (!m_hover) {
        if (!(flags & MK_LBUTTON))
            m_hover = 1;
        Invalidate(TRUE);
    } else if (!(flags & MK_LBUTTON) && !client.PtInRect(point)) {
        m_hover = 0;
        Invalidate(TRUE);
        // The button neither erases nor draws anything once hover ends, so the parent has to
        // repaint the area beneath to remove the image. The window rectangle is in screen
        // coordinates and is converted to the parent's first.
        if (CWnd* parent = GetParent()) {
            CRect mine;
            GetWindowRect(&mine);
            parent->ScreenToClient(&mine);
            parent->InvalidateRect(&mine, TRUE);
        }
        ::ReleaseCapture();
    }
}

void InvisibleButton::OnLButtonUp(UINT flags, CPoint point) { CButton::OnLButtonUp(flags, point); }

BOOL InvisibleButton::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- XButton ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(XButton, CButton)

BEGIN_MESSAGE_MAP(XButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void XButton::SetImage(const RECT& rect, Dib& skin) {
    // The rectangle serves twice: its size is that of the face, and its corner is the point in the
    // skin the copy starts from. It must therefore be given in the skin's coordinates.
    m_rect = rect;
    if (m_face.CreateDIBSection(m_rect.Width(), m_rect.Height(), 8, TRUE)) {
        POINT from = m_rect.TopLeft();
        m_face.Copy(skin, NULL, &from);
    }
}

BOOL XButton::OnEraseBkgnd(CDC* dc) {
    // The skin is painted as the background.
    m_face.Draw(dc);
    return TRUE;
}

void XButton::OnLButtonUp(UINT flags, CPoint point) {
    CButton::OnLButtonUp(flags, point);
    // The focus returns to the view only after the base class has finished with the click.
    if (ZandorApp* app = GetApp())
        app->SetFocusToView();
}

// ---- DibStatic -------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(DibStatic, CStatic)

BEGIN_MESSAGE_MAP(DibStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL DibStatic::SetImage(const RECT& rect, Dib* image) {
    if (!m_surface.CreateDIBSection(rect.right - rect.left, rect.bottom - rect.top, 24))
        return FALSE;
    // Without an image the surface is still made and the call succeeds, but nothing is copied into
    // it.
    if (image) {
        POINT from = {rect.left, rect.top};
        m_surface.Copy(*image, NULL, &from);
    }
    return TRUE;
}

void DibStatic::OnPaint() {
    CPaintDC dc(this);
    m_surface.Draw(&dc);
}

BOOL DibStatic::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- placing ---------------------------------------------------------------------------------------

void PlaceButtonInRow(CWnd* button, int code) {
    // For a parent 400 wide and a button 80 wide, the quarter points are 100 and 300. Code 1 gives
    // x = 60 and code 2 gives 260, both centred on their point. Codes 3 and 4 give 16 and 104, a
    // pair with a gap of 8 around 100; codes 5 and 6 give 216 and 304. Any other code gives 160.
    // The top edge and the size stay as they are.
    CWnd* parent = button->GetParent();
    CRect client;
    parent->GetClientRect(&client);
    CRect rect;
    button->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    int p = client.Width();
    int b = rect.Width();
    int threeQuarters = p / 2 + p / 4;
    int x;
    switch (code) {
    case 1:
        x = p / 4 - b / 2;
        break;
    case 2:
        x = threeQuarters - b / 2;
        break;
    case 3:
        x = p / 4 - b / 20 - b;
        break;
    case 4:
        x = p / 4 + b / 20;
        break;
    case 5:
        x = threeQuarters - b / 20 - b;
        break;
    case 6:
        x = threeQuarters + b / 20;
        break;
    default:
        x = p / 2 - b / 2;
        break;
    }
    button->SetWindowPos(NULL, x, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}
