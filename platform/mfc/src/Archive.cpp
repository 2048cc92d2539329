// CArchive: buffering over any CFile (directly in the block of a memory file), the string and
// count forms, and the object and class records with their shared numbering.
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "afx.h"
#include "plat/CodePage.h"

namespace {

constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr DWORD dwBigClassTag = 0x80000000;
constexpr WORD wBigObjectTag = 0x7FFF;
constexpr int nBufSizeMin = 128;
constexpr ULONGLONG kUnknown = ~0ULL;
// Reads of a length the file cannot vouch for go in steps of this size.
constexpr UINT kChunk = 65536;
// The most entries a loading archive sets aside before it has read them.
constexpr ULONGLONG kMostReserved = 1u << 22;
// Bulk moves go to Read and Write in steps of this size.
constexpr size_t kBulkStep = size_t(1) << 30;

}  // namespace

// What a thread keeps of its last large store map: the table, whose slots up to `base` belong to
// archives gone by (so that it needs no emptying), and the room for the pointers. A large archive
// after another one then neither faults fresh pages in, nor grows its table step by step, nor
// clears it.
struct AFX_MODULE_LOCAL CArchiveStoreTables {
    std::vector<DWORD> table;
    DWORD base = 0;
    std::vector<const void*> keys;
};

namespace {

// Larger tables go back to the heap with their archive.
constexpr size_t kMostKeptSlots = size_t(1) << 19;
// A kept table whose base passed this is emptied before it is used again, so that base + index
// always fits a slot.
constexpr DWORD kHighestBase = 0xFFFFFFFFu - CArchive::nMaxMapCount - 1;

struct KeptTables {
    CArchiveStoreTables tables;
    ~KeptTables();
};
thread_local KeptTables t_keptTables;
thread_local bool t_keptTablesGone = false;  // archives that outlive the thread's kept tables
KeptTables::~KeptTables() { t_keptTablesGone = true; }

CArchiveStoreTables* KeptStoreTables() { return t_keptTablesGone ? NULL : &t_keptTables.tables; }

}  // namespace

// Objects and classes to their indices while storing: open addressing with linear probing over a
// flat table of indices, at most half full, beside the pointers in the order of their indices.
// Storing an object allocates nothing of its own, and the table stays small (4 bytes a slot). A
// slot holds m_base + index; anything up to m_base is empty (left by an earlier archive).
class AFX_MODULE_LOCAL CArchiveStoreMap {
public:
    CArchiveStoreMap() {
        CArchiveStoreTables* kept = KeptStoreTables();
        if (!kept)
            return;
        // The pointers of an earlier archive stay where they are: only indices this archive set
        // are ever read.
        m_keys.swap(kept->keys);
        if (!kept->table.empty()) {
            m_table.swap(kept->table);
            m_base = kept->base;
            if (m_base > kHighestBase) {
                std::fill(m_table.begin(), m_table.end(), 0);
                m_base = 0;
            }
            Sized();
        }
        Limit();
    }
    ~CArchiveStoreMap() {
        CArchiveStoreTables* kept = KeptStoreTables();
        if (!kept)
            return;
        // Every slot this archive set holds at most m_base + the highest index.
        if (m_table.size() <= kMostKeptSlots && m_table.size() > kept->table.size()) {
            kept->table.swap(m_table);
            kept->base = m_base + static_cast<DWORD>(m_next);
        }
        if (m_keys.size() > kept->keys.size() && m_keys.size() <= kMostKeptSlots)
            kept->keys.swap(m_keys);
    }
    CArchiveStoreMap(const CArchiveStoreMap&) = delete;
    CArchiveStoreMap& operator=(const CArchiveStoreMap&) = delete;

    // Never leaves the table empty, so that LocateIn may follow.
    void Reserve(size_t nEntries) {
        size_t capacity = 16;
        while (capacity < 2 * nEntries)
            capacity *= 2;
        if (capacity > m_table.size())
            Rehash(capacity);
        if (m_keys.size() < nEntries + 1)
            m_keys.resize(nEntries + 1);
        Limit();
    }
    // 0 when the pointer has no index (indices start at 1).
    DWORD Find(const void* key) const { return m_table.empty() ? 0 : LocateIn(key).index; }

    // Where a pointer is, or where it would go as long as nothing is added meanwhile.
    struct Place {
        DWORD index;  // 0: not numbered
        size_t slot;
    };
    // The same over a table that is not empty (after Reserve).
    Place LocateIn(const void* key) const {
        const DWORD* table = m_table.data();
        const void* const* keys = m_keys.data();
        const DWORD base = m_base;
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            const DWORD held = table[i];
            if (held <= base)
                return {0, i};
            if (keys[held - base] == key)
                return {held - base, i};
        }
    }
    // Numbers a pointer that LocateIn found without an index at nSlot, with nothing added since,
    // when that index is the next one and neither the table nor the pointers need to grow; answers
    // FALSE, changing nothing, otherwise (Set then does it).
    bool TryAdd(size_t nSlot, const void* key, DWORD index) {
        if (index != m_next || index >= m_addLimit)
            return false;
        m_keys.data()[index] = key;
        m_table.data()[nSlot] = m_base + index;
        m_next = index + 1;
        ++m_count;
        return true;
    }
    // Sets the index of key, whether it had one or not.
    void Set(const void* key, DWORD index) {
        if (index >= m_keys.size())
            m_keys.resize(std::max<size_t>(static_cast<size_t>(index) + 1, 2 * m_keys.size() + 16));
        if (index >= m_next) {
            std::fill(m_keys.begin() + static_cast<ptrdiff_t>(m_next), m_keys.begin() + index, nullptr);
            m_next = static_cast<size_t>(index) + 1;
        }
        m_keys[index] = key;
        if (2 * (m_count + 1) > m_table.size())
            Rehash(m_table.empty() ? 16 : 2 * m_table.size());
        Put(key, index);
        Limit();
    }

