// Lets the user choose the language of the texts for the next start.
#pragma once
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class LanguageDlg : public TDialog {
public:
    enum { IDD = 1401 };
    explicit LanguageDlg(CWnd* parent = NULL);

    // The code of a radio index: anything but 1 to 3 is "US".
    static CString CodeOfIndex(int index);
    // The radio index of a stored code, compared exactly.
    static int IndexOfCode(const CString& code);

    int m_index;
    DibButton m_cancel;
    DibButton m_ok;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
