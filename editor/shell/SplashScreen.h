// The start-up splash: a modeless picture with the product line and a status line, shown without
// activation while the editor starts.
#pragma once
#include <afxwin.h>

#include "model/Dib.h"
#include "shell/XDC.h"
#include "shell/XPalette.h"

class SplashScreen : public CDialog {
public:
    enum { IDD = 840, kProductId = 1700, kStatusId = 1701 };

    // Created at once, as a child of the parent (start-up gives the desktop window).
    explicit SplashScreen(CWnd* parent);
    ~SplashScreen() override;

    void DrawBackground(CDC* dc);

    XStatic m_product;
    XStatic m_status;
    Dib m_picture;
    XPalette m_palette;
    HWND m_hParent;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
