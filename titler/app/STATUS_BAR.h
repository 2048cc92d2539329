// STATUS_BAR: the main frame's status bar. Its panes are brought up to date only while no open
// document asks for idle work (rendering comes first), or when an update is forced.
#pragma once
#include <afxctrl.h>
#include <afxext.h>

class STATUS_BAR : public CStatusBar {
    DECLARE_DYNAMIC(STATUS_BAR)
public:
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    // One update of the pane texts now, for the main frame, with handler-less panes disabled.
    void UpdatePanes();

    int m_forcedUpdate = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

// STATIC_CLEAR_BGD: a static text control that draws its text on the background its parent
// painted, in its own colour and font.
class STATIC_CLEAR_BGD : public CStatic {
    DECLARE_DYNCREATE(STATIC_CLEAR_BGD)
public:
    // Subclasses the dialog control; TRUE.
    BOOL Subclass(UINT controlId, CWnd* parent);

    COLORREF m_textColor = 0;
    CFont* m_font = nullptr;

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
