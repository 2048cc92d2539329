// CString: shared buffers with a reference count, copied before the first change.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "afx.h"
#include "plat/CodePage.h"
#include "plat/Printf.h"

namespace {

// The shared empty string: a header with a terminator behind it, constant-initialised so that
// strings made during any module's static initialisation can use it.
struct NilString {
    CStringData data;
    TCHAR chars[sizeof(long)];
};
// The count of -1 keeps this header out of reference counting: copying does not call AddRef on a
// negative count, and Release returns before touching it. With a capacity of 0, a text of one
// character or more goes to a new buffer.
constinit NilString g_nil = {{-1, 0, 0}, {0}};
// NewData lays a buffer out as header, text and terminator in one block, so the text of the shared
// empty string has to start right behind its header too.
static_assert(offsetof(NilString, chars) == sizeof(CStringData));

CStringData* Nil() { return &g_nil.data; }

// Relaxed order is enough, because a new reference is made from one that already keeps the buffer
// alive.
long AddRef(CStringData* p) {
    return std::atomic_ref<long>(p->nRefs).fetch_add(1, std::memory_order_relaxed) + 1;
}
// Acquire-release order makes what other owners did with the buffer visible to the one that takes
// the count to 0 and frees it.
long DropRef(CStringData* p) {
    return std::atomic_ref<long>(p->nRefs).fetch_sub(1, std::memory_order_acq_rel) - 1;
}
// The count of a buffer that other threads' copies may be sharing, and so changing, meanwhile.
long Refs(const CStringData* p) {
    return std::atomic_ref<long>(const_cast<long&>(p->nRefs)).load(std::memory_order_relaxed);
}

// Allocations of strings: whole-size checked, failures are the framework's memory exception.
CStringData* NewData(int nLen) {
    // The upper bound leaves room for the header and the terminator, so the size of the whole
    // block still fits an int.
    if (nLen < 0 || nLen > INT_MAX - static_cast<int>(sizeof(CStringData)) - 1)
        AfxThrowMemoryException();
    void* p;
    try {
        p = ::operator new(sizeof(CStringData) + static_cast<size_t>(nLen) + 1);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    auto* data = static_cast<CStringData*>(p);
    data->nRefs = 1;
    // Length and capacity both start at nLen, and the text before the terminator is uninitialised.
    // A caller that fills less must lower nDataLength itself, as ConcatInPlace and GetBuffer do.
    data->nDataLength = nLen;
    data->nAllocLength = nLen;
    data->data()[nLen] = '\0';
    return data;
}

// The range test comes first, so ASCII bytes are settled without asking the code page.
bool IsLead(unsigned char c) { return c >= 0x80 && plat::IsLeadByte(c); }

// Length of the character at p (a lead byte followed by its trail byte counts as one).
int CharLen(const char* p, const char* end) {
    // A lead byte with nothing behind it counts as one, so loops that advance by this length land
    // on end and do not step past it.
    return (IsLead(static_cast<unsigned char>(*p)) && p + 1 < end) ? 2 : 1;
}

// Folds just A to Z, then compares unsigned bytes; bytes from 0x80 up stand as they are. Folding
// to lower case decides how the characters between the two alphabets sort: "Z" against "_"
// compares 0x7A with 0x5F and gives 1, where ByteCompare gives -1.
int FoldCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + ('a' - 'A'));
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + ('a' - 'A'));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

// strcmp promises no more than the sign of its result; callers of this get exactly -1, 0 or 1.
int ByteCompare(const char* a, const char* b) {
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The range from tab to carriage return is 9 to 13, so line feed, vertical tab and form feed count
// as well.
bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

LPCTSTR _afxPchNil = g_nil.chars;

const CString& AFXAPI AfxGetEmptyString() {
    static const CString empty;
    return empty;
}

// ---- construction and buffers ----------------------------------------------------------------------

void CString::Init() { m_pchData = g_nil.chars; }

CString::CString() { Init(); }

CString::CString(const CString& stringSrc) {
    CStringData* src = stringSrc.GetData();
    // A count of 0 or more lets both strings point at one block. A negative count means a locked
    // buffer or the shared empty string; AssignCopy then makes a private copy of the text, or
    // leaves this string empty for length 0.
    if (Refs(src) >= 0) {
        m_pchData = stringSrc.m_pchData;
        AddRef(src);
    } else {
        Init();
        AssignCopy(src->nDataLength, stringSrc.m_pchData);
    }
}

CString::CString(CString&& stringSrc) noexcept {
    CStringData* src = stringSrc.GetData();
    // Moving takes over the source's reference, so no count changes. The source is pointed at the
    // empty string and will not release the buffer later.
    if (Refs(src) >= 0 || src == Nil()) {
        m_pchData = stringSrc.m_pchData;
        stringSrc.Init();
    } else {
        // A locked buffer stays with its owner.
        Init();
        // The constructor is noexcept, so a failed allocation must not get out; this string is
        // then empty, and the source keeps its text either way.
        try {
            AssignCopy(src->nDataLength, stringSrc.m_pchData);
        } catch (...) {
        }
    }
}

CString::CString(TCHAR ch, int nRepeat) {
    Init();
    if (nRepeat >= 1) {
        AllocBuffer(nRepeat);
        std::memset(m_pchData, ch, static_cast<size_t>(nRepeat));
    }
}

CString::CString(LPCSTR lpsz) {
    Init();
    // A non-null value small enough to be a resource ID names a string resource and is loaded from
    // there. Null takes the other branch, where SafeStrlen yields 0 and the string stays empty.
    if (lpsz != NULL && IS_INTRESOURCE(lpsz)) {
        LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(lpsz)));
    } else {
        int n = SafeStrlen(lpsz);
        if (n) {
            AllocBuffer(n);
            std::memcpy(m_pchData, lpsz, static_cast<size_t>(n));
        }
    }
}

