// Dialogs of the framework: creation from templates, the modal run inside the dialog layer's
// modal loop, and the dialog's own handling of OK, Cancel, fonts and focus.
#include <vector>

#include "WndInternal.h"
#include "plat/Dialogs.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_MESSAGE(WM_SETFONT, HandleSetFont)
END_MESSAGE_MAP()

// ---- the modal run ------------------------------------------------------------------------------
// The dialog layer runs the loop; the framework's part comes in through a message filter hook
// (every message of the loop passes the thread's PreTranslateMessage first) and through the
// owner's WM_ENTERIDLE (the dialog gets WM_KICKIDLE while it wants idle time).

namespace {

struct ModalFrame {
    CWnd* pWnd;
    LONG lIdleCount;
    bool bIdle;
};

thread_local std::vector<ModalFrame> t_modalFrames;
thread_local HHOOK t_hMsgFilter = NULL;

LRESULT CALLBACK ModalMsgFilter(int code, WPARAM wParam, LPARAM lParam) {
    if (code == MSGF_DIALOGBOX && !t_modalFrames.empty()) {
        ModalFrame& frame = t_modalFrames.back();
        HWND hDlg = frame.pWnd->m_hWnd;
        // Only the framework's own innermost dialog: boxes it opens run their own way.
        if (hDlg && plat::dialogs::CurrentModalDialog() == hDlg) {
            MSG* pMsg = reinterpret_cast<MSG*>(lParam);
            AfxGetThreadState()->m_msgCur = *pMsg;
            if (plat::mfc::IsIdleMessageOnThread(pMsg)) {
                frame.bIdle = true;
                frame.lIdleCount = 0;
            }
            if (plat::mfc::PreTranslateOnThread(pMsg))
                return 1;
        }
    }
    return ::CallNextHookEx(t_hMsgFilter, code, wParam, lParam);
}

struct ModalScope {
    explicit ModalScope(CWnd* pWnd) {
        if (t_modalFrames.empty())
            t_hMsgFilter =
                ::SetWindowsHookExA(WH_MSGFILTER, &ModalMsgFilter, NULL, ::GetCurrentThreadId());
        t_modalFrames.push_back(ModalFrame{pWnd, 0, true});
    }
    ~ModalScope() {
        t_modalFrames.pop_back();
        if (t_modalFrames.empty() && t_hMsgFilter) {
            ::UnhookWindowsHookEx(t_hMsgFilter);
            t_hMsgFilter = NULL;
        }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

}  // namespace

namespace plat::mfc {

// The owner of a framework modal dialog hears that the loop is idle: the dialog gets its idle
// time as WM_KICKIDLE until it answers that it wants no more.
void KickIdleOnEnterIdle(WPARAM wParam, LPARAM lParam) {
    if (wParam != MSGF_DIALOGBOX)
        return;
    HWND hDlg = reinterpret_cast<HWND>(lParam);
    if (::GetWindowLongA(hDlg, GWL_STYLE) & DS_NOIDLEMSG)
        return;
    // The innermost frame of the dialog, found again after each kick (a kick may open another).
    const auto frameOf = [hDlg]() -> ModalFrame* {
        for (auto it = t_modalFrames.rbegin(); it != t_modalFrames.rend(); ++it)
            if (it->pWnd->m_hWnd == hDlg)
                return &*it;
        return nullptr;
    };
    // As the framework's own modal loop: kicks while the queue stays empty and the dialog wants
    // more, so idle work goes on without input.
    MSG msg;
    for (ModalFrame* frame = frameOf(); frame && frame->bIdle && ::IsWindow(hDlg) &&
                                        !::PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);
         frame = frameOf()) {
        LONG lCount = frame->lIdleCount++;
        const LRESULT more = ::SendMessageA(hDlg, WM_KICKIDLE, MSGF_DIALOGBOX, lCount);
        if (!more)
            if (ModalFrame* still = frameOf())
                still->bIdle = false;
    }
}

}  // namespace plat::mfc

namespace plat::mfc {

// Runs a framework dialog window modally in the dialog layer's loop; -1 when WM_QUIT ended it.
int RunFrameworkModal(CWnd* pWnd, plat::dialogs::DialogKind kind) {
    pWnd->m_nFlags |= WF_MODALLOOP;
    INT_PTR result;
    {
        ModalScope scope(pWnd);
        result = plat::dialogs::RunModalDialog(pWnd->m_hWnd, kind);
    }
    if (pWnd->m_nFlags & WF_CONTINUEMODAL) {
        // The framework's EndDialog was not called: the dialog layer ended the dialog itself
        // (nobody answered), or WM_QUIT came.
        MSG msg;
        bool quit = ::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
        pWnd->m_nModalResult = quit ? -1 : static_cast<int>(result);
    }
    pWnd->m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return pWnd->m_nModalResult;
}

}  // namespace plat::mfc

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        if (CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, pWnd))
            return pDlg->OnInitDialog();
        if (CPropertySheet* pSheet = DYNAMIC_DOWNCAST(CPropertySheet, pWnd))
            return pSheet->OnInitDialog();
        return TRUE;
    }
    return FALSE;
}

