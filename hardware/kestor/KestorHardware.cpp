#include "KestorHardware.h"

#include <conio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "EcpPort.h"
#include "FramePlanes.h"
#include "model/DibScale.h"
#include "KestorSettings.h"
#include "prtloc32.h"
#include "timeapi.h"

IMPLEMENT_SERIAL(KestorHardware, CObject, 0x80000001)

namespace {

constexpr uint8_t kNibble[16] = {4, 5, 6, 7, 12, 13, 14, 15, 0, 1, 2, 3, 8, 9, 10, 11};
constexpr int kProgressStep = 30000;

}  // namespace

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

inline void KestorHardware::OutControlThenData(int value, bool slow, int data) {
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
    const bool slow = m_portMode & 4, edge = m_portMode & 1;
    int countdown = kProgressStep;
    for (int i = 0; i < count; ++i, bytes += stride) {
        const int b = *bytes;
        OutData(b);
        if (edge) {
            s ^= 2;
            OutControlThenData(s, slow, b);
        } else {
            OutControlThenData(s ^ 2, slow, b);
            OutControlThenData(s, slow, b);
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
    OutControlThenData(s, slow, 0);
    SettleDataPort();
    int last = 0;  // the filler written in the slow modes: the byte received before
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

// ---- port settings --------------------------------------------------------------------------------------

int KestorHardware::GetParallelPortAddress(const char* deviceName) { return GetLptPortAddress(deviceName); }

int KestorHardware::GetFrameCaptureTime(int a, int b, int c, int d) { return ::GetFrameCaptureTime(a, b, c, d); }

// ---- opening and closing --------------------------------------------------------------------------------

namespace {
const char kDebugImage[] = "C:\\debug.rbf";
}

int KestorHardware::OpenLptFile() {
    if (m_deviceName.IsEmpty()) {
        m_errorCode = KR_ERR_NO_PORT;
        return 0;
    }
    if (m_lptHandle != INVALID_HANDLE_VALUE)
        return 1;  // already ours (a claim kept from an open under "Debug RBF")
    // Held without sharing while the box is open, so that no printer driver writes to the port.
    HANDLE h = CreateFileA(m_deviceName, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        m_errorCode = KR_ERR_PORT_IN_USE;
        return 0;
    }
    m_lptHandle = h;
    return 1;
}

int KestorHardware::CloseLptFile() {
    if (m_lptHandle == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(m_lptHandle);
    m_lptHandle = INVALID_HANDLE_VALUE;
    return 1;
}

int KestorHardware::Open(int claim) {
    if (m_open) {
        m_errorCode = KR_ERR_NONE;
        return 1;
    }
    if (claim && !OpenLptFile())
        return 0;
    const int mode = m_portMode;
    if (TryOpen())
        return 1;
    if (!m_ecpInUse && TryOpen())
        return 1;
    CloseLptFile();
    m_portMode = mode;
    return 0;
}

int KestorHardware::TryOpen() {
    if (ReadMixerSetting("Debug RBF")) {
        // The debugging set-up: the box stays marked closed, so every operation comes back here.
        m_ecpInUse = ReadMixerSetting("Using ECP") ? 1 : 0;
        KestorTrace("Debug RBF: box not opened, ECP %d\n", m_ecpInUse);
        return 1;
    }
    m_open = 0;
    m_mode = KR_VIDEO_ONLY;
    m_sync = KR_LIVE;
    if (m_ecpInUse) {
        if (!InitEcp())
            return 0;
        m_control = 0;
    } else {
        m_savedEcr = ReadEcr();
        if (m_savedEcr != 0xFF) {
            WriteEcr(0x35);  // byte mode, error interrupt off, service interrupt
            m_control = 0x0C;
            OutControl(m_control);
            KestorTrace("ECR %02x %02x\n", m_savedEcr, ReadEcr());
        }
        m_control = m_initialControl;
    }
    if (!DownloadRbf(GetBaseImageId())) {
        m_errorCode = KR_ERR_NO_RBF_FILE;
        return 0;
    }
    const int format = m_format;
    SetVideoFormat(KR_INPUT_OFF);
    SetPortMode(5);
    m_open = 1;
    InitBox();
    ProbePortMode();
    if (m_portMode & 2)
        WriteMixerSetting("Mixer out stream", 4);
    ResetAndSendAll();
    if (!WaitForFieldPulse()) {
        m_format = format;
        m_errorCode = KR_ERR_NO_HARDWARE;
        m_open = 0;
        return 0;
    }
    SetVideoFormat(format);
    if (!TestMemory()) {
        m_errorCode = KR_ERR_PORT;
        m_open = 0;
        return 0;
    }
    m_errorCode = KR_ERR_NONE;
    return 1;
}

int KestorHardware::InitEcp() {
    int ok = 0;
    if (m_ecp->Detect() && DownloadRbf(5004)) {
        m_ecp->SetActive(1);
        ResetAndSendAll();
        ok = WaitStatusToggles(0x10);
        m_ecp->SetActive(0);
    }
    WriteMixerSetting("Using ECP", static_cast<DWORD>(ok));
    if (!ok)
        WriteMixerSetting("Mixer out stream", 0);
    return ok;
}

void KestorHardware::ProbePortMode() {
    // Edge strobes first, fast before slow, byte-wide before nibbles.
    static const int kOrder[] = {1, 3, 5, 7, 0, 2, 4, 6};
    for (int mode : kOrder) {
        SetPortMode(mode);
        if (TestMemory())
            return;
    }
}

int KestorHardware::TestMemory() {
    uint8_t out[256], in[256];
    int b = 0;
    for (int pass = 0; pass < 4; ++pass) {
        for (uint8_t& v : out) {
            v = static_cast<uint8_t>(b);
            b = (5 * b + 1) & 0xFF;
        }
        WritePlane(8, out, 256, 1, 0);
        ReadPlane(8, in, 256, 1, 0);
        if (std::memcmp(out, in, sizeof(out)) != 0)
            return 0;
    }
    return 1;
}

int KestorHardware::WaitForFieldPulse() {
    int status = InStatus();
    int bit7 = status & 0x80, bit4 = status & 0x10;
    int changes7 = 0, changes4 = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 100) {
        status = InStatus();
        if ((status & 0x80) != bit7) {
            bit7 = status & 0x80;
            ++changes7;
        }
        if ((status & 0x10) != bit4) {
            bit4 = status & 0x10;
            ++changes4;
        }
    }
    KestorTrace("WaitForFieldPulse: %d %d\n", changes7, changes4);
    if (changes4 > 2 && changes4 < 10) {
        m_fieldPulseMask = 0x10;
        return 1;
    }
    if (changes7 > 2 && changes7 < 10) {
        m_fieldPulseMask = 0x80;
        return 1;
    }
    return 0;
}

void KestorHardware::InitBox() {
    SendPacket(2, 0, 0x07);
    SendPacket(2, 0, 0x02);
    ResetShadows();
}

void KestorHardware::ResetShadows() {
    SendPacket(2, 0, 0x08);
    SendPacket(2, 0, 0x02);
    m_mixerSendAll = m_encoderSendAll = m_decoderSendAll = 1;
}

void KestorHardware::ResetAndSendAll() {
    InitBox();
    SendDecoder(Decoder(m_decoder), 1);
    SendEncoder(Encoder7125(m_encoder), 1);
    if (m_imageId == GetBaseImageId()) {
        LoadStill(0, 0, 0, 0);
        FramePlanes blank(720, 0);
        WriteFramePlanes(blank, 8 | 16 | 32);
    }
    SendMixer(DefaultMixer(m_mode), 1);
    if (m_sync == KR_REVIEW) {
        SendPacket(2, 0, 0x0C);
        SendPacket(2, 0, 0x02);
    }
}

int KestorHardware::Close() {
    if (!m_open)
        return 0;
    m_open = 0;
    m_alphaSet = 0;
    m_overlay = 0;
    m_grabStart = 0;
    m_grabFailed = 0;
    m_sync = KR_LIVE;
    m_displayMode = 0;
    if (m_ecpInUse && m_ecp->IsActive())
        EcpPort::Release();
    SendPacket(2, 0, 0x47);
    SetDisplayMode(0);
    ResetControl();  // the FPGA loses its configuration
    if (m_savedEcr != 0xFF) {
        WriteEcr(m_savedEcr);
        m_savedEcr = 0xFF;
    }
    m_errorCode = KR_ERR_NONE;
    m_imageId = 0;
    CloseLptFile();
    m_decoder = Decoder::GetDefaults(m_standard);
    m_encoder = Encoder7125::GetDefaults(m_standard);
    m_mixerSendAll = m_encoderSendAll = m_decoderSendAll = 1;
    return 1;
}

const char* KestorHardware::GetErrorString() const { return ErrorText(m_errorCode); }

// Texts are loaded once per code and kept, so a pointer handed out stays valid.
const char* KestorHardware::ErrorText(int code) {
    static std::mutex* lock = new std::mutex;
    static std::map<int, std::string>* texts = new std::map<int, std::string>;
    std::lock_guard<std::mutex> guard(*lock);
    auto it = texts->find(code);
    if (it != texts->end())
        return it->second.c_str();
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    char buffer[256];
    const int n = LoadStringA(AfxGetResourceHandle(), static_cast<UINT>(code), buffer, sizeof(buffer));
    std::string& text = (*texts)[code];
    text = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("Kestor error");
    return text.c_str();
}

// ---- FPGA images ----------------------------------------------------------------------------------------

int KestorHardware::GetImageFor(int context) const {
    switch (context) {
    case 2:
    case 7:
    case 12:
        return m_imageId;
    case 10:
    case 11:
        return GetSamplingImageId();
    case 14:
        return GetStreamingImageId();
    default:
        return GetBaseImageId();
    }
}

int KestorHardware::EnsureImage(int context) {
    if (!Open(1))
        return 0;
    const int grabbed = WaitGrab();
    const int id = GetImageFor(context);
    if (m_imageId != id) {
        if (!DownloadRbf(id))
            return 0;
        ResetAndSendAll();
        if (!WaitForFieldPulse()) {
            DownloadRbf(id);
            ResetAndSendAll();
        }
    }
    // A grab that did not finish keeps its error for the caller that reads it.
    if (grabbed)
        m_errorCode = KR_ERR_NONE;
    return 1;
}

int KestorHardware::DownloadRbf(int id) {
    m_imageId = id;
    if (id == GetBaseImageId() && !m_imagePath.IsEmpty())
        return DownloadRbfFile(m_imagePath);
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCE(id), "rbf");
    if (!resource)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
    if (!bytes || SizeofResource(module, resource) < static_cast<DWORD>(kImageSize))
        return 0;
    DownloadImage(bytes, kImageSize);
    m_portMode |= 1;  // a fresh configuration clocks on every edge
    return 1;
}

void KestorHardware::DownloadImage(const uint8_t* bytes, int count) {
    KestorTrace("Altera ");
    ResetControl();
    for (int i = 0; i < 20; ++i)
        OutData(0);
    // Passive serial: data bit 0 carries the bit, data bit 1 clocks it, least significant first.
    for (int i = 0; i < count; ++i) {
        const int byte = bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            const int d = (byte >> bit) & 1;
            OutData(d);
            OutData(d | 2);
            OutData(d);
        }
    }
    for (int i = 0; i < 20; ++i)
        OutData(i & 1);
    for (int i = 0; i < 10; ++i) {
        OutData(0);
        OutData(2);
    }
    OutData(0);
    KestorTrace("loaded\n");
}

// Only a file of exactly an image's size is taken: anything else cannot be a configuration and
// would leave the FPGA half configured.
int KestorHardware::DownloadRbfFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD size = GetFileSize(file, NULL);
    if (size != static_cast<DWORD>(kImageSize)) {
        KestorTrace("RBF file %s has %lu bytes\n", path, static_cast<unsigned long>(size));
        CloseHandle(file);
        return 0;
    }
    std::vector<uint8_t> bytes(size);
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes.data(), size, &read, NULL);
    CloseHandle(file);
    if (!ok || read != size)
        return 0;
    DownloadImage(bytes.data(), static_cast<int>(size));
    return 1;
}