CString::CString(LPCWSTR lpsz) {
    Init();
    *this = lpsz;
}

// Copies exactly nLength bytes, so the source needs no terminator and a NUL inside it is kept. The
// caller must make sure that many bytes are readable.
CString::CString(LPCSTR lpch, int nLength) {
    Init();
    if (lpch && nLength > 0) {
        AllocBuffer(nLength);
        std::memcpy(m_pchData, lpch, static_cast<size_t>(nLength));
    }
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::~CString() { Release(); }

// Overwrites m_pchData without releasing what it pointed at, so Init or Release must have run
// before. The length is already nLen on return, while the text is still to be filled in.
void CString::AllocBuffer(int nLen) {
    if (nLen == 0) {
        Init();
        return;
    }
    m_pchData = NewData(nLen)->data();
}

void CString::FreeData(CStringData* pData) { ::operator delete(pData); }

// A locked buffer has a single owner and its -1 is a mark, not a count, so it is freed without
// decrementing. Otherwise the string that takes the count to 0 frees the block.
void CString::Release(CStringData* pData) {
    if (pData == Nil())
        return;
    if (Refs(pData) < 0 || DropRef(pData) <= 0)
        FreeData(pData);
}

// Pointing back at the empty string leaves a valid object, which can be released again or given a
// new buffer.
void CString::Release() {
    Release(GetData());
    Init();
}

void CString::Empty() {
    CStringData* data = GetData();
    if (data->nDataLength == 0)
        return;
    if (Refs(data) >= 0) {
        Release();
    } else {
        // A locked buffer stays; only its text goes.
        data->nDataLength = 0;
        m_pchData[0] = '\0';
    }
}

int CString::SafeStrlen(LPCTSTR lpsz) {
    if (!lpsz)
        return 0;
    size_t n = std::strlen(lpsz);
    // With each length at most INT_MAX / 2, the sum of two still fits an int.
    if (n > static_cast<size_t>(INT_MAX / 2))
        AfxThrowMemoryException();
    return static_cast<int>(n);
}

// Gives this string a buffer of its own before its text is changed in place. The copy is made
// before the shared block is let go, so an exception leaves the string as it was. Locked buffers
// and the empty string have negative counts and stay where they are, so callers must first make
// sure there is text to write to.
void CString::CopyBeforeWrite() {
    CStringData* data = GetData();
    if (Refs(data) > 1) {
        CStringData* fresh = NewData(data->nDataLength);
        std::memcpy(fresh->data(), data->data(), static_cast<size_t>(data->nDataLength));
        Release(data);
        m_pchData = fresh->data();
    }
}

// Makes room for nLen characters without keeping the old text when a new block is needed, as the
// release comes before the allocation. A private buffer that is large enough is left as it is,
// length included.
void CString::AllocBeforeWrite(int nLen) {
    CStringData* data = GetData();
    if (Refs(data) > 1 || nLen > data->nAllocLength || data == Nil()) {
        Release();
        AllocBuffer(nLen);
    }
}

// The common way to replace the text. A private or locked buffer with enough capacity is
// overwritten and keeps that capacity; a shared or too small one gives way to a new block of
// exactly nSrcLen characters.
void CString::AssignCopy(int nSrcLen, LPCTSTR lpszSrcData) {
    CStringData* data = GetData();
    if (nSrcLen == 0) {
        // An unshared or locked buffer is kept for later text and merely emptied. A shared one
        // must not be changed, so this string lets go of it.
        if (Refs(data) == 1 || (Refs(data) < 0 && data != Nil())) {
            data->nDataLength = 0;
            m_pchData[0] = '\0';
        } else {
            Release();
        }
        return;
    }
    if (Refs(data) > 1 || nSrcLen > data->nAllocLength || data == Nil()) {
        // The source may live in the old buffer: copy before letting it go.
        CStringData* fresh = NewData(nSrcLen);
        std::memcpy(fresh->data(), lpszSrcData, static_cast<size_t>(nSrcLen));
        Release(data);
        m_pchData = fresh->data();
        return;
    }
    // Source and target may overlap: TrimLeft on "  ab" passes length 2 and the address two bytes
    // into this same buffer, and the text slides to the front.
    std::memmove(m_pchData, lpszSrcData, static_cast<size_t>(nSrcLen));
    data->nDataLength = nSrcLen;
    m_pchData[nSrcLen] = '\0';
}

// Fills dest with a part of this text and leaves nExtraLen further characters for the caller to
// write. dest must hold no buffer yet, as its pointer is replaced without a release. Index and
// length are not checked here; Mid clamps them first.
void CString::AllocCopy(CString& dest, int nCopyLen, int nCopyIndex, int nExtraLen) const {
    int nNewLen = nCopyLen + nExtraLen;
    if (nNewLen == 0) {
        dest.Init();
        return;
    }
    dest.AllocBuffer(nNewLen);
    std::memcpy(dest.m_pchData, m_pchData + nCopyIndex, static_cast<size_t>(nCopyLen));
}

// Must be called on a string that holds no buffer yet, because AllocBuffer does not release an old
// one; the operator+ functions use a fresh CString.
void CString::ConcatCopy(int nSrc1Len, LPCTSTR lpszSrc1Data, int nSrc2Len, LPCTSTR lpszSrc2Data) {
    // Subtracting on the right avoids an addition that could overflow before it is tested.
    if (nSrc1Len > INT_MAX / 2 - nSrc2Len)
        AfxThrowMemoryException();
    int nNewLen = nSrc1Len + nSrc2Len;
    if (nNewLen == 0)
        return;
    AllocBuffer(nNewLen);
    std::memcpy(m_pchData, lpszSrc1Data, static_cast<size_t>(nSrc1Len));
    std::memcpy(m_pchData + nSrc1Len, lpszSrc2Data, static_cast<size_t>(nSrc2Len));
}

// Appending a string to itself works: a block that is replaced is released after both copies, and
// in a block that is kept the source lies in front of the bytes being written.
void CString::ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData) {
    if (nSrcLen == 0)
        return;
    CStringData* data = GetData();
    int len = data->nDataLength;
    if (len > INT_MAX / 2 - nSrcLen)
        AfxThrowMemoryException();
    int need = len + nSrcLen;
    if (Refs(data) > 1 || need > data->nAllocLength || data == Nil()) {
        // Growing in steps keeps repeated appends linear.
        int room = std::max(need, std::min(INT_MAX / 2, len + len / 2));
        // For a length of 100 and 10 characters to add, need is 110 and room is max(110, 150) =
        // 150, so the next 40 characters fit without another allocation. A large addition
        // outweighs the half: 100 plus 300 allocates 400.
        CStringData* fresh = NewData(room);
        std::memcpy(fresh->data(), m_pchData, static_cast<size_t>(len));
        std::memcpy(fresh->data() + len, lpszSrcData, static_cast<size_t>(nSrcLen));
        // NewData set the length to the whole room, so it is brought back to the part in use.
        fresh->nDataLength = need;
        fresh->data()[need] = '\0';
        Release(data);
        m_pchData = fresh->data();
        return;
    }
    std::memmove(m_pchData + len, lpszSrcData, static_cast<size_t>(nSrcLen));
    data->nDataLength = need;
    m_pchData[need] = '\0';
}

