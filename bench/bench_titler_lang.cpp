// The title designer's object system: making, linking and releasing a million K objects, the
// conversions of K values, and a tree of 100,000 nodes through an archive and back.
#include <benchmark/benchmark.h>

#include <afx.h>

#include "lang/KClass.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KVAL.h"

namespace {

struct Registered {
    Registered() { register_lang_kclasses(); }
};
const Registered g_registered;

// A million nodes made, linked under one parent and released with it.
void BM_MakeLinkRelease(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KPTR<KNODE> parent(new KNODE);
        for (int i = 0; i < count; i++)
            parent->Attach(new KNODE, 'e');
        benchmark::DoNotOptimize(parent->GetLastChild());
        parent = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MakeLinkRelease)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Floating objects nobody took, released by clearing the thread's list.
void BM_ClearReferenceList(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; i++)
            benchmark::DoNotOptimize(new KNODE);
        clear_reference_list();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ClearReferenceList)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_KvalIntOfDouble(benchmark::State& state) {
    KVAL value;
    double d = 0.5;
    for (auto _ : state) {
        kval_set_double(d, &value);
        benchmark::DoNotOptimize(kval_int(&value));
        d += 1.0;
    }
}
BENCHMARK(BM_KvalIntOfDouble);

void BM_KvalDoubleText(benchmark::State& state) {
    KVAL value;
    kval_set_double(1234.5, &value);
    for (auto _ : state)
        benchmark::DoNotOptimize(kval_chars(&value));
}
BENCHMARK(BM_KvalDoubleText);

void BM_KvalConvertIntToString(benchmark::State& state) {
    KVAL value;
    for (auto _ : state) {
        kval_set_int(123456, &value);
        kval_convert(&value, KV_STRING);
        benchmark::DoNotOptimize(value.StringChars());
    }
}
BENCHMARK(BM_KvalConvertIntToString);

void BM_KvalCopyString(benchmark::State& state) {
    KVAL source(state.range(0) ? "a text longer than the record" : "short");
    KVAL target;
    for (auto _ : state) {
        kval_copy(&source, &target);
        benchmark::DoNotOptimize(target.StringChars());
    }
}
BENCHMARK(BM_KvalCopyString)->Arg(0)->Arg(1);

// 100 branches of 999 leaves under one root: 100,101 nodes.
KNODE* MakeTree() {
    KNODE* root = new KNODE;
    for (int b = 0; b < 100; b++) {
        KNODE* branch = root->Attach(new KNODE, 'e');
        for (int l = 0; l < 999; l++)
            branch->Attach(new KNODE, 'e');
    }
    return root;
}

void BM_TreeArchiveRoundTrip(benchmark::State& state) {
    KPTR<KNODE> root(MakeTree());
    for (auto _ : state) {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar.WriteObject(root);
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        KPTR<KNODE> loaded(static_cast<KNODE*>(ar.ReadObject(RUNTIME_CLASS(KNODE))));
        benchmark::DoNotOptimize(loaded->GetLastChild());
        ar.Close();
        loaded = nullptr;
    }
    state.SetItemsProcessed(state.iterations() * 100101);
}
BENCHMARK(BM_TreeArchiveRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
