#include "output/Conformer.h"

#include "media/Player.h"
#include "model/Movie.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(Conformer, ToolTipDlg)

BEGIN_MESSAGE_MAP(Conformer, ToolTipDlg)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

Conformer::Conformer(UINT templateId, CWnd* parent, LPCTSTR background)
    : ToolTipDlg(templateId, parent), m_nState(stateReady), m_backgroundName(background) {}

BOOL Conformer::Create(UINT templateId, CWnd* parent) { return ToolTipDlg::Create(templateId, parent); }

BOOL Conformer::OnInitDialog() {
    ToolTipDlg::OnInitDialog();
    EnableToolTips(TRUE);
    m_background.LoadResource(m_backgroundName);
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT* r = layout->GetConformerRect();
        SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL Conformer::OnEraseBkgnd(CDC* dc) {
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(dc, &all);
    }
    return TRUE;
}

void Conformer::Activate(bool activate) {
    if (GetSafeHwnd())
        ShowWindow(activate ? SW_SHOW : SW_HIDE);
    if (!activate)
        return;
    Player* player = GetPlayer();
    Movie* movie = Movie::GetCurrent();
    if (player && movie && movie->GetPlayee())
        player->SetPlayee(movie->GetPlayee());
}
