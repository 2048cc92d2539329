// Opening and closing the box: claiming the port, the checks of a fresh open, and the error texts.
#include "KestorHardware.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "EcpPort.h"
#include "FramePlanes.h"
#include "KestorSettings.h"

// Claims the parallel port, brings the box up through a series of checks and undoes it again on
// closing. Open takes the device handle and runs TryOpen, which loads the base image, looks for a
// transfer mode that works, resends the register shadows and accepts the box only after a field
// pulse and a memory round trip. Close sends its last commands while the FPGA is still configured,
// and gives the port back last. Both leave the send-all flags and shadows in a state from which
// the next open can start afresh.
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
    // TryOpen changes m_portMode through the probe, so the value is kept and put back when the
    // open fails.
    const int mode = m_portMode;
    if (TryOpen())
        return 1;
    // A second attempt is made only when ECP is not in use.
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
        // A reading of 0xFF is taken as no register to set up. Close tests for the same value to
        // decide whether there is anything to restore.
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
    // Kept because the next call overwrites m_format. The box still counts as closed there, so
    // switching the input off changes only the shadows, and ResetAndSendAll sends them further
    // down.
    const int format = m_format;
    SetVideoFormat(KR_INPUT_OFF);
    SetPortMode(5);
    // Set before the checks, because registers are written only while m_open is set. Each check
    // that fails below has to clear it again.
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
    // The outcome is stored as well as returned, since SetStreamingMode reads this setting later.
    WriteMixerSetting("Using ECP", static_cast<DWORD>(ok));
    if (!ok)
        WriteMixerSetting("Mixer out stream", 0);
    return ok;
}

// Stops at the first mode whose memory test passes. When none passes, nothing is reported here and
// the last mode tried stays set; the later checks in TryOpen decide.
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
            // From 0 this runs 1, 6, 31, 156, 13 and so on, and meets all 256 byte values before
            // it returns to 0. Each pass therefore writes every value once, and the four passes
            // use the same pattern.
            b = (5 * b + 1) & 0xFF;
        }
        WritePlane(8, out, 256, 1, 0);
        ReadPlane(8, in, 256, 1, 0);
        if (std::memcmp(out, in, sizeof(out)) != 0)
            return 0;
    }
    return 1;
}

// Counts level changes on two status lines for 100 ms and accepts 3 to 9. A line that changes once
// a field gives about 5 at 50 fields a second and 6 at 60, while a stuck or fast one falls
// outside. Bit 4 is preferred when both qualify, and on failure the old mask stays.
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
    // Makes the next send of each device write its whole register set, whatever the shadows say.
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
    m_grabPending = false;
    m_grabFailed = 0;
    m_sync = KR_LIVE;
    m_displayMode = 0;
    if (m_ecpInUse && m_ecp->IsActive())
        EcpPort::Release();
    // These commands need a configured FPGA, so they go out before ResetControl.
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
    // Neither object is ever freed, so a text handed out outlives even the destructors run at
    // exit, and adding map entries does not move existing ones.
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
