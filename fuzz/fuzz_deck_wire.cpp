// The line between the deck driver and the cable, both ways. The cable's reader of requests takes
// the input as bytes from the driver; the driver's reader of replies takes it as what the cable
// answers to a run of its calls (opens, status, facilities, a seek, infrared sends, detection).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Vorapi32.h"
#include "devices/DeckCable.h"
#include "fuzz_kit.h"
#include "plat/Clock.h"
#include "plat/Devices.h"
#include "plat/Root.h"

namespace {

// A port whose far end answers every request with the next bytes of the input.
class ReplayPort : public plat::PortDevice {
public:
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0;
    uint32_t Read(void* buffer, uint32_t want, uint32_t* done) override {
        const size_t n = std::min<size_t>({want, size - at, 24});
        std::memcpy(buffer, data + at, n);
        at += n;
        *done = uint32_t(n);
        return 0;
    }
};

std::shared_ptr<devices::DeckCable> g_cable;
std::shared_ptr<ReplayPort> g_port;

void Start() {
    static const bool made = [] {
        fuzz_kit::MakeRoot();
        plat::Clock::SetVirtual(true);
        plat::Clock::HoldRealTime(true);
        devices::CableOptions options = devices::DeckCable::FromBench();
        options.boxPort = "LPT9";  // no box: the decks record their input
        g_cable = devices::DeckCable::Make(options);
        g_port = std::make_shared<ReplayPort>();
        plat::AttachPortDevice("COM1", g_port);
        return true;
    }();
    (void)made;
}

int WINAPI Cancel(int, int) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    // The cable reads the input as requests, in pieces as a port delivers them.
    for (size_t at = 0; at < size;) {
        const size_t n = std::min<size_t>(size - at, 1 + data[at] % 23);
        uint32_t done = 0;
        g_cable->Write(data + at, uint32_t(n), &done);
        uint8_t reply[512];
        g_cable->Read(reply, sizeof reply, &done);
        at += n;
    }
    // The driver reads it as replies.
    g_port->data = data;
    g_port->size = size;
    g_port->at = 0;
    vr32OpenDriver("LANC", 0, 0);
    int position = 0;
    vr32GetStatus(0, &position);
    uint32_t mask = 0;
    vr32GetFacilities(0, &mask);
    vr32GetFlags(0);
    vr32SeekTo(100, Cancel, 1);
    vr32OpenDriver("INFRARED", 1, 0);
    vr32SendCommand(20, 1);
    vr32SpecialCommand(1, 17, 0);
    vr32CableDetect(1, 1, 0, 0);
    vr32CloseDriver(0);
    vr32CloseDriver(1);
    return 0;
}
