/*
 * Applies a fade through VolumeCommand's whole-envelope helpers and serializes its parameters.
 */
#include "audio/FadeVolumeCommand.h"

#include "audio/VolumeList.h"

IMPLEMENT_SERIAL(FadeVolumeCommand, VolumeCommand, VERSIONABLE_SCHEMA | 1)

void FadeVolumeCommand::Serialize(CArchive& ar) {
    VolumeCommand::Serialize(ar);
    m_start.Serialize(ar);
    m_length.Serialize(ar);
    // The flag passes through an int in both directions: loading fills the local, which is then
    // copied back.
    int fadeIn = m_bFadeIn;
    SerializeDword(ar, fadeIn);
    m_bFadeIn = fadeIn;
}

void FadeVolumeCommand::Do(CArchive& ar) {
    DoOnWholeEnvelope(ar, [&](VolumeList& envelope) { envelope.FadeVolume(m_start, m_length, m_bFadeIn != FALSE); });
}

void FadeVolumeCommand::Undo(CArchive& ar) { UndoWholeEnvelope(ar); }
