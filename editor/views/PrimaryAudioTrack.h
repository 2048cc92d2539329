// The sound of the main track's clips, under the video track: every placement question gets the
// video track's answer, so a drop here behaves as a drop on the video row.
#pragma once
#include "audio/AudioTrack.h"

class PrimaryAudioTrack : public AudioTrack {
public:
    explicit PrimaryAudioTrack(int trackNumber) : AudioTrack(trackNumber) {}

    BOOL SnapToTrack(Timecode& time, Timecode length, ClipList* clips, int kind) override;
    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override;
    BOOL OwnsClip(Clip* clip) override;
    int GetContextMenuId() override { return 116; }
    void DrawTopEdge(CDC*, const RECT*) override {}
    void FillClip(CDC* dc, const RECT* rect, CBrush* brush) override;
    void AdjustClipRect(RECT* rect) override { rect->bottom -= 1; }
};
