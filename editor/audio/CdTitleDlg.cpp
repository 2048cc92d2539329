/*
 * Prompts modally for one line of text, which the data exchange copies from the edit box into the
 * member Ask returns.
 */
#include "audio/CdTitleDlg.h"

CdTitleDlg::CdTitleDlg(CWnd* parent) : TDialog(IDD, parent) {}

CString CdTitleDlg::Ask(CWnd* parent) {
    CdTitleDlg dialog(parent);
    return dialog.DoModal() == IDOK ? dialog.m_title : CString();
}

void CdTitleDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Text(dx, idTitle, m_title);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL CdTitleDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_ok.Initialize(1, DibButton::kindDialog);
    m_cancel.Initialize(1, DibButton::kindDialog);
    if (CWnd* edit = GetDlgItem(idTitle))
        edit->SetFocus();
    // FALSE keeps the focus set above; TRUE would let the dialog manager move it.
    return FALSE;
}

void CdTitleDlg::OnOK() {
    UpdateData(TRUE);
    if (m_title.IsEmpty())
        return;
    TDialog::OnOK();
}
