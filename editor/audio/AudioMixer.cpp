/*
 * Drives the sound card's mixer for the whole process: picks record lines, sets and reads volumes,
 * and routes the camcorder input. AudioMixer objects share one locked State; the first to open
 * reads the line names, probes the line input, takes a snapshot and prepares the card, and the
 * last to close puts the snapshot back. An operation typically opens a MixerDevice, takes its
 * recording or playback destination, finds the source line by name and then a control on it. A
 * missing line or control yields FALSE, and preparing and restoring go on past it.
 */
#include "audio/AudioMixer.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "audio/MainRecordingMixerLine.h"
#include "audio/MainVolumeMixerLine.h"
#include "audio/MixerDevice.h"
#include "audio/SrcMixerLine.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {

// The process's mixer state. Operations call each other, so the lock is recursive.
struct State {
    std::recursive_mutex lock;
    // Counts open AudioMixer objects, not calls to Open; the snapshot is taken on the way from 0
    // to 1 and restored on the way from 1 to 0.
    int openCount = 0;
    // One word per line, exchanged by SwapSavedLineVolume; while it is not 0,
    // SetPlaybackLineVolume leaves that line alone unless forced.
    int savedWords[AudioMixer::lineCount] = {};
    // TRUE when writing the line input's record volume also moved its playback volume, as found by
    // ProbeLinkedInputVolume.
    BOOL linkedInput = FALSE;
    // The line last passed to SelectRecordLine, whose peak GetRecordPeak reads.
    int recordLine = 1;
    // The last smoothed peak, from 0.0 up, which GetRecordPeak lets fall gradually.
    double previousPeak = 0.0;
    int recordingMode = 1;
    int savedMainVolume = 50;
    // The snapshot of the first open.
    int playbackVolumes[AudioMixer::lineCount] = {};
    BOOL monitor = FALSE;
    int mainVolume = 50;
    BOOL playbackEnabled[AudioMixer::lineCount] = {};
    // This and recordSelected are indexed by position in kRecordLines, not by line number.
    int recordVolumes[3] = {};
    BOOL recordSelected[3] = {};
    // The lines' own names: the settings' values, read at the first open; the defaults before.
    CString lineNames[AudioMixer::lineCount] = {"CD", "Line", "Mic", "MIDI", "Wave"};
};

// The state is allocated once and never deleted, so an AudioMixer destroyed late in the program's
// exit can still take the lock.
State& TheState() {
    static State* state = new State;
    return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// A value of the state, read under its lock.
template <class F>
auto Read(F read) {
    State& s = TheState();
    Guard guard(s.lock);
    return read(s);
}

// Indexed by line number, in the same order as State::lineNames; the fallback when a card does not
// know a line by its own name.
const char* const kTypeNames[AudioMixer::lineCount] = {"Compact Disc", "Aux", "Mike", "Synth", "wav"};

// Guards the arrays of lineCount entries; callers may pass any number.
bool ValidLine(int line) { return line >= 0 && line < AudioMixer::lineCount; }

// The line's source in a destination: by its own name, then by its kind's name.
std::unique_ptr<SrcMixerLine> FindSource(DestMixerLine& destination, int line) {
    if (!ValidLine(line) || !destination.IsFound())
        return nullptr;
    auto source = std::make_unique<SrcMixerLine>(destination, AudioMixer::GetLineName(line));
    if (!source->IsFound())
        source->FindByName(AudioMixer::GetLineTypeName(line));
    // The move is needed: the conditional would otherwise have to copy the unique_ptr, which
    // cannot be copied.
    return source->IsFound() ? std::move(source) : nullptr;
}

// A line's volume control in percent; 50 when the line or its control is missing.
BOOL ReadVolume(MixerLine* line, int* percent) {
    if (!percent)
        return FALSE;
    *percent = 50;
    MixerControl volume;
    // The tests run left to right, so a null line, as FindSource gives for a missing source, is
    // never dereferenced.
    return line && line->IsFound() && line->FindVolumeControl(&volume) && volume.GetVolume(percent);
}

// Accepts a null line like ReadVolume, so FindSource's result can be passed straight in; nothing
// is written and FALSE comes back when the line or its volume control is missing.
BOOL WriteVolume(MixerLine* line, int percent, BOOL leftOnly) {
    MixerControl volume;
    return line && line->IsFound() && line->FindVolumeControl(&volume) && volume.SetVolume(percent, leftOnly);
}

// The switch named on the microphone line of the playback destination (found by its name only).
BOOL MicrophoneSwitch(const char* name, BOOL set, BOOL* value) {
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    if (!playback.IsFound())
        return FALSE;
    SrcMixerLine mic(playback, AudioMixer::GetLineName(AudioMixer::lineMic));
    MixerControl control;
    if (!mic.IsFound() || !mic.FindControlByName(name, &control))
        return FALSE;
    // value is the input when set is TRUE and the output otherwise; on the earlier returns it is
    // left untouched, so a reading caller must initialise it.
    return set ? control.SetBoolean(*value) : control.GetBoolean(value);
}

// A list item's state for the line: by its name, then, when no item has it, by its kind's name.
BOOL LineItemState(MixerControl& list, int line) {
    CString name = AudioMixer::GetLineName(line);
    // Asking HasItem first keeps "not selected" apart from "no such item", which a bare FALSE from
    // the state could not do.
    return list.GetItemState(list.HasItem(name) ? name : AudioMixer::GetLineTypeName(line));
}

// The camcorder input of the settings: 1 the line input, 2 the microphone.
int CamcorderInput() {
    Settings* settings = GetSettings();
    // Any setting other than 2, and missing settings too, means the line input.
    return settings && settings->GetCamcorderAudioIn() == 2 ? AudioMixer::lineMic : AudioMixer::lineLineIn;
}

// The MIDI line is not read from the settings and keeps its default name; without settings all
// five defaults stay.
void ReadLineNames(State& s) {
    Settings* settings = GetSettings();
    if (!settings)
        return;
    s.lineNames[AudioMixer::lineLineIn] = settings->GetAudioMixerLineIn();
    s.lineNames[AudioMixer::lineMic] = settings->GetAudioMixerMic();
    s.lineNames[AudioMixer::lineCd] = settings->GetAudioMixerCd();
    s.lineNames[AudioMixer::lineWave] = settings->GetAudioMixerWave();
}

// The record lines of the snapshot, in the order they are saved.
constexpr int kRecordLines[3] = {AudioMixer::lineMic, AudioMixer::lineCd, AudioMixer::lineLineIn};

}  // namespace

// An object holds the mixer for its lifetime; an explicit Close before the destructor is harmless
// because m_bOpen makes the second one return at once.
AudioMixer::AudioMixer() { Open(); }

AudioMixer::~AudioMixer() { Close(); }

void AudioMixer::Open() {
    State& s = TheState();
    Guard guard(s.lock);
    // A repeated Open on the same object must not raise the count, or its single Close would never
    // bring it back to 0.
    if (m_bOpen)
        return;
    m_bOpen = TRUE;
    if (s.openCount++ != 0)
        return;
    {
        MixerDevice device;
        if (device.IsOpen())
            LogMessage("AudioMixer: %s, driver version 0x%0x\n", static_cast<LPCTSTR>(device.GetName()),
                       static_cast<unsigned>(device.GetCaps().vDriverVersion));
    }
    // Cleared before the steps below, whose unforced volume writes would be refused for a line
    // with a word left from an earlier session.
    for (int& word : s.savedWords)
        word = 0;
    // Names come first because the searches for source lines in the following steps use them.
    ReadLineNames(s);
    // The probe moves the faders and puts them back, so it runs before the snapshot;
    // RestoreSnapshot later depends on its result.
    ProbeLinkedInputVolume();
    // Must precede Prepare, which changes the volumes and switches recorded here.
    TakeSnapshot();
    Prepare();
}

void AudioMixer::Close() {
    State& s = TheState();
    Guard guard(s.lock);
    if (!m_bOpen)
        return;
    m_bOpen = FALSE;
    if (--s.openCount != 0)
        return;
    RestoreSnapshot();
}

void AudioMixer::TakeSnapshot() {
    State& s = TheState();
    // A line that cannot be read is recorded as 50, ReadVolume's default.
    for (int line = 0; line < lineCount; ++line)
        GetPlaybackLineVolume(line, &s.playbackVolumes[line]);
    // GetMonitor leaves the value alone when the card has no such switch, so a value from an
    // earlier session is cleared first.
    s.monitor = FALSE;
    GetMonitor(&s.monitor);
    GetMainVolume(&s.mainVolume);
    for (int line = 0; line < lineCount; ++line)
        s.playbackEnabled[line] = IsPlaybackLineEnabled(line);
    for (int i = 0; i < 3; ++i)
        GetRecordLineVolume(kRecordLines[i], &s.recordVolumes[i]);
    for (int i = 0; i < 3; ++i)
        s.recordSelected[i] = IsRecordLineSelected(kRecordLines[i]);
}

void AudioMixer::Prepare() {
    Settings* settings = GetSettings();
    // Without settings the wave line plays at 20 percent.
    SetPlaybackLineVolume(lineWave, settings ? settings->GetWaveAudioVolume() : 20, FALSE, FALSE);
    SetPlaybackLineEnabled(lineMic, FALSE);
    SetPlaybackLineVolume(lineMic, 0, FALSE, FALSE);
    SetMainRecordVolume(85);
    // The monitor switch goes on only when the microphone is the camcorder input.
    SetMonitor(CamcorderInput() == lineMic);
}

void AudioMixer::RestoreSnapshot() {
    State& s = TheState();
    // Unforced, so a line whose saved word is still set keeps its present volume.
    for (int line = 0; line < lineCount; ++line)
        SetPlaybackLineVolume(line, s.playbackVolumes[line], FALSE, FALSE);
    SetMonitor(s.monitor);
    SetMainVolume(s.mainVolume);
    for (int line : {lineWave, lineCd, lineLineIn, lineMic, lineMidi})
        SetPlaybackLineEnabled(line, s.playbackEnabled[line]);
    // On a card whose line input has one fader for both, its record volume went back with the
    // playback volume.
    if (!s.linkedInput)
        for (int i = 0; i < 3; ++i)
            SetRecordLineVolume(kRecordLines[i], s.recordVolumes[i]);
    // The inner loop finds the line's place in the snapshot: lineCd is at 1, lineLineIn at 2 and
    // lineMic at 0. Volumes are written before any line is selected.
    for (int line : {lineCd, lineLineIn, lineMic})
        for (int i = 0; i < 3; ++i)
            if (kRecordLines[i] == line)
                SelectRecordLine(line, s.recordSelected[i]);
}

// Finds out whether the line input's record and playback volumes are one fader: playback is set to
// 0, record to 100, and playback read again. Separate faders still read 0; a shared one reads
// something else. Both volumes are then written back. Without a playback volume to read, it
// returns FALSE and leaves linkedInput as it was.
BOOL AudioMixer::ProbeLinkedInputVolume() {
    State& s = TheState();
    Guard guard(s.lock);
    int playback = 50, record = 50, after = 0;
    if (!GetPlaybackLineVolume(lineLineIn, &playback))
        return FALSE;
    GetRecordLineVolume(lineLineIn, &record);
    SetPlaybackLineVolume(lineLineIn, 0, FALSE, FALSE);
    SetRecordLineVolume(lineLineIn, 100);
    GetPlaybackLineVolume(lineLineIn, &after);
    s.linkedInput = after != 0;
    SetPlaybackLineVolume(lineLineIn, playback, FALSE, FALSE);
    SetRecordLineVolume(lineLineIn, record);
    return TRUE;
}

BOOL AudioMixer::IsLinkedInput() { return Read([](State& s) { return s.linkedInput; }); }

int AudioMixer::GetOpenCount() { return Read([](State& s) { return s.openCount; }); }

int AudioMixer::GetCurrentRecordLine() { return Read([](State& s) { return s.recordLine; }); }

int AudioMixer::GetRecordingMode() { return Read([](State& s) { return s.recordingMode; }); }

CString AudioMixer::GetLineName(int line) {
    State& s = TheState();
    Guard guard(s.lock);
    return ValidLine(line) ? s.lineNames[line] : CString("Unknown");
}

CString AudioMixer::GetLineTypeName(int line) {
    return ValidLine(line) ? CString(kTypeNames[line]) : CString("Unknown");
}

// ---- recording -----------------------------------------------------------------------------------

BOOL AudioMixer::SelectRecordLine(int line, BOOL select) {
    State& s = TheState();
    Guard guard(s.lock);
    // Remembered before anything can fail, and also when the line is being deselected, so
    // GetRecordPeak follows the last request rather than the last success.
    s.recordLine = line;
    MixerDevice device;
    MainRecordingMixerLine recording(device);
    if (!recording.IsFound() || !ValidLine(line))
        return FALSE;
    MixerControl list;
    // A multiplexer records one line at a time; a mixer list several; without either each line
    // has a record switch of its own.
    if (recording.FindMuxControl(&list))
        return list.ExclusiveSelect(GetLineName(line), select) || list.ExclusiveSelect(GetLineTypeName(line), select);
    if (recording.FindMixerControl(&list))
        return list.Select(GetLineName(line), select, FALSE) || list.Select(GetLineTypeName(line), select, FALSE);
    std::unique_ptr<SrcMixerLine> source = FindSource(recording, line);
    MixerControl mute;
    if (!source || !source->FindMuteControl(&mute))
        return FALSE;
    // The switch is a mute, so selecting the line means writing FALSE.
    return mute.SetBoolean(!select);
}

BOOL AudioMixer::IsRecordLineSelected(int line) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainRecordingMixerLine recording(device);
    if (!recording.IsFound() || !ValidLine(line))
        return FALSE;
    MixerControl list;
    // Both kinds of list are read the same way, by item; only selecting has to tell them apart.
    if (recording.FindMuxControl(&list) || recording.FindMixerControl(&list))
        return LineItemState(list, line);
    std::unique_ptr<SrcMixerLine> source = FindSource(recording, line);
    MixerControl mute;
    if (!source || !source->FindMuteControl(&mute))
        return FALSE;
    BOOL muted = TRUE;
    // A mute that cannot be read counts as not selected.
    return mute.GetBoolean(&muted) && !muted;
}

BOOL AudioMixer::SetRecordLineVolume(int line, int percent) {
    State& s = TheState();
    Guard guard(s.lock);
    {
        MixerDevice device;
        MainRecordingMixerLine recording(device);
        std::unique_ptr<SrcMixerLine> source = FindSource(recording, line);
        MixerControl volume;
        // The line's own record fader wins; the linked playback fader is used only when there is
        // none.
        if (source && source->FindVolumeControl(&volume))
            return volume.SetVolume(percent, FALSE);
    }
    // Some cards record the line input at its playback fader; its left channel is what is recorded.
    return s.linkedInput ? SetPlaybackLineVolume(line, percent, TRUE, FALSE) : FALSE;
}

BOOL AudioMixer::GetRecordLineVolume(int line, int* percent) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainRecordingMixerLine recording(device);
    // The temporary source lives until the whole expression ends, so the raw pointer stays valid
    // during ReadVolume.
    return ReadVolume(FindSource(recording, line).get(), percent);
}

BOOL AudioMixer::SetMainRecordVolume(int percent) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainRecordingMixerLine recording(device);
    return WriteVolume(&recording, percent, FALSE);
}

BOOL AudioMixer::GetLinePeak(int line, double* peak) {
    Guard guard(TheState().lock);
    if (!peak)
        return FALSE;
    *peak = 0.0;
    MixerDevice device;
    MainRecordingMixerLine recording(device);
    MixerControl meter;
    if (recording.IsFound()) {
        std::unique_ptr<SrcMixerLine> source = FindSource(recording, line);
        // The line's own meter is preferred; the meter of the whole recording destination stands
        // in for it.
        if ((source && source->FindPeakMeterControl(&meter)) || recording.FindPeakMeterControl(&meter))
            return meter.GetPeak(peak);
    }
    *peak = 0.5;
    // With no meter the caller gets FALSE and a half-scale peak, which GetRecordPeak turns into
    // 50.
    return FALSE;
}

BOOL AudioMixer::GetRecordPeak(int* peak) {
    State& s = TheState();
    Guard guard(s.lock);
    if (!peak)
        return FALSE;
    double reading = 0.0;
    BOOL ok = GetLinePeak(s.recordLine, &reading);
    if (ok) {
        // A rise shows at once, while a fall covers a fifth of the distance per call: after a peak
        // of 1.0, silence reads 0.8, then 0.64, giving 80 and 64. The speed of the fall therefore
        // depends on how often this is called.
        if (reading <= s.previousPeak)
            reading = (reading + 4 * s.previousPeak) / 5;
        s.previousPeak = reading;
    }
    *peak = static_cast<int>(reading * 100);
    return ok;
}

