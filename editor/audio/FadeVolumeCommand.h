// A fade button of the volume tool: a fade in from silence at the start, or a fade out ending at
// it. Fades of one track made one after the other undo as one; the undo puts the envelope back.
#pragma once
#include "audio/VolumeCommand.h"

class FadeVolumeCommand : public VolumeCommand {
    DECLARE_SERIAL(FadeVolumeCommand)
public:
    FadeVolumeCommand() = default;
    FadeVolumeCommand(int track, Timecode start, Timecode length, BOOL fadeIn)
        : VolumeCommand(track, -1, VolumeSetting()), m_start(start), m_length(length), m_bFadeIn(fadeIn) {}

    // The base fields, then start, length and the fade-in word.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50493; }
    BOOL CanMerge() override { return TRUE; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    Timecode m_start = 0;
    Timecode m_length = 0;
    BOOL m_bFadeIn = FALSE;
};
