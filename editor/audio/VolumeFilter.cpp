#include "audio/VolumeFilter.h"

#include <atomic>
#include <cstdio>

#include "audio/VolumeList.h"

namespace {
std::atomic<int> g_volumeCount{0};
}

VolumeFilter::VolumeFilter(LPUNKNOWN outer, HRESULT* result)
    : CBaseFilter(nullptr, outer, &m_lock, CLSID_VolumeFilter, result), m_nSequence(++g_volumeCount) {
    std::snprintf(m_name, sizeof m_name, "%s%d", "Vol", m_nSequence);
}

VolumeFilter::~VolumeFilter() {
    m_envelope = nullptr;
    if (m_pAudio)
        m_pAudio->Release();
}

CUnknown* WINAPI VolumeFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) VolumeFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP VolumeFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (IsEqualGUID(riid, IID_IVolume))
        return GetInterface(static_cast<IVolume*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP VolumeFilter::SetBasicAudio(IBasicAudio* audio) {
    CAutoLock lock(&m_lock);
    if (audio)
        audio->AddRef();
    if (m_pAudio)
        m_pAudio->Release();
    m_pAudio = audio;
    return S_OK;
}

STDMETHODIMP VolumeFilter::SetVolumeList(VolumeList* list) {
    CAutoLock lock(&m_lock);
    m_envelope = list;
    return S_OK;
}