// ---- playback ------------------------------------------------------------------------------------

BOOL AudioMixer::SetPlaybackLineVolume(int line, int percent, BOOL leftOnly, BOOL force) {
    State& s = TheState();
    Guard guard(s.lock);
    // A non-zero saved word holds the line's volume against ordinary writes; force gets past it.
    if (!ValidLine(line) || (s.savedWords[line] != 0 && !force))
        return FALSE;
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    return WriteVolume(FindSource(playback, line).get(), percent, leftOnly);
}

BOOL AudioMixer::GetPlaybackLineVolume(int line, int* percent) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    return ReadVolume(FindSource(playback, line).get(), percent);
}

// Exchanges only the stored word and does not touch the mixer. A non-zero value makes unforced
// volume writes to the line fail, and 0 lets them through again. An invalid line returns 0, the
// same as a line with no word set.
int AudioMixer::SwapSavedLineVolume(int line, int value) {
    State& s = TheState();
    Guard guard(s.lock);
    if (!ValidLine(line))
        return 0;
    const int old = s.savedWords[line];
    s.savedWords[line] = value;
    return old;
}

BOOL AudioMixer::SetPlaybackLineEnabled(int line, BOOL on) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    std::unique_ptr<SrcMixerLine> source = FindSource(playback, line);
    if (!source)
        return FALSE;
    MixerControl mute;
    // Despite its name, muted tells that the mute switch was found and written, not that the line
    // is silent.
    BOOL muted = source->FindMuteControl(&mute) && mute.SetBoolean(!on);
    MixerControl list;
    // Where the destination has a mixer list, the mute above has been written as well, but the
    // list alone decides the result.
    if (playback.FindMixerControl(&list))
        return list.Select(GetLineName(line), on, FALSE) || list.Select(GetLineTypeName(line), on, FALSE);
    if (muted)
        return TRUE;
    if (playback.FindMuxControl(&list))
        return list.ExclusiveSelect(GetLineName(line), TRUE) || list.ExclusiveSelect(GetLineTypeName(line), TRUE);
    return FALSE;
}

BOOL AudioMixer::IsPlaybackLineEnabled(int line) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    if (!playback.IsFound() || !ValidLine(line))
        return FALSE;
    MixerControl control;
    // Looks at the mixer list, then the line's mute, then the multiplexer, and the first one
    // present gives the answer; a mixer list is trusted without looking at the mute.
    if (playback.FindMixerControl(&control))
        return LineItemState(control, line);
    std::unique_ptr<SrcMixerLine> source = FindSource(playback, line);
    if (source && source->FindMuteControl(&control)) {
        BOOL muted = TRUE;
        return control.GetBoolean(&muted) && !muted;
    }
    if (playback.FindMuxControl(&control))
        return LineItemState(control, line);
    return FALSE;
}

BOOL AudioMixer::GetMainVolume(int* percent) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    return ReadVolume(&playback, percent);
}

BOOL AudioMixer::SetMainVolume(int percent) {
    Guard guard(TheState().lock);
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    if (!playback.IsFound())
        return FALSE;
    BOOL result = WriteVolume(&playback, percent, FALSE);
    MixerControl mute;
    // Setting the main volume also unmutes the destination, so the new level can be heard; the
    // result reports the volume write only.
    if (playback.FindMuteControl(&mute))
        mute.SetBoolean(FALSE);
    return result;
}

// ---- microphone switches -------------------------------------------------------------------------

BOOL AudioMixer::SetBoost(BOOL value) {
    Guard guard(TheState().lock);
    return MicrophoneSwitch("Boost", TRUE, &value);
}

BOOL AudioMixer::GetBoost(BOOL* value) {
    Guard guard(TheState().lock);
    // The null test comes first because MicrophoneSwitch hands the pointer on unchecked.
    return value && MicrophoneSwitch("Boost", FALSE, value);
}

BOOL AudioMixer::SetMonitor(BOOL value) {
    Guard guard(TheState().lock);
    return MicrophoneSwitch("Monitor", TRUE, &value);
}

BOOL AudioMixer::GetMonitor(BOOL* value) {
    Guard guard(TheState().lock);
    return value && MicrophoneSwitch("Monitor", FALSE, value);
}

// ---- the camcorder input -------------------------------------------------------------------------

