#include "capture/EzContinueWizard.h"

#include "shell/StringUtil.h"

IMPLEMENT_DYNCREATE(EzSetupContinuePg, TPropertyPage)
IMPLEMENT_DYNCREATE(EzContinueWizard, TWizard)

EzContinueWizard::EzContinueWizard() {
    SetTitle(LoadResString(kTitle));
    AddPage(&page);
}

BOOL EzContinueWizard::OnInitDialog() {
    BOOL result = TWizard::OnInitDialog();
    SetWizardButtons(PSWIZB_BACK);
    if (CWnd* help = GetDlgItem(idHelp))
        help->EnableWindow(FALSE);
    return result;
}

BOOL EzContinueWizard::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The one page has nothing behind it: Back is the way on. Next ends it the same way, should
    // anything send it while the button is off.
    const int id = LOWORD(wParam);
    if (id == idBack || id == idNext) {
        EndDialog(IDOK);
        return TRUE;
    }
    return TWizard::OnCommand(wParam, lParam);
}

BOOL ShowEzContinueWizard() {
    EzContinueWizard wizard;
    return wizard.DoModal() != IDCANCEL;
}
