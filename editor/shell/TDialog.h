// The skinned dialog base. Least form: the framework's dialog with the caption painter installed
// and its cancel message answered; the background hook and tool tips join with the dialog kit.
#pragma once
#include <afxwin.h>

#include "shell/CaptionPainter.h"

class TDialog : public CDialog {
    DECLARE_DYNAMIC(TDialog)
public:
    TDialog(UINT templateId, CWnd* parent = NULL);
    ~TDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg LRESULT OnCaptionCancel(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CWnd* m_pParent;
    CaptionPainter* m_pCaptionPainter;
};
