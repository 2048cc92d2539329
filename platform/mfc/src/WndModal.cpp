// Pre-translation of messages, the framework's modal loop, data exchange and command-UI updates
// of a window's controls.
#include "WndInternal.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/User.h"

// ---- pre-translation ----------------------------------------------------------------------------

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
    // Windows with tool tips watch the mouse on their way.
    if (m_nFlags & (WF_TOOLTIPS | WF_TRACKINGTOOLTIPS))
        FilterToolTipMessage(pMsg);
    return FALSE;
}

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd)) {
            if (pWnd->PreTranslateMessage(pMsg))
                return TRUE;
        }
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

namespace {

// Messages of the thread itself go to the thread object's map (ON_THREAD_MESSAGE).
BOOL DispatchThreadMessage(CWinThread* pThread, MSG* pMsg) {
    for (const AFX_MSGMAP* pMap = plat::mfc::MessageMapOf(pThread); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : NULL) {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nSig != AfxSig_end; ++e) {
            bool match = e->nMessage == 0xC000
                             ? pMsg->message >= 0xC000 &&
                                   *reinterpret_cast<const UINT*>(e->nSig) == pMsg->message
                             : e->nMessage == pMsg->message && e->nSig == AfxSig_vwl;
            if (match && pMsg->message != WM_COMMAND && pMsg->message != WM_NOTIFY) {
                (pThread->*AfxMsgCast<void (CWinThread::*)(WPARAM, LPARAM)>(e->pfn))(pMsg->wParam,
                                                                                   pMsg->lParam);
                return TRUE;
            }
        }
    }
    return FALSE;
}

}  // namespace

BOOL AFXAPI AfxInternalPreTranslateMessage(MSG* pMsg) {
    CWinThread* pThread = AfxGetThread();
    if (!pMsg->hwnd && pThread && DispatchThreadMessage(pThread, pMsg))
        return TRUE;
    CWnd* pMainWnd = AfxGetMainWnd();
    HWND hMainWnd = pMainWnd ? pMainWnd->m_hWnd : NULL;
    if (CWnd::WalkPreTranslateTree(hMainWnd, pMsg))
        return TRUE;
    // A window outside the main window (a modeless dialog) still gets the main window's
    // accelerators.
    if (hMainWnd && pMsg->hwnd) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        if (pWnd->GetTopLevelParent() != pMainWnd)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

namespace plat::mfc {

// The thread's PreTranslateMessage, or the framework's walk when there is no thread object.
BOOL PreTranslateOnThread(MSG* pMsg) {
    if (CWinThread* pThread = AfxGetThread())
        return pThread->PreTranslateMessage(pMsg);
    return AfxInternalPreTranslateMessage(pMsg);
}

BOOL IsIdleMessageOnThread(MSG* pMsg) {
    if (CWinThread* pThread = AfxGetThread())
        return pThread->IsIdleMessage(pMsg);
    return AfxInternalIsIdleMessage(pMsg);
}

Unanswered UnansweredAction() {
    switch (plat::dialogs::UnansweredPolicy()) {
    case plat::dialogs::Unanswered::Wait:
        return Unanswered::Wait;
    case plat::dialogs::Unanswered::Cancel:
        return Unanswered::Cancel;
    case plat::dialogs::Unanswered::DefaultButton:
        return Unanswered::DefaultButton;
    default:
        return plat::display::IsPresenting() ? Unanswered::Wait : Unanswered::DefaultButton;
    }
}

}  // namespace plat::mfc

// Mouse moves that did not move and paint messages do not end idle time.
BOOL AFXAPI AfxInternalIsIdleMessage(MSG* pMsg) {
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        if (pState->m_ptCursorLast.x == pMsg->pt.x && pState->m_ptCursorLast.y == pMsg->pt.y &&
            pMsg->message == pState->m_nMsgLast)
            return FALSE;
        pState->m_ptCursorLast = pMsg->pt;
        pState->m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;  // nor the caret's timer
}

// ---- the modal loop -----------------------------------------------------------------------------

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        // Wakes the loop should it be waiting.
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    }
}