BOOL AudioMixer::SetRecordLevel(int level) {
    State& s = TheState();
    Guard guard(s.lock);
    const int input = CamcorderInput();
    Settings* settings = GetSettings();
    BOOL ok = SetRecordLineVolume(input, level);
    // Playback is scaled so that a level of 65 gives full volume: 13 becomes 20, 65 becomes 100,
    // and 80 would be 123 but is capped at 100. On a linked input both are one fader, so the
    // scaled value would overwrite the record level just set; the plain level is written instead.
    const int playback = s.linkedInput ? level : std::min(level * 100 / 65, 100);
    // With one capture channel only the left playback channel is set.
    const BOOL mono = settings && settings->GetCaptureAudioChannels() == 1;
    SetPlaybackLineVolume(input, playback, mono, FALSE);
    SelectRecordLine(input, TRUE);
    if (input == lineLineIn) {
        SetPlaybackLineEnabled(lineMic, FALSE);
        SetMonitor(FALSE);
    } else {
        SetPlaybackLineEnabled(lineLineIn, FALSE);
        SetMonitor(TRUE);
    }
    // The chosen input comes last, so a destination with nothing but a multiplexer ends up on it.
    SetPlaybackLineEnabled(input, TRUE);
    // Reports only whether the record volume was set; the routing steps may have failed.
    return ok;
}

BOOL AudioMixer::SelectSettingsRecordLine() { return SelectRecordLine(CamcorderInput(), TRUE); }

// Does the playback routing of SetRecordLevel alone, leaving volumes and the selected record line
// as they are; the result is that of enabling the chosen input.
BOOL AudioMixer::SwitchInput() {
    Guard guard(TheState().lock);
    const int input = CamcorderInput();
    SetPlaybackLineEnabled(input == lineLineIn ? lineMic : lineLineIn, FALSE);
    SetMonitor(input != lineLineIn);
    return SetPlaybackLineEnabled(input, TRUE);
}

BOOL AudioMixer::SetInputRecordVolume(int percent) { return SetRecordLineVolume(CamcorderInput(), percent); }

BOOL AudioMixer::SetInputPlaybackVolume(int percent, BOOL leftOnly) {
    // Not forced, so this fails while the input's saved word is set.
    return SetPlaybackLineVolume(CamcorderInput(), percent, leftOnly, FALSE);
}

void AudioMixer::SetRecordingMode(int mode) {
    State& s = TheState();
    Guard guard(s.lock);
    // Mode 0 keeps the current main volume and switches to the master volume of the settings, or
    // 100 without settings; going from 0 to 1 puts it back. With the fader at 30 and a master
    // volume of 70, mode 0 sets 70 and mode 1 returns to 30. Any other mode is just recorded, and
    // a later change from it to 1 restores nothing.
    if (mode == 0) {
        GetMainVolume(&s.savedMainVolume);
        Settings* settings = GetSettings();
        SetMainVolume(settings ? settings->GetMasterVolume() : 100);
    } else if (mode == 1 && s.recordingMode == 0) {
        SetMainVolume(s.savedMainVolume);
    }
    s.recordingMode = mode;
}

// ---- diagnostics ---------------------------------------------------------------------------------

void AudioMixer::DumpLine(MixerLine& line) {
    CString text;
    text.Format("Name = %s\nType = %s\nChannels %d\nConnections %d\nControls %d", static_cast<LPCTSTR>(line.GetName()),
                static_cast<LPCTSTR>(line.GetTypeName()), static_cast<int>(line.cChannels),
                static_cast<int>(line.cConnections), static_cast<int>(line.cControls));
    // The box is modal, so DumpMixer reaches the next line only after this one is dismissed.
    AfxMessageBox(text);
}

void AudioMixer::DumpMixer() {
    Guard guard(TheState().lock);
    MixerDevice device;
    // Walks the destinations and, under each, the sources connected to it; an entry that cannot be
    // found is skipped and the walk goes on.
    for (DWORD d = 0; d < device.GetDestinationCount(); ++d) {
        DestMixerLine destination(device, d);
        if (!destination.IsFound())
            continue;
        DumpLine(destination);
        destination.ShowControlNames();
        for (DWORD i = 0; i < destination.cConnections; ++i) {
            SrcMixerLine source(destination, i);
            if (!source.IsFound())
                continue;
            DumpLine(source);
            source.ShowControlNames();
        }
    }
}
