// The engine object: its construction, storage and the port it talks through.
#include "KestorHardware.h"

#include "EcpPort.h"
#include "prtloc32.h"

IMPLEMENT_SERIAL(KestorHardware, CObject, 0x80000001)

KestorHardware::KestorHardware() : KestorHardware(KR_NTSC, KR_INPUT_1) {}

KestorHardware::KestorHardware(int standard, int format)
    : m_encoder(KR_NTSC), m_decoder(KR_NTSC), m_mixer() {
    m_ecp = EcpPort::Get();
    // The box is not open: only the shadows follow the standard and format.
    SetVideoStandard(standard);
    SetVideoFormat(format);
    SetParallelPort(0, nullptr);
}

KestorHardware::~KestorHardware() {
    Close();
    // A claim made under "Debug RBF" leaves the box marked closed; the device goes back anyway.
    CloseLptFile();
}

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

int KestorHardware::GetParallelPortAddress(const char* deviceName) { return GetLptPortAddress(deviceName); }

int KestorHardware::GetFrameCaptureTime(int a, int b, int c, int d) { return ::GetFrameCaptureTime(a, b, c, d); }
