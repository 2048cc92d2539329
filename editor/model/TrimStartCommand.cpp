/*
 * Trims the start of a clip, which CanDo looks up by edit time and track.
 */
#include "model/TrimStartCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(TrimStartCommand, TrimCommand, VERSIONABLE_SCHEMA | 1)

void TrimStartCommand::Do(CArchive& ar) {
    SaveState();
    Movie::GetCurrentClipList()->TrimStart(m_editTime, m_amount, m_track, m_editUndo, m_layoutUndo);
    Finish(ar, FALSE);
}

BOOL TrimStartCommand::CanDo() {
    if (m_amount == 0)
        return FALSE;
    Clip* clip = FindClip();
    if (!clip)
        return FALSE;
    // Both limits are allowed: start 20 and amount 5 need a last frame time of 25 or later.
    Timecode start = clip->GetStart() + m_amount;
    return !(start < clip->GetMinStart() || start > clip->GetLastFrameTime());
}