private:
    size_t Home(const void* key) const {
        // Neighbouring objects get neighbouring slots, so an archive of objects made one after
        // another walks the table in order instead of missing the cache on every look-up. The
        // bits above the table's size are folded in, so that objects a power of two apart that
        // would share a slot spread over the slots between them.
        const uintptr_t x = reinterpret_cast<uintptr_t>(key) >> 3;
        return (x ^ (x >> m_bits)) & m_mask;
    }
    void Sized() {
        m_mask = m_table.size() - 1;
        m_bits = std::countr_zero(m_table.size());
    }
    // The first index TryAdd does not take: the pointers' room, and the table at most half full
    // (each index it takes adds one entry).
    void Limit() {
        const size_t half = m_table.size() / 2;
        const size_t free = half > m_count ? half - m_count : 0;
        m_addLimit = std::min(m_keys.size(), m_next + free);
    }
    void Put(const void* key, DWORD index) {
        std::vector<DWORD>& table = m_table;
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            const DWORD held = table[i];
            if (held <= m_base) {
                table[i] = m_base + index;
                ++m_count;
                return;
            }
            if (m_keys[held - m_base] == key) {  // a new index for a numbered pointer
                table[i] = m_base + index;
                return;
            }
        }
    }
    // Into a fresh table of `capacity` empty slots.
    void Rehash(size_t capacity) {
        std::vector<DWORD> old(capacity, 0);
        old.swap(m_table);
        const DWORD oldBase = m_base;
        m_base = 0;
        Sized();
        m_count = 0;
        for (DWORD held : old)
            if (held > oldBase)
                Put(m_keys[held - oldBase], held - oldBase);
    }
    std::vector<DWORD> m_table;         // m_base + index; up to m_base an empty slot
    DWORD m_base = 0;
    std::vector<const void*> m_keys;    // the pointer of each index below m_next
    size_t m_next = 0;                  // one past the highest index set
    size_t m_addLimit = 0;
    size_t m_mask = 0;
    int m_bits = 0;
    size_t m_count = 0;
};

struct AFX_MODULE_LOCAL CArchiveMaps {
    CArchiveStoreMap store;
    const void* lastClass = NULL;  // the class stored last, and its index
    DWORD lastClassIndex = 0;
    WORD lastClassTag = 0;  // its short index record, or 0 when its index takes the long one
    // The type of the object stored last while its class is lastClass and has a short record, else
    // NULL: an object of that type needs neither its class asked for nor the class map.
    const std::type_info* lastType = NULL;

    // Loading: each index's object, or its class entry with the low bit set (both are aligned),
    // so a back reference or a known class reads one word. Entry 0 is the null object.
    struct LoadedClass {
        CRuntimeClass* pClass;
        UINT nSchema;  // as stored
    };
    std::vector<uintptr_t> load;
    std::deque<LoadedClass> classes;  // entries stay where they are as classes are added
    // The class whose objects were read last (objects mostly come in runs of one class).
    DWORD lastLoadIndex = 0;
    // Its index record (0x8000 | index), or a value no record word has while there is none.
    DWORD lastLoadTag = 0x10000;
    LoadedClass lastLoaded = {NULL, 0};

