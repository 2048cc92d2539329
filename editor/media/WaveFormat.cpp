/*
 * Keeps the fields of a PCM format in step and converts between samples and time. SetRate, SetBits
 * and SetChannels all go through SetPcm, so block align and bytes per second follow every change.
 */
#include "media/WaveFormat.h"

#include <cstring>

void WaveFormat::SetPcm(int rate, int bits, int channels) {
    wFormatTag = formatPcm;
    nChannels = static_cast<WORD>(channels);
    nSamplesPerSec = static_cast<DWORD>(rate);
    wBitsPerSample = static_cast<WORD>(bits);
    // 16 bits x 2 channels / 8 gives 4 bytes a sample frame.
    nBlockAlign = static_cast<WORD>(static_cast<int64_t>(bits) * channels / 8);
    nAvgBytesPerSec = nSamplesPerSec * nBlockAlign;
    cbSize = 0;
}

int WaveFormat::SetRate(int rate) {
    SetPcm(rate, wBitsPerSample, nChannels);
    return nBlockAlign;
}

int WaveFormat::SetBits(int bits) {
    SetPcm(static_cast<int>(nSamplesPerSec), bits, nChannels);
    return nBlockAlign;
}

int WaveFormat::SetChannels(int channels) {
    SetPcm(static_cast<int>(nSamplesPerSec), wBitsPerSample, channels);
    return nBlockAlign;
}

int64_t WaveFormat::TimeToSamples(int64_t time) const {
    // The added 5000000 is half the divisor: at 44100 a second, time 1000 is 4.41 samples and
    // gives 4.
    return (static_cast<int64_t>(nSamplesPerSec) * time + 5000000) / 10000000;
}

int64_t WaveFormat::SamplesToTime(int64_t samples) const {
    // A default-constructed format has rate 0, which must not reach the division.
    if (nSamplesPerSec == 0)
        return 0;
    return samples * 10000000 / static_cast<int64_t>(nSamplesPerSec);
}

void WaveFormatBuffer::Assign(const WaveFormatBuffer& other) {
    if (&other == this)
        return;
    std::memcpy(m_format, other.m_format, sizeof m_format);
    m_value = other.m_value;
}
