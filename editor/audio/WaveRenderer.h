// Makes a sound file by recording the sound card's input while a source plays: a track of the
// audio CD, the microphone, or a file the media control interface plays (MIDI music). It sets the
// mixer for the source: the recording line at the settings' level, the CD line's playback volume
// held while the CD records, the speakers muted while the microphone records; deleting it puts
// the main volume back. Every step answers 0 on failure and leaves the renderer as it was.
//
// Order of calls: SetOutputFile, optionally SetFormat, one source, Prepare, Record; then Poll
// until it answers 0 (GetPosition for progress) or Stop.
#pragma once
#include "audio/AudioMixer.h"
#include "capture/AudioCaptureGraph.h"
#include "model/Timecode.h"

class MciDevice;

class WaveRenderer : public AudioCaptureGraph {
public:
    enum { modeCd = 0, modeMicrophone = 1, modeFile = 2 };

    WaveRenderer();
    ~WaveRenderer() override;

    BOOL SetOutputFile(const CString& name);
    // Null changes nothing (0).
    BOOL SetFormat(const WAVEFORMATEX* format);
    // A device owned before is deleted.
    void SetMciDevice(MciDevice* device, BOOL owned);

    // The CD's track (from 0) from start for length (0: until stopped).
    BOOL SetCdSource(int track, Timecode start, Timecode length);
    // Until stopped; the microphone may be heard, the speakers are muted.
    BOOL SetMicrophoneSource();
    BOOL SetFileSource(const CString& name, Timecode start, Timecode length);

    // Hearing the microphone through the graph: only once prepared in the microphone mode.
    BOOL Preview(BOOL on);
    BOOL Prepare();
    BOOL Record();
    // Starts the source playing (CD and file modes).
    BOOL Start();
    BOOL Stop();
    // 1 while recording, 0 once finished (a recording whose time is up is stopped here).
    BOOL Poll();
    // What was recorded so far; with a length it reaches the length exactly when the time is up.
    Timecode GetPosition();

    int GetMode() const { return m_nMode; }
    const WAVEFORMATEX& GetWaveFormat() const { return m_format; }
    BOOL IsPrepared() const { return m_bPrepared; }
    MciDevice* GetMciDevice() const { return m_pDevice; }
    int GetSavedMainVolume() const { return m_nSavedMainVolume; }

private:
    // Stops the capture and the source and lets go of the graph.
    BOOL Finish();
    // Gives the CD line's playback volume free when this renderer held it.
    void FreeCdVolume();

    int m_nMode = modeCd;
    WAVEFORMATEX m_format;
    CString m_outputFile;
    BOOL m_bPrepared = FALSE;
    int m_nCdTrack = 0;
    Timecode m_start = 0;
    Timecode m_length = 0;
    int m_nLengthMs = 0;
    DWORD m_dwStartTick = 0;
    MciDevice* m_pDevice = nullptr;
    BOOL m_bDeviceOwned = FALSE;
    BOOL m_bSourceChosen = FALSE;
    AudioMixer m_mixer;
    int m_nSavedMainVolume = 50;
    // Set by SetCdSource, so that the held CD volume is given free however the renderer ends.
    BOOL m_bHoldsCdVolume = FALSE;
};
