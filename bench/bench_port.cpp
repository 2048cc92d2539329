// Transfers through the port interface into the box simulator, counted in port accesses per
// second; the allocation counter shows that the port path allocates nothing per access.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "FramePlanes.h"
#include "KestorHardware.h"
#include "devices/Box.h"
#include "plat/PortIo.h"

namespace {
std::atomic<long> g_allocations{0};
}

// The counting operator new allocates with malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

struct Bench {
    Bench() : box(std::make_shared<devices::Box>()) {
        plat::AttachPortIo(0x378, box);
        box->Configure(5000);
        engine = std::make_unique<KestorHardware>(0, 0);
        engine->m_portMode = 1;  // fast edge strobes, byte-wide reads
    }
    ~Bench() {
        engine.reset();
        plat::AttachPortIo(0x378, nullptr);
    }
    std::shared_ptr<devices::Box> box;
    std::unique_ptr<KestorHardware> engine;
};

// A packet in the fast edge handshake is 12 register writes; a block byte 2.
constexpr double kPacketAccesses = 12, kByteAccesses = 2;

void BM_Block14751(benchmark::State& state) {
    Bench b;
    std::vector<uint8_t> block(14751);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 13);
    for (auto _ : state) {
        b.engine->WritePlane(8, block.data(), static_cast<int>(block.size()), 1, 0);
        benchmark::DoNotOptimize(b.box->FrameMemory(0)[100]);
    }
    // Allocations of one more transfer, outside the measuring machinery.
    const long before = g_allocations.load();
    b.engine->WritePlane(8, block.data(), static_cast<int>(block.size()), 1, 0);
    const long allocations = g_allocations.load() - before;
    const double accesses = 2 * kPacketAccesses + kByteAccesses * static_cast<double>(block.size());
    state.counters["accesses/s"] = benchmark::Counter(accesses * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_Block14751)->Unit(benchmark::kMicrosecond);

void BM_FullFramePlanes(benchmark::State& state) {
    Bench b;
    const int height = static_cast<int>(state.range(0));
    FramePlanes planes(720, height);
    Dib picture(720, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 720 * 3; ++x)
            picture.PixelAddress(0, y)[x] = static_cast<uint8_t>(x + y);
    planes.FromDib(picture, KR_RGB);
    for (auto _ : state) {
        b.engine->WritePlane(8, planes.GetLuma(), planes.GetPlaneSize(), 1, 0);
        b.engine->WritePlane(16, planes.GetChroma(), planes.GetPlaneSize(), 1, 0);
        b.engine->WritePlane(32, planes.GetAlpha(), planes.GetPlaneSize(), 1, 0);
    }
    const long before = g_allocations.load();
    b.engine->WritePlane(8, planes.GetLuma(), planes.GetPlaneSize(), 1, 0);
    const long allocations = g_allocations.load() - before;
    const double accesses = 3 * (2 * kPacketAccesses + kByteAccesses * planes.GetPlaneSize());
    state.counters["accesses/s"] = benchmark::Counter(accesses * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_FullFramePlanes)->Arg(480)->Arg(572)->Unit(benchmark::kMillisecond);

// Filling the planes from a picture, the conversion the frame transfer starts with.
void BM_FromDib(benchmark::State& state) {
    const int height = static_cast<int>(state.range(0));
    FramePlanes planes(720, height);
    Dib picture(720, height, 24);
    for (auto _ : state)
        planes.FromDib(picture, KR_RGB);
}
BENCHMARK(BM_FromDib)->Arg(480)->Arg(572)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
