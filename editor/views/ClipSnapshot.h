// A storyboard cell: one scene or picture of the video track in its frame, with its number, and
// the place where the user selects, drags and opens movie clips.
#pragma once
#include "views/Snapshot.h"

#include "content/GraphicAsset.h"

class MovieView;

class ClipSnapshot : public Snapshot {
public:
    ClipSnapshot() = default;

    // index: the clip's place in the list; number: its place among the shown clips.
    void SetClip(int index, int number, ClipList* list) {
        Snapshot::SetClip(index, list);
        m_nNumber = number;
    }
    void Clear() {
        Snapshot::Clear();
        m_nNumber = -1;
    }
    // The number the cell shows: one more than the clip's place among the shown clips.
    int GetNumber() const { return m_nNumber + 1; }
    // The frame is current when it was composed for the clip's shown state.
    BOOL IsPictureValid() override;
    // The cell's frame with the clip's picture inset, as the window shows it.
    void ComposeFrame();
    // The clip's picture at the size of the picture rectangle, with the overlay keyed over it.
    void RenderPicture();
    // The graphic on the graphic track that starts in the clip, else the one over it; null when
    // none.
    GraphicAsset* FindOverlayGraphic();
    // Whether the picture was rendered with the graphic that lies over the clip now; remembers
    // that graphic when not.
    BOOL IsOverlayCurrent();
    GraphicAsset* GetOverlayGraphic() const;
    const Dib& GetPicture() const { return m_picture; }
    // The filled width of a worm W wide, t frames into a clip of d frames; -1 outside the clip.
    static int WormWidth(int width, Timecode t, Timecode d);
    // The player's progress inside the clip, over the worm rectangle.
    void DrawWorm(CDC* dc);
    // Composes a worm into its image — what lies under it, then the bar to the filled width — writes
    // the clip's number at the point (left of the point when right-aligned, else centred on it) and
    // draws the image on dc at the rectangle.
    void ComposeWorm(CDC* dc, const CRect& worm, int filled, DibSection& image, Dib& foreground, Dib& background,
                     CFont* font, CPoint at, bool rightAligned);

    // A press on a movie clip's window: previews the click, drags the marked clips (moved, or
    // copied with Control) and, when nothing was dropped, selects through a recorded command.
    // anyTrack puts the dragged copies on no track.
    static void PressMovieClip(Snapshot& window, int index, UINT flags, bool anyTrack);
    // The drag of such a press, from the start rectangle on the screen: the view previews the click
    // on the clip at index, and the marked clips go; the drop's effect, and whether a drag began.
    static DROPEFFECT DragMovieClips(MovieView& view, ClipList& clips, int index, UINT flags, bool anyTrack,
                                     const CRect& start, bool* dragStarted);
    // The drag itself: the marked clips of the list with their transition partners go (moved, or
    // copied with Control), on no track with anyTrack; the drop's effect, and whether a drag began.
    static DROPEFFECT DragMarkedClips(ClipList& clips, UINT flags, bool anyTrack, const CRect& start,
                                      bool* dragStarted);

protected:
    void OnPaint();
    int GetNumberValue() const { return m_nNumber; }
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnContextMenu(CWnd* window, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_nNumber = -1;
    RefPtr<GraphicAsset> m_overlay;
    Dib m_picture;
    BOOL m_bOverlayValid = FALSE;
    int m_nDrawnShownState = -1;
};
