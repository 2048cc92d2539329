// The capture window (dialog template 868): the camcorder, the capture dialog and the disk-space
// meter. Until capture joins, it is the empty window the main view shows in capture mode.
#pragma once
#include <afxwin.h>

class CaptureWnd : public CWnd {
public:
    explicit CaptureWnd(CWnd* parent = NULL) { (void)parent; }

    // Shows or hides the capture panels with the window.
    void ShowPanels(int show) {
        m_bPanelsShown = show;
        if (GetSafeHwnd())
            ShowWindow(show ? SW_SHOW : SW_HIDE);
    }

    int m_bPanelsShown = 0;
};
