// The version dialog: the product and file versions of the program's files, its resource
// libraries and the deck-cable driver's files.
#pragma once
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class VersionDlg : public TDialog {
public:
    enum { IDD = 112, idResourceName = 2062, idTitlerResourceName = 2061 };
    explicit VersionDlg(CWnd* parent = NULL);

    // One row: the file, and the controls of its product and file versions.
    struct Row {
        CString path;
        int productId, fileId;
    };
    // The rows of this installation; the driver's own two only while its library is loaded.
    static int GetRows(Row* rows, int capacity, CString* resourceName, CString* titlerResourceName);
    // A version value, "???" when the file has no version block or not that value.
    static CString ReadVersion(LPCTSTR path, LPCTSTR name);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    DibButton m_ok;
};
