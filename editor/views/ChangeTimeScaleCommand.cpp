/*
 * Applies a stored start and span to the time line and keeps the earlier range in the undo
 * archive. Do writes the two doubles in the order in which Undo reads them. Without a time line Do
 * writes the new range itself, so the archive still holds two values to read back.
 */
#include "views/ChangeTimeScaleCommand.h"

#include "views/Timeline.h"

IMPLEMENT_SERIAL(ChangeTimeScaleCommand, Command, VERSIONABLE_SCHEMA | 1)

void ChangeTimeScaleCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    if (ar.IsStoring())
        ar << m_start << m_span;
    else
        ar >> m_start >> m_span;
}

void ChangeTimeScaleCommand::Do(CArchive& ar) {
    Timeline* timeline = GetTimeline();
    // The range from before the change, as the time line saved it when the zoom began.
    double start = timeline ? timeline->GetSavedStart() : m_start;
    double span = timeline ? timeline->GetSavedSpan() : m_span;
    ar << start << span;
    if (timeline)
        timeline->SetTimeRange(m_start, m_span, FALSE);
}

void ChangeTimeScaleCommand::Undo(CArchive& ar) {
    double start = 0.0, span = 0.0;
    ar >> start >> span;
    if (Timeline* timeline = GetTimeline())
        timeline->SetTimeRange(start, span, FALSE);
}
