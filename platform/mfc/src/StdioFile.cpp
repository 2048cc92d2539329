// CStdioFile: CFile with one buffer and the text-mode translation of line ends. The buffer holds
// raw file bytes, so positions are always exact.
#include <cstdlib>
#include <cstring>
#include <string>

#include "afx.h"

// Puts one buffer between callers and CFile and uses it for either read-ahead or pending output,
// with m_bWriting telling which. Reads pull bytes through Fill, and in text mode GetChar turns CR
// LF into a single newline; Write expands newlines back and hands full buffers to CFile. Switching
// direction, seeking or resizing first goes through FlushWrite or DropRead, so that the real file
// position matches what the caller has consumed or written.
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile()
    : m_bText(TRUE), m_pBuf(NULL), m_nBufLen(0), m_nBufPos(0), m_bWriting(FALSE), m_bEof(FALSE) {}

// Delegating first means the object counts as constructed, so a throw from this body still runs
// the destructor, which frees the buffer.
CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CStdioFile() {
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
    std::free(m_pBuf);
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // Text is the default: only typeBinary turns translation off, and it wins if both flags are
    // given.
    m_bText = (nOpenFlags & typeBinary) == 0;
    m_nBufLen = m_nBufPos = 0;
    m_bWriting = m_bEof = FALSE;
    if (!m_pBuf) {
        m_pBuf = static_cast<BYTE*>(std::malloc(bufSize));
        if (!m_pBuf)
            AfxThrowMemoryException();
    }
    return CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError);
}

void CStdioFile::FlushWrite() {
    if (m_bWriting && m_nBufLen) {
        UINT n = m_nBufLen;
        // Cleared before the write, so if CFile::Write throws, a later Close does not send the
        // same bytes again.
        m_nBufLen = 0;
        CFile::Write(m_pBuf, n);
    }
    m_bWriting = FALSE;
}

// Gives unread bytes back by moving the file position: with 10 loaded and 4 consumed, it seeks by
// -6. In write mode it merely empties the buffer, so FlushWrite must come first.
void CStdioFile::DropRead() {
    if (!m_bWriting && m_nBufPos < m_nBufLen) {
        LONG unread = static_cast<LONG>(m_nBufLen - m_nBufPos);
        m_nBufLen = m_nBufPos = 0;
        CFile::Seek(-unread, current);
    }
    m_nBufLen = m_nBufPos = 0;
}

BOOL CStdioFile::Fill() {
    if (m_bWriting)
        FlushWrite();
    m_nBufPos = 0;
    m_nBufLen = 0;
    if (!m_pBuf || m_hFile == hFileNull)
        return FALSE;
    m_nBufLen = CFile::Read(m_pBuf, bufSize);
    return m_nBufLen > 0;
}

