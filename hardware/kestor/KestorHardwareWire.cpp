// The wire protocol over the parallel port: packets, blocks, I2C, planes and the status lines.
#include "KestorHardware.h"

#include <conio.h>

#include <algorithm>

#include "plat/Clock.h"
#include "plat/PortIo.h"

#include "EcpPort.h"
#include "KestorSettings.h"
#include "timeapi.h"

namespace {

constexpr uint8_t kNibble[16] = {4, 5, 6, 7, 12, 13, 14, 15, 0, 1, 2, 3, 8, 9, 10, 11};
constexpr int kProgressStep = 30000;

// The register writes of count block bytes in one handshake style (edge or pulse strobes, slow or
// fast), with *control the control shadow. Returns the number of writes.
template <bool kEdge, bool kSlow>
size_t BlockWrites(plat::PortWrite* out, const uint8_t* bytes, int count, int stride, uint32_t* control) {
    uint32_t s = *control;
    plat::PortWrite* w = out;
    for (int i = 0; i < count; ++i, bytes += stride) {
        const uint8_t b = *bytes;
        *w++ = {0, b};
        if (kEdge) {
            s ^= 2;
            *w++ = {2, static_cast<uint8_t>(s)};
            if (kSlow)
                *w++ = {0, b};
        } else {
            *w++ = {2, static_cast<uint8_t>(s ^ 2)};
            if (kSlow)
                *w++ = {0, b};
            *w++ = {2, static_cast<uint8_t>(s)};
            if (kSlow)
                *w++ = {0, b};
        }
    }
    *control = s;
    return static_cast<size_t>(w - out);
}

// The steps of count bytes read in nibbles in one fast handshake (mode 2 pulses, 3 edges), with
// *control the control shadow: the strobes, then the status lines twice.
template <int kMode>
size_t ReadSteps(plat::PortAccess* out, int count, uint16_t status, uint32_t* control) {
    const auto write = [](uint32_t value) { return plat::PortAccess{2, static_cast<uint8_t>(value), false}; };
    const plat::PortAccess lines{status, 0, true};
    uint32_t s = *control;
    plat::PortAccess* w = out;
    for (int k = 0; k < count; ++k) {
        if (kMode == 2) {
            *w++ = write(s ^ 2);
            *w++ = write(s);
            *w++ = lines;
            *w++ = write(s ^ 2);
            *w++ = write(s);
            *w++ = lines;
        } else {
            *w++ = write(s ^ 2);
            *w++ = lines;
            *w++ = write(s);
            *w++ = lines;
        }
    }
    *control = s;
    return static_cast<size_t>(w - out);
}

}  // namespace

void KestorHardware::SetPortMode(int mode) {
    if (m_open && ((mode ^ m_portMode) & 1)) {
        // Announce the strobe change in the old style, slowly, then settle the strobe line low.
        m_portMode |= 4;
        SendPacket(2, 0, 0x0D);
        m_control &= ~2u;
        OutControl(m_control);
        m_portMode = mode;
        uint8_t dummy[8];
        ReadPlane(8, dummy, 8, 1, 0);
    } else {
        m_portMode = mode;
    }
}

void KestorHardware::OutData(int value) { _outp(m_dataPort, value & 0xFF); }
void KestorHardware::OutControl(int value) { _outp(m_controlPort, value & 0xFF); }
int KestorHardware::InStatus() { return _inp(m_statusPort); }
int KestorHardware::InData() { return _inp(m_dataPort); }

void KestorHardware::OutControlThenData(int value, bool slow, int data) {
    OutControl(value);
    if (slow)
        OutData(data);
}

bool KestorHardware::EcpActive() const { return m_ecpInUse && m_ecp && m_ecp->IsActive(); }

