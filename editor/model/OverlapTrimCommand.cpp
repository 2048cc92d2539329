#include "model/OverlapTrimCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(OverlapTrimCommand, TrimCommand, VERSIONABLE_SCHEMA | 1)

void OverlapTrimCommand::Do(CArchive& ar) {
    SaveState();
    // The overlap trim keeps the layout as it is: it records only its own changes.
    Movie::GetCurrentClipList()->OverlapTrim(m_editTime, m_amount, m_track, m_editUndo);
    Finish(ar, TRUE);
}
