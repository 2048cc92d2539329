// Processor port I/O as the hardware library sees it: byte reads and writes at absolute I/O
// addresses, routed to the device behind a parallel port's base. A device answers the offsets
// 0..7 and 0x400..0x407 from its base (data, status, control, ECP FIFO, ECR).
//
// Without an attached device, the bench of the machine root decides what is behind a port:
// bench.ini [Ports] LPTn=box (the box simulator, the default), LPTn=ppdev[:/dev/parportN] (a real
// port on this machine), anything else nothing (reads float high, writes vanish). The base of
// each port comes from [Port addresses] LPTn=0x378, with LPT1 0x378, LPT2 0x278 and LPT3 0x3BC
// when not given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plat/Devices.h"

namespace plat {

// One register write of a run: its distance from the port's base and the byte.
struct PortWrite {
    uint16_t offset;
    uint8_t value;
};

// One step of a run that reads as well as writes: a write of value, or a read whose byte goes to
// the run's next result.
struct PortAccess {
    uint16_t offset;
    uint8_t value;
    bool read;
};

class PortIo {
public:
    virtual ~PortIo() = default;
    // offset is the distance from the base: 0..7 or 0x400..0x407.
    virtual uint8_t In(uint16_t offset) = 0;
    virtual void Out(uint16_t offset, uint8_t value) = 0;
    // A run of writes, in order: the same as one Out for each. A device may take a run in one go.
    virtual void OutMany(const PortWrite* writes, size_t count) {
        for (size_t i = 0; i < count; ++i)
            Out(writes[i].offset, writes[i].value);
    }
    // A run of reads and writes, in order: the same as one In or Out for each, the bytes read put
    // in reads one after another.
    virtual void AccessMany(const PortAccess* steps, size_t count, uint8_t* reads) {
        for (size_t i = 0; i < count; ++i) {
            if (steps[i].read)
                *reads++ = In(steps[i].offset);
            else
                Out(steps[i].offset, steps[i].value);
        }
    }
    // A block of bytes written over the data lines, each clocked by the strobe line (bit 1 of the
    // control register, whose value before the block is control): with edge, one toggle of the
    // line per byte; without, a pulse (the line changed, then back). The same as the writes
    // data, control for each byte, one after another; a device may take the block in one go.
    // Returns the control register's value after the block.
    virtual uint8_t OutStrobed(uint8_t control, bool edge, const uint8_t* bytes, size_t count, ptrdiff_t stride);
    // A block of bytes read from the data lines, each after its strobe as OutStrobed clocks them:
    // the same as the control writes of each byte followed by a read of the data register, the
    // bytes put at bytes, stride apart. Returns the control register's value after the block.
    virtual uint8_t InStrobed(uint8_t control, bool edge, uint8_t* bytes, size_t count, ptrdiff_t stride);
};

// Puts a device behind a base (null removes it), replacing whatever was there. Attach and detach
// while nobody is using that port: accesses do not lock.
void AttachPortIo(uint16_t base, std::shared_ptr<PortIo> device);
// The device behind a base, resolving the bench when none is attached; null when nothing is there.
std::shared_ptr<PortIo> PortIoAt(uint16_t base);
// Drops the devices made from the bench so that the next access reads it again (also done when
// the machine root changes).
void ResetPortIo();

// One access. No allocation and no lock once the device behind the address is known.
uint8_t PortIn(uint16_t address);
void PortOut(uint16_t address, uint8_t value);
// Writes to base + each write's offset, in order, as one PortOut each would; a run that stays on
// one device reaches it in one call.
void PortOutMany(uint16_t base, const PortWrite* writes, size_t count);
// Reads and writes at base + each step's offset, in order, as one PortIn or PortOut each would,
// the bytes read put in reads one after another; a run that stays on one device reaches it in
// one call.
void PortAccessMany(uint16_t base, const PortAccess* steps, size_t count, uint8_t* reads);
// A strobed block written or read at base, as PortIo::OutStrobed and InStrobed take it, as the
// single accesses would be with no device there; returns the control register's value after it.
uint8_t PortOutStrobed(uint16_t base, uint8_t control, bool edge, const uint8_t* bytes, size_t count,
                       ptrdiff_t stride);
uint8_t PortInStrobed(uint16_t base, uint8_t control, bool edge, uint8_t* bytes, size_t count, ptrdiff_t stride);

// Makers of devices named by the bench ("box"). A simulator library registers itself when loaded.
using PortIoMaker = std::function<std::shared_ptr<PortIo>(const std::string& portName, uint16_t base)>;
void RegisterPortIoKind(std::string kind, PortIoMaker maker);

// Makers of the devices the bench names on serial ports: bench.ini [Ports] COMn=<kind>
// ("deckcable"). The device is made when the port is first opened or asked for, and kept until
// the machine root changes.
using SerialDeviceMaker = std::function<std::shared_ptr<PortDevice>(const std::string& portName)>;
void RegisterSerialDeviceKind(std::string kind, SerialDeviceMaker maker);

// The I/O base of a parallel port name ("LPT1") by the bench, or 0 when it has none.
uint16_t ParallelPortAddress(std::string_view portName);

// A real parallel port through the kernel's ppdev driver (device path such as "/dev/parport0").
// Null when the device cannot be opened or claimed. The ECP registers are not reachable through
// it, so the port answers as one without an ECR.
std::shared_ptr<PortIo> OpenPpdevPort(const std::string& devicePath);

}  // namespace plat
