// The overlay track (number 1): titles and still pictures laid over the video, with the
// transitions between overlays. With the make-tape constraints on it keeps the overlay hardware's
// load times: drops snap to exactly the load gap from neighbouring overlays and from transitions
// of the video track, and drops that break it warn.
#pragma once
#include "views/VideoTrack.h"

class GraphicTrack : public VideoTrack {
public:
    explicit GraphicTrack(int trackNumber) : VideoTrack(trackNumber) {}

    BOOL SnapToTrack(Timecode& time, Timecode length, ClipList* clips, int kind) override;
    BOOL CheckDropWarning(Timecode time, Timecode length, ClipList* clips, CString* message) override;
    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override;
    int GetContextMenuId() override { return 113; }
    int GetToolIndex() override { return 2; }
    void DrawBottomEdge(CDC* dc, const RECT* update) override { Track::DrawBottomEdge(dc, update); }
    void AdjustClipRect(RECT* rect) override { rect->top += 1, rect->bottom -= 1; }
    RECT GetPictureRect(Clip* clip) override;

    BOOL SnapToLoadGap(Timecode& time, Timecode length, ClipList* clips);
    BOOL SnapToVideoTrack(Timecode& time, Timecode length, ClipList* clips);
    BOOL CheckLoadAfterPrevious(Timecode time);
    BOOL CheckLoadBeforeNext(Timecode time, Timecode end);
    BOOL CheckAfterInTransition(Timecode time);
    // The string of the warning, 0 when none.
    UINT CheckBeforeOutTransition(Timecode time, Timecode end);
};
