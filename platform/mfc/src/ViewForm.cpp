// CFormView: a dialog template as a view. The template's controls are the view's children; the
// view scrolls over the template's size; the dialog keys work; the focus comes back to the control
// that had it when the frame is activated again.
#include "FrameInternal.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFormView::CFormView(LPCTSTR lpszTemplateName)
    : m_lpszTemplateName(lpszTemplateName), m_nIDHelp(0), m_pCreateContext(NULL),
      m_hWndFocus(NULL) {
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(lpszTemplateName));
}

CFormView::CFormView(UINT nIDTemplate) : CFormView(MAKEINTRESOURCE(nIDTemplate)) {}

CFormView::~CFormView() = default;

BOOL CFormView::Create(LPCTSTR, LPCTSTR, DWORD dwRequestedStyle, const RECT& rect,
                       CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    // The context cannot travel through the dialog's creation: kept until WM_CREATE.
    m_pCreateContext = pContext;
    CREATESTRUCT cs = {};
    if (dwRequestedStyle == 0)
        dwRequestedStyle = AFX_WS_DEFAULT_VIEW;
    cs.style = dwRequestedStyle;
    if (!PreCreateWindow(cs))
        return FALSE;
    if (!CreateDlg(m_lpszTemplateName, pParentWnd))
        return FALSE;
    m_nFlags &= ~WF_CONTINUEMODAL;  // a view is no modal loop
    m_pCreateContext = NULL;
    // The template's style, with the border the view asked for.
    ModifyStyle(WS_BORDER | WS_CAPTION, cs.style & (WS_BORDER | WS_CAPTION));
    ModifyStyleEx(WS_EX_CLIENTEDGE, cs.dwExStyle & WS_EX_CLIENTEDGE);
    SetDlgCtrlID(static_cast<int>(nID));
    // The template's size is the drawing to scroll over.
    CRect rectTemplate;
    GetWindowRect(&rectTemplate);
    SetScrollSizes(MM_TEXT, rectTemplate.Size());
    if (!ExecuteDlgInit(m_lpszTemplateName))
        return FALSE;
    SetWindowPos(NULL, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    if (dwRequestedStyle & WS_VISIBLE)
        ShowWindow(SW_NORMAL);
    return TRUE;
}

int CFormView::OnCreate(LPCREATESTRUCT lpcs) {
    // The dialog's creation parameter is not the frame's context.
    LPVOID lpOld = lpcs->lpCreateParams;
    lpcs->lpCreateParams = m_pCreateContext;
    int nResult = CScrollView::OnCreate(lpcs);
    lpcs->lpCreateParams = lpOld;
    return nResult;
}

void CFormView::OnInitialUpdate() {
    // The members go into the controls.
    if (!UpdateData(FALSE))
        return;
    CScrollView::OnInitialUpdate();
}

void CFormView::OnDraw(CDC*) {}

BOOL CFormView::PreTranslateMessage(MSG* pMsg) {
    if (CScrollView::PreTranslateMessage(pMsg))
        return TRUE;
    // The frames' accelerators come before the dialog keys.
    CFrameWnd* pFrameWnd = GetParentFrame();
    while (pFrameWnd) {
        if (pFrameWnd->PreTranslateMessage(pMsg))
            return TRUE;
        pFrameWnd = pFrameWnd->GetParentFrame();
    }
    if ((pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        return ::IsDialogMessageA(m_hWnd, pMsg);
    return FALSE;
}

BOOL CFormView::SaveFocusControl() {
    HWND hWndFocus = ::GetFocus();
    if (hWndFocus && ::IsChild(m_hWnd, hWndFocus)) {
        m_hWndFocus = hWndFocus;
        return TRUE;
    }
    return FALSE;
}

void CFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    if (SaveFocusControl())
        return;  // the focus is already inside
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CFormView::OnActivateFrame(UINT nState, CFrameWnd*) {
    if (nState == WA_INACTIVE)
        SaveFocusControl();
}

void CFormView::OnSetFocus(CWnd*) {
    // Back to the control that had the focus, else the first tab stop.
    if (!::IsWindow(m_hWndFocus) || !::IsChild(m_hWnd, m_hWndFocus)) {
        m_hWndFocus = NULL;
        HWND hWndFirst = ::GetNextDlgTabItem(m_hWnd, NULL, FALSE);
        if (hWndFirst && hWndFirst != m_hWnd)
            m_hWndFocus = hWndFirst;
    }
    if (m_hWndFocus)
        ::SetFocus(m_hWndFocus);
    else
        Default();
}
