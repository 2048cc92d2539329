// FILE_LIST: a sorted listing of the files of a directory that match a wildcard, with a current
// entry to step through them (the file utilities and the keypad's next and previous file). Names
// are ordered case-insensitively, the language's name order.
#pragma once
#include <afx.h>

#include <vector>

class FILE_LIST {
public:
    // Lists the pattern (a directory and a wildcard name), skipping entries whose attributes
    // share a bit with the mask and names outside the bounds (empty: unbounded).
    FILE_LIST(const char* pattern, const char* lower, const char* upper, DWORD mask);

    int Count() const { return static_cast<int>(m_names.size()); }
    int Index() const { return m_index; }
    // The entry after, before, at an index, or the current one; empty text beyond the ends.
    CString Next();
    CString Previous();
    CString At(int index) const;
    CString Current() const { return At(m_index); }
    // The same with the directory in front.
    CString NextPath();
    CString PreviousPath();
    CString PathAt(int index) const;
    CString CurrentPath() const { return PathAt(m_index); }
    void Reset() { m_index = -1; }
    void ToEnd() { m_index = Count(); }
    // The index, at most the count; answered.
    int SetIndex(int index);
    // i = the first entry ordered at or after the name. Mode 1: the first at or after, 2: the
    // first after, -1: the last at or before, -2: the last before, 0: exactly (-1 when missing).
    // A name after every entry gives the count in modes 0, 1 and 2 and count - 1 in -1 and -2.
    int Find(const char* name, int mode) const;
    const CString& Directory() const { return m_directory; }

private:
    int m_index = -1;
    CString m_pattern;
    CString m_directory;
    CString m_lower;
    CString m_upper;
    DWORD m_mask;
    std::vector<CString> m_names;
    BOOL m_sorted = FALSE;
};

// Attribute mask of the commands: hidden, system, directory and temporary entries are skipped.
#define FILE_LIST_MASK 278
