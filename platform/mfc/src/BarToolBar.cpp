// CToolBar over the platform's tool bar control: images, buttons and their styles, the layout
// the frame asks for, command UI of the buttons, tool tips and fly-by prompts.
//
// Button styles come as MAKELONG(control style, control state) with the enable bit inverted
// (TBBS_DISABLED), as programs write them.
#include <algorithm>
#include <cstring>

#include "FrameInternal.h"

// Wraps the native tool bar control, which holds the buttons itself; the class keeps just the
// image bitmap, the sizes, the borders and the current direction. LoadToolBar fills the bar from a
// resource through SetButtons, SetSizes and LoadBitmap, and needs the window to exist. Style
// changes go through GetButton and SetButton, which flip the enabled bit between the control's
// sense and the framework's. The frame's layout requests end in CalcLayout, which turns the
// buttons into a row or column and measures them. In idle time OnUpdateCmdUI runs CToolCmdUI over
// the buttons, and unchanged styles cause no repaint.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

// Command UI of one button: Enable greys it, SetCheck makes it a check button in that state.
class CToolCmdUI : public CCmdUI {
public:
    // Works on the current style, so check state and button type survive. TBBS_DISABLED is the
    // flipped enabled bit that GetButton delivers.
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        auto* pToolBar = static_cast<CToolBar*>(m_pOther);
        UINT nNewStyle = pToolBar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!bOn) {
            // A button disabled while pressed would stay pressed.
            nNewStyle |= TBBS_DISABLED;
            nNewStyle &= ~TBBS_PRESSED;
        }
        pToolBar->SetButtonStyle(static_cast<int>(m_nIndex), nNewStyle);
    }
    // Both state bits are cleared first because checked and indeterminate exclude each other.
    // Values other than 1 and 2 uncheck the button, and even 0 turns it into a check button.
    void SetCheck(int nCheck) override {
        auto* pToolBar = static_cast<CToolBar*>(m_pOther);
        UINT nNewStyle = pToolBar->GetButtonStyle(static_cast<int>(m_nIndex)) &
                         ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1)
            nNewStyle |= TBBS_CHECKED;
        else if (nCheck == 2)
            nNewStyle |= TBBS_INDETERMINATE;
        pToolBar->SetButtonStyle(static_cast<int>(m_nIndex), nNewStyle | TBBS_CHECKBOX);
    }
    // There is no separate radio look; the button shows as checked or unchecked.
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    // Update handlers are often shared with menu items, so text meant for a menu is ignored here.
    void SetText(LPCTSTR) override {}
};

}  // namespace

// The default button is 7 larger than its image each way, 16 + 7 = 23 and 15 + 7 = 22, the same
// margin that LoadToolBar adds.
CToolBar::CToolBar()
    : m_hbmImageWell(NULL),
      m_hInstImageWell(NULL),
      m_hRsrcImageWell(NULL),
      m_sizeButton(23, 22),
      m_sizeImage(16, 15),
      m_bVertical(FALSE) {
    // Easier to grab with a little more room above and below.
    m_cyTopBorder = 3;
    m_cyBottomBorder = 3;
}

// The window goes first because the control still uses the bitmap while it exists.
CToolBar::~CToolBar() {
    if (m_hWnd)
        DestroyWindow();
    if (m_hbmImageWell)
        ::DeleteObject(m_hbmImageWell);
}

