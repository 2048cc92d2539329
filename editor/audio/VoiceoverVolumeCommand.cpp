/*
 * Do writes the recorder's present level to the command's archive before it sets the new one; Undo
 * reads that value back and applies it through the same SetLevel.
 */
#include "audio/VoiceoverVolumeCommand.h"

#include "audio/VoiceoverRecorder.h"

IMPLEMENT_SERIAL(VoiceoverVolumeCommand, Command, VERSIONABLE_SCHEMA | 1)

void VoiceoverVolumeCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    SerializeDword(ar, m_nLevel);
}

void VoiceoverVolumeCommand::Do(CArchive& ar) {
    VoiceoverRecorder* recorder = VoiceoverRecorder::Get();
    if (!recorder)
        return;
    ar << static_cast<LONG>(recorder->GetVoiceoverLevel());
    recorder->SetLevel(m_nLevel);
}

void VoiceoverVolumeCommand::Undo(CArchive& ar) {
    LONG old = 0;
    ar >> old;
    if (VoiceoverRecorder* recorder = VoiceoverRecorder::Get())
        recorder->SetLevel(static_cast<int>(old));
}
