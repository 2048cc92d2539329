// The row of seven tool buttons inside the toolbox (dialog template 1007).
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class ToolboxButtons : public ToolTipDlg {
    DECLARE_DYNAMIC(ToolboxButtons)
public:
    enum { IDD = 1007, idFirstButton = 1836, buttonCount = 7 };

    explicit ToolboxButtons(CWnd* parent = NULL);

    // Button i shows pressed exactly when i is the index.
    void SetSelected(int index);
    DibButton& GetButton(int i) { return m_buttons[i]; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnPaint();
    afx_msg void OnToolButton(UINT id);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    DibButton m_buttons[buttonCount];
    Dib m_background;
    int m_nSelected;
};
