/*
 * Routes byte reads and writes at 16-bit I/O addresses to the devices behind them, through one
 * table of slots shared by the process. An access scans the slots without a lock; the first one
 * that finds no device reads the bench under the lock, fills the slots and scans again. Attaching,
 * resetting and registering makers change the same table under that lock. Runs and strobed blocks
 * go to a device in one call when they start at its base, and otherwise fall back to single
 * accesses. Serial devices named by the bench are made here too, when asked for.
 */
#include "plat/PortIo.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <map>
#include <mutex>

#include "plat/CodePage.h"
#include "plat/IniFile.h"
#include "plat/Root.h"
#include "conio.h"

namespace plat {
namespace {

constexpr size_t kSlots = 8;

// The access path reads these without a lock; the owners below keep the devices alive.
struct Slot {
    // A slot counts as in use while io is not null. A cleared slot keeps its old base, so base
    // means nothing until io has been read.
    std::atomic<uint32_t> base{0};
    std::atomic<PortIo*> io{nullptr};
};

// The lock guards everything but the atomics, which the access path reads without it. For a filled
// slot i, slots[i].io is the bare pointer of owners[i], and fromBench[i] tells whether a reset
// drops it.
struct Router {
    std::array<Slot, kSlots> slots;
    std::mutex lock;
    std::array<std::shared_ptr<PortIo>, kSlots> owners;
    std::array<bool, kSlots> fromBench{};
    // Set once the bench has been read; it keeps an access to an empty address from reading the
    // bench again until a reset.
    std::atomic<bool> benchRead{false};
    std::map<std::string, PortIoMaker> makers;
    std::map<std::string, SerialDeviceMaker> serialMakers;
    std::map<std::string, std::shared_ptr<PortDevice>> serialDevices;  // made from the bench
    bool rootHooked = false;
};

Router& R() {
    // Made on first use, since other static constructors may need it before this file's own have
    // run, and not deleted, so that accesses during process exit still find it.
    static Router* r = new Router;
    return *r;
}

// The difference is cut to 16 bits, so an address below the base becomes a large offset and falls
// outside: for base 0x378, 0x377 gives 0xFFFF and is refused, while 0x77A gives 0x402 and is
// taken.
bool Covers(uint32_t base, uint16_t address) {
    uint32_t off = static_cast<uint16_t>(address - base);
    return off < 8 || (off >= 0x400 && off < 0x408);
}

// Caller holds the lock. The slot owning base, or kSlots.
size_t SlotOfLocked(const Router& r, uint32_t base) {
    // The owner is tested as well, because a cleared slot still carries the base of its last
    // device.
    for (size_t i = 0; i < kSlots; ++i)
        if (r.owners[i] && r.slots[i].base.load(std::memory_order_relaxed) == base)
            return i;
    return kSlots;
}

// Caller holds the lock.
void ClearSlotLocked(Router& r, size_t i) {
    // The pointer goes before the owner, so a scan that starts later does not pick up a device
    // about to be destroyed.
    r.slots[i].io.store(nullptr, std::memory_order_release);
    r.owners[i].reset();
    r.fromBench[i] = false;
}

// Caller holds the lock.
void PutLocked(Router& r, uint16_t base, std::shared_ptr<PortIo> device, bool fromBench) {
    // A base that already has a slot keeps it, so its device is replaced and one base does not
    // fill two slots.
    size_t free = SlotOfLocked(r, base);
    for (size_t i = 0; i < kSlots && free == kSlots; ++i)
        if (!r.owners[i])
            free = i;
    if (free == kSlots)
        return;  // more ports than any machine of the time had
    Slot& s = r.slots[free];
    // Taking the pointer out first hides the slot from new scans while its fields change. The
    // release store at the end pairs with the acquire in Find: whoever sees the new device also
    // sees its base.
    s.io.store(nullptr, std::memory_order_release);
    r.owners[free] = std::move(device);
    r.fromBench[free] = fromBench && r.owners[free];
    s.base.store(base, std::memory_order_relaxed);
    s.io.store(r.owners[free].get(), std::memory_order_release);
}

// Caller holds the lock. Attached devices and the registered makers stay; clearing benchRead makes
// the next miss read the bench again.
void DropBenchLocked(Router& r) {
    for (size_t i = 0; i < kSlots; ++i) {
        if (r.fromBench[i])
            ClearSlotLocked(r, i);
    }
    r.serialDevices.clear();
    r.benchRead = false;
}

// The simulators live in a library of their own; a process that did not link it loads it here
// the first time the bench asks for one of its devices.
void LoadSimulators() {
    // Call without the router's lock: the library registers its makers while dlopen runs, and
    // registering takes that lock. The load is tried once per process, even if it fails.
    static std::once_flag once;
    std::call_once(once, [] {
        const char* path = std::getenv("KAVLO_DEVICES_MODULE");
#ifdef KAVLO_DEVICES_MODULE
        // The environment goes first; the path built in serves when the variable is unset or
        // empty.
        if (!path || !*path)
            path = KAVLO_DEVICES_MODULE;
#endif
        if (path && *path)
            dlopen(path, RTLD_NOW | RTLD_GLOBAL);
    });
}

// Caller holds the lock, which may be let go and taken again on the way, so what the caller read
// from the router earlier can have changed. Gives null when no maker knows the kind.
std::shared_ptr<PortIo> MakeFromBench(Router& r, const std::string& port, const std::string& what,
                                      uint16_t base) {
    std::string kind = what;
    std::string arg;
    // Split at the first colon: "ppdev:/dev/parport1" gives the kind "ppdev" and the argument
    // "/dev/parport1".
    if (size_t colon = what.find(':'); colon != std::string::npos) {
        kind = what.substr(0, colon);
        arg = what.substr(colon + 1);
    }
    // Without an argument the port's digit picks the device: LPT1 gives '1' - '1' = 0, so
    // /dev/parport0.
    if (NamesEqual(kind, "ppdev"))
        return OpenPpdevPort(arg.empty() ? "/dev/parport" + std::to_string(port.back() - '1') : arg);
    std::string key = AnsiUpper(kind);
    auto it = r.makers.find(key);
    if (it == r.makers.end()) {
        // Let go because the library's registration needs the lock, and taken back because the
        // caller's guard will unlock it.
        r.lock.unlock();
        LoadSimulators();
        r.lock.lock();
        it = r.makers.find(key);
        if (it == r.makers.end())
            return nullptr;
    }
    // The maker runs under the lock, which is not recursive, so it must not attach, look up or
    // register ports itself.
    return it->second(port, base);
}

// Caller holds the lock.
void ReadBenchLocked(Router& r) {
    if (r.benchRead)
        return;
    r.benchRead = true;
    // The hook outlives a reset, so it is installed once. It takes the lock, so the machine root
    // must not be changed by a thread that holds it.
    if (!r.rootHooked) {
        r.rootHooked = true;
        OnRootChange([] { ResetPortIo(); });
    }
    for (const std::string& port : BenchKeys("Ports")) {
        // One digit after LPT; the COM entries of the same section are left to ResolveSerial.
        if (port.size() != 4 || !NamesEqual(port.substr(0, 3), "LPT"))
            continue;
        uint16_t base = ParallelPortAddress(port);
        if (!base)
            continue;
        // A device already attached at this base wins over what the bench names.
        if (SlotOfLocked(r, base) != kSlots)
            continue;
        std::string what = BenchSetting("Ports", port);
        if (what.empty())
            continue;
        if (auto device = MakeFromBench(r, AnsiUpper(port), what, base))
            PutLocked(r, base, std::move(device), true);
    }
}

// The serial device the bench names on a port ("COM1"), made once per root.
std::shared_ptr<PortDevice> ResolveSerial(const std::string& port) {
    // Unlike the LPT names, longer ones such as COM10 pass here.
    if (port.size() < 4 || !NamesEqual(port.substr(0, 3), "COM"))
        return nullptr;
    Router& r = R();
    std::unique_lock<std::mutex> guard(r.lock);
    if (!r.rootHooked) {
        r.rootHooked = true;
        OnRootChange([] { ResetPortIo(); });
    }
    const std::string key = AnsiUpper(port);
    if (auto it = r.serialDevices.find(key); it != r.serialDevices.end())
        return it->second;
    const std::string kind = AnsiUpper(BenchSetting("Ports", key));
    if (kind.empty())
        return nullptr;
    // The lock is dropped twice from here on, for loading the library and for making the device,
    // and after taking it again the maps are searched afresh, since another thread may have
    // changed them or made this very device.
    auto maker = r.serialMakers.find(kind);
    if (maker == r.serialMakers.end()) {
        guard.unlock();
        LoadSimulators();
        guard.lock();
        maker = r.serialMakers.find(kind);
        if (maker == r.serialMakers.end())
            return nullptr;
        if (auto it = r.serialDevices.find(key); it != r.serialDevices.end())
            return it->second;
    }
    // Copied, because the entry in the map may be replaced once the lock is gone.
    SerialDeviceMaker make = maker->second;
    guard.unlock();
    // Made without the lock: a device may look at other ports (the deck cable finds the box).
    std::shared_ptr<PortDevice> device = make(key);
    guard.lock();
    // If two threads made the device at once, emplace keeps the first and both callers get that
    // one; the other is dropped.
    auto [it, fresh] = r.serialDevices.emplace(key, device);
    return it->second;
}

// Its constructor hands ResolveSerial to the serial side during static initialisation, so no
// caller has to set it up.
struct SerialHook {
    SerialHook() { SetPortDeviceResolver(&ResolveSerial); }
};
const SerialHook serialHook;

PortIo* Find(uint16_t address, uint16_t* offset) {
    Router& r = R();
    for (Slot& s : r.slots) {
        // The acquire load has to come before base is read, or a fresh device could be matched
        // against the slot's former base.
        PortIo* io = s.io.load(std::memory_order_acquire);
        if (!io)
            continue;
        uint32_t base = s.base.load(std::memory_order_relaxed);
        if (Covers(base, address)) {
            *offset = static_cast<uint16_t>(address - base);
            return io;
        }
    }
    return nullptr;
}

// The usual access ends at the first scan. After the bench has been read, an address without a
// device costs one scan and one flag and takes no lock.
PortIo* FindOrResolve(uint16_t address, uint16_t* offset) {
    if (PortIo* io = Find(address, offset))
        return io;
    Router& r = R();
    if (r.benchRead.load(std::memory_order_acquire))
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        ReadBenchLocked(r);
    }
    // Scanned again whoever read the bench, since another thread may have done it while this one
    // waited for the lock.
    return Find(address, offset);
}

}  // namespace

