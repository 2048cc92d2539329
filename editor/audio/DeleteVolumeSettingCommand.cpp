/*
 * Removes one envelope point and writes it to the archive, from which Undo reads it and adds it
 * again.
 */
#include "audio/DeleteVolumeSettingCommand.h"

#include "audio/VolumeList.h"
#include "model/RefPtr.h"

IMPLEMENT_SERIAL(DeleteVolumeSettingCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void DeleteVolumeSettingCommand::Do(CArchive& ar) {
    SaveState();
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    VolumeSetting removed = envelope ? envelope->DeleteVolumeSetting(m_nIndex) : VolumeSetting();
    // Undo reads the point before its tail, so it is written before Apply.
    removed.Serialize(ar);
    Apply(ar);
}

void DeleteVolumeSettingCommand::Undo(CArchive& ar) {
    VolumeSetting removed;
    removed.Serialize(ar);
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    if (envelope)
        envelope->AddVolumeSetting(removed);
    UndoTail(ar, envelope);
}
