// The archive's throughput: storing and loading a million double words (one at a time and as one
// array), 100,000 strings and 100,000 small objects that refer back to earlier ones, over a
// memory file (the archive works in the file's block) and over a plain file object (the archive's
// own buffer). The table at the end sets each beside memcpy of the same bytes in rounds that
// alternate the two; a last line sets the load of the objects beside its floor, the same objects
// made, linked and deleted without the archive.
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
    static std::vector<BenchItem*> loaded(kObjects);  // the harness's list, kept between calls
    for (auto& p : loaded)
        ar >> p;
    for (BenchItem* p : loaded)
        delete p;
}

// The work a load of those objects cannot avoid: the same objects made, their fields and links
// set, and deleted again, without the archive.
void MakeObjectsAlone() {
    static std::vector<BenchItem*> made(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        BenchItem* p = new BenchItem;
        p->value = i;
        p->link = i ? made[i / 2] : nullptr;
        made[i] = p;
    }
    benchmark::DoNotOptimize(made.data());
    for (BenchItem* p : made)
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
    // The plain file keeps its block between calls, so that each store measures the archive rather
    // than fresh pages of the harness's file.
    static VectorFile* file = [] {
        auto* f = new VectorFile;
        f->data.reserve(8 << 20);
        return f;
    }();
    file->data.clear();
    file->pos = 0;
    CArchive ar(file, CArchive::store, 4096);
    body(ar);
    ar.Close();
    return file->data.size();
}

std::vector<BYTE> Stored(Body store) {
    VectorFile source;
    {
        CArchive ar(&source, CArchive::store, 4096);
        store(ar);
    }
    return source.data;
}

// The stored bytes in both kinds of file; a load starts the plain file over (no copy per call).
struct Loadable {
    explicit Loadable(std::vector<BYTE> stored) { plain.data = std::move(stored); }
    const std::vector<BYTE>& Bytes() const { return plain.data; }
    VectorFile plain;
};

void LoadOnce(int kind, Loadable& from, Body load) {
    if (kind == 0) {
        CMemFile file(const_cast<BYTE*>(from.Bytes().data()), static_cast<UINT>(from.Bytes().size()));
        CArchive ar(&file, CArchive::load, 4096);
        load(ar);
    } else {
        from.plain.pos = 0;
        CArchive ar(&from.plain, CArchive::load, 4096);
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
    Loadable stored(Stored(store));
    for (auto _ : state)
        LoadOnce(static_cast<int>(state.range(0)), stored, load);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.Bytes().size()));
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

// The machine's speed swings with the other work on it (frequency, shared caches): on a busy
// machine both sides' rates move by a third from round to round, together but not in step. Each
// case prints the archive's median rate with its quartiles, memcpy's median, the median of the
// rounds' ratios, and the archive's fastest round: other work only ever adds time, so the fastest
// round is the steadiest figure of what the archive itself costs.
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
        {"round trip 100,000 objects", StoreObjects, LoadObjects, true, true},
    };
    constexpr int kRounds = 15;
    std::printf("\nArchive beside memcpy of the same bytes (MB/s; %d alternating rounds after a warm-up: medians,\n"
                "the archive's quartiles, the median of the rounds' ratios, and the archive's fastest round; the\n"
                "round trip is the stored bytes over the time to store and load them, goal at least 500):\n",
                kRounds);
    std::printf("  %-30s %-7s %9s %17s %9s %7s %9s\n", "work", "file", "archive", "quartiles", "memcpy", "ratio",
                "fastest");
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            Loadable stored(Stored(c.store));
            const size_t size = stored.Bytes().size();
            // The rate is of the archive's bytes, counted once also for the round trip (its time
            // is the store's and the load's); memcpy copies them once per pass.
            const int passes = (c.storing ? 1 : 0) + (c.loading ? 1 : 0);
            const double moved = static_cast<double>(size);
            std::vector<BYTE> from(stored.Bytes()), to(size);
            auto own = [&] {
                if (c.storing)
                    StoreOnce(kind, c.store);
                if (c.loading)
                    LoadOnce(kind, stored, c.load);
            };
            auto copy = [&] {
                for (int i = 0; i < passes; ++i) {
                    std::memcpy(to.data(), from.data(), size);
                    benchmark::ClobberMemory();
                }
            };
            bench_kit::SecondsPerCall(own);  // warm-up: the heap and the caches as every round finds them
            bench_kit::SecondsPerCall(copy);
            std::vector<double> ownRate, copyRate, ratio;
            for (int round = 0; round < kRounds; ++round) {
                ownRate.push_back(moved / bench_kit::SecondsPerCall(own) / 1e6);
                copyRate.push_back(moved / bench_kit::SecondsPerCall(copy) / 1e6);
                ratio.push_back(ownRate.back() / copyRate.back());
            }
            std::vector<double> sorted = ownRate;
            std::sort(sorted.begin(), sorted.end());
            std::printf("  %-30s %-7s %9.1f %8.1f-%-8.1f %9.0f %6.2f%% %9.1f\n", c.name, kind == 0 ? "memory" : "plain",
                        bench_kit::Median(ownRate), sorted[kRounds / 4], sorted[3 * kRounds / 4],
                        bench_kit::Median(copyRate), 100.0 * bench_kit::Median(ratio), sorted.back());
        }
    }
}

// Loading objects beside its floor (MakeObjectsAlone), in rounds that alternate the two and
// their order: what is left above the floor is the archive's own work.
void PrintLoadFloor() {
    Loadable stored(Stored(StoreObjects));
    const double bytes = static_cast<double>(stored.Bytes().size());
    auto load = [&] { LoadOnce(0, stored, LoadObjects); };
    auto alone = [] { MakeObjectsAlone(); };
    bench_kit::SecondsPerCall(load);
    bench_kit::SecondsPerCall(alone);
    constexpr int kRounds = 15;
    std::vector<double> loadTime, aloneTime, share;
    for (int round = 0; round < kRounds; ++round) {
        double l, a;
        if (round % 2) {
            a = bench_kit::SecondsPerCall(alone);
            l = bench_kit::SecondsPerCall(load);
        } else {
            l = bench_kit::SecondsPerCall(load);
            a = bench_kit::SecondsPerCall(alone);
        }
        loadTime.push_back(l);
        aloneTime.push_back(a);
        share.push_back((l - a) / l);
    }
    const double l = bench_kit::Median(loadTime), a = bench_kit::Median(aloneTime);
    std::printf("\nThe load's floor: the same 100,000 objects made, linked and deleted without the archive (MB/s of\n"
                "the same bytes; medians of %d rounds alternating with the load over a memory file):\n",
                kRounds);
    std::printf("  load %.1f, floor %.1f; the archive's share of the load %.0f%% (%.0f of %.0f us)\n",
                bytes / l / 1e6, bytes / a / 1e6, 100.0 * bench_kit::Median(share), (l - a) * 1e6, l * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintBesideMemcpy();
    PrintLoadFloor();
    benchmark::Shutdown();
    return 0;
}
