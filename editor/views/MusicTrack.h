// The music track (number 4): wave files, MIDI files, CD tracks and generated music.
#pragma once
#include "views/Track.h"

class MusicTrack : public Track {
public:
    explicit MusicTrack(int trackNumber) : Track(trackNumber) {}

    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override {
        return CanInsertAccepted(clips, time, reason, 50649);
    }
};
