// The small modal windows of the justification toolbar: the keypad of anchors and the row
// justification buttons. Their buttons and keys run the justify command.
#pragma once
#include <afxwin.h>
#include <afxext.h>

#include "app/FDIALOG.h"
#include "scene/JUSTIFY_BUTTON.h"

// Where a justification window goes beside the bar it was opened from (screen coordinates, by
// the bar's docking: left 0x1000, right 0x4000, bottom 0x8000, else top); shift moves it along
// the bar (down a side bar, right along a top or bottom bar).
POINT PlaceBesideBar(const RECT& bar, DWORD dockStyle, SIZE window, int shift);

// The window rectangle and docking of the main frame's justification toolbar; FALSE without a
// main frame or bar.
BOOL GetJustifyBarPlace(RECT* bar, DWORD* dockStyle);

// Template 505: buttons 1001-1009 for anchors 1-9; digit and keypad keys act as the buttons, 0
// turns both codes off. Any of them closes the window. The current anchor's button is the
// default one, so Enter presses it. While the window is open the keypad only chooses anchors.
class JUSTIFY_DLG : public FDIALOG {
public:
    enum { IDD = 505 };
    // Beside the main frame's justification toolbar, when there is one.
    explicit JUSTIFY_DLG(CWnd* parent = nullptr);
    // Opened from a bar: the window goes beside the bar's rectangle.
    JUSTIFY_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent = nullptr);
    ~JUSTIFY_DLG() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    CRect m_bar;  // empty: the window stays where its template puts it
    DWORD m_dockStyle = 0;
    JUSTIFY_BUTTON m_buttons[9];

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_savedEnhancedKeypad;
};

// Template 506: off 1030, left 1028, center 1031, right 1029, full 1032, spread 1026.
class JUSTIFY_POPUP_DLG : public FDIALOG {
public:
    enum { IDD = 506 };
    explicit JUSTIFY_POPUP_DLG(CWnd* parent = nullptr);
    JUSTIFY_POPUP_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;

    CRect m_bar;
    DWORD m_dockStyle = 0;
    JUSTIFY_BUTTON m_buttons[6];

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class FIELD;

// The justification toolbar: the anchor window (34125), the row window (34126) and the cross
// justification (34127), their images following the current field.
class JUSTIFY_TOOLBAR : public CToolBar {
public:
    // The bar (window style 0x50002834, id 59401), bitmap 214 and the three buttons; FALSE when
    // any step fails.
    BOOL Create(CWnd* parent);
    // Each button shows the image and pressed state of the field's codes; an image is set only
    // when it changes.
    void UpdateJustifyButtons(FIELD* field);
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
};
