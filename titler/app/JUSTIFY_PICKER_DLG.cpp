/*
 * A click on one of five items becomes a vertical justification command for the current text
 * field, after which the dialog closes. Opening it binds the buttons, places the window beside a
 * toolbar and checks the item matching the field's present code, so item ids and JUST codes must
 * agree between ItemCode and OnInitDialog.
 */
#include "app/JUSTIFY_PICKER_DLG.h"

#include "lang/KPlayer.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/Justify.h"
#include "scene/JustifyWindows.h"

namespace {
const int kItems[5] = {1025, 1027, 1022, 1023, 1024};
}

JUSTIFY_PICKER_DLG::JUSTIFY_PICKER_DLG(CWnd* parent) : FDIALOG(IDD, parent) {}

JUSTIFY_PICKER_DLG::JUSTIFY_PICKER_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent)
    : FDIALOG(IDD, parent), m_bar(bar), m_dockStyle(dockStyle) {}

JUSTIFY_PICKER_DLG::~JUSTIFY_PICKER_DLG() {
    // Runs while the button members still exist; the handle tests skip windows that were never
    // created or are already gone.
    for (JUSTIFY_BUTTON& button : m_buttons)
        if (button.GetSafeHwnd())
            button.DestroyWindow();
    if (GetSafeHwnd())
        DestroyWindow();
}

int JUSTIFY_PICKER_DLG::GetCurrentVertical() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    FIELD* field = doc ? doc->GetCurrentField(FALSE) : nullptr;
    return field ? static_cast<int>(field->m_vertical) : static_cast<int>(JUST_OFF);
}

void JUSTIFY_PICKER_DLG::SetVertical(int code) {
    // Clicking top on a field already at JUST_TOP sends JUST_OFF; on a centred field it sends
    // JUST_TOP.
    perform_justify(PA_USER, JUST_KEEP, code == GetCurrentVertical() ? JUST_OFF : code);
}

int JUSTIFY_PICKER_DLG::ItemCode(int id) {
    switch (id) {
    case 1025: return JUST_OFF;
    case 1027: return JUST_TOP;
    case 1022: return JUST_CENTER;
    case 1023: return JUST_BOTTOM;
    case 1024: return JUST_FULL;
    default: return 0;
    }
}

BOOL JUSTIFY_PICKER_DLG::OnInitDialog() {
    for (int i = 0; i < 5; i++)
        m_buttons[i].Bind(kItems[i], this);
    FDIALOG::OnInitDialog();
    CRect bar = m_bar;
    DWORD dock = m_dockStyle;
    // An empty m_bar means the caller named no bar. If the toolbar lookup leaves it empty too, the
    // window is not moved.
    if (bar.IsRectEmpty())
        GetJustifyBarPlace(&bar, &dock);
    if (!bar.IsRectEmpty()) {
        // Beside the bar's third button: 52 pixels down a side bar, 54 along a top or bottom one.
        CRect own;
        GetWindowRect(&own);
        const POINT at = PlaceBesideBar(bar, dock, own.Size(), (dock & 0x5000) ? 52 : 54);
        SetWindowPos(nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int current = 1025;
    switch (GetCurrentVertical()) {
    case JUST_CENTER: current = 1022; break;
    case JUST_FULL: current = 1024; break;
    case JUST_TOP: current = 1027; break;
    case JUST_BOTTOM: current = 1023; break;
    default: break;
    }
    if (CWnd* button = GetDlgItem(current)) {
        GotoDlgCtrl(button);
        button->SendMessage(BM_SETCHECK, 1);
    }
    return FALSE;  // the focus is set
}

BOOL JUSTIFY_PICKER_DLG::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = ItemCode(id);
    // Code 0 marks a control that is not one of the five; JUST_OFF is 1, so the off item still
    // passes.
    if (code && HIWORD(wParam) == BN_CLICKED) {
        if (code == JUST_OFF)
            perform_justify(PA_USER, JUST_KEEP, JUST_OFF);
        else
            SetVertical(code);
        EndDialog(IDOK);
        return TRUE;
    }
    return FDIALOG::OnCommand(wParam, lParam);
}
