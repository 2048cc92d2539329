// The sound of the main track's clips, under the video track: every placement question gets the
// video track's answer.
#pragma once
#include "views/Track.h"

class PrimaryAudioTrack : public Track {
public:
    explicit PrimaryAudioTrack(int trackNumber) : Track(trackNumber) {}

    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override;
    BOOL OwnsClip(Clip* clip) override;
};