// Passes the current borders on, so CreateEx sets them to the values they already have.
BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, CRect(m_cxLeftBorder, m_cyTopBorder,
                                                  m_cxRightBorder, m_cyBottomBorder),
                    nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders,
                        UINT nID) {
    // The borders are set before the window is made, so messages handled during creation already
    // see them.
    m_cxLeftBorder = rcBorders.left;
    m_cyTopBorder = rcBorders.top;
    m_cxRightBorder = rcBorders.right;
    m_cyBottomBorder = rcBorders.bottom;
    m_dwStyle = dwStyle & CBRS_ALL;
    // The main tool bar is to be hidden while an embedded object is active in place.
    if (nID == AFX_IDW_TOOLBAR)
        m_dwStyle |= CBRS_HIDE_INPLACE;
    // The control lays out its buttons only; the frame places and sizes the bar.
    dwStyle &= ~CBRS_ALL;
    dwStyle |= CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE;
    // Only the low word holds tool bar styles; higher bits would be taken for general window
    // styles.
    dwStyle |= dwCtrlStyle & 0xFFFF;
    CRect rect(0, 0, 0, 0);
    if (!CWnd::Create(TOOLBARCLASSNAME, NULL, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    if (!m_hWndOwner)
        m_hWndOwner = pParentWnd->GetSafeHwnd();
    // Until now the sizes were only stored; with the window in place this call hands them to the
    // control.
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

void CToolBar::OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle) {
    // A change of side re-lays the buttons as a row or a column.
    if ((dwOldStyle ^ dwNewStyle) & CBRS_ALIGN_ANY) {
        // Only the repaint is asked for here. The row breaks change in CalcLayout, when the frame
        // next asks for the size.
        if (m_hWnd)
            Invalidate();
    }
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    // Before creation the sizes are just remembered, and CreateEx sends them later.
    if (!m_hWnd)
        return;
    ::SendMessageA(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELONG(sizeImage.cx, sizeImage.cy));
    ::SendMessageA(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELONG(sizeButton.cx, sizeButton.cy));
    Invalidate();
}

void CToolBar::SetHeight(int cyHeight) {
    // The height outside the buttons goes to the top and bottom borders.
    int nHeight = cyHeight;
    if (m_dwStyle & CBRS_BORDER_TOP)
        nHeight -= 2;
    if (m_dwStyle & CBRS_BORDER_BOTTOM)
        nHeight -= 2;
    // Example: height 32 with both border lines leaves 28, and a button of 22 leaves 6, so 3 go
    // below and 3 above. With height 31 the rest is 5: 2 below and 3 above, so the odd pixel goes
    // to the top. A height too small for the button gives borders of 0, not negative ones.
    m_cyBottomBorder = std::max(0, (nHeight - m_sizeButton.cy) / 2);
    m_cyTopBorder = std::max(0, nHeight - m_sizeButton.cy - m_cyBottomBorder);
    // Nothing moves or changes size; SWP_FRAMECHANGED makes the window work out its non-client
    // area again with the new borders.
    if (m_hWnd)
        SetWindowPos(NULL, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL CToolBar::LoadBitmap(LPCTSTR lpszResourceName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    HBITMAP hbm = ::LoadBitmapA(hInst, lpszResourceName);
    if (!hbm)
        return FALSE;
    m_hInstImageWell = hInst;
    m_hRsrcImageWell = lpszResourceName;
    return SetBitmap(hbm);
}

BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell) {
    if (!hbmImageWell || !m_hWnd)
        return FALSE;
    BITMAP bitmap = {};
    if (!::GetObjectA(hbmImageWell, sizeof bitmap, &bitmap))
        return FALSE;
    // The bitmap is a strip of images side by side: 160 wide with images of 16 gives 10. An
    // incomplete image at the end is not counted, and an image width of 0 counts as one image,
    // which avoids a division by zero.
    int nImages = m_sizeImage.cx > 0 ? bitmap.bmWidth / m_sizeImage.cx : 1;
    BOOL bResult;
    // Replacing keeps the image numbers the buttons already use, whereas adding would append the
    // new images after the old ones. The old bitmap is deleted only once the control has accepted
    // the new one.
    if (m_hbmImageWell) {
        // The images take the place of the old ones.
        TBREPLACEBITMAP rb = {};
        rb.hInstOld = NULL;
        rb.nIDOld = reinterpret_cast<UINT_PTR>(m_hbmImageWell);
        rb.hInstNew = NULL;
        rb.nIDNew = reinterpret_cast<UINT_PTR>(hbmImageWell);
        rb.nButtons = nImages;
        bResult = ::SendMessageA(m_hWnd, TB_REPLACEBITMAP, 0, reinterpret_cast<LPARAM>(&rb)) != 0;
        if (bResult)
            ::DeleteObject(m_hbmImageWell);
    } else {
        TBADDBITMAP ab = {};
        ab.hInst = NULL;
        ab.nID = reinterpret_cast<UINT_PTR>(hbmImageWell);
        // The control answers with the index of the first new image, so 0 is a success and only -1
        // a failure.
        bResult = ::SendMessageA(m_hWnd, TB_ADDBITMAP, static_cast<WPARAM>(nImages),
                                 reinterpret_cast<LPARAM>(&ab)) != -1;
    }
    // The bar now owns the bitmap: it is kept until a replacement or the destructor deletes it, or
    // deleted at once if the control refused it. The caller must not delete an accepted handle.
    if (bResult)
        m_hbmImageWell = hbmImageWell;
    else
        ::DeleteObject(hbmImageWell);
    return bResult;
}

BOOL CToolBar::LoadToolBar(LPCTSTR lpszResourceName) {
    // WORD version (1), WORD width, WORD height, WORD count, then count WORD ids.
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_TOOLBAR);
    HRSRC hRsrc = ::FindResourceA(hInst, lpszResourceName, RT_TOOLBAR);
    if (!hRsrc)
        return FALSE;
    HGLOBAL hGlobal = ::LoadResource(hInst, hRsrc);
    const BYTE* pData = static_cast<const BYTE*>(::LockResource(hGlobal));
    DWORD cbData = ::SizeofResource(hInst, hRsrc);
    // 8 bytes are the four header words, which must be there before any of them is read.
    if (!pData || cbData < 8)
        return FALSE;
    // Puts each word together from two bytes, low byte first, so the bytes 0x10 0x00 give 16.
    auto word = [pData](size_t i) -> WORD {
        return static_cast<WORD>(pData[2 * i] | (pData[2 * i + 1] << 8));
    };
    if (word(0) != 1)
        return FALSE;
    WORD wWidth = word(1), wHeight = word(2), wCount = word(3);
    // The id count comes from the resource itself, so it is checked against the real size: 5 ids
    // need 8 + 10 = 18 bytes.
    if (8u + 2u * wCount > cbData)
        return FALSE;
    std::vector<UINT> ids(wCount);
    for (WORD i = 0; i < wCount; ++i)
        ids[i] = word(4 + i);
    BOOL bResult = SetButtons(ids.data(), wCount);
    if (bResult) {
        // SetSizes must come before LoadBitmap, because SetBitmap divides the strip by the image
        // width to count the images. Images of 16 by 15 give buttons of 23 by 22. The bitmap is
        // looked up under the same resource name as the button list.
        SetSizes(CSize(wWidth + 7, wHeight + 7), CSize(wWidth, wHeight));
        bResult = LoadBitmap(lpszResourceName);
    }
    return bResult;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    if (!m_hWnd || nIDCount < 0)
        return FALSE;
    // Out with the old buttons.
    int nCount = static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
    // Deletes index 0 each time, since the remaining buttons move down by one.
    while (nCount--)
        ::SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);
    TBBUTTON button = {};
    // -1 means the button has no label string.
    button.iString = -1;
    if (lpIDArray) {
        // Separators use no image, so images are counted apart from positions: the ids 100, 0, 101
        // get image 0, a separator and image 1.
        int iImage = 0;
        for (int i = 0; i < nIDCount; ++i) {
            button.fsState = TBSTATE_ENABLED;
            if ((button.idCommand = static_cast<int>(lpIDArray[i])) == 0) {
                button.fsStyle = TBSTYLE_SEP;
                button.iBitmap = 6;  // the separator's width
            } else {
                button.fsStyle = TBSTYLE_BUTTON;
                button.iBitmap = iImage++;
            }
            // On failure the old buttons are already gone and those added so far stay.
            if (!::SendMessageA(m_hWnd, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button)))
                return FALSE;
        }
    } else {
        // Empty buttons, filled in by SetButtonInfo.
        button.fsStyle = TBSTYLE_SEP;
        for (int i = 0; i < nIDCount; ++i) {
            if (!::SendMessageA(m_hWnd, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&button)))
                return FALSE;
        }
    }
    // The bar's size has changed; the frame is asked to redo its layout later, not in the middle
    // of this call.
    if (CFrameWnd* pFrame = GetDockingFrame())
        pFrame->DelayRecalcLayout();
    return TRUE;
}