// Returns a buffer for the caller to write to, with the present text and length kept. The length
// does not follow what the caller writes, so ReleaseBuffer has to be called afterwards.
LPTSTR CString::GetBuffer(int nMinBufLength) {
    if (nMinBufLength < 0)
        nMinBufLength = 0;
    CStringData* data = GetData();
    if (Refs(data) > 1 || nMinBufLength > data->nAllocLength) {
        int len = data->nDataLength;
        int room = std::max(nMinBufLength, len);
        if (room == 0)
            return m_pchData;
        CStringData* fresh = NewData(room);
        // The extra byte carries the terminator along, since NewData put its own at the end of the
        // room.
        std::memcpy(fresh->data(), m_pchData, static_cast<size_t>(len) + 1);
        fresh->nDataLength = len;
        Release(data);
        m_pchData = fresh->data();
    }
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
    CopyBeforeWrite();
    CStringData* data = GetData();
    // This block is common to the empty strings, so neither its length nor its terminator may be
    // written.
    if (data == Nil())
        return;
    // A negative length means the text ends at its terminator. The search stops at the capacity,
    // in case the caller filled the buffer without one.
    if (nNewLength < 0)
        nNewLength = static_cast<int>(::strnlen(m_pchData, static_cast<size_t>(data->nAllocLength)));
    nNewLength = std::min(nNewLength, data->nAllocLength);
    data->nDataLength = nNewLength;
    m_pchData[nNewLength] = '\0';
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
    if (nNewLength < 0)
        nNewLength = 0;
    GetBuffer(nNewLength);
    CStringData* data = GetData();
    if (data != Nil()) {
        // The length may grow past the old text; the added characters are whatever the block held
        // until the caller writes them.
        data->nDataLength = nNewLength;
        m_pchData[nNewLength] = '\0';
    }
    return m_pchData;
}

