// The archive's throughput: storing and loading a million double words, 100,000 strings and
// 100,000 small objects that refer back to earlier ones, over a memory file (the archive works
// in the file's block) and over a plain file object (the archive's own buffer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "afx.h"

namespace {

// A file over a byte vector without direct access to its block.
class VectorFile : public CFile {
public:
    UINT Read(void* lpBuf, UINT nCount) override {
        UINT n = static_cast<UINT>(std::min<size_t>(nCount, data.size() - pos));
        std::memcpy(lpBuf, data.data() + pos, n);
        pos += n;
        return n;
    }
    void Write(const void* lpBuf, UINT nCount) override {
        if (pos + nCount > data.size())
            data.resize(pos + nCount);
        std::memcpy(data.data() + pos, lpBuf, nCount);
        pos += nCount;
    }
    LONG Seek(LONG lOff, UINT nFrom) override {
        pos = static_cast<size_t>((nFrom == begin ? 0 : nFrom == current ? static_cast<LONG>(pos)
                                                                          : static_cast<LONG>(data.size())) +
                                  lOff);
        return static_cast<LONG>(pos);
    }
    DWORD GetPosition() const override { return static_cast<DWORD>(pos); }
    DWORD GetLength() const override { return static_cast<DWORD>(data.size()); }
    void Flush() override {}
    void Close() override {}
    std::vector<BYTE> data;
    size_t pos = 0;
};

class BenchItem : public CObject {
    DECLARE_SERIAL(BenchItem)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << value << link;
        else
            ar >> value >> link;
    }
    LONG value = 0;
    CObject* link = nullptr;
};
IMPLEMENT_SERIAL(BenchItem, CObject, VERSIONABLE_SCHEMA | 1)

constexpr int kDwords = 1000000;
constexpr int kStrings = 100000;
constexpr int kObjects = 100000;

void StoreDwords(CArchive& ar) {
    for (DWORD i = 0; i < kDwords; ++i)
        ar << i;
}
void LoadDwords(CArchive& ar) {
    DWORD sum = 0;
    for (int i = 0; i < kDwords; ++i) {
        DWORD d;
        ar >> d;
        sum += d;
    }
    benchmark::DoNotOptimize(sum);
}

const std::vector<CString>& Strings() {
    static const std::vector<CString> strings = [] {
        std::vector<CString> v;
        for (int i = 0; i < kStrings; ++i)
            v.emplace_back(CString("Clip name number ") + CString('x', i % 40));
        return v;
    }();
    return strings;
}
void StoreStrings(CArchive& ar) {
    for (const CString& s : Strings())
        ar << s;
}
void LoadStrings(CArchive& ar) {
    CString s;
    for (int i = 0; i < kStrings; ++i)
        ar >> s;
    benchmark::DoNotOptimize(s);
}

std::vector<BenchItem>& Items() {
    static std::vector<BenchItem> items = [] {
        std::vector<BenchItem> v(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            v[i].value = i;
            v[i].link = i ? &v[i / 2] : nullptr;  // an object already written
        }
        return v;
    }();
    return items;
}
void StoreObjects(CArchive& ar) {
    for (BenchItem& item : Items())
        ar << &item;
}
void LoadObjects(CArchive& ar) {
    std::vector<BenchItem*> loaded(kObjects);
    for (auto& p : loaded)
        ar >> p;
    for (BenchItem* p : loaded)
        delete p;
}

using Body = void (*)(CArchive&);

// range(0): 0 over a memory file, 1 over a plain file object.
void Store(benchmark::State& state, Body body) {
    size_t bytes = 0;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            CMemFile file(1 << 20);
            CArchive ar(&file, CArchive::store, 4096);
            body(ar);
            ar.Close();
            bytes = file.GetLength();
        } else {
            VectorFile file;
            file.data.reserve(8 << 20);
            CArchive ar(&file, CArchive::store, 4096);
            body(ar);
            ar.Close();
            bytes = file.data.size();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Load(benchmark::State& state, Body store, Body load) {
    VectorFile source;
    {
        CArchive ar(&source, CArchive::store, 4096);
        store(ar);
    }
    for (auto _ : state) {
        if (state.range(0) == 0) {
            CMemFile file(source.data.data(), static_cast<UINT>(source.data.size()));
            CArchive ar(&file, CArchive::load, 4096);
            load(ar);
        } else {
            VectorFile file;
            file.data = source.data;
            CArchive ar(&file, CArchive::load, 4096);
            load(ar);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.data.size()));
}

void BM_StoreDwords(benchmark::State& s) { Store(s, StoreDwords); }
void BM_LoadDwords(benchmark::State& s) { Load(s, StoreDwords, LoadDwords); }
void BM_StoreStrings(benchmark::State& s) { Store(s, StoreStrings); }
void BM_LoadStrings(benchmark::State& s) { Load(s, StoreStrings, LoadStrings); }
void BM_StoreObjects(benchmark::State& s) { Store(s, StoreObjects); }
void BM_LoadObjects(benchmark::State& s) { Load(s, StoreObjects, LoadObjects); }

BENCHMARK(BM_StoreDwords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDwords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreStrings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStrings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
