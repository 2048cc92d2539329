/*
 * Hands the point change as a callback to VolumeCommand's whole-envelope helpers, which also carry
 * out the undo.
 */
#include "audio/ChangeVolumeSettingCommand.h"

#include "audio/VolumeList.h"
#include "model/RefPtr.h"

IMPLEMENT_SERIAL(ChangeVolumeSettingCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void ChangeVolumeSettingCommand::Do(CArchive& ar) {
    DoOnWholeEnvelope(ar, [&](VolumeList& envelope) { envelope.ChangeVolumeSetting(m_nIndex, m_setting); });
}

void ChangeVolumeSettingCommand::Undo(CArchive& ar) { UndoWholeEnvelope(ar); }
