// Test media and serializable test classes for the archive tests.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "afx.h"

using Bytes = std::vector<BYTE>;

// A file over a byte vector without direct buffer access, so archives use their own buffer. It
// can answer reads in small pieces and refuse to tell its length, as a pipe would.
class StreamFile : public CFile {
public:
    explicit StreamFile(Bytes data = {}, UINT maxRead = 0, bool knowsLength = true)
        : data(std::move(data)), maxRead(maxRead), knowsLength(knowsLength) {}

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetPosition() const override { return pos; }
    DWORD GetLength() const override;
    void SetLength(DWORD dwNewLen) override { data.resize(dwNewLen); }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

    Bytes data;
    DWORD pos = 0;
    UINT maxRead;
    bool knowsLength;
};

// Where an archive is stored or loaded: a memory file (direct buffer), a plain stream, or a
// stream that trickles bytes and cannot tell its length.
enum class Medium { Memory, Stream, Trickle };
const char* MediumName(Medium m);
constexpr Medium kMedia[] = {Medium::Memory, Medium::Stream, Medium::Trickle};

Bytes StoreWith(Medium medium, int bufSize, const std::function<void(CArchive&)>& body);
void LoadWith(Medium medium, int bufSize, const Bytes& bytes,
              const std::function<void(CArchive&)>& body);
inline Bytes Store(const std::function<void(CArchive&)>& body) {
    return StoreWith(Medium::Memory, 4096, body);
}

// Runs the load and answers the cause of the CArchiveException it raised (-1: none; -2: another
// exception).
int LoadCause(Medium medium, int bufSize, const Bytes& bytes,
              const std::function<void(CArchive&)>& body);

// Bytes from a list of byte values and texts.
struct ByteBuilder {
    Bytes bytes;
    ByteBuilder& operator()(std::initializer_list<int> values);
    ByteBuilder& Text(const std::string& text);
    ByteBuilder& Word(WORD w) { return (*this)({w & 0xFF, w >> 8}); }
    ByteBuilder& Dword(DWORD d) {
        return (*this)({int(d & 0xFF), int((d >> 8) & 0xFF), int((d >> 16) & 0xFF), int(d >> 24)});
    }
    ByteBuilder& NewClass(const std::string& name, WORD schema) {
        return Word(0xFFFF).Word(schema).Word(static_cast<WORD>(name.size())).Text(name);
    }
};

// Test objects made on the heap are remembered, so that a failed load's objects can be freed.
class CArchBase : public CObject {
    DECLARE_SERIAL(CArchBase)
public:
    static void* operator new(size_t nSize);
    static void operator delete(void* p) noexcept;
    static std::set<void*>& Heap();
    static void DeleteLive();
};

class CArchPoint : public CArchBase {
    DECLARE_SERIAL(CArchPoint)
public:
    CArchPoint(LONG x = 0, LONG y = 0) : x(x), y(y) {}
    void Serialize(CArchive& ar) override;
    LONG x, y;
};

class CArchOther : public CArchBase {
    DECLARE_SERIAL(CArchOther)
};

class CArchTiny : public CArchBase {
    DECLARE_SERIAL(CArchTiny)
};

class CArchTiny2 : public CArchBase {
    DECLARE_SERIAL(CArchTiny2)
};

class CArchSchema0 : public CArchBase {
    DECLARE_SERIAL(CArchSchema0)
};

class CArchSchema2 : public CArchBase {
    DECLARE_SERIAL(CArchSchema2)
};

// Versionable (schema 1): records what GetObjectSchema answered, twice.
class CArchVersioned : public CArchBase {
    DECLARE_SERIAL(CArchVersioned)
public:
    void Serialize(CArchive& ar) override;
    UINT firstSchema = 0, secondSchema = 0;
};

// A node that holds a child object and a name.
class CArchNode : public CArchBase {
    DECLARE_SERIAL(CArchNode)
public:
    void Serialize(CArchive& ar) override;
    CObject* child = nullptr;
    CString name;
};

// Not serializable.
class CArchDynamic : public CArchBase {
    DECLARE_DYNAMIC(CArchDynamic)
};
