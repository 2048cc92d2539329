/*
 * Runs the capture window as a thin shell around two panels, the camcorder and the disk meter.
 * Creating the window builds both panels, places them from the screen layout and leaves the window
 * hidden until ShowPanels. Menu commands pass through to the panels, and the update handlers
 * enable them by the camcorder's capture state. The window registers itself in a global that
 * GetCaptureWnd answers, null when there is none.
 */
#include "capture/CaptureWnd.h"

#include "capture/Camcorder.h"
#include "capture/Capturer.h"
#include "capture/DeleteCapturedFilesDlg.h"
#include "capture/Diskometer.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"

namespace {

CaptureWnd* g_pCaptureWnd = NULL;

// States in which a new capture may begin: idle, previewing, finished, at the start position.
BOOL IsIdleState(int state) { return state == 0 || state == 1 || state == 4 || state == 7; }

}  // namespace

BEGIN_MESSAGE_MAP(CaptureWnd, TDialog)
    ON_WM_ERASEBKGND()
    ON_COMMAND(CaptureWnd::idRecord, CaptureWnd::OnRecord)
    ON_COMMAND(CaptureWnd::idStopCapture, CaptureWnd::OnStopCapture)
    ON_COMMAND(CaptureWnd::idCaptureFile, CaptureWnd::OnCaptureFile)
    ON_COMMAND(CaptureWnd::idListDevices, CaptureWnd::OnListDevices)
    ON_COMMAND(CaptureWnd::idDeleteCaptured, CaptureWnd::OnDeleteCaptured)
    ON_UPDATE_COMMAND_UI(CaptureWnd::idRecord, CaptureWnd::OnUpdateIdle)
    ON_UPDATE_COMMAND_UI(CaptureWnd::idCaptureFile, CaptureWnd::OnUpdateIdle)
    ON_UPDATE_COMMAND_UI(CaptureWnd::idDeleteCaptured, CaptureWnd::OnUpdateIdle)
    ON_UPDATE_COMMAND_UI(CaptureWnd::idStopCapture, CaptureWnd::OnUpdateBusy)
END_MESSAGE_MAP()

CaptureWnd::CaptureWnd(CWnd* parent) : TDialog(IDD, parent) {
    // Set before Create, because OnInitDialog runs inside Create and builds the panels:
    // GetCaptureWnd already answers for code that runs there.
    g_pCaptureWnd = this;
    CWaitCursor wait;
    Create(IDD, parent);
}

CaptureWnd::~CaptureWnd() {
    // The panels go while this window still exists; the pointers are cleared because the command
    // handlers test them for null.
    delete m_pCamcorder;
    m_pCamcorder = nullptr;
    delete m_pDiskometer;
    m_pDiskometer = nullptr;
    if (g_pCaptureWnd == this)
        g_pCaptureWnd = NULL;
    if (GetSafeHwnd())
        DestroyWindow();
}

CaptureWnd* GetCaptureWnd() { return g_pCaptureWnd; }

BOOL CaptureWnd::OnInitDialog() {
    TDialog::OnInitDialog();
    SetWindowText("CaptureWnd");
    ScreenLayout* layout = GetScreenLayout();
    if (layout) {
        const RECT* r = layout->GetCaptureWndRect();
        SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Hidden to match m_bPanelsShown, which starts FALSE: a first ShowPanels(FALSE) returns early
    // and would leave a visible window on the screen.
    ShowWindow(SW_HIDE);
    m_pCamcorder = new Camcorder(this);
    m_pDiskometer = new Diskometer(this);
    if (layout) {
        const RECT* c = layout->GetCamcorderRect();
        m_pCamcorder->SetWindowPos(NULL, c->left, c->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        const RECT* d = layout->GetDiskometerRect();
        m_pDiskometer->SetWindowPos(NULL, d->left, d->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    m_pCamcorder->ShowWindow(SW_SHOW);
    m_pDiskometer->ShowWindow(SW_SHOW);
    return TRUE;
}

void CaptureWnd::ShowPanels(BOOL show) {
    if (show == m_bPanelsShown)
        return;
    // Set before the panels are activated, so a nested call with the same value returns at once.
    m_bPanelsShown = show;
    if (m_pDiskometer)
        m_pDiskometer->Activate(show);
    if (m_pCamcorder)
        m_pCamcorder->Activate(show);
    if (GetSafeHwnd())
        ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CaptureWnd::OnRecord() {
    if (m_pCamcorder)
        m_pCamcorder->OnRecord();
}

void CaptureWnd::OnStopCapture() {
    if (m_pCamcorder)
        m_pCamcorder->OnStop();
}

void CaptureWnd::OnCaptureFile() {
    if (m_pDiskometer)
        m_pDiskometer->OnChooseFile();
}

void CaptureWnd::OnListDevices() {
    if (Capturer* capturer = m_pCamcorder ? m_pCamcorder->GetCapturer() : NULL)
        capturer->ListDevices();
}

void CaptureWnd::OnDeleteCaptured() {
    DeleteCapturedFilesDlg dialog(this);
    dialog.DoModal();
}

void CaptureWnd::OnUpdateIdle(CCmdUI* ui) { ui->Enable(m_pCamcorder && IsIdleState(m_pCamcorder->GetCaptureState())); }

// State 7 is idle for OnUpdateIdle yet busy here, so at the start position both record and stop
// are enabled; in states 0, 1 and 4 stop is disabled.
void CaptureWnd::OnUpdateBusy(CCmdUI* ui) {
    ui->Enable(m_pCamcorder && !(m_pCamcorder->GetCaptureState() == 0 || m_pCamcorder->GetCaptureState() == 1 ||
                                 m_pCamcorder->GetCaptureState() == 4));
}
