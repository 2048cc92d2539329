/*
 * Trims the end of a clip and, in CanDo, tests the new end against the first selected clip's
 * limits.
 */
#include "model/TrimEndCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(TrimEndCommand, TrimCommand, VERSIONABLE_SCHEMA | 1)

void TrimEndCommand::Do(CArchive& ar) {
    SaveState();
    Movie::GetCurrentClipList()->TrimEnd(m_editTime, m_amount, m_track, m_editUndo, m_layoutUndo);
    Finish(ar, TRUE);
}

BOOL TrimEndCommand::CanDo() {
    if (m_amount == 0)
        return FALSE;
    ClipList* clips = Movie::GetCurrentClipList();
    Clip* clip = clips ? clips->GetFirstSelected(FALSE) : NULL;
    if (!clip)
        return FALSE;
    // Both limits are allowed: an end of 50 and an amount of -10 need a first frame time of at
    // most 40.
    Timecode end = clip->GetEnd() + m_amount;
    return !(end < clip->GetFirstFrameTime() || end > clip->GetMaxEnd());
}