// ---- construction -------------------------------------------------------------------------------

CDialog::CDialog()
    : m_nIDHelp(0),
      m_lpszTemplateName(NULL),
      m_hDialogTemplate(NULL),
      m_lpDialogTemplate(NULL),
      m_lpDialogInit(NULL),
      m_pParentWnd(NULL),
      m_hWndTop(NULL) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
    m_pParentWnd = pParentWnd;
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
    m_pParentWnd = pParentWnd;
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog() {
    // A modeless dialog still open goes with its object.
    if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd,
                                void* lpDialogInit) {
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    m_lpDialogInit = lpDialogInit;
    return TRUE;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
    m_hDialogTemplate = hDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

// ---- modeless -----------------------------------------------------------------------------------

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
    HRSRC hResource = ::FindResourceA(hInst, lpszTemplateName, RT_DIALOG);
    if (!hResource)
        return FALSE;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    auto lpTemplate = static_cast<LPCDLGTEMPLATE>(::LockResource(hTemplate));
    if (!lpTemplate)
        return FALSE;
    if (!pParentWnd)
        pParentWnd = AfxGetMainWnd();
    BOOL bResult = CreateDlgIndirect(lpTemplate, pParentWnd, hInst);
    m_nFlags &= ~WF_CONTINUEMODAL;
    return bResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd,
                             void* lpDialogInit) {
    if (!lpDialogTemplate)
        return FALSE;
    if (!pParentWnd)
        pParentWnd = AfxGetMainWnd();
    m_lpDialogInit = lpDialogInit;
    BOOL bResult = CreateDlgIndirect(lpDialogTemplate, pParentWnd, NULL);
    m_nFlags &= ~WF_CONTINUEMODAL;
    return bResult;
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd) {
    return CreateIndirect(static_cast<LPCDLGTEMPLATE>(::LockResource(hDialogTemplate)),
                          pParentWnd);
}

// ---- modal --------------------------------------------------------------------------------------

HWND CDialog::PreModal() {
    // The owner: the top-level window above the parent (or the main window's last popup); the
    // top window above that is disabled as well while the dialog runs.
    return CWnd::GetSafeOwner(m_pParentWnd, &m_hWndTop)->GetSafeHwnd();
}

void CDialog::PostModal() {
    Detach();
    if (m_hWndTop && ::IsWindow(m_hWndTop))
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = NULL;
}

int CDialog::RunModalDialog() {
    return plat::mfc::RunFrameworkModal(this, plat::dialogs::DialogKind::Dialog);
}

