/*
 * Keeps two lists on disk, made files and capture folders, as two runs of entries that each start
 * with a count. The constructor fills the lists through Read, the other methods work on them in
 * memory, and the destructor writes them back through Save. Folders are also held in a map, so
 * that AddFolder can refuse one it already knows. The folder list in turn tells GetFiles where to
 * look for captured pictures.
 */
#include "model/MadeMovieLog.h"

#include <cstdint>

#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// True for a folder as well as a file, and false whenever the attributes can't be read.
BOOL Exists(const CString& path) { return ::GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES; }

// Each entry is at least a one-byte string length and a four-byte time.
const DWORD kLeastEntryBytes = 5;

}  // namespace

// Works from the last component back: the name is looked up on disk, then the part before it goes
// through the same call. "C:\Clips\HOLIDA~1.AVI" gets its long file name, then "Clips" is looked
// up, and "C:" ends the recursion because it has no backslash.
CString LongPathName(const CString& path) {
    if (!Exists(path)) {
        CString upper = path;
        upper.MakeUpper();
        return upper;
    }
    int slash = path.ReverseFind('\\');
    if (slash < 0)
        return path;
    WIN32_FIND_DATA data;
    HANDLE find = ::FindFirstFile(path, &data);
    // The component as given stands in when the search finds nothing.
    CString name = path.Mid(slash + 1);
    if (find != INVALID_HANDLE_VALUE) {
        name = data.cFileName;
        ::FindClose(find);
    }
    return LongPathName(path.Left(slash)) + "\\" + name;
}

MadeMovieLog::MadeMovieLog() : m_nFilesRead(0), m_nFoldersRead(0), m_files(10), m_folders(10), m_folderMap(10), m_cursor(NULL) {
    // The table size has to be set while the map is still empty.
    m_folderMap.InitHashTable(17);
    if (Settings* settings = GetSettings())
        m_path = settings->GetMakeMovieLog();
    CFile file;
    if (m_path.IsEmpty() || !file.Open(m_path, CFile::modeRead | CFile::shareDenyWrite))
        return;
    try {
        CArchive ar(&file, CArchive::load, 4096);
        Read(ar);
        ar.Close();
    } catch (CException* e) {
        // A damaged log counts as empty rather than failing the capture that records into it.
        e->Delete();
        // Read appends entries as it goes, so a failure halfway leaves some in the lists and the
        // map.
        FreeList(m_files);
        FreeList(m_folders);
        m_folderMap.RemoveAll();
        m_nFilesRead = m_nFoldersRead = 0;
        LogMessage("MadeMovieLog: '%s' is damaged, read as empty\n", (LPCTSTR)m_path);
    }
}

MadeMovieLog::~MadeMovieLog() {
    // After a successful Save the lists are empty, so the file is written again only if entries
    // were added since.
    if (!m_bSavedEmpty || !m_files.IsEmpty() || !m_folders.IsEmpty())
        Save();
    FreeList(m_files);
    FreeList(m_folders);
}

void MadeMovieLog::FreeList(CList<Entry*, Entry*>& list) {
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

void MadeMovieLog::Read(CArchive& ar) {
    DWORD length = ar.GetFile()->GetLength();
    for (int section = 0; section < 2; section++) {
        DWORD count = 0;
        ar >> count;
        // Refuses an impossible count before the loop allocates anything: a file of 100 bytes can
        // hold at most 20 entries, so a count of 21 throws.
        if (count > length / kLeastEntryBytes)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        for (DWORD i = 0; i < count; i++) {
            Entry* entry = new Entry;
            DWORD time = 0;
            try {
                ar >> entry->text >> time;
            } catch (CException*) {
                // The entry is in no list yet, so the constructor's cleanup would not reach it.
                delete entry;
                throw;
            }
            // The stored 32 bits are taken as signed: 0xFFFFFFFF becomes -1, not 4294967295.
            entry->time = CTime(static_cast<int32_t>(time));
            if (section == 0) {
                m_files.AddTail(entry);
                m_nFilesRead++;
            } else {
                m_folders.AddTail(entry);
                // Numbers the folders from 1 in reading order. AddFolder only tests whether the
                // key is present.
                m_folderMap.SetAt(entry->text, reinterpret_cast<void*>(static_cast<intptr_t>(m_folderMap.GetCount() + 1)));
                m_nFoldersRead++;
            }
        }
    }
}

void MadeMovieLog::Save() {
    if (m_path.IsEmpty())
        return;
    // The temporary lies beside the log, so the final move stays within one folder.
    CString temp = m_path + ".~sv";
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite))
        return;
    BOOL written = FALSE;
    try {
        CArchive ar(&file, CArchive::store, 4096);
        for (int section = 0; section < 2; section++) {
            CList<Entry*, Entry*>& list = section == 0 ? m_files : m_folders;
            ar << static_cast<DWORD>(list.GetCount());
            for (POSITION pos = list.GetHeadPosition(); pos;) {
                Entry* entry = list.GetNext(pos);
                ar << entry->text << static_cast<DWORD>(entry->time.GetTime());
            }
        }
        ar.Close();
        file.Close();
        // Closing the archive flushes its buffer and can still throw, so success counts only after
        // both closes.
        written = TRUE;
    } catch (CException* e) {
        e->Delete();
        file.Abort();
    }
    if (!written || !::MoveFileEx(temp, m_path, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFile(temp);
        LogMessage("MadeMovieLog: can't write '%s'\n", (LPCTSTR)m_path);
        return;
    }
    // Reached only on success. After a failure the lists keep their entries.
    FreeList(m_files);
    FreeList(m_folders);
    // The cursor pointed into the folder list that was just freed.
    m_cursor = NULL;
    m_bSavedEmpty = TRUE;
}

