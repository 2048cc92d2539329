/*
 * Opens the two modal justification windows beside their toolbar and keeps the toolbar's three
 * buttons in step with the current field. A window's constructor only stores the bar rectangle and
 * docking; OnInitDialog then binds the buttons, places the window and marks the button that
 * matches the field. A click, or a digit key in the anchor window, runs the matching justify
 * function and closes the window. An empty bar rectangle means the caller gave none, and the main
 * frame's toolbar is asked instead.
 */
#include "scene/JustifyWindows.h"

#include <afxext.h>

#include "app/PREFERENCE.h"
#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/Justify.h"

namespace {

// The window's buttons are check boxes in look: the current one is checked and has the focus.
void MarkCurrent(CDialog* dialog, int id) {
    if (CWnd* button = dialog->GetDlgItem(id)) {
        dialog->GotoDlgCtrl(button);
        dialog->CheckDlgButton(id, BST_CHECKED);
    }
}

void PlaceWindow(CDialog* dialog, CRect bar, DWORD dockStyle, int shift) {
    // Without a bar of its own the window goes beside the main frame's.
    if (bar.IsRectEmpty() && !GetJustifyBarPlace(&bar, &dockStyle))
        return;
    // The main frame's bar can exist and still report an empty rectangle; the window then stays
    // where its template put it.
    if (bar.IsRectEmpty())
        return;
    CRect own;
    dialog->GetWindowRect(&own);
    const POINT at = PlaceBesideBar(bar, dockStyle, own.Size(), shift);
    dialog->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BOOL GetJustifyBarPlace(RECT* bar, DWORD* dockStyle) {
    TARSO_FRAME* frame = GetMainFrame();
    JUSTIFY_TOOLBAR* toolbar = frame ? frame->GetJustifyToolbar() : nullptr;
    if (!toolbar || !toolbar->GetSafeHwnd())
        return FALSE;
    toolbar->GetWindowRect(bar);
    *dockStyle = toolbar->GetBarStyle();
    return TRUE;
}

POINT PlaceBesideBar(const RECT& bar, DWORD dockStyle, SIZE window, int shift) {
    POINT at;
    // Side bars shift the window down, the others shift it right. With a left bar whose right edge
    // is 40 and top is 100, a shift of 30 gives (40, 130). With a bottom bar whose top is 700, a
    // window 60 high gets y = 640, so it ends where the bar begins.
    if (dockStyle & 0x1000) {
        at = {bar.right, bar.top + shift};
    } else if (dockStyle & 0x4000) {
        at = {bar.left - window.cx, bar.top + shift};
    } else {
        at.x = bar.left + shift;
        at.y = (dockStyle & 0x8000) ? bar.top - window.cy : bar.bottom;
    }
    return at;
}

JUSTIFY_DLG::JUSTIFY_DLG(CWnd* parent) : FDIALOG(IDD, parent) {
    // The preference is shared by the whole application, so its old value is kept here and put
    // back by the destructor. The setting stays off for as long as the object lives, not just
    // while the window is shown.
    m_savedEnhancedKeypad = GetPreference()->m_enhancedKeypad;
    GetPreference()->m_enhancedKeypad = 0;
}

// Delegating keeps the saving of the keypad preference in one place; saving it a second time would
// store the 0 just written.
JUSTIFY_DLG::JUSTIFY_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent)
    : JUSTIFY_DLG(parent) {
    m_bar = bar;
    m_dockStyle = dockStyle;
}

JUSTIFY_DLG::~JUSTIFY_DLG() { GetPreference()->m_enhancedKeypad = m_savedEnhancedKeypad; }

BOOL JUSTIFY_DLG::OnInitDialog() {
    for (int k = 1; k <= 9; k++)
        m_buttons[k - 1].Bind(1000 + k, this);
    FDIALOG::OnInitDialog();
    PlaceWindow(this, m_bar, m_dockStyle, 0);
    // Anchor 5 gives button 1005; anchor 0, for no field or unknown codes, gives 1000, the button
    // that turns both codes off.
    const int current = 1000 + GetCurrentJustifyAnchor();
    SendMessage(WM_USER + 1, static_cast<WPARAM>(current));  // the default button: Enter presses it
    MarkCurrent(this, current);
    return FALSE;  // the focus is set
}

BOOL JUSTIFY_DLG::PreTranslateMessage(MSG* msg) {
    // The digit keys choose an anchor before the window's own key handling sees them; the
    // keypad's digits count whatever the keyboard settings say.
    if (msg->message == WM_KEYDOWN && JustifyAnchorKey(static_cast<unsigned>(msg->wParam))) {
        EndDialog(IDOK);
        return TRUE;
    }
    return FDIALOG::PreTranslateMessage(msg);
}

BOOL JUSTIFY_DLG::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // The range starts at 1000, one below the bound buttons, so that the off button is handled
    // here too.
    if (id >= 1000 && id <= 1009 && HIWORD(wParam) == BN_CLICKED) {
        JustifyAnchorButton(id);
        EndDialog(IDOK);
        return TRUE;
    }
    return FDIALOG::OnCommand(wParam, lParam);
}

