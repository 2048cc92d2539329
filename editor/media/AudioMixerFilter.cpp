/*
 * Mixes PCM inputs by letting the earliest waiting sample collect the sound of the others. Mix
 * takes that sample, MixInto adds the overlapping frames of the other pending inputs and cuts them
 * off those inputs with TrimStart, and the result then goes out. m_lastStop, guarded by
 * m_filterLock, remembers where the output has got to, so that a late sample is trimmed or
 * dropped. Seeking and stopping set it back to zero.
 */
#include "media/AudioMixerFilter.h"

#include <algorithm>
#include <cstring>

#include "media/FilterCatalogue.h"
#include "media/MediaTypes.h"

bool AudioMixerFilter::FormatOf(MixerInputPin* pin, WaveFormat* format) {
    const WAVEFORMATEX* wave = GetWaveFormatEx(&pin->CurrentMediaType());
    // A rate of zero is refused along with a missing format, since frames and times cannot be
    // converted without one. The last line likewise refuses a zero block size, because callers
    // divide by it.
    if (!wave || wave->nSamplesPerSec == 0)
        return false;
    *format = WaveFormat();
    format->wFormatTag = wave->wFormatTag;
    format->nChannels = wave->nChannels;
    format->nSamplesPerSec = wave->nSamplesPerSec;
    format->nAvgBytesPerSec = wave->nAvgBytesPerSec;
    format->nBlockAlign = wave->nBlockAlign;
    format->wBitsPerSample = wave->wBitsPerSample;
    return format->GetBlockAlign() > 0;
}

void AudioMixerInputPin::ReadTimes(IMediaSample* sample) {
    // The base call goes first, as m_stop is replaced below. With 4-byte frames at 44100 Hz, 17640
    // bytes are 4410 frames, so the stop becomes start plus 0.1 s.
    MixerInputPin::ReadTimes(sample);
    WaveFormat format;
    if (AudioMixerFilter::FormatOf(this, &format))
        m_stop = m_start + format.SamplesToTime(sample->GetActualDataLength() / format.GetBlockAlign());
}

AudioMixerFilter::AudioMixerFilter(LPUNKNOWN outer, HRESULT* result)
    : MixerFilter("Zandor Audio Mixer", "AudMxr", outer, CLSID_AudioMixer, result) {
    AddPins(0, result);
}

CUnknown* WINAPI AudioMixerFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) AudioMixerFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP AudioMixerFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IAudioMixer))
        return GetInterface(static_cast<IAudioMixer*>(this), ppv);
    return MixerFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP AudioMixerFilter::AddPin() {
    HRESULT hr = S_OK;
    AddInputPin(&hr);
    return hr;
}

// Pins made here are AudioMixerInputPin objects, whose stop times match their data; the frame
// arithmetic in MixInto and TrimStart builds on that.
MixerInputPin* AudioMixerFilter::CreateInputPin(HRESULT* result, LPCWSTR name, int index) {
    return new AudioMixerInputPin(this, result, name, index);
}

void AudioMixerFilter::SetSeeking(BOOL on) {
    MixerFilter::SetSeeking(on);
    CAutoLock lock(&m_filterLock);
    // A stop time kept from before the seek would make Mix trim or drop the samples of an earlier
    // position.
    m_lastStop = 0;
}

STDMETHODIMP AudioMixerFilter::Stop() {
    const HRESULT result = MixerFilter::Stop();
    CAutoLock lock(&m_filterLock);
    m_lastStop = 0;
    return result;
}

MixerInputPin* AudioMixerFilter::GetNextPin() { return PickNextPin(true); }

void AudioMixerFilter::AddSamples(const WaveFormat& format, BYTE* destination, const BYTE* source, int64_t n) {
    // n counts frames: one value per channel each.
    if (format.nChannels > 1)
        n *= format.nChannels;
    if (format.wBitsPerSample == 8) {
        // 8-bit samples are unsigned with silence at 128. Both values carry that offset, so one is
        // taken off: 200 + 100 - 128 = 172.
        for (int64_t i = 0; i < n; i++)
            destination[i] = static_cast<BYTE>(std::clamp(destination[i] + source[i] - 128, 0, 255));
    } else if (format.wBitsPerSample == 16) {
        for (int64_t i = 0; i < n; i++) {
            int16_t d, s;
            std::memcpy(&d, destination + 2 * i, 2);
            std::memcpy(&s, source + 2 * i, 2);
            // The sum is formed as int and cannot wrap before it is limited: 30000 + 10000 gives
            // 32767. The copies through memcpy ask for no alignment of the buffers.
            auto sum = static_cast<int16_t>(std::clamp(d + s, -32767, 32767));
            std::memcpy(destination + 2 * i, &sum, 2);
        }
    }
}