int KestorHardware::LoadRbfFile(const char* path, int ecp) {
    const int r = DownloadRbfFile(path);
    if (ecp && m_ecp->Detect()) {
        SetEcpMode(1);
        m_ecp->SetActive(1);
    }
    if (!r)
        return 0;
    ResetAndSendAll();
    m_imageId = GetBaseImageId();
    m_open = 1;
    return r;
}

int KestorHardware::SetStreamingMode(int streamMode) {
    int debug = 0;
    if (ReadMixerSetting("Debug RBF")) {
        const DWORD attributes = GetFileAttributesA(kDebugImage);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            HANDLE file = CreateFileA(kDebugImage, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
            if (file != INVALID_HANDLE_VALUE) {
                debug = GetFileSize(file, NULL) == static_cast<DWORD>(kImageSize);
                CloseHandle(file);
            }
        }
        KestorTrace(debug ? "Debug RBF: streaming from %s\n" : "Debug RBF: no usable %s\n", kDebugImage);
    }
    const int ecpFlag = static_cast<int>(ReadMixerSetting("Using ECP"));
    int r = 0;
    if (m_ecpInUse) {
        if (debug)
            r = LoadRbfFile(kDebugImage, ecpFlag);
        else
            r = DownloadRbf(streamMode == 0 || streamMode == 4 ? 5004 : 5006);
        SetEcpMode(1);
        m_ecp->SetActive(1);
        if (r == 1)
            ResetAndSendAll();
    } else {
        r = debug ? LoadRbfFile(kDebugImage, ecpFlag) : EnsureImage(14);
    }
    if (debug) {
        SetVideoMode(KR_VIDEO_ONLY);
        SetVideoSync(KR_REVIEW);
    }
    return r;
}

