// CMemFile: a file in a block of memory that grows in steps, with direct access to the block for
// archives.
#include <cstdlib>
#include <cstring>

#include "afx.h"

// Keeps file contents in one heap block, tracked by three counters: block size, file length and
// position. Write and SetLength call GrowFile when the block is too small, while Read and Seek
// work within the existing counters. GetBufferPtr instead lends out windows into the block itself,
// and a written window counts only after a commit. A block set by Attach is left to its owner on
// Close, while one the object allocated itself is freed.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(NULL),
      m_bAutoDelete(TRUE) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_nGrowBytes(0), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(NULL),
      m_bAutoDelete(TRUE) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
    if (m_lpBuffer)
        Close();
}

// An earlier block the object owns is freed first. The new one is marked as not owned, so Close
// leaves it alone. With a nonzero nGrowBytes the block may reach Realloc, so it must then come
// from a matching allocator.
void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = lpBuffer;
    // A null block counts as size zero, whatever size was passed, so the first write has to
    // allocate.
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    // With no grow step the block is taken as finished contents: 100 bytes attached give a length
    // of 100. With a grow step the file starts empty and writes overwrite the block from its
    // start.
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_bAutoDelete = FALSE;
}

// Hands the block to the caller and forgets it, so the destructor finds nothing to close. The grow
// step stays, so a later Write can start a new block.
BYTE* CMemFile::Detach() {
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = NULL;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    return lpBuffer;
}

// malloc(0) may return null, which GrowFile would take for lack of memory, so at least one byte is
// requested.
BYTE* CMemFile::Alloc(DWORD nBytes) { return static_cast<BYTE*>(std::malloc(nBytes ? nBytes : 1)); }

BYTE* CMemFile::Realloc(BYTE* lpMem, DWORD nBytes) {
    return static_cast<BYTE*>(std::realloc(lpMem, nBytes ? nBytes : 1));
}

BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, UINT nBytes) {
    if (nBytes)
        std::memcpy(lpMemTarget, lpMemSource, nBytes);
    return lpMemTarget;
}

void CMemFile::Free(BYTE* lpMem) { std::free(lpMem); }

