// ABOUT_DLG: the About box. Its layout and texts are dialog template 100 of the language library;
// the class only centres it.
#pragma once
#include <afxwin.h>
#include <afxdlgs.h>

class ABOUT_DLG : public CDialog {
public:
    ABOUT_DLG();
    BOOL OnInitDialog() override;

    CFont m_font;
};
