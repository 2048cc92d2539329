// The two start-up warnings: a screen smaller than 800 by 600, and a 256-colour display. OK goes
// on (and, with the box ticked, never warns again); Cancel ends the start.
#pragma once
#include <afxwin.h>

class ResWarningDlg : public CDialog {
public:
    enum { IDD = 1394 };
    explicit ResWarningDlg(CWnd* parent = NULL) : CDialog(IDD, parent), m_bDontWarn(0) {}
    int m_bDontWarn;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};

class ColorWarningDlg : public CDialog {
public:
    enum { IDD = 1395 };
    explicit ColorWarningDlg(CWnd* parent = NULL) : CDialog(IDD, parent), m_bDontWarn(0) {}
    int m_bDontWarn;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};
