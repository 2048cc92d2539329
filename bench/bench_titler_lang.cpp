// The title designer's object system: making, linking and releasing a million K objects, the
// conversions of K values, and a tree of 100,000 nodes through an archive and back.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/TARSO_APP.h"
#include "lang/KClass.h"
#include "lang/KCompiler.h"
#include "lang/KNODE.h"
#include "lang/KPTR.h"
#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KVAL.h"

#include "bench_kit.h"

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
// run; beside it the same loop in Lua 5.4 embedded, compiled and run the same way, and the ratio
// (medians of eleven rounds that alternate the two, so that a busy spell falls on both alike).
const char kKLoop[] = "$a = 0; loop 1000000; $a = $a + 3 * 2; end; $a";
const char kLuaLoop[] = "a = 0; for i = 1, 1000000 do a = a + 3 * 2 end; return a";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Processor seconds of the calling thread: a busy machine's other work counts against neither side.
double Seconds(const std::function<void()>& call) {
    const double start = bench_kit::ThreadSeconds();
    call();
    return bench_kit::ThreadSeconds() - start;
}

struct Lua {
    lua_State* state = luaL_newstate();
    Lua() { luaL_openlibs(state); }
    ~Lua() { lua_close(state); }
    // Compiles and runs the chunk; answers its first result as an integer (-1 on an error).
    long long Run(const char* chunk) {
        if (luaL_loadstring(state, chunk) != LUA_OK || lua_pcall(state, 0, 1, 0) != LUA_OK) {
            lua_settop(state, 0);
            return -1;
        }
        long long result = lua_isinteger(state, -1) ? lua_tointeger(state, -1) : 0;
        lua_settop(state, 0);
        return result;
    }
};

bool RunKLoop() {
    KVAL* result = eval_command_text(kKLoop);
    bool right = result->type == KV_INT && result->payload.i == 6000000;
    clear_reference_list();
    return right;
}

void BM_KLoopMillion(benchmark::State& state) {
    Lua lua;
    bool right = true;
    std::vector<double> k, l;
    for (auto _ : state) {
        constexpr int kRounds = 11;
        for (int round = 0; round < kRounds; ++round) {
            k.push_back(Seconds([&] { right = RunKLoop() && right; }));
            l.push_back(Seconds([&] { right = lua.Run(kLuaLoop) == 6000000 && right; }));
        }
    }
    if (!right)
        state.SkipWithError("wrong result");
    double kMedian = Median(k), luaMedian = Median(l);
    state.counters["k_seconds"] = kMedian;
    state.counters["lua_seconds"] = luaMedian;
    state.counters["k_over_lua"] = kMedian / luaMedian;
    fprintf(stderr, "K loop %.4f s, Lua 5.4 loop %.4f s (processor time, medians of 11 alternating rounds), ratio %.2f\n",
            kMedian, luaMedian, kMedian / luaMedian);
}
BENCHMARK(BM_KLoopMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

// A short loop entered again and again (inside a command called from a loop): what its fused run
// costs against running it action by action, compiled each time it is entered.
void BM_KShortLoopEntries(benchmark::State& state) {
    eval_command_text("define_command short3 -global; $n = 0; loop 3; $n += 1; end; return $n; end");
    const char* calls = "loop 20000; short3; end";
    std::vector<double> fused, stepped;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            k_set_loop_fusion(true);
            fused.push_back(Seconds([&] { eval_command_text(calls); }));
            k_set_loop_fusion(false);
            stepped.push_back(Seconds([&] { eval_command_text(calls); }));
        }
    }
    k_set_loop_fusion(true);
    clear_reference_list();
    double f = Median(fused), s = Median(stepped);
    state.counters["fused_over_stepped"] = f / s;
    fprintf(stderr, "20000 entries of a 3-round loop: fused %.4f s, action by action %.4f s, ratio %.2f\n", f, s, f / s);
}
BENCHMARK(BM_KShortLoopEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

// Defining n global commands written in K in a scrambled name order, then forgetting them: the
// time per definition stays flat as n grows (each definition finds its place by the list's name
// index). Beside it Lua 5.4 defining n global functions from text, and the ratio.
double LuaDefineSeconds(int n) {
    Lua lua;
    std::vector<double> rounds;
    for (int round = 0; round < 3; ++round) {
        rounds.push_back(Seconds([&] {
            for (int i = 0; i < n; i++) {
                char text[96];
                snprintf(text, sizeof text, "function f%d() return 1 end",
                         static_cast<int>((static_cast<long long>(i) * 7919) % n));
                lua.Run(text);
            }
        }));
        lua.Run("for k in pairs(_G) do if k:match('^f%d+$') then _G[k] = nil end end");
    }
    return Median(rounds);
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
    state.counters["k_over_lua"] = perDefinition * n / lua;
    fprintf(stderr, "%d definitions: K %.2f us each, Lua 5.4 %.2f us each, ratio %.1f\n", n,
            perDefinition * 1e6, lua / n * 1e6, perDefinition * n / lua);
}
BENCHMARK(BM_DefineCommands)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