void AttachPortIo(uint16_t base, std::shared_ptr<PortIo> device) {
    Router& r = R();
    std::lock_guard<std::mutex> guard(r.lock);
    // An attached device is marked as not from the bench, so a reset spares it. Removing it does
    // not bring back a bench device it replaced; that takes ResetPortIo and a new read.
    if (device) {
        PutLocked(r, base, std::move(device), false);
        return;
    }
    if (size_t i = SlotOfLocked(r, base); i != kSlots)
        ClearSlotLocked(r, i);
}

std::shared_ptr<PortIo> PortIoAt(uint16_t base) {
    Router& r = R();
    std::lock_guard<std::mutex> guard(r.lock);
    ReadBenchLocked(r);
    // Matches the base itself, not a register within its range: with a device at 0x378, asking for
    // 0x37A gives null.
    const size_t i = SlotOfLocked(r, base);
    return i == kSlots ? nullptr : r.owners[i];
}

void ResetPortIo() {
    Router& r = R();
    std::lock_guard<std::mutex> guard(r.lock);
    DropBenchLocked(r);
}

uint8_t PortIn(uint16_t address) {
    uint16_t offset = 0;
    PortIo* io = FindOrResolve(address, &offset);
    return io ? io->In(offset) : 0xFF;
}

void PortOut(uint16_t address, uint8_t value) {
    uint16_t offset = 0;
    if (PortIo* io = FindOrResolve(address, &offset))
        io->Out(offset, value);
}

