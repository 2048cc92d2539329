// Asks for the length in seconds into which the tape album subdivides the selected scenes.
#pragma once
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class SceneDlg : public TDialog {
public:
    enum { IDD = 841, kLengthId = 1707, kShortest = 1, kLongest = 1000 };

    explicit SceneDlg(CWnd* parent = NULL);

    // Seconds, 1 to 1000.
    int m_nLength = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    DibButton m_ok;
    DibButton m_cancel;
};
