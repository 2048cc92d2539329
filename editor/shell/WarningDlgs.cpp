/*
 * Each dialog ties one check box to m_bDontWarn, and OK turns that warning off in the settings
 * when the box is ticked; an unticked box changes no setting.
 */
#include "shell/WarningDlgs.h"

#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {
const int kDontWarnId = 2011;
}

void ResWarningDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kDontWarnId, m_bDontWarn);
}

void ResWarningDlg::OnOK() {
    // Brings the box's state into m_bDontWarn before the test.
    UpdateData(TRUE);
    if (m_bDontWarn)
        if (Settings* settings = GetSettings())
            settings->SetWarn640x480(FALSE);
    EndDialog(IDOK);
}

void ColorWarningDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, kDontWarnId, m_bDontWarn);
}

void ColorWarningDlg::OnOK() {
    UpdateData(TRUE);
    if (m_bDontWarn)
        if (Settings* settings = GetSettings())
            settings->SetWarn256Colors(FALSE);
    EndDialog(IDOK);
}