namespace {

// The device a run at base reaches in one call: one whose registers hold every step's offset.
// The registers' offsets (0..7, 0x400..0x407) use no bit outside 0x407, so neither does their or.
template <class Step>
PortIo* RunDevice(uint16_t base, const Step* steps, size_t count) {
    // A step has to be 4 bytes with the offset in the first two, so that two steps fill one 64-bit
    // word. The value, flag and padding bytes land in the other half and are masked off below.
    static_assert(sizeof(Step) == 4 && offsetof(Step, offset) == 0);
    uint16_t offset = 0;
    PortIo* io = FindOrResolve(base, &offset);
    // Whole steps or'ed together, two at a time; the offsets are their first halves.
    uint64_t pairs = 0;
    size_t i = 0;
    for (; i + 1 < count; i += 2) {
        uint64_t word = 0;
        std::memcpy(&word, steps + i, sizeof word);
        pairs |= word;
    }
    // Folds the two steps of each pair into one; an odd last step is added after it.
    uint32_t all = static_cast<uint32_t>(pairs) | static_cast<uint32_t>(pairs >> 32);
    if (i < count) {
        uint32_t word = 0;
        std::memcpy(&word, steps + i, sizeof word);
        all |= word;
    }
    // The first two bytes of a step are the low half of the word on a little-endian machine and
    // the high half on a big-endian one.
    const unsigned offsets = std::endian::native == std::endian::little ? all & 0xFFFFu : all >> 16;
    // The mask test is exact, as the bits of 0x407 can form just 0..7 and 0x400..0x407. Offsets 0,
    // 2 and 0x402 or to 0x402 and pass; an 8 sets a bit outside and fails. A base that is not the
    // device's own, such as 0x37A on LPT1, has offset 2 and is refused as well.
    return io && offset == 0 && !(offsets & ~0x407u) ? io : nullptr;
}

}  // namespace

