// The archive loader on any bytes: objects of a few classes (with children, strings, counts and
// schemas), strings, counts, class records and text lines. It must never crash, and never
// allocate for more than the bytes that remain.
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "afx.h"
#include "plat/Trace.h"

// Heap objects made by a load are freed after it, whatever happened.
class FuzzBase : public CObject {
    DECLARE_SERIAL(FuzzBase)
public:
    static void* operator new(size_t n) {
        void* p = CObject::operator new(n);
        Heap().insert(p);
        return p;
    }
    static void operator delete(void* p) noexcept {
        Heap().erase(p);
        CObject::FreeMemory(p);
    }
    static std::set<void*>& Heap() {
        static std::set<void*> heap;
        return heap;
    }
    static void FreeAll() {
        while (!Heap().empty())
            delete static_cast<FuzzBase*>(*Heap().begin());
    }
};
IMPLEMENT_SERIAL(FuzzBase, CObject, VERSIONABLE_SCHEMA | 1)

class FuzzLeaf : public FuzzBase {
    DECLARE_SERIAL(FuzzLeaf)
public:
    void Serialize(CArchive& ar) override {
        ar >> value >> name >> ratio;
        WORD w;
        BYTE b;
        ar >> w >> b;
    }
    LONG value = 0;
    CString name;
    double ratio = 0;
};
IMPLEMENT_SERIAL(FuzzLeaf, FuzzBase, 1)

class FuzzNode : public FuzzBase {
    DECLARE_SERIAL(FuzzNode)
public:
    void Serialize(CArchive& ar) override {
        UINT schema = ar.GetObjectSchema();
        child = ar.ReadObject(RUNTIME_CLASS(FuzzBase));
        if (schema >= 2) {
            DWORD n = ar.ReadCount();
            ar.EnsureRemaining(static_cast<ULONGLONG>(n) * 2);  // every object takes 2 bytes at least
            for (DWORD i = 0; i < n; ++i)
                children.push_back(ar.ReadObject(NULL));
        }
    }
    CObject* child = nullptr;
    std::vector<CObject*> children;
};
IMPLEMENT_SERIAL(FuzzNode, FuzzBase, VERSIONABLE_SCHEMA | 2)

class FuzzWords : public FuzzBase {
    DECLARE_SERIAL(FuzzWords)
public:
    void Serialize(CArchive& ar) override {
        DWORD n = ar.ReadCount();
        ar.EnsureRemaining(static_cast<ULONGLONG>(n) * 4);
        words.resize(n);
        ar.ReadArray(words.data(), words.size());
    }
    std::vector<DWORD> words;
};
IMPLEMENT_SERIAL(FuzzWords, FuzzBase, 0)

namespace {

// A file over the input without direct access to its block, answering reads in pieces.
class PieceFile : public CFile {
public:
    PieceFile(const uint8_t* data, size_t size, UINT piece) : data(data), size(size), piece(piece) {}
    UINT Read(void* lpBuf, UINT nCount) override {
        size_t n = std::min<size_t>({nCount, size - pos, piece});
        std::memcpy(lpBuf, data + pos, n);
        pos += n;
        return static_cast<UINT>(n);
    }
    LONG Seek(LONG lOff, UINT nFrom) override {
        LONGLONG base = nFrom == begin ? 0 : nFrom == current ? static_cast<LONGLONG>(pos) : static_cast<LONGLONG>(size);
        LONGLONG p = base + lOff;
        if (p < 0)
            AfxThrowFileException(CFileException::badSeek);
        pos = static_cast<size_t>(p);
        return static_cast<LONG>(p);
    }
    DWORD GetPosition() const override { return static_cast<DWORD>(pos); }
    DWORD GetLength() const override { return static_cast<DWORD>(size); }
    void Close() override {}
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    UINT piece;
};

void Run(CArchive& ar) {
    // Strings load into one that lives on, sometimes shared, so that loading in place meets
    // buffers of every size and state.
    CString kept, sharer;
    for (int step = 0; step < 64; ++step) {
        BYTE op;
        ar >> op;
        switch (op % 6) {
        case 0: ar.ReadObject(RUNTIME_CLASS(FuzzBase)); break;
        case 1: {
            if (op & 0x40)
                sharer = kept;
            ar >> kept;
            break;
        }
        case 2: ar.ReadCount(); break;
        case 3: {
            WORD n;
            ar >> n;
            std::vector<BYTE> raw(n);
            ar.Read(raw.data(), n);
            break;
        }
        case 4: ar.ReadClass(NULL, NULL, NULL); break;
        default: {
            CString line;
            ar.ReadString(line);
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        plat::SetTraceSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    // The first byte picks the medium and the buffer size.
    BYTE mode = data[0];
    ++data;
    --size;
    int bufSize = (mode & 1) ? 512 : 4096;
    try {
        if (mode & 2) {
            std::vector<BYTE> copy(data, data + size);
            CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
            CArchive ar(&file, CArchive::load, bufSize);
            Run(ar);
        } else {
            PieceFile file(data, size, (mode & 4) ? 3 : 4096);
            CArchive ar(&file, CArchive::load, bufSize);
            Run(ar);
        }
    } catch (CException* e) {
        e->Delete();
    }
    FuzzBase::FreeAll();
    return 0;
}
