// The small dialogs of the deck work: rewinding the source tape and waiting, asking the user to
// confirm that an infrared source deck has rewound, asking for another source tape, and what to do
// when the source deck cannot be reached.
#pragma once
#include <afxwin.h>

#include "shell/DibButton.h"
#include "shell/TDialog.h"

// Rewinds the source deck and ends when it stops (1) or does anything else (3); Cancel stops it.
class RewindDlg : public TDialog {
public:
    enum { IDD = 833, kTimerId = 88, kTimerMs = 200, resultStopped = 1, resultOther = 3 };
    explicit RewindDlg(CWnd* parent = NULL);

    // One tick of the wait: the dialog's end for the state read, 0 to wait on.
    static int ResultForState(BOOL haveStatus, int state);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    afx_msg void OnTimer(UINT id);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    DibButton m_cancel;
    UINT_PTR m_timer = 0;
};

// A question with OK and Cancel image buttons of dialog style.
class OkCancelDlg : public TDialog {
protected:
    OkCancelDlg(UINT templateId, CWnd* parent) : TDialog(templateId, parent) {}
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    DibButton m_ok, m_cancel;
};

// OK when the user has seen the infrared source deck rewind.
class RewindIrDlg : public OkCancelDlg {
public:
    enum { IDD = 1069, kResyncId = 1071 };
    explicit RewindIrDlg(CWnd* parent = NULL);
    // Another template (1071 while a tape is made) and a title for the window.
    RewindIrDlg(UINT templateId, const CString& title, CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;

    CString m_title;
};

// Asks for the tape of the given name.
class ChangeTapeDlg : public OkCancelDlg {
public:
    enum { IDD = 1070, kTextId = 1868 };
    ChangeTapeDlg(const CString& tapeName, CWnd* parent = NULL);

protected:
    BOOL OnInitDialog() override;

    CString m_tapeName;
};

// Try again, go on without the deck, or give up.
class SourceDeckErrorDlg : public TDialog {
public:
    enum { IDD = 1397, kFirstChoice = 2018 };
    explicit SourceDeckErrorDlg(CWnd* parent = NULL);

    int GetChoice() const { return m_choice; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    DibButton m_ok;
    int m_choice = 0;
};
