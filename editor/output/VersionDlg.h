// The version dialog listing the versions of the program files, resource libraries and drivers.
// Until the output subsystem joins it answers Cancel without showing a window.
#pragma once
#include <afxwin.h>

class VersionDlg : public CDialog {
public:
    enum { IDD = 112 };
    explicit VersionDlg(CWnd* parent = NULL) : CDialog(static_cast<UINT>(IDD), parent) {}

    int DoModal() override { return IDCANCEL; }
};
