// The title designer's object system: making, linking and releasing a million K objects, the
// conversions of K values, and a tree of 100,000 nodes through an archive and back.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/TARSO_APP.h"
#include "lang/KClass.h"
#include "lang/KCompiler.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"

namespace {

struct Registered {
    Registered() { TarsoRegisterKClasses(); }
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

// A K program with a loop of a million iterations of arithmetic and an assignment, compiled and
// run; beside it the same loop in Lua 5.4 (when the interpreter is installed), and the ratio.
const char kKLoop[] = "$a = 0; loop 1000000; $a = $a + 3 * 2; end; $a";

// Seconds the Lua loop takes, measured inside Lua; negative when lua5.4 is missing.
double LuaLoopSeconds() {
    static double seconds = [] {
        FILE* pipe = popen("lua5.4 -e \"local t = os.clock(); a = 0; "
                           "for i = 1, 1000000 do a = a + 3 * 2 end; "
                           "io.write(string.format('%.9f', os.clock() - t))\" 2>/dev/null",
                           "r");
        if (!pipe)
            return -1.0;
        char text[64] = {};
        size_t n = fread(text, 1, sizeof text - 1, pipe);
        int status = pclose(pipe);
        if (n == 0 || status != 0)
            return -1.0;
        return atof(text);
    }();
    return seconds;
}

void BM_KLoopMillion(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        KVAL* result = eval_command_text(kKLoop);
        benchmark::DoNotOptimize(result);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result->type != KV_INT || result->payload.i != 6000000)
            state.SkipWithError("wrong result");
        clear_reference_list();
    }
    double perRun = total / static_cast<double>(state.iterations());
    double lua = LuaLoopSeconds();
    state.counters["k_seconds"] = perRun;
    if (lua > 0) {
        state.counters["lua_seconds"] = lua;
        state.counters["k_over_lua"] = perRun / lua;
        fprintf(stderr, "K loop %.3f s, Lua 5.4 loop %.3f s, ratio %.1f\n", perRun, lua, perRun / lua);
    } else {
        fprintf(stderr, "K loop %.3f s; lua5.4 not installed, no ratio\n", perRun);
    }
}
BENCHMARK(BM_KLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// Defining n global commands written in K in a scrambled name order, then forgetting them: the
// time per definition stays flat as n grows (each definition finds its place by the list's name
// index). Beside it Lua 5.4 defining n global functions from text, and the ratio.
double LuaDefineSeconds(int n) {
    char command[512];
    snprintf(command, sizeof command,
             "lua5.4 -e \"local t = os.clock(); for i = 1, %d do "
             "load('function f' .. ((i * 7919) %% %d) .. '() return 1 end')() end; "
             "io.write(string.format('%%.9f', os.clock() - t))\" 2>/dev/null",
             n, n);
    FILE* pipe = popen(command, "r");
    if (!pipe)
        return -1.0;
    char text[64] = {};
    size_t got = fread(text, 1, sizeof text - 1, pipe);
    int status = pclose(pipe);
    return got == 0 || status != 0 ? -1.0 : atof(text);
}

void BM_DefineCommands(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; i++) {
            char text[96];
            snprintf(text, sizeof text, "define_command f%d -global; return 1; end",
                     static_cast<int>((static_cast<long long>(i) * 7919) % n));
            eval_command_text(text);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        eval_command_text("forget -commands");
        clear_reference_list();
        state.ResumeTiming();
    }
    double perDefinition = total / static_cast<double>(state.iterations()) / n;
    state.counters["us_per_definition"] = perDefinition * 1e6;
    double lua = LuaDefineSeconds(n);
    if (lua > 0) {
        state.counters["k_over_lua"] = perDefinition * n / lua;
        fprintf(stderr, "%d definitions: K %.2f us each, Lua 5.4 %.2f us each, ratio %.1f\n", n,
                perDefinition * 1e6, lua / n * 1e6, perDefinition * n / lua);
    } else {
        fprintf(stderr, "%d definitions: K %.2f us each; lua5.4 not installed, no ratio\n", n,
                perDefinition * 1e6);
    }
}
BENCHMARK(BM_DefineCommands)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
