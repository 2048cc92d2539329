// The box engine's big transfers against the box simulator, in port accesses per second: grabbing
// and reading back a full frame, writing a full picture with alpha, and downloading an FPGA image.
#include <benchmark/benchmark.h>

#include <memory>

#include "KestorHardware.h"
#include "devices/Box.h"
#include "kavlo/HeldClock.h"
#include "plat/PortIo.h"

namespace {

// Counts what crosses the port on its way to the box.
class CountingPort : public plat::PortIo {
public:
    explicit CountingPort(std::shared_ptr<devices::Box> box) : box_(std::move(box)) {}
    uint8_t In(uint16_t offset) override {
        ++count;
        return box_->In(offset);
    }
    void Out(uint16_t offset, uint8_t value) override {
        ++count;
        box_->Out(offset, value);
    }
    long count = 0;

private:
    std::shared_ptr<devices::Box> box_;
};

// Grabs wait on the box's busy line: the held clock skips the waits.
struct Bench {
    Bench() : box(std::make_shared<devices::Box>()), port(std::make_shared<CountingPort>(box)) {
        plat::AttachPortIo(0x378, port);
        engine = std::make_unique<KestorHardware>(0, 0);
        // A box already set up: base image in, fast edge strobes, byte-wide reads.
        engine->DownloadRbf(5000);
        engine->m_open = 1;
        engine->m_portMode = 1;
        engine->ResetAndSendAll();
        engine->m_fieldPulseMask = 0x10;
    }
    ~Bench() {
        engine.reset();
        plat::AttachPortIo(0x378, nullptr);
    }
    kavlo::test::HeldClock clock;
    std::shared_ptr<devices::Box> box;
    std::shared_ptr<CountingPort> port;
    std::unique_ptr<KestorHardware> engine;
};

void Report(benchmark::State& state, long accesses) {
    state.counters["port accesses/s"] =
        benchmark::Counter(static_cast<double>(accesses), benchmark::Counter::kIsRate);
}

void BM_GrabAndReadFrame(benchmark::State& state) {
    Bench b;
    Dib picture(720, 480, 24);
    const long start = b.port->count;
    for (auto _ : state) {
        b.engine->GrabFrame(1, 0);
        b.engine->ReadBitmap(picture, 0, KR_RGB, nullptr, 2);
        benchmark::DoNotOptimize(picture.GetBits());
    }
    Report(state, b.port->count - start);
}
BENCHMARK(BM_GrabAndReadFrame)->Unit(benchmark::kMillisecond);

void BM_WritePictureWithAlpha(benchmark::State& state) {
    Bench b;
    Dib picture(720, 480, 32);
    picture.Set(0x80406020);
    const long start = b.port->count;
    for (auto _ : state)
        b.engine->WriteBitmap(picture, 0, KR_RGB, nullptr);
    Report(state, b.port->count - start);
}
BENCHMARK(BM_WritePictureWithAlpha)->Unit(benchmark::kMillisecond);

void BM_DownloadImage(benchmark::State& state) {
    Bench b;
    const long start = b.port->count;
    for (auto _ : state)
        benchmark::DoNotOptimize(b.engine->DownloadRbf(5001));
    Report(state, b.port->count - start);
    if (b.box->ImageId() != 5001)
        state.SkipWithError("the box did not take the image");
}
BENCHMARK(BM_DownloadImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
