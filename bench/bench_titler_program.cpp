// A K program of 10,000 steps run as the title designer runs one: each step by message 0x240A to
// the main frame, one step per posted message through the message queue. Beside it Lua 5.4 running
// the same loop as a coroutine resumed once per step, and the ratio; medians of seven rounds that
// alternate the two, processor time of this thread.
#include <benchmark/benchmark.h>

#include <afx.h>
#include <afxwin.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/TARSO_APP.h"
#include "app/TARSO_FRAME.h"
#include "bench_kit.h"
#include "lang/KCompiler.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KTemp.h"
#include "lang/KVAL.h"

namespace {

// Each pass of the K loop is three steps (the addition, the assignment's end and the loop's
// branch back), so 3,333 passes make the 10,000 steps; Lua yields once per step, as many times.
constexpr int kSteps = 10000;
const char kKProgram[] = "$s = 0; loop 3333; $s = $s + 1; end";

std::string LuaProgram(int steps) {
    return "local co = coroutine.create(function() local s = 0; for i = 1, " + std::to_string(steps) +
           " do s = s + 1; coroutine.yield() end; return s end)\n"
           "local steps = 0\n"
           "while coroutine.status(co) ~= 'dead' do coroutine.resume(co); steps = steps + 1 end\n"
           "return steps";
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Posts a step and handles it, as the program's loop does, until the program has ended; the
// number of messages.
int RunThroughMessages(TARSO_FRAME* frame) {
    compile_command_text(kKProgram, 2);
    int messages = 0;
    while (kframe_current() != kframe_base() && k_frame_ready()) {
        frame->PostMessage(0x240A);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        messages++;
    }
    kval_pool_reset();
    clear_reference_list();
    return messages;
}

long long RunLua(lua_State* lua, const std::string& chunk) {
    if (luaL_loadstring(lua, chunk.c_str()) != LUA_OK || lua_pcall(lua, 0, 1, 0) != LUA_OK) {
        lua_settop(lua, 0);
        return -1;
    }
    const long long steps = lua_tointeger(lua, -1);
    lua_settop(lua, 0);
    return steps;
}

void BM_KProgramByMessages(benchmark::State& state) {
    bench_kit::TempRoot root;
    TarsoRegisterKClasses();
    if (HMODULE texts = LoadLibraryA("V400ResUs.dll"))
        AfxSetResourceHandle(texts);
    auto* frame = new TARSO_FRAME;
    if (!frame->Create(nullptr, "TitleVexa", WS_OVERLAPPEDWINDOW, CRect(0, 0, 640, 400))) {
        state.SkipWithError("no main frame");
        return;
    }
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    std::vector<double> k, l;
    int messages = 0;
    long long luaSteps = 0;
    for (auto _ : state) {
        for (int round = 0; round < 7; round++) {
            double start = bench_kit::ThreadSeconds();
            messages = RunThroughMessages(frame);
            k.push_back(bench_kit::ThreadSeconds() - start);
            const std::string chunk = LuaProgram(messages);
            start = bench_kit::ThreadSeconds();
            luaSteps = RunLua(lua, chunk);
            l.push_back(bench_kit::ThreadSeconds() - start);
        }
    }
    lua_close(lua);
    frame->DestroyWindow();
    if (messages < kSteps || luaSteps < kSteps)
        state.SkipWithError("the loops did not run their steps");
    const double kMedian = Median(k), luaMedian = Median(l);
    state.counters["messages"] = messages;
    state.counters["k_seconds"] = kMedian;
    state.counters["lua_seconds"] = luaMedian;
    state.counters["k_over_lua"] = kMedian / luaMedian;
    std::fprintf(stderr,
                 "K program by messages %.4f s (%d messages), Lua 5.4 coroutine %.4f s (%lld resumes); "
                 "ratio %.2f (processor time, medians of 7 alternating rounds)\n",
                 kMedian, messages, luaMedian, luaSteps, kMedian / luaMedian);
}
BENCHMARK(BM_KProgramByMessages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