// Moves the text to a block of its exact length. The mark of a locked buffer is carried over, so
// the lock outlasts the move, but pointers taken from the old buffer do not.
void CString::FreeExtra() {
    CStringData* data = GetData();
    if (data == Nil() || data->nDataLength == data->nAllocLength)
        return;
    int len = data->nDataLength;
    if (len == 0) {
        Release();
        return;
    }
    CStringData* fresh = NewData(len);
    std::memcpy(fresh->data(), m_pchData, static_cast<size_t>(len));
    // Has to be read before the release, which may free the block.
    long refs = Refs(data);
    Release(data);
    if (refs < 0)
        fresh->nRefs = refs;
    m_pchData = fresh->data();
}

// GetBuffer first separates this string from any copies; the mark of -1 then makes later copies
// take their own text instead of a reference. The buffer so keeps one owner until UnlockBuffer.
// The shared empty string is left unmarked.
LPTSTR CString::LockBuffer() {
    LPTSTR p = GetBuffer(0);
    if (GetData() != Nil())
        GetData()->nRefs = -1;
    return p;
}

// One is the right count to restore, because a locked buffer gains no second owner.
void CString::UnlockBuffer() {
    if (GetData() != Nil())
        GetData()->nRefs = 1;
}

// ---- assignment and concatenation ----------------------------------------------------------------

const CString& CString::operator=(const CString& stringSrc) {
    // Covers self-assignment as well as two strings that already share a buffer.
    if (m_pchData == stringSrc.m_pchData)
        return *this;
    CStringData* mine = GetData();
    CStringData* src = stringSrc.GetData();
    // A locked target is not simply pointed at another buffer, and a locked source must not gain a
    // second owner, so the text is copied in both cases. The shared empty string as source also
    // has a negative count and is assigned as length 0.
    if ((Refs(mine) < 0 && mine != Nil()) || Refs(src) < 0) {
        AssignCopy(src->nDataLength, stringSrc.m_pchData);
    } else {
        AddRef(src);
        Release(mine);
        m_pchData = stringSrc.m_pchData;
    }
    return *this;
}

const CString& CString::operator=(CString&& stringSrc) noexcept {
    if (this == &stringSrc)
        return *this;
    CStringData* mine = GetData();
    CStringData* src = stringSrc.GetData();
    if ((Refs(mine) < 0 && mine != Nil()) || Refs(src) < 0) {
        try {
            // An allocation failure cannot leave a noexcept function. The target then keeps its
            // old text, since AssignCopy allocates before it releases.
            AssignCopy(src->nDataLength, stringSrc.m_pchData);
        } catch (...) {
        }
        return *this;
    }
    // If both strings share one block, this drops the target's reference while the source's keeps
    // the block alive; taking that one over leaves a count of 1 where there were 2.
    Release(mine);
    m_pchData = stringSrc.m_pchData;
    stringSrc.Init();
    return *this;
}

const CString& CString::operator=(TCHAR ch) {
    // The character's own address serves as a text of length 1; AssignCopy goes by the length and
    // needs no terminator.
    AssignCopy(1, &ch);
    return *this;
}

const CString& CString::operator=(LPCSTR lpsz) {
    AssignCopy(SafeStrlen(lpsz), lpsz);
    return *this;
}

const CString& CString::operator=(LPCWSTR lpsz) {
    // Tested first, because a string view cannot be made from a null pointer.
    if (!lpsz) {
        AssignCopy(0, NULL);
        return *this;
    }
    std::string text = plat::WideToAnsi(std::u16string_view(lpsz));
    if (text.size() > static_cast<size_t>(INT_MAX / 2))
        AfxThrowMemoryException();
    AssignCopy(static_cast<int>(text.size()), text.data());
    return *this;
}

const CString& CString::operator=(const unsigned char* psz) {
    return *this = reinterpret_cast<LPCSTR>(psz);
}

const CString& CString::operator+=(const CString& string) {
    ConcatInPlace(string.GetLength(), string.m_pchData);
    return *this;
}

const CString& CString::operator+=(TCHAR ch) {
    ConcatInPlace(1, &ch);
    return *this;
}

const CString& CString::operator+=(LPCTSTR lpsz) {
    ConcatInPlace(SafeStrlen(lpsz), lpsz);
    return *this;
}

CString AFXAPI operator+(const CString& string1, const CString& string2) {
    CString s;
    s.ConcatCopy(string1.GetLength(), string1.m_pchData, string2.GetLength(), string2.m_pchData);
    return s;
}

