/*
 * Drives the parallel port through direct port reads and writes, keeping shadows of its registers
 * so that single bits can be changed. Detect probes the hardware, SetActive switches it into or
 * out of ECP mode, and the transfer calls then use the FIFO. The line normally rests in reverse
 * direction: sending turns it forward and back again.
 */
#include "EcpPort.h"

#include <conio.h>

#include <algorithm>

#include "plat/PortIo.h"

#include "windows.h"
#include "timeapi.h"

// Offsets from this base: 1 is status, 2 control, 0x402 the ECR, and 0x400 the data FIFO or, in
// configuration mode, a configuration register.
uint16_t EcpPort::s_base = 0x378;
uint8_t EcpPort::s_ecr = 0;
uint8_t EcpPort::s_status = 0;
uint8_t EcpPort::s_control = 0;

namespace {
// These go in the top three bits of the ECR.
constexpr uint8_t kModeByte = 1, kModeEcp = 3, kModeConfig = 7;
}

EcpPort* EcpPort::Get() {
    static EcpPort port;  // lives as long as the module
    return &port;
}

EcpPort::EcpPort() {
    s_ecr = In(0x402);
    s_status = In(1);
    s_control = In(2);
}

void EcpPort::SetBase(uint16_t base) {
    s_base = base;
    s_ecr = In(0x402);
    s_status = In(1);
    s_control = In(2);
}

void EcpPort::Out(uint16_t offset, uint8_t value) { _outp(static_cast<unsigned short>(s_base + offset), value); }

uint8_t EcpPort::In(uint16_t offset) {
    return static_cast<uint8_t>(_inp(static_cast<unsigned short>(s_base + offset)));
}

int EcpPort::Detect() {
    m_capable = 0;
    SetMode(kModeConfig);
    WriteEcr();
    if ((ReadEcr() >> 5) == kModeConfig) {
        SetMode(kModeByte);
        SetBits(s_ecr, 0x1C, 0x14);  // error interrupt off, no DMA, service interrupt
        WriteEcr();
        // A port that answers 0xFF to every read passes the first test, since 0xFF >> 5 is 7, but
        // fails this one.
        if ((ReadEcr() >> 5) == kModeByte)
            m_capable = 1;
    }
    SetMode(kModeByte);
    WriteEcr();
    m_active = 0;
    return m_capable;
}

int EcpPort::CanEnterEcpMode() {
    const uint8_t saved = s_ecr;
    SetMode(kModeEcp);
    WriteEcr();
    const uint8_t back = In(0x402);
    // The probe puts back the mode it found, whatever the answer.
    s_ecr = saved;
    WriteEcr();
    return (back >> 5) == kModeEcp;
}

void EcpPort::SetActive(int on) {
    if (on) {
        SetMode(kModeConfig);
        WriteEcr();
        Out(0x400, 0x1F);
        // Clears strobe, autofeed and the direction bit before ECP mode starts, so the port begins
        // in forward direction.
        ClearBits(s_control, 0x23);
        Out(2, s_control);
        SetMode(kModeEcp);
        WriteEcr();
        m_active = 1;
    } else {
        SetMode(kModeByte);
        WriteEcr();
        m_active = 0;
    }
}

// With write 0 only the shadow changes, and the port follows at the next control write.
void EcpPort::SetDirection(int forward, int write) {
    if (forward) {
        ClearBits(s_control, 0x20);
        SetBits(s_control, 0x08, 0x08);
    } else {
        SetBits(s_control, 0x20, 0x20);
        ClearBits(s_control, 0x08);
    }
    if (write)
        Out(2, s_control);
}

void EcpPort::SendPacket(int command, int p1, int p2) {
    SetDirection(1, 1);
    Out(0x400, static_cast<uint8_t>(command));
    Out(0x400, static_cast<uint8_t>(p1));
    Out(0x400, static_cast<uint8_t>(p2));
    Out(0x400, 0);
    SetDirection(0, 1);
}

void EcpPort::WriteBlock(const uint8_t* bytes, int count, int stride) {
    SetDirection(1, 1);
    // The bytes go out in runs, in order, as they would one write at a time.
    constexpr int kRun = 2048;
    plat::PortWrite run[kRun];
    // A count of 5000 goes out as 2048, 2048 and 904. The source pointer advances by stride, so a
    // stride of 3 sends every third byte.
    for (int i = 0; i < count;) {
        const int n = std::min(kRun, count - i);
        for (int k = 0; k < n; ++k, bytes += stride)
            run[k] = {0, *bytes};
        plat::PortOutMany(s_base, run, static_cast<size_t>(n));
        i += n;
    }
    SetDirection(0, 1);
}

void EcpPort::ReadBlock(uint8_t* buffer, int count, int stride) {
    SetDirection(0, 1);
    for (int i = 0; i < count; ++i, buffer += stride)
        *buffer = In(0x400);
}

int EcpPort::IsFifoEmpty() {
    s_ecr = In(0x402);
    return s_ecr & 1;
}

void EcpPort::ReadFifoByte() { In(0x400); }

int EcpPort::Drain() {
    SetBits(s_control, 0x08, 0x08);
    Out(2, s_control);
    const DWORD start = timeGetTime();
    for (int n = 0; !IsFifoEmpty(); ++n) {
        // The unsigned difference stays right when the millisecond counter wraps round to 0.
        if (n >= kDrainLimit || timeGetTime() - start > kDrainMs)
            return 0;
        ReadFifoByte();
    }
    return 1;
}

void EcpPort::Release() {
    SetDirection(1, 1);
    Sleep(2);
}

uint8_t EcpPort::ReadStatus() { return s_status = In(1); }
