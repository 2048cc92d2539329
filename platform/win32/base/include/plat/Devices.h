// The DOS devices of the bench ("LPT1", "COM1" ...). A port exists when bench.ini [Ports] names it;
// a simulator attaches itself to a port name and then answers the reads, writes and control codes
// of whoever opened the port. Without a device, reads give no bytes and writes are swallowed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class PortDevice {
public:
    virtual ~PortDevice() = default;
    // Called when a handle to the port is opened and when it is closed.
    virtual void Opened() {}
    virtual void Closed() {}
    // Each answers a Windows error code (0 for success) and the bytes moved in *done.
    virtual uint32_t Read(void* buffer, uint32_t size, uint32_t* done) {
        *done = 0;
        return 0;
    }
    virtual uint32_t Write(const void* data, uint32_t size, uint32_t* done) {
        *done = size;
        return 0;
    }
    virtual uint32_t IoControl(uint32_t code, const void* in, uint32_t inSize, void* out,
                               uint32_t outSize, uint32_t* returned) {
        *returned = 0;
        return 1;  // ERROR_INVALID_FUNCTION
    }
};

// Attaches a device to a port name (case-insensitive, "LPT1"); null detaches. Process-wide.
void AttachPortDevice(std::string port, std::shared_ptr<PortDevice> device);
// The attached device, else the one the resolver makes from the bench; null when none.
std::shared_ptr<PortDevice> PortDeviceOf(const std::string& port);
// Where the devices come from that nobody attached: the port layer makes them from the bench.
using PortDeviceResolver = std::shared_ptr<PortDevice> (*)(const std::string& port);
void SetPortDeviceResolver(PortDeviceResolver resolver);

}  // namespace plat