// The structure is cleared first, so a failed query gives id 0 and a state with the flipped bit
// set, which reads as disabled.
void CToolBar::GetButton(int nIndex, TBBUTTON* pButton) const {
    std::memset(pButton, 0, sizeof *pButton);
    ::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex),
                   reinterpret_cast<LPARAM>(pButton));
    pButton->fsState ^= TBSTATE_ENABLED;  // the framework's sense: the bit means disabled
}

// Expects the framework's sense of the enabled bit and flips it on a copy, so the caller's
// structure stays as it was. An equal button returns before anything is sent, which keeps idle
// updates free of flicker. Just the command, image, state and style are compared and written;
// label text is left alone.
void CToolBar::SetButton(int nIndex, TBBUTTON* pButton) {
    TBBUTTON current = {};
    ::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(nIndex),
                   reinterpret_cast<LPARAM>(&current));
    TBBUTTON wanted = *pButton;
    wanted.fsState ^= TBSTATE_ENABLED;
    if (wanted.iBitmap == current.iBitmap && wanted.idCommand == current.idCommand &&
        wanted.fsState == current.fsState && wanted.fsStyle == current.fsStyle)
        return;
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE;
    info.idCommand = wanted.idCommand;
    info.iImage = wanted.iBitmap;
    info.fsState = wanted.fsState;
    info.fsStyle = wanted.fsStyle;
    ::SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(nIndex),
                   reinterpret_cast<LPARAM>(&info));
    // A separator's width changes the layout of the whole bar.
    if (((wanted.fsStyle ^ current.fsStyle) & TBSTYLE_SEP) ||
        ((wanted.fsStyle & TBSTYLE_SEP) && wanted.iBitmap != current.iBitmap)) {
        Invalidate(FALSE);
        if (CFrameWnd* pFrame = GetDockingFrame())
            pFrame->DelayRecalcLayout();
    } else {
        // For other changes the button keeps its place, so repainting its own rectangle is enough.
        CRect rect;
        if (::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex),
                           reinterpret_cast<LPARAM>(&rect)))
            InvalidateRect(rect, FALSE);
    }
}

