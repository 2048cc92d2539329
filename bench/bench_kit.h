// Helpers shared by the benchmark programs.
#pragma once
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plat/MachineLayout.h"

namespace bench_kit {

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

}  // namespace bench_kit