void KestorHardware::SendPacket(int command, int p1, int p2) {
    if (EcpActive()) {
        m_ecp->SendPacket(command, p1, p2);
        return;
    }
    const uint32_t s0 = m_control & ~8u;
    const int bytes[4] = {command & 0xFF, p1 & 0xFF, p2 & 0xFF, 0};
    const bool slow = m_portMode & 4, edge = m_portMode & 1;
    OutData(0);
    OutControlThenData(s0, slow, 0);
    for (int i = 0; i < 4; ++i) {
        const int b = bytes[i];
        OutData(b);
        if (edge) {
            // Each byte is one toggle: out on odd bytes, back on even ones.
            OutControlThenData((i & 1) ? s0 : s0 ^ 2, slow, b);
        } else {
            OutControlThenData(s0 ^ 2, slow, b);
            OutControlThenData(s0, slow, b);
        }
    }
    OutData(0);
    OutControlThenData(s0 | 8, slow, 0);
    m_control = s0 | 8;
}

void KestorHardware::WriteBlock(const uint8_t* bytes, int count, int stride) {
    if (EcpActive()) {
        m_ecp->WriteBlock(bytes, count, stride);
        return;
    }
    uint32_t s = m_control;
    const int style = m_portMode & 5;
    // The register writes go out in runs of up to kRunBytes bytes' worth (five writes at most per
    // byte); a run ends after the byte that a progress report follows, so the reports come between
    // the same writes as they would one write at a time. The countdown reaches 0 at the byte
    // `countdown` bytes on.
    constexpr int kRunBytes = 1024;
    plat::PortWrite run[kRunBytes * 5];
    int countdown = kProgressStep;
    for (int i = 0; i < count;) {
        int end = std::min(count, i + kRunBytes);
        if (m_progress)
            end = std::min(end, i + countdown + 1);
        const int n = end - i;
        size_t w = 0;
        switch (style) {
        case 0:
        case 1:
            // The fast handshakes: the port layer clocks the block out itself.
            s = (s & ~0xFFu) | plat::PortOutStrobed(m_dataPort, static_cast<uint8_t>(s), style == 1, bytes, n, stride);
            break;
        case 4:
            w = BlockWrites<false, true>(run, bytes, n, stride, &s);
            break;
        default:
            w = BlockWrites<true, true>(run, bytes, n, stride, &s);
            break;
        }
        if (w)
            plat::PortOutMany(m_dataPort, run, w);
        bytes += static_cast<ptrdiff_t>(n) * stride;
        i = end;
        if (m_progress) {
            if (countdown == n - 1) {
                countdown = kProgressStep;
                m_progress(static_cast<double>(end - 1) / count);
            } else {
                countdown -= n;
            }
        }
    }
    m_control = s;
}

void KestorHardware::ReadBlock(uint8_t* buffer, int count, int stride) {
    if (EcpActive()) {
        m_ecp->ReadBlock(buffer, count, stride);
        return;
    }
    const int mode = m_portMode & 7;
    const bool slow = mode & 4;
    SettleDataPort();
    uint32_t s = (m_control & ~1u) | 0xA0;
    OutControlThenData(s, slow, 0);
    SettleDataPort();
    int last = 0;  // the filler written in the slow modes: the byte received before
    if (!slow) {
        // Nothing written depends on what was read: the steps go out in runs, and the bytes
        // come back in the order single reads would bring them.
        ReadBlockRuns(buffer, count, stride, mode, &s);
        if (count > 0)
            last = buffer[static_cast<ptrdiff_t>(count - 1) * stride];
        count = 0;
    }
    for (int i = 0; i < count; ++i, buffer += stride) {
        int byte = 0, high = 0, low = 0;
        switch (mode & 3) {
        case 0:
            OutControlThenData(s ^ 2, slow, last);
            OutControlThenData(s, slow, last);
            byte = InData();
            break;
        case 1:
            s ^= 2;
            OutControlThenData(s, slow, last);
            byte = InData();
            break;
        case 2:
            OutControlThenData(s ^ 2, slow, last);
            OutControlThenData(s, slow, last);
            high = InStatus();
            OutControlThenData(s ^ 2, slow, last);
            OutControlThenData(s, slow, last);
            low = InStatus();
            break;
        default:
            OutControlThenData(s ^ 2, slow, last);
            high = InStatus();
            OutControlThenData(s, slow, last);
            low = InStatus();
            break;
        }
        if (mode & 2)
            byte = kNibble[(high >> 4) & 15] * 16 + kNibble[(low >> 4) & 15];
        *buffer = static_cast<uint8_t>(byte);
        last = byte & 0xFF;
    }
    SettleDataPort();
    s = (s & 0x5F) | 1;
    OutControlThenData(s, slow, last);
    SettleDataPort();
    m_control = s;
}

