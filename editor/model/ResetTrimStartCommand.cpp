/*
 * Moves a trimmed clip's start back to its earliest value through TrimStart; CanDo and Do share
 * the Delta test.
 */
#include "model/ResetTrimStartCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(ResetTrimStartCommand, TrimCommand, VERSIONABLE_SCHEMA | 1)

void ResetTrimStartCommand::Do(CArchive& ar) {
    Timecode delta;
    if (!Delta(delta))
        return;
    SaveState();
    Movie::GetCurrentClipList()->TrimStart(m_editTime, delta, m_track, m_editUndo, m_layoutUndo);
    Finish(ar, FALSE);
}

BOOL ResetTrimStartCommand::Delta(Timecode& delta) const {
    Clip* clip = FindClip();
    if (!clip || !clip->GetAsset() || clip->GetAsset()->GetDuration() == 0)
        return FALSE;
    // Negative when the start moves earlier: earliest start 80 and start 100 give -20.
    delta = clip->GetMinStart() - clip->GetStart();
    return delta != 0;
}

BOOL ResetTrimStartCommand::CanDo() {
    Timecode delta;
    return Delta(delta);
}
