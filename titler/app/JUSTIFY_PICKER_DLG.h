// JUSTIFY_PICKER_DLG: the pop-up of the justification toolbar's third button, which sets the
// vertical justification of the current text field with one click (template 507). Choosing the
// code the field has already turns vertical justification off.
#pragma once
#include "app/FDIALOG.h"
#include "scene/JUSTIFY_BUTTON.h"

class JUSTIFY_PICKER_DLG : public FDIALOG {
public:
    enum { IDD = 507 };
    explicit JUSTIFY_PICKER_DLG(CWnd* parent = nullptr);
    // Opened from a bar: the window goes beside the bar's rectangle (else beside the main
    // frame's justification toolbar, when there is one).
    JUSTIFY_PICKER_DLG(const RECT& bar, DWORD dockStyle, CWnd* parent = nullptr);
    ~JUSTIFY_PICKER_DLG() override;

    // The current field's vertical code; off (1) without a title or field.
    static int GetCurrentVertical();
    // justify keeping the horizontal code: off when the field has the code already, else the code.
    static void SetVertical(int code);
    // The vertical code of an item (1025 off, 1027 top, 1022 center, 1023 bottom, 1024 full); 0
    // for other ids.
    static int ItemCode(int id);

    BOOL OnInitDialog() override;

    CRect m_bar;
    DWORD m_dockStyle = 0;
    // Items 1025, 1027, 1022, 1023, 1024.
    JUSTIFY_BUTTON m_buttons[5];

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
