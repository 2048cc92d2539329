// The main track (number 0): scenes, graphics and the transitions between them, drawn as
// thumbnails on a clip-coloured band. It takes only those kinds, scenes only when their frame
// rate suits the movie and transitions only where they fit; drops on it land on the nearer cut.
#pragma once
#include "views/Track.h"

class VideoTrack : public Track {
public:
    explicit VideoTrack(int trackNumber) : Track(trackNumber) {}

    BOOL SnapToTrack(Timecode& time, Timecode length, ClipList* clips, int kind) override;
    BOOL AcceptsAsset(Asset* asset) override;
    BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason) override;
    int GetContextMenuId() override { return 112; }
    void DrawBottomEdge(CDC*, const RECT*) override {}
    void FillClip(CDC* dc, const RECT* rect, CBrush* brush) override;
    void AdjustClipRect(RECT* rect) override { rect->top += 1; }
    void PrepareDrawing() override { PreparePicons(); }
    int DrawOneClip(CDC* dc, Clip* clip, RECT* remaining) override;
    virtual RECT GetPictureRect(Clip* clip);

    // Frame and field rates of one movie match; clips without media always match.
    static BOOL HasCompatibleRate(Clip* a, Clip* b);
    void PreparePicons();

protected:
    void LayoutTransition(const RECT& r, RECT& picture, RECT& box);
    void DrawTransitionIcon(CDC* dc, Clip* clip, const RECT& r, const RECT& picture, const RECT& box, COLORREF c);
    void LayoutScene(Clip* clip, const RECT& r, RECT& picture, RECT& area);
    void DrawScenePicture(CDC* dc, Clip* clip, const RECT& r, const RECT& picture, COLORREF c);
};
