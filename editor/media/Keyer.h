// Lays the overlay track (32-bit frames whose fourth byte is the key) over the main video (24-bit
// frames) in software: each main frame gets the overlay frame that belongs to it composed into
// its own sample and goes out; an overlay frame with no main frame to meet goes out as 24 bits.
#pragma once
#include <mutex>

#include "media/PictureInputPin.h"

DEFINE_GUID(CLSID_Keyer, 0xE33AB8E1, 0xE72F, 0x11D0, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);
DEFINE_GUID(IID_IKeyer, 0xE33AB8E2, 0xE72F, 0x11D0, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct IKeyer : public IUnknown {
    STDMETHOD(SetClipList)(ClipList* list) = 0;
};

class KeyerFilter;

// Input 0 takes RGB24 (the main video), input 1 RGB32 (the overlay); the parked frame is looked
// at as a picture in place.
class KeyerInputPin : public PictureInputPin {
public:
    KeyerInputPin(MixerFilter* filter, HRESULT* result, LPCWSTR name, int index)
        : PictureInputPin(filter, result, name, index, "KeyerInputPin") {}
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
};

// Keeps the newest quality message from downstream for the next decision to pass upstream.
class KeyerOutputPin : public MixerOutputPin {
public:
    KeyerOutputPin(KeyerFilter* filter, HRESULT* result, LPCWSTR name, int index);
    STDMETHODIMP Notify(IBaseFilter* sender, Quality quality) override;

private:
    KeyerFilter* m_pKeyer;
};

class KeyerFilter : public MixerFilter, public IKeyer {
public:
    KeyerFilter(LPUNKNOWN outer, HRESULT* result);
    ~KeyerFilter() override = default;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetClipList(ClipList* list) override;
    MixerOutputPin* CreateOutputPin(HRESULT* result, LPCWSTR name, int index) override;
    MixerInputPin* CreateInputPin(HRESULT* result, LPCWSTR name, int index) override;
    void Mix() override;

    // The overlay clip that covers the pin's parked frame: the first clip from the cached one
    // that reaches the frame's start; it becomes the cached clip. Null when none.
    RefPtr<Clip> FindOverlayClip(MixerInputPin* pin);
    void StoreQuality(const Quality& quality);

private:
    // Passes a pending quality message upstream through the pin, or through both pins when a
    // second is given; the message is then no longer pending.
    void ForwardQuality(MixerInputPin* pin, MixerInputPin* also = nullptr);
    // Lets the pin's frame go out, converted to 24 bits first when it is an overlay frame.
    void DeliverPin(MixerInputPin* pin);

    std::mutex m_qualityLock;
    bool m_bQualityPending = false;
    Quality m_quality{};
};
