// Test media and test classes shared by the archive tests.
#include "ArchiveKit.h"

#include <algorithm>
#include <cstring>

// Runs archive code over in-memory media and turns a load's outcome into a number that tests can
// compare. StoreWith hands a callback a storing archive and returns the bytes; LoadWith feeds
// bytes to a loading one, and LoadCause wraps it to catch exceptions. The CArch classes are the
// objects that go through these archives. Those made with new are recorded in a shared set, so
// DeleteLive can free what a load leaves behind, even one that failed half-way.
IMPLEMENT_SERIAL(CArchBase, CObject, 1)
IMPLEMENT_SERIAL(CArchPoint, CArchBase, 1)
IMPLEMENT_SERIAL(CArchOther, CArchBase, 1)
IMPLEMENT_SERIAL(CArchTiny, CArchBase, 1)
IMPLEMENT_SERIAL(CArchTiny2, CArchBase, 1)
IMPLEMENT_SERIAL(CArchSchema0, CArchBase, 0)
IMPLEMENT_SERIAL(CArchSchema2, CArchBase, 2)
IMPLEMENT_SERIAL(CArchVersioned, CArchBase, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CArchNode, CArchBase, 1)
IMPLEMENT_DYNAMIC(CArchDynamic, CArchBase)

// ---- StreamFile -------------------------------------------------------------------------------------

UINT StreamFile::Read(void* lpBuf, UINT nCount) {
    if (pos >= data.size())
        return 0;
    UINT n = std::min<UINT>(nCount, static_cast<UINT>(data.size() - pos));
    // A nonzero maxRead forces short reads: with 3, a request for 512 bytes gets at most 3 and the
    // caller must ask again.
    if (maxRead)
        n = std::min(n, maxRead);
    std::memcpy(lpBuf, data.data() + pos, n);
    pos += n;
    return n;
}

void StreamFile::Write(const void* lpBuf, UINT nCount) {
    // After a seek past the end, resize fills the gap with zero bytes.
    if (pos + nCount > data.size())
        data.resize(pos + nCount);
    std::memcpy(data.data() + pos, lpBuf, nCount);
    pos += nCount;
}

LONG StreamFile::Seek(LONG lOff, UINT nFrom) {
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? pos : static_cast<LONGLONG>(data.size());
    LONGLONG p = base + lOff;
    // The 64-bit sum shows a negative target before it is cut to DWORD. A target past the end is
    // allowed; Read then returns 0.
    if (p < 0)
        AfxThrowFileException(CFileException::badSeek);
    pos = static_cast<DWORD>(p);
    return static_cast<LONG>(p);
}

DWORD StreamFile::GetLength() const {
    if (!knowsLength)
        AfxThrowNotSupportedException();
    return static_cast<DWORD>(data.size());
}

// ---- media -------------------------------------------------------------------------------------------

const char* MediumName(Medium m) {
    switch (m) {
    case Medium::Memory: return "memory";
    case Medium::Stream: return "stream";
    case Medium::Trickle: return "trickle";
    }
    return "?";
}

Bytes StoreWith(Medium medium, int bufSize, const std::function<void(CArchive&)>& body) {
    if (medium == Medium::Memory) {
        CMemFile file(64);
        {
            CArchive ar(&file, CArchive::store, bufSize);
            body(ar);
            // Close flushes what is still buffered, so the file is complete before its length is
            // taken.
            ar.Close();
        }
        Bytes out(file.GetLength());
        file.SeekToBegin();
        file.Read(out.data(), static_cast<UINT>(out.size()));
        return out;
    }
    StreamFile file;
    {
        CArchive ar(&file, CArchive::store, bufSize);
        body(ar);
        ar.Close();
    }
    return file.data;
}

void LoadWith(Medium medium, int bufSize, const Bytes& bytes,
              const std::function<void(CArchive&)>& body) {
    if (medium == Medium::Memory) {
        // CMemFile works on a writable block it does not own; the copy is declared first so that
        // it outlives file and archive.
        Bytes copy = bytes;
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load, bufSize);
        body(ar);
        return;
    }
    StreamFile file(bytes, medium == Medium::Trickle ? 3 : 0, medium != Medium::Trickle);
    CArchive ar(&file, CArchive::load, bufSize);
    body(ar);
}

// Returns -1 when nothing was thrown, -2 for an MFC exception of another kind, else m_cause. The
// derived CArchiveException must be caught before CException.
int LoadCause(Medium medium, int bufSize, const Bytes& bytes,
              const std::function<void(CArchive&)>& body) {
    int cause = -1;
    try {
        LoadWith(medium, bufSize, bytes, body);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    } catch (CException* e) {
        cause = -2;
        e->Delete();
    }
    return cause;
}

ByteBuilder& ByteBuilder::operator()(std::initializer_list<int> values) {
    for (int v : values)
        bytes.push_back(static_cast<BYTE>(v));
    return *this;
}

ByteBuilder& ByteBuilder::Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}

// ---- test classes ------------------------------------------------------------------------------------

void* CArchBase::operator new(size_t nSize) {
    void* p = CObject::operator new(nSize);
    Heap().insert(p);
    return p;
}

void CArchBase::operator delete(void* p) noexcept {
    Heap().erase(p);
    CObject::FreeMemory(p);
}

std::set<void*>& CArchBase::Heap() {
    static std::set<void*> heap;
    return heap;
}

void CArchBase::DeleteLive() {
    // begin() is fetched anew each round because operator delete erases the entry. Static and
    // stack objects never enter the set.
    while (!Heap().empty())
        delete static_cast<CArchBase*>(*Heap().begin());
}

void CArchPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << x << y;
    else
        ar >> x >> y;
}

void CArchVersioned::Serialize(CArchive& ar) {
    firstSchema = ar.GetObjectSchema();
    secondSchema = ar.GetObjectSchema();
}

// With the child before the name, a chain of nodes holds its tags outermost first and its names
// innermost first.
void CArchNode::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << child << name;
    } else {
        ar >> child >> name;
    }
}
