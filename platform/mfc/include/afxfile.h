// Files of the framework: CFile over the platform's file handles, CMemFile (a growable block of
// memory with direct buffer access for archives) and CStdioFile (buffered text lines).
#pragma once
#include "afxexcept.h"
#include "afxobj.h"
#include "afxstr.h"
#include "afxtime.h"

struct CFileStatus {
    CTime m_ctime;     // creation
    CTime m_mtime;     // last write
    CTime m_atime;     // last access
    LONG m_size;       // bytes
    BYTE m_attribute;  // CFile::Attribute bits
    BYTE _m_padding;
    TCHAR m_szFullName[_MAX_PATH];
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = (int)0x8000,
    };
    enum Attribute {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
    // Direct buffer access (GetBufferPtr): what a file supports, and the requests.
    enum BufferFlags { bufferDirect = 0x01, bufferBlocking = 0x02 };
    enum BufferCommand { bufferRead, bufferWrite, bufferCommit, bufferCheck };

    static const HANDLE hFileNull;

    CFile();
    // Attaches an open handle; the file does not close it.
    explicit CFile(HANDLE hFile);
    // Opens the file or raises CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    HANDLE m_hFile;

    virtual DWORD GetPosition() const;
    BOOL GetStatus(CFileStatus& rStatus) const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);

    // FALSE on failure, with the cause, system error and name in *pError when given.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);

    static void PASCAL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void PASCAL Remove(LPCTSTR lpszFileName);
    static BOOL PASCAL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);

    DWORD SeekToEnd();
    void SeekToBegin();
    DWORD ReadHuge(void* lpBuffer, DWORD dwCount) { return Read(lpBuffer, dwCount); }
    void WriteHuge(const void* lpBuffer, DWORD dwCount) { Write(lpBuffer, dwCount); }

    virtual CFile* Duplicate() const;
    virtual LONG Seek(LONG lOff, UINT nFrom);
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetLength() const;
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void LockRange(DWORD dwPos, DWORD dwCount);
    virtual void UnlockRange(DWORD dwPos, DWORD dwCount);
    // Closes without raising anything.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();

    // bufferCheck answers the BufferFlags; files without direct access answer 0 to everything.
    virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = NULL,
                              void** ppBufMax = NULL);

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;

    void ThrowLastError() const;
};

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    // An empty file that grows its block in steps of nGrowBytes.
    explicit CMemFile(UINT nGrowBytes = 1024);
    // A file over the caller's block (see Attach).
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // Works on the caller's block, which the file never frees. With nGrowBytes 0 the file has the
    // block's size and cannot grow; otherwise it starts empty and grows the block by Realloc.
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Gives the block to the caller and leaves the file empty.
    BYTE* Detach();

    using CFile::GetStatus;
    BOOL GetStatus(CFileStatus& rStatus) const;
    DWORD GetPosition() const override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    void SetLength(DWORD dwNewLen) override;
    DWORD GetLength() const override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Abort() override;
    void Flush() override;
    void Close() override;
    UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = NULL,
                      void** ppBufMax = NULL) override;

    // Not supported on memory: raise CNotSupportedException.
    CFile* Duplicate() const override;
    void LockRange(DWORD dwPos, DWORD dwCount) override;
    void UnlockRange(DWORD dwPos, DWORD dwCount) override;

protected:
    virtual BYTE* Alloc(DWORD nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, DWORD nBytes);
    virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, UINT nBytes);
    virtual void Free(BYTE* lpMem);
    // Makes the block at least dwNewLen bytes, in steps of the growth size; raises
    // CMemoryException when the file cannot grow.
    virtual void GrowFile(DWORD dwNewLen);

    UINT m_nGrowBytes;
    DWORD m_nPosition;
    DWORD m_nBufferSize;
    DWORD m_nFileSize;
    BYTE* m_lpBuffer;
    BOOL m_bAutoDelete;
};

// A buffered file of text lines. In text mode (the default) a written "\n" is stored as CR LF,
// CR LF reads as "\n", and Ctrl-Z ends the text; typeBinary passes bytes unchanged.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    // Writes the text as it stands (no line end is added).
    virtual void WriteString(LPCTSTR lpsz);
    // Up to nMax - 1 characters of a line, its "\n" kept; NULL at the end of the file.
    virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    // The next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& rString);

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;
    DWORD GetPosition() const override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetLength() const override;
    void SetLength(DWORD dwNewLen) override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Abort() override;
    void Flush() override;
    void Close() override;
    CFile* Duplicate() const override;
    void LockRange(DWORD dwPos, DWORD dwCount) override;
    void UnlockRange(DWORD dwPos, DWORD dwCount) override;

protected:
    BOOL m_bText;

private:
    enum { bufSize = 4096 };
    void FlushWrite();
    void DropRead();
    // Fills the read buffer when it is empty; FALSE at the end of the file.
    BOOL Fill();
    // The next character after text translation, or -1 at the end.
    int GetChar();

    BYTE* m_pBuf;        // one buffer, for reading or for writing
    UINT m_nBufLen;      // bytes in it
    UINT m_nBufPos;      // next byte to read
    BOOL m_bWriting;     // the buffer holds bytes to write
    BOOL m_bEof;         // Ctrl-Z met in text mode
};