// ---- video settings -------------------------------------------------------------------------------------

namespace {

// Writes the registers of a new set that differ from the shadow (or all of them) while the box is
// open; the caller then makes the new set its shadow.
void SendRegisters(KestorHardware* engine, const KestorDevice& shadow, KestorDevice& device, int& sendAll,
                   int extra) {
    sendAll = sendAll || extra;
    if (!engine->IsOpen())
        return;
    const char* name = device.GetRuntimeClass()->m_lpszClassName;
    if (sendAll)
        KestorTrace("%s ", name);
    const DWORD* next = device.GetRegisters();
    const DWORD* last = shadow.GetRegisters();
    const int first = device.GetFirstRegister();
    for (int i = 0; i < device.GetCount(); ++i) {
        if (sendAll || next[i] != last[i]) {
            if (!sendAll)
                KestorTrace("%s: %02X, %03X\n", name, first + i, static_cast<unsigned>(next[i]));
            device.WriteRegister(engine, first + i, static_cast<int>(next[i]));
        }
    }
    if (sendAll)
        KestorTrace("loaded\n");
    sendAll = 0;
}

}  // namespace

void KestorHardware::SendDecoder(const Decoder& device, int sendAll) {
    Decoder next(device);
    SendRegisters(this, m_decoder, next, m_decoderSendAll, sendAll);
    m_decoder = next;
}