// Enlarges the block only; file length and position are left to the caller. A grow step of zero
// marks a fixed block, and outgrowing it throws.
void CMemFile::GrowFile(DWORD dwNewLen) {
    if (dwNewLen <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    // Rounds the missing bytes up to whole steps: from 100 to 200 with a step of 64 gives (100 +
    // 63) / 64 = 2 steps, so 228 bytes.
    ULONGLONG steps = (static_cast<ULONGLONG>(dwNewLen) - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    ULONGLONG size = m_nBufferSize + steps * m_nGrowBytes;
    // Rounding up can pass the DWORD range even when the requested length fits, so the exact
    // length is used then.
    if (size > 0xFFFFFFFFULL)
        size = dwNewLen;
    // The result stays in p until checked, because a failed realloc leaves the old block valid and
    // the object must still hold it when the exception leaves.
    BYTE* p = m_lpBuffer ? Realloc(m_lpBuffer, static_cast<DWORD>(size))
                         : Alloc(static_cast<DWORD>(size));
    if (!p)
        AfxThrowMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = static_cast<DWORD>(size);
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    // Returning here at or past the end also keeps the unsigned subtraction below from wrapping.
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    UINT n = m_nFileSize - m_nPosition;
    if (n > nCount)
        n = nCount;
    Memcpy(static_cast<BYTE*>(lpBuf), m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0)
        return;
    // Summed in 64 bits so that a write past the DWORD range is caught instead of wrapping to a
    // small offset.
    ULONGLONG end = static_cast<ULONGLONG>(m_nPosition) + nCount;
    if (end > 0xFFFFFFFFULL)
        AfxThrowMemoryException();
    // Growing comes before any byte or counter changes, so a failure here leaves contents and
    // position as they were.
    if (end > m_nBufferSize)
        GrowFile(static_cast<DWORD>(end));
    // Bytes skipped by a seek beyond the end read as zeros.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(lpBuf), nCount);
    m_nPosition = static_cast<DWORD>(end);
    // Overwriting in the middle leaves the length alone; it rises only when the write ends beyond
    // it.
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

// The target may lie beyond the end; the length changes only with a later write. With a length of
// 10, -4 from the end gives 6, while -11 gives -1 and throws. The upper limit is what the LONG
// result can hold.
LONG CMemFile::Seek(LONG lOff, UINT nFrom) {
    LONGLONG pos;
    switch (nFrom) {
    case begin: pos = lOff; break;
    case current: pos = static_cast<LONGLONG>(m_nPosition) + lOff; break;
    case end: pos = static_cast<LONGLONG>(m_nFileSize) + lOff; break;
    default: AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    }
    if (pos < 0 || pos > 0x7FFFFFFF)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_nPosition = static_cast<DWORD>(pos);
    return static_cast<LONG>(pos);
}

DWORD CMemFile::GetPosition() const { return m_nPosition; }

DWORD CMemFile::GetLength() const { return m_nFileSize; }

void CMemFile::SetLength(DWORD dwNewLen) {
    if (dwNewLen > m_nBufferSize)
        GrowFile(dwNewLen);
    // Newly exposed bytes may hold data from before a shrink, or uninitialised heap memory, so
    // they are cleared.
    if (dwNewLen > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
    if (dwNewLen < m_nPosition)
        m_nPosition = dwNewLen;
    m_nFileSize = dwNewLen;
}

void CMemFile::Flush() {}

// The grow step is cleared too, so writing data after Close throws in GrowFile unless Attach
// supplies a new block.
void CMemFile::Close() {
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = NULL;
}

void CMemFile::Abort() { Close(); }

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const {
    rStatus.m_ctime = rStatus.m_mtime = rStatus.m_atime = CTime(0);
    rStatus.m_size = static_cast<LONG>(m_nFileSize);
    rStatus.m_attribute = normal;
    rStatus._m_padding = 0;
    // An overlong name is cut to leave room for the terminator.
    size_t n = static_cast<size_t>(m_strFileName.GetLength());
    if (n >= _MAX_PATH)
        n = _MAX_PATH - 1;
    std::memcpy(rStatus.m_szFullName, static_cast<LPCTSTR>(m_strFileName), n);
    rStatus.m_szFullName[n] = '\0';
    return TRUE;
}

// For writing, bufferWrite lends a window without moving the position, and bufferCommit then
// reports how many bytes were filled. Reading needs no commit.
UINT CMemFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax) {
    switch (nCommand) {
    case bufferCheck:
        return bufferDirect;
    case bufferCommit: {
        // The archive wrote nCount bytes into the block at the position.
        ULONGLONG end = static_cast<ULONGLONG>(m_nPosition) + nCount;
        if (end > m_nBufferSize)
            end = m_nBufferSize;
        if (m_nPosition < end) {
            if (m_nPosition > m_nFileSize)
                std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
            m_nPosition = static_cast<DWORD>(end);
        }
        if (m_nPosition > m_nFileSize)
            m_nFileSize = m_nPosition;
        return 0;
    }
    case bufferWrite: {
        ULONGLONG want = static_cast<ULONGLONG>(m_nPosition) + nCount;
        if (want > 0xFFFFFFFFULL)
            want = 0xFFFFFFFFULL;
        // A fixed block is not grown and does not throw here; the caller gets a shorter window. At
        // position 90 of 100, a request for 20 yields 10.
        if (want > m_nBufferSize && m_nGrowBytes != 0)
            GrowFile(static_cast<DWORD>(want));
        DWORD avail = m_nBufferSize > m_nPosition ? m_nBufferSize - m_nPosition : 0;
        if (avail > nCount)
            avail = nCount;
        BYTE* start = m_lpBuffer ? m_lpBuffer + m_nPosition : NULL;
        if (ppBufStart)
            *ppBufStart = start;
        if (ppBufMax)
            *ppBufMax = start ? start + avail : NULL;
        return start ? avail : 0;
    }
    // With length 50 and position 40, a request for 16 yields 10 bytes and moves the position to
    // 50.
    case bufferRead: {
        // The window is consumed: the position moves behind it.
        DWORD avail = m_nFileSize > m_nPosition ? m_nFileSize - m_nPosition : 0;
        if (avail > nCount)
            avail = nCount;
        BYTE* start = m_lpBuffer ? m_lpBuffer + m_nPosition : NULL;
        if (!start)
            avail = 0;
        if (ppBufStart)
            *ppBufStart = start;
        if (ppBufMax)
            *ppBufMax = start ? start + avail : NULL;
        m_nPosition += avail;
        return avail;
    }
    default:
        return 0;
    }
}

CFile* CMemFile::Duplicate() const { AfxThrowNotSupportedException(); }

void CMemFile::LockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

void CMemFile::UnlockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }
