// Path mapping: ToLinuxPath of many names, existing and not, in mixed case, in a fresh root.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "plat/Paths.h"
#include "windows.h"

namespace {

// Members are initialized in the order declared, so the temporary root must stand before the
// string that copies its path. The root lives as long as the fixture, which keeps the files in
// place for the look-ups.
struct Fixture {
    bench_kit::TempRoot made;
    std::string root = made.path;
    std::vector<std::string> names;

    Fixture() {
        // 20 folders of 50 files; look-ups alternate existing and missing names in every case form.
        for (int d = 0; d < 20; ++d) {
            std::string folder = root + "/drive_c/Media/Folder" + std::to_string(d);
            std::filesystem::create_directories(folder);
            for (int f = 0; f < 50; ++f)
                std::ofstream(folder + "/Clip" + std::to_string(f) + ".avi") << "x";
        }
        for (int i = 0; i < 100000; ++i) {
            // The folder changes with every name and the clip number after every 20, so 2000 names
            // cover each pair once. For i = 1234, d is 14 and f is 61, a missing file, and 1234 %
            // 3 = 1 makes the name upper case. As 2000 % 3 is 2, the next pass gives the same pair
            // another case form.
            int d = i % 20, f = (i / 20) % 100;  // f >= 50 does not exist
            std::string name = "C:\\Media\\Folder" + std::to_string(d) + "\\Clip" + std::to_string(f) + ".avi";
            if (i % 3 == 1)
                for (char& c : name)
                    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            else if (i % 3 == 2)
                for (char& c : name)
                    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            names.push_back(name);
        }
    }
};

// Built on the first call and then shared, so the files and names are made once. The benchmarks
// call it before their loops, which keeps that work out of the timing.
Fixture& Shared() {
    static Fixture f;
    return f;
}

void BM_ToLinuxPath(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        for (const std::string& n : f.names)
            benchmark::DoNotOptimize(plat::ToLinuxPath(n));
    }
    // One iteration handles all 100000 names, so the reported rate is per path, not per pass.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.names.size()));
}
BENCHMARK(BM_ToLinuxPath)->Unit(benchmark::kMillisecond);

void BM_FullWindowsPath(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        for (const std::string& n : f.names)
            benchmark::DoNotOptimize(plat::FullWindowsPath(n));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.names.size()));
}
BENCHMARK(BM_FullWindowsPath)->Unit(benchmark::kMillisecond);

// A folder that keeps changing: each look-up follows a creation in it.
void BM_ToLinuxPathAfterCreate(benchmark::State& state) {
    Fixture& f = Shared();
    std::string folder = f.root + "/drive_c/WINDOWS/TEMP";
    int i = 0;
    for (auto _ : state) {
        // The counter has already moved on when the look-up runs, hence i - 1 there: new0.tmp is
        // written, then NEW0.TMP is asked for, so the match must ignore case.
        std::string name = "new" + std::to_string(i++) + ".tmp";
        std::ofstream(folder + "/" + name) << "x";
        benchmark::DoNotOptimize(plat::ToLinuxPath("C:\\WINDOWS\\TEMP\\NEW" + std::to_string(i - 1) + ".TMP"));
    }
}
BENCHMARK(BM_ToLinuxPathAfterCreate);

}  // namespace

BENCHMARK_MAIN();
