// Compiling K text, beside Lua 5.4 loading the same program: many short statements, one long
// expression, and many declarations of distinct variables, each at about 10,000, 100,000 and
// 1,000,000 tokens. The K text sits in `if 0; ... end`, so that it is compiled whole and run not at
// all; luaL_loadbuffer only compiles. Printed: milliseconds of this thread's processor time per
// 10,000 tokens of each side's own program (medians of rounds that alternate the two), their ratio,
// and for each shape how many times the 100,000-token time the 1,000,000-token time is (10 when
// the compile is linear).
#include <benchmark/benchmark.h>

#include <lua.hpp>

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

// Distinct names: K declares them global ($g0 $g1 ...); Lua enters them in a table constructor
// ({g0, g1, ...}), each name a constant of its own.
Programs Declarations(long tokens) {
    Programs p;
    p.k = "if 0; global";
    p.lua = "return {";
    p.kTokens = 4;
    p.luaTokens = 3;
    for (long i = 0; p.kTokens + 1 + 2 <= tokens; i++) {
        p.k += " $g" + std::to_string(i);
        p.lua += "g" + std::to_string(i) + ",";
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

// Rounds of a size: as many as fit about this many seconds of K compiling, from 3 to 15, each of
// enough compiles to fill 20 ms; a compile over kSlowCompile seconds is measured once.
constexpr double kSizeSeconds = 4.0;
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
    return s;
}

double LuaLoad(Lua& lua, const Programs& p, bool* right) {
    double s = Seconds([&] {
        *right = luaL_loadbuffer(lua.state, p.lua.data(), p.lua.size(), "program") == LUA_OK && *right;
    });
    lua_settop(lua.state, 0);
    lua_gc(lua.state, LUA_GCCOLLECT, 0);
    return s;
}

void Measure() {
    std::printf("\nK compile beside Lua 5.4 luaL_loadbuffer (ms of processor time per 10,000 tokens, medians of "
                "alternating rounds):\n");
    Lua lua;
    for (const Shape& shape : kShapes) {
        double previous = 0, growth = 10;
        double seconds[3] = {0, 0, 0};
        for (size_t z = 0; z < std::size(kSizes); z++) {
            const Size& size = kSizes[z];
            const double predicted = previous * growth;
            if (predicted > kLongestCompile) {
                std::printf("  %-16s %9s tokens: not measured (the smaller sizes predict %.0f s a compile)\n", shape.name,
                            size.label, predicted);
                continue;
            }
            const Programs p = shape.make(size.tokens);
            bool right = true;
            std::vector<double> k, l, ratio;
            auto add = [&](double ks, double ls) {
                k.push_back(ks);
                l.push_back(ls);
                ratio.push_back((ks / double(p.kTokens)) / (ls / double(p.luaTokens)));
            };
            // The first compile tells how many rounds fit; once slow, it is the only one.
            const double first = KCompile(p, shape.afterwards, &right);
            if (first > kSlowCompile) {
                add(first, LuaLoad(lua, p, &right));
            } else {
                const int calls = std::clamp(int(0.02 / first), 1, 16);
                const int rounds = std::clamp(int(kSizeSeconds / (first * calls)), 3, 15);
                for (int round = 0; round < rounds; round++) {
                    double ks = 0, ls = 0;
                    for (int call = 0; call < calls; call++)
                        ks += KCompile(p, shape.afterwards, &right);
                    for (int call = 0; call < calls; call++)
                        ls += LuaLoad(lua, p, &right);
                    add(ks / calls, ls / calls);
                }
            }
            const double kSeconds = bench_kit::Median(k), luaSeconds = bench_kit::Median(l);
            if (previous > 0)
                growth = kSeconds / previous;
            previous = kSeconds;
            seconds[z] = kSeconds;
            std::printf("  %-16s %9s tokens: K %8.3f, Lua 5.4 %7.3f, ratio %.1f%s\n", shape.name, size.label,
                        kSeconds * 1e3 * 1e4 / double(p.kTokens), luaSeconds * 1e3 * 1e4 / double(p.luaTokens),
                        bench_kit::Median(ratio), right ? "" : " (a compile failed)");
            std::fflush(stdout);
        }
        if (seconds[1] > 0 && seconds[2] > 0)
            std::printf("  %-16s the 1,000,000-token compile takes %.1f times the 100,000-token one\n", shape.name,
                        seconds[2] / seconds[1]);
        else
            std::printf("  %-16s the 1,000,000-token compile was not measured\n", shape.name);
    }
}

}  // namespace

int main(int argc, char** argv) {
    TarsoRegisterKClasses();
    benchmark::Initialize(&argc, argv);
    Measure();
    benchmark::Shutdown();
    return 0;
}
