// A frame's control bars: the list of them, docking into the dock bars along its sides, floating in
// small frames, showing and hiding, and their places kept in the application's profile.
//
// Profile form (per bar, section "<name>-Bar<n>"): BarID, Visible, Floating, DockBarID (the dock
// bar it sits in), XPos and YPos (its place in the dock bar's client area, or on the screen when
// floating). Section "<name>-Summary": Bars (their number), ScreenCX and ScreenCY.
#include "FrameInternal.h"

namespace {

struct DockDef {
    UINT nID;
    DWORD dwStyle;
};

// The dock bars in the order they are made, which is the order of their layout.
const DockDef kDockDefs[] = {
    {AFX_IDW_DOCKBAR_TOP, CBRS_TOP},
    {AFX_IDW_DOCKBAR_BOTTOM, CBRS_BOTTOM},
    {AFX_IDW_DOCKBAR_LEFT, CBRS_LEFT},
    {AFX_IDW_DOCKBAR_RIGHT, CBRS_RIGHT},
};

}  // namespace

void CFrameWnd::AddControlBar(CControlBar* pBar) {
    if (!m_listControlBars.Find(pBar))
        m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
    if (POSITION pos = m_listControlBars.Find(pBar))
        m_listControlBars.RemoveAt(pos);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    if (nID == 0)
        return NULL;
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        auto* pBar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        if (pBar->m_hWnd && static_cast<UINT>(::GetDlgCtrlID(pBar->m_hWnd)) == nID)
            return pBar;
    }
    return NULL;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle |= dwDockStyle & CBRS_ALIGN_ANY;
    for (const DockDef& def : kDockDefs) {
        if (!(def.dwStyle & dwDockStyle & CBRS_ALIGN_ANY))
            continue;
        if (GetControlBar(def.nID))
            continue;
        auto* pDock = new CDockBar;
        pDock->m_bAutoDelete = TRUE;
        if (!pDock->Create(this,
                           WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CHILD | WS_VISIBLE | def.dwStyle,
                           def.nID)) {
            delete pDock;  // no dock bar on that side: bars dock on the others
        }
    }
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
    CDockBar* pDockBar =
        nDockBarID == 0 ? NULL : DYNAMIC_DOWNCAST(CDockBar, GetControlBar(nDockBarID));
    DockControlBar(pBar, pDockBar, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
    if (!pBar)
        return;
    if (!pDockBar) {
        // The dock bar of the bar's own side.
        for (const DockDef& def : kDockDefs) {
            if ((def.dwStyle & CBRS_ALIGN_ANY) == (pBar->m_dwStyle & CBRS_ALIGN_ANY)) {
                pDockBar = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(def.nID));
                break;
            }
        }
    }
    if (!pDockBar)
        return;  // EnableDocking was not called for that side
    if (!pBar->m_bDockingEnabled)
        pBar->EnableDocking(CBRS_ALIGN_ANY);
    if (!pBar->m_hWndOwner)
        pBar->m_hWndOwner = m_hWnd;
    // A floating bar's dock bar lives in its mini frame: that frame goes when it empties.
    pDockBar->DockControlBar(pBar, lpRect);
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
    if (!pBar)
        return;
    // Already floating alone: the mini frame moves.
    if (pBar->m_pDockBar && pBar->m_pDockBar->m_bFloating &&
        pBar->m_pDockBar->GetDockedCount() == 1) {
        if (CFrameWnd* pMiniFrame = pBar->m_pDockBar->GetParentFrame()) {
            pMiniFrame->SetWindowPos(NULL, point.x, point.y, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
    }
    if (!pBar->m_hWndOwner)
        pBar->m_hWndOwner = m_hWnd;
    CMiniDockFrameWnd* pDockFrame =
        plat::mfc::CreateFloatingFrame(this, (dwStyle & CBRS_ALIGN_ANY) | CBRS_BORDER_ANY);
    if (!pDockFrame)
        return;
    pDockFrame->SetWindowPos(NULL, point.x, point.y, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pDockFrame->m_wndDockBar.DockControlBar(pBar);
    pDockFrame->RecalcLayout(TRUE);
    if ((GetStyle() & WS_VISIBLE) && (pBar->GetStyle() & WS_VISIBLE))
        pDockFrame->ShowWindow(SW_SHOWNA);
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    if (!pBar)
        return;
    if (bDelay) {
        pBar->DelayShow(bShow);
        DelayRecalcLayout();
    } else {
        pBar->SetWindowPos(NULL, 0, 0, 0, 0,
                           SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE |
                               (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        pBar->DelayShow(bShow);  // nothing pending any more
        // A floating bar shows and hides with its mini frame.
        if (pBar->IsFloating()) {
            if (CFrameWnd* pMiniFrame = pBar->m_pDockBar->GetParentFrame()) {
                pMiniFrame->RecalcLayout();
                if (bShow)
                    pMiniFrame->ShowWindow(SW_SHOWNA);
                else if (pBar->m_pDockBar->GetDockedVisibleCount() == 0)
                    pMiniFrame->ShowWindow(SW_HIDE);
            }
        } else {
            RecalcLayout();
        }
    }
}

// ---- the bars' places in the profile -------------------------------------------------------------

void CFrameWnd::SaveBarState(LPCTSTR lpszProfileName) const {
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !lpszProfileName)
        return;
    CString name(lpszProfileName);
    int nBar = 0;
    POSITION pos = m_listControlBars.GetHeadPosition();
    while (pos) {
        auto* pBar = static_cast<CControlBar*>(const_cast<CPtrList&>(m_listControlBars).GetNext(pos));
        if (!pBar->m_hWnd || pBar->IsDockBar())
            continue;
        CString section;
        section.Format("%s-Bar%d", static_cast<LPCTSTR>(name), nBar++);
        pApp->WriteProfileString(section, NULL, NULL);  // a clean section
        pApp->WriteProfileInt(section, "BarID", ::GetDlgCtrlID(pBar->m_hWnd));
        pApp->WriteProfileInt(section, "Visible", pBar->IsVisible() ? 1 : 0);
        BOOL bFloating = pBar->IsFloating();
        pApp->WriteProfileInt(section, "Floating", bFloating ? 1 : 0);
        CRect rect;
        if (bFloating) {
            pBar->m_pDockBar->GetParentFrame()->GetWindowRect(&rect);
        } else {
            pBar->GetWindowRect(&rect);
            if (pBar->m_pDockBar)
                pBar->m_pDockBar->ScreenToClient(&rect);
        }
        pApp->WriteProfileInt(section, "DockBarID",
                              pBar->m_pDockBar ? ::GetDlgCtrlID(pBar->m_pDockBar->m_hWnd) : 0);
        pApp->WriteProfileInt(section, "XPos", rect.left);
        pApp->WriteProfileInt(section, "YPos", rect.top);
        pApp->WriteProfileInt(section, "Horz", (pBar->m_dwStyle & CBRS_ORIENT_HORZ) ? 1 : 0);
    }
    CString summary;
    summary.Format("%s-Summary", static_cast<LPCTSTR>(name));
    pApp->WriteProfileInt(summary, "Bars", nBar);
    pApp->WriteProfileInt(summary, "ScreenCX", ::GetSystemMetrics(SM_CXSCREEN));
    pApp->WriteProfileInt(summary, "ScreenCY", ::GetSystemMetrics(SM_CYSCREEN));
}

void CFrameWnd::LoadBarState(LPCTSTR lpszProfileName) {
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !lpszProfileName)
        return;
    CString name(lpszProfileName);
    CString summary;
    summary.Format("%s-Summary", static_cast<LPCTSTR>(name));
    int nBars = static_cast<int>(pApp->GetProfileInt(summary, "Bars", 0));
    for (int i = 0; i < nBars; ++i) {
        CString section;
        section.Format("%s-Bar%d", static_cast<LPCTSTR>(name), i);
        UINT nID = pApp->GetProfileInt(section, "BarID", 0);
        CControlBar* pBar = GetControlBar(nID);
        if (!pBar || pBar->IsDockBar())
            continue;  // bars that no longer exist are skipped
        BOOL bVisible = pApp->GetProfileInt(section, "Visible", 1) != 0;
        BOOL bFloating = pApp->GetProfileInt(section, "Floating", 0) != 0;
        int x = static_cast<int>(pApp->GetProfileInt(section, "XPos", 0));
        int y = static_cast<int>(pApp->GetProfileInt(section, "YPos", 0));
        UINT nDockBarID = pApp->GetProfileInt(section, "DockBarID", 0);
        if (bFloating) {
            DWORD dwAlign = pApp->GetProfileInt(section, "Horz", 1) ? CBRS_ALIGN_TOP
                                                                     : CBRS_ALIGN_LEFT;
            FloatControlBar(pBar, CPoint(x, y), dwAlign);
        } else if (auto* pDockBar = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(nDockBarID))) {
            CRect rectBar;
            pBar->GetWindowRect(&rectBar);
            CRect rect(CPoint(x, y), rectBar.Size());
            pDockBar->ClientToScreen(&rect);
            DockControlBar(pBar, pDockBar, &rect);
        }
        ShowControlBar(pBar, bVisible, FALSE);
    }
    RecalcLayout();
}
