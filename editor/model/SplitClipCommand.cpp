/*
 * Cuts one clip in two at an offset from its start; CanDo and Do share SplitTime, so both apply
 * the same limits.
 */
#include "model/SplitClipCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(SplitClipCommand, TrimCommand, VERSIONABLE_SCHEMA | 1)

void SplitClipCommand::Do(CArchive& ar) {
    Timecode at;
    if (!SplitTime(at))
        return;
    SaveState();
    Movie::GetCurrentClipList()->SplitClip(m_editTime, at, m_track, m_editUndo, m_layoutUndo);
    Finish(ar, FALSE);
}

BOOL SplitClipCommand::SplitTime(Timecode& at) const {
    Clip* clip = FindClip();
    if (!clip)
        return FALSE;
    // For a clip from 100 to 110, an amount of 7 gives 107 and passes; 8 gives 108 and fails.
    at = clip->GetStart() + m_amount;
    // At least 1 frame in front and more than 2 behind.
    return at > clip->GetStart() && at < clip->GetEnd() - 2;
}

BOOL SplitClipCommand::CanDo() {
    Timecode at;
    return SplitTime(at);
}
