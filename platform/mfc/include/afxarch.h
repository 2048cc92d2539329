// CArchive: the framework's binary archive, byte for byte.
//
// Numbers are little-endian as they are (int as 4 bytes, short as 2, char as 1, float 4, double
// 8). A string is its length (one byte below 255; else 0xFF and a word below 0xFFFE; else 0xFF,
// 0xFFFF and a double word) and its characters; on reading, 0xFF 0xFFFE introduces a string of
// 16-bit characters. A count is a word below 0xFFFF, else 0xFFFF and a double word. Objects are
// written with their class (new: tag 0xFFFF, schema word, name length word, name; known: 0x8000 |
// index) and then their Serialize body, or as a back reference (the index); null is the tag 0.
// Classes and objects share one index sequence from 1; indices from 0x7FFF on take the tag 0x7FFF
// and a double word (with 0x80000000 for a class).
//
// Loading never trusts the input: a count or length beyond the bytes that remain, a truncated
// record, an unknown or unexpected class, a schema the class does not accept or an index out of
// range raise CArchiveException (endOfFile, badClass, badSchema, badIndex) before anything is
// allocated for it.
#pragma once
#include <bit>
#include <cstring>
#include <type_traits>
#include "afxexcept.h"
#include "afxfile.h"
#include "afxobj.h"
#include "afxstr.h"

static_assert(std::endian::native == std::endian::little, "archives are stored little-endian");

class CDocument;
struct CArchiveMaps;

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // The numbering limit: one archive numbers at most this many classes and objects; one more
    // raises CArchiveException::badIndex.
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFE;
    // Objects nested deeper than this while loading raise CArchiveException::generic (a hostile
    // archive would otherwise exhaust the stack).
    static constexpr UINT nMaxLoadDepth = 2000;

    // nBufSize: the buffer (the stored bytes do not depend on it); lpBuf: the caller's buffer.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = NULL);
    // Closes (flushing) unless closed, aborted or made with bNoFlushOnDelete. Never raises.
    ~CArchive();

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    // Loading: no unread bytes in the buffer.
    BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
    CFile* GetFile() const { return m_pFile; }

    // Loading: the stored schema of the object being read, once; then (UINT)-1. Storing: (UINT)-1
    // unless SetObjectSchema set it.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    CDocument* m_pDocument;

    // Raw bytes. Read answers fewer at the end of the file and raises nothing for it.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    // Storing: writes the buffer, so the file's position is right after the last byte written.
    // Loading: gives back the unread bytes, so the file's position is right after the last byte
    // read.
    void Flush();
    // Flushes and lets go of the file (which stays open).
    void Close();
    // Lets go of the file without flushing or raising anything.
    void Abort();

    // Text lines: the characters as they are, no terminator; reading stops after "\n" (a "\r"
    // before it is dropped) and leaves the line end out. NULL / FALSE at the end of the file.
    void WriteString(LPCTSTR lpsz);
    LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    BOOL ReadString(CString& rString);

    // Called straight through the address table rather than a stub: an archive of linked objects
    // makes one or two of these calls for each object.
    [[gnu::noplt]] CObject* ReadObject(const CRuntimeClass* pClass);
    [[gnu::noplt]] void WriteObject(const CObject* pOb);
    void WriteClass(const CRuntimeClass* pClassRef);
    // The class record; pSchema receives the stored schema (else it becomes the object schema);
    // pObTag receives an object tag met instead of a class (without pObTag that is badIndex).
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = NULL, UINT* pSchema = NULL,
                             DWORD* pObTag = NULL);
    void SerializeClass(const CRuntimeClass* pClassRef);
    // Numbers an object as if it had been written or read here (for objects kept outside).
    void MapObject(const CObject* pOb);
    // Storing: TRUE when the object was already written (or mapped) in this archive.
    BOOL IsObjectStored(const CObject* pOb) const;

    void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128);
    void SetLoadParams(UINT nGrowBy = 1024);

    DWORD ReadCount();
    void WriteCount(DWORD dwCount);

    // Arrays of plain numbers in one move: their little-endian bytes, as a loop of << stores them
    // and a loop of >> loads them. Loading checks that the archive holds them all before reading
    // and raises endOfFile when it does not.
    template <class T>
    void WriteArray(const T* pData, size_t nCount) {
        static_assert(std::is_arithmetic_v<T>, "plain numbers only");
        WriteBytes(pData, CheckedBytes(nCount, sizeof(T)));
    }
    template <class T>
    void ReadArray(T* pData, size_t nCount) {
        static_assert(std::is_arithmetic_v<T> && !std::is_const_v<T>, "plain numbers only");
        ReadBytes(pData, CheckedBytes(nCount, sizeof(T)));
    }
    // The same for raw bytes of any length (Read and Write take at most 4 GB - 1 at a time).
    void WriteBytes(const void* lpBuf, size_t nBytes);
    void ReadBytes(void* lpBuf, size_t nBytes);

    // Loading: the bytes that remain (buffered plus the rest of the file), or (ULONGLONG)-1 when
    // the file cannot tell. Check counts and lengths read from the archive against it before
    // allocating for them.
    ULONGLONG GetBytesRemaining() const;
    // Raises CArchiveException::endOfFile when fewer than nBytes remain.
    void EnsureRemaining(ULONGLONG nBytes) const;

    CArchive& operator<<(BYTE by) { return StoreValue(by); }
    CArchive& operator<<(char ch) { return StoreValue(static_cast<BYTE>(ch)); }
    CArchive& operator<<(WORD w) { return StoreValue(w); }
    CArchive& operator<<(short w) { return StoreValue(static_cast<WORD>(w)); }
    CArchive& operator<<(char16_t ch) { return StoreValue(static_cast<WORD>(ch)); }
    CArchive& operator<<(int l) { return StoreValue(static_cast<LONG>(l)); }
    CArchive& operator<<(unsigned int dw) { return StoreValue(static_cast<DWORD>(dw)); }
    CArchive& operator<<(float f) { return StoreValue(f); }
    CArchive& operator<<(double d) { return StoreValue(d); }

    CArchive& operator>>(BYTE& by) { return LoadValue(by); }
    CArchive& operator>>(char& ch) { return LoadValue(ch); }
    CArchive& operator>>(WORD& w) { return LoadValue(w); }
    CArchive& operator>>(short& w) { return LoadValue(w); }
    CArchive& operator>>(char16_t& ch) { return LoadValue(ch); }
    CArchive& operator>>(int& l) { return LoadValue(l); }
    CArchive& operator>>(unsigned int& dw) { return LoadValue(dw); }
    CArchive& operator>>(float& f) { return LoadValue(f); }
    CArchive& operator>>(double& d) { return LoadValue(d); }

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    // Implementation, open to derived archives and the framework's own classes.
    BOOL m_bForceFlat;
    BOOL m_bDirectBuffer;
    UINT m_nObjectSchema;
    CString m_strFileName;
    // Loading: makes nBytesNeeded more bytes available in the buffer or raises endOfFile.
    void FillBuffer(UINT nBytesNeeded);
    // Raises badIndex when the numbering limit is reached.
    void CheckCount();

