// The archive's throughput: storing and loading a million double words (one at a time and as one
// array), 100,000 strings and 100,000 small objects that refer back to earlier ones, over a
// memory file (the archive works in the file's block) and over a plain file object (the archive's
// own buffer). The table at the end sets each beside memcpy of the same bytes: medians of 7
// rounds that alternate the two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "afx.h"
#include "bench_kit.h"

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

// The same words as one array through the bulk path.
const std::vector<DWORD>& Dwords() {
    static const std::vector<DWORD> words = [] {
        std::vector<DWORD> v(kDwords);
        for (DWORD i = 0; i < kDwords; ++i)
            v[i] = i;
        return v;
    }();
    return words;
}
void StoreDwordArray(CArchive& ar) { ar.WriteArray(Dwords().data(), Dwords().size()); }
void LoadDwordArray(CArchive& ar) {
    static std::vector<DWORD> words(kDwords);
    ar.ReadArray(words.data(), words.size());
    benchmark::DoNotOptimize(words.data());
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

// kind 0: over a memory file, 1: over a plain file object. Answers the bytes stored.
size_t StoreOnce(int kind, Body body) {
    if (kind == 0) {
        CMemFile file(1 << 20);
        CArchive ar(&file, CArchive::store, 4096);
        body(ar);
        ar.Close();
        return file.GetLength();
    }
    VectorFile file;
    file.data.reserve(8 << 20);
    CArchive ar(&file, CArchive::store, 4096);
    body(ar);
    ar.Close();
    return file.data.size();
}

std::vector<BYTE> Stored(Body store) {
    VectorFile source;
    {
        CArchive ar(&source, CArchive::store, 4096);
        store(ar);
    }
    return source.data;
}

void LoadOnce(int kind, const std::vector<BYTE>& bytes, Body load) {
    if (kind == 0) {
        CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load, 4096);
        load(ar);
    } else {
        VectorFile file;
        file.data = bytes;
        CArchive ar(&file, CArchive::load, 4096);
        load(ar);
    }
}

// range(0): the kind of file.
void Store(benchmark::State& state, Body body) {
    size_t bytes = 0;
    for (auto _ : state)
        bytes = StoreOnce(static_cast<int>(state.range(0)), body);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void Load(benchmark::State& state, Body store, Body load) {
    const std::vector<BYTE> bytes = Stored(store);
    for (auto _ : state)
        LoadOnce(static_cast<int>(state.range(0)), bytes, load);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_StoreDwords(benchmark::State& s) { Store(s, StoreDwords); }
void BM_LoadDwords(benchmark::State& s) { Load(s, StoreDwords, LoadDwords); }
void BM_StoreDwordArray(benchmark::State& s) { Store(s, StoreDwordArray); }
void BM_LoadDwordArray(benchmark::State& s) { Load(s, StoreDwordArray, LoadDwordArray); }
void BM_StoreStrings(benchmark::State& s) { Store(s, StoreStrings); }
void BM_LoadStrings(benchmark::State& s) { Load(s, StoreStrings, LoadStrings); }
void BM_StoreObjects(benchmark::State& s) { Store(s, StoreObjects); }
void BM_LoadObjects(benchmark::State& s) { Load(s, StoreObjects, LoadObjects); }

BENCHMARK(BM_StoreDwords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDwords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreDwordArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDwordArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreStrings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadStrings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadObjects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- beside memcpy ------------------------------------------------------------------------------

struct Case {
    const char* name;
    Body store;
    Body load;
    bool storing;
    bool loading;
};

void PrintBesideMemcpy() {
    const Case cases[] = {
        {"store 1,000,000 double words", StoreDwords, LoadDwords, true, false},
        {"load 1,000,000 double words", StoreDwords, LoadDwords, false, true},
        {"store them as one array", StoreDwordArray, LoadDwordArray, true, false},
        {"load them as one array", StoreDwordArray, LoadDwordArray, false, true},
        {"store 100,000 strings", StoreStrings, LoadStrings, true, false},
        {"load 100,000 strings", StoreStrings, LoadStrings, false, true},
        {"store 100,000 objects", StoreObjects, LoadObjects, true, false},
        {"load 100,000 objects", StoreObjects, LoadObjects, false, true},
        {"store + load 100,000 objects", StoreObjects, LoadObjects, true, true},
    };
    std::printf("\nArchive beside memcpy of the same bytes (MB/s, medians of 7 alternating rounds):\n");
    std::printf("  %-30s %-7s %10s %10s %8s\n", "work", "file", "archive", "memcpy", "ratio");
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            const std::vector<BYTE> bytes = Stored(c.store);
            // Store and load each move the archive's bytes once.
            const int passes = (c.storing ? 1 : 0) + (c.loading ? 1 : 0);
            const double moved = static_cast<double>(bytes.size()) * passes;
            std::vector<BYTE> from(bytes), to(bytes.size());
            std::vector<double> own, anchor;
            for (int round = 0; round < 7; ++round) {
                own.push_back(bench_kit::SecondsPerCall([&] {
                    if (c.storing)
                        StoreOnce(kind, c.store);
                    if (c.loading)
                        LoadOnce(kind, bytes, c.load);
                }));
                anchor.push_back(bench_kit::SecondsPerCall([&] {
                    for (int i = 0; i < passes; ++i) {
                        std::memcpy(to.data(), from.data(), from.size());
                        benchmark::ClobberMemory();
                    }
                }));
            }
            const double ownRate = moved / bench_kit::Median(own) / 1e6;
            const double memcpyRate = moved / bench_kit::Median(anchor) / 1e6;
            std::printf("  %-30s %-7s %10.1f %10.1f %7.1f%%\n", c.name, kind == 0 ? "memory" : "plain",
                        ownRate, memcpyRate, 100.0 * ownRate / memcpyRate);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintBesideMemcpy();
    benchmark::Shutdown();
    return 0;
}
