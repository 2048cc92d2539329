// Helpers shared by the benchmark programs.
#pragma once
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

#include "plat/MachineLayout.h"

namespace bench_kit {

// The work done on a thread started for it, the calling thread waiting: a graph's work runs on
// threads of its own, so that where the system puts a thread, on a processor faster or slower than
// another for the moment, falls alike on both sides of a comparison with a graph.
template <class Work>
auto OnANewThread(Work work) -> decltype(work()) {
    decltype(work()) result{};
    std::thread([&] { result = work(); }).join();
    return result;
}

// A machine root in a fresh temporary folder for the run, removed with its shared objects
// afterwards; a run without one cannot measure.
struct TempRoot {
    TempRoot() : root("kavlo-bench"), path(root.Path()) {
        if (!root.Ok()) {
            std::fprintf(stderr, "cannot lay out a root: %s\n", root.Error().c_str());
            std::exit(1);
        }
    }

    plat::TempMachineRoot root;
    std::string path;
};

// A root for a run whose graphs and drivers may still hold on to it while static objects go at
// exit: it is never destroyed, and RemoveLastingRoot, at the end of main, deletes its folder (the
// media files written into it run to a hundred megabytes).
inline TempRoot*& LastingRootSlot() {
    static TempRoot* root = nullptr;
    return root;
}
inline TempRoot& LastingRoot() {
    TempRoot*& root = LastingRootSlot();
    if (!root)
        root = new TempRoot;
    return *root;
}
inline void RemoveLastingRoot() {
    if (TempRoot* root = LastingRootSlot())
        root->root.Remove();
}

// Processor seconds per call of work, over calls filling about 20 ms.
inline double PerCall(const std::function<void()>& work) {
    int calls = 1;
    for (;;) {
        std::clock_t start = std::clock();
        for (int i = 0; i < calls; ++i)
            work();
        double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (seconds > 0.02 || calls > (1 << 22))
            return seconds / calls;
        calls *= 2;
    }
}


// Keeps every run's value of one counter so that ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string counter) : m_counter(std::move(counter)) {}

    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find(m_counter);
            if (it != run.counters.end())
                rates[run.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::string m_counter;
};

// This thread's processor time: other work on a busy machine does not count against either side
// of a comparison.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor time of every thread of the process: the work of a graph whose filters run on
// threads of their own, which a busy machine does not stretch.
inline double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Seconds per call of work, run until it has taken at least 20 ms. The clock is read between
// growing batches of calls, so that reading it (a system call) weighs nothing beside short work.
inline double SecondsPerCall(const std::function<void()>& work) {
    long calls = 0, batch = 1;
    const double start = ThreadSeconds();
    double spent = 0;
    do {
        for (long i = 0; i < batch; ++i)
            work();
        calls += batch;
        spent = ThreadSeconds() - start;
        if (batch < (1 << 16))
            batch *= 2;
    } while (spent < 0.02);
    return spent / static_cast<double>(calls);
}

// Microseconds a call, over that many calls in a row.
inline double MicrosPerCall(const std::function<void()>& call, int calls) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace bench_kit
