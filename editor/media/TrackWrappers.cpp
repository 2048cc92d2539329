/*
 * Puts the player's own filters into a graph and keeps a counted pointer to the interface through
 * which each is driven. Loading follows one pattern: walk a track of the movie, clone the clips
 * this filter can use into a new list, link it and hand it over in a single SetClipList call.
 * Create has to succeed first, because without the interface a load has only E_POINTER to report
 * to CheckHResult. A null movie still sends an empty list, which takes the place of the old one.
 */
#include "media/TrackWrappers.h"

#include "audio/CdDevice.h"
#include "audio/CdFilter.h"
#include "audio/VolumeList.h"
#include "content/MediaFile.h"
#include "media/AudioMixerFilter.h"
#include "media/AudioSource.h"
#include "media/FifoFilter.h"
#include "media/MediaTypes.h"
#include "media/ScalerFilter.h"
#include "media/WrapperUtil.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"

namespace {

using wrapper_util::CreateOwn;
using wrapper_util::Drop;

// While GetMode gives either value, the CD and audio source loads stop taking clips.
enum { modeVoiceOverStandby = 6, modeVoiceOverRecording = 7 };

}  // namespace

EAudioMixer::EAudioMixer(EGraphBuilder& graph) { Create(graph); }

EAudioMixer::EAudioMixer() = default;

EAudioMixer::EAudioMixer(const EAudioMixer& other) = default;

EAudioMixer& EAudioMixer::operator=(const EAudioMixer& other) = default;

EAudioMixer::~EAudioMixer() = default;

int EAudioMixer::Create(EGraphBuilder& graph) {
    if (!CreateOwn<AudioMixerFilter>(*this, graph, IID_IAudioMixer, m_pAudioMixer, "IZandorAudioMixer"))
        return 0;
    return 1;
}

void EAudioMixer::Release() {
    Drop(m_pAudioMixer);
    EMixer::Release();
}

void EAudioMixer::AddPin() {
    HRESULT hr = m_pAudioMixer ? m_pAudioMixer->AddPin() : E_POINTER;
    CheckHResult(hr, "IAudioMixer::AddPin", TRUE);
}

// Walks track 0 and keeps just the clips with a transition. The list gets clones, so linking it
// leaves the movie's own clips alone.
void EAudioMixer::LoadClips(ClipList* movie) {
    RefPtr<ClipList> list(new ClipList());
    if (movie) {
        ClipIterator clips(*movie, 0);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            if (!clip->GetTransition())
                continue;
            RefPtr<Clip> copy(clip->Clone());
            list->AddTail(copy);
        }
    }
    // Linking waits until the last clone is in the list.
    list->LinkClips();
    HRESULT hr = m_pMixer ? m_pMixer->SetClipList(list) : E_POINTER;
    CheckHResult(hr, "EMixer::SetClipList", TRUE);
}

// ---- ECd -------------------------------------------------------------------------------------

ECd::ECd(EGraphBuilder& graph) { Create(graph); }

ECd::ECd() = default;

ECd::ECd(const ECd& other) = default;

ECd& ECd::operator=(const ECd& other) = default;

ECd::~ECd() = default;

int ECd::Create(EGraphBuilder& graph) {
    if (!CreateOwn<CdFilter>(*this, graph, IID_ICd, m_pCd, "ICd"))
        return 0;
    return 1;
}

// The clip list is taken from the filter before the pointer goes, since copies of this wrapper or
// the graph may keep the filter itself alive.
void ECd::Release() {
    if (m_pCd)
        m_pCd->SetClipList(nullptr);
    Drop(m_pCd);
    EFilter::Release();
}

void ECd::LoadClips(ClipList* movie) {
    CdDevice* device = GetCdDevice();
    if (!device || !device->MediaPresent())
        return;
    RefPtr<ClipList> list(new ClipList());
    if (movie) {
        ClipIterator clips(*movie, 4);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            // Tested for each clip; when a voice-over mode holds from the start, the list stays
            // empty and is still sent, so the filter has no clips to play.
            if (GetMode() == modeVoiceOverStandby || GetMode() == modeVoiceOverRecording)
                break;
            // A clip that names a media file is left out here even if it has a CD asset.
            if (!clip->GetCdAsset() || !clip->GetMediaFileName().IsEmpty())
                continue;
            RefPtr<Clip> copy(clip->Clone());
            list->AddTail(copy);
        }
    }
    list->LinkClips();
    HRESULT hr = m_pCd ? m_pCd->SetClipList(list) : E_POINTER;
    CheckHResult(hr, "ECd::SetClipList", TRUE);
}