void KestorHardware::SendEncoder(const Encoder7125& device, int sendAll) {
    Encoder7125 next(device);
    SendRegisters(this, m_encoder, next, m_encoderSendAll, sendAll);
    m_encoder = next;
}

void KestorHardware::SendMixer(const Corvane& device, int sendAll) {
    Corvane next(device);
    SendRegisters(this, m_mixer, next, m_mixerSendAll, sendAll);
    m_mixer.CopyFrom(next);
}

Corvane KestorHardware::DefaultMixer(int mode) const {
    Corvane mixer;
    mixer.SetStandard(m_standard);
    mixer.SetFormat(m_format);
    mixer.SetMode(mode);
    return mixer;
}

int KestorHardware::SetVideoStandard(int standard) {
    m_standard = standard;
    m_imagePath.Empty();
    m_decoder.SetStandard(standard);
    m_encoder.SetStandard(standard);
    m_mixer.SetStandard(standard);
    if (!m_open)
        return 1;
    Close();
    return Open(1);
}

int KestorHardware::SetVideoFormat(int format) {
    m_format = format;
    Decoder decoder(m_decoder);
    decoder.SetFormat(format);
    SendDecoder(decoder, 0);
    Encoder7125 encoder(m_encoder);
    encoder.SetFormat(format);
    SendEncoder(encoder, 0);
    Corvane mixer(m_mixer);
    mixer.SetFormat(format);
    SendMixer(mixer, 0);
    return 1;
}

