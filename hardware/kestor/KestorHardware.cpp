#include "KestorHardware.h"

#include <conio.h>

#include "EcpPort.h"
#include "timeapi.h"

IMPLEMENT_SERIAL(KestorHardware, CObject, 0x80000001)

namespace {

// The library's traces go nowhere.
void KestorTrace(const char*) {}

constexpr uint8_t kNibble[16] = {4, 5, 6, 7, 12, 13, 14, 15, 0, 1, 2, 3, 8, 9, 10, 11};
constexpr int kProgressStep = 30000;

}  // namespace

KestorHardware::KestorHardware() : KestorHardware(KR_NTSC, KR_INPUT_1) {}

KestorHardware::KestorHardware(int standard, int format)
    : m_encoder(KR_NTSC), m_decoder(KR_NTSC), m_mixer() {
    m_ecp = EcpPort::Get();
    // The box is not open: only the shadows follow the standard and format.
    m_standard = standard;
    m_encoder.SetStandard(standard);
    m_decoder.SetStandard(standard);
    m_mixer.SetStandard(standard);
    m_format = format;
    m_decoder.SetFormat(format);
    m_encoder.SetFormat(format);
    m_mixer.SetFormat(format);
    SetParallelPort(0, nullptr);
}

KestorHardware::~KestorHardware() = default;

void KestorHardware::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_standard) << static_cast<DWORD>(m_format) << static_cast<WORD>(m_dataPort)
           << static_cast<DWORD>(m_portMode) << m_imagePath;
    } else {
        DWORD standard = 0, format = 0, mode = 0;
        WORD base = 0;
        ar >> standard >> format >> base >> mode >> m_imagePath;
        m_standard = static_cast<int>(standard);
        m_format = static_cast<int>(format);
        m_portMode = static_cast<int>(mode);
        SetParallelPort(base, nullptr);
    }
}

int KestorHardware::SetParallelPort(int base, const char* deviceName) {
    if (base == 0)
        base = 0x378;
    m_dataPort = static_cast<uint16_t>(base);
    m_statusPort = static_cast<uint16_t>(base + 1);
    m_controlPort = static_cast<uint16_t>(base + 2);
    m_ecrPort = static_cast<uint16_t>(base + 0x402);
    EcpPort::SetBase(static_cast<uint16_t>(base));
    if (deviceName)
        m_deviceName = deviceName;
    else
        m_deviceName = base == 0x378 ? "LPT1" : "LPT2";
    return 1;
}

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

inline void KestorHardware::OutData(int value) { _outp(m_dataPort, value & 0xFF); }
inline void KestorHardware::OutControl(int value) { _outp(m_controlPort, value & 0xFF); }
inline int KestorHardware::InStatus() { return _inp(m_statusPort); }
inline int KestorHardware::InData() { return _inp(m_dataPort); }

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
    OutControl(s0);
    if (slow)
        OutData(0);
    for (int i = 0; i < 4; ++i) {
        const int b = bytes[i];
        OutData(b);
        if (edge) {
            // Each byte is one toggle: out on odd bytes, back on even ones.
            OutControl((i & 1) ? s0 : s0 ^ 2);
            if (slow)
                OutData(b);
        } else {
            OutControl(s0 ^ 2);
            if (slow)
                OutData(b);
            OutControl(s0);
            if (slow)
                OutData(b);
        }
    }
    OutData(0);
    OutControl(s0 | 8);
    if (slow)
        OutData(0);
    m_control = s0 | 8;
}

void KestorHardware::WriteBlock(const uint8_t* bytes, int count, int stride) {
    if (EcpActive()) {
        m_ecp->WriteBlock(bytes, count, stride);
        return;
    }
    uint32_t s = m_control;
    const bool slow = m_portMode & 4, edge = m_portMode & 1;
    int countdown = kProgressStep;
    for (int i = 0; i < count; ++i, bytes += stride) {
        const int b = *bytes;
        OutData(b);
        if (edge) {
            s ^= 2;
            OutControl(s);
            if (slow)
                OutData(b);
        } else {
            OutControl(s ^ 2);
            if (slow)
                OutData(b);
            OutControl(s);
            if (slow)
                OutData(b);
        }
        if (m_progress) {
            if (countdown == 0) {
                m_progress(static_cast<double>(i) / count);
                countdown = kProgressStep;
            } else {
                --countdown;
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
    OutControl(s);
    if (slow)
        OutData(0);
    SettleDataPort();
    int last = 0;  // the filler written in the slow modes: the byte received before
    for (int i = 0; i < count; ++i, buffer += stride) {
        int byte = 0, high = 0, low = 0;
        switch (mode) {
        case 0:
            OutControl(s ^ 2);
            OutControl(s);
            byte = InData();
            break;
        case 1:
            s ^= 2;
            OutControl(s);
            byte = InData();
            break;
        case 2:
            OutControl(s ^ 2);
            OutControl(s);
            high = InStatus();
            OutControl(s ^ 2);
            OutControl(s);
            low = InStatus();
            break;
        case 3:
            OutControl(s ^ 2);
            high = InStatus();
            OutControl(s);
            low = InStatus();
            break;
        case 4:
            OutControl(s ^ 2);
            OutData(last);
            OutControl(s);
            OutData(last);
            byte = InData();
            break;
        case 5:
            s ^= 2;
            OutControl(s);
            OutData(last);
            byte = InData();
            break;
        case 6:
            OutControl(s ^ 2);
            OutData(last);
            OutControl(s);
            OutData(last);
            high = InStatus();
            OutControl(s ^ 2);
            OutData(last);
            OutControl(s);
            OutData(last);
            low = InStatus();
            break;
        default:
            OutControl(s ^ 2);
            OutData(last);
            high = InStatus();
            OutControl(s);
            OutData(last);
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
    OutControl(s);
    if (slow)
        OutData(last);
    SettleDataPort();
    m_control = s;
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
    for (int f = 0; f < fields; ++f) {
        const DWORD start = GetTickCount();
        uint32_t last = InStatus() & m_fieldPulseMask;
        for (;;) {
            const uint32_t now = InStatus() & m_fieldPulseMask;
            if (now != last) {
                last = now;
                if (now)
                    break;  // a rising edge; a falling one keeps the timer running
            } else if (GetTickCount() - start >= 200) {
                KestorTrace("FrameWait timeout\n");
                return 0;
            }
        }
    }
    return 1;
}

int KestorHardware::WaitStatusToggles(int mask) {
    DWORD t = timeGetTime();
    for (int cycle = 0; cycle < 10; ++cycle) {
        for (;;) {
            const bool low = !(InStatus() & mask);
            if (timeGetTime() - t > 67)
                return 0;
            if (low)
                break;
        }
        t = timeGetTime();
        for (;;) {
            const bool high = InStatus() & mask;
            if (timeGetTime() - t > 67)
                return 0;
            if (high)
                break;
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
