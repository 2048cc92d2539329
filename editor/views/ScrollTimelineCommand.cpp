/*
 * Do archives the time line's present start before moving it, and Undo reads that one double back
 * and restores it.
 */
#include "views/ScrollTimelineCommand.h"

#include "views/Timeline.h"

IMPLEMENT_SERIAL(ScrollTimelineCommand, Command, VERSIONABLE_SCHEMA | 1)

void ScrollTimelineCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    if (ar.IsStoring())
        ar << m_start;
    else
        ar >> m_start;
}

void ScrollTimelineCommand::Do(CArchive& ar) {
    Timeline* timeline = GetTimeline();
    // Without a time line a value is still written, so Undo's read stays matched.
    ar << (timeline ? timeline->GetStart() : m_start);
    if (timeline)
        timeline->SetStart(m_start);
}

void ScrollTimelineCommand::Undo(CArchive& ar) {
    double start = 0.0;
    ar >> start;
    if (Timeline* timeline = GetTimeline())
        timeline->SetStart(start);
}
