#include "shell/SmallDialogs.h"

#include <afxthread.h>
#include <commctrl.h>

#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

// ---- AboutDlg ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(AboutDlg, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_BN_CLICKED(AboutDlg::kCreditsId, AboutDlg::OnCreditsButton)
END_MESSAGE_MAP()

namespace {
const int kAboutTextIds[8] = {2006, 2016, 2007, 2017, 2012, 2013, 2015, 2014};
}

void AboutDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, kCreditsId, m_credits);
    for (int i = 0; i < 8; ++i)
        DDX_Control(dx, kAboutTextIds[i], m_texts[i]);
}

BOOL AboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_background.LoadResource("KAVLO_ABOUT_SCREEN", TRUE);
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    Settings* settings = GetSettings();
    if (!layout)
        return TRUE;
    auto placeButton = [](DibButton& button, UINT caption, const RECT* at) {
        button.Initialize(0, DibButton::kindDialog);
        button.DrawCaption(LoadResString(caption));
        button.SetWindowPos(NULL, at->left, at->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    };
    placeButton(m_ok, 50508, layout->GetAboutDlgAboutScreenRect());
    placeButton(m_credits, 50509, layout->GetAboutDlgRect3());
    const struct {
        int index;
        const RECT* rect;
        CFont* font;
        bool colored;
    } texts[] = {
        {0, layout->GetAboutDlgRect1(), fonts ? fonts->GetSansSerif16() : NULL, false},
        {1, layout->GetAboutDlgRect2(), fonts ? fonts->GetSansSerif16() : NULL, false},
        {2, layout->GetAboutDlgControl2007Rect(), fonts ? fonts->GetNormalFont() : NULL, false},
        {4, layout->GetAboutDlgControl2012Rect2(), fonts ? fonts->GetArial12() : NULL, true},
        {5, layout->GetAboutDlgControl2013Rect(), fonts ? fonts->GetArial12() : NULL, true},
        {7, layout->GetAboutDlgControl2014Rect(), fonts ? fonts->GetArial12() : NULL, true},
        {6, layout->GetAboutDlgControl2015Rect(), fonts ? fonts->GetArial12() : NULL, true},
    };
    for (const auto& t : texts) {
        XStatic& text = m_texts[t.index];
        text.MoveWindow(t.rect);
        text.ShowWindow(SW_SHOW);
        text.SetBackground(*t.rect, &m_background);
        text.m_pFont = t.font;
        // The first three stand on the picture's dark banner.
        text.m_textColor = t.colored ? layout->GetAboutDlgColor1() : RGB(255, 255, 255);
    }
    if (settings)
        m_texts[0].SetWindowText(settings->GetProductName() + " " + settings->GetVersionText());
    m_texts[3].ShowWindow(SW_HIDE);
    SetWindowPos(NULL, 0, 0, m_background.Width(), m_background.Height(), SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow();
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL AboutDlg::OnEraseBkgnd(CDC* dc) {
    m_background.Draw(dc);
    return TRUE;
}

void AboutDlg::TrackHiddenClicks(CPoint point) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return;
    if (CRect(*layout->GetAboutDlgRect4()).PtInRect(point) && m_nHiddenClicks == 0)
        m_nHiddenClicks = 1;
    else
        m_nHiddenClicks = CRect(*layout->GetAboutDlgRect5()).PtInRect(point) && m_nHiddenClicks == 1 ? 2 : 0;
}

void AboutDlg::OnLButtonDown(UINT flags, CPoint point) {
    TrackHiddenClicks(point);
    CDialog::OnLButtonDown(flags, point);
}

void AboutDlg::OnCreditsButton() {
    EndDialog(IDOK);
    if (ZandorView* view = ZandorView::Get())
        if (view->GetSafeHwnd())
            view->SendMessage(WM_GUIDED_TOUR_OR_CREDITS, m_nHiddenClicks, 0);
}

// ---- ProgressDlg -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(ProgressDlg, TDialog)
    ON_MESSAGE(WM_PROGRESS_DONE, ProgressDlg::OnDone)
END_MESSAGE_MAP()

ProgressDlg::ProgressDlg(CString title, CString text, ProgressDlgCallback* callback, CWnd* parent)
    : TDialog(IDD, parent), m_title(title), m_message(text), m_pCallback(callback), m_bStarted(0) {}

ProgressDlg::ProgressDlg(UINT templateId, ProgressDlgCallback* callback, CWnd* parent)
    : TDialog(templateId, parent), m_pCallback(callback), m_bStarted(0) {}

void ProgressDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, kTextId, m_text);
    DDX_Control(dx, kProgressId, m_progress);
    DDX_Control(dx, IDCANCEL, m_cancel);
    // The job starts with the first exchange, once.
    if (!m_bStarted) {
        m_bStarted = 1;
        AfxBeginThread(&ProgressDlg::RunWorker, this);
    }
}

UINT ProgressDlg::RunWorker(LPVOID dialog) {
    ProgressDlg* self = static_cast<ProgressDlg*>(dialog);
    if (self->m_pCallback)
        self->m_pCallback->Run(self);
    else
        ::PostMessageA(self->m_hWnd, WM_PROGRESS_DONE, 0, 0);
    return 0;
}

BOOL ProgressDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_cancel.Initialize(1, DibButton::kindDialog);
    SetWindowText(m_title);
    m_text.SetWindowText(m_message);
    return TRUE;
}

void ProgressDlg::OnCancel() {
    // The dialog stays until the job reports that it stopped.
    if (m_pCallback)
        m_pCallback->Cancel(this);
}

LRESULT ProgressDlg::OnDone(WPARAM, LPARAM) {
    EndDialog(IDOK);
    return 0;
}

namespace {
void SendToProgress(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (dialog)
        ::SendMessageA(::GetDlgItem(dialog, ProgressDlg::kProgressId), message, wParam, lParam);
}
}  // namespace

void ProgressDlg::SetRange(int low, int high) { SendToProgress(m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(low, high)); }
void ProgressDlg::SetStep(int step) { SendToProgress(m_hWnd, PBM_SETSTEP, step, 0); }
void ProgressDlg::SetPos(int position) { SendToProgress(m_hWnd, PBM_SETPOS, position, 0); }
