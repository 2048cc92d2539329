/*
 * Removes a track's volume points in a time range, working on the whole envelope so that undo can
 * restore it in one piece.
 */
#include "audio/RemoveVolumeSettingsCommand.h"

#include "audio/VolumeList.h"

IMPLEMENT_SERIAL(RemoveVolumeSettingsCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void RemoveVolumeSettingsCommand::Serialize(CArchive& ar) {
    VolumeCommand::Serialize(ar);
    m_start.Serialize(ar);
    m_length.Serialize(ar);
}

BOOL RemoveVolumeSettingsCommand::CanDo() {
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    if (!envelope)
        return FALSE;
    // Only the point found for the range's end is tested. With start 10 and length 5 the lookup is
    // at 15; a point at 12 passes, one at 8 lies before the range.
    const int a = envelope->FindIndex(m_start + m_length);
    if (a < 0 || envelope->GetCount() < a)
        return FALSE;
    const VolumeSetting s = envelope->GetAt(a);
    return s.GetTime() >= m_start && s != VolumeSetting(VolumeSetting::defaultLevel, 0);
}

void RemoveVolumeSettingsCommand::Do(CArchive& ar) {
    DoOnWholeEnvelope(ar, [&](VolumeList& envelope) { envelope.RemoveVolumeSettings(m_start, m_length); });
}

void RemoveVolumeSettingsCommand::Undo(CArchive& ar) { UndoWholeEnvelope(ar); }
