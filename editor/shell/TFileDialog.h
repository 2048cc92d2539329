// The editor's open and save dialog. The skin (background, bitmap buttons, toolbar) joins with
// the dialog kit; this is the common file dialog with the editor's initial name and folder.
#pragma once
#include <afxcoll.h>
#include <afxdlgs.h>

class TFileDialog : public CFileDialog {
public:
    // The file name splits into its title, shown in the dialog, and its folder, where the dialog
    // starts. filter: "name|pattern|...||".
    TFileDialog(BOOL open, LPCTSTR defExt = NULL, LPCTSTR fileName = NULL,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = NULL,
                CWnd* parent = NULL);

    int DoModal() override;

    CString m_okCaption;
    DWORD m_dwCallerFlags;
    CString m_initialFolder;
};
