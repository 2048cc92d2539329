// CFile over the platform's file handles: open modes and share modes, and errors as
// CFileException with the cause the platform's error code maps to.
#include <cstring>

#include "afx.h"

// Wraps one platform file handle together with the full path it was opened by and a flag saying
// whether the destructor closes it. Open fills all three on success, and Close and Abort put them
// back to the unopened state. The I/O methods pass the handle straight to the platform and turn a
// failure into a thrown CFileException that carries the stored name. Open and the two GetStatus
// forms answer FALSE instead of throwing. Positions and sizes are 32-bit values throughout.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Times at or before 1970 become 0, which the GetStatus methods treat as "not recorded". Fractions
// of a second are dropped: a time 25,000,000 steps past the epoch gives 2.
CTime TimeFromFileTime(const FILETIME& ft) {
    ULONGLONG t = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const ULONGLONG epoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns steps from 1601
    if (t <= epoch)
        return CTime(0);
    return CTime(static_cast<int64_t>((t - epoch) / 10000000ULL));
}

// Cuts a name that is too long so that the terminator still fits, and a null source gives an empty
// string. The array reference ties the limit to a buffer of exactly _MAX_PATH characters.
void CopyName(TCHAR (&dest)[_MAX_PATH], LPCTSTR src) {
    size_t n = src ? std::strlen(src) : 0;
    if (n >= _MAX_PATH)
        n = _MAX_PATH - 1;
    if (n)
        std::memcpy(dest, src, n);
    dest[n] = '\0';
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// A handle attached this way is not closed by the destructor; the caller closes it or calls Close
// explicitly.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// Throws where Open would answer FALSE. Since a constructor that throws runs no destructor, this
// relies on Open leaving no handle behind when it fails.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete) {
        // Close throws when the handle cannot be closed, and an exception must not leave a
        // destructor, so it ends here. It is thrown as a pointer and has to be freed with Delete.
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

// Must be called straight after the failing platform call, because any other call in between may
// replace the last error.
void CFile::ThrowLastError() const {
    CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), m_strFileName);
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pException) {
    // The object is reset before anything can fail, so after a FALSE result it counts as unopened
    // and has no name.
    m_bCloseOnDelete = FALSE;
    m_hFile = hFileNull;
    m_strFileName.Empty();
    // Text and binary mode make no difference here: bytes pass through Read and Write unchanged.
    nOpenFlags &= ~static_cast<UINT>(typeText | typeBinary);

    DWORD access;
    switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    default: access = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD share;
    // The platform states what others may do, while these flags state what they may not, so each
    // case is turned round: denying write leaves only read sharing.
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // compatibility and exclusive
    }
    // The last member is the inherit flag: child processes can inherit the handle unless
    // modeNoInherit is given.
    SECURITY_ATTRIBUTES sa = {sizeof(SECURITY_ATTRIBUTES), NULL,
                              (nOpenFlags & modeNoInherit) == 0};
    DWORD disposition = OPEN_EXISTING;
    // modeNoTruncate matters only together with modeCreate: the pair keeps an existing file's
    // contents, while modeCreate alone empties it. Without modeCreate a missing file is an error.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE h = ::CreateFileA(lpszFileName, access, share, &sa, disposition, FILE_ATTRIBUTE_NORMAL,
                             NULL);
    if (h == INVALID_HANDLE_VALUE) {
        if (pException) {
            // The error code is read first, before another call can change it, and the cause is
            // then derived from it.
            pException->m_lOsError = static_cast<LONG>(::GetLastError());
            pException->m_cause = CFileException::OsErrorToException(pException->m_lOsError);
            pException->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    char full[MAX_PATH];
    DWORD n = lpszFileName ? ::GetFullPathNameA(lpszFileName, MAX_PATH, full, NULL) : 0;
    // GetFullPathNameA answers 0 on failure and the needed size when the buffer is too small. In
    // both cases the name is kept as the caller gave it. Storing the full path keeps the name
    // valid if the current directory changes later.
    m_strFileName = (n > 0 && n < MAX_PATH) ? full : lpszFileName;
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

CFile* CFile::Duplicate() const {
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    HANDLE h = NULL;
    if (!::DuplicateHandle(::GetCurrentProcess(), m_hFile, ::GetCurrentProcess(), &h, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        ThrowLastError();
    // The constructor leaves the close flag off, so the flag and the name are copied over
    // afterwards. The caller owns the new object. On the platform both handles share one file
    // position, so a seek through one moves the other.
    CFile* pFile = new CFile(h);
    pFile->m_bCloseOnDelete = m_bCloseOnDelete;
    pFile->m_strFileName = m_strFileName;
    return pFile;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    // A zero count returns before the handle is used, so it succeeds even on an unopened file.
    if (nCount == 0)
        return 0;
    DWORD nRead = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &nRead, NULL))
        ThrowLastError();
    // Fewer bytes than asked for is no error; at the end of a file the result is 0.
    return nRead;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    DWORD nWritten = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &nWritten, NULL))
        ThrowLastError();
    // A write that succeeds but comes up short is reported as a full disk. There is no platform
    // error to pass on, hence the -1.
    if (nWritten != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
    ::SetLastError(0);
    DWORD pos = ::SetFilePointer(m_hFile, lOff, NULL, nFrom);
    // The marker value alone does not prove failure, so the last error decides. It is cleared
    // before the call because an error left from earlier work would otherwise be taken for this
    // one. GetPosition and GetLength follow the same pattern.
    if (pos == INVALID_SET_FILE_POINTER && ::GetLastError() != 0)
        ThrowLastError();
    return static_cast<LONG>(pos);
}

DWORD CFile::GetPosition() const {
    ::SetLastError(0);
    // Moving by 0 from the current place reads the position without changing it.
    DWORD pos = ::SetFilePointer(m_hFile, 0, NULL, FILE_CURRENT);
    if (pos == INVALID_SET_FILE_POINTER && ::GetLastError() != 0)
        ThrowLastError();
    return pos;
}

DWORD CFile::SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }

void CFile::SeekToBegin() { Seek(0, begin); }

DWORD CFile::GetLength() const {
    ::SetLastError(0);
    DWORD size = ::GetFileSize(m_hFile, NULL);
    if (size == INVALID_FILE_SIZE && ::GetLastError() != 0)
        ThrowLastError();
    return size;
}

void CFile::SetLength(DWORD dwNewLen) {
    // The file ends wherever the file position is, so the position is moved first and stays at the
    // new end afterwards.
    Seek(static_cast<LONG>(dwNewLen), begin);
    if (!::SetEndOfFile(m_hFile))
        ThrowLastError();
}

void CFile::LockRange(DWORD dwPos, DWORD dwCount) {
    // The zeros are the high halves of offset and length. UnlockRange must be given the same range
    // that was locked.
    if (!::LockFile(m_hFile, dwPos, 0, dwCount, 0))
        ThrowLastError();
}

void CFile::UnlockRange(DWORD dwPos, DWORD dwCount) {
    if (!::UnlockFile(m_hFile, dwPos, 0, dwCount, 0))
        ThrowLastError();
}

void CFile::Flush() {
    if (m_hFile == hFileNull)
        return;
    if (!::FlushFileBuffers(m_hFile))
        ThrowLastError();
}

void CFile::Close() {
    BOOL bError = FALSE;
    DWORD error = 0;
    if (m_hFile != hFileNull) {
        // The error is saved at once and thrown only after the members are reset. The object
        // therefore counts as closed even when CloseHandle fails, and the destructor does not try
        // again. The name is copied because the exception needs it after m_strFileName is emptied.
        bError = !::CloseHandle(m_hFile);
        if (bError)
            error = ::GetLastError();
    }
    CString name = m_strFileName;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (bError)
        CFileException::ThrowOsError(static_cast<LONG>(error), name);
}

