// The platform clock read that the processor test makes before every addition, beside
// clock_gettime in the same loop, in 7 alternating rounds; the goal is at most 2x, so that the
// test measures the processor and not the clock.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench_kit.h"
#include "timeapi.h"

namespace {

constexpr int kReads = 1 << 20;

double PlatformReads() {
    const auto start = std::chrono::steady_clock::now();
    DWORD sum = 0;
    for (int i = 0; i < kReads; ++i)
        sum += ::timeGetTime();
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kReads;
}

double LibcReads() {
    const auto start = std::chrono::steady_clock::now();
    long sum = 0;
    timespec ts;
    for (int i = 0; i < kReads; ++i) {
        clock_gettime(CLOCK_MONOTONIC, &ts);
        sum += ts.tv_nsec;
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kReads;
}

void BM_TimeGetTime(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(::timeGetTime());
}
BENCHMARK(BM_TimeGetTime);

void BM_ClockGettime(benchmark::State& state) {
    timespec ts;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC, &ts);
        benchmark::DoNotOptimize(ts);
    }
}
BENCHMARK(BM_ClockGettime);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::vector<double> own, libc;
    for (int round = 0; round < 7; ++round) {
        own.push_back(PlatformReads());
        libc.push_back(LibcReads());
    }
    const double a = bench_kit::Median(own) * 1e9, b = bench_kit::Median(libc) * 1e9;
    std::printf("\nOne clock read: timeGetTime %.1f ns; clock_gettime %.1f ns; ratio %.2f (goal: at most 2)\n", a, b,
                a / b);
    benchmark::Shutdown();
    return 0;
}
