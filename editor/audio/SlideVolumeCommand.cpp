/*
 * Slides a track's volume from the ramp start to the base command's setting, run as a
 * whole-envelope change so that undo restores everything.
 */
#include "audio/SlideVolumeCommand.h"

#include "audio/VolumeList.h"

IMPLEMENT_SERIAL(SlideVolumeCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void SlideVolumeCommand::Serialize(CArchive& ar) {
    VolumeCommand::Serialize(ar);
    m_rampStart.Serialize(ar);
}

void SlideVolumeCommand::Do(CArchive& ar) {
    DoOnWholeEnvelope(ar, [&](VolumeList& envelope) { envelope.SlideVolume(m_setting, m_rampStart); });
}

void SlideVolumeCommand::Undo(CArchive& ar) { UndoWholeEnvelope(ar); }
