#include "audio/CdDevice.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "shell/MessageLog.h"

namespace {

std::atomic<CdDevice*> g_device{nullptr};
// The last unexpected track type traced, so that a drive answering it on every poll is traced once.
std::atomic<DWORD> g_lastTracedType{0};

}  // namespace

CdDevice::CdDevice() : MciDevice(static_cast<UINT>(kDeviceType)) {
    CdDevice* none = nullptr;
    g_device.compare_exchange_strong(none, this);
}

CdDevice::~CdDevice() {
    if (IsOpen())
        Stop(0);
    Close();
    CdDevice* self = this;
    g_device.compare_exchange_strong(self, nullptr);
}

CdDevice* GetCdDevice() { return g_device.load(); }

CString CdDevice::GetDiscId() {
    if (!Open())
        return CString();
    CString text = GetInfo(MCI_INFO_MEDIA_IDENTITY);
    const char* start = text;
    while (*start == ' ')
        ++start;
    // The identity is read as an unsigned 64-bit number, so every identity a drive can report keeps
    // its own text; one without digits has none.
    if (*start < '0' || *start > '9')
        return CString();
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(start, &end, 10);
    CString id;
    id.Format("%llx", value);
    return id;
}

BOOL CdDevice::MediaPresent() {
    // Opened like the other questions, so that a drive nobody opened yet still reports its disc.
    if (!Open() || !GetStatus(MCI_STATUS_MEDIA_PRESENT))
        return 0;
    const DWORD type = static_cast<DWORD>(GetStatus(MCI_CDA_STATUS_TYPE_TRACK, 1));
    if (type == MCI_CDA_TRACK_AUDIO)
        return 1;
    if (type != MCI_CDA_TRACK_OTHER && g_lastTracedType.exchange(type) != type)
        LogMessage("CdDevice::MediaPresent unexpected type %d\n", static_cast<int>(type));
    return 0;
}

int CdDevice::GetTrackCount() {
    if (!Open())
        return 0;
    const DWORD_PTR count = GetStatus(MCI_STATUS_NUMBER_OF_TRACKS);
    return count > kMaxTracks ? kMaxTracks : static_cast<int>(count);
}

void CdDevice::GetTrackLengths(CArray<int, int>& lengths) {
    SetTimeFormat(MCI_FORMAT_MILLISECONDS);
    lengths.RemoveAll();
    const int count = Open() ? GetTrackCount() : 0;
    lengths.SetSize(count);
    for (int i = 0; i < count; ++i) {
        const DWORD_PTR length = GetStatus(MCI_STATUS_LENGTH, i + 1);
        lengths[i] = length > INT_MAX ? INT_MAX : static_cast<int>(length);
    }
}

int CdDevice::GetTrackStart(int track) {
    SetTimeFormat(MCI_FORMAT_MILLISECONDS);
    // A track index read from a file may be anything; without a track the status would answer
    // the drive's current position instead.
    if (track < 0 || track >= kMaxTracks)
        return 0;
    const DWORD_PTR start = GetStatus(MCI_STATUS_POSITION, track + 1);
    return start > INT_MAX ? INT_MAX : static_cast<int>(start);
}

int CdDevice::GetAuxId() {
    int found = -2;
    AUXCAPSA foundCaps{};
    const UINT count = ::auxGetNumDevs();
    for (UINT id = 0; id < count; id++) {
        AUXCAPSA caps{};
        if (::auxGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.wTechnology == AUXCAPS_CDAUDIO) {
            found = static_cast<int>(id);
            foundCaps = caps;
        }
    }
    if (found == -2)
        LogMessage("CdDevice::GetAuxId not found\n");
    else if (!(foundCaps.dwSupport & AUXCAPS_VOLUME))
        LogMessage("CdDevice::GetAuxId no volume control\n");
    return found;
}

CString CdDevice::FindCdDrive(int& index) {
    int counted = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char root[] = {letter, ':', '\\', 0};
        if (::GetDriveTypeA(root) != DRIVE_CDROM)
            continue;
        if (counted++ == index) {
            ++index;
            return CString(letter);
        }
    }
    index = -1;
    return CString();
}

CString GetVolumeSerial(const CString& root) {
    DWORD serial = 0;
    if (!::GetVolumeInformationA(root, NULL, 0, &serial, NULL, NULL, NULL, 0))
        return CString();
    CString text;
    text.Format("%x", static_cast<unsigned>(serial));
    return text;
}

CString GetVolumeLabel(const CString& root) {
    char label[MAX_PATH + 1] = "";
    if (!::GetVolumeInformationA(root, label, sizeof label, NULL, NULL, NULL, NULL, 0))
        return CString();
    return CString(label);
}