CString AFXAPI operator+(const CString& string, TCHAR ch) {
    CString s;
    s.ConcatCopy(string.GetLength(), string.m_pchData, 1, &ch);
    return s;
}

CString AFXAPI operator+(TCHAR ch, const CString& string) {
    CString s;
    s.ConcatCopy(1, &ch, string.GetLength(), string.m_pchData);
    return s;
}

CString AFXAPI operator+(const CString& string, LPCTSTR lpsz) {
    CString s;
    s.ConcatCopy(string.GetLength(), string.m_pchData, CString::SafeStrlen(lpsz), lpsz);
    return s;
}

CString AFXAPI operator+(LPCTSTR lpsz, const CString& string) {
    CString s;
    s.ConcatCopy(CString::SafeStrlen(lpsz), lpsz, string.GetLength(), string.m_pchData);
    return s;
}

void CString::SetAt(int nIndex, TCHAR ch) {
    // Ignoring an index outside the text also protects the shared empty string, whose length is 0.
    if (nIndex < 0 || nIndex >= GetLength())
        return;
    CopyBeforeWrite();
    m_pchData[nIndex] = ch;
}

// ---- comparison -----------------------------------------------------------------------------------

int CString::Compare(LPCTSTR lpsz) const { return ByteCompare(m_pchData, lpsz ? lpsz : ""); }
int CString::CompareNoCase(LPCTSTR lpsz) const { return FoldCompare(m_pchData, lpsz ? lpsz : ""); }
// Collation here is the byte order of Compare, not the sorting order of a language.
int CString::Collate(LPCTSTR lpsz) const { return Compare(lpsz); }
int CString::CollateNoCase(LPCTSTR lpsz) const { return CompareNoCase(lpsz); }

bool AFXAPI operator==(const CString& s1, const CString& s2) {
    // Texts of different length are told apart without reading them.
    return s1.GetLength() == s2.GetLength() && s1.Compare(s2) == 0;
}
bool AFXAPI operator==(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) == 0; }
bool AFXAPI operator==(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
bool AFXAPI operator!=(const CString& s1, const CString& s2) { return !(s1 == s2); }
bool AFXAPI operator!=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) != 0; }
bool AFXAPI operator!=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
bool AFXAPI operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
bool AFXAPI operator<(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) < 0; }
// In the overloads with the pointer on the left the operands are swapped, and the sign with them:
// "a" < "b" compares "b" with "a", which gives 1, so the test is for greater than 0.
bool AFXAPI operator<(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
bool AFXAPI operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
bool AFXAPI operator>(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) > 0; }
bool AFXAPI operator>(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
bool AFXAPI operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
bool AFXAPI operator<=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) <= 0; }
bool AFXAPI operator<=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) >= 0; }
bool AFXAPI operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
bool AFXAPI operator>=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) >= 0; }
bool AFXAPI operator>=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) <= 0; }

// ---- parts ----------------------------------------------------------------------------------------

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

