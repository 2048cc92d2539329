// CStatusBar over the platform's status bar control: panes with ids, styles and widths, the
// message pane that the frame's prompts go to, and the panes' command UI in idle time.
#include <algorithm>
#include <cstring>

#include "FrameInternal.h"

// Keeps a list of panes in m_panes and mirrors it into the native status bar control. Changes to a
// pane are stored in the list first and then sent on, the right edges by UpdateAllPanes and the
// texts by SetPaneText. SBPF_UPDATE marks a pane whose text the control has not received yet; the
// text pass of UpdateAllPanes, which OnPaint also runs, delivers it. In idle time OnUpdateCmdUI
// walks the panes that have an id and changes them through CStatusCmdUI. The window text messages
// work on the first pane with id 0.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_GETTEXT, OnGetText)
    ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
    ON_MESSAGE(WM_SETFONT, OnSetFontMessage)
END_MESSAGE_MAP()

namespace {

// UpdateAllPanes uses this twice, when it sums up the free width and when it places the right
// edges. Both must use the same value, or the last pane misses the end of the bar.
constexpr int kPaneBorder = 6;     // room around a pane's text

// Command UI of a pane: disabled panes show no text, a check pops the pane out.
class CStatusCmdUI : public CCmdUI {
public:
    // Reads the whole style and changes one bit, so stretch and border bits survive. SetPaneStyle
    // returns early on an equal style, which keeps repeated idle updates from redrawing the pane.
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        auto* pStatusBar = static_cast<CStatusBar*>(m_pOther);
        UINT nNewStyle = pStatusBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
        if (!bOn)
            nNewStyle |= SBPS_DISABLED;
        pStatusBar->SetPaneStyle(static_cast<int>(m_nIndex), nNewStyle);
    }
    // Any value but 0 pops the pane out, so the indeterminate state 2 looks the same as checked.
    void SetCheck(int nCheck) override {
        auto* pStatusBar = static_cast<CStatusBar*>(m_pOther);
        UINT nNewStyle = pStatusBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
        if (nCheck != 0)
            nNewStyle |= SBPS_POPOUT;
        pStatusBar->SetPaneStyle(static_cast<int>(m_nIndex), nNewStyle);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCTSTR lpszText) override {
        static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText);
    }
};


}  // namespace

CStatusBar::CStatusBar() : m_hFont(NULL), m_cxSizeBox(0), m_bHideSizeBox(FALSE) {
    m_cxLeftBorder = m_cxRightBorder = 0;
    m_cyTopBorder = m_cyBottomBorder = 0;
}

// The window goes while the object is still a CStatusBar, so messages sent during destruction
// still find this class's message map.
CStatusBar::~CStatusBar() {
    if (m_hWnd)
        DestroyWindow();
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
    m_dwStyle = dwStyle & CBRS_ALL;
    // The CBRS bits share the low word with the control's own CCS and SBARS styles, so they must
    // be stripped before those are added. In the other order the strip would remove them again.
    dwStyle &= ~CBRS_ALL;
    // These styles stop the control from placing and sizing itself along the parent's edge; the
    // frame's layout does that.
    dwStyle |= CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER | CCS_NORESIZE | dwCtrlStyle;
    // A sizeable frame gets the grip in its corner.
    if (pParentWnd && (pParentWnd->GetStyle() & WS_THICKFRAME))
        dwStyle |= SBARS_SIZEGRIP;
    CRect rect(0, 0, 0, 0);
    if (!CWnd::Create(STATUSCLASSNAME, NULL, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    // An owner that was set earlier is kept; otherwise the parent becomes the owner.
    if (!m_hWndOwner)
        m_hWndOwner = pParentWnd->GetSafeHwnd();
    return TRUE;
}

// The bounds check for the methods that take a pane index from outside: a bad index gives NULL.
// The pointer leads into m_panes, so it must not be kept across SetIndicators, which refills the
// vector.
AFX_STATUSPANE* CStatusBar::GetPanePtr(int nIndex) const {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_panes.size()))
        return NULL;
    return const_cast<AFX_STATUSPANE*>(&m_panes[static_cast<size_t>(nIndex)]);
}

// Measures on a screen DC with the control's font, or the default GUI font when the control
// reports none. A null text counts as empty.
int CStatusBar::TextWidth(LPCTSTR lpszText) const {
    HDC hDC = ::GetDC(NULL);
    HFONT hFont = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    if (!hFont)
        hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ hOld = hFont ? ::SelectObject(hDC, hFont) : NULL;
    SIZE size = {0, 0};
    CString text(lpszText ? lpszText : "");
    ::GetTextExtentPoint32A(hDC, text, text.GetLength(), &size);
    if (hOld)
        ::SelectObject(hDC, hOld);
    ::ReleaseDC(NULL, hDC);
    return size.cx;
}