int KestorHardware::SetVideoMode(int mode) {
    EnsureImage(4);
    m_mode = mode;
    if (m_fieldList.HasRegisterWords())
        LoadStill(0, 0, 0, 0);
    Corvane mixer(m_mixer);
    mixer.SetMode(mode);
    SendMixer(mixer, 0);
    Encoder7125 encoder(m_encoder);
    encoder.SetMode(mode);
    SendEncoder(encoder, 0);
    Decoder decoder(m_decoder);
    decoder.SetMode(mode);
    SendDecoder(decoder, 0);
    if (mode == KR_GRAPHIC_OVER_VIDEO) {
        if (!m_alphaSet)
            SetAlpha(255);
        m_overlay = 1;
    } else if (mode == KR_GRAPHIC_ONLY) {
        m_overlay = 0;
    }
    return 1;
}

int KestorHardware::SetVideoSync(int sync) {
    const int old = m_sync;
    m_sync = sync;
    if (!m_open)
        return 1;  // opening sets the sync back to live anyway
    EnsureImage(4);
    Corvane mixer(m_mixer);
    mixer.SetSync(sync);
    if (sync != KR_REVIEW && m_fieldList.GetFieldCount() > 2)
        mixer.CopyFrom(m_fieldList.GetReferenceShell());
    SendMixer(mixer, 0);
    Decoder decoder(m_decoder);
    decoder.SetSync(sync);
    SendDecoder(decoder, 0);
    Encoder7125 encoder(m_encoder);
    encoder.SetSync(sync);
    SendEncoder(encoder, 0);
    if ((old == KR_REVIEW) != (sync == KR_REVIEW)) {
        SendPacket(2, 0, 0x0C);
        SetDisplayMode(0);
        KestorTrace("Corvane: %02X, %03X\n", 0, static_cast<unsigned>(mixer.GetRegisters()[0]));
        WriteMixerRegister(0, static_cast<int>(mixer.GetRegisters()[0]));
    }
    return 1;
}

int KestorHardware::SetGraphicFade(int level) {
    EnsureImage(4);
    Corvane mixer(m_mixer);
    mixer.SetGraphicLevel(level * 128 / 1000);
    SendMixer(mixer, 0);
    return 1;
}

int KestorHardware::SetImageFade(int level) {
    EnsureImage(4);
    Corvane mixer(m_mixer);
    mixer.SetImageLevel(level * 128 / 1000);
    SendMixer(mixer, 0);
    return 1;
}

int KestorHardware::SetPosition(int x, int y) {
    const int doubling = m_fieldList.GetLineDoubling();
    if (m_fieldList.IsStill(0, doubling, x, y))
        return 1;
    EnsureImage(4);
    Corvane mixer(m_mixer);
    mixer.SetPosition(x, y, 1);
    SendMixer(mixer, 0);
    LoadStill(0, doubling, x, y);
    return 1;
}

int KestorHardware::SetEncoderBars(int on) {
    EnsureImage(4);
    Encoder7125 encoder(m_encoder);
    encoder.SetColorBars(on);
    SendEncoder(encoder, 0);
    return 1;
}