// Arguments out of range are clamped, not rejected. The start is clamped first so that len -
// nFirst cannot be negative, and the count is then held against that difference. For a length of
// 5, Mid(3, 10) becomes start 3 and count 2, and Mid(9, 1) gives an empty string.
CString CString::Mid(int nFirst, int nCount) const {
    int len = GetLength();
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (nFirst > len)
        nFirst = len;
    if (nCount > len - nFirst)
        nCount = len - nFirst;
    // Returning the whole text through the copy constructor lets the result share the buffer.
    if (nFirst == 0 && nCount == len)
        return *this;
    CString dest;
    AllocCopy(dest, nCount, nFirst, 0);
    return dest;
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
    int len = GetLength();
    if (nCount < 0)
        nCount = 0;
    if (nCount >= len)
        return *this;
    // For "abcdef" and a count of 2 this is Mid(4, 2), which gives "ef".
    return Mid(len - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const {
    return Left(static_cast<int>(std::strspn(m_pchData, lpszCharSet ? lpszCharSet : "")));
}

CString CString::SpanExcluding(LPCTSTR lpszCharSet) const {
    return Left(static_cast<int>(std::strcspn(m_pchData, lpszCharSet ? lpszCharSet : "")));
}

void CString::MakeUpper() {
    if (IsEmpty())
        return;
    std::string text = plat::AnsiUpper(std::string_view(m_pchData, static_cast<size_t>(GetLength())));
    // The converted text goes over the old one when its byte count is unchanged; otherwise
    // AssignCopy finds the room and sets the new length.
    if (text.size() == static_cast<size_t>(GetLength())) {
        CopyBeforeWrite();
        std::memcpy(m_pchData, text.data(), text.size());
    } else {
        AssignCopy(static_cast<int>(text.size()), text.data());
    }
}

void CString::MakeLower() {
    if (IsEmpty())
        return;
    std::string text = plat::AnsiLower(std::string_view(m_pchData, static_cast<size_t>(GetLength())));
    if (text.size() == static_cast<size_t>(GetLength())) {
        CopyBeforeWrite();
        std::memcpy(m_pchData, text.data(), text.size());
    } else {
        AssignCopy(static_cast<int>(text.size()), text.data());
    }
}

// Reverses characters, not bytes, by filling the result from its end. With A, a two-byte character
// LT, and B, back goes from 4 to 3 for A, to 1 for LT and to 0 for B, giving B, LT, A with the
// pair still in order.
void CString::MakeReverse() {
    int len = GetLength();
    if (len < 2)
        return;
    std::string out(static_cast<size_t>(len), '\0');
    const char* p = m_pchData;
    const char* end = p + len;
    size_t back = static_cast<size_t>(len);
    while (p < end) {
        int n = CharLen(p, end);
        back -= static_cast<size_t>(n);
        std::memcpy(&out[back], p, static_cast<size_t>(n));
        p += n;
    }
    CopyBeforeWrite();
    std::memcpy(m_pchData, out.data(), out.size());
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
    if (chOld == chNew)
        return 0;
    int count = 0;
    const char* end = m_pchData + GetLength();
    for (const char* p = m_pchData; p < end; p += CharLen(p, end)) {
        if (*p == chOld)
            ++count;
    }
    // Counting before writing means that a string without a match keeps sharing its buffer.
    if (!count)
        return 0;
    CopyBeforeWrite();
    char* e = m_pchData + GetLength();
    for (char* p = m_pchData; p < e; p += CharLen(p, e)) {
        if (*p == chOld)
            *p = chNew;
    }
    return count;
}

// Resumes behind each match, so matches do not overlap and inserted text is not searched again:
// replacing "aa" with "b" in "aaa" gives "ba" and returns 1.
int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew) {
    int nOld = SafeStrlen(lpszOld);
    if (nOld == 0)
        return 0;
    int nNew = SafeStrlen(lpszNew);
    std::string out;
    int count = 0;
    const char* p = m_pchData;
    const char* end = p + GetLength();
    while (p < end) {
        if (end - p >= nOld && std::memcmp(p, lpszOld, static_cast<size_t>(nOld)) == 0) {
            out.append(lpszNew, static_cast<size_t>(nNew));
            p += nOld;
            ++count;
        } else {
            // Stepping by characters keeps a match from starting on a trail byte.
            int n = CharLen(p, end);
            out.append(p, static_cast<size_t>(n));
            p += n;
        }
    }
    if (count) {
        if (out.size() > static_cast<size_t>(INT_MAX / 2))
            AfxThrowMemoryException();
        // The result was built apart from this string, so both arguments may point into its text
        // up to here.
        AssignCopy(static_cast<int>(out.size()), out.data());
    }
    return count;
}

int CString::Remove(TCHAR chRemove) {
    std::string out;
    int count = 0;
    const char* end = m_pchData + GetLength();
    for (const char* p = m_pchData; p < end;) {
        int n = CharLen(p, end);
        // A two-byte character is kept even if one of its bytes equals chRemove.
        if (n == 1 && *p == chRemove)
            ++count;
        else
            out.append(p, static_cast<size_t>(n));
        p += n;
    }
    if (count)
        AssignCopy(static_cast<int>(out.size()), out.data());
    return count;
}

int CString::Insert(int nIndex, TCHAR ch) { return Insert(nIndex, CString(ch, 1)); }

int CString::Insert(int nIndex, LPCTSTR pstr) {
    int n = SafeStrlen(pstr);
    int len = GetLength();
    if (n == 0)
        return len;
    // An index outside the text moves to the nearer end: for "abc", -1 inserts in front and 10
    // appends.
    nIndex = std::clamp(nIndex, 0, len);
    std::string out;
    out.reserve(static_cast<size_t>(len) + static_cast<size_t>(n));
    out.append(m_pchData, static_cast<size_t>(nIndex));
    out.append(pstr, static_cast<size_t>(n));
    out.append(m_pchData + nIndex, static_cast<size_t>(len - nIndex));
    if (out.size() > static_cast<size_t>(INT_MAX / 2))
        AfxThrowMemoryException();
    AssignCopy(static_cast<int>(out.size()), out.data());
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    int len = GetLength();
    if (nIndex < 0)
        nIndex = 0;
    if (nCount <= 0 || nIndex >= len)
        return len;
    nCount = std::min(nCount, len - nIndex);
    CopyBeforeWrite();
    // The extra byte moves the terminator too. Delete(1, 2) on "abcdef" moves 3 + 1 bytes from
    // offset 3 to offset 1, leaving "adef" with length 4.
    std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount,
                 static_cast<size_t>(len - nIndex - nCount) + 1);
    GetData()->nDataLength = len - nCount;
    return len - nCount;
}

// ---- trimming ------------------------------------------------------------------------------------

