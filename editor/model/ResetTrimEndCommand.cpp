/*
 * Extends a trimmed clip to its latest end through the clip list's TrimEnd; CanDo and Do share the
 * Delta test.
 */
#include "model/ResetTrimEndCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(ResetTrimEndCommand, TrimCommand, VERSIONABLE_SCHEMA | 1)

void ResetTrimEndCommand::Do(CArchive& ar) {
    Timecode end, delta;
    if (!Delta(end, delta))
        return;
    SaveState();
    Movie::GetCurrentClipList()->TrimEnd(end, delta, m_track, m_editUndo, m_layoutUndo);
    Finish(ar, TRUE);
}

BOOL ResetTrimEndCommand::Delta(Timecode& end, Timecode& delta) const {
    Clip* clip = FindClip();
    if (!clip || !clip->GetAsset() || clip->GetAsset()->GetDuration() == 0)
        return FALSE;
    end = clip->GetStart() + clip->GetDuration();
    // A clip starting at 100 with duration 50 and latest end 180 gives end 150 and delta 30.
    delta = clip->GetMaxEnd() - end;
    return delta != 0;
}

BOOL ResetTrimEndCommand::CanDo() {
    Timecode end, delta;
    return Delta(end, delta);
}