// Replaces the whole list. A missing indicator string makes the result FALSE, but the remaining
// panes are still set up. With a null array the panes stay blank with id 0, to be filled in by
// SetPaneInfo.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (nIDCount < 0)
        return FALSE;
    m_panes.assign(static_cast<size_t>(nIDCount), AFX_STATUSPANE{0, 0, 0, 0, CString()});
    BOOL bResult = TRUE;
    if (lpIDArray) {
        for (int i = 0; i < nIDCount; ++i) {
            AFX_STATUSPANE& pane = m_panes[static_cast<size_t>(i)];
            pane.nID = lpIDArray[i];
            // Marks the text as not delivered, so the text pass sends it. Without a window the
            // mark simply stays.
            pane.nFlags |= SBPF_UPDATE;
            if (pane.nID != 0) {
                // The indicator's string names it and gives its width.
                pane.strText = plat::mfc::FrameString(pane.nID);
                if (pane.strText.IsEmpty())
                    bResult = FALSE;
                pane.cxText = TextWidth(pane.strText);
            } else {
                // A message pane: a quarter of the screen, the first one stretches.
                pane.cxText = ::GetSystemMetrics(SM_CXSCREEN) / 4;
                if (i == 0)
                    pane.nStyle |= SBPS_STRETCH | SBPS_NOBORDERS;
            }
        }
    }
    UpdateAllPanes(TRUE, TRUE);
    return bResult;
}

// The two passes are independent: a size change needs only the edges, a paint only the texts.
// Without a window nothing happens and the pending marks stay set.
void CStatusBar::UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText) {
    if (!m_hWnd)
        return;
    int nCount = static_cast<int>(m_panes.size());
    if (bUpdateRects) {
        CRect rect;
        GetClientRect(&rect);
        // Filled with the width of the horizontal border, the vertical border and the gap between
        // panes, in that order.
        int rgBorders[3] = {0, 0, 0};
        ::SendMessageA(m_hWnd, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(rgBorders));
        // The size grip takes the bar's right end while the frame is not maximised; the panes
        // end before it.
        HWND hTop = ::GetAncestor(m_hWnd, GA_ROOT);
        const bool bGrip = (GetStyle() & SBARS_SIZEGRIP) && !(hTop && ::IsZoomed(hTop));
        m_cxSizeBox = bGrip ? ::GetSystemMetrics(SM_CXVSCROLL) : 0;
        // What the fixed panes leave goes to the stretching ones.
        int cxExtra = rect.Width() - m_cxSizeBox + rgBorders[2];
        // The sum starts with one gap added because the loop takes off a gap per pane, though n
        // panes have only n - 1 between them. Example: width 800, grip 17, gap 2, panes of 200
        // (stretching), 50 and 50. 800 - 17 + 2 = 785, less 208, 58 and 58 leaves 461 to give
        // away.
        int nStretchy = 0;
        for (const AFX_STATUSPANE& pane : m_panes) {
            if (pane.nStyle & SBPS_STRETCH)
                ++nStretchy;
            cxExtra -= pane.cxText + kPaneBorder + rgBorders[2];
        }
        std::vector<int> rights(static_cast<size_t>(nCount));
        int right = rgBorders[0];
        for (int i = 0; i < nCount; ++i) {
            const AFX_STATUSPANE& pane = m_panes[static_cast<size_t>(i)];
            right += pane.cxText + kPaneBorder;
            // Each stretching pane takes its share of what is still left, so rounding loses no
            // pixel: 461 over two panes gives 230, then 231. When nothing is left over, the panes
            // keep their own widths and may run past the bar's end.
            if ((pane.nStyle & SBPS_STRETCH) && cxExtra > 0 && nStretchy > 0) {
                int cxAdd = cxExtra / nStretchy;
                right += cxAdd;
                --nStretchy;
                cxExtra -= cxAdd;
            }
            // The control wants right edges, not widths, so the edge is stored before the gap is
            // added. With the example's numbers and no left border the edges are 667, 725 and 783,
            // and 783 is 800 less the grip.
            rights[static_cast<size_t>(i)] = right;
            right += rgBorders[2];
        }
        if (nCount > 0)
            ::SendMessageA(m_hWnd, SB_SETPARTS, static_cast<WPARAM>(nCount),
                           reinterpret_cast<LPARAM>(rights.data()));
    }
    if (bUpdateText) {
        for (int i = 0; i < nCount; ++i) {
            AFX_STATUSPANE* pPane = GetPanePtr(i);
            // The mark also gets the text past the equal-text shortcut in SetPaneText, which would
            // otherwise send nothing here.
            if (pPane->nFlags & SBPF_UPDATE) {
                CString text = pPane->strText;
                SetPaneText(i, text);
            }
        }
    }
}

