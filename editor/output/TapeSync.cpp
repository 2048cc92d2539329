#include "output/TapeSync.h"

void TapeSync::AddSample(int difference, int mean, int) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_samples.push_back(static_cast<WORD>((difference & 0xFF) | ((mean & 0xFF) << 8)));
}

int TapeSync::GetSampleCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_samples.size());
}

WORD TapeSync::GetSample(int i) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return i >= 0 && i < static_cast<int>(m_samples.size()) ? m_samples[static_cast<size_t>(i)] : 0;
}
