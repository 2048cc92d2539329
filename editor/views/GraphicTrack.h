// The overlay track (number 1): graphics and titles with their transitions.
#pragma once
#include "views/VideoTrack.h"

class GraphicTrack : public VideoTrack {
public:
    explicit GraphicTrack(int trackNumber) : VideoTrack(trackNumber) {}

    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override;
};