int CDialog::DoModal() {
    LPCDLGTEMPLATE lpDialogTemplate = m_lpDialogTemplate;
    HGLOBAL hDialogTemplate = m_hDialogTemplate;
    HINSTANCE hInst = AfxGetResourceHandle();
    if (m_lpszTemplateName) {
        hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
        HRSRC hResource = ::FindResourceA(hInst, m_lpszTemplateName, RT_DIALOG);
        hDialogTemplate = hResource ? ::LoadResource(hInst, hResource) : NULL;
    }
    if (hDialogTemplate)
        lpDialogTemplate = static_cast<LPCDLGTEMPLATE>(::LockResource(hDialogTemplate));
    if (!lpDialogTemplate)
        return -1;

    HWND hWndParent = PreModal();
    BOOL bEnableParent = FALSE;
    if (hWndParent && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }
    try {
        if (CreateDlgIndirect(lpDialogTemplate, CWnd::FromHandle(hWndParent), hInst)) {
            // EndDialog during the initialisation leaves no loop to run.
            if (m_nFlags & WF_CONTINUEMODAL)
                RunModalDialog();
            if (m_hWnd)
                SetWindowPos(NULL, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE |
                                 SWP_NOZORDER);
        }
    } catch (CException* e) {
        e->Delete();
        m_nModalResult = -1;
    }
    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    if (hWndParent && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndParent);
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

// ---- behaviour ----------------------------------------------------------------------------------

BOOL CDialog::OnInitDialog() {
    // The initial strings of combo and list boxes, then the members into the controls.
    BOOL bDlgInit = m_lpDialogInit ? ExecuteDlgInit(m_lpDialogInit)
                                   : ExecuteDlgInit(m_lpszTemplateName);
    if (!bDlgInit) {
        EndDialog(-1);
        return FALSE;
    }
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    // A Help button shows only when the application offers help.
    if (CWnd* pHelpButton = GetDlgItem(ID_HELP))
        pHelpButton->ShowWindow(AfxHelpEnabled() ? SW_SHOW : SW_HIDE);
    return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;  // the failing field has the focus
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::PreInitDialog() {}

BOOL CDialog::CheckAutoCenter() {
    // A template that places the dialog itself (centred or at absolute coordinates) is obeyed.
    if (!m_hWnd)
        return TRUE;
    DWORD dwStyle = GetStyle();
    return !(dwStyle & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN));
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    PreInitDialog();
    return Default();
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
    OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
    return Default();
}

LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam) {
    if (lParam == 0 && m_nIDHelp != 0)
        lParam = 0x00020000 + m_nIDHelp;  // the help context of the dialog's resource
    if (lParam != 0) {
        WinHelp(static_cast<DWORD>(lParam));
        return TRUE;
    }
    return FALSE;
}

LRESULT CDialog::OnHelpHitTest(WPARAM, LPARAM) {
    return m_nIDHelp ? 0x00020000 + m_nIDHelp : 0;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Escape in a multi-line edit would be eaten by the edit: it cancels the dialog here (unless
    // Cancel is disabled).
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
        (::GetWindowLongA(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE) &&
        plat::mfc::IsClassName(pMsg->hwnd, "Edit")) {
        HWND hItem = ::GetDlgItem(m_hWnd, IDCANCEL);
        if (!hItem || ::IsWindowEnabled(hItem)) {
            SendMessage(WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
    }
    return PreTranslateInput(pMsg);
}

BOOL CDialog::PreTranslateInput(LPMSG lpMsg) {
    if ((lpMsg->message < WM_KEYFIRST || lpMsg->message > WM_KEYLAST) &&
        (lpMsg->message < WM_MOUSEFIRST || lpMsg->message > WM_MOUSELAST))
        return FALSE;
    return IsDialogMessage(lpMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands (not control notifications, not system commands) go on to the owner, then the
    // thread.
    if ((nCode != CN_COMMAND && static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI) ||
        nID < 0x8000 || nID >= 0xF000)
        return FALSE;
    CWnd* pOwner = GetParent();
    if (pOwner && pOwner != this && pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWinThread* pThread = AfxGetThread())
        if (pThread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return FALSE;
}

// ---- items --------------------------------------------------------------------------------------

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->GetSafeHwnd()), 1);
}

void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }

DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

void AFXAPI AfxSetWindowText(HWND hWndCtrl, LPCTSTR lpszNew) {
    if (!lpszNew)
        lpszNew = "";
    int nNewLen = lstrlenA(lpszNew);
    // Compare first: setting the same text would flicker and notify for nothing.
    int nLen = ::GetWindowTextLengthA(hWndCtrl);
    if (nLen == nNewLen) {
        CString old;
        ::GetWindowTextA(hWndCtrl, old.GetBufferSetLength(nLen), nLen + 1);
        old.ReleaseBuffer();
        if (old == lpszNew)
            return;
    }
    ::SetWindowTextA(hWndCtrl, lpszNew);
}

BOOL AFXAPI AfxHelpEnabled() {
    AFX_CMDHANDLERINFO info = {NULL, NULL};
    if (CWnd* pMainWnd = AfxGetMainWnd())
        return pMainWnd->OnCmdMsg(ID_HELP, CN_COMMAND, NULL, &info);
    if (CWinApp* pApp = AfxGetApp())
        return pApp->OnCmdMsg(ID_HELP, CN_COMMAND, NULL, &info);
    return FALSE;
}
