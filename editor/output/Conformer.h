// The base of the make-movie panels shown in the make-movie window: a skinned dialog that is
// shown or hidden by the window and answers its make, pause and cancel commands. The base's make,
// pause and cancel do nothing; the tape and file panels override them.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "shell/TDialog.h"

class Conformer : public ToolTipDlg {
    DECLARE_DYNAMIC(Conformer)
public:
    // The panel's state: 2 ready to make, 0 making (pause and cancel apply).
    enum { stateMaking = 0, stateReady = 2 };

    Conformer(UINT templateId, CWnd* parent, LPCTSTR background);

    // Creates the panel hidden at the layout's conformer place; 0 on failure.
    BOOL Create(UINT templateId, CWnd* parent);
    // Shows (and points the player at the movie) or hides the panel.
    virtual void Activate(bool activate);
    virtual void OnMake() {}
    virtual void UpdateMake(CCmdUI* ui) { ui->Enable(m_nState == stateReady); }
    virtual void OnPause() {}
    virtual void UpdatePause(CCmdUI* ui) { ui->Enable(m_nState == stateMaking); }
    virtual void OnCancel() override {}

    int m_nState;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange*) override {}
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    CString m_backgroundName;
    Dib m_background;
};