void PortOutMany(uint16_t base, const PortWrite* writes, size_t count) {
    if (count == 0)
        return;
    if (PortIo* io = RunDevice(base, writes, count)) {
        io->OutMany(writes, count);
        return;
    }
    // Each address is looked up on its own, so a run may cross devices or touch empty addresses,
    // where the writes vanish.
    for (size_t i = 0; i < count; ++i)
        PortOut(static_cast<uint16_t>(base + writes[i].offset), writes[i].value);
}

void PortAccessMany(uint16_t base, const PortAccess* steps, size_t count, uint8_t* reads) {
    if (count == 0)
        return;
    if (PortIo* io = RunDevice(base, steps, count)) {
        io->AccessMany(steps, count, reads);
        return;
    }
    // reads moves on for read steps alone, so it needs room for as many bytes as there are reads,
    // not steps.
    for (size_t i = 0; i < count; ++i) {
        const uint16_t address = static_cast<uint16_t>(base + steps[i].offset);
        if (steps[i].read)
            *reads++ = PortIn(address);
        else
            PortOut(address, steps[i].value);
    }
}

namespace {

// The steps of a strobed block go out in runs of this many bytes.
constexpr size_t kStrobedRun = 512;

// The register writes of count strobed bytes; *control is the control register's value.
size_t StrobedWrites(PortWrite* out, uint8_t* control, bool edge, const uint8_t* bytes, size_t count,
                     ptrdiff_t stride) {
    // Two writes a byte with edge, three without, so out needs room for 3 * count. From control
    // 0x0C, edge writes 0x0E for the first byte and 0x0C for the second, and an odd count leaves
    // the line changed; a pulse writes 0x0E, then 0x0C, and ends where it began.
    uint8_t s = *control;
    PortWrite* w = out;
    for (size_t i = 0; i < count; ++i, bytes += stride) {
        *w++ = {0, *bytes};
        if (edge) {
            s ^= 2;
            *w++ = {2, s};
        } else {
            *w++ = {2, static_cast<uint8_t>(s ^ 2)};
            *w++ = {2, s};
        }
    }
    *control = s;
    return static_cast<size_t>(w - out);
}

// The steps of count strobed reads: the strobe's writes, then a read of the data lines.
size_t StrobedReads(PortAccess* out, uint8_t* control, bool edge, size_t count) {
    // The read follows the strobe of its byte, the reverse of the write order, where the data has
    // to be on the lines first. The value in a read step is not used.
    uint8_t s = *control;
    PortAccess* w = out;
    for (size_t i = 0; i < count; ++i) {
        if (edge) {
            s ^= 2;
            *w++ = {2, s, false};
        } else {
            *w++ = {2, static_cast<uint8_t>(s ^ 2), false};
            *w++ = {2, s, false};
        }
        *w++ = {0, 0, true};
    }
    *control = s;
    return static_cast<size_t>(w - out);
}

}  // namespace

uint8_t PortIo::OutStrobed(uint8_t control, bool edge, const uint8_t* bytes, size_t count, ptrdiff_t stride) {
    PortWrite run[kStrobedRun * 3];
    for (size_t i = 0; i < count;) {
        const size_t n = std::min(count - i, kStrobedRun);
        // control is updated through the pointer, so the next run goes on from the level where
        // this one left the strobe line.
        OutMany(run, StrobedWrites(run, &control, edge, bytes, n, stride));
        // The count is made signed before the multiplication, as stride may be negative.
        bytes += static_cast<ptrdiff_t>(n) * stride;
        i += n;
    }
    return control;
}