int CWnd::RunModalLoop(DWORD dwFlags) {
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    BOOL bShowIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND hWndParent = ::GetParent(m_hWnd);
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    HWND hWnd = m_hWnd;
    bool bPressed = false;  // the unanswered policy pressed its button already
    MSG msg;

    while (ContinueModal()) {
        // Idle work while nothing is queued: the parent hears WM_ENTERIDLE once, the window
        // WM_KICKIDLE until it wants no more.
        while (bIdle && !::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
            if (bShowIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                bShowIdle = FALSE;
            }
            if (!(dwFlags & MLF_NOIDLEMSG) && hWndParent && lIdleCount == 0)
                ::SendMessageA(hWndParent, WM_ENTERIDLE, MSGF_DIALOGBOX,
                               reinterpret_cast<LPARAM>(hWnd));
            if ((dwFlags & MLF_NOKICKIDLE) ||
                !::SendMessageA(hWnd, WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++))
                bIdle = FALSE;
            if (!ContinueModal() || !::IsWindow(hWnd))
                break;
        }
        if (!ContinueModal() || !::IsWindow(hWnd))
            break;

        if (!::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            // Out of input: a test may answer now; otherwise wait, or end as nobody will answer.
            plat::user::CallModalIdleHook(plat::user::ModalKind::Dialog, hWnd);
            if (!ContinueModal())
                break;
            if (::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE))
                continue;
            plat::mfc::Unanswered action = plat::mfc::UnansweredAction();
            if (action == plat::mfc::Unanswered::Wait) {
                ::WaitMessage();
                continue;
            }
            if (!bPressed && ::IsWindow(hWnd)) {
                // As a user would: Enter (or Escape, by the policy), through the window.
                bPressed = true;
                int nID = IDCANCEL;
                if (action == plat::mfc::Unanswered::DefaultButton) {
                    LRESULT def = ::SendMessageA(hWnd, DM_GETDEFID, 0, 0);
                    nID = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                }
                ::PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(hWnd, nID)));
                continue;
            }
            // The pressed button did not end it either.
            EndModalLoop(IDCANCEL);
            break;
        }
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
            return -1;
        }
        AfxGetThreadState()->m_msgCur = msg;
        if (!plat::mfc::PreTranslateOnThread(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (bShowIdle && (msg.message == 0x118 || msg.message == WM_SYSKEYDOWN)) {
            ShowWindow(SW_SHOWNORMAL);
            UpdateWindow();
            bShowIdle = FALSE;
        }
        if (plat::mfc::IsIdleMessageOnThread(&msg)) {
            bIdle = TRUE;
            lIdleCount = 0;
        }
    }
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

// ---- data exchange ------------------------------------------------------------------------------

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    // Controls that change during the exchange must not send their notifications through.
    _AFX_THREAD_STATE* pState = AfxGetThreadState();
    HWND hWndOldLockout = pState->m_hLockoutNotifyWindow;
    pState->m_hLockoutNotifyWindow = m_hWnd;
    BOOL bOK = FALSE;
    try {
        DoDataExchange(&dx);
        bOK = TRUE;
    } catch (CUserException* e) {
        // Validation failed: the user has been told already.
        e->Delete();
    } catch (CException* e) {
        e->ReportError(MB_ICONEXCLAMATION, AFX_IDP_INTERNAL_FAILURE);
        e->Delete();
    }
    pState->m_hLockoutNotifyWindow = hWndOldLockout;
    return bOK;
}

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName) {
    if (!lpszResourceName)
        return TRUE;
    const LPCSTR rtDlgInit = MAKEINTRESOURCE(240);
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, rtDlgInit);
    HRSRC hResource = ::FindResourceA(hInst, lpszResourceName, rtDlgInit);
    if (!hResource)
        return TRUE;  // no initial strings
    HGLOBAL hData = ::LoadResource(hInst, hResource);
    LPVOID lpResource = ::LockResource(hData);
    return lpResource ? ExecuteDlgInit(lpResource) : FALSE;
}

BOOL CWnd::ExecuteDlgInit(LPVOID lpResource) {
    // Records: control id (WORD), message (WORD), length (DWORD), data; a zero id ends them.
    // The messages are the 16-bit list and combo "add string" numbers.
    const BYTE* p = static_cast<const BYTE*>(lpResource);
    if (!p)
        return TRUE;
    BOOL bSuccess = TRUE;
    for (;;) {
        WORD nIDC, nMsg;
        DWORD dwLen;
        std::memcpy(&nIDC, p, 2);
        if (nIDC == 0)
            break;
        std::memcpy(&nMsg, p + 2, 2);
        std::memcpy(&dwLen, p + 4, 4);
        p += 8;
        UINT message = nMsg == 0x0401 ? LB_ADDSTRING : nMsg == 0x0403 ? CB_ADDSTRING : nMsg;
        if (message == LB_ADDSTRING || message == CB_ADDSTRING) {
            if (::SendDlgItemMessageA(m_hWnd, nIDC, message, 0, reinterpret_cast<LPARAM>(p)) < 0)
                bSuccess = FALSE;
        }
        p += dwLen;
    }
    return bSuccess;
}

// ---- command UI of the controls -----------------------------------------------------------------

__attribute__((no_sanitize("vptr"))) void CWnd::UpdateDialogControls(CCmdTarget* pTarget,
                                                                      BOOL bDisableIfNoHndler) {
    CCmdUI state;
    CWnd wndTemp;  // stands for each control during its update
    for (HWND hWndChild = ::GetTopWindow(m_hWnd); hWndChild;
         hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
        wndTemp.m_hWnd = hWndChild;
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(hWndChild));
        state.m_pOther = &wndTemp;

        // A control's own update handler (ON_UPDATE_COMMAND_UI_REFLECT) comes first.
        if (CWnd* pWnd = CWnd::FromHandlePermanent(hWndChild)) {
            if (pWnd->CCmdTarget::OnCmdMsg(0, MAKELONG(0xffff, WM_COMMAND + WM_REFLECT_BASE),
                                           &state, NULL))
                continue;
        }
        // Then this window's own handlers.
        if (CCmdTarget::OnCmdMsg(state.m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state,
                                 NULL))
            continue;
        // Only push buttons (not check boxes, radio buttons or group boxes that work by
        // themselves) are disabled for want of a handler.
        BOOL bDisableTemp = bDisableIfNoHndler;
        if (bDisableTemp) {
            if ((::SendMessageA(hWndChild, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) == 0) {
                bDisableTemp = FALSE;
            } else {
                UINT nStyle = static_cast<UINT>(wndTemp.GetStyle() & 0x0F);
                if (nStyle == static_cast<UINT>(BS_AUTOCHECKBOX) ||
                    nStyle == static_cast<UINT>(BS_AUTO3STATE) ||
                    nStyle == static_cast<UINT>(BS_GROUPBOX) ||
                    nStyle == static_cast<UINT>(BS_AUTORADIOBUTTON))
                    bDisableTemp = FALSE;
            }
        }
        state.DoUpdate(pTarget, bDisableTemp);
    }
    wndTemp.m_hWnd = NULL;
}