int KestorHardware::SendEncoderCommand(int subaddress, int value) {
    SendI2C(Encoder7125::kI2cAddress, subaddress, value);
    return 1;
}

int KestorHardware::SendDecoderCommand(int subaddress, int value) {
    SendI2C(Decoder::kI2cAddress, subaddress, value);
    return 1;
}

// ---- grabs and transfers --------------------------------------------------------------------------------

void KestorHardware::LoadStill(int kind, int lineDoubling, int x, int y) {
    FieldListBuilder builder(this);
    builder.SetMemoryLayout(kind);
    builder.SetLineDoubling(lineDoubling);
    builder.BuildStill(x, y);
    LoadFieldList(builder);
}

int KestorHardware::GrabFrame(int wait, int lineDoubling) { return Grab(0, wait, lineDoubling); }

int KestorHardware::GrabPicon(int wait) {
    if (m_imageId == GetSamplingImageId())
        return GrabSamplingPicon(wait);
    return Grab(1, wait, 0);
}

int KestorHardware::Grab(int kind, int wait, int lineDoubling) {
    if (!EnsureImage(4))
        return 0;
    SetVideoMode(KR_VIDEO_ONLY);
    SetOverlay(0);
    if (!m_fieldList.IsStill(kind, lineDoubling, 0, 0))
        LoadStill(kind, lineDoubling, 0, 0);
    SendMixer(DefaultMixer(KR_VIDEO_ONLY), 0);
    SendPacket(2, 0, 0x02);
    SetDisplayMode(0);
    SendPacket(2, 0, 0x02);
    m_grabStatusOk = !(InStatus() & 0x40);
    SendPacket(2, 0, kind ? 0x01 : 0x00);
    if (!(InStatus() & 0x40))
        m_grabStatusOk = 0;
    m_grabStart = GetTickCount() | 1;  // 0 means no grab pending
    if (wait)
        return WaitGrab();
    if (m_grabStatusOk)
        return 1;
    m_errorCode = KR_ERR_GRAB_PROTOCOL;
    return 0;
}

int KestorHardware::GrabSamplingPicon(int wait) {
    m_fieldList.SetMemoryLayout(2);
    m_grabStatusOk = !(InStatus() & 0x40);
    SendPacket(2, 0, 0x0B);
    if (!(InStatus() & 0x40))
        m_grabStatusOk = 0;
    m_grabStart = GetTickCount() | 1;
    if (wait)
        return WaitGrab();
    if (m_grabStatusOk)
        return 1;
    m_errorCode = KR_ERR_GRAB_PROTOCOL;
    return 0;
}

int KestorHardware::WaitGrab() {
    if (!m_grabStart)
        return 1;
    int result = KR_ERR_NONE;
    for (;;) {
        const bool busy = InStatus() & 0x40;
        if (m_grabStatusOk && !busy)
            break;
        if (GetTickCount() - m_grabStart > 200) {
            result = m_grabStatusOk ? KR_ERR_GRAB_TIMEOUT : KR_ERR_GRAB_PROTOCOL;
            break;
        }
    }
    m_errorCode = result;
    m_grabStart = 0;
    m_grabFailed = result != KR_ERR_NONE;
    if (m_imageId != GetSamplingImageId()) {
        SendPacket(2, 0, 0x02);
        SetDisplayMode(0);
    }
    return result == KR_ERR_NONE;
}

int KestorHardware::ScaleInto(Dib& destination, Dib& source, ProgressCallback progress, int mode) {
    DibScale scale(&destination, &source, mode, progress);
    return !scale.IsCancelled();
}

