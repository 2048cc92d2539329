// Sums any number of PCM streams of one format into one stream. Rather than letting one input's
// sample win, the overlapping part of every other parked input is added into the earliest
// sample and cut off the front of those samples; the earliest sample then goes out. The output
// is thus a gapless row of input buffers, each holding the sum of all inputs over its span.
#pragma once
#include <cstdint>

#include "media/MixerFilter.h"
#include "media/WaveFormat.h"

DEFINE_GUID(IID_IAudioMixer, 0x2C12E582, 0xCB81, 0x11D0, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct IAudioMixer : public IUnknown {
    STDMETHOD(AddPin)() = 0;
};

// An input that measures its sample by the data it holds, not by the stop time set upstream.
class AudioMixerInputPin : public MixerInputPin {
public:
    using MixerInputPin::MixerInputPin;

protected:
    void ReadTimes(IMediaSample* sample) override;
};

class AudioMixerFilter : public MixerFilter, public IAudioMixer {
public:
    AudioMixerFilter(LPUNKNOWN outer, HRESULT* result);
    ~AudioMixerFilter() override = default;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // An input pin ("Input%d", from 1); the result of its construction.
    STDMETHODIMP AddPin() override;
    void SetSeeking(BOOL on) override;
    // Streaming starts again after a stop: what went out before counts no more.
    STDMETHODIMP Stop() override;
    MixerInputPin* CreateInputPin(HRESULT* result, LPCWSTR name, int index) override;
    void Mix() override;
    // The earliest parked sample; at equal starts the longer one, then the lower index.
    MixerInputPin* GetNextPin() override;

    // Adds n sample frames of source into destination, limited to the format's range; formats
    // other than 8 or 16 bits are left alone.
    static void AddSamples(const WaveFormat& format, BYTE* destination, const BYTE* source, int64_t n);
    // The pin's connection format; false when it has none.
    static bool FormatOf(MixerInputPin* pin, WaveFormat* format);
    // Cuts the pin's sample so that it starts at t; false when nothing would be left.
    bool TrimStart(MixerInputPin* pin, REFERENCE_TIME t);
    // Adds every other parked input into the pin's sample; true when one of them was used up.
    bool MixInto(MixerInputPin* pin);

    REFERENCE_TIME LastStop() const { return m_lastStop; }

private:
    REFERENCE_TIME m_lastStop = 0;
};
