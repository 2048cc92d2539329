#include "audio/AudioMixer.h"

#include <mmsystem.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

// List controls are read for their first items only; a longer list is not matched at all.
constexpr DWORD kMaxListItems = 8;

std::atomic<int> g_openCount{0};
std::atomic<int> g_recordLine{1};
// The lines' playback volumes saved by the first user, and the saved-volume words.
int g_savedWords[AudioMixer::lineCount] = {};
int g_savedVolumes[AudioMixer::lineCount] = {};
BOOL g_savedValid[AudioMixer::lineCount] = {};

// The lines' own names: the settings' values, read at the first open; the defaults before that.
CString g_lineNames[AudioMixer::lineCount] = {"CD", "Line", "Mic", "MIDI", "Wave"};
const char* const kTypeNames[AudioMixer::lineCount] = {"Compact Disc", "Aux", "Mike", "Synth", "wav"};

// Mixer device 0, open for one request.
class MixerDevice {
public:
    MixerDevice() { m_result = ::mixerOpen(&m_handle, 0, 0, 0, MIXER_OBJECTF_MIXER); }
    ~MixerDevice() {
        if (m_result == MMSYSERR_NOERROR)
            ::mixerClose(m_handle);
    }
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    bool IsOpen() const { return m_result == MMSYSERR_NOERROR; }
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_handle); }
    static constexpr DWORD kFlags = MIXER_OBJECTF_HMIXER;

private:
    HMIXER m_handle = nullptr;
    MMRESULT m_result = MMSYSERR_ERROR;
};

MIXERLINEA NewLine() {
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    return line;
}