void MadeMovieLog::Add(const char* path) {
    Entry* entry = new Entry;
    entry->text = path;
    entry->time = CTime::GetCurrentTime();
    m_files.AddTail(entry);
}

void MadeMovieLog::AddFolder(const char* path) {
    CString folder = PathToFolder(CString(path));
    // LongPathName splits at the last backslash, so a trailing one would give it an empty last
    // component.
    RemoveBackslash(folder);
    CString key = LongPathName(folder);
    // Lower case makes spellings that differ only in case one key. The backslash is needed because
    // FindAviFiles appends its pattern directly to this text.
    key.MakeLower();
    key += "\\";
    void* number = NULL;
    if (m_folderMap.Lookup(key, number))
        return;
    m_folderMap.SetAt(key, reinterpret_cast<void*>(static_cast<intptr_t>(m_folderMap.GetCount() + 1)));
    Entry* entry = new Entry;
    entry->text = key;
    entry->time = CTime::GetCurrentTime();
    m_folders.AddTail(entry);
}

// The position lives in the log, not in the cookie, so only one walk over the folders can run at a
// time. The cookie merely tells a start from a continuation.
void MadeMovieLog::GetNext(CString& folder, int& cookie) {
    if (cookie == 0)
        m_cursor = m_folders.GetHeadPosition();
    if (!m_cursor) {
        folder = "";
        cookie = 0;
        return;
    }
    folder = m_folders.GetNext(m_cursor)->text;
    cookie++;
}

void MadeMovieLog::RemoveMissing() {
    for (POSITION pos = m_files.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the entry goes, so the walk survives the removal.
        POSITION at = pos;
        Entry* entry = m_files.GetNext(pos);
        if (!Exists(entry->text)) {
            m_files.RemoveAt(at);
            delete entry;
        }
    }
}

// Deletes the files themselves from the disk, not just their entries. An entry leaves the list
// even if its file could not be deleted. The folder list stays.
void MadeMovieLog::Clear(BOOL forceWritable) {
    while (!m_files.IsEmpty()) {
        Entry* entry = m_files.RemoveHead();
        // DeleteFile refuses a read-only file, so the attribute has to go first.
        if (forceWritable) {
            DWORD attributes = ::GetFileAttributes(entry->text);
            if (attributes != INVALID_FILE_ATTRIBUTES)
                ::SetFileAttributes(entry->text, attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        ::DeleteFile(entry->text);
        delete entry;
    }
}

void MadeMovieLog::RemoveOlderThan(CTime limit) {
    for (POSITION pos = m_files.GetHeadPosition(); pos;) {
        POSITION at = pos;
        Entry* entry = m_files.GetNext(pos);
        if (entry->time < limit) {
            m_files.RemoveAt(at);
            delete entry;
        }
    }
}

// Each size is cut to whole kilobytes before it is added: three files of 1500 bytes give 3, not 4.
// Missing files add nothing, and a path recorded twice counts twice.
DWORD MadeMovieLog::GetExistingKilobytes() {
    DWORD total = 0;
    for (POSITION pos = m_files.GetHeadPosition(); pos;) {
        Entry* entry = m_files.GetNext(pos);
        CFileStatus status;
        if (CFile::GetStatus(entry->text, status))
            total += static_cast<DWORD>(status.m_size / 1024);
    }
    return total;
}

int MadeMovieLog::GetFiles(CStringArray& names, CDWordArray& kilobytes, CArray<CTime, CTime>& created) {
    names.RemoveAll();
    kilobytes.RemoveAll();
    created.RemoveAll();
    // The present capture folder joins the log first, so it is searched even if no capture was
    // recorded there.
    if (Settings* settings = GetSettings())
        AddFolder(settings->GetCapturedVideoFile());
    for (POSITION pos = m_folders.GetHeadPosition(); pos;)
        FindAviFiles(m_folders.GetNext(pos)->text, names, kilobytes, created);
    return 1;
}

void MadeMovieLog::FindAviFiles(const CString& folder, CStringArray& names, CDWordArray& kilobytes,
                                CArray<CTime, CTime>& created) {
    WIN32_FIND_DATA data;
    HANDLE find = ::FindFirstFile(folder + "*.avi", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    CString sceneExtension = LoadResString(50450);
    do {
        CString path = folder + data.cFileName;
        CString scenes = path;
        ReplaceExtension(scenes, sceneExtension);
        // Only a picture file with its scene file beside it is listed. In a do-while loop,
        // continue still runs the FindNextFile condition, so the search moves on.
        if (!Exists(scenes))
            continue;
        names.Add(LongPathName(path));
        // Both halves are joined in 64 bits: high 1 and low 1073741824 make 5368709120 bytes,
        // stored as 5242880 kilobytes.
        ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        kilobytes.Add(static_cast<DWORD>(size / 1024));
        created.Add(CTime(data.ftCreationTime));
    } while (::FindNextFile(find, &data));
    ::FindClose(find);
}
