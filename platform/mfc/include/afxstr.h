// CString: the framework's reference-shared, copy-on-write string of ANSI (multi-byte) characters.
//
// A CString is one pointer to its characters; the characters are preceded by a CStringData header
// (references, length, allocated size) and always end with a terminator, so (LPCTSTR)s is stable
// until the string is changed and can be handed to "%s". An empty string points at one shared,
// never freed empty buffer.
#pragma once
#include <concepts>
#include <cstdarg>
#include "afxcore.h"

struct CStringData {
    long nRefs;         // below 0: locked (never shared), or the shared empty buffer
    int nDataLength;    // characters, without the terminator
    int nAllocLength;   // room for characters, without the terminator
    TCHAR* data() { return reinterpret_cast<TCHAR*>(this + 1); }
};

class CArchive;

class CString {
public:
    CString();
    CString(const CString& stringSrc);
    CString(CString&& stringSrc) noexcept;
    CString(TCHAR ch, int nRepeat = 1);
    // A pointer whose high word is 0 is a string id (MAKEINTRESOURCE): the text is loaded.
    CString(LPCSTR lpsz);
    CString(LPCWSTR lpsz);
    CString(LPCSTR lpch, int nLength);
    CString(const unsigned char* psz);
    ~CString();

    int GetLength() const { return GetData()->nDataLength; }
    BOOL IsEmpty() const { return GetData()->nDataLength == 0; }
    void Empty();
    int GetAllocLength() const { return GetData()->nAllocLength; }

    TCHAR GetAt(int nIndex) const { return m_pchData[nIndex]; }
    // Any integer type: an exact match, so the conversion to LPCTSTR never competes.
    template <std::integral I>
    TCHAR operator[](I nIndex) const {
        return m_pchData[nIndex];
    }
    void SetAt(int nIndex, TCHAR ch);
    operator LPCTSTR() const { return m_pchData; }

    const CString& operator=(const CString& stringSrc);
    const CString& operator=(CString&& stringSrc) noexcept;
    const CString& operator=(TCHAR ch);
    const CString& operator=(LPCSTR lpsz);
    const CString& operator=(LPCWSTR lpsz);
    const CString& operator=(const unsigned char* psz);

    const CString& operator+=(const CString& string);
    const CString& operator+=(TCHAR ch);
    const CString& operator+=(LPCTSTR lpsz);

    friend CString AFXAPI operator+(const CString& string1, const CString& string2);
    friend CString AFXAPI operator+(const CString& string, TCHAR ch);
    friend CString AFXAPI operator+(TCHAR ch, const CString& string);
    friend CString AFXAPI operator+(const CString& string, LPCTSTR lpsz);
    friend CString AFXAPI operator+(LPCTSTR lpsz, const CString& string);

    // Byte order (the platform's case-sensitive comparison).
    int Compare(LPCTSTR lpsz) const;
    // ASCII letters folded to lower case, then byte order.
    int CompareNoCase(LPCTSTR lpsz) const;
    int Collate(LPCTSTR lpsz) const;
    int CollateNoCase(LPCTSTR lpsz) const;

