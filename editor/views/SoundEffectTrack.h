// The sound-effect track (number 3): wave files and generated music.
#pragma once
#include "views/Track.h"

class SoundEffectTrack : public Track {
public:
    explicit SoundEffectTrack(int trackNumber) : Track(trackNumber) {}

    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override {
        return CanInsertAccepted(clips, time, reason, 50648);
    }
};
