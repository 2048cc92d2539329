/*
 * Runs the edit between SaveState and Finish, passing FALSE so a moved player goes to the clip's
 * start.
 */
#include "model/TransitionDurationCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(TransitionDurationCommand, TrimCommand, VERSIONABLE_SCHEMA | 1)

void TransitionDurationCommand::Do(CArchive& ar) {
    SaveState();
    Movie::GetCurrentClipList()->DoTransitionDuration(m_editTime, m_amount, m_track, m_editUndo, m_layoutUndo);
    Finish(ar, FALSE);
}
