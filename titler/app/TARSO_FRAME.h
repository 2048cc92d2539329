// TARSO_FRAME: the title designer's main window. What is here so far: the one frame that
// GetMainFrame answers, its justification toolbar, and the toolbar's three commands, each
// opening its justification window beside the bar.
#pragma once
#include <afxwin.h>
#include <afxext.h>
#include <afxframe.h>

#include "scene/JustifyWindows.h"

class TARSO_FRAME : public CMDIFrameWnd {
public:
    TARSO_FRAME();
    ~TARSO_FRAME() override;

    // The anchor window (34125), the row justification window (34126) and the vertical
    // justification picker (34127), each modal; afterwards the focus goes back to the document.
    void ShowJustifyDialog();
    void ShowJustifyPopup();
    void ShowCrossJustifyPopup();

    JUSTIFY_TOOLBAR* GetJustifyToolbar() { return &m_justifyToolbar; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnJustifyDialog();
    afx_msg void OnJustifyPopup();
    afx_msg void OnCrossJustifyPopup();
    DECLARE_MESSAGE_MAP()

private:
    JUSTIFY_TOOLBAR m_justifyToolbar;
};

// The main frame, or null before it is made and after it is gone.
TARSO_FRAME* GetMainFrame();
