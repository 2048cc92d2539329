// Joins the two rolls of one video track during its transitions: outside a transition the
// earliest frame passes through untouched; inside one the transition composes the outgoing and
// the incoming frame into one of the two input samples, which then goes out.
#pragma once
#include "media/FilterCatalogue.h"
#include "media/MixerFilter.h"
#include "model/Dib.h"

DEFINE_GUID(IID_IZandorVideoMixer, 0x3A047363, 0xD40C, 0x11CF, 0xBA, 0x1C, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

// An input whose parked frame is looked at as a picture, in place.
class VideoMixerInputPin : public MixerInputPin {
public:
    VideoMixerInputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index)
        : MixerInputPin(filter, result, name, index) {}
    // Wraps the sample's buffer with the connection's bitmap header, then parks the sample. A
    // buffer smaller than the picture it claims to hold is dropped.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    // The parked frame's picture; null when the sample could not be wrapped.
    Dib* Picture() { return m_bPicture ? &m_dib : nullptr; }

private:
    Dib m_dib;
    bool m_bPicture = false;
};

class VideoMixerFilter : public MixerFilter {
public:
    VideoMixerFilter(LPUNKNOWN outer, HRESULT* result);
    ~VideoMixerFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    void SetSeeking(BOOL on) override;
    MixerInputPin* CreateInputPin(HRESULT* result, LPCWSTR name, int index) override;
    void Mix() override;

    // The progress of the transition clip for the parked frame of the pin: taken at the
    // transition's start when the frame begins before it, at its end when the frame ends after
    // it, else at the frame's middle; 1.0 for a transition shorter than 1 ms.
    double Progress(Clip* clip, MixerInputPin* pin);

private:
    static Dib* PictureOf(MixerInputPin* pin);

    RefPtr<Clip> m_lastTransition;
};
