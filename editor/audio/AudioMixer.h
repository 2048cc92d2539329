// The sound card's mixer as the editor uses it: five fixed line indexes (0 CD, 1 line input,
// 2 microphone, 3 MIDI, 4 wave output) over the card's own line names. Every object counts as one
// user from construction to Close (or destruction); the first user saves the lines' playback
// volumes and the last one puts them back. Each request opens mixer device 0 for its own
// duration. The recording side joins with the rest of the audio subsystem.
#pragma once
#include <afx.h>

class AudioMixer {
public:
    enum { lineCd = 0, lineInput = 1, lineMic = 2, lineMidi = 3, lineWave = 4, lineCount = 5 };

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // This object's counted use; a second Close does nothing.
    BOOL IsOpen() const { return m_bOpen; }
    void Open();
    void Close();
    // The recording level of the input the capture uses, 0 to 100; kept until the mixer lines join.
    void SetRecordLevel(int level) { m_recordLevel = level; }
    int GetRecordLevel() const { return m_recordLevel; }

    // Playback volume of a line in percent; does nothing (0) while the line's saved-volume word is
    // set, unless forced. Non-zero on success.
    int SetPlaybackLineVolume(int line, int percent, BOOL leftOnly, BOOL force);
    // 50 and 0 when the line has no volume control.
    int GetPlaybackLineVolume(int line, int* percent);
    int SwapSavedLineVolume(int line, int value);

    static CString GetLineName(int line);
    static CString GetLineTypeName(int line);
    // The number of users now (for tests of the counting).
    static int GetOpenCount();

private:
    BOOL m_bOpen = FALSE;
    int m_recordLevel = -1;
};
