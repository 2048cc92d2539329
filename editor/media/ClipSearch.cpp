/*
 * Finds the clip playing at a time, or the next one after it, by walking on from the previous
 * result. Playback in rising time thus avoids starting over for each buffer.
 */
#include "media/ClipSearch.h"

#include "model/Clip.h"
#include "model/ClipList.h"

ClipSearch::ClipSearch() = default;

ClipSearch::~ClipSearch() { Clear(); }

void ClipSearch::Reset(ClipList* list) {
    m_list = list;
    m_cursor = nullptr;
}

void ClipSearch::Clear() {
    m_cursor = nullptr;
    m_list = nullptr;
}

LONGLONG ClipSearch::End() const {
    Clip* last = m_list ? m_list->FindLast(-1, 0, 0) : nullptr;
    return last ? last->GetStreamEnd() : 0;
}

Clip* ClipSearch::FindAt(LONGLONG t) {
    CAutoLock lock(&m_lock);
    if (!m_list)
        return nullptr;
    // A time before the cursor's start may belong to an earlier clip, so the walk restarts at the
    // first.
    Clip* clip = m_cursor && m_cursor->GetStreamStart() <= t ? static_cast<Clip*>(m_cursor)
                                                             : m_list->FindFirst(-1, 0, 0);
    while (clip && clip->GetStreamEnd() <= t)
        clip = clip->GetNextLink();
    m_cursor = clip;
    return clip;
}

void ClipSearch::Forget() {
    CAutoLock lock(&m_lock);
    m_cursor = nullptr;
}
