/*
 * Paints a button in memory and copies it to the screen in one go, and passes its clicks on to the
 * main window. DrawItem fixes the order: BeginPaint makes the drawing surfaces and works out the
 * state, DrawFrame sets the content rectangle and press offset, DrawFace uses both, and EndPaint
 * copies the result and frees the surfaces. A derived class supplies its picture by selecting a
 * bitmap into m_pictureDC after the base BeginPaint, or by replacing DrawFace. The check state is
 * kept here rather than in the system button, so BM_SETCHECK and BM_GETCHECK are answered from it.
 */
#include "app/OWNERDRAW_BUTTON.h"

#include <afxpriv.h>

#include "app/DOC_MANAGER.h"
#include "app/PRESETS_DOC.h"
#include "app/TarsoGdi.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KSystem.h"

IMPLEMENT_DYNAMIC(OWNERDRAW_BUTTON, CButton)

BEGIN_MESSAGE_MAP(OWNERDRAW_BUTTON, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
ON_MESSAGE(WM_TARSO_COLOR_AT, OnColorAt)
ON_COMMAND(ODB_CMD_SELECT_PRESET, OnSelectPreset)
ON_COMMAND(ODB_CMD_SET_PRESET, OnSetPreset)
ON_WM_MENUSELECT()
END_MESSAGE_MAP()

namespace {

// Sent on release to replace the prompt shown while a button was held down.
constexpr UINT kIdleMessage = 0xE001;
// The control id less this number is the preset index: control 34058 stands for preset 2.
constexpr int kPresetBase = 34056;

// Takes edges, not a width and height; the right and bottom edges are not painted.
void Fill(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
    RECT rc = {l, t, r, b};
    ::FillRect(dc, &rc, brush);
}

}  // namespace

OWNERDRAW_BUTTON::OWNERDRAW_BUTTON() { WINDOW_VISIBILITY::Attach(this); }

OWNERDRAW_BUTTON::~OWNERDRAW_BUTTON() { FreeDrawing(); }

BOOL OWNERDRAW_BUTTON::Create(int id, CWnd* parent, int style, LPCTSTR bitmapName) {
    m_controlId = id;
    m_style = style;
    // The raised frame takes 3 pixels at the left and top and 4 at the right and bottom, so a
    // picture of 20 by 20 needs a button of 27 by 27.
    if (!(style & ODB_FRAMELESS))
        m_margins = {7, 7};
    if (!parent || !SubclassDlgItem(static_cast<UINT>(id), parent))
        return FALSE;
    // Before it was subclassed the item answered as a plain push button, so a form that gave it
    // the focus first made it the default push button: it would then be drawn by the system and
    // the picture never shown. The button draws itself whatever the dialog made of it.
    const DWORD kind = GetStyle() & BS_TYPEMASK;
    // Only the type bits are exchanged; the other low style bits are passed back as they were,
    // since BM_SETSTYLE replaces them together.
    if (kind != BS_OWNERDRAW)
        SendMessage(BM_SETSTYLE, (GetStyle() & 0xFFFF & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_OWNERDRAW, FALSE);
    // The bitmap is loaded for its size alone and deleted again. If it cannot be loaded the result
    // is FALSE, although the control is already subclassed.
    if (bitmapName) {
        HBITMAP bitmap = ::LoadBitmapA(AfxFindResourceHandle(bitmapName, RT_BITMAP), bitmapName);
        if (!bitmap) {
            debug_printf("Failed to load bitmap %s \n", bitmapName);
            return FALSE;
        }
        BITMAP info{};
        ::GetObjectA(bitmap, sizeof info, &info);
        SizeToPicture(info.bmWidth, info.bmHeight);
        ::DeleteObject(bitmap);
    }
    return TRUE;
}

void OWNERDRAW_BUTTON::SizeToPicture(int width, int height) {
    SetWindowPos(nullptr, 0, 0, width + m_margins.cx, height + m_margins.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void OWNERDRAW_BUTTON::SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    // Without a main window, as during start-up or shutdown, the message is dropped.
    if (main && main->GetSafeHwnd())
        main->SendMessage(message, wParam, lParam);
}

int OWNERDRAW_BUTTON::SetState(int state, LPARAM) {
    // Repainting only on a real change avoids needless drawing when the same state is set
    // repeatedly.
    if (state != m_checkState) {
        m_checkState = state;
        if (GetSafeHwnd())
            Invalidate(FALSE);
    }
    return 0;
}

int OWNERDRAW_BUTTON::GetState(WPARAM, LPARAM) { return m_checkState; }

KCOLOR* OWNERDRAW_BUTTON::GetColorAt(WPARAM, LPARAM) { return nullptr; }

LRESULT OWNERDRAW_BUTTON::OnColorAt(WPARAM wParam, LPARAM lParam) {
    // The KCOLOR pointer travels as the message result; the base class answers null, meaning it
    // has no colour to offer.
    return reinterpret_cast<LRESULT>(GetColorAt(wParam, lParam));
}

void OWNERDRAW_BUTTON::OnSelectPreset() { perform_select_style_preset(PA_USER, m_controlId - kPresetBase); }

void OWNERDRAW_BUTTON::OnSetPreset() { perform_set_style_preset(PA_USER, m_controlId - kPresetBase); }

void OWNERDRAW_BUTTON::OnMenuSelect(UINT item, UINT, HMENU) {
    if (item != ODB_CMD_SELECT_PRESET && item != ODB_CMD_SET_PRESET)
        return;
    CString text;
    load_string(text, item);
    show_status_text(text);
}

LRESULT OWNERDRAW_BUTTON::OnSetCheck(WPARAM wParam, LPARAM lParam) {
    return SetState(static_cast<int>(wParam), lParam);
}

LRESULT OWNERDRAW_BUTTON::OnGetCheck(WPARAM wParam, LPARAM lParam) { return GetState(wParam, lParam); }

// A plain button to the dialog manager: it must not restyle the button into a default push
// button (which the window layer would draw itself) when the focus comes here.
LRESULT OWNERDRAW_BUTTON::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_BUTTON; }

void OWNERDRAW_BUTTON::OnLButtonDown(UINT, CPoint) {
    Default();
    SendToMainWindow(WM_SETMESSAGESTRING, static_cast<WPARAM>(m_controlId), 0);
}

void OWNERDRAW_BUTTON::OnLButtonUp(UINT, CPoint) {
    // The prompt is cleared before Default, which reports the click, so any status text set by the
    // clicked command is not overwritten.
    SendToMainWindow(WM_SETMESSAGESTRING, kIdleMessage, 0);
    Default();
    if (!(m_style & ODB_KEEP_FOCUS))
        GetDocManager()->ActivateDoc(-3, 0);
}

void OWNERDRAW_BUTTON::OnRButtonDown(UINT, CPoint) {
    // With no right-button command the press is swallowed, and not even the default handling runs.
    if (!m_rightCommand)
        return;
    Default();
    // Capture brings the release here even if the pointer has left the button, so that OnRButtonUp
    // can clear the prompt.
    SetCapture();
    SendToMainWindow(WM_SETMESSAGESTRING, static_cast<WPARAM>(m_rightCommand), 0);
}

void OWNERDRAW_BUTTON::OnRButtonUp(UINT, CPoint point) {
    if (!m_rightCommand)
        return;
    Default();
    ::ReleaseCapture();
    SendToMainWindow(WM_SETMESSAGESTRING, kIdleMessage, 0);
    CRect client;
    GetClientRect(&client);
    // Moving off the button before letting go cancels the command.
    if (client.PtInRect(point))
        SendToMainWindow(WM_COMMAND, static_cast<WPARAM>(m_rightCommand), 0);
    if (!(m_style & ODB_KEEP_FOCUS))
        GetDocManager()->ActivateDoc(-3, 0);
}

void OWNERDRAW_BUTTON::OnLButtonDblClk(UINT, CPoint) {
    Default();
    // Sent on the second press; the first click of the pair has already been reported as an
    // ordinary click.
    if (m_doubleClickCommand) {
        SendToMainWindow(WM_COMMAND, static_cast<WPARAM>(m_doubleClickCommand), 0);
        if (!(m_style & ODB_KEEP_FOCUS))
            GetDocManager()->ActivateDoc(-3, 0);
    }
}

void OWNERDRAW_BUTTON::DrawItem(LPDRAWITEMSTRUCT item) {
    TarsoGdiBatchOn();
    BeginPaint(item);
    DrawFrame();
    DrawFace();
    EndPaint();
    TarsoGdiBatchOff();
}

void OWNERDRAW_BUTTON::BeginPaint(LPDRAWITEMSTRUCT item) {
    // Releases what a drawing that never reached EndPaint may have left behind.
    FreeDrawing();
    m_targetDC = item->hDC;
    m_itemRect = item->rcItem;
    const int width = m_itemRect.right - m_itemRect.left;
    const int height = m_itemRect.bottom - m_itemRect.top;
    m_pictureSize = {width - m_margins.cx, height - m_margins.cy};
    m_itemState = item->itemState;
    // The system's checked flag is ignored; under ODB_CHECK_STATE it is replaced by GetState,
    // where 1 looks checked and 2 looks both checked and disabled.
    m_drawState = item->itemState & ~static_cast<UINT>(ODS_CHECKED);
    if (m_style & ODB_CHECK_STATE) {
        const int state = GetState(0, 0);
        if (state > 0)
            m_drawState |= ODS_CHECKED;
        if (state == 2)
            m_drawState |= ODS_DISABLED;
    }
    // Without ODB_KEEP_FOCUS the button never shows the heavy focus frame.
    if (!(m_style & ODB_KEEP_FOCUS))
        m_drawState &= ~static_cast<UINT>(ODS_FOCUS);
    m_drawDC = ::CreateCompatibleDC(m_targetDC);
    m_drawBitmap = ::CreateCompatibleBitmap(m_targetDC, width, height);
    // The previous bitmap is remembered because it must be selected back before the new one can be
    // deleted.
    m_drawOld = ::SelectObject(m_drawDC, m_drawBitmap);
    // Drawing happens in the item's own coordinates.
    ::SetWindowOrgEx(m_drawDC, m_itemRect.left, m_itemRect.top, nullptr);
    m_pictureDC = ::CreateCompatibleDC(m_targetDC);
}

void OWNERDRAW_BUTTON::DrawFrame() {
    m_pressOffset = {0, 0};
    const int L = m_itemRect.left, T = m_itemRect.top, R = m_itemRect.right, B = m_itemRect.bottom;
    if (m_style & ODB_FRAMELESS) {
        // The content fills the whole item and the press offset stays zero, so a frameless face
        // does not move when pressed.
        m_contentRect = m_itemRect;
        return;
    }
    HDC dc = m_drawDC;
    const BOOL heavy = (m_drawState & ODS_FOCUS) || ((m_drawState & ODS_CHECKED) && (m_style & ODB_CHECKED_HEAVY));
    HBRUSH ring = TarsoBrush(heavy ? TB_WINDOWFRAME : TB_BTNFACE);
    Fill(dc, L, T, R, T + 2, ring);
    Fill(dc, L, B - 2, R, B, ring);
    Fill(dc, L, T + 2, L + 2, B - 2, ring);
    Fill(dc, R - 2, T + 2, R, B - 2, ring);
    // The thin frame uses the inner pixel of the two-pixel ring and leaves out the corners, which
    // makes them look rounded.
    if (!heavy) {
        HBRUSH frame = TarsoBrush(TB_WINDOWFRAME);
        Fill(dc, L + 2, T + 1, R - 2, T + 2, frame);
        Fill(dc, L + 2, B - 2, R - 2, B - 1, frame);
        Fill(dc, L + 1, T + 2, L + 2, B - 2, frame);
        Fill(dc, R - 2, T + 2, R - 1, B - 2, frame);
    }
    HBRUSH shadow = TarsoBrush(TB_BTNSHADOW);
    if ((m_drawState & ODS_SELECTED) && !(m_style & ODB_NO_PRESSED)) {
        Fill(dc, L + 2, T + 2, R - 2, T + 4, shadow);
        Fill(dc, L + 2, T + 4, L + 4, B - 2, shadow);
        // In a button 50 pixels wide with margins of 7 the picture is 43 wide. Raised, the content
        // runs from 3 to 46 and fits exactly; pressed, it runs from 4 to 48 and the offset puts
        // the picture at 5 to 48.
        m_contentRect = {L + 4, T + 4, R - 2, B - 2};
        m_pressOffset = {1, 1};
    } else if (m_drawState & ODS_CHECKED) {
        Fill(dc, L + 2, T + 2, R - 2, T + 3, shadow);
        Fill(dc, L + 2, T + 3, L + 3, B - 2, shadow);
        m_contentRect = {L + 3, T + 3, R - 2, B - 2};
        m_pressOffset = {1, 1};
    } else {
        HBRUSH light = TarsoBrush(TB_BTNHIGHLIGHT);
        Fill(dc, L + 2, B - 4, R - 2, B - 2, shadow);
        Fill(dc, R - 4, T + 2, R - 2, B - 4, shadow);
        // Drawn after the shadow and overlapping it by one pixel at the far ends, so the light and
        // dark edges meet on a slant.
        Fill(dc, L + 2, T + 2, R - 3, T + 3, light);
        Fill(dc, L + 2, T + 3, L + 3, B - 3, light);
        m_contentRect = {L + 3, T + 3, R - 4, B - 4};
    }
}

void OWNERDRAW_BUTTON::DrawFace() {
    HDC dc = m_drawDC;
    ::FillRect(dc, &m_contentRect, TarsoBrush(TB_BTNFACE));
    const int x = m_contentRect.left + m_pressOffset.x, y = m_contentRect.top + m_pressOffset.y;
    const int w = m_pictureSize.cx, h = m_pictureSize.cy;
    if (!(m_drawState & ODS_DISABLED)) {
        ::BitBlt(dc, x, y, w, h, m_pictureDC, 0, 0, SRCCOPY);
    } else {
        // Embossed: the picture's shape in highlight one pixel down and right, then in shadow.
        MakeMask();
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        // This raster operation paints the brush where the mask is black and keeps the destination
        // where it is white. The text and background colours set above turn the mask's two bit
        // values into exactly those colours.
        HGDIOBJ old = ::SelectObject(dc, TarsoBrush(TB_BTNHIGHLIGHT));
        ::BitBlt(dc, x + 1, y + 1, w, h, m_maskDC, 0, 0, 0xB8074A);
        ::SelectObject(dc, TarsoBrush(TB_BTNSHADOW));
        ::BitBlt(dc, x, y, w, h, m_maskDC, 0, 0, 0xB8074A);
        ::SelectObject(dc, old);
    }
    if ((m_drawState & ODS_CHECKED) && !(m_style & ODB_NO_DITHER)) {
        // Only the face-coloured background inside the frame takes the checkerboard.
        MakeCheckedMask();
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        // Here the operation works the other way round: the brush goes where the mask is white and
        // black areas are kept.
        HGDIOBJ old = ::SelectObject(dc, GetDitherBrush());
        ::BitBlt(dc, m_itemRect.left, m_itemRect.top, m_itemRect.right - m_itemRect.left,
                 m_itemRect.bottom - m_itemRect.top, m_maskDC, 0, 0, 0xE20746);
        ::SelectObject(dc, old);
    }
}

void OWNERDRAW_BUTTON::MakeMask() {
    if (m_maskDC) {
        ::SelectObject(m_maskDC, m_maskOld);
        ::DeleteObject(m_maskBitmap);
    } else {
        m_maskDC = ::CreateCompatibleDC(m_targetDC);
    }
    // Copying a colour picture into a one-bit bitmap makes pixels of the source's background
    // colour white and all others black. The picture's background must therefore match the current
    // button face colour exactly.
    m_maskBitmap = ::CreateBitmap(m_pictureSize.cx, m_pictureSize.cy, 1, 1, nullptr);
    m_maskOld = ::SelectObject(m_maskDC, m_maskBitmap);
    ::SetBkColor(m_pictureDC, ::GetSysColor(COLOR_BTNFACE));
    ::BitBlt(m_maskDC, 0, 0, m_pictureSize.cx, m_pictureSize.cy, m_pictureDC, 0, 0, SRCCOPY);
}

void OWNERDRAW_BUTTON::MakeCheckedMask() {
    // A button both disabled and checked arrives with the bitmap of MakeMask still selected, and
    // that must be taken out before it can be deleted.
    if (m_maskDC) {
        ::SelectObject(m_maskDC, m_maskOld);
        ::DeleteObject(m_maskBitmap);
    } else {
        m_maskDC = ::CreateCompatibleDC(m_targetDC);
    }
    // The mask covers the whole item and counts from its corner, unlike the drawing DC with its
    // shifted origin, so the item's left and top are subtracted below.
    const int width = m_itemRect.right - m_itemRect.left, height = m_itemRect.bottom - m_itemRect.top;
    m_maskBitmap = ::CreateBitmap(width, height, 1, 1, nullptr);
    m_maskOld = ::SelectObject(m_maskDC, m_maskBitmap);
    ::PatBlt(m_maskDC, 0, 0, width, height, BLACKNESS);
    const int cl = m_contentRect.left - m_itemRect.left, ct = m_contentRect.top - m_itemRect.top;
    ::PatBlt(m_maskDC, cl, ct, m_contentRect.right - m_contentRect.left, m_contentRect.bottom - m_contentRect.top,
             WHITENESS);
    // The picture's own pixels are black, its face-coloured ones stay white.
    const int x = cl + m_pressOffset.x, y = ct + m_pressOffset.y;
    ::SetBkColor(m_pictureDC, ::GetSysColor(COLOR_BTNFACE));
    ::BitBlt(m_maskDC, x, y, m_pictureSize.cx, m_pictureSize.cy, m_pictureDC, 0, 0, SRCAND);
    // A disabled picture also has a highlight copy one pixel down and right; masking it too keeps
    // the checkerboard off it.
    if (m_drawState & ODS_DISABLED)
        ::BitBlt(m_maskDC, x + 1, y + 1, m_pictureSize.cx, m_pictureSize.cy, m_pictureDC, 0, 0, SRCAND);
}

HBRUSH OWNERDRAW_BUTTON::s_ditherBrush = nullptr;

// The brush is shared by all buttons and keeps the system colours it was made with, so new colours
// appear only after it is released and built again.
void OWNERDRAW_BUTTON::ReleaseDitherBrush() {
    if (s_ditherBrush) {
        ::DeleteObject(s_ditherBrush);
        s_ditherBrush = nullptr;
    }
}

HBRUSH OWNERDRAW_BUTTON::GetDitherBrush() {
    if (s_ditherBrush)
        return s_ditherBrush;
    s_ditherBrush = [] {
        // An 8 by 8 checkerboard of button face (0) and highlight (1).
        struct {
            // The brush call expects the header, colour table and pixel rows directly behind one
            // another, which this layout of 40, 8 and 32 bytes gives.
            BITMAPINFOHEADER header;
            RGBQUAD colors[2];
            BYTE rows[8 * 4];
        } dib{};
        dib.header.biSize = sizeof dib.header;
        dib.header.biWidth = 8;
        dib.header.biHeight = 8;
        dib.header.biPlanes = 1;
        dib.header.biBitCount = 1;
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        // RGBQUAD stores blue first, so the components go in reverse order.
        dib.colors[0] = {GetBValue(face), GetGValue(face), GetRValue(face), 0};
        dib.colors[1] = {GetBValue(light), GetGValue(light), GetRValue(light), 0};
        // Each row is padded to 4 bytes and only the first holds pixels: 0xAA is 10101010 and 0x55
        // is 01010101, shifting every other row by one.
        for (int i = 0; i < 8; i++)
            dib.rows[i * 4] = (i % 2) ? 0x55 : 0xAA;
        return ::CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
    }();
    return s_ditherBrush;
}

void OWNERDRAW_BUTTON::EndPaint() {
    // Source and target use the same coordinates because the drawing DC's origin was moved to the
    // item's corner.
    if (m_drawDC && m_targetDC)
        ::BitBlt(m_targetDC, m_itemRect.left, m_itemRect.top, m_itemRect.right - m_itemRect.left,
                 m_itemRect.bottom - m_itemRect.top, m_drawDC, m_itemRect.left, m_itemRect.top, SRCCOPY);
    FreeDrawing();
}

// May be called at any time and repeatedly, since each handle is tested and then cleared. Bitmaps
// are deleted only after leaving their DC. A picture selected by a derived class stays its own to
// delete, and the target DC is merely forgotten because it came with the draw request.
void OWNERDRAW_BUTTON::FreeDrawing() {
    if (m_drawDC) {
        ::SelectObject(m_drawDC, m_drawOld);
        ::DeleteDC(m_drawDC);
    }
    if (m_drawBitmap)
        ::DeleteObject(m_drawBitmap);
    if (m_pictureDC)
        ::DeleteDC(m_pictureDC);
    if (m_maskDC) {
        ::SelectObject(m_maskDC, m_maskOld);
        ::DeleteDC(m_maskDC);
    }
    if (m_maskBitmap)
        ::DeleteObject(m_maskBitmap);
    m_drawDC = m_pictureDC = m_maskDC = nullptr;
    m_drawBitmap = m_maskBitmap = nullptr;
    m_drawOld = m_maskOld = nullptr;
    m_targetDC = nullptr;
}