// With duplicate ids the first pane wins. Searching for 0 finds the first message pane, which the
// window text handlers rely on.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].nID == nIDFind)
            return static_cast<int>(i);
    return -1;
}

// A result of 0 means either a message pane or a bad index.
UINT CStatusBar::GetItemID(int nIndex) const {
    AFX_STATUSPANE* pPane = GetPanePtr(nIndex);
    return pPane ? pPane->nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (!::SendMessageA(m_hWnd, SB_GETRECT, static_cast<WPARAM>(nIndex),
                        reinterpret_cast<LPARAM>(lpRect)))
        ::SetRectEmpty(lpRect);
}

// Returns FALSE only for a bad index. Equal text is skipped only when no update is pending,
// because a pending pane may show something older than strText.
BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    AFX_STATUSPANE* pPane = GetPanePtr(nIndex);
    if (!pPane)
        return FALSE;
    CString newText(lpszNewText ? lpszNewText : "");
    if (!(pPane->nFlags & SBPF_UPDATE) && pPane->strText == newText)
        return TRUE;  // nothing changes
    pPane->strText = newText;
    // The text is only stored here; the next text pass of UpdateAllPanes sends it.
    if (!bUpdate) {
        pPane->nFlags |= SBPF_UPDATE;
        return TRUE;
    }
    pPane->nFlags &= ~SBPF_UPDATE;
    if (!m_hWnd)
        return TRUE;
    // A disabled pane shows no text.
    WPARAM wParam = static_cast<WPARAM>(static_cast<WORD>(pPane->nStyle & 0xFF00) | nIndex);
    // Only the shown text is blanked. strText keeps its content, so enabling the pane again brings
    // the text back.
    LPCTSTR lpszShown = (pPane->nStyle & SBPS_DISABLED) ? "" : static_cast<LPCTSTR>(pPane->strText);
    // wParam carries the pane number in its low byte and the drawing type, such as pop-out or no
    // borders, in the second byte, taken straight from the pane style.
    if (pPane->nStyle & SBPS_OWNERDRAW)
        ::SendMessageA(m_hWnd, SB_SETTEXTA, wParam, 0);
    else
        ::SendMessageA(m_hWnd, SB_SETTEXTA, wParam, reinterpret_cast<LPARAM>(lpszShown));
    return TRUE;
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const {
    AFX_STATUSPANE* pPane = GetPanePtr(nIndex);
    rString = pPane ? pPane->strText : CString();
}

CString CStatusBar::GetPaneText(int nIndex) const {
    CString text;
    GetPaneText(nIndex, text);
    return text;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    AFX_STATUSPANE* pPane = GetPanePtr(nIndex);
    if (!pPane) {
        nID = nStyle = 0;
        cxWidth = 0;
        return;
    }
    nID = pPane->nID;
    nStyle = pPane->nStyle;
    cxWidth = pPane->cxText;
}

