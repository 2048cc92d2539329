// TARSO_FRAME: the title designer's main window. What is here so far: the one frame that
// GetMainFrame answers, its justification toolbar and the toolbar's three commands (each opening
// its justification window beside the bar), the status bar's message pane, the close state and
// the deferred update.
#pragma once
#include <afxwin.h>
#include <afxext.h>
#include <afxframe.h>

#include "app/STATUS_BAR.h"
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
    STATUS_BAR* GetStatusBar() { return &m_statusBar; }
    // From the user-interface thread only: the text into the message pane, repainted at once.
    void ShowStatusText(const char* text);
    // Posts message 0x240C once until the next idle period clears the flag.
    void PostDeferredUpdate();
    static void ClearDeferredUpdate();

    // 0 open, 1 closing, 2 closing with the settings saved, -1 a fatal close was requested.
    int GetCloseState() const { return m_closeState; }
    void SetCloseState(int state) { m_closeState = state; }
    void AdvanceCloseState() {
        if (m_closeState >= 0 && m_closeState < 2)
            m_closeState++;
    }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnJustifyDialog();
    afx_msg void OnJustifyPopup();
    afx_msg void OnCrossJustifyPopup();
    afx_msg LRESULT OnDeferredUpdate(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    JUSTIFY_TOOLBAR m_justifyToolbar;
    STATUS_BAR m_statusBar;
    int m_closeState = 0;
};

// The main frame, or null before it is made and after it is gone.
TARSO_FRAME* GetMainFrame();