int CStdioFile::GetChar() {
    if (m_bEof)
        return -1;
    if (m_bWriting)
        FlushWrite();
    if (m_nBufPos >= m_nBufLen && !Fill())
        return -1;
    BYTE c = m_pBuf[m_nBufPos++];
    if (!m_bText)
        return c;
    if (c == 0x1A) {  // Ctrl-Z ends a text file
        m_bEof = TRUE;
        // Stepping back keeps the position on the Ctrl-Z itself; m_bEof then holds the end until a
        // seek, a write or a reopen clears it.
        m_nBufPos--;
        return -1;
    }
    if (c == '\r') {
        // The CR may be the last byte loaded, so the buffer is refilled to look for its LF. A CR
        // at the end of the file is returned as it is.
        if (m_nBufPos >= m_nBufLen && !Fill())
            return '\r';
        if (m_pBuf[m_nBufPos] == '\n') {
            m_nBufPos++;
            return '\n';
        }
    }
    return c;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT n = 0;
    if (!m_bText) {
        if (m_bWriting)
            FlushWrite();
        while (n < nCount) {
            if (m_nBufPos >= m_nBufLen && !Fill())
                break;
            UINT chunk = m_nBufLen - m_nBufPos;
            if (chunk > nCount - n)
                chunk = nCount - n;
            std::memcpy(out + n, m_pBuf + m_nBufPos, chunk);
            m_nBufPos += chunk;
            n += chunk;
        }
        return n;
    }
    // nCount limits translated characters, so more raw bytes than that may be consumed.
    while (n < nCount) {
        int c = GetChar();
        if (c < 0)
            break;
        out[n++] = static_cast<BYTE>(c);
    }
    return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    if (!m_pBuf) {
        CFile::Write(lpBuf, nCount);
        return;
    }
    if (!m_bWriting) {
        DropRead();
        m_bWriting = TRUE;
        m_bEof = FALSE;
    }
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    for (UINT i = 0; i < nCount; ++i) {
        // One character can take two bytes, so room for both is checked before either is stored.
        // FlushWrite ends write mode, hence the flag is set again.
        if (m_nBufLen + 2 > bufSize) {
            FlushWrite();
            m_bWriting = TRUE;
        }
        if (m_bText && in[i] == '\n')
            m_pBuf[m_nBufLen++] = '\r';
        m_pBuf[m_nBufLen++] = in[i];
    }
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// Keeps the newline and reserves one place for the terminator: nMax of 4 on "abcdef" yields "abc",
// and the next call continues at "d".
LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0)
        return NULL;
    UINT n = 0;
    while (n + 1 < nMax) {
        int c = GetChar();
        if (c < 0)
            break;
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    return n ? lpsz : NULL;
}

// Drops the newline. An empty line gives TRUE with an empty string; FALSE means that the end came
// before any character.
BOOL CStdioFile::ReadString(CString& rString) {
    std::string line;
    int c = GetChar();
    if (c < 0) {
        rString.Empty();
        return FALSE;
    }
    while (c >= 0 && c != '\n') {
        line += static_cast<char>(c);
        c = GetChar();
    }
    rString = CString(line.data(), static_cast<int>(line.size()));
    return TRUE;
}

DWORD CStdioFile::GetPosition() const {
    DWORD pos = CFile::GetPosition();
    if (m_bWriting)
        return pos + m_nBufLen;
    // The file stands at the end of the loaded block: at 100 with 100 loaded and 30 consumed, the
    // result is 100 - 70 = 30.
    return pos - (m_nBufLen - m_nBufPos);
}

LONG CStdioFile::Seek(LONG lOff, UINT nFrom) {
    FlushWrite();
    // Must precede the base seek, or an offset from the current position would count from the end
    // of the read-ahead.
    DropRead();
    m_bEof = FALSE;
    return CFile::Seek(lOff, nFrom);
}

DWORD CStdioFile::GetLength() const {
    DWORD size = CFile::GetLength();
    if (m_bWriting) {
        // Pending output may reach past the end on disk: size 50, file position 50 and 8 buffered
        // bytes give 58.
        DWORD end = GetPosition();
        if (end > size)
            size = end;
    }
    return size;
}

void CStdioFile::SetLength(DWORD dwNewLen) {
    FlushWrite();
    DropRead();
    CFile::SetLength(dwNewLen);
}

// Hands the buffered text to the file, as the C library's fflush does.
void CStdioFile::Flush() { FlushWrite(); }

void CStdioFile::Close() {
    try {
        FlushWrite();
    } catch (...) {
        // A failed flush still releases the file before the exception goes on to the caller.
        CFile::Abort();
        throw;
    }
    m_nBufLen = m_nBufPos = 0;
    m_bEof = FALSE;
    CFile::Close();
}

void CStdioFile::Abort() {
    // Pending output is discarded here, not written.
    m_nBufLen = m_nBufPos = 0;
    m_bWriting = m_bEof = FALSE;
    CFile::Abort();
}

CFile* CStdioFile::Duplicate() const { AfxThrowNotSupportedException(); }

void CStdioFile::LockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }

void CStdioFile::UnlockRange(DWORD, DWORD) { AfxThrowNotSupportedException(); }
