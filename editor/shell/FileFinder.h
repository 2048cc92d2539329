// Every file that matches a pattern in the current folder and all folders below it, collected at
// once and then handed out one by one.
#pragma once
#include <afx.h>
#include <afxcoll.h>

class FileFinder {
public:
    FileFinder() : m_nCursor(0) {}

    // The pattern may carry a folder; a relative one starts at the current folder. TRUE when at
    // least one path was found. The process's current folder is left alone.
    BOOL Find(CString pattern);
    // Makes the next path current; TRUE while further paths remain, FALSE (and nothing changes)
    // when none was left.
    BOOL Next();
    CString GetCurrent() const { return m_current; }
    int GetCount() const { return static_cast<int>(m_paths.GetSize()); }

private:
    void Search(const CString& folder, const CString& pattern);

    CStringArray m_paths;
    int m_nCursor;
    CString m_current;
};
