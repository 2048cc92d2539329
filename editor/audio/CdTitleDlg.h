// Asks for the title of a CD the editor has not seen before. OK needs a title.
#pragma once
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class CdTitleDlg : public TDialog {
public:
    enum { IDD = 803, idTitle = 1214 };

    explicit CdTitleDlg(CWnd* parent = NULL);

    // The typed title when the user ends with OK, else an empty text.
    static CString Ask(CWnd* parent);

    CString m_title;
    DibButton m_ok;
    DibButton m_cancel;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // An empty title keeps the dialog open.
    void OnOK() override;
};
