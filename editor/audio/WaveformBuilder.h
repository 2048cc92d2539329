// Computes the waveforms of audio clips for the time line. The time line holds the builder's lock
// while its tracks paint, so that waveform data never changes under a painting track.
#pragma once
#include <afxmt.h>

class WaveformBuilder {
public:
    WaveformBuilder() = default;
    ~WaveformBuilder() = default;

    WaveformBuilder(const WaveformBuilder&) = delete;
    WaveformBuilder& operator=(const WaveformBuilder&) = delete;

    CCriticalSection& GetLock() { return m_lock; }
    // Computes the waveform of the next pending clip; nothing is pending until the audio display
    // queues clips.
    void ProcessNext() {}

private:
    CCriticalSection m_lock;
};
