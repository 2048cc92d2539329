/*
 * Puts one point into a track's envelope and takes it out again. The index the envelope gave the
 * point goes into the archive ahead of Apply, so Undo must read it back before UndoTail uses the
 * archive.
 */
#include "audio/AddVolumeSettingCommand.h"

#include "audio/VolumeList.h"
#include "model/RefPtr.h"

IMPLEMENT_SERIAL(AddVolumeSettingCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void AddVolumeSettingCommand::Do(CArchive& ar) {
    SaveState();
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    // A point outside the envelope records -1, whose undo changes nothing.
    LONG index = envelope ? envelope->AddVolumeSetting(m_setting) : -1;
    ar << index;
    Apply(ar);
}

void AddVolumeSettingCommand::Undo(CArchive& ar) {
    LONG index = -1;
    ar >> index;
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    if (envelope)
        envelope->DeleteVolumeSetting(index);
    UndoTail(ar, envelope);
}