    CString Mid(int nFirst, int nCount) const;
    CString Mid(int nFirst) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCTSTR lpszCharSet) const;
    CString SpanExcluding(LPCTSTR lpszCharSet) const;

    // Case in the ANSI code page.
    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
    int Remove(TCHAR chRemove);
    int Insert(int nIndex, TCHAR ch);
    int Insert(int nIndex, LPCTSTR pstr);
    int Delete(int nIndex, int nCount = 1);

    void TrimRight();
    void TrimRight(TCHAR chTarget);
    void TrimRight(LPCTSTR lpszTargets);
    void TrimLeft();
    void TrimLeft(TCHAR chTarget);
    void TrimLeft(LPCTSTR lpszTargets);
    void Trim() { TrimRight(); TrimLeft(); }
    void Trim(TCHAR chTarget) { TrimRight(chTarget); TrimLeft(chTarget); }
    void Trim(LPCTSTR lpszTargets) { TrimRight(lpszTargets); TrimLeft(lpszTargets); }

    // Indices of characters (double-byte characters are skipped whole), -1 when absent.
    int Find(TCHAR ch) const;
    int Find(TCHAR ch, int nStart) const;
    int Find(LPCTSTR lpszSub) const;
    int Find(LPCTSTR lpszSub, int nStart) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR lpszCharSet) const;

    // printf rules of the platform: %s takes LPCTSTR (cast a CString), %S and %ls take WCHAR
    // strings, l is 32 bits, I64 and ll are 64 bits.
    void AFX_CDECL Format(LPCTSTR lpszFormat, ...);
    void AFX_CDECL Format(UINT nFormatID, ...);
    void FormatV(LPCTSTR lpszFormat, va_list argList);
    // Inserts %1 .. %99 (with optional !printf format!; plain inserts are strings).
    void AFX_CDECL FormatMessage(LPCTSTR lpszFormat, ...);
    void AFX_CDECL FormatMessage(UINT nFormatID, ...);

    // The string of the id from the current resource handle; FALSE (and empty) when missing.
    BOOL LoadString(UINT nID);

    LPTSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPTSTR GetBufferSetLength(int nNewLength);
    void FreeExtra();
    LPTSTR LockBuffer();
    void UnlockBuffer();

    void AnsiToOem() {}
    void OemToAnsi() {}

    CStringData* GetData() const { return reinterpret_cast<CStringData*>(m_pchData) - 1; }

protected:
    LPTSTR m_pchData;

    // Loading copies the stored characters straight into the string's buffer.
    friend CArchive& AFXAPI operator>>(CArchive& ar, CString& string);

    void Init();
    void AllocBuffer(int nLen);
    void AllocCopy(CString& dest, int nCopyLen, int nCopyIndex, int nExtraLen) const;
    void AssignCopy(int nSrcLen, LPCTSTR lpszSrcData);
    void ConcatCopy(int nSrc1Len, LPCTSTR lpszSrc1Data, int nSrc2Len, LPCTSTR lpszSrc2Data);
    void ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int nLen);
    void Release();
    static void Release(CStringData* pData);
    static void FreeData(CStringData* pData);
    static int SafeStrlen(LPCTSTR lpsz);
};

static_assert(sizeof(CString) == sizeof(void*), "a CString is exactly one pointer");

// The shared empty string (its buffer is never written or freed).
extern LPCTSTR _afxPchNil;
const CString& AFXAPI AfxGetEmptyString();
#define afxEmptyString AfxGetEmptyString()

bool AFXAPI operator==(const CString& s1, const CString& s2);
bool AFXAPI operator==(const CString& s1, LPCTSTR s2);
bool AFXAPI operator==(LPCTSTR s1, const CString& s2);
bool AFXAPI operator!=(const CString& s1, const CString& s2);
bool AFXAPI operator!=(const CString& s1, LPCTSTR s2);
bool AFXAPI operator!=(LPCTSTR s1, const CString& s2);
bool AFXAPI operator<(const CString& s1, const CString& s2);
bool AFXAPI operator<(const CString& s1, LPCTSTR s2);
bool AFXAPI operator<(LPCTSTR s1, const CString& s2);
bool AFXAPI operator>(const CString& s1, const CString& s2);
bool AFXAPI operator>(const CString& s1, LPCTSTR s2);
bool AFXAPI operator>(LPCTSTR s1, const CString& s2);
bool AFXAPI operator<=(const CString& s1, const CString& s2);
bool AFXAPI operator<=(const CString& s1, LPCTSTR s2);
bool AFXAPI operator<=(LPCTSTR s1, const CString& s2);
bool AFXAPI operator>=(const CString& s1, const CString& s2);
bool AFXAPI operator>=(const CString& s1, LPCTSTR s2);
bool AFXAPI operator>=(LPCTSTR s1, const CString& s2);

// Framework string helpers: the text of a string id with %1 (and %2) replaced.
void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
void AFXAPI AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString);
// Loads a string id into a buffer from the resource handle that holds it; 0 when missing.
int AFXAPI AfxLoadString(UINT nIDS, LPTSTR lpszBuf, UINT nMaxBuf = 256);
