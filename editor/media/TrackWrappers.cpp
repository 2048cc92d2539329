#include "media/TrackWrappers.h"

#include "media/AudioMixerFilter.h"
#include "media/FifoFilter.h"
#include "media/MediaTypes.h"
#include "media/ScalerFilter.h"

namespace {

template <class T>
void Share(T*& field, T* value) {
    if (value)
        value->AddRef();
    T* old = field;
    field = value;
    if (old)
        old->Release();
}

template <class F>
int CreateOwn(EFilter& wrapper, EGraphBuilder& graph) {
    HRESULT hr = S_OK;
    auto* filter = new F(nullptr, &hr);
    filter->AddRef();
    int attached = SUCCEEDED(hr) ? wrapper.Attach(filter, graph) : 0;
    filter->Release();
    return attached;
}

}  // namespace

EAudioMixer::EAudioMixer(EGraphBuilder& graph) { Create(graph); }

EAudioMixer::EAudioMixer(const EAudioMixer& other) : EMixer(other) { Share(m_pAudioMixer, other.m_pAudioMixer); }

EAudioMixer& EAudioMixer::operator=(const EAudioMixer& other) {
    EMixer::operator=(other);
    Share(m_pAudioMixer, other.m_pAudioMixer);
    return *this;
}

EAudioMixer::~EAudioMixer() { Share<IAudioMixer>(m_pAudioMixer, nullptr); }

int EAudioMixer::Create(EGraphBuilder& graph) {
    if (!CreateOwn<AudioMixerFilter>(*this, graph))
        return 0;
    QueryInterface(IID_IAudioMixer, reinterpret_cast<void**>(&m_pAudioMixer), "QI IZandorAudioMixer", TRUE);
    return 1;
}

void EAudioMixer::Release() {
    Share<IAudioMixer>(m_pAudioMixer, nullptr);
    EMixer::Release();
}

void EAudioMixer::AddPin() {
    HRESULT hr = m_pAudioMixer ? m_pAudioMixer->AddPin() : E_POINTER;
    CheckHResult(hr, "IAudioMixer::AddPin", TRUE);
}

int EScaler::Create(EGraphBuilder& graph) { return CreateOwn<ScalerFilter>(*this, graph); }

int EFifo::Create(EGraphBuilder& graph) { return CreateOwn<FifoFilter>(*this, graph); }
