#include "audio/ChangeVolumeSettingCommand.h"

#include "audio/VolumeList.h"
#include "model/RefPtr.h"

IMPLEMENT_SERIAL(ChangeVolumeSettingCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void ChangeVolumeSettingCommand::Do(CArchive& ar) {
    SaveState();
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    StoreEnvelope(ar, envelope);
    if (envelope)
        envelope->ChangeVolumeSetting(m_nIndex, m_setting);
    Apply(ar);
}

void ChangeVolumeSettingCommand::Undo(CArchive& ar) {
    RefPtr<VolumeList> restored = LoadEnvelope(ar);
    UndoTail(ar, restored);
}
