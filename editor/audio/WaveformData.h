// A clip's waveform chunks for the audio display. The chunks are built by the waveform builder,
// which joins with the audio tools; until then a clip's waveform data is an empty list.
#pragma once
#include <afx.h>

class WaveformData {
public:
    WaveformData() = default;
    ~WaveformData() = default;

    WaveformData(const WaveformData&) = delete;
    WaveformData& operator=(const WaveformData&) = delete;

    int GetSamplesPerPixel() const { return m_nSamplesPerPixel; }
    int GetChunkCount() const { return 0; }
    // Debug listing through the message log.
    void Dump() const;

private:
    int m_nSamplesPerPixel = 0;
};
