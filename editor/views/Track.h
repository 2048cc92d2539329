// One row of the time line: a child window that paints the clips of one track of the movie,
// finds the clip under a point or a time, repaints clips whose shown selection changed, shows the
// drop marker of a drag and routes the mouse to the clip edges (the trimmer), the volume envelope,
// clip dragging and drops. It never edits the movie itself: every change is an undoable command.
// The five kinds refine where clips may go and how they are drawn.
#pragma once
#include <afxwin.h>

#include <functional>
#include <memory>

#include "audio/VolumeChanger.h"
#include "model/Subscriber.h"
#include "model/Timecode.h"
#include "views/TrackDropTarget.h"
#include "views/Trimmer.h"

class Asset;
class Clip;
class ClipIterator;
class ClipList;
class Notifier;
class VolumeList;

class Track : public CWnd, public Subscriber {
public:
    explicit Track(int trackNumber);
    ~Track() override;

    BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = NULL) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // ---- placement rules (drops, the editing model's insert checks)
    virtual BOOL Snap(Timecode& time, Timecode length, ClipList* clips);
    // kind: the timeline index of the track whose clips are the snap targets.
    virtual BOOL SnapToTrack(Timecode& time, Timecode length, ClipList* clips, int kind);
    virtual BOOL CheckDropWarning(Timecode time, Timecode length, ClipList* clips, CString* message);
    virtual BOOL AcceptsAsset(Asset* asset);
    virtual BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason);
    virtual BOOL OwnsClip(Clip* clip);
    virtual int GetContextMenuId() { return 0; }
    virtual int GetToolIndex() { return 0; }
    virtual Clip* ClipAtPoint(POINT point, int track);

    // ---- drawing steps of the kinds
    virtual void DrawTopEdge(CDC* dc, const RECT* update);
    virtual void DrawBottomEdge(CDC* dc, const RECT* update);
    virtual void FillClip(CDC* dc, const RECT* rect, CBrush* brush);
    virtual void AdjustClipRect(RECT*) {}
    virtual BOOL UsesOffscreenImage() { return FALSE; }
    virtual void DrawClipFrame(CDC* dc, Clip* clip, const RECT* rect);
    virtual void PrepareDrawing() {}
    // Draws one clip inside the remaining rectangle; the x where it ended.
    virtual int DrawOneClip(CDC* dc, Clip* clip, RECT* remaining);

    // ---- services of the timeline and the other track kinds
    int GetTrackNumber() const { return m_nTrack; }
    RECT GetRect() const { return m_rect; }
    Trimmer* GetTrimmer() { return &m_trimmer; }
    VolumeChanger* GetVolumeChanger() { return &m_volumeChanger; }
    TrackDropTarget* GetDropTarget() { return &m_dropTarget; }
    Clip* FindClipAt(Timecode time, int assetFilter, int selectionMode);
    Clip* FindClipAt(Timecode time, Timecode limit, int assetFilter, int selectionMode, BOOL startsInRange = FALSE);
    BOOL IsInsideClip(Timecode time);
    CRect GetClipRect(Clip* clip);
    CRect GetClipScreenRect(Clip* clip);
    void SelectViaTrackerRect(const RECT* screenRect, UINT keyFlags);
    void CollectClipsInRect(const RECT* screenRect, CDWordArray* indices);
    void RedrawChangedClips(BOOL commit);
    void ClearHighlight();
    void ShowInsertMarker(int x1, int x2, COLORREF colour);
    void HideInsertMarker();
    const RECT& GetMarkerBar(int i) const { return m_markerBars[i]; }
    COLORREF GetMarkerColour() const { return m_markerColour; }
    void SetScrubberState(int state);
    int GetScrubberState() const { return m_nScrubberState; }
    void DrawScrubber();
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    void RenderOffscreen() {}
    void DropOffscreenImage() {}
    BOOL IsEditing();
    void CancelEditing();
    BOOL IsNearEdge(int x, int y);
    BOOL AutoScroll(int x, int y);
    VolumeList* GetVolumeList();
    void SetVolumeList(VolumeList* list);
    void DrawOverlayMarks(CDC* dc, Clip* clip, const RECT* clipRect);
    // Paints the clips over the update rectangle.
    void DrawTrack(CDC* dc, const RECT* update);

    // ---- drops (the drop target calls these on the track under the drop)
    void InsertDroppedClips(ClipList* clips, DROPEFFECT effect, POINT point);
    void MoveDroppedClips(ClipList* clips, DROPEFFECT effect, POINT point);

    // ---- clip list notification
    void Update(Notifier* notifier) override;
    void NotifierDeleted(Notifier* notifier) override;

    // ---- mouse (public so that tests can drive a gesture step by step)
    void OnLButtonDown(UINT flags, CPoint point);
    void BeginClipDrag(CPoint point, Clip* clip, UINT flags);
    void OnMouseMove(UINT flags, CPoint point);
    void ContinueEdit(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    // A seek of the movie to the time, limited to the movie; none when the player is there.
    void SeekInsideMovie(Timecode t);
    void OnContextMenu(CWnd* window, CPoint point);
    int GetLastCursorId() const { return m_nLastCursor; }

protected:
    void OnPaint();
    int OnCreate(LPCREATESTRUCT cs);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

    // Helpers of the kinds' insertion walks.
    static void SetReason(CString* reason, UINT id);
    // A clip of a kind the track does not take may only come from another track.
    static BOOL ForeignClipFits(Clip* clip, int ownTrack, UINT refusalId, CString* reason);
    // A list with nothing the track takes is refused, else the base rule decides.
    BOOL FinishCanInsert(BOOL ok, ClipList* clips, Timecode time, CString* reason, UINT refusalId);
    // The audio rows' walk: some offered clip must suit the track, and one that does not refuses
    // with refuseId when it is meant for this track; then the base rule.
    BOOL CanInsertAccepted(ClipList* clips, Timecode time, CString* reason, UINT refuseId);
    // Invalidates a clip's rectangle, with the primary audio spans of a scene and its transitions.
    void InvalidateClip(Clip* clip, BOOL withNeighbours);
    void SetCursorId(int id);
    // Visits, in list order, the clips of the track that may show between the x of left and of
    // right (a few more may come, never one less).
    void ForClipsBetween(ClipList* clips, int left, int right, const std::function<void(Clip*)>& visit);

    int m_nTrack;
    RECT m_rect = {0, 0, 0, 0};
    Notifier* m_pNotifier = NULL;
    std::unique_ptr<ClipIterator> m_cursor;
    TrackDropTarget m_dropTarget;
    Trimmer m_trimmer;
    RECT m_markerBars[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    COLORREF m_markerColour = 0;
    int m_nScrubberState = 0;
    RECT m_scrubberRect = {0, 0, 0, 0};
    int m_nLastX = -1;
    int m_nLastY = -1;
    int m_nLastCursor = -1;
    VolumeChanger m_volumeChanger;

private:
    void DrawTrackClip(CDC* dc, Clip* clip, CRect& r, CBrush* empty);
};
