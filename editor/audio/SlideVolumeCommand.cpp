#include "audio/SlideVolumeCommand.h"

#include "audio/VolumeList.h"

IMPLEMENT_SERIAL(SlideVolumeCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void SlideVolumeCommand::Serialize(CArchive& ar) {
    VolumeCommand::Serialize(ar);
    m_rampStart.Serialize(ar);
}

void SlideVolumeCommand::Do(CArchive& ar) {
    SaveState();
    RefPtr<VolumeList> envelope(GetTrackVolumeList());
    StoreEnvelope(ar, envelope);
    if (envelope)
        envelope->SlideVolume(m_setting, m_rampStart);
    Apply(ar);
}

void SlideVolumeCommand::Undo(CArchive& ar) {
    RefPtr<VolumeList> restored = LoadEnvelope(ar);
    UndoTail(ar, restored);
}
