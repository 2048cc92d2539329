// The codec's about box: the logo and the product name, no buttons (it closes from its system menu
// or with Escape). ICM_ABOUT and ICM_CONFIGURE both show it.
#pragma once
#include "afxwin.h"
#include "ZandCodeRes.h"

class CodecAboutDlg : public CDialog {
public:
    enum { IDD = IDD_CODEC_ABOUT };
    explicit CodecAboutDlg(CWnd* pParent = NULL);
};
