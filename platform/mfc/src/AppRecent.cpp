// The recent-file list.
#include <cstdio>
#include <cstring>
#include <string>

#include "AppInternal.h"

// Keeps the paths of recently used files in an array of m_nSize slots, newest first, and prepares
// them for display. Add and Remove change only the array, so a change outlasts the program only
// once WriteList has run; ReadList fills the slots again from the same profile section. A size of
// zero or less becomes 1, because Add writes slot 0 without a further check. The class must
// declare m_nSize before m_arrNames, since members are initialised in declaration order and the
// array takes its length from m_nSize.
CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat,
                                 int nSize, int nMaxDispLen)
    : m_nSize(nSize > 0 ? nSize : 1),
      m_arrNames(new CString[m_nSize]),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart),
      m_nMaxDisplayLength(nMaxDispLen) {}

CRecentFileList::~CRecentFileList() { delete[] m_arrNames; }

void CRecentFileList::Add(LPCTSTR lpszPathName) {
    if (!lpszPathName || !*lpszPathName)
        return;
    char szFull[_MAX_PATH];
    AfxFullPath(szFull, lpszPathName);
    // The entry of the same file moves to the top; otherwise the last entry makes room.
    int iMRU = 0;
    // The search stops short of the last slot, so a match there and no match at all are handled
    // alike: that slot is overwritten. With A B C D, adding C stops at 2 and gives C A B D; adding
    // E stops at 3 and gives E A B C.
    for (; iMRU < m_nSize - 1; ++iMRU)
        if (AfxComparePath(m_arrNames[iMRU], szFull))
            break;
    // Runs downwards so that each name is copied before its slot is overwritten.
    for (; iMRU > 0; --iMRU)
        m_arrNames[iMRU] = m_arrNames[iMRU - 1];
    m_arrNames[0] = szFull;
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nSize)
        return;
    m_arrNames[nIndex].Empty();
    int iMRU = nIndex;
    for (; iMRU < m_nSize - 1; ++iMRU)
        m_arrNames[iMRU] = m_arrNames[iMRU + 1];
    // iMRU is now the last slot, whose name was also copied one up; without this it would be
    // listed twice. Removing slot 1 of A B C D leaves A C D and an empty slot.
    m_arrNames[iMRU].Empty();
}

void CRecentFileList::ReadList() {
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    for (int iMRU = 0; iMRU < m_nSize; ++iMRU) {
        CString entry;
        entry.Format(m_strEntryFormat, iMRU + 1);
        // Slot 0 is entry number 1. An entry missing from the profile comes back as "", which
        // marks the slot as empty.
        m_arrNames[iMRU] = pApp->GetProfileString(m_strSectionName, entry, "");
    }
}

void CRecentFileList::WriteList() {
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    // The section is written anew, so entries of a longer list do not linger.
    pApp->WriteProfileString(m_strSectionName, NULL, NULL);
    for (int iMRU = 0; iMRU < m_nSize; ++iMRU) {
        // Slots keep their numbers even when an empty one is skipped, and ReadList turns the
        // absent entry back into an empty slot.
        if (m_arrNames[iMRU].IsEmpty())
            continue;
        CString entry;
        entry.Format(m_strEntryFormat, iMRU + 1);
        pApp->WriteProfileString(m_strSectionName, entry, m_arrNames[iMRU]);
    }
}

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir,
                                     int nCurDir, BOOL bAtLeastName) const {
    // On FALSE, strName is left as it was.
    if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[nIndex].IsEmpty())
        return FALSE;
    const CString& path = m_arrNames[nIndex];
    CString shown = path;
    // A file of the current folder shows without the folder.
    if (lpszCurDir && nCurDir > 0 && path.GetLength() > nCurDir &&
        path.Left(nCurDir).CompareNoCase(CString(lpszCurDir, nCurDir)) == 0 &&
        path.Find('\\', nCurDir + (path[nCurDir] == '\\' ? 1 : 0)) < 0) {
        shown = path.Mid(nCurDir + (path[nCurDir] == '\\' ? 1 : 0));
    }
    int nLen = shown.GetLength();
    // The abbreviation works in place and never makes the text longer, so the present length plus
    // the terminating zero is enough room.
    LPTSTR p = shown.GetBuffer(nLen + 1);
    AfxAbbreviateName(p, m_nMaxDisplayLength, bAtLeastName);
    shown.ReleaseBuffer();
    strName = shown;
    return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
    if (pCmdUI->m_pMenu && AfxGetWndHooks()->pfnUpdateRecentFileMenu) {
        AfxGetWndHooks()->pfnUpdateRecentFileMenu(this, pCmdUI);
        return;
    }
    // The first slot speaks for the whole list, as Add fills from the top and Remove closes the
    // gap it makes.
    pCmdUI->Enable(m_nSize > 0 && !m_arrNames[0].IsEmpty());
}

// Shortens a path in place to nMaxLength characters by replacing folders after the root with
// "...\". If even that is too long, the bare name remains; a name that is itself too long is kept
// whole with bAtLeastName and otherwise becomes an empty string.
void AFXAPI AfxAbbreviateName(LPTSTR lpszCanon, int nMaxLength, BOOL bAtLeastName) {
    if (!lpszCanon)
        return;
    int nLength = static_cast<int>(std::strlen(lpszCanon));
    if (nLength <= nMaxLength)
        return;
    // The file name alone when even "X:\...\name" is too long.
    char* pName = std::strrchr(lpszCanon, '\\');
    const char* pFileName = pName ? pName + 1 : lpszCanon;
    int nFileName = static_cast<int>(std::strlen(pFileName));
    // Root part: "X:\" or "\\server\share\".
    const char* pRootEnd = lpszCanon;
    if (lpszCanon[0] == '\\' && lpszCanon[1] == '\\') {
        const char* p = std::strchr(lpszCanon + 2, '\\');
        p = p ? std::strchr(p + 1, '\\') : NULL;
        pRootEnd = p ? p + 1 : lpszCanon;
    } else if (lpszCanon[0] && lpszCanon[1] == ':') {
        pRootEnd = lpszCanon + (lpszCanon[2] == '\\' ? 3 : 2);
    }
    int nRoot = static_cast<int>(pRootEnd - lpszCanon);
    const char kEllipsis[] = "...\\";
    if (nRoot + 4 + nFileName > nMaxLength) {
        if (bAtLeastName || nFileName <= nMaxLength)
            std::memmove(lpszCanon, pFileName, static_cast<size_t>(nFileName) + 1);
        else
            lpszCanon[0] = '\0';
        return;
    }
    // Keep as many trailing folders as fit after "root...\".
    const char* pTail = pFileName;
    // Each round moves pTail back by one folder while root, ellipsis and tail still fit. For
    // "C:\work\reports\may\sales.txt" and a limit of 25, "may\sales.txt" needs 3 + 4 + 13 = 20 and
    // is taken; adding "reports\" needs 28 and ends the loop, giving "C:\...\may\sales.txt".
    while (pTail > pRootEnd) {
        const char* pPrev = pTail - 1;  // the separator before pTail
        while (pPrev > pRootEnd && *(pPrev - 1) != '\\')
            --pPrev;
        int nTail = static_cast<int>(std::strlen(pPrev));
        if (nRoot + 4 + nTail > nMaxLength || pPrev <= pRootEnd)
            break;
        pTail = pPrev;
    }
    // Built in a separate string because pTail points into the buffer that is about to be
    // overwritten.
    std::string result(lpszCanon, static_cast<size_t>(nRoot));
    result += kEllipsis;
    result += pTail;
    std::memcpy(lpszCanon, result.c_str(), result.size() + 1);
}
