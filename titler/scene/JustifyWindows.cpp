#include "scene/JustifyWindows.h"

#include <afxext.h>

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

void PlaceWindow(CDialog* dialog, const CRect& bar, DWORD dockStyle, int shift) {
    if (bar.IsRectEmpty())
        return;
    CRect own;
    dialog->GetWindowRect(&own);
    const POINT at = PlaceBesideBar(bar, dockStyle, own.Size(), shift);
    dialog->SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

POINT PlaceBesideBar(const RECT& bar, DWORD dockStyle, SIZE window, int shift) {
    POINT at;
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

JUSTIFY_DLG::JUSTIFY_DLG(CWnd* parent) : CDialog(IDD, parent) {}

JUSTIFY_DLG::JUSTIFY_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent)
    : CDialog(IDD, parent), m_bar(bar), m_dockStyle(dockStyle) {}

BOOL JUSTIFY_DLG::OnInitDialog() {
    CDialog::OnInitDialog();
    PlaceWindow(this, m_bar, m_dockStyle, 0);
    MarkCurrent(this, 1000 + GetCurrentJustifyAnchor());
    return FALSE;  // the focus is set
}

BOOL JUSTIFY_DLG::PreTranslateMessage(MSG* msg) {
    // The digit keys choose an anchor before the window's own key handling sees them; the
    // keypad's digits count whatever the keyboard settings say.
    if (msg->message == WM_KEYDOWN && JustifyAnchorKey(static_cast<unsigned>(msg->wParam))) {
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL JUSTIFY_DLG::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id >= 1000 && id <= 1009 && HIWORD(wParam) == BN_CLICKED) {
        JustifyAnchorButton(id);
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

JUSTIFY_POPUP_DLG::JUSTIFY_POPUP_DLG(CWnd* parent) : CDialog(IDD, parent) {}

JUSTIFY_POPUP_DLG::JUSTIFY_POPUP_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent)
    : CDialog(IDD, parent), m_bar(bar), m_dockStyle(dockStyle) {}

BOOL JUSTIFY_POPUP_DLG::OnInitDialog() {
    CDialog::OnInitDialog();
    // The row window opens beside the bar's second button.
    PlaceWindow(this, m_bar, m_dockStyle, (m_dockStyle & 0x5000) ? 30 : 31);
    static const int kIds[] = {1030, 1028, 1031, 1029, 1032, 1026};
    int current = 1030;
    for (int id : kIds)
        if (JustifyPopupCode(id) == GetCurrentHorizontalJustification())
            current = id;
    MarkCurrent(this, current);
    return FALSE;
}

BOOL JUSTIFY_POPUP_DLG::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (JustifyPopupCode(id) && HIWORD(wParam) == BN_CLICKED) {
        JustifyPopupButton(id);
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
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
        if (image != state.image)
            SetButtonInfo(i, kButtons[i], TBBS_CHECKBOX, state.image);
        style = GetButtonStyle(i);
        const UINT wanted = state.pressed ? (style | TBBS_CHECKED) : (style & ~static_cast<UINT>(TBBS_CHECKED));
        if (wanted != style)
            SetButtonStyle(i, wanted);
    }
}

void JUSTIFY_TOOLBAR::OnUpdateCmdUI(CFrameWnd*, BOOL) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    UpdateJustifyButtons(doc ? doc->GetCurrentField(FALSE) : nullptr);
}
