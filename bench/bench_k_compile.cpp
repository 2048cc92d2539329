// Compiling K text, beside Lua 5.4 loading the same program: many short statements, one long
// expression, and many declarations of distinct variables, each at about 10,000, 100,000 and
// 1,000,000 tokens. The K text sits in `if 0; ... end`, so that it is compiled whole and run not at
// all; luaL_loadbuffer only compiles. Printed: milliseconds of this thread's processor time per
// 10,000 tokens of each side's own program (medians of rounds that alternate the two), their ratio,
// and for each shape how many times the 100,000-token time the 1,000,000-token time is (10 when
// the compile is linear). Arguments name the shapes to run ("statements", "long expression",
// "declarations"); without any, all run.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/TARSO_APP.h"
#include "lang/KOBJ.h"
#include "lang/KPlayer.h"
#include "lang/KVAL.h"

#include "bench_kit.h"

namespace {

// A program of each language and the number of tokens each holds (blanks not counted).
struct Programs {
    std::string k, lua;
    long kTokens = 0, luaTokens = 0;
};

// Statements of 12 tokens over a hundred variables: $v1 = $v2 + 1 * $v3 - 2 / $v4;
Programs Statements(long tokens) {
    Programs p;
    p.k = "if 0;";
    p.kTokens = 3;
    for (long i = 0; p.kTokens + 12 + 1 <= tokens; i++) {
        const long a = i % 100, b = (i * 7 + 3) % 100, c = (i * 13 + 5) % 100, d = (i * 31 + 11) % 100;
        char k[96], l[96];
        std::snprintf(k, sizeof k, " $v%ld = $v%ld + 1 * $v%ld - 2 / $v%ld;", a, b, c, d);
        std::snprintf(l, sizeof l, "v%ld = v%ld + 1 * v%ld - 2 / v%ld;\n", a, b, c, d);
        p.k += k;
        p.lua += l;
        p.kTokens += 12;
        p.luaTokens += 12;
    }
    p.k += " end";
    p.kTokens += 1;
    return p;
}

// One statement: $a = 1 + $b * 2 + $b * 2 ...
Programs LongExpression(long tokens) {
    Programs p;
    p.k = "if 0; $a = 1";
    p.lua = "a = 1";
    p.kTokens = 6;
    p.luaTokens = 3;
    while (p.kTokens + 4 + 2 <= tokens) {
        p.k += " + $b * 2";
        p.lua += " + b * 2";
        p.kTokens += 4;
        p.luaTokens += 4;
    }
    p.k += "; end";
    p.kTokens += 2;
    return p;
}

// Distinct names of one length at every size: K declares them global ($g0000000 $g0000001 ...);
// Lua enters them in a table constructor ({g0000000, g0000001, ...}), each a constant of its own.
Programs Declarations(long tokens) {
    Programs p;
    p.k = "if 0; global";
    p.lua = "return {";
    p.kTokens = 4;
    p.luaTokens = 3;
    for (long i = 0; p.kTokens + 1 + 2 <= tokens; i++) {
        char name[24];
        std::snprintf(name, sizeof name, "g%07ld", i);
        p.k += std::string(" $") + name;
        p.lua += std::string(name) + ",";
        p.kTokens += 1;
        p.luaTokens += 2;
    }
    p.k += "; end";
    p.lua += "}";
    p.kTokens += 2;
    return p;
}

struct Shape {
    const char* name;
    Programs (*make)(long tokens);
    const char* afterwards;  // K text run after each compile, not timed
};

const Shape kShapes[] = {
    {"statements", Statements, nullptr},
    {"long expression", LongExpression, nullptr},
    {"declarations", Declarations, "forget -variables"},
};

struct Size {
    long tokens;
    const char* label;
};

const Size kSizes[] = {{10000, "10,000"}, {100000, "100,000"}, {1000000, "1,000,000"}};
constexpr size_t kSizeCount = std::size(kSizes);

// A round compiles every size of a shape, each as often as fills 20 ms (at most 16 times), and
// loads it in Lua as often; the rounds of a shape fill about this many seconds of K compiling,
// from 3 to 15 rounds. Once a compile takes longer than kSlowCompile, the first compiles are the
// only round.
constexpr double kShapeSeconds = 8.0;
constexpr double kSlowCompile = 5.0;
// A size whose compile the smaller sizes predict to take longer than this is not measured.
constexpr double kLongestCompile = 30.0;

double Seconds(const std::function<void()>& work) {
    const double start = bench_kit::ThreadSeconds();
    work();
    return bench_kit::ThreadSeconds() - start;
}

struct Lua {
    lua_State* state = luaL_newstate();
    ~Lua() { lua_close(state); }
};

// One K compile of the text, in seconds; what it left is released untimed.
double KCompile(const Programs& p, const char* afterwards, bool* right) {
    double s = Seconds([&] {
        KVAL* result = eval_command_text(p.k.c_str());
        *right = *right && result != nullptr;
    });
    if (afterwards)
        eval_command_text(afterwards);
    clear_reference_list();
    // The allocator sorts the blocks freed meanwhile now, not in the next compile.
    malloc_trim(0);
    return s;
}

double LuaLoad(Lua& lua, const Programs& p, bool* right) {
    double s = Seconds([&] {
        *right = luaL_loadbuffer(lua.state, p.lua.data(), p.lua.size(), "program") == LUA_OK && *right;
    });
    lua_settop(lua.state, 0);
    lua_gc(lua.state, LUA_GCCOLLECT, 0);
    malloc_trim(0);
    return s;
}

void MeasureShape(Lua& lua, const Shape& shape) {
    Programs p[kSizeCount];
    double first[kSizeCount] = {};
    bool measured[kSizeCount] = {};
    bool right = true;
    // The first compile of each size tells how often it fits a round; a size that the growth
    // between the smaller ones predicts to be too slow is left out, with the sizes after it.
    double previous = 0, growth = 10, slowest = 0, round = 0, predicted = 0;
    for (size_t z = 0; z < kSizeCount; z++) {
        predicted = previous * growth;
        if (predicted > kLongestCompile)
            break;
        p[z] = shape.make(kSizes[z].tokens);
        first[z] = KCompile(p[z], shape.afterwards, &right);
        measured[z] = true;
        if (previous > 0)
            growth = first[z] / previous;
        previous = first[z];
        slowest = std::max(slowest, first[z]);
    }
    int calls[kSizeCount];
    for (size_t z = 0; z < kSizeCount; z++) {
        calls[z] = measured[z] ? std::clamp(int(0.02 / first[z]), 1, 16) : 0;
        round += first[z] * calls[z];
    }
    const bool slow = slowest > kSlowCompile;
    const int rounds = slow ? 1 : std::clamp(int(kShapeSeconds / round), 3, 15);
    // Per size and round: K and Lua seconds of one compile, and their ratio per token.
    std::vector<double> k[kSizeCount], l[kSizeCount], ratio[kSizeCount], linear;
    for (int r = 0; r < rounds; r++) {
        for (size_t z = 0; z < kSizeCount; z++) {
            if (!measured[z])
                continue;
            double ks = 0, ls = 0;
            if (slow) {
                ks = first[z];
            } else {
                for (int call = 0; call < calls[z]; call++)
                    ks += KCompile(p[z], shape.afterwards, &right);
                ks /= calls[z];
            }
            for (int call = 0; call < calls[z]; call++)
                ls += LuaLoad(lua, p[z], &right);
            ls /= calls[z];
            k[z].push_back(ks);
            l[z].push_back(ls);
            ratio[z].push_back((ks / double(p[z].kTokens)) / (ls / double(p[z].luaTokens)));
        }
        if (measured[1] && measured[2])
            linear.push_back(k[2].back() / k[1].back());
    }
    for (size_t z = 0; z < kSizeCount; z++) {
        if (!measured[z]) {
            std::printf("  %-16s %9s tokens: not measured (the smaller sizes predict %.0f s or more a compile)\n", shape.name,
                        kSizes[z].label, predicted);
            continue;
        }
        std::printf("  %-16s %9s tokens: K %8.3f, Lua 5.4 %7.3f, ratio %.1f%s\n", shape.name, kSizes[z].label,
                    bench_kit::Median(k[z]) * 1e7 / double(p[z].kTokens),
                    bench_kit::Median(l[z]) * 1e7 / double(p[z].luaTokens), bench_kit::Median(ratio[z]),
                    right ? "" : " (a compile failed)");
    }
    if (!linear.empty())
        std::printf("  %-16s the 1,000,000-token compile takes %.1f times the 100,000-token one\n", shape.name,
                    bench_kit::Median(linear));
    else
        std::printf("  %-16s the 1,000,000-token compile was not measured\n", shape.name);
    std::fflush(stdout);
}

// The shapes named on the command line (all when none is).
void Measure(const std::vector<std::string>& only) {
    std::printf("\nK compile beside Lua 5.4 luaL_loadbuffer (ms of processor time per 10,000 tokens, medians of "
                "rounds that alternate the two; the growth from 100,000 to 1,000,000 tokens is the median of the "
                "rounds' own):\n");
    Lua lua;
    for (const Shape& shape : kShapes)
        if (only.empty() || std::find(only.begin(), only.end(), shape.name) != only.end())
            MeasureShape(lua, shape);
}

}  // namespace

int main(int argc, char** argv) {
    TarsoRegisterKClasses();
    benchmark::Initialize(&argc, argv);
    Measure(std::vector<std::string>(argv + 1, argv + argc));
    benchmark::Shutdown();
    return 0;
}
