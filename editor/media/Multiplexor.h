// Merges several streams of one media type into one stream in time order, switching between
// them without touching their data: the stills and the video of a roll, or the files of a track.
#pragma once
#include "media/MixerFilter.h"

DEFINE_GUID(IID_IMultiplexor, 0xF1AEC742, 0xC778, 0x11CF, 0xBA, 0x1C, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct IMultiplexor : public IUnknown {
    STDMETHOD(AddPin)() = 0;
};

class MultiplexorFilter : public MixerFilter, public IMultiplexor {
public:
    MultiplexorFilter(LPUNKNOWN outer, HRESULT* result);
    ~MultiplexorFilter() override = default;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // An input pin ("Input%d", from 1); the result of its construction.
    STDMETHODIMP AddPin() override;
};
