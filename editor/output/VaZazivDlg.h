// The box connection dialog: finds the printer port the box answers on, says what kind of port it
// is, and lets the user choose the video input and, where offered, the video standard.
#pragma once
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class VaZazivDlg : public TDialog {
public:
    enum {
        IDD = 1120,
        idHelp = 1981,
        idCheckAgain = 1725,
        idDiagram = 1899,
        idStatus = 1867,
        idDetail = 1868,
        idFormat0 = 1962,
        idFormat1 = 1963,
        idFormatGroup = 1827,
        idPal = 1964,
        idNtsc = 2035,
        idStandardGroup = 1828,
        timerCheck = 101
    };
    // The port check's results.
    enum { portFound = 5100, portFailed = 5101, portBusy = 5111, portMissing = 5112 };

    explicit VaZazivDlg(CWnd* parent = NULL);

    // Tries the box on LPT1 to LPT4: opens it on each port that has an address, reads its code and
    // closes it again. The first port that answers is kept in "Port"; otherwise "Port" is put
    // back and the result names the first failing port, else the first busy one.
    static int CheckPorts(int* port);
    // The status and detail texts and the help context for a check's result.
    static void DescribeResult(int result, int port, int portType, BOOL portStateTwo, CString* status,
                               CString* detail, int* helpContext);

    int GetHelpContext() const { return m_helpContext; }
    int GetResult() const { return m_result; }
    // Runs the port check and shows its result.
    void RunCheck();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    void EnableChoices(BOOL enable);

    int m_helpContext = 2;
    int m_format = 0;
    int m_standard = 0;
    BOOL m_bStandardOffered = FALSE;
    int m_result = 0;
    int m_port = -1;
    CFont m_boldFont;
    DibButton m_help, m_checkAgain, m_cancel, m_ok, m_diagram;
};
