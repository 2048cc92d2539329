// The owner of the editor's working folder: private copies of the user's files that clips use,
// so that an edit cannot harm the user's own file and undo can bring a copy back. Working files
// that no asset uses any more wait on a pending list until their total size reaches the limit,
// the oldest going first; every working file is removed at start and at exit.
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

class ClipList;

class AssetManager {
public:
    enum { kPendingLimit = 10000000 };

    // The folder is the main path's "Temp\"; it is made when missing and cleared of leftovers.
    AssetManager();
    explicit AssetManager(const CString& folder);
    // Removes every working file, used or pending.
    ~AssetManager();

    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // The application's manager; null before start-up made it.
    static AssetManager* Get();

    // The folder, then "_x", a four-digit number and the extension of like.
    CString MakeUniqueName(const CString& like);
    // A new working file holding the bytes; "" when it cannot be made.
    CString CreateFile(const CString& like, const void* data, int length);
    // Gives the clips whose assets need it their own working-file copies.
    void CopyWorkingFiles(ClipList& clips);
    // The file is no longer owned by an asset: it waits on the pending list.
    void DeleteWorkingFile(const CString& name);
    // The file is owned again and leaves the pending list.
    void Reclaim(const CString& name);
    // 1 when the file is gone or was not there.
    static BOOL DeleteFile(const CString& path);
    // Deletes every file of the folder whose name begins with "_x".
    void DeleteLeftovers(const CString& folder);

    CString GetFolder() const { return m_folder; }
    int GetPendingTotal() const { return m_nPendingTotal; }
    int GetPendingCount() const { return static_cast<int>(m_pendingNames.GetCount()); }
    BOOL IsPending(const CString& name) const;
    // For tests: the limit at which pending files are deleted.
    void SetLimit(int limit) { m_nLimit = limit; }

private:
    void Init(const CString& folder);
    void RemovePendingAt(POSITION namePos, POSITION sizePos);

    CString m_folder;
    int m_nCounter;
    CStringList m_pendingNames;
    CList<int, int> m_pendingSizes;
    int m_nPendingTotal;
    int m_nLimit;
};
