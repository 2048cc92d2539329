// The registry's cost: reads come from memory after one look at the shared generation; writes
// lock, rewrite the whole hive and tell the other processes. Runs in a fresh temporary root.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_kit.h"
#include "windows.h"

namespace {

constexpr int kValues = 10000;

struct Fixture {
    bench_kit::TempRoot root;

    Fixture() {
        // 100 sections of 100 values, about the size of a well-used hive
        for (int s = 0; s < 100; ++s) {
            HKEY key = nullptr;
            std::string section = "Software\\Bench\\Section " + std::to_string(s);
            RegCreateKeyExA(HKEY_CURRENT_USER, section.c_str(), 0, "Class type", 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr);
            keys.push_back(key);
            for (int v = 0; v < kValues / 100; ++v) {
                names.push_back("Value number " + std::to_string(v));
                DWORD n = static_cast<DWORD>(v);
                RegSetValueExA(key, names.back().c_str(), 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&n), 4);
            }
        }
    }
    ~Fixture() {
        for (HKEY key : keys)
            RegCloseKey(key);
    }
    std::vector<HKEY> keys;
    std::vector<std::string> names;
};

Fixture& Root() {
    static Fixture fixture;
    return fixture;
}

// A query through an open key: the hot path of every settings getter.
void BM_QueryValue(benchmark::State& state) {
    Fixture& f = Root();
    size_t i = 0;
    for (auto _ : state) {
        DWORD v = 0, size = 4;
        HKEY key = f.keys[i % f.keys.size()];
        LONG rc = RegQueryValueExA(key, f.names[i % f.names.size()].c_str(), nullptr, nullptr,
                                   reinterpret_cast<BYTE*>(&v), &size);
        benchmark::DoNotOptimize(rc);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryValue);

// Open, query and close, as the settings class does for each value.
void BM_OpenQueryClose(benchmark::State& state) {
    Fixture& f = Root();
    size_t i = 0;
    for (auto _ : state) {
        HKEY key = nullptr;
        std::string section = "Software\\Bench\\Section " + std::to_string(i % 100);
        RegCreateKeyExA(HKEY_CURRENT_USER, section.c_str(), 0, "Class type", 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr);
        DWORD v = 0, size = 4;
        RegQueryValueExA(key, f.names[i % f.names.size()].c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&v), &size);
        RegCloseKey(key);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenQueryClose);

// Setting a value to what it holds already changes nothing and writes nothing.
void BM_SetSameValue(benchmark::State& state) {
    Fixture& f = Root();
    size_t i = 0;
    for (auto _ : state) {
        size_t n = i % f.names.size();
        DWORD v = static_cast<DWORD>(n % (kValues / 100));
        RegSetValueExA(f.keys[n / (kValues / 100)], f.names[n].c_str(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&v), 4);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetSameValue);

// A real change: lock, rewrite the 10,000-value hive atomically, bump the generation.
void BM_SetNewValue(benchmark::State& state) {
    Fixture& f = Root();
    DWORD n = 0;
    for (auto _ : state) {
        ++n;
        RegSetValueExA(f.keys[n % f.keys.size()], "Changing", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&n), 4);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetNewValue);

}  // namespace

BENCHMARK_MAIN();