// Gives -1 for an unknown id as well as before the window exists.
int CToolBar::CommandToIndex(UINT nIDFind) const {
    if (!m_hWnd)
        return -1;
    return static_cast<int>(::SendMessageA(m_hWnd, TB_COMMANDTOINDEX, nIDFind, 0));
}

UINT CToolBar::GetItemID(int nIndex) const {
    TBBUTTON button;
    GetButton(nIndex, &button);
    return static_cast<UINT>(button.idCommand);
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (!::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(nIndex),
                        reinterpret_cast<LPARAM>(lpRect)))
        ::SetRectEmpty(lpRect);
}

// The style goes into the low word and the flipped state into the high word. A check button (2)
// that is checked and enabled has control state 1 + 4 = 5; the flip makes it 1 and the result
// 0x00010002. Disabled, its state 1 becomes 5 and the result is 0x00050002.
UINT CToolBar::GetButtonStyle(int nIndex) const {
    TBBUTTON button;
    GetButton(nIndex, &button);
    return MAKELONG(button.fsStyle, button.fsState);
}

namespace {
// The state a new style gives a button: the row breaks stay as the bar's layout made them (a
// column has one after every button), whatever the caller passes.
BYTE KeptWrap(BYTE oldState, UINT nStyle) {
    // Without this an idle update in a column, built from a style without the wrap bit, would join
    // two rows.
    return static_cast<BYTE>((HIWORD(nStyle) & ~TBSTATE_WRAP) | (oldState & TBSTATE_WRAP));
}
}  // namespace

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    TBBUTTON button;
    GetButton(nIndex, &button);
    const BYTE state = KeptWrap(button.fsState, nStyle);
    // Compares with the state after the wrap bit is restored, so a caller's style that differs
    // only in that bit changes nothing.
    if (button.fsStyle != static_cast<BYTE>(LOWORD(nStyle)) || button.fsState != state) {
        button.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
        button.fsState = state;
        SetButton(nIndex, &button);
    }
}

