/*
 * Steps a cursor through a clip list and passes over clips on other tracks, so a caller sees one
 * track as if it were a list of its own. The search by time is built on the same steps and the
 * shared filter. It begins at the cursor and leaves it where the search ended, so a run of
 * searches at nearby times stays short.
 */
#include "model/ClipIterator.h"

#include "model/ClipList.h"

ClipIterator::ClipIterator(ClipList& list, int track) : ClipIterator(list.GetClips(), track) {}

ClipIterator::ClipIterator(const ClipPtrList& list, int track)
    : CListIterator<ClipPtrList, Clip*>(list), m_nTrack(track) {
    // The base stood on the first clip of any track.
    First();
}

Clip* ClipIterator::First() {
    Clip* clip = CListIterator::First();
    while (clip && !OnTrack(clip))
        clip = CListIterator::Next();
    return clip;
}

Clip* ClipIterator::Next() {
    Clip* clip = CListIterator::Next();
    while (clip && !OnTrack(clip))
        clip = CListIterator::Next();
    return clip;
}

Clip* ClipIterator::Last() {
    Clip* clip = CListIterator::Last();
    while (clip && !OnTrack(clip))
        clip = CListIterator::Prev();
    return clip;
}

Clip* ClipIterator::Prev() {
    Clip* clip = CListIterator::Prev();
    while (clip && !OnTrack(clip))
        clip = CListIterator::Prev();
    return clip;
}

BOOL ClipIterator::Matches(const Clip* clip, int type, int mode) {
    int kind = clip->GetAssetType();
    if (type == 7) {
        if (kind == 1)
            return FALSE;
    } else if (type != 0 && kind != type) {
        return FALSE;
    }
    switch (mode) {
    case 1:
        return !clip->IsSelected();
    case 2:
        return clip->IsSelected();
    case 3:
        return clip->IsHighlighted();
    case 4:
        return !clip->IsHighlighted();
    default:
        return TRUE;
    }
}

Clip* ClipIterator::FindClipAt(Timecode time, Timecode limit, int type, int mode, BOOL startsAtOrAfter) {
    Clip* clip = Current();
    if (clip && OnTrack(clip)) {
        // Step back while an earlier clip of the track may still reach the time.
        for (;;) {
            Clip* prev = Prev();
            if (!prev) {
                clip = First();
                break;
            }
            // With time 50, a cursor on 60..90 moves back to 40..55, and stays there if the clip
            // before that ends at 40.
            if (clip->GetStart() > time || prev->GetEnd() >= time) {
                clip = prev;
                continue;
            }
            // Prev() has already moved the cursor, so step forward onto the clip again.
            clip = Next();
            break;
        }
    } else {
        clip = First();
    }
    for (; clip; clip = Next()) {
        // Within one track starts rise, so no later clip of it can qualify.
        if (clip->GetStart() > limit)
            return NULL;
        if (clip->GetEnd() > time && Matches(clip, type, mode) && (!startsAtOrAfter || clip->GetStart() >= time))
            return clip;
    }
    return NULL;
}
