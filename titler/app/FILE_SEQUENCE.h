// FILE_SEQUENCE: steps through the file names of one extension in one directory, in name order;
// the document templates use it to go to the next or previous file of a type.
#pragma once
#include <afx.h>

#include "app/FILE_LIST.h"

class FILE_SEQUENCE {
public:
    virtual ~FILE_SEQUENCE() = default;
    virtual void Rescan() = 0;
    // Full paths; empty past either end.
    virtual CString Current() = 0;
    virtual CString Next() = 0;
    virtual CString Previous() = 0;
    virtual void Select(int index) = 0;
    virtual int GetIndex() = 0;
    virtual int GetCount() = 0;
    // Directory and extension from the path, then the list again.
    virtual void SetPath(const char* path) = 0;
    // FILE_LIST::Find's modes.
    virtual int Find(const char* name, int mode) = 0;
    virtual CString GetPattern() = 0;
};

// The files directory + "*" + extension.
class DIRECTORY_FILE_SEQUENCE : public FILE_SEQUENCE {
public:
    // A path such as a directory, "*" and an extension.
    explicit DIRECTORY_FILE_SEQUENCE(const char* pattern);
    void Rescan() override;
    CString Current() override { return m_list.CurrentPath(); }
    CString Next() override { return m_list.NextPath(); }
    CString Previous() override { return m_list.PreviousPath(); }
    void Select(int index) override { m_list.SetIndex(index); }
    int GetIndex() override { return m_list.Index(); }
    int GetCount() override { return m_list.Count(); }
    void SetPath(const char* path) override;
    int Find(const char* name, int mode) override { return m_list.Find(name, mode); }
    CString GetPattern() override { return m_directory + "*" + m_extension; }

private:
    void TakePath(const char* path);
    CString m_directory;
    CString m_extension;
    FILE_LIST m_list;
};
