// Timecode text: parsing and the three formats, a million times each.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "model/Timecode.h"

namespace {

// Times parsing and formatting of timecodes with Google Benchmark. Values step by 997, so
// successive iterations work on different times. The parse benchmark draws its input from 1024
// short-format strings built here before timing starts, while the three formatting benchmarks each
// write into one string object kept across iterations.
std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int v = 0; v < 1024; v++)
        texts.push_back(std::string(Timecode(v * 997).FormatShort()));
    return texts;
}

void BM_TimecodeParse(benchmark::State& state) {
    std::vector<std::string> texts = Texts();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index correctly only because there are exactly 1024 texts, a power of
        // two.
        Timecode t(texts[i++ & 1023].c_str());
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_TimecodeParse)->Iterations(1000000);

void BM_TimecodeFormat(benchmark::State& state) {
    CString text;
    int v = 0;
    for (auto _ : state) {
        Timecode(v).Format(text);
        v += 997;
        benchmark::DoNotOptimize(text);
    }
}
// With the count fixed at 1,000,000, v ends at 997,000,000 and stays within int.
BENCHMARK(BM_TimecodeFormat)->Iterations(1000000);

void BM_TimecodeFormatShort(benchmark::State& state) {
    CString text;
    int v = 0;
    for (auto _ : state) {
        Timecode(v).FormatShort(text);
        v += 997;
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TimecodeFormatShort)->Iterations(1000000);

void BM_TimecodeFormatCompact(benchmark::State& state) {
    CString text;
    int v = 0;
    for (auto _ : state) {
        Timecode(v).FormatCompact(text);
        v += 997;
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_TimecodeFormatCompact)->Iterations(1000000);

}  // namespace

BENCHMARK_MAIN();