bool Contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// The recording (purpose 1) or playback (purpose 0) destination: the first whose name says so,
// else destination 1 or 0.
bool FindDestination(MixerDevice& device, int purpose, MIXERLINEA* out) {
    MIXERCAPSA caps{};
    if (::mixerGetDevCapsA(0, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return false;
    const char* wanted = purpose ? "Rec" : "Vol";
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINEA line = NewLine();
        line.dwDestination = d;
        if (::mixerGetLineInfoA(device.Object(), &line, MixerDevice::kFlags | MIXER_GETLINEINFOF_DESTINATION) ==
                MMSYSERR_NOERROR &&
            Contains(line.szName, wanted)) {
            *out = line;
            return true;
        }
    }
    *out = NewLine();
    out->dwDestination = purpose ? 1 : 0;
    return ::mixerGetLineInfoA(device.Object(), out, MixerDevice::kFlags | MIXER_GETLINEINFOF_DESTINATION) ==
           MMSYSERR_NOERROR;
}

// The destination's source line whose name holds the text (case-sensitive).
bool FindSource(MixerDevice& device, const MIXERLINEA& destination, const char* text, MIXERLINEA* out) {
    for (DWORD s = 0; s < destination.cConnections; ++s) {
        MIXERLINEA line = NewLine();
        line.dwDestination = destination.dwDestination;
        line.dwSource = s;
        if (::mixerGetLineInfoA(device.Object(), &line, MixerDevice::kFlags | MIXER_GETLINEINFOF_SOURCE) ==
                MMSYSERR_NOERROR &&
            Contains(line.szName, text)) {
            *out = line;
            return true;
        }
    }
    return false;
}

// A line's source by its own name, else by its kind's name.
bool FindLineSource(MixerDevice& device, const MIXERLINEA& destination, int line, MIXERLINEA* out) {
    return FindSource(device, destination, AudioMixer::GetLineName(line), out) ||
           FindSource(device, destination, AudioMixer::GetLineTypeName(line), out);
}

bool FindControl(MixerDevice& device, const MIXERLINEA& line, DWORD type, MIXERCONTROLA* out) {
    if (line.cControls == 0)
        return false;
    MIXERLINECONTROLSA request{};
    request.cbStruct = sizeof request;
    request.dwLineID = line.dwLineID;
    request.dwControlType = type;
    request.cControls = 1;
    request.cbmxctrl = sizeof *out;
    request.pamxctrl = out;
    return ::mixerGetLineControlsA(device.Object(), &request,
                                   MixerDevice::kFlags | MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
}

MIXERCONTROLDETAILS Details(const MIXERCONTROLA& control, DWORD items, DWORD itemSize, void* data) {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = items;
    details.cbDetails = itemSize;
    details.paDetails = data;
    return details;
}

// Gives the items whose upper-cased text holds the upper-cased name the value and, when exclusive,
// every other item 0. Writes only when an item matched; false when none did or a call failed.
bool SelectListItem(MixerDevice& device, const MIXERCONTROLA& control, const char* name, BOOL value,
                    bool exclusive) {
    const DWORD items = control.cMultipleItems;
    if (items == 0 || items > kMaxListItems)
        return false;
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(items);
    MIXERCONTROLDETAILS details = Details(control, items, sizeof texts[0], texts.data());
    if (::mixerGetControlDetailsA(device.Object(), &details, MixerDevice::kFlags | MIXER_GETCONTROLDETAILSF_LISTTEXT) !=
        MMSYSERR_NOERROR)
        return false;
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> states(items);
    details = Details(control, items, sizeof states[0], states.data());
    if (::mixerGetControlDetailsA(device.Object(), &details, MixerDevice::kFlags | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return false;
    CString wanted(name);
    wanted.MakeUpper();
    bool matched = false;
    for (DWORD i = 0; i < items; ++i) {
        char text[MIXER_LONG_NAME_CHARS + 1] = {};
        std::memcpy(text, texts[i].szName, MIXER_LONG_NAME_CHARS);
        CString item(text);
        item.MakeUpper();
        if (item.Find(wanted) >= 0) {
            states[i].fValue = value ? 1 : 0;
            matched = true;
        } else if (exclusive) {
            states[i].fValue = 0;
        }
    }
    if (!matched)
        return false;
    return ::mixerSetControlDetails(device.Object(), &details, MixerDevice::kFlags | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

bool SetBoolean(MixerDevice& device, const MIXERCONTROLA& control, BOOL value) {
    MIXERCONTROLDETAILS_BOOLEAN state{};
    MIXERCONTROLDETAILS details = Details(control, 0, sizeof state, &state);
    if (::mixerGetControlDetailsA(device.Object(), &details, MixerDevice::kFlags | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return false;
    state.fValue = value ? 1 : 0;
    return ::mixerSetControlDetails(device.Object(), &details, MixerDevice::kFlags | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

// The volume control of a line of the playback destination.
bool FindPlaybackVolume(MixerDevice& device, int line, MIXERCONTROLA* control) {
    MIXERLINEA destination, source;
    if (line < 0 || line >= AudioMixer::lineCount || !device.IsOpen() || !FindDestination(device, 0, &destination) ||
        !FindLineSource(device, destination, line, &source))
        return false;
    *control = MIXERCONTROLA{};
    control->cbStruct = sizeof *control;
    return FindControl(device, source, MIXERCONTROL_CONTROLTYPE_VOLUME, control);
}

bool ReadVolume(MixerDevice& device, const MIXERCONTROLA& control, int* percent) {
    MIXERCONTROLDETAILS_UNSIGNED value{};
    MIXERCONTROLDETAILS details = Details(control, 0, sizeof value, &value);
    if (::mixerGetControlDetailsA(device.Object(), &details, MixerDevice::kFlags | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return false;
    const long long minimum = control.Bounds.dwMinimum, maximum = control.Bounds.dwMaximum;
    if (maximum == minimum)
        return false;
    *percent = static_cast<int>((static_cast<long long>(value.dwValue) * 100 - minimum * 100) / (maximum - minimum));
    return true;
}

bool WriteVolume(MixerDevice& device, const MIXERCONTROLA& control, int percent, BOOL leftOnly) {
    MIXERCONTROLDETAILS_UNSIGNED values[2] = {};
    MIXERCONTROLDETAILS details = Details(control, 0, sizeof values[0], values);
    if (::mixerGetControlDetailsA(device.Object(), &details, MixerDevice::kFlags | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
        return false;
    const long long minimum = control.Bounds.dwMinimum, maximum = control.Bounds.dwMaximum;
    values[0].dwValue = static_cast<DWORD>(minimum + ((maximum - minimum) * percent) / 100);
    if (leftOnly) {
        details.cChannels = 2;
        values[1].dwValue = 0;
    }
    return ::mixerSetControlDetails(device.Object(), &details, MixerDevice::kFlags | MIXER_SETCONTROLDETAILSF_VALUE) ==
           MMSYSERR_NOERROR;
}

void ReadLineNames() {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    g_lineNames[AudioMixer::lineLineIn] = settings->GetAudioMixerLineIn();
    g_lineNames[AudioMixer::lineMic] = settings->GetAudioMixerMic();
    g_lineNames[AudioMixer::lineCd] = settings->GetAudioMixerCd();
    g_lineNames[AudioMixer::lineWave] = settings->GetAudioMixerWave();
}

}  // namespace

AudioMixer::AudioMixer() { Open(); }

AudioMixer::~AudioMixer() { Close(); }

void AudioMixer::Open() {
    if (m_bOpen)
        return;
    m_bOpen = TRUE;
    if (g_openCount.fetch_add(1) != 0)
        return;
    MixerDevice device;
    MIXERCAPSA caps{};
    if (device.IsOpen() && ::mixerGetDevCapsA(0, &caps, sizeof caps) == MMSYSERR_NOERROR)
        LogMessage("AudioMixer: %s, driver version 0x%0x\n", caps.szPname, static_cast<unsigned>(caps.vDriverVersion));
    for (int& word : g_savedWords)
        word = 0;
    ReadLineNames();
    for (int line = 0; line < lineCount; line++)
        g_savedValid[line] = GetPlaybackLineVolume(line, &g_savedVolumes[line]);
}

void AudioMixer::Close() {
    if (!m_bOpen)
        return;
    m_bOpen = FALSE;
    if (g_openCount.fetch_sub(1) != 1)
        return;
    for (int line = 0; line < lineCount; line++)
        if (g_savedValid[line])
            SetPlaybackLineVolume(line, g_savedVolumes[line], FALSE, FALSE);
}

int AudioMixer::SetPlaybackLineVolume(int line, int percent, BOOL leftOnly, BOOL force) {
    if (line < 0 || line >= lineCount || (g_savedWords[line] != 0 && !force))
        return 0;
    MixerDevice device;
    MIXERCONTROLA control;
    if (!FindPlaybackVolume(device, line, &control))
        return 0;
    return WriteVolume(device, control, percent, leftOnly) ? 1 : 0;
}

int AudioMixer::GetPlaybackLineVolume(int line, int* percent) {
    if (!percent)
        return 0;
    *percent = 50;
    MixerDevice device;
    MIXERCONTROLA control;
    if (!FindPlaybackVolume(device, line, &control))
        return 0;
    return ReadVolume(device, control, percent) ? 1 : 0;
}

int AudioMixer::SwapSavedLineVolume(int line, int value) {
    if (line < 0 || line >= lineCount)
        return 0;
    const int old = g_savedWords[line];
    g_savedWords[line] = value;
    return old;
}

int AudioMixer::GetOpenCount() { return g_openCount.load(); }

int AudioMixer::GetCurrentRecordLine() { return g_recordLine.load(); }

CString AudioMixer::GetLineName(int line) {
    return line >= 0 && line < lineCount ? g_lineNames[line] : CString("Unknown");
}

CString AudioMixer::GetLineTypeName(int line) {
    return line >= 0 && line < lineCount ? CString(kTypeNames[line]) : CString("Unknown");
}

BOOL AudioMixer::SelectRecordLine(int line, BOOL select) {
    g_recordLine = line;
    MixerDevice device;
    MIXERLINEA recording;
    if (!device.IsOpen() || !FindDestination(device, 1, &recording))
        return FALSE;
    MIXERCONTROLA list{};
    list.cbStruct = sizeof list;
    // A multiplexer records one line at a time; a mixer list several; without either each line
    // has a record switch of its own.
    if (FindControl(device, recording, MIXERCONTROL_CONTROLTYPE_MUX, &list))
        return SelectListItem(device, list, GetLineName(line), select, true) ||
               SelectListItem(device, list, GetLineTypeName(line), select, true);
    if (FindControl(device, recording, MIXERCONTROL_CONTROLTYPE_MIXER, &list))
        return SelectListItem(device, list, GetLineName(line), select, false) ||
               SelectListItem(device, list, GetLineTypeName(line), select, false);
    MIXERLINEA source;
    MIXERCONTROLA mute{};
    mute.cbStruct = sizeof mute;
    if (!FindLineSource(device, recording, line, &source) ||
        !FindControl(device, source, MIXERCONTROL_CONTROLTYPE_MUTE, &mute))
        return FALSE;
    return SetBoolean(device, mute, !select);
}