// Closes like Close but ignores a failure and never throws, which suits cleanup after another
// error.
void CFile::Abort() {
    if (m_hFile != hFileNull) {
        ::CloseHandle(m_hFile);
        m_hFile = hFileNull;
    }
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// There is no buffer to give direct access to, so callers get null pointers and 0.
UINT CFile::GetBufferPtr(UINT, UINT, void** ppBufStart, void** ppBufMax) {
    if (ppBufStart)
        *ppBufStart = NULL;
    if (ppBufMax)
        *ppBufMax = NULL;
    return 0;
}

CString CFile::GetFileName() const {
    // Searches backwards for the last separator. With none, i ends at -1 and Mid(0) gives the
    // whole name; a name ending in a separator gives an empty string.
    int i = static_cast<int>(m_strFileName.GetLength()) - 1;
    while (i >= 0) {
        TCHAR c = m_strFileName[i];
        if (c == '\\' || c == '/' || c == ':')
            break;
        --i;
    }
    return m_strFileName.Mid(i + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    if (name.IsEmpty())
        return name;
    char title[MAX_PATH];
    // GetFileTitleA answers 0 on success; on any other result the plain file name is used.
    if (::GetFileTitleA(m_strFileName, title, MAX_PATH) == 0)
        return CString(title);
    return name;
}

CString CFile::GetFilePath() const { return m_strFileName; }

// Changes only the stored name, which errors and the name queries use. The file on disk and the
// open handle are untouched.
void CFile::SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    rStatus.m_ctime = rStatus.m_mtime = rStatus.m_atime = CTime(0);
    rStatus.m_size = 0;
    rStatus.m_attribute = 0;
    rStatus._m_padding = 0;
    CopyName(rStatus.m_szFullName, m_strFileName);
    // An unopened object still succeeds, with zero times and size and whatever name is stored.
    if (m_hFile == hFileNull)
        return TRUE;
    FILETIME created, accessed, written;
    if (!::GetFileTime(m_hFile, &created, &accessed, &written))
        return FALSE;
    ::SetLastError(0);
    DWORD size = ::GetFileSize(m_hFile, NULL);
    if (size == INVALID_FILE_SIZE && ::GetLastError() != 0)
        return FALSE;
    rStatus.m_size = static_cast<LONG>(size);
    if (!m_strFileName.IsEmpty()) {
        DWORD attributes = ::GetFileAttributesA(m_strFileName);
        // The normal attribute is removed, so a file with no special attributes reports 0. If the
        // attributes cannot be read the field stays 0 and the call still succeeds.
        if (attributes != INVALID_FILE_ATTRIBUTES)
            rStatus.m_attribute = static_cast<BYTE>(attributes & ~FILE_ATTRIBUTE_NORMAL);
    }
    rStatus.m_mtime = TimeFromFileTime(written);
    rStatus.m_ctime = TimeFromFileTime(created);
    rStatus.m_atime = TimeFromFileTime(accessed);
    // A file system may not record creation or access times; the write time then stands in for
    // them.
    if (rStatus.m_ctime.GetTime() == 0)
        rStatus.m_ctime = rStatus.m_mtime;
    if (rStatus.m_atime.GetTime() == 0)
        rStatus.m_atime = rStatus.m_mtime;
    return TRUE;
}

// Works by name without opening the file. Unlike the member form, it leaves rStatus untouched when
// it fails.
BOOL PASCAL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
    char full[MAX_PATH];
    DWORD n = ::GetFullPathNameA(lpszFileName, MAX_PATH, full, NULL);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &data))
        return FALSE;
    CopyName(rStatus.m_szFullName, full);
    rStatus.m_size = static_cast<LONG>(data.nFileSizeLow);
    rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    rStatus._m_padding = 0;
    rStatus.m_mtime = TimeFromFileTime(data.ftLastWriteTime);
    rStatus.m_ctime = TimeFromFileTime(data.ftCreationTime);
    rStatus.m_atime = TimeFromFileTime(data.ftLastAccessTime);
    if (rStatus.m_ctime.GetTime() == 0)
        rStatus.m_ctime = rStatus.m_mtime;
    if (rStatus.m_atime.GetTime() == 0)
        rStatus.m_atime = rStatus.m_mtime;
    return TRUE;
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    if (!::MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName) {
    if (!::DeleteFileA(lpszFileName))
        CFileException::ThrowOsError(static_cast<LONG>(::GetLastError()), lpszFileName);
}
