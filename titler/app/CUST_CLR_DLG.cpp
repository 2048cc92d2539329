/*
 * Adds an opacity slider to the platform's colour dialog by rearranging its controls once, after
 * the base class has created them. The window grows by the height of the hidden button, the bottom
 * buttons move down by as much, and the slider, its label and its percentage go into the room
 * gained. From then on the slider holds the value: scroll messages copy its position to the member
 * that the caller reads and to the text.
 */
#include "app/CUST_CLR_DLG.h"

#include <commctrl.h>
#include <commdlg.h>

#include "lang/KStrings.h"

BEGIN_MESSAGE_MAP(CUST_CLR_DLG, CColorDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace {

constexpr int kHueLabel = 723;

CRect ItemRect(CWnd* dialog, int id) {
    CRect r;
    if (CWnd* item = dialog->GetDlgItem(id)) {
        item->GetWindowRect(&r);
        dialog->ScreenToClient(&r);
    }
    return r;
}

void MoveDown(CWnd* dialog, int id, int dy) {
    if (CWnd* item = dialog->GetDlgItem(id)) {
        CRect r = ItemRect(dialog, id);
        item->SetWindowPos(nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

HFONT GuiFont() {
    HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
    return static_cast<HFONT>(font ? font : ::GetStockObject(ANSI_VAR_FONT));
}

}  // namespace

CUST_CLR_DLG::CUST_CLR_DLG(COLORREF initial, int opacity, const POINT* position, DWORD flags, CWnd* parent)
    : CColorDialog(initial, flags | CC_FULLOPEN, parent), m_opacity(opacity) {
    if (position)
        m_position = *position;
}

BOOL CUST_CLR_DLG::OnInitDialog() {
    const BOOL result = CColorDialog::OnInitDialog();
    // The custom-colour button's place takes the slider.
    const CRect R = ItemRect(this, COLOR_MIX);
    const int h = R.Height();
    if (CWnd* mix = GetDlgItem(COLOR_MIX))
        mix->ShowWindow(SW_HIDE);
    CRect window;
    GetWindowRect(&window);
    window.bottom += h;
    // The point (-1, -1) stands for no position and centres the dialog. Otherwise the top is y
    // less the enlarged height: y 700 and height 400 give top 300.
    if (m_position.x == -1 && m_position.y == -1) {
        SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CenterWindow();
    } else {
        SetWindowPos(nullptr, m_position.x, m_position.y - window.Height(), window.Width(), window.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Measured before the buttons move, because the slider's bottom edge goes to the middle of the
    // row they leave.
    const CRect ok = ItemRect(this, IDOK);
    for (int id : {IDOK, IDCANCEL, COLOR_ADD})
        MoveDown(this, id, h);

    const CRect hue = ItemRect(this, kHueLabel);
    CRect slider = R;
    slider.right -= hue.Width() + 4;
    slider.OffsetRect(0, (ok.top + ok.bottom) / 2 - slider.bottom);
    m_slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS, slider, this, IDC_OPACITY);
    m_slider.SetRange(0, 100, TRUE);
    m_slider.SetTicFreq(10);
    m_slider.SetPos(m_opacity);

    const CRect value(slider.right + 4, slider.top, slider.right + 4 + hue.Width(), slider.top + hue.Height());
    m_value.Create("", WS_CHILD | WS_VISIBLE | SS_LEFT, value, this, IDC_OPACITY_VALUE);
    CString text;
    load_string(text, 2680);
    const int labelTop = slider.top - value.Height() - 6;
    m_label.Create(text, WS_CHILD | WS_VISIBLE | SS_LEFT,
                   CRect(slider.left, labelTop, slider.right, labelTop + R.Height()), this, IDC_OPACITY_LABEL);
    m_value.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), TRUE);
    m_label.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GuiFont()), TRUE);
    ShowOpacity();
    return result;
}

void CUST_CLR_DLG::ShowOpacity() {
    // The slider keeps its position within 0 to 100, so reading it back also limits an initial
    // opacity of 130 to 100.
    m_opacity = m_slider.GetPos();
    CString text;
    text.Format("%d%%", m_opacity);
    m_value.SetWindowText(text);
}

void CUST_CLR_DLG::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
    // Until the slider's window exists there is no position to read.
    if (m_slider.GetSafeHwnd())
        ShowOpacity();
}