// For a separator made by SetButtons from an id array, iImage is its width, not an image number.
void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
    TBBUTTON button;
    GetButton(nIndex, &button);
    nID = static_cast<UINT>(button.idCommand);
    nStyle = MAKELONG(button.fsStyle, button.fsState);
    iImage = button.iBitmap;
}

// Needs no comparison of its own, since SetButton drops a call that changes nothing.
void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    TBBUTTON button;
    GetButton(nIndex, &button);
    button.idCommand = static_cast<int>(nID);
    button.iBitmap = iImage;
    button.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    button.fsState = KeptWrap(button.fsState, nStyle);
    SetButton(nIndex, &button);
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText) {
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    BOOL bResult = ::SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(nIndex),
                                  reinterpret_cast<LPARAM>(&info)) != 0;
    // A label can change the size of the buttons, so the frame has to lay out its bars again.
    if (bResult)
        if (CFrameWnd* pFrame = GetDockingFrame())
            pFrame->DelayRecalcLayout();
    return bResult;
}

void CToolBar::GetButtonText(int nIndex, CString& rString) const {
    // Holds 255 characters and the terminator. It starts empty, so a failed query gives an empty
    // string.
    char text[256] = "";
    TBBUTTONINFOA info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = text;
    info.cchText = sizeof text;
    ::SendMessageA(m_hWnd, TB_GETBUTTONINFOA, static_cast<WPARAM>(nIndex),
                   reinterpret_cast<LPARAM>(&info));
    rString = text;
}

CString CToolBar::GetButtonText(int nIndex) const {
    CString text;
    GetButtonText(nIndex, text);
    return text;
}

// ---- layout -------------------------------------------------------------------------------------

CSize CToolBar::CalcLayout(DWORD nMode, int) {
    if (!m_hWnd)
        return CSize(0, 0);
    // Only vertical docking without LM_HORZ makes a column; everything else is a row.
    BOOL bVert = !(nMode & LM_HORZ) && (nMode & LM_VERTDOCK);
    int nCount = static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
    // A column: every button starts a row of its own.
    if (bVert != m_bVertical) {
        // Remembering the direction limits the pass over the buttons to a real change, as the
        // frame may ask for the size often.
        m_bVertical = bVert;
        for (int i = 0; i < nCount; ++i) {
            TBBUTTON button = {};
            ::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&button));
            // The state comes from the control by a direct message and goes back the same way, so
            // the enabled bit keeps the control's sense and must not be flipped.
            BYTE state = bVert ? (button.fsState | TBSTATE_WRAP)
                               : static_cast<BYTE>(button.fsState & ~TBSTATE_WRAP);
            if (state == button.fsState)
                continue;
            TBBUTTONINFOA info = {};
            info.cbSize = sizeof info;
            // Only the state is written, which leaves command, image and style untouched.
            info.dwMask = TBIF_BYINDEX | TBIF_STATE;
            info.fsState = state;
            ::SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(i),
                           reinterpret_cast<LPARAM>(&info));
        }
    }
    // Unites the rectangles of the items. Those the control reports no rectangle for, or an empty
    // one, are left out.
    CRect rectButtons(0, 0, 0, 0);
    for (int i = 0; i < nCount; ++i) {
        CRect rect;
        if (!::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&rect)) ||
            rect.IsRectEmpty())
            continue;
        if (rectButtons.IsRectEmpty())
            rectButtons = rect;
        else
            rectButtons.UnionRect(&rectButtons, &rect);
    }
    // Taking right and bottom rather than width and height also counts any space before the first
    // button. Three buttons of 23 by 22 starting at the corner give 69 by 22.
    CSize size(rectButtons.right, rectButtons.bottom);
    // An empty bar has no width but keeps the height of one button, so its row does not collapse.
    if (nCount == 0)
        size = CSize(0, m_sizeButton.cy);
    // The borders lie around the buttons.
    CRect rect(0, 0, 0, 0);
    // As the start rectangle is empty, taking off the borders makes its size negative, and
    // subtracting it adds them. Borders of 3 above and below, with no edge lines, turn a height of
    // 22 into 28.
    CalcInsideRect(rect, !bVert);
    size.cx -= rect.Width();
    size.cy -= rect.Height();
    return size;
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
    CSize size = CalcLayout(bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK);
    // A stretched bar asks for more than a frame offers along its direction, and the layout cuts
    // it to the available length.
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CToolBar::CalcDynamicLayout(int nLength, DWORD nMode) {
    // Docked bars, and bars without CBRS_SIZE_DYNAMIC, have a fixed shape. The others are measured
    // as a row, since LM_HORZ rules out a column.
    if ((nMode & LM_HORZDOCK) || (nMode & LM_VERTDOCK) || !(m_dwStyle & CBRS_SIZE_DYNAMIC))
        return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
    return CalcLayout(nMode | LM_HORZ, nLength);
}

