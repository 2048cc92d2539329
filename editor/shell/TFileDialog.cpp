#include "shell/TFileDialog.h"

#include "shell/PathUtil.h"

TFileDialog::TFileDialog(BOOL open, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : CFileDialog(open, defExt, NULL, flags, filter, parent), m_dwCallerFlags(flags) {
    CString name(fileName ? fileName : "");
    if (!name.IsEmpty()) {
        CString title = PathToFileName(name);
        lstrcpyn(m_szFileName, title, _MAX_PATH);
        m_initialFolder = PathToFolder(name);
    }
}

int TFileDialog::DoModal() {
    m_dwCallerFlags = m_ofn.Flags;
    if (!m_initialFolder.IsEmpty())
        m_ofn.lpstrInitialDir = m_initialFolder;
    return CFileDialog::DoModal();
}
