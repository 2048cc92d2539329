// Helpers shared by the audio filters: PCM media types and the wave format they carry.
#pragma once
#include "streams.h"

namespace dshow_impl {

// The PCM wave format of an audio type (1 or 2 channels of 8 or 16 bits), or null.
inline const WAVEFORMATEX* PcmFormatOf(const CMediaType& mt) {
    if (*mt.Type() != MEDIATYPE_Audio || *mt.FormatType() != FORMAT_WaveFormatEx || mt.FormatLength() < 16)
        return nullptr;
    const auto* w = reinterpret_cast<const WAVEFORMATEX*>(mt.Format());
    const bool ok = w->wFormatTag == WAVE_FORMAT_PCM && (w->nChannels == 1 || w->nChannels == 2) &&
                    (w->wBitsPerSample == 8 || w->wBitsPerSample == 16) && w->nSamplesPerSec >= 1000 &&
                    w->nSamplesPerSec <= 192000 && w->nBlockAlign == w->nChannels * w->wBitsPerSample / 8;
    return ok ? w : nullptr;
}

// A PCM media type of the format's rate, channels and bits.
inline CMediaType PcmType(const WAVEFORMATEX& f) {
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Audio);
    mt.SetSubtype(&MEDIASUBTYPE_PCM);
    mt.SetFormatType(&FORMAT_WaveFormatEx);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    *w = WAVEFORMATEX{};
    w->wFormatTag = WAVE_FORMAT_PCM;
    w->nChannels = f.nChannels;
    w->nSamplesPerSec = f.nSamplesPerSec;
    w->wBitsPerSample = f.wBitsPerSample;
    w->nBlockAlign = WORD(f.nChannels * f.wBitsPerSample / 8);
    w->nAvgBytesPerSec = w->nSamplesPerSec * w->nBlockAlign;
    mt.SetSampleSize(w->nBlockAlign);
    return mt;
}

}  // namespace dshow_impl
