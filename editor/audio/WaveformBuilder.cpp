#include "audio/WaveformBuilder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/WaveformData.h"
#include "content/MediaFile.h"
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
    // The clips that may be in view, in list order: of each track's clips those from the first
    // that may end inside its row up to the first from which all start past the row's right.
    std::vector<std::pair<int, Clip*>> shown;
    Timeline* timeline = GetTimeline();
    if (timeline && timeline->GetSpan() > 0) {
        for (const auto& [number, placed] : clips->GetPlacedTracks()) {
            Track* track = timeline->GetTrack(number == 0 ? 2 : number);
            if (!track || !track->GetSafeHwnd())
                continue;
            CRect r;
            track->GetClientRect(&r);
            auto [first, last] = clips->GetPlacedBetween(
                number, [&](Timecode reach) { return timeline->TimeToX(reach) <= r.left; },
                [&](Timecode soonest) { return timeline->TimeToX(soonest) >= r.right; });
            for (const ClipList::Placed* p = first; p != last; ++p)
                shown.emplace_back(p->ordinal, p->clip);
        }
        std::sort(shown.begin(), shown.end());
    } else {
        int ordinal = 0;
        for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;)
            shown.emplace_back(ordinal++, clips->GetClips().GetNext(pos));
    }
    for (int pass = 0; pass < 2; pass++) {
        for (const auto& entry : shown) {
            Clip* clip = entry.second;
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
            std::lock_guard<std::recursive_mutex> media(MediaFile::SharingLock());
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
