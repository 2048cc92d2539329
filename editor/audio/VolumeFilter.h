// The volume filter of a track: a filter without pins that holds the track's envelope and the
// graph's audio volume control. Only what the graph wrapper hands it is here so far; applying the
// envelope during playback comes with the rest of the audio side.
#pragma once
#include <windows.h>

#include "model/RefPtr.h"
#include "streams.h"

class VolumeList;

DEFINE_GUID(CLSID_VolumeFilter, 0xDE87F241, 0x29F6, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);
DEFINE_GUID(IID_IVolume, 0xDE87F242, 0x29F6, 0x11D1, 0xBA, 0x1E, 0x00, 0x20, 0xAF, 0xED, 0xAB, 0x52);

struct IVolume : public IUnknown {
    STDMETHOD(SetBasicAudio)(IBasicAudio* audio) = 0;
    STDMETHOD(SetVolumeList)(VolumeList* list) = 0;
};

class VolumeFilter : public CBaseFilter, public IVolume {
public:
    VolumeFilter(LPUNKNOWN outer, HRESULT* result);
    ~VolumeFilter() override;
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP SetBasicAudio(IBasicAudio* audio) override;
    STDMETHODIMP SetVolumeList(VolumeList* list) override;

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    const char* GetName() const { return m_name; }
    IBasicAudio* GetBasicAudio() const { return m_pAudio; }
    VolumeList* GetVolumeList() const { return m_envelope; }

private:
    CCritSec m_lock;
    int m_nSequence;
    char m_name[24];
    IBasicAudio* m_pAudio = nullptr;
    RefPtr<VolumeList> m_envelope;
};
