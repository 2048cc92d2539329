// CUST_CLR_DLG: the platform's colour dialog, always fully open, with an opacity slider (0 to
// 100 percent) in the place of the button that opens the custom-colour part. It can open so
// that its bottom-left corner stands at a given point. Its 16 custom colours are the table every
// colour dialog of the program shares.
#pragma once
#include <afxwin.h>
#include <afxcoll.h>
#include <afxcmn.h>
#include <afxdlgs.h>

class CUST_CLR_DLG : public CColorDialog {
public:
    enum { IDC_OPACITY = 3015, IDC_OPACITY_VALUE = 3016, IDC_OPACITY_LABEL = 3017 };
    // position: the bottom-left corner of the dialog on the screen, or null for centred.
    CUST_CLR_DLG(COLORREF initial, int opacity, const POINT* position, DWORD flags, CWnd* parent);

    // After OK: the colour is GetColor(), the opacity this.
    int GetOpacity() const { return m_opacity; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void ShowOpacity();

    CSliderCtrl m_slider;
    CStatic m_value;
    CStatic m_label;
    POINT m_position = {-1, -1};
    int m_opacity = 100;
};
