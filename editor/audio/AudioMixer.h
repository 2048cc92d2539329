// The sound card's mixer as the editor uses it. Five fixed line indexes stand for the card's own
// lines (found by name, then by kind); every request opens mixer device 0 for its own duration, so
// a card that comes or goes between requests is simply found or missed. Objects only count the
// users: the application's own one lives for the whole run. The first user saves the lines'
// playback volumes and the last one puts them back.
#pragma once
#include <afx.h>

class AudioMixer {
public:
    enum { lineCd = 0, lineLineIn = 1, lineMic = 2, lineMidi = 3, lineWave = 4, lineCount = 5 };

    // Opens: one more user of the card.
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Counted use: each object holds at most one count, taken by Open and given back by Close.
    void Open();
    void Close();
    BOOL IsOpen() const { return m_bOpen; }
    // How many users hold the card now.
    static int GetOpenCount();

    // Makes a line (not) a recording source of the recording destination; non-zero on success.
    // The line becomes the current recording line either way.
    BOOL SelectRecordLine(int line, BOOL select);
    static int GetCurrentRecordLine();

    // The line's own name (settings, or the default) and the name of its kind; "Unknown" for an
    // index outside the table.
    static CString GetLineName(int line);
    static CString GetLineTypeName(int line);

    // Playback volume of a line in percent; does nothing (0) while the line's saved-volume word is
    // set, unless forced. Non-zero on success.
    int SetPlaybackLineVolume(int line, int percent, BOOL leftOnly, BOOL force);
    // 50 and 0 when the line has no volume control.
    int GetPlaybackLineVolume(int line, int* percent);
    int SwapSavedLineVolume(int line, int value);

    // The recording level of the input the capture uses, 0 to 100; kept until the mixer lines join.
    void SetRecordLevel(int level) { m_recordLevel = level; }
    int GetRecordLevel() const { return m_recordLevel; }

private:
    BOOL m_bOpen = FALSE;
    int m_recordLevel = -1;
};
