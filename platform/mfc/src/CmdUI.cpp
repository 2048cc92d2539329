// Command-UI items: the base that hands menus and windows to the window half, the recording item,
// and the update walk over a target's chain.
#include "afxwin.h"

CCmdUI::CCmdUI()
    : m_nID(0),
      m_nIndex(0),
      m_pMenu(NULL),
      m_pSubMenu(NULL),
      m_pOther(NULL),
      m_bEnableChanged(FALSE),
      m_bContinueRouting(FALSE),
      m_nIndexMax(0),
      m_pParentMenu(NULL) {}

void CCmdUI::Enable(BOOL bOn) {
    if ((m_pMenu || m_pOther) && AfxGetWndHooks()->pfnCmdUIEnable)
        AfxGetWndHooks()->pfnCmdUIEnable(this, bOn);
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if ((m_pMenu || m_pOther) && AfxGetWndHooks()->pfnCmdUISetCheck)
        AfxGetWndHooks()->pfnCmdUISetCheck(this, nCheck);
}

void CCmdUI::SetRadio(BOOL bOn) {
    if ((m_pMenu || m_pOther) && AfxGetWndHooks()->pfnCmdUISetRadio)
        AfxGetWndHooks()->pfnCmdUISetRadio(this, bOn);
    else
        SetCheck(bOn ? 1 : 0);  // a check mark serves where there is no bullet
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    if ((m_pMenu || m_pOther) && AfxGetWndHooks()->pfnCmdUISetText)
        AfxGetWndHooks()->pfnCmdUISetText(this, lpszText);
}

void CCmdUI::ContinueRouting() { m_bContinueRouting = TRUE; }

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    // Separators and the system's own items have no command.
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF || !pTarget)
        return TRUE;
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, NULL);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        // No update handler decided: the item is usable exactly when a command handler exists.
        AFX_CMDHANDLERINFO info = {NULL, NULL};
        BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}

// ---- CStateCmdUI --------------------------------------------------------------------------------

CStateCmdUI::CStateCmdUI(UINT nID) { Reset(nID); }

void CStateCmdUI::Reset(UINT nID) {
    m_nID = nID;
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    m_bEnabled = TRUE;
    m_nCheck = 0;
    m_bCheckChanged = FALSE;
    m_bRadio = FALSE;
    m_bTextChanged = FALSE;
    m_strText.Empty();
}

void CStateCmdUI::Enable(BOOL bOn) {
    m_bEnabled = bOn ? TRUE : FALSE;
    m_bEnableChanged = TRUE;
}

void CStateCmdUI::SetCheck(int nCheck) {
    m_nCheck = nCheck;
    m_bCheckChanged = TRUE;
    m_bRadio = FALSE;
}

void CStateCmdUI::SetRadio(BOOL bOn) {
    m_nCheck = bOn ? 1 : 0;
    m_bCheckChanged = TRUE;
    m_bRadio = TRUE;
}

void CStateCmdUI::SetText(LPCTSTR lpszText) {
    m_strText = lpszText ? lpszText : "";
    m_bTextChanged = TRUE;
}
