// "Kavlo400Movies.log": the made files, each with the time it was recorded, and the folders that
// captures were written to, each with the time it was first seen. A user constructs the log (which
// reads the file), does one thing and destroys it (which writes the file back).
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

class MadeMovieLog {
public:
    struct Entry {
        CString text;
        CTime time;
    };

    // A missing log gives empty lists; so does a damaged one (with a trace).
    MadeMovieLog();
    ~MadeMovieLog();

    MadeMovieLog(const MadeMovieLog&) = delete;
    MadeMovieLog& operator=(const MadeMovieLog&) = delete;

    // Writes both lists and empties them. The file is replaced only when it was written whole.
    void Save();
    void Add(const char* path);
    void AddFolder(const char* path);
    // Cookie 0 starts at the first folder; after the last one the folder is "" and the cookie 0.
    void GetNext(CString& folder, int& cookie);
    void RemoveMissing();
    void Clear(BOOL forceWritable);
    void RemoveOlderThan(CTime limit);
    DWORD GetExistingKilobytes();
    int GetFiles(CStringArray& names, CDWordArray& kilobytes, CArray<CTime, CTime>& created);
    void FindAviFiles(const CString& folder, CStringArray& names, CDWordArray& kilobytes,
                      CArray<CTime, CTime>& created);

    const CList<Entry*, Entry*>& GetFileList() const { return m_files; }
    const CList<Entry*, Entry*>& GetFolderList() const { return m_folders; }

    int m_nFilesRead;
    int m_nFoldersRead;

private:
    void Read(CArchive& ar);
    static void FreeList(CList<Entry*, Entry*>& list);

    CList<Entry*, Entry*> m_files;
    CList<Entry*, Entry*> m_folders;
    CMapStringToPtr m_folderMap;
    CString m_path;
    POSITION m_cursor;
    // An explicit save empties the lists; saving them again at destruction would wipe the file.
    BOOL m_bSavedEmpty = FALSE;
};

// The path with each component as the file system stores it; a path that does not exist comes
// back in upper case.
CString LongPathName(const CString& path);
