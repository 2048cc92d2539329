// The FPGA images: which one each context needs, and loading it from resources or a file.
#include "KestorHardware.h"

#include <vector>

#include "EcpPort.h"
#include "KestorSettings.h"

namespace {
const char kDebugImage[] = "C:\\debug.rbf";
}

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
    // A grab that did not finish keeps its error for the caller that reads it: clearing it here
    // would let the read-back report success over whatever the memory holds.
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
    // An odd-sized file is refused by the download itself, and the stream then fails.
    int debug = 0;
    if (ReadMixerSetting("Debug RBF")) {
        const DWORD attributes = GetFileAttributesA(kDebugImage);
        debug = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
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
