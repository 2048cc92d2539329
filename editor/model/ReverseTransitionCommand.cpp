/*
 * Replaces the transition under the player with a clone that has the wanted reversed flag, after
 * saving the state that SerializeState then writes to the archive.
 */
#include "model/ReverseTransitionCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(ReverseTransitionCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void ReverseTransitionCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_bReversed);
    } else {
        DWORD reversed = 0;
        ar >> reversed;
        m_bReversed = static_cast<BOOL>(reversed);
    }
}

void ReverseTransitionCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    Clip* clip = movie->GetClipList()->FindClipAt(movie->GetPlayerTime(), -1, Asset::typeTransition, 2);
    // Both flags are compared as truth values, so 1 and 2 count as equal, and nothing is saved or
    // written.
    if (!clip || (clip->IsReversed() != FALSE) == (m_bReversed != FALSE))
        return;
    SaveState();
    RefPtr<Clip> copy(clip->Clone());
    copy->SetReversed(m_bReversed);
    ReplaceClip(clip, copy);
    SerializeState(ar);
}
