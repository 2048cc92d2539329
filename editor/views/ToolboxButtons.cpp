/*
 * Runs a row of seven picture buttons as a child dialog. The base dialog's initialisation binds
 * the controls to the button objects, after which OnInitDialog dresses them and places them from
 * the screen layout. A press reaches one range handler, which turns the control id into a tool
 * index and runs a command with it. That handler changes no button itself: SetSelected is the way
 * to show which tool is chosen.
 */
#include "views/ToolboxButtons.h"

#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "views/SelectToolCommand.h"
#include "views/Tool.h"

IMPLEMENT_DYNAMIC(ToolboxButtons, ToolTipDlg)

BEGIN_MESSAGE_MAP(ToolboxButtons, ToolTipDlg)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_COMMAND_RANGE(1836, 1842, ToolboxButtons::OnToolButton)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, ToolboxButtons::OnToolTipText)
END_MESSAGE_MAP()

ToolboxButtons::ToolboxButtons(CWnd* parent) : ToolTipDlg(IDD, parent), m_nSelected(-1) {}

void ToolboxButtons::DoDataExchange(CDataExchange* dx) {
    ToolTipDlg::DoDataExchange(dx);
    // Button i is control 1836 + i, up to 1842, so the dialog template must number its buttons
    // without gaps, in step with the message map's range.
    for (int i = 0; i < buttonCount; ++i)
        DDX_Control(dx, idFirstButton + i, m_buttons[i]);
}

BOOL ToolboxButtons::OnInitDialog() {
    ToolTipDlg::OnInitDialog();
    SetWindowText("ToolboxButtons");
    EnableToolTips(TRUE);
    m_background.LoadResource("TOOLBOX_BUTTONS_BGD");
    ScreenLayout* layout = GetScreenLayout();
    if (layout) {
        const RECT* r = layout->GetToolboxButtonsRect();
        SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    const RECT* (ScreenLayout::*places[buttonCount])() const = {
        &ScreenLayout::GetToolboxButtonsRect1, &ScreenLayout::GetToolboxButtonsRect2,
        &ScreenLayout::GetToolboxButtonsRect3, &ScreenLayout::GetToolboxButtonsRect4,
        &ScreenLayout::GetToolboxButtonsRect5, &ScreenLayout::GetToolboxButtonsRect6,
        &ScreenLayout::GetToolboxButtonsRect7};
    for (int i = 0; i < buttonCount; ++i) {
        m_buttons[i].Initialize(2, 0);
        if (layout) {
            const RECT* r = (layout->*places[i])();
            m_buttons[i].SetWindowPos(NULL, r->left, r->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL ToolboxButtons::OnEraseBkgnd(CDC* dc) {
    // The background is drawn here and not in OnPaint. Returning TRUE tells Windows that no
    // further erasing is needed.
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(dc, &all);
    }
    return TRUE;
}

// Constructing the paint DC validates the update region; without it Windows would keep sending
// WM_PAINT.
void ToolboxButtons::OnPaint() { CPaintDC dc(this); }

void ToolboxButtons::OnToolButton(UINT id) { SelectToolCommand(static_cast<int>(id) - idFirstButton).Execute(TRUE); }

BOOL ToolboxButtons::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return ToolTipFromControlId(header);
}

void ToolboxButtons::SetSelected(int index) {
    m_nSelected = index;
    // An index outside 0 to 6, such as the initial -1, releases all the buttons.
    for (int i = 0; i < buttonCount; ++i)
        if (m_buttons[i].GetSafeHwnd())
            m_buttons[i].SetCheck(i == index);
}
