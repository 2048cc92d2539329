#include "audio/AudioMixer.h"

#include <mmsystem.h>

#include <cstring>

#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

const DWORD kVolumeType = 0x50030001;

int g_openCount = 0;
int g_savedWords[AudioMixer::lineCount] = {};
int g_savedVolumes[AudioMixer::lineCount] = {};
BOOL g_savedValid[AudioMixer::lineCount] = {};
CString g_names[AudioMixer::lineCount] = {"CD", "Line", "Mic", "MIDI", "Wave"};
const char* const kTypeNames[AudioMixer::lineCount] = {"Compact Disc", "Aux", "Mike", "Synth", "wav"};

// Mixer device 0, open for one request.
class Device {
public:
    Device() : m_ok(::mixerOpen(&m_handle, 0, 0, 0, MIXER_OBJECTF_MIXER) == MMSYSERR_NOERROR) {}
    ~Device() {
        if (m_ok)
            ::mixerClose(m_handle);
    }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    bool Ok() const { return m_ok; }
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_handle); }

private:
    HMIXER m_handle = NULL;
    bool m_ok;
};

// The playback destination: the first whose name holds "Vol", else destination 0.
bool FindPlayback(Device& device, MIXERLINEA* destination) {
    MIXERCAPSA caps{};
    if (::mixerGetDevCapsA(0, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return false;
    for (DWORD i = 0; i < caps.cDestinations; i++) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwDestination = i;
        if (::mixerGetLineInfoA(device.Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) ==
                MMSYSERR_NOERROR &&
            std::strstr(line.szName, "Vol")) {
            *destination = line;
            return true;
        }
    }
    std::memset(destination, 0, sizeof *destination);
    destination->cbStruct = sizeof *destination;
    return ::mixerGetLineInfoA(device.Object(), destination,
                               MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) == MMSYSERR_NOERROR;
}

bool FindSourceNamed(Device& device, const MIXERLINEA& destination, const char* text, MIXERLINEA* source) {
    for (DWORD s = 0; s < destination.cConnections; s++) {
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwDestination = destination.dwDestination;
        line.dwSource = s;
        if (::mixerGetLineInfoA(device.Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) ==
                MMSYSERR_NOERROR &&
            std::strstr(line.szName, text)) {
            *source = line;
            return true;
        }
    }
    return false;
}

// The volume control of a line of the playback destination, by the line's name, then its type name.
bool FindPlaybackVolume(Device& device, int line, MIXERCONTROLA* control) {
    if (line < 0 || line >= AudioMixer::lineCount || !device.Ok())
        return false;
    MIXERLINEA destination{}, source{};
    if (!FindPlayback(device, &destination))
        return false;
    if (!FindSourceNamed(device, destination, g_names[line], &source) &&
        !FindSourceNamed(device, destination, kTypeNames[line], &source))
        return false;
    if (source.cControls == 0)
        return false;
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = source.dwLineID;
    controls.dwControlType = kVolumeType;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof *control;
    controls.pamxctrl = control;
    return ::mixerGetLineControlsA(device.Object(), &controls,
                                   MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
}

bool ReadVolume(Device& device, const MIXERCONTROLA& control, int* percent) {
    MIXERCONTROLDETAILS_UNSIGNED value{};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cbDetails = sizeof value;
    details.paDetails = &value;
    if (::mixerGetControlDetailsA(device.Object(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return false;
    const long long minimum = control.Bounds.dwMinimum, maximum = control.Bounds.dwMaximum;
    if (maximum == minimum)
        return false;
    *percent = static_cast<int>((static_cast<long long>(value.dwValue) * 100 - minimum * 100) / (maximum - minimum));
    return true;
}

bool WriteVolume(Device& device, const MIXERCONTROLA& control, int percent, BOOL leftOnly) {
    MIXERCONTROLDETAILS_UNSIGNED values[2] = {};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cbDetails = sizeof values[0];
    details.paDetails = values;
    if (::mixerGetControlDetailsA(device.Object(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return false;
    const long long minimum = control.Bounds.dwMinimum, maximum = control.Bounds.dwMaximum;
    values[0].dwValue = static_cast<DWORD>(minimum + ((maximum - minimum) * percent) / 100);
    if (leftOnly) {
        details.cChannels = 2;
        values[1].dwValue = 0;
    }
    return ::mixerSetControlDetails(device.Object(), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

void ReadSettingsNames() {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    g_names[AudioMixer::lineInput] = settings->GetAudioMixerLineIn();
    g_names[AudioMixer::lineMic] = settings->GetAudioMixerMic();
    g_names[AudioMixer::lineCd] = settings->GetAudioMixerCd();
    g_names[AudioMixer::lineWave] = settings->GetAudioMixerWave();
}

}  // namespace

AudioMixer::AudioMixer() { Open(); }

AudioMixer::~AudioMixer() { Close(); }

void AudioMixer::Open() {
    if (m_bOpen)
        return;
    m_bOpen = TRUE;
    if (g_openCount++ != 0)
        return;
    MIXERCAPSA caps{};
    if (::mixerGetDevCapsA(0, &caps, sizeof caps) == MMSYSERR_NOERROR)
        LogMessage("AudioMixer: %s, driver version 0x%0x\n", caps.szPname, static_cast<unsigned>(caps.vDriverVersion));
    for (int& word : g_savedWords)
        word = 0;
    ReadSettingsNames();
    for (int line = 0; line < lineCount; line++)
        g_savedValid[line] = GetPlaybackLineVolume(line, &g_savedVolumes[line]);
}

void AudioMixer::Close() {
    if (!m_bOpen)
        return;
    m_bOpen = FALSE;
    if (--g_openCount != 0)
        return;
    for (int line = 0; line < lineCount; line++)
        if (g_savedValid[line])
            SetPlaybackLineVolume(line, g_savedVolumes[line], FALSE, FALSE);
}

int AudioMixer::GetOpenCount() { return g_openCount; }

int AudioMixer::SetPlaybackLineVolume(int line, int percent, BOOL leftOnly, BOOL force) {
    if (line < 0 || line >= lineCount)
        return 0;
    if (g_savedWords[line] != 0 && !force)
        return 0;
    Device device;
    MIXERCONTROLA control{};
    if (!FindPlaybackVolume(device, line, &control))
        return 0;
    return WriteVolume(device, control, percent, leftOnly) ? 1 : 0;
}

int AudioMixer::GetPlaybackLineVolume(int line, int* percent) {
    if (percent)
        *percent = 50;
    Device device;
    MIXERCONTROLA control{};
    if (!percent || !FindPlaybackVolume(device, line, &control))
        return 0;
    return ReadVolume(device, control, percent) ? 1 : 0;
}

int AudioMixer::SwapSavedLineVolume(int line, int value) {
    if (line < 0 || line >= lineCount)
        return 0;
    int old = g_savedWords[line];
    g_savedWords[line] = value;
    return old;
}

CString AudioMixer::GetLineName(int line) { return line >= 0 && line < lineCount ? g_names[line] : CString("Unknown"); }

CString AudioMixer::GetLineTypeName(int line) {
    return line >= 0 && line < lineCount ? CString(kTypeNames[line]) : CString("Unknown");
}
