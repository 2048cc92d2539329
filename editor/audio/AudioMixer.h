// The sound card's mixer as the editor uses it. Made at start-up, which opens mixer device 0;
// Close lets it go. Until the audio subsystem joins, it keeps only the device.
#pragma once
#include <afx.h>

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    BOOL IsOpen() const { return m_hMixer != 0; }
    void Close();
    // The recording level of the input the capture uses, 0 to 100; kept until the mixer lines join.
    void SetRecordLevel(int level) { m_recordLevel = level; }
    int GetRecordLevel() const { return m_recordLevel; }

private:
    UINT_PTR m_hMixer;
    int m_recordLevel = -1;
};
