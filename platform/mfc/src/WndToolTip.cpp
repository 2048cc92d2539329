// Tool tips of framework windows: one tool-tip control per thread, fed from the mouse messages
// that pass through PreTranslateMessage, with the tools OnToolHitTest finds.
#include <cstdlib>
#include <cstring>

#include "WndInternal.h"

namespace {

bool IsMouseRelay(UINT message) {
    return message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE || message == WM_LBUTTONUP ||
           message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

bool IsCancelling(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool IsKey(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// The nearest window from the message's window up that shows tool tips.
CWnd* WindowWithTips(HWND hWnd) {
    for (; hWnd; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (pWnd && (pWnd->m_nFlags & (WF_TOOLTIPS | WF_TRACKINGTOOLTIPS)))
            return pWnd;
    }
    return NULL;
}

BOOL IsTopParentActive(const CWnd* pWnd) {
    CWnd* pTop = pWnd->GetTopLevelParent();
    HWND hForeground = ::GetForegroundWindow();
    HWND hActive = ::GetActiveWindow();
    HWND hTop = pTop->GetSafeHwnd();
    HWND hPopup = ::GetLastActivePopup(hTop);
    return hForeground == hTop || hForeground == hPopup || hActive == hTop || hActive == hPopup;
}

}  // namespace

namespace plat::mfc {

void RemoveToolsOf(CWnd* pWnd) {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    CToolTipCtrl* pToolTip = pState->m_pToolTip;
    if (!pToolTip || !::IsWindow(pToolTip->m_hWnd))
        return;
    TOOLINFO ti = {};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = pWnd->m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
    ::SendMessageA(pToolTip->m_hWnd, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    if (pState->m_pLastHit == pWnd) {
        if (pState->m_lastInfo.cbSize)
            ::SendMessageA(pToolTip->m_hWnd, TTM_DELTOOLA, 0,
                           reinterpret_cast<LPARAM>(&pState->m_lastInfo));
        pState->m_pLastHit = NULL;
        pState->m_nLastHit = -1;
        std::memset(&pState->m_lastInfo, 0, sizeof pState->m_lastInfo);
    }
}

}  // namespace plat::mfc

BOOL CWnd::EnableToolTips(BOOL bEnable) {
    BOOL bOld = (m_nFlags & WF_TOOLTIPS) != 0;
    if (bEnable) {
        m_nFlags |= WF_TOOLTIPS;
    } else {
        if (bOld) {
            CancelToolTips();
            plat::mfc::RemoveToolsOf(this);
        }
        m_nFlags &= ~WF_TOOLTIPS;
    }
    return bOld;
}

int CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
    // The child under the point, disabled and hidden ones too (WindowFromPoint skips those).
    HWND hWndChild = ::ChildWindowFromPointEx(m_hWnd, point, CWP_ALL);
    if (!hWndChild || hWndChild == m_hWnd)
        return -1;
    int nHit = ::GetDlgCtrlID(hWndChild);
    if (pTI && pTI->cbSize >= TTTOOLINFO_V1_SIZE) {
        pTI->hwnd = m_hWnd;
        pTI->uId = reinterpret_cast<UINT_PTR>(hWndChild);
        pTI->uFlags |= TTF_IDISHWND;
        pTI->lpszText = LPSTR_TEXTCALLBACK;
        // Tips of controls that are not buttons sit under them and stay while they are pressed.
        if (!(::SendMessageA(hWndChild, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON))
            pTI->uFlags |= TTF_NOTBUTTON | TTF_CENTERTIP;
    }
    return nHit;
}

void PASCAL CWnd::CancelToolTips(BOOL bKeys) {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    CToolTipCtrl* pToolTip = pState->m_pToolTip;
    if (pToolTip && ::IsWindow(pToolTip->m_hWnd)) {
        // Off and on again: the tip goes away and shows again on the next move.
        ::SendMessageA(pToolTip->m_hWnd, TTM_ACTIVATE, FALSE, 0);
        if (!bKeys)
            ::SendMessageA(pToolTip->m_hWnd, TTM_ACTIVATE, TRUE, 0);
    }
}

void CWnd::FilterToolTipMessage(MSG* pMsg) {
    UINT message = pMsg->message;
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    bool buttonsUp = ::GetKeyState(VK_LBUTTON) >= 0 && ::GetKeyState(VK_RBUTTON) >= 0 &&
                     ::GetKeyState(VK_MBUTTON) >= 0;
    if (IsMouseRelay(message) && buttonsUp) {
        // Only the nearest window with tips handles the mouse.
        if (WindowWithTips(pMsg->hwnd) != this)
            return;

        // The thread's tool-tip control, owned by this window's top-level window.
        CWnd* pOwner = GetParentOwner();
        CToolTipCtrl* pToolTip = pState->m_pToolTip;
        if (pToolTip && (!::IsWindow(pToolTip->m_hWnd) ||
                         ::GetWindow(pToolTip->m_hWnd, GW_OWNER) != pOwner->GetSafeHwnd())) {
            if (::IsWindow(pToolTip->m_hWnd))
                pToolTip->DestroyWindow();
            delete pToolTip;
            pState->m_pToolTip = pToolTip = NULL;
            pState->m_pLastHit = NULL;
            pState->m_nLastHit = -1;
            std::memset(&pState->m_lastInfo, 0, sizeof pState->m_lastInfo);
        }
        if (!pToolTip) {
            pToolTip = new CToolTipCtrl;
            if (!pToolTip->Create(pOwner, TTS_ALWAYSTIP)) {
                delete pToolTip;
                return;
            }
            ::SendMessageA(pToolTip->m_hWnd, TTM_ACTIVATE, FALSE, 0);
            pState->m_pToolTip = pToolTip;
            pState->m_nLastHit = -1;
        }

        // The window itself is a tool, so that the spaces between tools hide the tip.
        TOOLINFO ti = {};
        ti.cbSize = sizeof ti;
        ti.uFlags = TTF_IDISHWND;
        ti.hwnd = m_hWnd;
        ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        if (!::SendMessageA(pToolTip->m_hWnd, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti))) {
            ti.cbSize = sizeof ti;
            ti.uFlags = TTF_IDISHWND;
            ti.hwnd = m_hWnd;
            ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
            ti.lpszText = NULL;
            ::SendMessageA(pToolTip->m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        }

        CPoint point = pMsg->pt;
        ScreenToClient(&point);
        TOOLINFO tiHit = {};
        tiHit.cbSize = sizeof tiHit;
        int nHit = OnToolHitTest(point, &tiHit);

        CWnd* pHitWnd = nHit == -1 ? NULL : this;
        if (pState->m_nLastHit != nHit || pState->m_pLastHit != pHitWnd) {
            if (nHit != -1) {
                // The new tool; the tip shows when the window is active (or always, if asked).
                ti = tiHit;
                ti.uFlags &= ~(TTF_NOTBUTTON | TTF_ALWAYSTIP);
                ::SendMessageA(pToolTip->m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
                if ((tiHit.uFlags & TTF_ALWAYSTIP) || IsTopParentActive(this)) {
                    ::SendMessageA(pToolTip->m_hWnd, TTM_ACTIVATE, TRUE, 0);
                    ::SetWindowPos(pToolTip->m_hWnd, HWND_TOP, 0, 0, 0, 0,
                                   SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
                }
            } else {
                ::SendMessageA(pToolTip->m_hWnd, TTM_ACTIVATE, FALSE, 0);
            }
            // The move goes to the control before the old tool is taken away.
            ::SendMessageA(pToolTip->m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
            if (pState->m_lastInfo.cbSize)
                ::SendMessageA(pToolTip->m_hWnd, TTM_DELTOOLA, 0,
                               reinterpret_cast<LPARAM>(&pState->m_lastInfo));
            pState->m_pLastHit = pHitWnd;
            pState->m_nLastHit = nHit;
            pState->m_lastInfo = tiHit;
            pState->m_lastInfo.lpszText = NULL;  // the control keeps its own copy
        } else if (nHit != -1) {
            ::SendMessageA(pToolTip->m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
        }
        // A text the hit test made on the heap was copied by the control: it is freed here.
        if (tiHit.lpszText != LPSTR_TEXTCALLBACK && tiHit.hinst == NULL && tiHit.lpszText)
            std::free(tiHit.lpszText);
    } else if (m_nFlags & (WF_TOOLTIPS | WF_TRACKINGTOOLTIPS)) {
        // Presses and keys in this window take the tip away.
        if (WindowWithTips(pMsg->hwnd) != this)
            return;
        bool bKeys = IsKey(message) || (message >= WM_SYSKEYDOWN && message <= WM_SYSDEADCHAR);
        if (!(m_nFlags & WF_TRACKINGTOOLTIPS) && (bKeys || IsCancelling(message)))
            CancelToolTips(bKeys);
    }
}

BOOL CWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    if (pNMHDR->code != TTN_NEEDTEXTA)
        return FALSE;
    auto* pTTT = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
    UINT nID = static_cast<UINT>(pNMHDR->idFrom);
    if (pTTT->uFlags & TTF_IDISHWND)
        nID = static_cast<UINT>(static_cast<WORD>(::GetDlgCtrlID(reinterpret_cast<HWND>(pNMHDR->idFrom))));
    CString strTipText;
    if (nID != 0) {
        // A command string "prompt\ntip" gives its tip; a plain string is the tip itself.
        CString strFull = plat::mfc::LoadWndString(nID);
        int nNewLine = strFull.Find('\n');
        strTipText = nNewLine >= 0 ? strFull.Mid(nNewLine + 1) : strFull;
    }
    lstrcpynA(pTTT->szText, strTipText, sizeof pTTT->szText);
    pTTT->lpszText = pTTT->szText;
    if (pResult)
        *pResult = 0;
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
    return TRUE;
}
