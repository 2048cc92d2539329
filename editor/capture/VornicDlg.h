// The cable set-up dialog. Until the hardware set-up joins, it answers Cancel without showing a
// window, so callers see the set-up left as it was.
#pragma once
#include <afxwin.h>

class VornicDlg : public CDialog {
public:
    enum { IDD = 837 };
    explicit VornicDlg(CWnd* parent = NULL) : CDialog(static_cast<UINT>(IDD), parent) {}

    int DoModal() override { return IDCANCEL; }
};
