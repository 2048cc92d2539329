/*
 * Expands a file pattern into a list of full paths, each folder's own matches before those of its
 * subfolders. Find splits off the folder, makes it absolute and has Search fill m_paths
 * recursively; Next then copies one path at a time into m_current. Nothing is current until Next
 * is called after Find.
 */
#include "shell/FileFinder.h"

#include <windows.h>

#include "shell/PathUtil.h"

BOOL FileFinder::Find(CString pattern) {
    m_paths.RemoveAll();
    m_nCursor = 0;
    m_current.Empty();
    // Walks absolute paths, so threads that rely on the current folder are not disturbed.
    CString folder;
    // "clips\*.avi" gives the folder "clips\" and the pattern "*.avi"; without a backslash the
    // folder stays empty.
    int slash = pattern.ReverseFind('\\');
    if (slash >= 0) {
        folder = pattern.Left(slash + 1);
        pattern = pattern.Mid(slash + 1);
    }
    if (IsRelativePath(folder)) {
        char current[MAX_PATH];
        DWORD n = GetCurrentDirectory(sizeof(current), current);
        if (n == 0 || n >= sizeof(current))
            return FALSE;
        CString base(current);
        MakePathAbsolute(folder, base);
        if (folder.IsEmpty())
            folder = base;
    } else if (folder[0] == '\\' && !IsUncPath(folder)) {
        // A folder such as "\clips\" has a root but no drive, so the current folder is fetched to
        // complete it.
        char current[MAX_PATH];
        DWORD n = GetCurrentDirectory(sizeof(current), current);
        if (n > 0 && n < sizeof(current))
            MakePathAbsolute(folder, CString(current));
    }
    AddBackslash(folder);
    Search(folder, pattern);
    m_nCursor = 0;
    return m_paths.GetSize() > 0;
}

void FileFinder::Search(const CString& folder, const CString& pattern) {
    WIN32_FIND_DATA data;
    HANDLE hFind = FindFirstFile(folder + pattern, &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            CString name(data.cFileName);
            if (name != "." && name != "..")
                m_paths.Add(folder + name);
        } while (FindNextFile(hFind, &data));
        FindClose(hFind);
    }
    // Subfolders need a scan of their own, because their names need not match the pattern.
    hFind = FindFirstFile(folder + "*.*", &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        CString name(data.cFileName);
        // The test of the last character keeps out "." and "..", which would make the recursion
        // endless.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.Right(1) != ".")
            Search(folder + name + "\\", pattern);
    } while (FindNextFile(hFind, &data));
    FindClose(hFind);
}

BOOL FileFinder::Next() {
    if (m_nCursor >= m_paths.GetSize())
        return FALSE;
    // With two paths the first call answers TRUE and the second FALSE, yet the second path is then
    // current and still has to be used.
    m_current = m_paths[m_nCursor++];
    return m_nCursor < m_paths.GetSize();
}