void KestorHardware::ReadBlockRuns(uint8_t* buffer, int count, int stride, int mode, uint32_t* control) {
    // The steps of single accesses, for up to kRunBytes bytes at a time (six steps and two reads
    // at most per byte).
    constexpr int kRunBytes = 512;
    plat::PortAccess run[kRunBytes * 6];
    uint8_t reads[kRunBytes * 2];
    const uint16_t status = static_cast<uint16_t>(m_statusPort - m_dataPort);
    uint32_t s = *control;
    if (!(mode & 2)) {
        // Byte-wide: the port layer clocks the block in itself.
        if (count > 0)
            s = (s & ~0xFFu) | plat::PortInStrobed(m_dataPort, static_cast<uint8_t>(s), mode & 1, buffer,
                                                   static_cast<size_t>(count), stride);
        *control = s;
        return;
    }
    for (int i = 0; i < count;) {
        const int n = std::min(count - i, kRunBytes);
        size_t w = 0;
        if ((mode & 3) == 2)
            w = ReadSteps<2>(run, n, status, &s);
        else
            w = ReadSteps<3>(run, n, status, &s);
        plat::PortAccessMany(m_dataPort, run, w, reads);
        for (int k = 0; k < n; ++k, buffer += stride)
            *buffer = static_cast<uint8_t>(kNibble[(reads[2 * k] >> 4) & 15] * 16 + kNibble[(reads[2 * k + 1] >> 4) & 15]);
        i += n;
    }
    *control = s;
}

void KestorHardware::SendI2C(int address, int subaddress, int value) {
    SendPacket(1, 0, 3);
    SendPacket(1, 0, 1);
    SendI2CByte(address);
    SendI2CByte(subaddress);
    SendI2CByte(value);
    SendPacket(1, 0, 1);
    SendPacket(1, 0, 3);
}

void KestorHardware::SendI2CByte(int byte) {
    for (int bit = 7; bit >= 0; --bit) {
        const int d = (byte >> bit) & 1 ? 2 : 0;
        SendPacket(1, 0, d);
        SendPacket(1, 0, d | 1);
        SendPacket(1, 0, d);
    }
    // The acknowledge clock; nobody reads the acknowledge.
    SendPacket(1, 0, 2);
    SendPacket(1, 0, 3);
    SendPacket(1, 0, 2);
}

void KestorHardware::WriteMixerRegister(int reg, int value) {
    SendPacket(4, (reg & 0x3F) | ((value >> 2) & 0xC0), value & 0xFF);
}

int KestorHardware::PlaneCode(int plane) {
    switch (plane) {
    case 16:
        return 0x10;
    case 32:
        return 0x20;
    default:
        return 0x00;
    }
}

void KestorHardware::WritePlane(int plane, const uint8_t* bytes, int count, int stride, int fieldList) {
    SendPacket(2, 0, fieldList ? 0x05 : 0x06);
    SendPacket(2, 0, PlaneCode(plane) | 0x03);
    WriteBlock(bytes, count, stride);
}

void KestorHardware::ReadPlane(int plane, uint8_t* buffer, int count, int stride, int fieldList) {
    const bool nibbles = m_portMode & 2;
    SendPacket(2, 0, fieldList ? 0x05 : 0x06);
    SendPacket(2, 0, PlaneCode(plane) | (nibbles ? 0x09 : 0x02));
    ReadBlock(buffer, count, stride);
    if (nibbles)
        SendPacket(2, 0, 0x02);
}