int KestorHardware::ReadBitmap(Dib& picture, int scale, int space, ProgressCallback progress, int resampler) {
    if (!EnsureImage(2))
        return 0;
    if (m_grabFailed)
        return 0;  // the frame never arrived: the grab's error stands
    int width = GetWidth(), height = GetHeight();
    const int kind = m_fieldList.GetMemoryLayout();
    if (kind != 0) {
        width = GetPiconWidth();
        height = GetPiconHeight();
        resampler = 0;
    }
    const int doubling = m_fieldList.GetLineDoubling();
    FramePlanes planes(width, height, kind, doubling);
    int mask = space == KR_LUMINANCE ? 8 : 8 | 16;
    if (picture.BitCount() == 32)
        mask |= 32;
    ReadFramePlanes(planes, mask);
    const KR_COLOR_SPACE colours = static_cast<KR_COLOR_SPACE>(space);
    if (scale) {
        int sourceWidth = width, x0 = 0;
        if (width == 720 && picture.Width() != 720) {
            sourceWidth = 708;  // six pixels at each side are not picture
            x0 = 6;
        }
        int sourceHeight = height;
        if (height == GetHeight() && std::abs(picture.Height()) != height)
            sourceHeight = height - 2;
        Dib source(sourceWidth, sourceHeight, 24);
        planes.ToDib(source, colours, x0);
        if (!ScaleInto(picture, source, progress, resampler)) {
            m_errorCode = KR_ERR_CANCELLED;
            return 0;
        }
    } else {
        planes.ToDib(picture, colours, 0);
    }
    if (doubling && !picture.IsEmpty()) {
        // The grabbed field's lines are even; make up the others from their neighbours.
        const int lines = std::abs(picture.Height());
        const size_t bytes = static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.BitCount() / 8);
        for (int r = 1; r < lines; r += 2) {
            const uint8_t* above = picture.PixelAddress(0, r - 1);
            const uint8_t* below = picture.PixelAddress(0, std::min(r + 1, lines - 1));
            uint8_t* line = picture.PixelAddress(0, r);
            for (size_t i = 0; i < bytes; ++i)
                line[i] = static_cast<uint8_t>((above[i] + below[i] + 1) / 2);
        }
    }
    return 1;
}

int KestorHardware::WriteBitmap(const Dib& picture, int scale, int space, ProgressCallback progress) {
    KestorTrace("Write frame buffer\n");
    m_progress = progress;
    if (!EnsureImage(4)) {
        m_progress = nullptr;
        return 0;
    }
    const int old = BeginMemoryAccess();
    const int height = GetHeight();
    FramePlanes planes(720, height);
    const KR_COLOR_SPACE colours = static_cast<KR_COLOR_SPACE>(space);
    if (scale && (picture.Width() != 720 || std::abs(picture.Height()) != height)) {
        Dib rgb;
        Dib* source = const_cast<Dib*>(&picture);
        if (picture.BitCount() != 24) {
            rgb.Create(picture.Width(), std::abs(picture.Height()), 24);
            rgb.Copy(picture);
            source = &rgb;
        }
        Dib scaled(720, height, 24);
        if (!ScaleInto(scaled, *source, progress, 2)) {
            m_errorCode = KR_ERR_CANCELLED;
            m_progress = nullptr;
            EndMemoryAccess(old);
            return 0;
        }
        planes.FromDib(scaled, colours);
    } else {
        planes.FromDib(picture, colours);
    }
    int mask = 8 | 16;
    if (picture.BitCount() == 32) {
        mask |= 32;
        m_alphaSet = 1;
        m_overlay = 1;
    } else {
        m_overlay = 0;
    }
    WriteFramePlanes(planes, mask);
    m_grabFailed = 0;  // the memory now holds this picture
    SendMixer(DefaultMixer(KR_VIDEO_ONLY), 1);
    LoadStill(0, 0, 0, 0);
    SetDisplayMode(0);
    EndMemoryAccess(old);
    m_progress = nullptr;
    return 1;
}

namespace {
void GreyRamp(Dib& picture) {
    if (RGBQUAD* colors = picture.GetColors()) {
        const int count = std::min(picture.ColorCount(), 256);
        for (int i = 0; i < count; ++i)
            colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    }
}
}  // namespace