int EScaler::Create(EGraphBuilder& graph) {
    HRESULT hr = S_OK;
    auto* filter = new ScalerFilter(nullptr, &hr, "Scaler");
    // This reference keeps the filter alive across Attach. The Release below gives it up, which
    // destroys the filter if construction failed or nothing else took a reference.
    filter->AddRef();
    int attached = SUCCEEDED(hr) ? Attach(filter, graph) : 0;
    filter->Release();
    return attached;
}

int EFifo::Create(EGraphBuilder& graph) { return CreateOwn<FifoFilter>(*this, graph); }

// ---- EAudioSource ----------------------------------------------------------------------------

EAudioSource::EAudioSource() = default;

EAudioSource::EAudioSource(const EAudioSource& other) = default;

EAudioSource& EAudioSource::operator=(const EAudioSource& other) = default;

EAudioSource::~EAudioSource() = default;

int EAudioSource::Create(EGraphBuilder& graph, int track, int roll, const AM_MEDIA_TYPE* type) {
    if (!type)
        return 0;
    m_nTrack = track;
    m_nRoll = roll;
    m_typeName = DescribeMediaType(type);
    if (!CreateOwn<AudioSource>(*this, graph, IID_IAudioSource, m_pAudioSource, "IAudioSource"))
        return 0;
    HRESULT hr = m_pAudioSource->SetMediaType(type);
    // CheckHResult answers non-zero for a failure, so the result is turned round: a refused type
    // gives 0.
    return CheckHResult(hr, "EAudioSource::SetMediaType", FALSE) ? 0 : 1;
}

// Unlike the other wrappers, this one lets the base release first, while its own pointer still
// holds the source.
void EAudioSource::Release() {
    if (m_pAudioSource)
        m_pAudioSource->SetClipList(nullptr);
    EFilter::Release();
    Drop(m_pAudioSource);
}

void EAudioSource::LoadClips(ClipList* movie) {
    RefPtr<ClipList> list(new ClipList());
    if (movie) {
        ClipIterator clips(*movie, m_nTrack);
        for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
            if (GetMode() == modeVoiceOverStandby || GetMode() == modeVoiceOverRecording)
                break;
            // Roll 0 takes the clips that are not alternate, roll 1 the alternate ones, and a
            // negative roll takes both. With roll 1, a clip whose flag is 0 is skipped because 0
            // != 1.
            if (m_nRoll >= 0 && (clip->IsAlternateStream() ? 1 : 0) != m_nRoll)
                continue;
            {
                // The sound may be shared with a stream of the graph still running.
                std::lock_guard<std::recursive_mutex> sharing(MediaFile::SharingLock());
                // A clip without media, with media that does not reopen, or without a PCM format
                // is skipped. The lock covers these three checks and is let go before the clone is
                // made.
                MediaFile* media = clip->GetMediaSource(1);
                if (!media || !media->Reopen() || !media->GetPcmWaveFormatEx())
                    continue;
            }
            RefPtr<Clip> copy(clip->Clone());
            list->AddTail(copy);
        }
    }
    list->LinkClips();
    HRESULT hr = m_pAudioSource ? m_pAudioSource->SetClipList(list) : E_POINTER;
    CheckHResult(hr, "EAudioSource::EndLoadClips", TRUE);
    // The envelope is built from the movie's whole track, not from the filtered list above.
    RefPtr<VolumeList> envelope(new VolumeList());
    envelope->BuildFromClips(movie, m_nTrack);
    SetVolumeList(envelope, m_nTrack);
    // The source on input 0 of what follows carries the sound to the end of the movie.
    EPin out = GetOutputPin(0);
    // The pins must be connected before loading: with the output unconnected, this call sets no
    // end time.
    if (movie && out.IsConnected()) {
        EPin in = out.ConnectedTo();
        EFilter next = in.Filter();
        if (!next.IsEmpty() && next.GetInputPin(0).Get() == in.Get())
            m_pAudioSource->SetEndTime(movie->GetLength().ToReferenceTime(0));
    }
}

void EAudioSource::SetVolumeList(VolumeList* list, int track) {
    // A list meant for another track is ignored without an error, so a caller may offer it to a
    // source of any track.
    if (track != m_nTrack)
        return;
    HRESULT hr = m_pAudioSource ? m_pAudioSource->SetVolumeList(list) : E_POINTER;
    CheckHResult(hr, "EAudioSource::SetVolumeList", TRUE);
}
