// Trimming of clip edges on a track. The user grabs the start or end of a selected clip, the cut
// between two selected clips or an edge of a transition and drags it: the movie changes live, the
// tracks repaint and the player shows the frame at the edge; on release one undoable trim command
// records the whole move. The live changes are put back from copies taken when the drag began
// before every step and before the command runs. Each track window owns one trimmer; the media
// tool's trim buttons drive it through BeginEdge and MoveTo.
#pragma once
#include <afxwin.h>

#include <vector>

#include "model/RefPtr.h"
#include "model/Timecode.h"

class Clip;
class ClipList;
class Track;

class Trimmer {
public:
    // What is grabbed.
    enum {
        edgeNone = 0,
        edgeStart = 1,          // the start of a clip
        edgeEnd = 2,            // the end of a clip
        edgeCutBefore = 3,      // the cut between a clip and the previous one, both selected
        edgeCutAfter = 4,       // the cut between a clip and the next one, both selected
        edgeTransitionStart = 5,
        edgeTransitionEnd = 6,
    };
    // Cursor resources.
    enum {
        cursorNone = 151,
        cursorAtUpper = 152,
        cursorAtLower = 153,
        cursorEdge = 154,
        cursorCutAtUpper = 155,
        cursorCutAtLower = 156,
        cursorCutFixed = 157,
        cursorCut = 162,
    };
    // Closer than this to an edge, in pixels, grabs it; narrower clips cannot be trimmed.
    enum { kGrabPixels = 6, kNarrowestPixels = 12 };

    // Idle, with an empty saved list.
    Trimmer();
    // Puts the movie's clips back when a trim is still running.
    ~Trimmer();
    Trimmer(const Trimmer&) = delete;
    Trimmer& operator=(const Trimmer&) = delete;

    void SetTrack(Track* track);
    Track* GetTrack() const { return m_pTrack; }
    // The track that shows the same clips, repainted with this one.
    void SetLinkedTrack(Track* track) { m_pLinkedTrack = track; }
    Track* GetLinkedTrack() const { return m_pLinkedTrack; }

    // Finds the edge under the pointer (on a clip that is not selected: the selected neighbour's)
    // with its limits and keeps them; TRUE when it can be grabbed. The key flags are not used.
    BOOL HitTest(Clip* clip, UINT flags, CPoint point);
    // Starts a drag after a successful HitTest. The edge stays where it is: the press changes
    // nothing, and DragTo moves the edge as far as the pointer has moved since.
    void BeginDrag(Clip* clip, UINT flags, CPoint point);
    // Starts a trim of the clip's start (end FALSE) or end from the media tool. No limits are
    // computed: the caller keeps the times it moves to in range.
    void BeginEdge(Clip* clip, BOOL end);
    // Moves the edge by the time the pointer has moved since the press, held inside the limits;
    // the result of MoveTo.
    BOOL DragTo(UINT flags, CPoint point);
    // Moves the edge to the time, not clamped; FALSE when it is there already.
    BOOL MoveTo(Timecode t);
    // The cursor resource for the pointer: the limit cursors when the edge is at a limit.
    int GetCursor(CPoint point, BOOL dragging) const;
    Timecode GetEdgeTime() const { return m_edgeTime; }
    BOOL IsActive() const { return m_pClip != NULL && m_nEdge != edgeNone; }
    // Ends the trim and records it as one command when the edge moved.
    void Finish();
    // Ends the trim and puts the clips back, with no command.
    void Cancel();
    // Puts the saved clip times back into the movie, each into the clip it was taken from.
    void ResetTimes();

    // ---- state, for the tools and for tests
    int GetEdgeKind() const { return m_nEdge; }
    Clip* GetClip() const { return m_pClip; }
    Clip* GetPrevClip() const { return m_pPrev; }
    Clip* GetNextClip() const { return m_pNext; }
    Timecode GetCurrentTime() const { return m_currentTime; }
    Timecode GetDelta() const { return m_delta; }
    Timecode GetLowerLimit() const { return m_lowerLimit; }
    Timecode GetUpperLimit() const { return m_upperLimit; }
    Timecode GetStartReference() const { return m_startReference; }
    Timecode GetEndReference() const { return m_endReference; }
    int GetTrackHeight() const { return m_nTrackHeight; }
    BOOL IsChanged() const { return m_bChanged; }
    int GetSavedCount() const;

private:
    // The clip whose edge the pointer names: the clip itself when selected, else its neighbour on
    // the side of the pointer.
    Clip* Candidate(Clip* clip, CPoint point) const;
    // Edge kind, neighbours, references and limits for the candidate at the pointer's x.
    int FindEdge(Clip* clip, int x);
    void ComputeLimits();
    Timecode EarliestStart(Clip* clip) const;
    Timecode LatestEnd(Clip* clip) const;
    Timecode LongestTransition(Clip* clip) const;
    // Clones of every clip of the movie, each beside the clip it was taken from.
    void SaveClips();
    void ForgetClips();
    static void CutEarlierClips(Clip* clip, Timecode t);
    static void CutLaterClips(Clip* clip, Timecode t);
    void SetTrimming(BOOL trimming);
    int ToX(Timecode t) const;
    Timecode ToTime(int x) const;
    // The edge's time as the cursor sees it when not dragging.
    Timecode ClipEdge() const;
    // Where a drag puts the edge for the pointer, before the limits.
    Timecode DraggedTime(CPoint point) const;

    Track* m_pTrack = NULL;
    Track* m_pLinkedTrack = NULL;
    int m_nTrackHeight = 0;
    Timecode m_edgeTime = -1;
    Timecode m_currentTime = -1;
    Timecode m_delta = 0;
    Timecode m_startReference = 0;
    Timecode m_endReference = 0;
    int m_nEdge = edgeNone;
    Clip* m_pClip = NULL;
    Clip* m_pPrev = NULL;
    Clip* m_pNext = NULL;
    Timecode m_lowerLimit = 0;
    Timecode m_upperLimit = 0;
    // The edge time minus the pointer's time at the press: the edge keeps that distance from the
    // pointer while it is dragged. 0 when no drag runs.
    Timecode m_grabOffset = 0;
    RefPtr<ClipList> m_savedClips;
    // The movie's clips in the order of their clones in the saved list.
    std::vector<RefPtr<Clip>> m_originals;
    BOOL m_bChanged = FALSE;
};
