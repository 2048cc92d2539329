#include "audio/VolumeChanger.h"

#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "views/Track.h"

VolumeChanger::VolumeChanger() = default;

VolumeChanger::~VolumeChanger() { Detach(); }

void VolumeChanger::Update(Notifier*) { m_bStale = true; }

void VolumeChanger::NotifierDeleted(Notifier*) { m_pNotifier = NULL; }

void VolumeChanger::AttachTrack(Track* track) {
    Detach();
    m_pTrack = track;
    RECT rect = track ? track->GetRect() : RECT{};
    m_nHeight = rect.bottom - rect.top;
    if (ClipList* clips = Movie::GetCurrentClipList()) {
        clips->Subscribe(this);
        m_pNotifier = clips;
    }
}

void VolumeChanger::Detach() {
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    m_pNotifier = NULL;
}

VolumeList* VolumeChanger::GetVolumeList() {
    if (m_envelope && !m_bStale)
        return m_envelope;
    m_bStale = false;
    RefPtr<VolumeList> list(new VolumeList(0));
    if (ClipList* clips = Movie::GetCurrentClipList())
        list->BuildFromClips(clips, m_pTrack ? m_pTrack->GetTrackNumber() : 0);
    m_envelope = list;
    return m_envelope;
}

void VolumeChanger::SetVolumeList(VolumeList* list) {
    m_envelope = RefPtr<VolumeList>(list);
    m_bStale = false;
}

BOOL VolumeChanger::HitTest(Clip*, UINT, int, int) { return FALSE; }

void VolumeChanger::BeginDrag(Clip* clip, UINT, int, int) {
    m_dragClip = RefPtr<Clip>(clip);
    m_snapshot = RefPtr<VolumeList>(GetVolumeList()->Clone());
}

BOOL VolumeChanger::OnDrag(UINT, int, int) { return FALSE; }

void VolumeChanger::EndDrag() { CancelDrag(); }

void VolumeChanger::CancelDrag() {
    if (m_dragClip && m_snapshot)
        m_envelope = m_snapshot;
    m_dragClip = RefPtr<Clip>();
    m_snapshot = RefPtr<VolumeList>();
    m_nCurrentEdit = 0;
}
