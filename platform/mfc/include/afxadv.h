// The recent-file list of an application: the newest file first, no file twice (paths compare
// case-insensitively), kept in the application's profile as the entries File1, File2 ... of the
// section "Recent File List".
#pragma once
#include "afxcmd.h"

#define AFX_ABBREV_FILENAME_LEN 30

class CRecentFileList {
public:
    // nStart: the command id offset of the first entry in menus; lpszEntryFormat: "File%d".
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                    int nMaxDispLen = AFX_ABBREV_FILENAME_LEN);
    virtual ~CRecentFileList();

    int GetSize() const { return m_nSize; }
    // Entry nIndex (empty when unused).
    CString& operator[](int nIndex) { return m_arrNames[nIndex]; }

    // Takes an entry out; the later ones move up.
    virtual void Remove(int nIndex);
    // Puts the full path first; an entry for the same file moves up, else the last one drops off.
    virtual void Add(LPCTSTR lpszPathName);

    // The name a menu shows for entry nIndex: without its folder when the folder is lpszCurDir
    // (nCurDir characters), else shortened to m_nMaxDisplayLength with "..." for the middle
    // folders. FALSE for an unused entry.
    BOOL GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir, int nCurDir,
                        BOOL bAtLeastName = TRUE) const;
    // The menu entries (window half); without a menu, the item is enabled when the list has a file.
    virtual void UpdateMenu(CCmdUI* pCmdUI);

    // Reads and writes the list through the application's profile functions.
    virtual void ReadList();
    virtual void WriteList();

    int m_nSize;
    CString* m_arrNames;
    CString m_strSectionName;
    CString m_strEntryFormat;
    UINT m_nStart;
    int m_nMaxDisplayLength;
    CString m_strOriginal;  // the menu item's own text (window half)

    CRecentFileList(const CRecentFileList&) = delete;
    CRecentFileList& operator=(const CRecentFileList&) = delete;
};

// The name of a path shortened to nMaxLength characters ("C:\...\folder\name.ext"); with
// bAtLeastName the file name is kept even when it alone is too long.
void AFXAPI AfxAbbreviateName(LPTSTR lpszCanon, int nMaxLength, BOOL bAtLeastName);