int KestorHardware::WriteAlpha(const Dib& mask, int scale, ProgressCallback progress) {
    if (mask.BitCount() != 8) {
        m_errorCode = KR_ERR_INVALID_BITMAP;
        return 0;
    }
    m_alphaSet = 1;
    m_overlay = 1;
    m_progress = progress;
    const int height = GetHeight();
    FramePlanes planes(720, height, 0, m_fieldList.GetLineDoubling());
    if (scale && (mask.Width() != 720 || std::abs(mask.Height()) != height)) {
        Dib scaled(720, height, mask.BitCount());
        GreyRamp(scaled);
        if (!ScaleInto(scaled, const_cast<Dib&>(mask), progress, 2)) {
            m_errorCode = KR_ERR_CANCELLED;
            m_progress = nullptr;
            return 0;
        }
        planes.AlphaFromDib(scaled);
    } else {
        planes.AlphaFromDib(mask);
    }
    WriteFramePlanes(planes, 32);
    m_progress = nullptr;
    return 1;
}

int KestorHardware::SetAlpha(int level) {
    Dib mask(720, GetHeight(), 8);
    GreyRamp(mask);
    mask.Set(static_cast<DWORD>(level & 0xFF));
    WriteAlpha(mask, 0, nullptr);
    return 1;
}

void KestorHardware::LoadFieldList(const FieldListBuilder& builder) {
    KestorTrace("Load shell\n");
    const int old = BeginMemoryAccess();
    // While the old list played, the box changed its mixer registers by itself.
    m_mixerSendAll = m_fieldList.HasRegisterWords();
    m_fieldList.Assign(builder);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(builder.GetWords());
    const int count = builder.GetWordCount();
    WritePlane(8, bytes, count, 4, 1);
    WritePlane(16, bytes + 1, count, 4, 1);
    WritePlane(32, bytes + 2, count, 4, 1);
    SetDisplayMode(0);
    EndMemoryAccess(old);
}

void KestorHardware::WriteFramePlanes(const FramePlanes& planes, int mask) {
    const int old = BeginMemoryAccess();
    const int size = planes.GetPlaneSize();
    if (mask & 8)
        WritePlane(8, planes.GetLuma(), size, 1, 0);
    if (mask & 16)
        WritePlane(16, planes.GetChroma(), size, 1, 0);
    if (mask & 32)
        WritePlane(32, planes.GetAlpha(), size, 1, 0);
    SetDisplayMode(0);
    EndMemoryAccess(old);
}

void KestorHardware::ReadFramePlanes(FramePlanes& planes, int mask) {
    // A thumbnail of the sampling image is read while that image runs: it has no graphics to fade.
    const bool sampling = planes.GetLayout() == 2;
    const int old = sampling ? 0 : BeginMemoryAccess();
    const int size = planes.GetPlaneSize();
    if (mask & 8)
        ReadPlane(8, planes.GetLuma(), size, 1, 0);
    if (mask & 16)
        ReadPlane(16, planes.GetChroma(), size, 1, 0);
    if (mask & 32)
        ReadPlane(32, planes.GetAlpha(), size, 1, 0);
    if (!sampling) {
        SetDisplayMode(0);
        EndMemoryAccess(old);
    }
}

int KestorHardware::BeginMemoryAccess() {
    const int level = m_mixer.GetGraphicLevel();
    Corvane mixer(m_mixer);
    mixer.SetGraphicLevel(0);
    SendMixer(mixer, 0);
    if (level)
        FrameWait(1);
    return level;
}

void KestorHardware::EndMemoryAccess(int level) {
    if (m_mixer.GetGraphicLevel() != level)
        FrameWait(1);
    Corvane mixer(m_mixer);
    mixer.SetGraphicLevel(level);
    SendMixer(mixer, 0);
}

void KestorHardware::SetOverlay(int on) {
    m_overlay = on;
    if (on) {
        if (m_mode == KR_GRAPHIC_OVER_VIDEO)
            m_mode = KR_GRAPHIC_ONLY;
        m_alphaSet = 0;
    }
}