namespace {

// Returns the length that remains once the matching run at the end is cut, or len if there is
// none. Each character that does not match forgets the run so far: in "a b " the space at 1 is
// dropped at b, the one at 3 stands, and the result is 3.
template <class Pred>
int TrailingRun(const char* s, int len, Pred match) {
    // Walks characters from the start so that a trail byte is never taken for a character.
    const char* end = s + len;
    const char* runStart = nullptr;
    for (const char* p = s; p < end;) {
        int n = CharLen(p, end);
        if (n == 1 && match(static_cast<unsigned char>(*p))) {
            if (!runStart)
                runStart = p;
        } else {
            runStart = nullptr;
        }
        p += n;
    }
    return runStart ? static_cast<int>(runStart - s) : len;
}

template <class Pred>
int LeadingRun(const char* s, int len, Pred match) {
    int i = 0;
    while (i < len && CharLen(s + i, s + len) == 1 && match(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

}  // namespace

void CString::TrimRight() {
    int keep = TrailingRun(m_pchData, GetLength(), IsSpace);
    // Text without anything to trim is not assigned, so a shared buffer stays shared.
    if (keep != GetLength())
        AssignCopy(keep, m_pchData);
}

void CString::TrimRight(TCHAR chTarget) {
    int keep = TrailingRun(m_pchData, GetLength(),
                           [chTarget](unsigned char c) { return c == static_cast<unsigned char>(chTarget); });
    if (keep != GetLength())
        AssignCopy(keep, m_pchData);
}

void CString::TrimRight(LPCTSTR lpszTargets) {
    if (!lpszTargets)
        return;
    int keep = TrailingRun(m_pchData, GetLength(), [lpszTargets](unsigned char c) {
        // strchr also finds the terminator of the target list, so a NUL in the text has to be
        // ruled out before the call.
        return c && std::strchr(lpszTargets, c) != nullptr;
    });
    if (keep != GetLength())
        AssignCopy(keep, m_pchData);
}

void CString::TrimLeft() {
    int skip = LeadingRun(m_pchData, GetLength(), IsSpace);
    if (skip)
        AssignCopy(GetLength() - skip, m_pchData + skip);
}

void CString::TrimLeft(TCHAR chTarget) {
    int skip = LeadingRun(m_pchData, GetLength(),
                          [chTarget](unsigned char c) { return c == static_cast<unsigned char>(chTarget); });
    if (skip)
        AssignCopy(GetLength() - skip, m_pchData + skip);
}

void CString::TrimLeft(LPCTSTR lpszTargets) {
    if (!lpszTargets)
        return;
    int skip = LeadingRun(m_pchData, GetLength(), [lpszTargets](unsigned char c) {
        return c && std::strchr(lpszTargets, c) != nullptr;
    });
    if (skip)
        AssignCopy(GetLength() - skip, m_pchData + skip);
}

// ---- searching -----------------------------------------------------------------------------------

int CString::Find(TCHAR ch) const { return Find(ch, 0); }

// Positions are byte offsets. The walk begins at nStart, which should therefore be the start of a
// character, or a trail byte would be taken for one.
int CString::Find(TCHAR ch, int nStart) const {
    int len = GetLength();
    if (nStart < 0)
        nStart = 0;
    if (nStart >= len || ch == '\0')
        return -1;
    const char* end = m_pchData + len;
    for (const char* p = m_pchData + nStart; p < end;) {
        int n = CharLen(p, end);
        if (n == 1 && *p == ch)
            return static_cast<int>(p - m_pchData);
        p += n;
    }
    return -1;
}

int CString::Find(LPCTSTR lpszSub) const { return Find(lpszSub, 0); }

int CString::Find(LPCTSTR lpszSub, int nStart) const {
    int len = GetLength();
    if (nStart < 0)
        nStart = 0;
    // Unlike the search for a character, this one may start at the very end, where an empty search
    // text still matches.
    if (nStart > len || !lpszSub)
        return -1;
    int n = SafeStrlen(lpszSub);
    const char* end = m_pchData + len;
    for (const char* p = m_pchData + nStart; end - p >= n;) {
        if (std::memcmp(p, lpszSub, static_cast<size_t>(n)) == 0)
            return static_cast<int>(p - m_pchData);
        if (p == end)
            break;
        p += CharLen(p, end);
    }
    return -1;
}

// Walks from the front and remembers the last match, because going backwards could not tell a
// trail byte from a character of its own.
int CString::ReverseFind(TCHAR ch) const {
    int found = -1;
    if (ch == '\0')
        return -1;
    const char* end = m_pchData + GetLength();
    for (const char* p = m_pchData; p < end;) {
        int n = CharLen(p, end);
        if (n == 1 && *p == ch)
            found = static_cast<int>(p - m_pchData);
        p += n;
    }
    return found;
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const {
    if (!lpszCharSet)
        return -1;
    const char* end = m_pchData + GetLength();
    for (const char* p = m_pchData; p < end;) {
        int n = CharLen(p, end);
        if (n == 1 && std::strchr(lpszCharSet, *p) != nullptr)
            return static_cast<int>(p - m_pchData);
        p += n;
    }
    return -1;
}

// ---- formatting and resources ----------------------------------------------------------------------

void CString::FormatV(LPCTSTR lpszFormat, va_list argList) {
    // Formatting into a separate text lets the arguments point into this very string, which is
    // replaced at the end.
    std::string text = plat::FormatPrintfV(lpszFormat, argList);
    // As with the platform, the text ends at a NUL that a %c put into it.
    size_t n = ::strnlen(text.data(), text.size());
    if (n > static_cast<size_t>(INT_MAX / 2))
        AfxThrowMemoryException();
    AssignCopy(static_cast<int>(n), text.data());
}

void AFX_CDECL CString::Format(LPCTSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    try {
        FormatV(lpszFormat, args);
    } catch (...) {
        // va_end must run on this way out as well, since each va_start needs its match in the same
        // function.
        va_end(args);
        throw;
    }
    va_end(args);
}

void AFX_CDECL CString::Format(UINT nFormatID, ...) {
    CString format;
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    try {
        FormatV(format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

// Message inserts are the platform's FormatMessage on the text, as the framework has always done.
static void FormatMessageInto(CString& out, LPCTSTR lpszFormat, va_list* args) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // block, which is why the address of the pointer is passed as the buffer. The block has to go
    // back through LocalFree.
    LPSTR block = nullptr;
    ::FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, lpszFormat, 0, 0,
                     reinterpret_cast<LPSTR>(&block), 0, args);
    if (!block) {
        if (::GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
            AfxThrowMemoryException();
        out.Empty();
        return;
    }
    try {
        // The assignment copies and may throw, so the block is freed on both ways out.
        out = block;
    } catch (...) {
        ::LocalFree(block);
        throw;
    }
    ::LocalFree(block);
}

void AFX_CDECL CString::FormatMessage(LPCTSTR lpszFormat, ...) {
    va_list args;
    va_start(args, lpszFormat);
    try {
        FormatMessageInto(*this, lpszFormat, &args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void AFX_CDECL CString::FormatMessage(UINT nFormatID, ...) {
    CString format;
    format.LoadString(nFormatID);
    va_list args;
    va_start(args, nFormatID);
    try {
        FormatMessageInto(*this, format, &args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

BOOL CString::LoadString(UINT nID) {
    // String resources are kept in blocks of 16, numbered from 1: ID 100 gives 100 >> 4 = 6, so
    // block 7. The module is looked up by that block, while LoadStringA takes the ID itself.
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE((nID >> 4) + 1), RT_STRING);
    // A string table entry holds at most 65535 characters: grow until the text fits.
    for (int size = 256;; size *= 4) {
        LPTSTR buf = GetBuffer(size);
        int n = ::LoadStringA(hInst, nID, buf, size + 1);
        if (n <= 0) {
            Empty();
            return FALSE;
        }
        // A result shorter than size was not cut, but one of exactly size characters may have
        // been. The buffer then grows from 256 through 1024, 4096 and 16384 to 65536, where the
        // result is taken as it is.
        if (n < size || size >= 65536) {
            ReleaseBuffer(n);
            return TRUE;
        }
    }
}

int AFXAPI AfxLoadString(UINT nIDS, LPTSTR lpszBuf, UINT nMaxBuf) {
    if (!lpszBuf || nMaxBuf == 0)
        return 0;
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE((nIDS >> 4) + 1), RT_STRING);
    // LoadStringA takes a signed size, hence the cap. A longer text is cut to leave room for the
    // terminator.
    int n = ::LoadStringA(hInst, nIDS, lpszBuf, static_cast<int>(std::min<UINT>(nMaxBuf, INT_MAX)));
    if (n <= 0)
        lpszBuf[0] = '\0';
    return n > 0 ? n : 0;
}

void AFXAPI AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz,
                             int nString) {
    // Only %1 .. %9, each a string of the table; every other character stands as written.
    std::string text;
    for (const char* p = lpszFormat; p && *p; ++p) {
        // One digit is read, so %10 is the first insert followed by "0". A number beyond nString
        // or a null insert adds nothing, yet the placeholder still disappears.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            int i = p[1] - '1';
            if (i < nString && rglpsz[i])
                text += rglpsz[i];
            ++p;
        } else {
            text += *p;
        }
    }
    // rString changes last, so the format and the inserts may point into its old text.
    rString = text.c_str();
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1) {
    CString format;
    format.LoadString(nIDS);
    AfxFormatStrings(rString, format, &lpsz1, 1);
}

void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2) {
    CString format;
    format.LoadString(nIDS);
    LPCTSTR inserts[2] = {lpsz1, lpsz2};
    AfxFormatStrings(rString, format, inserts, 2);
}