// ---- command UI, tips and painting --------------------------------------------------------------

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        TBBUTTON button;
        GetButton(static_cast<int>(state.m_nIndex), &button);
        state.m_nID = static_cast<UINT>(button.idCommand);
        // A separator stands for no command, so no handler is asked about it.
        if (button.fsStyle & TBSTYLE_SEP)
            continue;
        // The bar's own reflected and direct update handlers come first.
        if (CWnd::OnCmdMsg(0, MAKELONG(static_cast<int>(CN_UPDATE_COMMAND_UI),
                                       WM_COMMAND + WM_REFLECT_BASE),
                           &state, NULL))
            continue;
        // A handler that returns TRUE here ends the update for this button, so the target's chain
        // does not overwrite its result.
        if (CWnd::OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, NULL))
            continue;
        // bDisableIfNoHndler is passed on, so a button whose command nobody handles can be greyed.
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
    // Controls placed on the bar update like dialog controls.
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

int CToolBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    // A child control on the bar first (it has a tip of its own).
    int nHit = CControlBar::OnToolHitTest(point, pTI);
    if (nHit != -1)
        return nHit;
    int nButtons = static_cast<int>(::SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < nButtons; ++i) {
        CRect rect;
        TBBUTTON button = {};
        ::SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(i),
                       reinterpret_cast<LPARAM>(&button));
        // Separators are passed over, so a point on one gives -1.
        if (button.fsStyle & TBSTYLE_SEP)
            continue;
        if (!::SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(&rect)) ||
            !rect.PtInRect(point))
            continue;
        nHit = button.idCommand;
        // pTI may be null when the caller only wants the id, and a structure smaller than the
        // oldest layout is not written to. It is filled for a disabled button too, although the
        // result is then -1. The state was read directly from the control, so a set bit means
        // enabled here.
        if (pTI && pTI->cbSize >= TTTOOLINFO_V1_SIZE) {
            pTI->hwnd = m_hWnd;
            pTI->rect = rect;
            pTI->uId = static_cast<UINT_PTR>(nHit);
            // The tip control asks for the text when it is about to show it, so no string has to
            // be kept here.
            pTI->lpszText = LPSTR_TEXTCALLBACK;
        }
        // Disabled buttons show no prompt.
        return (button.fsState & TBSTATE_ENABLED) ? nHit : -1;
    }
    return -1;
}

// Erasing and painting both go to the native control's own procedure, because it draws the
// buttons.
BOOL CToolBar::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }

void CToolBar::OnPaint() { Default(); }
