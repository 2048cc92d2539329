// The main track (number 0): scenes, graphics and the transitions between them.
#pragma once
#include "views/Track.h"

class VideoTrack : public Track {
public:
    explicit VideoTrack(int trackNumber) : Track(trackNumber) {}

    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override;
    // Frame and field rates of one movie match; clips without media always match.
    static BOOL HasCompatibleRate(Clip* a, Clip* b);
};
