// Helpers shared by the benchmark programs.
#pragma once
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plat/MachineLayout.h"
#include "plat/Shared.h"

namespace bench_kit {

// A machine root in a fresh temporary folder for the run; a run without one cannot measure.
struct TempRoot {
    TempRoot() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kavlo-bench-XXXXXX").string();
        std::string error;
        if (!mkdtemp(pattern.data()) || !plat::LayOutMachineRoot(pattern, {}, &error)) {
            std::fprintf(stderr, "cannot lay out a root: %s\n", error.c_str());
            std::exit(1);
        }
        path = pattern;
    }
    ~TempRoot() {
        plat::RemoveRootSharedObjects();
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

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
