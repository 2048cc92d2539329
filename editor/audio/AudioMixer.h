// The sound card's mixer as the editor uses it. Five fixed line indexes stand for the card's own
// lines (found by name, then by the name of their kind); every request opens mixer device 0 for
// its own duration, so a card that comes or goes between requests is simply found or missed.
// Objects only count the users: the application's own one lives for the whole run. The first user
// takes a snapshot of the card and prepares it; the last one puts the snapshot back. All state is
// the process's and is kept under one lock, since the tape maker's thread opens and closes too.
#pragma once
#include <afx.h>

class MixerDevice;
class MixerLine;

class AudioMixer {
public:
    enum { lineCd = 0, lineLineIn = 1, lineMic = 2, lineMidi = 3, lineWave = 4, lineCount = 5 };

    // Opens: one more user of the card.
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Counted use: each object holds at most one count, taken by Open and given back by Close.
    // The first open takes the snapshot and prepares the card; the last close restores it.
    void Open();
    void Close();
    BOOL IsOpen() const { return m_bOpen; }
    static int GetOpenCount();

    // ---- recording
    // Makes a line (not) a recording source; the line becomes the current recording line.
    BOOL SelectRecordLine(int line, BOOL select);
    static int GetCurrentRecordLine();
    BOOL SetRecordLineVolume(int line, int percent);
    BOOL SetMainRecordVolume(int percent);
    // 50 and 0 when the line has no record volume.
    BOOL GetRecordLineVolume(int line, int* percent);
    BOOL IsRecordLineSelected(int line);
    // A peak reading 0..1 of the line as recorded; 0.5 and 0 without a meter.
    BOOL GetLinePeak(int line, double* peak);
    // The current recording line's peak, 0..100: it rises at once and falls by a fifth of the
    // difference per call.
    BOOL GetRecordPeak(int* peak);

    // ---- playback
    // Does nothing (0) while the line's saved-volume word is set, unless forced.
    BOOL SetPlaybackLineVolume(int line, int percent, BOOL leftOnly, BOOL force);
    // 50 and 0 when the line has no volume control.
    BOOL GetPlaybackLineVolume(int line, int* percent);
    // Sets the line's saved-volume word; the old one.
    int SwapSavedLineVolume(int line, int value);
    BOOL SetPlaybackLineEnabled(int line, BOOL on);
    BOOL IsPlaybackLineEnabled(int line);
    // The playback destination's volume; 50 and 0 without one.
    BOOL GetMainVolume(int* percent);
    // Also lifts the destination's mute; the result is the volume's.
    BOOL SetMainVolume(int percent);

    // ---- the microphone line's switches in the playback destination
    BOOL SetBoost(BOOL value);
    BOOL GetBoost(BOOL* value);
    BOOL SetMonitor(BOOL value);
    BOOL GetMonitor(BOOL* value);

    // ---- the settings' camcorder input (1 line input, 2 microphone)
    // Prepares the input for capture at the level.
    BOOL SetRecordLevel(int level);
    BOOL SelectSettingsRecordLine();
    // Makes the input the one heard.
    BOOL SwitchInput();
    BOOL SetInputRecordVolume(int percent);
    BOOL SetInputPlaybackVolume(int percent, BOOL leftOnly);
    // Tape output: 0 when it begins (the main volume goes to the settings' master volume), 1 when
    // it ends (the main volume comes back).
    void SetRecordingMode(int mode);
    static int GetRecordingMode();

    // Whether the line input's record and playback volume are one control on this card.
    BOOL ProbeLinkedInputVolume();
    static BOOL IsLinkedInput();

    // The line's own name (settings, or the default) and the name of its kind; "Unknown" for an
    // index outside the table.
    static CString GetLineName(int line);
    static CString GetLineTypeName(int line);

    // Diagnostic message boxes.
    void DumpLine(MixerLine& line);
    void DumpMixer();

private:
    void TakeSnapshot();
    void Prepare();
    void RestoreSnapshot();

    BOOL m_bOpen = FALSE;
};