uint8_t PortIo::InStrobed(uint8_t control, bool edge, uint8_t* bytes, size_t count, ptrdiff_t stride) {
    PortAccess run[kStrobedRun * 3];
    uint8_t reads[kStrobedRun];
    for (size_t i = 0; i < count;) {
        const size_t n = std::min(count - i, kStrobedRun);
        // The bytes arrive packed in reads, one for each of the n bytes, and are then spread out
        // by stride.
        AccessMany(run, StrobedReads(run, &control, edge, n), reads);
        for (size_t k = 0; k < n; ++k, bytes += stride)
            *bytes = reads[k];
        i += n;
    }
    return control;
}

uint8_t PortOutStrobed(uint16_t base, uint8_t control, bool edge, const uint8_t* bytes, size_t count,
                       ptrdiff_t stride) {
    uint16_t offset = 0;
    PortIo* io = FindOrResolve(base, &offset);
    if (io && offset == 0)
        return io->OutStrobed(control, edge, bytes, count, stride);
    // Reached without a device or with a base inside one's range. The steps are still worked out
    // in full, so the returned control value is the same as with a device.
    PortWrite run[kStrobedRun * 3];
    for (size_t i = 0; i < count;) {
        const size_t n = std::min(count - i, kStrobedRun);
        const size_t w = StrobedWrites(run, &control, edge, bytes, n, stride);
        for (size_t k = 0; k < w; ++k)
            PortOut(static_cast<uint16_t>(base + run[k].offset), run[k].value);
        bytes += static_cast<ptrdiff_t>(n) * stride;
        i += n;
    }
    return control;
}

uint8_t PortInStrobed(uint16_t base, uint8_t control, bool edge, uint8_t* bytes, size_t count, ptrdiff_t stride) {
    uint16_t offset = 0;
    PortIo* io = FindOrResolve(base, &offset);
    if (io && offset == 0)
        return io->InStrobed(control, edge, bytes, count, stride);
    PortAccess run[kStrobedRun * 3];
    for (size_t i = 0; i < count;) {
        const size_t n = std::min(count - i, kStrobedRun);
        const size_t w = StrobedReads(run, &control, edge, n);
        for (size_t k = 0; k < w; ++k) {
            const uint16_t address = static_cast<uint16_t>(base + run[k].offset);
            // With nothing behind the address, PortIn gives 0xFF, which fills the block.
            if (run[k].read) {
                *bytes = PortIn(address);
                bytes += stride;
            } else {
                PortOut(address, run[k].value);
            }
        }
        i += n;
    }
    return control;
}

void RegisterPortIoKind(std::string kind, PortIoMaker maker) {
    Router& r = R();
    std::lock_guard<std::mutex> guard(r.lock);
    // The kind is stored in upper case, as the lookups expect it, and registering a kind again
    // replaces its maker.
    r.makers[AnsiUpper(kind)] = std::move(maker);
}

void RegisterSerialDeviceKind(std::string kind, SerialDeviceMaker maker) {
    Router& r = R();
    std::lock_guard<std::mutex> guard(r.lock);
    r.serialMakers[AnsiUpper(kind)] = std::move(maker);
}

uint16_t ParallelPortAddress(std::string_view portName) {
    // ReadBenchLocked calls this with the router's lock held, so it must not take that lock.
    std::string name = AnsiUpper(portName);
    std::string given = BenchSetting("Port addresses", name);
    if (!given.empty()) {
        char* end = nullptr;
        // Base 0 lets the prefix decide: "0x378" and "888" give the same address, and a leading 0
        // means octal. Text that is no number gives 0, which means no port, and a value given by
        // the bench, even such a one, is used in place of the defaults below.
        unsigned long v = std::strtoul(given.c_str(), &end, 0);
        return v <= 0xFFFF ? static_cast<uint16_t>(v) : 0;
    }
    if (name == "LPT1")
        return 0x378;
    if (name == "LPT2")
        return 0x278;
    if (name == "LPT3")
        return 0x3BC;
    return 0;
}

}  // namespace plat

extern "C" int _inp(unsigned short port) { return plat::PortIn(port); }

extern "C" int _outp(unsigned short port, int databyte) {
    // Just the low byte reaches the port, while the caller gets back the whole value it passed.
    plat::PortOut(port, static_cast<uint8_t>(databyte));
    return databyte;
}