protected:
    UINT m_nMode;
    BOOL m_bUserBuf;
    int m_nBufSize;
    CFile* m_pFile;
    BYTE* m_lpBufCur;
    BYTE* m_lpBufMax;
    BYTE* m_lpBufStart;
    UINT m_nMapCount;
    // The numbering limit of this archive: nMaxMapCount unless a derived archive lowers it.
    DWORD m_nMaxMapCount;
    UINT m_nLoadDepth;
    UINT m_nHashSize;
    UINT m_nGrowSize;
    CArchiveMaps* m_pMaps;

private:
    template <class T>
    CArchive& StoreValue(T value) {
        if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T) || (m_nMode & load))
            MakeRoom(sizeof(T));
        std::memcpy(m_lpBufCur, &value, sizeof(T));
        m_lpBufCur += sizeof(T);
        return *this;
    }
    template <class T>
    CArchive& LoadValue(T& value) {
        if (static_cast<size_t>(m_lpBufMax - m_lpBufCur) < sizeof(T) || !(m_nMode & load))
            MakeAvailable(sizeof(T));
        std::memcpy(&value, m_lpBufCur, sizeof(T));
        m_lpBufCur += sizeof(T);
        return *this;
    }
    // nCount elements of nSize bytes, or CArchiveException::generic when that does not fit.
    size_t CheckedBytes(size_t nCount, size_t nSize) const;
    // Storing: at least nBytes of room in the buffer.
    void MakeRoom(UINT nBytes);
    // Loading: at least nBytes unread in the buffer.
    void MakeAvailable(UINT nBytes);
    // The library's own steps, called directly rather than through its interface.
    AFX_MODULE_LOCAL void FlushStore(BOOL bNextWindow);
    AFX_MODULE_LOCAL void ReleaseBuffer();
    // The object records' own steps.
    inline CArchiveMaps& Maps();
    AFX_MODULE_LOCAL CArchiveMaps& MakeMaps();
    AFX_MODULE_LOCAL void NextIndexCheck();
    // WriteObject past its short way for objects already written: numbers the object and writes
    // its class and body (nSlot: where the store map's look-up left off).
    AFX_MODULE_LOCAL void StoreObject(const CObject* pOb, size_t nSlot);
    // WriteObject for every record its short ways leave.
    AFX_MODULE_LOCAL void WriteObjectRecord(const CObject* pOb);
    // StoreObject for every case its short way leaves: the class record, numbering and body.
    AFX_MODULE_LOCAL void StoreNewObject(const CObject* pOb);
    // An object's or class's index record.
    inline void WriteIndexTag(DWORD nIndex, bool bClass);
    // ReadObject past its short ways for back references and objects of the last class read.
    AFX_MODULE_LOCAL CObject* LoadObject(const CRuntimeClass* pClassRefRequested);
    // Makes, numbers and reads an object of a class whose record is read.
    AFX_MODULE_LOCAL CObject* NewObject(CRuntimeClass* pClassRef, UINT nSchema);
    // WriteClass and ReadClass without the mode check.
    AFX_MODULE_LOCAL void StoreClass(const CRuntimeClass* pClassRef);
    AFX_MODULE_LOCAL CRuntimeClass* LoadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema,
                                              DWORD* pObTag);

    friend CArchive& AFXAPI operator>>(CArchive& ar, CString& string);
    friend CArchive& AFXAPI operator<<(CArchive& ar, const CString& string);
};

// Inline: an archive of linked objects writes and reads most of its records through them.
inline CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb) {
    ar.WriteObject(pOb);
    return ar;
}
inline CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb) {
    pOb = ar.ReadObject(NULL);
    return ar;
}
inline CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb) {
    pOb = ar.ReadObject(NULL);
    return ar;
}
CArchive& AFXAPI operator<<(CArchive& ar, const CString& string);
CArchive& AFXAPI operator>>(CArchive& ar, CString& string);