    bool IsClass(DWORD nIndex) const { return (load[nIndex] & 1) != 0; }
    CObject* ObjectAt(DWORD nIndex) const { return reinterpret_cast<CObject*>(load[nIndex]); }
    const LoadedClass& ClassAt(DWORD nIndex) const {
        return *reinterpret_cast<const LoadedClass*>(load[nIndex] & ~uintptr_t(1));
    }
    [[gnu::always_inline]] void AddObject(const CObject* pOb) {
        // The growing path adds the object itself, so that nothing is kept across it.
        if (load.size() == load.capacity()) {
            GrowAndAdd(pOb);
            return;
        }
        load.push_back(reinterpret_cast<uintptr_t>(pOb));
    }
    [[gnu::noinline]] void GrowAndAdd(const CObject* pOb) {
        load.reserve(2 * load.capacity() + 16);
        load.push_back(reinterpret_cast<uintptr_t>(pOb));
    }
    void AddClass(CRuntimeClass* pClass, UINT nSchema) {
        classes.push_back({pClass, nSchema});
        load.push_back(reinterpret_cast<uintptr_t>(&classes.back()) | 1);
    }
};

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pDocument(NULL), m_bForceFlat(TRUE), m_bDirectBuffer(FALSE), m_nObjectSchema((UINT)-1),
      m_nMode(nMode), m_bUserBuf(FALSE), m_nBufSize(std::max(nBufSize, nBufSizeMin)),
      m_pFile(pFile), m_lpBufCur(NULL), m_lpBufMax(NULL), m_lpBufStart(NULL), m_nMapCount(1),
      m_nMaxMapCount(nMaxMapCount), m_nLoadDepth(0), m_nHashSize(2053), m_nGrowSize(1024),
      m_pMaps(NULL) {
    if (!pFile)
        AfxThrowArchiveException(CArchiveException::generic);
    m_strFileName = pFile->GetFilePath();
    m_bDirectBuffer = (pFile->GetBufferPtr(CFile::bufferCheck) & CFile::bufferDirect) != 0;
    if (m_bDirectBuffer)
        return;  // windows of the file's block are taken when needed
    if (lpBuf && nBufSize >= 16) {
        m_lpBufStart = static_cast<BYTE*>(lpBuf);
        m_nBufSize = nBufSize;
        m_bUserBuf = TRUE;
    } else {
        try {
            m_lpBufStart = static_cast<BYTE*>(::operator new(static_cast<size_t>(m_nBufSize)));
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CArchive::~CArchive() {
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
    Abort();
    ReleaseBuffer();
    delete m_pMaps;
}

void CArchive::ReleaseBuffer() {
    if (!m_bUserBuf && !m_bDirectBuffer && m_lpBufStart)
        ::operator delete(m_lpBufStart);
    m_lpBufStart = m_lpBufCur = m_lpBufMax = NULL;
}

UINT CArchive::GetObjectSchema() {
    UINT nResult = m_nObjectSchema;
    m_nObjectSchema = (UINT)-1;
    return nResult;
}

// ---- buffering ------------------------------------------------------------------------------------

void CArchive::FlushStore(BOOL bNextWindow) {
    if (m_bDirectBuffer) {
        if (m_lpBufCur != m_lpBufStart) {
            // Commit only into the block the window came from: when the file was emptied or its
            // block moved meanwhile, the bytes are gone and committing would add garbage.
            void* here = NULL;
            m_pFile->GetBufferPtr(CFile::bufferWrite, 0, &here, NULL);
            if (here == m_lpBufStart)
                m_pFile->GetBufferPtr(CFile::bufferCommit,
                                      static_cast<UINT>(m_lpBufCur - m_lpBufStart));
        }
        // Hold no pointer into the block between writes: the file may grow or move meanwhile.
        m_lpBufStart = m_lpBufCur = m_lpBufMax = NULL;
        if (bNextWindow) {
            void* start = NULL;
            void* max = NULL;
            m_pFile->GetBufferPtr(CFile::bufferWrite, static_cast<UINT>(m_nBufSize), &start, &max);
            m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(start);
            m_lpBufMax = static_cast<BYTE*>(max);
        }
        return;
    }
    if (m_lpBufCur != m_lpBufStart) {
        UINT n = static_cast<UINT>(m_lpBufCur - m_lpBufStart);
        m_lpBufCur = m_lpBufStart;
        m_pFile->Write(m_lpBufStart, n);
    }
}

void CArchive::MakeRoom(UINT nBytes) {
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
    FlushStore(TRUE);
    // Only a memory block that may not grow leaves too little room.
    if (static_cast<UINT>(m_lpBufMax - m_lpBufCur) < nBytes)
        AfxThrowMemoryException();
}

void CArchive::MakeAvailable(UINT nBytes) {
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    UINT have = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (have < nBytes)
        FillBuffer(nBytes - have);
}

void CArchive::FillBuffer(UINT nBytesNeeded) {
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
    UINT have = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    ULONGLONG total = static_cast<ULONGLONG>(have) + nBytesNeeded;
    if (m_bDirectBuffer) {
        // A new window that starts at the first unread byte.
        if (have)
            m_pFile->Seek(-static_cast<LONG>(have), CFile::current);
        UINT want = static_cast<UINT>(std::min<ULONGLONG>(std::max<ULONGLONG>(total, m_nBufSize), UINT_MAX));
        void* start = NULL;
        void* max = NULL;
        UINT got = m_pFile->GetBufferPtr(CFile::bufferRead, want, &start, &max);
        m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(start);
        m_lpBufMax = start ? static_cast<BYTE*>(max) : static_cast<BYTE*>(start);
        if (got < total)
            AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        return;
    }
    if (total > static_cast<ULONGLONG>(m_nBufSize))
        AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
    if (have && m_lpBufCur != m_lpBufStart)
        std::memmove(m_lpBufStart, m_lpBufCur, have);
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + have;
    BYTE* capacityEnd = m_lpBufStart + m_nBufSize;
    while (static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur) < total) {
        UINT n = m_pFile->Read(m_lpBufMax, static_cast<UINT>(capacityEnd - m_lpBufMax));
        if (n == 0)
            AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        m_lpBufMax += n;
    }
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (nMax == 0)
        return 0;
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT take = std::min(static_cast<UINT>(m_lpBufMax - m_lpBufCur), nMax);
    if (take) {
        std::memcpy(out, m_lpBufCur, take);
        m_lpBufCur += take;
    }
    UINT n = take;
    if (n == nMax || !m_pFile)
        return n;
    if (m_bDirectBuffer) {
        while (n < nMax) {
            void* start = NULL;
            void* max = NULL;
            UINT want = std::max(nMax - n, static_cast<UINT>(m_nBufSize));
            UINT got = m_pFile->GetBufferPtr(CFile::bufferRead, want, &start, &max);
            m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(start);
            m_lpBufMax = got ? static_cast<BYTE*>(max) : m_lpBufCur;
            if (got == 0)
                break;
            take = std::min(got, nMax - n);
            std::memcpy(out + n, m_lpBufCur, take);
            m_lpBufCur += take;
            n += take;
        }
        return n;
    }
    // Whole buffers go straight from the file; the tail goes through the buffer.
    m_lpBufCur = m_lpBufMax = m_lpBufStart;
    UINT bufSize = static_cast<UINT>(m_nBufSize);
    while (nMax - n >= bufSize) {
        UINT remaining = nMax - n;
        UINT got = m_pFile->Read(out + n, remaining - remaining % bufSize);
        if (got == 0)
            return n;
        n += got;
    }
    BYTE* capacityEnd = m_lpBufStart + m_nBufSize;
    while (n < nMax) {
        if (m_lpBufCur == m_lpBufMax) {
            m_lpBufCur = m_lpBufMax = m_lpBufStart;
            UINT got = m_pFile->Read(m_lpBufStart, static_cast<UINT>(capacityEnd - m_lpBufStart));
            if (got == 0)
                break;
            m_lpBufMax += got;
        }
        take = std::min(static_cast<UINT>(m_lpBufMax - m_lpBufCur), nMax - n);
        std::memcpy(out + n, m_lpBufCur, take);
        m_lpBufCur += take;
        n += take;
    }
    return n;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (nMax == 0)
        return;
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
    const BYTE* in = static_cast<const BYTE*>(lpBuf);
    if (m_bDirectBuffer) {
        while (nMax) {
            if (m_lpBufCur == m_lpBufMax) {
                FlushStore(FALSE);
                void* start = NULL;
                void* max = NULL;
                UINT want = std::max(nMax, static_cast<UINT>(m_nBufSize));
                m_pFile->GetBufferPtr(CFile::bufferWrite, want, &start, &max);
                m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(start);
                m_lpBufMax = static_cast<BYTE*>(max);
                if (m_lpBufCur == m_lpBufMax)
                    AfxThrowMemoryException();
            }
            UINT take = std::min(static_cast<UINT>(m_lpBufMax - m_lpBufCur), nMax);
            std::memcpy(m_lpBufCur, in, take);
            m_lpBufCur += take;
            in += take;
            nMax -= take;
        }
        return;
    }
    UINT room = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    if (nMax <= room) {
        std::memcpy(m_lpBufCur, in, nMax);
        m_lpBufCur += nMax;
        return;
    }
    std::memcpy(m_lpBufCur, in, room);
    m_lpBufCur += room;
    in += room;
    nMax -= room;
    FlushStore(FALSE);
    if (nMax >= static_cast<UINT>(m_nBufSize)) {
        m_pFile->Write(in, nMax);
        return;
    }
    std::memcpy(m_lpBufCur, in, nMax);
    m_lpBufCur += nMax;
}

void CArchive::Flush() {
    if (!m_pFile)
        return;
    if (IsStoring()) {
        FlushStore(FALSE);
        return;
    }
    // Give back what was read ahead, so the file stands right behind the last byte read.
    LONG unread = static_cast<LONG>(m_lpBufMax - m_lpBufCur);
    if (m_bDirectBuffer)
        m_lpBufStart = m_lpBufCur = m_lpBufMax = NULL;
    else
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
    if (unread)
        m_pFile->Seek(-unread, CFile::current);
}

void CArchive::Close() {
    if (m_pFile)
        Flush();
    m_pFile = NULL;
}

void CArchive::Abort() {
    m_pFile = NULL;
    if (m_bDirectBuffer)
        m_lpBufStart = m_lpBufCur = m_lpBufMax = NULL;
    else
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
}

ULONGLONG CArchive::GetBytesRemaining() const {
    if (IsStoring())
        return 0;
    ULONGLONG buffered = static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
    if (!m_pFile)
        return buffered;
    try {
        DWORD length = m_pFile->GetLength();
        DWORD position = m_pFile->GetPosition();
        return buffered + (length > position ? length - position : 0);
    } catch (CException* e) {
        e->Delete();
        return kUnknown;
    }
}

void CArchive::EnsureRemaining(ULONGLONG nBytes) const {
    if (nBytes <= static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur) && IsLoading())
        return;
    ULONGLONG remaining = GetBytesRemaining();
    if (remaining != kUnknown && remaining < nBytes)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

size_t CArchive::CheckedBytes(size_t nCount, size_t nSize) const {
    if (nSize && nCount > SIZE_MAX / nSize)
        AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
    return nCount * nSize;
}

void CArchive::WriteBytes(const void* lpBuf, size_t nBytes) {
    const BYTE* p = static_cast<const BYTE*>(lpBuf);
    for (size_t done = 0; done < nBytes;) {
        UINT n = static_cast<UINT>(std::min<size_t>(nBytes - done, kBulkStep));
        Write(p + done, n);
        done += n;
    }
}

void CArchive::ReadBytes(void* lpBuf, size_t nBytes) {
    EnsureRemaining(nBytes);
    BYTE* p = static_cast<BYTE*>(lpBuf);
    for (size_t done = 0; done < nBytes;) {
        UINT n = static_cast<UINT>(std::min<size_t>(nBytes - done, kBulkStep));
        if (Read(p + done, n) != n)
            AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        done += n;
    }
}

// ---- counts and text ------------------------------------------------------------------------------

DWORD CArchive::ReadCount() {
    WORD wCount;
    *this >> wCount;
    if (wCount != 0xFFFF)
        return wCount;
    DWORD dwCount;
    *this >> dwCount;
    return dwCount;
}

void CArchive::WriteCount(DWORD dwCount) {
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
    } else {
        *this << static_cast<WORD>(0xFFFF);
        *this << dwCount;
    }
}

void CArchive::WriteString(LPCTSTR lpsz) {
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

namespace {

// One line without its end; false at the end of the file with nothing read.
bool ReadLine(CArchive& ar, std::string& line, size_t max) {
    line.clear();
    bool any = false;
    while (line.size() < max) {
        char c;
        if (ar.Read(&c, 1) != 1)
            return any;
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

}  // namespace

LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax) {
    if (!lpsz || nMax == 0)
        return NULL;
    std::string line;
    if (!ReadLine(*this, line, nMax - 1))
        return NULL;
    std::memcpy(lpsz, line.data(), line.size());
    lpsz[line.size()] = '\0';
    return lpsz;
}

BOOL CArchive::ReadString(CString& rString) {
    std::string line;
    if (!ReadLine(*this, line, static_cast<size_t>(INT_MAX / 2))) {
        rString.Empty();
        return FALSE;
    }
    rString = CString(line.data(), static_cast<int>(line.size()));
    return TRUE;
}

CArchive& AFXAPI operator<<(CArchive& ar, const CString& string) {
    DWORD n = static_cast<DWORD>(string.GetLength());
    if (n < 255) {
        ar << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << n;
    }
    ar.Write(static_cast<LPCTSTR>(string), n);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, CString& string) {
    BYTE bLen;
    ar >> bLen;
    DWORD n = bLen;
    bool wide = false;
    if (bLen == 0xFF) {
        WORD wLen;
        ar >> wLen;
        if (wLen == 0xFFFE) {
            // 16-bit characters follow, with a length of their own.
            wide = true;
            ar >> bLen;
            n = bLen;
            if (bLen == 0xFF) {
                ar >> wLen;
                n = wLen;
            }
        } else {
            n = wLen;
        }
        if (n == 0xFFFF) {
            DWORD dwLen;
            ar >> dwLen;
            n = dwLen;
        }
    }
    ULONGLONG bytes = wide ? 2ULL * n : n;
    if (bytes == 0) {
        string.Empty();
        return ar;
    }
    if (!wide && ar.IsLoading() && bytes <= static_cast<ULONGLONG>(ar.m_lpBufMax - ar.m_lpBufCur)) {
        // The common case: the characters are in the buffer, and a string that is not shared and
        // has the room takes them without a new allocation.
        string.AssignCopy(static_cast<int>(n), reinterpret_cast<LPCSTR>(ar.m_lpBufCur));
        ar.m_lpBufCur += n;
        return ar;
    }
    // Nothing is allocated for more than the archive still holds.
    ar.EnsureRemaining(bytes);
    if (!wide) {
        if (ar.GetBytesRemaining() != kUnknown) {
            // The file vouched for the bytes: read them into the string's own buffer.
            if (n > static_cast<DWORD>(INT_MAX / 2))
                AfxThrowMemoryException();
            const int nLen = static_cast<int>(n);
            CStringData* data = string.GetData();
            if (std::atomic_ref<long>(data->nRefs).load(std::memory_order_relaxed) > 1 || data->nAllocLength < nLen)
                string.Empty();  // a fresh buffer, with nothing of the old text to keep
            LPTSTR p = string.GetBuffer(nLen);
            if (ar.Read(p, n) != n) {
                string.Empty();
                AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
            }
            string.ReleaseBuffer(nLen);
            return ar;
        }
        // In steps, so that a stream that cannot tell its length ends before much is allocated.
        std::string text;
        while (text.size() < n) {
            size_t step = std::min<size_t>(n - text.size(), kChunk);
            size_t at = text.size();
            if (at + step > static_cast<size_t>(INT_MAX / 2))
                AfxThrowMemoryException();
            text.resize(at + step);
            if (ar.Read(&text[at], static_cast<UINT>(step)) != step)
                AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        }
        string.AssignCopy(static_cast<int>(text.size()), text.data());
        return ar;
    }
    std::u16string text;
    while (text.size() < n) {
        size_t step = std::min<size_t>(n - text.size(), kChunk);
        size_t at = text.size();
        if (at + step > static_cast<size_t>(INT_MAX / 2))
            AfxThrowMemoryException();
        text.resize(at + step);
        if (ar.Read(&text[at], static_cast<UINT>(step * 2)) != step * 2)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    }
    std::string ansi = plat::WideToAnsi(text);
    if (ansi.size() > static_cast<size_t>(INT_MAX / 2))
        AfxThrowMemoryException();
    string = CString(ansi.data(), static_cast<int>(ansi.size()));
    return ar;
}

// ---- objects and classes --------------------------------------------------------------------------

inline CArchiveMaps& CArchive::Maps() { return m_pMaps ? *m_pMaps : MakeMaps(); }

CArchiveMaps& CArchive::MakeMaps() {
    m_pMaps = new CArchiveMaps;
    if (IsStoring()) {
        m_pMaps->store.Reserve(m_nHashSize);
    } else {
        // Sized from the bytes the archive still holds, so that the table seldom moves while
        // objects are made, yet never takes more memory than those bytes.
        ULONGLONG most = GetBytesRemaining();
        most = most == kUnknown ? m_nGrowSize : most / sizeof(uintptr_t) + 1;
        m_pMaps->load.reserve(static_cast<size_t>(
            std::clamp<ULONGLONG>(most, std::min<UINT>(m_nGrowSize, 1u << 16), kMostReserved)));
        m_pMaps->AddObject(NULL);
    }
    return *m_pMaps;
}

void CArchive::SetStoreParams(UINT nHashSize, UINT nBlockSize) {
    m_nHashSize = std::min<UINT>(nHashSize, 1u << 20);
    (void)nBlockSize;
}

void CArchive::SetLoadParams(UINT nGrowBy) { m_nGrowSize = nGrowBy; }

void CArchive::CheckCount() { NextIndexCheck(); }

void CArchive::NextIndexCheck() {
    if (m_nMapCount >= m_nMaxMapCount)
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
}

// An object's or class's index: a word below 0x7FFF, else 0x7FFF and a double word, put in the
// buffer in one move. Inlined: it writes most of the words of an archive of objects.
[[gnu::always_inline]] inline void CArchive::WriteIndexTag(DWORD nIndex, bool bClass) {
    if (nIndex < wBigObjectTag) {
        StoreValue(static_cast<WORD>((bClass ? wClassTag : 0) | nIndex));
        return;
    }
    struct BigTag {
        BYTE bytes[6];
    } tag;
    const WORD wTag = wBigObjectTag;
    const DWORD dwIndex = (bClass ? dwBigClassTag : 0) | nIndex;
    std::memcpy(tag.bytes, &wTag, sizeof wTag);
    std::memcpy(tag.bytes + sizeof wTag, &dwIndex, sizeof dwIndex);
    StoreValue(tag);
}

namespace {

// The tag word, and the index it stands for with the class bit moved to the top.
DWORD ReadTag(CArchive& ar, WORD& wTag) {
    ar >> wTag;
    if (wTag == wBigObjectTag) {
        DWORD obTag;
        ar >> obTag;
        return obTag;
    }
    return (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
}

}  // namespace

void CArchive::MapObject(const CObject* pOb) {
    if (!pOb)
        return;
    CArchiveMaps& maps = Maps();
    NextIndexCheck();
    if (IsStoring()) {
        maps.store.Set(pOb, m_nMapCount++);
    } else {
        maps.AddObject(pOb);
        m_nMapCount++;
    }
}

BOOL CArchive::IsObjectStored(const CObject* pOb) const {
    if (!IsStoring() || !m_pMaps || !pOb)
        return FALSE;
    return m_pMaps->store.Find(pOb) != 0;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    StoreClass(pClassRef);
}

void CArchive::StoreClass(const CRuntimeClass* pClassRef) {
    if (!pClassRef || pClassRef->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();  // only serializable classes have a stored form
    CArchiveMaps& maps = Maps();
    maps.lastType = NULL;
    // Objects mostly come in runs of one class.
    DWORD nIndex = pClassRef == maps.lastClass ? maps.lastClassIndex : maps.store.Find(pClassRef);
    if (nIndex) {
        maps.lastClass = pClassRef;
        maps.lastClassIndex = nIndex;
        maps.lastClassTag = nIndex < wBigObjectTag ? static_cast<WORD>(wClassTag | nIndex) : 0;
        WriteIndexTag(nIndex, true);
        return;
    }
    NextIndexCheck();
    *this << wNewClassTag;
    pClassRef->Store(*this);
    maps.store.Set(pClassRef, m_nMapCount++);
}

// The records of an archive of linked objects mostly take the short ways here: a back reference
// written in place, and a new object of the class stored last (StoreObject). They need no
// registers of their own; anything else goes to WriteObjectRecord, which checks it all.
void CArchive::WriteObject(const CObject* pOb) {
    CArchiveMaps* maps = m_pMaps;
    if (pOb && maps && !(m_nMode & load)) {
        // A storing archive's maps are made with a table that is never empty.
        const CArchiveStoreMap::Place at = maps->store.LocateIn(pOb);
        if (!at.index)
            return StoreObject(pOb, at.slot);
        BYTE* cur = m_lpBufCur;
        const ptrdiff_t room = m_lpBufMax - cur;
        if (at.index < wBigObjectTag) {
            if (room >= 2) {
                const WORD wTag = static_cast<WORD>(at.index);
                std::memcpy(cur, &wTag, sizeof wTag);
                m_lpBufCur = cur + sizeof wTag;
                return;
            }
        } else if (room >= 6) {
            const WORD wTag = wBigObjectTag;
            std::memcpy(cur, &wTag, sizeof wTag);
            std::memcpy(cur + sizeof wTag, &at.index, sizeof at.index);
            m_lpBufCur = cur + 6;
            return;
        }
    }
    WriteObjectRecord(pOb);
}

[[gnu::noinline]] void CArchive::WriteObjectRecord(const CObject* pOb) {
    if (IsLoading())
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    if (!pOb) {
        *this << wNullTag;
        return;
    }
    const CArchiveStoreMap::Place at = Maps().store.LocateIn(pOb);
    if (at.index) {
        WriteIndexTag(at.index, false);
        return;
    }
    StoreObject(pOb, at.slot);
}

// Kept apart from the short way, so that a back reference does not pay for this one's set-up.
[[gnu::noinline]] void CArchive::StoreObject(const CObject* pOb, size_t nSlot) {
    CArchiveMaps& maps = *m_pMaps;
    // An object of the type stored last (so of its class, whose record is short), room for the
    // record, an index left and nothing to grow: nothing was added to the map since WriteObject
    // looked the object up. The body follows without a frame of its own here.
    BYTE* cur = m_lpBufCur;
    const DWORD nIndex = m_nMapCount;
    const CObject& ob = *pOb;  // never null here
    if (&typeid(ob) == maps.lastType && m_lpBufMax - cur >= 2 && nIndex < m_nMaxMapCount &&
        maps.store.TryAdd(nSlot, pOb, nIndex)) {
        const WORD wTag = maps.lastClassTag;
        std::memcpy(cur, &wTag, sizeof wTag);
        m_lpBufCur = cur + sizeof wTag;
        m_nMapCount = nIndex + 1;
        return const_cast<CObject*>(pOb)->Serialize(*this);
    }
    StoreNewObject(pOb);
}

// The class record, the object's number and its body, every case.
[[gnu::noinline]] void CArchive::StoreNewObject(const CObject* pOb) {
    const CRuntimeClass* pClassRef = pOb->GetRuntimeClass();
    StoreClass(pClassRef);
    CArchiveMaps& maps = *m_pMaps;
    if (maps.lastClass == pClassRef && maps.lastClassTag) {
        const CObject& ob = *pOb;
        maps.lastType = &typeid(ob);
    }
    NextIndexCheck();
    maps.store.Set(pOb, m_nMapCount++);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema,
                                   DWORD* pObTag) {
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    return LoadClass(pClassRefRequested, pSchema, pObTag);
}

CRuntimeClass* CArchive::LoadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema,
                                   DWORD* pObTag) {
    CArchiveMaps& maps = Maps();
    WORD wTag;
    DWORD obTag = ReadTag(*this, wTag);
    CRuntimeClass* pClassRef;
    UINT nSchema;
    if (wTag == wNewClassTag) {
        UINT stored = 0;
        pClassRef = CRuntimeClass::Load(*this, &stored);
        if (!pClassRef || pClassRef->m_wSchema == 0xFFFF)
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        // A versionable class accepts any schema and reads it in Serialize.
        if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != stored &&
            !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
            AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
        nSchema = stored;
        NextIndexCheck();
        maps.AddClass(pClassRef, nSchema);
        m_nMapCount++;
    } else if (obTag & dwBigClassTag) {
        DWORD nClassIndex = obTag & ~dwBigClassTag;
        if (nClassIndex == 0 || nClassIndex >= maps.load.size() || !maps.IsClass(nClassIndex))
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        pClassRef = maps.ClassAt(nClassIndex).pClass;
        nSchema = maps.ClassAt(nClassIndex).nSchema;
    } else {
        if (!pObTag)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        *pObTag = obTag;
        return NULL;
    }
    if (pClassRefRequested && pClassRef != pClassRefRequested &&
        !pClassRef->IsDerivedFrom(pClassRefRequested))
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    if (pSchema)
        *pSchema = nSchema;
    else
        m_nObjectSchema = nSchema;
    if (pObTag)
        *pObTag = obTag;
    return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef);
}

// Its own function, so that ReadObject's short ways save no registers for it.
[[gnu::noinline]] CObject* CArchive::NewObject(CRuntimeClass* pClassRef, UINT nSchema) {
    if (m_nLoadDepth >= nMaxLoadDepth)
        AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
    if (m_nMapCount >= m_nMaxMapCount)
        NextIndexCheck();
    // CreateObject without the call into it; the schema is set first, so that only the archive
    // and the saved schema are kept across the call.
    CObject*(PASCAL * pfnCreate)() = pClassRef->m_pfnCreateObject;
    if (!pfnCreate)
        AfxThrowMemoryException();
    const UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    CObject* pOb;
    try {
        pOb = (*pfnCreate)();
        if (!pOb)
            AfxThrowMemoryException();
        // Numbered before its body, so that the body can refer back to it.
        m_pMaps->AddObject(pOb);
    } catch (...) {
        m_nObjectSchema = nSchemaSave;
        throw;
    }
    m_nMapCount++;
    ++m_nLoadDepth;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        m_nObjectSchema = nSchemaSave;
        --m_nLoadDepth;
        throw;
    }
    m_nObjectSchema = nSchemaSave;
    --m_nLoadDepth;
    return pOb;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    // The two records that make up most of an archive of linked objects take short ways: a back
    // reference with no class to check, read in place, and an object of the class whose objects
    // were read last. Anything else goes on to LoadObject, which checks it all again.
    if (m_pMaps && (m_nMode & load) && m_lpBufMax - m_lpBufCur >= 2) {
        const BYTE* cur = m_lpBufCur;
        WORD wTag;
        std::memcpy(&wTag, cur, sizeof wTag);
        const CArchiveMaps& maps = *m_pMaps;
        if (wTag & wClassTag) {
            // The last class's index is never 0 or 0x7FFF once set, so neither the new-class tag
            // nor a bad class index matches its record.
            if (wTag == maps.lastLoadTag &&
                (!pClassRefRequested || pClassRefRequested == maps.lastLoaded.pClass)) {
                m_lpBufCur = const_cast<BYTE*>(cur) + sizeof wTag;
                return NewObject(maps.lastLoaded.pClass, maps.lastLoaded.nSchema);
            }
        } else if (!pClassRefRequested) {
            DWORD nIndex = wTag;
            UINT nSize = sizeof wTag;
            bool bObject = wTag != wBigObjectTag;
            if (!bObject && m_lpBufMax - cur >= 6) {
                std::memcpy(&nIndex, cur + 2, sizeof nIndex);
                nSize = 6;
                bObject = !(nIndex & dwBigClassTag);
            }
            const std::vector<uintptr_t>& loaded = maps.load;
            if (bObject && nIndex < loaded.size() && !(loaded[nIndex] & 1)) {
                m_lpBufCur += nSize;
                return reinterpret_cast<CObject*>(loaded[nIndex]);
            }
        }
    }
    return LoadObject(pClassRefRequested);
}

// Kept apart from the short ways, so that they do not pay for this one's set-up.
[[gnu::noinline]] CObject* CArchive::LoadObject(const CRuntimeClass* pClassRefRequested) {
    if (IsStoring())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    CArchiveMaps& maps = Maps();
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = NULL;
    const BYTE* cur = m_lpBufCur;
    const ptrdiff_t buffered = m_lpBufMax - cur;
    WORD wTag = wNewClassTag;
    if (buffered >= 2)
        std::memcpy(&wTag, cur, sizeof wTag);
    if (wTag != wNewClassTag && wTag != wBigObjectTag) {
        // The common records, a back reference or an object of a class met before, read here
        // directly; LoadClass takes the rest with the same checks.
        m_lpBufCur += sizeof wTag;
        if (wTag & wClassTag) {
            DWORD nClassIndex = wTag & ~wClassTag;
            if (nClassIndex != maps.lastLoadIndex || nClassIndex == 0) {
                if (nClassIndex == 0 || nClassIndex >= maps.load.size() || !maps.IsClass(nClassIndex))
                    AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
                maps.lastLoaded = maps.ClassAt(nClassIndex);
                maps.lastLoadIndex = nClassIndex;
                maps.lastLoadTag = wClassTag | nClassIndex;
            }
            pClassRef = maps.lastLoaded.pClass;
            nSchema = maps.lastLoaded.nSchema;
            if (pClassRefRequested && pClassRef != pClassRefRequested &&
                !pClassRef->IsDerivedFrom(pClassRefRequested))
                AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        } else {
            obTag = wTag;
        }
    } else if (wTag == wBigObjectTag && buffered >= 6 && !(cur[5] & 0x80)) {
        // A back reference to an object numbered from 0x7FFF on.
        std::memcpy(&obTag, cur + 2, sizeof obTag);
        m_lpBufCur += 6;
    } else {
        pClassRef = LoadClass(pClassRefRequested, &nSchema, &obTag);
    }
    if (!pClassRef) {
        if (obTag == 0)
            return NULL;
        if (obTag >= maps.load.size() || maps.IsClass(obTag))
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        CObject* pOb = maps.ObjectAt(obTag);
        if (pOb && pClassRefRequested && pOb->GetRuntimeClass() != pClassRefRequested &&
            !pOb->IsKindOf(pClassRefRequested))
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        return pOb;
    }
    return NewObject(pClassRef, nSchema);
}
