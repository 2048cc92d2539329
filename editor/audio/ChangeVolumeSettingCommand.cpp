#include "audio/ChangeVolumeSettingCommand.h"

#include "audio/VolumeList.h"
#include "model/RefPtr.h"

IMPLEMENT_SERIAL(ChangeVolumeSettingCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void ChangeVolumeSettingCommand::Do(CArchive& ar) {
    SaveState();
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    VolumeSetting old = envelope ? envelope->ChangeVolumeSetting(m_nIndex, m_setting) : VolumeSetting();
    old.Serialize(ar);
    Apply(ar);
}

void ChangeVolumeSettingCommand::Undo(CArchive& ar) {
    VolumeSetting old;
    old.Serialize(ar);
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    if (envelope)
        envelope->ChangeVolumeSetting(m_nIndex, old);
    UndoTail(ar, envelope);
}
