// The counter data of a captured tape: one packed word per frame the scene detector analysed
// (low byte the difference, high byte the mean brightness). Recording and matching against a
// live picture join with tape output; until then the samples are only collected.
#pragma once
#include <afx.h>

#include <mutex>
#include <vector>

class TapeSync {
public:
    TapeSync() = default;
    TapeSync(const TapeSync&) = delete;
    TapeSync& operator=(const TapeSync&) = delete;

    // The detector's sink, called on the capture graph's streaming thread.
    void AddSample(int difference, int mean, int sampleTime);
    int GetSampleCount() const;
    // The packed word of sample i (0 outside the samples).
    WORD GetSample(int i) const;

private:
    mutable std::mutex m_lock;
    std::vector<WORD> m_samples;
};
