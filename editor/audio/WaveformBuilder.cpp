#include "audio/WaveformBuilder.h"

#include "audio/WaveformData.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "views/Timeline.h"
#include "views/Track.h"

WaveformBuilder::WaveformBuilder() : m_queue(new ClipList) {
    m_nState = 1;
    m_worker = std::thread([this] { Work(); });
}

WaveformBuilder::~WaveformBuilder() {
    if (m_nState == 1) {
        {
            CSingleLock hold(&m_lock, TRUE);
            m_nState = 2;
        }
        m_event.SetEvent();
    }
    if (m_worker.joinable())
        m_worker.join();
}

int WaveformBuilder::GetQueuedCount() const { return m_queue->GetCount(); }

void WaveformBuilder::QueueVisibleClips() {
    CSingleLock hold(&m_lock, TRUE);
    m_queue->RemoveAll();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    for (int pass = 0; pass < 2; pass++) {
        for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
            Clip* clip = clips->GetClips().GetNext(pos);
            if ((clip->IsHighlighted() != FALSE) != (pass == 0))
                continue;
            // A clip off the view is never queued: it is passed over before its sound is looked
            // for (whether it has one at all costs a file system query per clip).
            if (!WaveformData::InView(clip) || !clip->HasWaveformData() || !clip->GetMediaSource(1))
                continue;
            if (clip->GetWaveform()->Layout(clip) == WaveformData::stateMissing)
                m_queue->GetClips().AddTail(RefPtr<Clip>(clip));
        }
    }
    if (!m_queue->IsEmpty())
        m_event.SetEvent();
}

void WaveformBuilder::Work() {
    for (;;) {
        ::WaitForSingleObject(m_event.m_hObject, INFINITE);
        if (m_nState != 1)
            break;
        CSingleLock hold(&m_lock, TRUE);
        // The stop is set under the lock: checked again here, a stop that came after the wait
        // woke is never cleared with the event below.
        if (m_nState != 1)
            break;
        if (m_queue->IsEmpty()) {
            m_event.ResetEvent();
            continue;
        }
        RefPtr<Clip> clip = m_queue->GetClips().RemoveHead();
        WaveformData* data = clip->GetWaveform();
        data->SetState(WaveformData::stateComputing);
        hold.Unlock();
        {
            std::lock_guard<std::recursive_mutex> media(WaveformData::MediaLock());
            data->Compute(clip->GetMediaSource(1));
        }
        hold.Lock();
        data->SetState(WaveformData::stateReady);
        if (Timeline* timeline = GetTimeline()) {
            int kind = clip->GetTrack() == 0 ? 2 : clip->GetTrack();
            Track* track = timeline->GetTrack(kind);
            if (track && track->GetSafeHwnd()) {
                RECT r = data->GetRect();
                track->InvalidateRect(&r, TRUE);
            }
        }
    }
    m_nState = 0;
}
