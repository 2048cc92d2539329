/*
 * Asks for a whole number of seconds, which the dialog data exchange copies between the edit field
 * and m_nLength and refuses outside 1 to 1000.
 */
#include "capture/SceneDlg.h"

SceneDlg::SceneDlg(CWnd* parent) : TDialog(IDD, parent) {}

void SceneDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Text(dx, kLengthId, m_nLength);
    DDV_MinMaxInt(dx, m_nLength, kShortest, kLongest);
}

BOOL SceneDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_ok.Initialize(1, DibButton::kindDialog);
    m_cancel.Initialize(1, DibButton::kindDialog);
    return TRUE;
}
