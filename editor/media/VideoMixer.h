// Joins the two rolls of one video track during its transitions: outside a transition the
// earliest frame passes through untouched; inside one the transition composes the outgoing and
// the incoming frame into one of the two input samples, which then goes out.
#pragma once
#include "media/FilterCatalogue.h"
#include "media/PictureInputPin.h"

DEFINE_GUID(IID_IZandorVideoMixer, 0x3A047363, 0xD40C, 0x11CF, 0xBA, 0x1C, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

// An input whose parked frame is looked at as a picture, in place.
class VideoMixerInputPin : public PictureInputPin {
public:
    VideoMixerInputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index)
        : PictureInputPin(filter, result, name, index, "VideoMixerInputPin") {}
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
    // Lets the pin's thread send its frame and notes how far the output has got.
    void Send(MixerInputPin* pin);

    RefPtr<Clip> m_lastTransition;
    // The stop time of the last frame sent since the last seek; no frame goes out for a time
    // that is already behind it.
    REFERENCE_TIME m_sentStop;
};
