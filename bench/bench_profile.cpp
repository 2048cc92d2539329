// Profile files: listing and reading a whole section must grow with its size, not its square.
// Sections of 1,250 to 20,000 keys; the fitted complexity is printed after each group.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "windows.h"

namespace {

bench_kit::TempRoot& Root() {
    static bench_kit::TempRoot root;
    return root;
}

// C:\WINDOWS\bench<n>.ini with one section of n keys (and a small one after it).
std::string MakeIni(int64_t keys) {
    std::string name = "bench" + std::to_string(keys) + ".ini";
    std::ofstream out(Root().path + "/drive_c/WINDOWS/" + name, std::ios::binary);
    out << "[Big]\r\n";
    for (int64_t i = 0; i < keys; ++i)
        out << "Key number " << i << "=Value of key " << i << "\r\n";
    out << "\r\n[After]\r\nlast=1\r\n";
    return name;
}

void BM_ListSectionKeys(benchmark::State& state) {
    std::string file = MakeIni(state.range(0));
    std::vector<char> buffer(static_cast<size_t>(state.range(0)) * 24 + 64);
    for (auto _ : state) {
        DWORD n = GetPrivateProfileStringA("Big", nullptr, "", buffer.data(),
                                           static_cast<DWORD>(buffer.size()), file.c_str());
        benchmark::DoNotOptimize(n);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListSectionKeys)->RangeMultiplier(2)->Range(1250, 20000)->Complexity();

void BM_ReadSection(benchmark::State& state) {
    std::string file = MakeIni(state.range(0));
    std::vector<char> buffer(static_cast<size_t>(state.range(0)) * 48 + 64);
    for (auto _ : state) {
        DWORD n = GetPrivateProfileSectionA("Big", buffer.data(), static_cast<DWORD>(buffer.size()),
                                            file.c_str());
        benchmark::DoNotOptimize(n);
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSection)->RangeMultiplier(2)->Range(1250, 20000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
