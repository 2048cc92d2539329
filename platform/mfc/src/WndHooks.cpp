// What the window half plugs into the framework core: command-UI items on controls and menus,
// the threads' default pre-translation and idle test, the wait cursor and message boxes.
#include "WndInternal.h"

namespace {

void CmdUIEnable(CCmdUI* pCmdUI, BOOL bOn) {
    if (pCmdUI->m_pMenu) {
        plat::mfc::MenuCmdUIEnable(pCmdUI, bOn);
        return;
    }
    CWnd* pWnd = pCmdUI->m_pOther;
    if (!pWnd || !pWnd->GetSafeHwnd())
        return;
    // A control losing its enable while it has the focus hands the focus on first.
    if (!bOn && ::GetFocus() == pWnd->m_hWnd) {
        if (HWND hParent = ::GetParent(pWnd->m_hWnd))
            ::SendMessageA(hParent, WM_NEXTDLGCTL, 0, FALSE);
    }
    pWnd->EnableWindow(bOn);
}

void CmdUISetCheck(CCmdUI* pCmdUI, int nCheck) {
    if (pCmdUI->m_pMenu) {
        plat::mfc::MenuCmdUISetCheck(pCmdUI, nCheck);
        return;
    }
    CWnd* pWnd = pCmdUI->m_pOther;
    if (!pWnd || !pWnd->GetSafeHwnd())
        return;
    // Only buttons have a check.
    if (pWnd->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON)
        pWnd->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

void CmdUISetRadio(CCmdUI* pCmdUI, BOOL bOn) {
    if (pCmdUI->m_pMenu) {
        plat::mfc::MenuCmdUISetRadio(pCmdUI, bOn);
        return;
    }
    CmdUISetCheck(pCmdUI, bOn ? 1 : 0);
}

void CmdUISetText(CCmdUI* pCmdUI, LPCTSTR lpszText) {
    if (pCmdUI->m_pMenu) {
        plat::mfc::MenuCmdUISetText(pCmdUI, lpszText);
        return;
    }
    CWnd* pWnd = pCmdUI->m_pOther;
    if (!pWnd || !pWnd->GetSafeHwnd())
        return;
    // Unchanged text is not set again (no flicker).
    CString current;
    pWnd->GetWindowText(current);
    if (current != (lpszText ? lpszText : ""))
        pWnd->SetWindowText(lpszText);
}

BOOL PreTranslateHook(CWinThread*, tagMSG* pMsg) { return AfxInternalPreTranslateMessage(pMsg); }

BOOL IsIdleMessageHook(CWinThread*, tagMSG* pMsg) { return AfxInternalIsIdleMessage(pMsg); }

void WaitCursorHook(int nCode) {
    CWinApp* pApp = AfxGetApp();
    HCURSOR hcurWait = ::LoadCursorA(NULL, IDC_WAIT);
    if (nCode > 0) {
        HCURSOR hcurPrev = ::SetCursor(hcurWait);
        if (pApp && pApp->m_nWaitCursorCount == 1)
            pApp->m_hcurWaitCursorRestore = hcurPrev;
    } else if (nCode < 0) {
        if (!pApp || pApp->m_nWaitCursorCount == 0) {
            HCURSOR hcur = pApp ? pApp->m_hcurWaitCursorRestore : NULL;
            ::SetCursor(hcur ? hcur : ::LoadCursorA(NULL, IDC_ARROW));
        }
    } else if (pApp && pApp->m_nWaitCursorCount > 0) {
        ::SetCursor(hcurWait);
    }
}

// The framework's message box: the window layer's box, owned by the program's active window and
// captioned with the application's name; a box without an icon gets the exclamation mark.
int WndMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        default:
            break;
        }
    }
    HWND hWndTop = NULL;
    HWND hWndOwner = CWnd::GetSafeOwner(NULL, &hWndTop)->GetSafeHwnd();
    LPCTSTR lpszCaption = AfxGetAppName();
    int nResult = ::MessageBoxA(hWndOwner, lpszText, lpszCaption ? lpszCaption : "", nType);
    if (hWndTop)
        ::EnableWindow(hWndTop, TRUE);
    return nResult;
}

struct InstallAtLoad {
    InstallAtLoad() {
        AfxInstallWndHooks();
        AfxSetMessageBoxHandler(&WndMessageBox);
    }
} g_installAtLoad;

}  // namespace

void AFXAPI AfxInstallWndHooks() {
    const AFX_WND_HOOKS* pCurrent = AfxGetWndHooks();
    if (pCurrent->pfnCmdUIEnable && pCurrent->pfnPreTranslateMessage &&
        pCurrent->pfnIsIdleMessage && pCurrent->pfnWaitCursor)
        return;
    AFX_WND_HOOKS hooks = *pCurrent;
    if (!hooks.pfnCmdUIEnable) {
        hooks.pfnCmdUIEnable = &CmdUIEnable;
        hooks.pfnCmdUISetCheck = &CmdUISetCheck;
        hooks.pfnCmdUISetRadio = &CmdUISetRadio;
        hooks.pfnCmdUISetText = &CmdUISetText;
    }
    if (!hooks.pfnPreTranslateMessage)
        hooks.pfnPreTranslateMessage = &PreTranslateHook;
    if (!hooks.pfnIsIdleMessage)
        hooks.pfnIsIdleMessage = &IsIdleMessageHook;
    if (!hooks.pfnWaitCursor)
        hooks.pfnWaitCursor = &WaitCursorHook;
    AfxSetWndHooks(&hooks);
}