JUSTIFY_POPUP_DLG::JUSTIFY_POPUP_DLG(CWnd* parent) : FDIALOG(IDD, parent) {}

JUSTIFY_POPUP_DLG::JUSTIFY_POPUP_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent)
    : FDIALOG(IDD, parent), m_bar(bar), m_dockStyle(dockStyle) {}

BOOL JUSTIFY_POPUP_DLG::OnInitDialog() {
    static const int kIds[] = {1030, 1028, 1031, 1029, 1032, 1026};
    for (int i = 0; i < 6; i++)
        m_buttons[i].Bind(kIds[i], this);
    FDIALOG::OnInitDialog();
    // The row window opens beside the bar's second button.
    CRect bar = m_bar;
    DWORD dock = m_dockStyle;
    // The place is looked up here and not left to PlaceWindow, because the shift below depends on
    // the docking.
    if (bar.IsRectEmpty())
        GetJustifyBarPlace(&bar, &dock);
    // The mask 0x5000 covers left and right docking: 30 down a side bar, 31 along a top or bottom
    // one.
    PlaceWindow(this, bar, dock, (dock & 0x5000) ? 30 : 31);
    // The off button stays marked when no id's code equals the field's.
    int current = 1030;
    for (int id : kIds)
        if (JustifyPopupCode(id) == GetCurrentHorizontalJustification())
            current = id;
    MarkCurrent(this, current);
    return FALSE;
}

BOOL JUSTIFY_POPUP_DLG::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Ids that are not row buttons give code 0 and go on to the base class, so the dialog's other
    // commands keep working.
    if (JustifyPopupCode(id) && HIWORD(wParam) == BN_CLICKED) {
        JustifyPopupButton(id);
        EndDialog(IDOK);
        return TRUE;
    }
    return FDIALOG::OnCommand(wParam, lParam);
}

BOOL JUSTIFY_TOOLBAR::Create(CWnd* parent) {
    static const UINT kButtons[] = {JUSTIFY_CMD_ANCHOR, JUSTIFY_CMD_ROW, JUSTIFY_CMD_CROSS};
    if (!CToolBar::Create(parent, 0x50002834, 59401))
        return FALSE;
    if (!LoadBitmap(214))
        return FALSE;
    return SetButtons(kButtons, 3);
}

void JUSTIFY_TOOLBAR::UpdateJustifyButtons(FIELD* field) {
    static const UINT kButtons[] = {JUSTIFY_CMD_ANCHOR, JUSTIFY_CMD_ROW, JUSTIFY_CMD_CROSS};
    for (int i = 0; i < 3; i++) {
        const JUSTIFY_BUTTON_STATE state = GetJustifyButtonState(field, static_cast<int>(kButtons[i]));
        UINT id = 0, style = 0;
        int image = -1;
        GetButtonInfo(i, id, style, image);
        // Setting the button only on a real change spares a repaint at each idle update.
        if (image != state.image)
            SetButtonInfo(i, kButtons[i], TBBS_CHECKBOX, state.image);
        // The style is read again because SetButtonInfo may just have replaced it with a plain
        // check box, losing the checked bit that the next lines restore.
        style = GetButtonStyle(i);
        const UINT wanted = state.pressed ? (style | TBBS_CHECKED) : (style & ~static_cast<UINT>(TBBS_CHECKED));
        if (wanted != style)
            SetButtonStyle(i, wanted);
    }
}

// The base class is not called, so the usual enabling and disabling of buttons through update
// handlers does not take place for this bar.
void JUSTIFY_TOOLBAR::OnUpdateCmdUI(CFrameWnd*, BOOL) {
    // While a title still renders in idle time the buttons wait for it.
    if (TARSO_APP::AnyDocNeedsIdle())
        return;
    KGEN_DOC* doc = GetCurrentKgenDoc();
    UpdateJustifyButtons(doc ? doc->GetCurrentField(FALSE) : nullptr);
}