// Both callers pass a t later than m_start. A false result leaves data and times as they were, and
// the caller then drops the sample.
bool AudioMixerFilter::TrimStart(MixerInputPin* pin, REFERENCE_TIME t) {
    if (t >= pin->m_stop || !pin->m_pSample)
        return false;
    WaveFormat format;
    if (FormatOf(pin, &format)) {
        int64_t n = format.TimeToSamples(t - pin->m_start);
        if (n > 0) {
            long length = pin->m_pSample->GetActualDataLength();
            int64_t bytes = n * format.GetBlockAlign();
            if (length < bytes)
                return false;
            BYTE* data = nullptr;
            pin->m_pSample->GetPointer(&data);
            // The remaining sound moves to the front of the buffer, and the ranges may overlap.
            // Cutting 10 ms at 48000 Hz with 4-byte frames removes 480 frames, or 1920 bytes.
            std::memmove(data, data + bytes, static_cast<size_t>(length - bytes));
            pin->m_pSample->SetActualDataLength(static_cast<long>(length - bytes));
        }
    }
    pin->m_start = t;
    REFERENCE_TIME start = t, stop = pin->m_stop;
    pin->m_pSample->SetTime(&start, &stop);
    return true;
}

// The target's format is used to count and add the frames of the other inputs too, so the inputs
// must share one format.
bool AudioMixerFilter::MixInto(MixerInputPin* target) {
    WaveFormat format;
    if (!FormatOf(target, &format) || !target->m_pSample)
        return false;
    const int64_t align = format.GetBlockAlign();
    BYTE* into = nullptr;
    target->m_pSample->GetPointer(&into);
    const int64_t targetFrames = target->m_pSample->GetActualDataLength() / align;
    bool usedUp = false;
    for (MixerInputPin* other : m_inputs) {
        if (other == target || other->State() != PinPending || !other->m_pSample || other->m_start >= target->m_stop)
            continue;
        // For a target of 0 to 100 ms and another input of 60 to 160 ms at 48000 Hz, the overlap
        // is 60 to 100 ms: n is 1920 frames, at is 2880 and from is 0. The other input then keeps
        // 100 to 160 ms.
        REFERENCE_TIME s = std::max(target->m_start, other->m_start);
        REFERENCE_TIME e = std::min(target->m_stop, other->m_stop);
        int64_t n = format.TimeToSamples(e - s);
        if (n <= 0)
            continue;
        int64_t at = format.TimeToSamples(s - target->m_start);
        int64_t from = format.TimeToSamples(s - other->m_start);
        // Rounding may reach one frame past either buffer's data: never read or write beyond it.
        const int64_t otherFrames = other->m_pSample->GetActualDataLength() / align;
        n = std::min({n, targetFrames - at, otherFrames - from});
        if (n > 0 && at >= 0 && from >= 0) {
            BYTE* source = nullptr;
            other->m_pSample->GetPointer(&source);
            AddSamples(format, into + at * align, source + from * align, n);
        }
        // An input that ends within the target has e equal to its own stop, so TrimStart returns
        // false and the input is dropped as used up.
        if (!TrimStart(other, e)) {
            DropSample(other);
            usedUp = true;
        }
    }
    return usedUp;
}

void AudioMixerFilter::Mix() {
    if (IsSeeking())
        return;
    CAutoLock lock(&m_filterLock);
    MixerInputPin* pin = NextPinToMix(false);
    if (!pin)
        return;
    // A used-up input brings its next buffer (or ends) before this one goes out, so that the
    // buffer holds every input over its whole span.
    if (MixInto(pin))
        return;
    // With the last stop at 100 ms, a sample of 90 to 190 ms goes out as 100 to 190 ms, while one
    // of 50 to 100 ms is dropped. TrimStart runs only for a sample that begins too early.
    if (pin->m_start >= m_lastStop || TrimStart(pin, m_lastStop)) {
        m_lastStop = pin->m_stop;
        ReleaseSample(pin);
    } else {
        DropSample(pin);
    }
}