void KestorHardware::SetDisplayMode(int mode) {
    m_displayMode = mode;
    SendPacket(2, 0, mode == 1 ? 0x84 : mode == 2 ? 0xC4 : 0x04);
}

int KestorHardware::FrameWait(int fields) {
    if (fields <= 0)
        return 1;
    // The pulse rises once a frame and falls half a frame later.
    const DWORD frameUs = m_standard ? 40000 : 33367;
    for (int f = 0; f < fields; ++f) {
        const DWORD start = GetTickCount();
        uint32_t last = InStatus() & m_fieldPulseMask;
        DWORD lastLook = start;
        for (;;) {
            // The time before the status, as in WaitGrab: a thread that did not run while the pulse
            // rose still sees it, and only a status read after the deadline can time out.
            const DWORD tick = GetTickCount();
            const bool late = tick - start >= 200;
            const uint32_t now = InStatus() & m_fieldPulseMask;
            if (now != last) {
                last = now;
                if (now) {
                    // It rose after the look before: that look counts, so that the pulses foreseen
                    // from it come early rather than late.
                    m_lastPulse = std::min<DWORD>(tick, lastLook + 1);
                    break;  // a rising edge; a falling one keeps the timer running
                }
            } else if (late) {
                KestorTrace("FrameWait timeout\n");
                return 0;
            } else {
                // The thread sleeps between its looks: on a busy machine one that looked on end
                // used up its share of the processor and, when the pulse came, waited for the
                // other processes' turns, where a thread that sleeps gets the processor as soon
                // as it wakes. It looks once a millisecond, and sleeps until shortly before the
                // next edge the pulses seen so far foretell: the pulse's fall while it is up, its
                // rise while it is down. Where the look and the foretelling disagree, it looks on.
                // On a clock in virtual time or held (the tests') a look moves the clock on by
                // itself and costs no real time: there the looks go on end, as they always did.
                const bool realClock = plat::Clock::InRealTime();
                DWORD nap = realClock ? 1 : 0;
                if (m_lastPulse && tick - m_lastPulse < 10000) {
                    const DWORD phaseUs = (tick - m_lastPulse) * 1000 % frameUs;
                    const bool up = phaseUs < frameUs / 2;
                    const int left = static_cast<int>(((up ? frameUs / 2 : frameUs) - phaseUs) / 1000) - (realClock ? 2 : 3);
                    if ((now != 0) == up && left > static_cast<int>(nap))
                        nap = static_cast<DWORD>(left);
                }
                if (nap)
                    Sleep(nap);
            }
            lastLook = tick;
        }
    }
    return 1;
}

int KestorHardware::WaitStatusToggles(int mask) {
    DWORD t = timeGetTime();
    for (int cycle = 0; cycle < 10; ++cycle) {
        // Each half: the time first, then the line, so that a starved thread still takes a change
        // that came in time.
        for (;;) {
            const bool late = timeGetTime() - t > 67;
            if (!(InStatus() & mask))
                break;
            if (late)
                return 0;
        }
        t = timeGetTime();
        for (;;) {
            const bool late = timeGetTime() - t > 67;
            if (InStatus() & mask)
                break;
            if (late)
                return 0;
        }
    }
    return 1;
}

void KestorHardware::WriteEcr(int value) { _outp(m_ecrPort, value & 0xFF); }

int KestorHardware::ReadEcr() { return _inp(m_ecrPort); }

void KestorHardware::ResetControl() {
    for (int i = 0; i < 4; ++i)
        OutControl(m_initialControl);
    m_control = m_initialControl | 4;
    OutControl(m_control);
}

int KestorHardware::SettleDataPort() {
    int v = 0;
    for (int i = 0; i < 10; ++i)
        v = InData();
    return v;
}

int KestorHardware::GetParallelPortType() {
    if (m_ecp->CanEnterEcpMode())
        return KR_ECP;
    if (!m_open)
        return KR_NOT_OPEN;
    return (m_portMode & 2) ? KR_NIBBLE : KR_BYTE;
}