// A new width or a changed stretch bit moves the edges of the panes, so the layout is redone; any
// style change sends the text again, because the drawing type travels with it.
void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    AFX_STATUSPANE* pPane = GetPanePtr(nIndex);
    if (!pPane)
        return;
    BOOL bChanged = FALSE;
    pPane->nID = nID;
    if (pPane->cxText != cxWidth) {
        pPane->cxText = cxWidth;
        bChanged = TRUE;
    }
    if (pPane->nStyle != nStyle) {
        // The XOR leaves just the bits that differ, so this is true when stretch was switched on
        // or off, not when it is set in both.
        if ((pPane->nStyle ^ nStyle) & SBPS_STRETCH)
            bChanged = TRUE;
        pPane->nStyle = nStyle;
        pPane->nFlags |= SBPF_UPDATE;
        CString text = pPane->strText;
        SetPaneText(nIndex, text);
    }
    if (bChanged)
        UpdateAllPanes(TRUE, FALSE);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    AFX_STATUSPANE* pPane = GetPanePtr(nIndex);
    return pPane ? pPane->nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    AFX_STATUSPANE* pPane = GetPanePtr(nIndex);
    if (!pPane || pPane->nStyle == nStyle)
        return;
    BOOL bStretchChanged = ((pPane->nStyle ^ nStyle) & SBPS_STRETCH) != 0;
    pPane->nStyle = nStyle;
    // The text itself is unchanged, so without this mark SetPaneText would return before the new
    // drawing type reached the control.
    pPane->nFlags |= SBPF_UPDATE;
    if (bStretchChanged)
        UpdateAllPanes(TRUE, FALSE);
    CString text = pPane->strText;
    SetPaneText(nIndex, text);
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL bHorz) {
    // One line of the bar's font inside the control's own borders, and the bar's borders.
    HDC hDC = ::GetDC(NULL);
    HFONT hFont = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    if (!hFont)
        hFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ hOld = hFont ? ::SelectObject(hDC, hFont) : NULL;
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(hDC, &tm);
    if (hOld)
        ::SelectObject(hDC, hOld);
    ::ReleaseDC(NULL, hDC);
    // CalcInsideRect shrinks the empty rectangle by the bar's borders, so its height turns
    // negative and subtracting it adds them. With a text height of 13 and borders of 2 in total:
    // 13 + 2 + 6 + 2 = 23.
    CRect rect(0, 0, 0, 0);
    CalcInsideRect(rect, bHorz);
    CSize size;
    // Wider than a frame will be; the layout cuts it to the room there is.
    size.cx = 32767;
    size.cy = tm.tmHeight + 2 + 6 - rect.Height();
    return size;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_panes.size());
    // The count is taken once before the walk, so an update handler must not replace the pane
    // list.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_panes[state.m_nIndex].nID;
        if (state.m_nID == 0)
            continue;  // message panes are the frame's
        // The bar's own update handlers first, then the frame's chain (never auto-disabled).
        if (CWnd::OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, NULL))
            continue;
        state.DoUpdate(pTarget, FALSE);
    }
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

void CStatusBar::OnBarStyleChange(DWORD, DWORD) {}

int CStatusBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    // Panes have no tips of their own; child controls might.
    return CControlBar::OnToolHitTest(point, pTI);
}

void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

// A new width changes what the stretching panes get, while the texts stay valid.
void CStatusBar::OnSize(UINT nType, int cx, int cy) {
    CControlBar::OnSize(nType, cx, cy);
    UpdateAllPanes(TRUE, FALSE);
}

// Returns -1 when there is no message pane to take the text.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
    // The window text is the first message pane's.
    int nIndex = CommandToIndex(0);
    if (nIndex < 0)
        return -1;
    return SetPaneText(nIndex, reinterpret_cast<LPCTSTR>(lParam)) ? TRUE : FALSE;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
    int nIndex = CommandToIndex(0);
    CString text = nIndex >= 0 ? m_panes[static_cast<size_t>(nIndex)].strText : CString();
    int nMax = static_cast<int>(wParam);
    if (nMax <= 0 || !lParam)
        return 0;
    // Leaves room for the terminator: a text of 12 characters in a buffer of 10 is cut to 9, and 9
    // is returned.
    int n = std::min(text.GetLength(), nMax - 1);
    std::memcpy(reinterpret_cast<LPTSTR>(lParam), static_cast<LPCTSTR>(text), static_cast<size_t>(n));
    reinterpret_cast<LPTSTR>(lParam)[n] = '\0';
    return n;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) {
    int nIndex = CommandToIndex(0);
    return nIndex >= 0 ? m_panes[static_cast<size_t>(nIndex)].strText.GetLength() : 0;
}

LRESULT CStatusBar::OnSetFontMessage(WPARAM wParam, LPARAM lParam) {
    m_hFont = reinterpret_cast<HFONT>(wParam);
    // The control must take the font first, because TextWidth asks it for the current font when it
    // measures again.
    LRESULT r = Default();
    // Indicator widths follow the font.
    for (AFX_STATUSPANE& pane : m_panes)
        if (pane.nID != 0)
            pane.cxText = TextWidth(pane.strText);
    UpdateAllPanes(TRUE, FALSE);
    (void)lParam;
    return r;
}

BOOL CStatusBar::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }

// Painting goes to the native control through Default, not to the base class.
void CStatusBar::OnPaint() {
    // Texts that waited are handed over before the control paints.
    UpdateAllPanes(FALSE, TRUE);
    Default();
}
