/*
 * Provides the shared behaviour of a timeline track window: finding clips, judging and carrying
 * out drops, painting, and mouse editing. Clips come from the current movie's list, and the
 * timeline converts between time and x. A press goes first to the volume changer, then to the
 * trimmer, and otherwise starts a clip drag or a rectangle selection; the first two hold the mouse
 * capture until release. The highlight is a provisional selection kept on the clips, separate from
 * the real one, which is changed through commands or on a drop. Notifications from the list
 * discard the cached search cursor.
 */
#include "views/Track.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "audio/VolumeList.h"
#include "content/EditTitleCommand.h"
#include "content/Library.h"
#include "content/NewTitleCommand.h"
#include "media/Player.h"
#include "media/PlayerCommands.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"
#include "model/CopySelectedClipsCommand.h"
#include "model/InsertClipsCommand.h"
#include "model/MoveSelectedClipsCommand.h"
#include "model/Movie.h"
#include "model/MovieSelectViaMouseCommand.h"
#include "model/MovieSelectViaTrackerRectCommand.h"
#include "shell/MessageLog.h"
#include "shell/ResourceLibraries.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "shell/XDC.h"
#include "shell/XPalette.h"
#include "shell/ZandorApp.h"
#include "views/Album.h"
#include "views/ClipSnapshot.h"
#include "views/MovieView.h"
#include "views/MovieWnd.h"
#include "views/SelectToolCommand.h"
#include "views/Snapshot.h"
#include "views/Timeline.h"

namespace {

// Registers the window class on first use and keeps its name in a static string, so the returned
// pointer stays valid between calls. CS_DBLCLKS is needed for OnLButtonDblClk to be reached.
const char* TrackClass() {
    static CString name;
    if (name.IsEmpty())
        name = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, NULL, NULL, NULL);
    return name;
}

// There is no null check, so the screen layout must exist before a track paints or tests its
// edges.
ScreenLayout& Layout() { return *GetScreenLayout(); }

void FillRect(CDC* dc, const RECT& rect, COLORREF colour) {
    CBrush brush(colour);
    dc->FillRect(&rect, &brush);
}

}  // namespace

BEGIN_MESSAGE_MAP(Track, CWnd)
    ON_WM_PAINT()
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

Track::Track(int trackNumber) : m_nTrack(trackNumber) {}

// The subscription is ended first, as the list would otherwise go on notifying a destroyed track.
// The window goes while the track's members still exist.
Track::~Track() {
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    m_pNotifier = NULL;
    m_cursor.reset();
    m_volumeChanger.Detach();
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL Track::PreCreateWindow(CREATESTRUCT& cs) {
    cs.lpszClass = TrackClass();
    return CWnd::PreCreateWindow(cs);
}

BOOL Track::Create(LPCTSTR, LPCTSTR, DWORD style, const RECT& rect, CWnd* parent, UINT id, CCreateContext* context) {
    // The rectangle is kept because many methods use its size as the client area while there is no
    // window.
    m_rect = rect;
    m_volumeChanger.AttachTrack(this);
    m_trimmer.SetTrack(this);
    // Subscribes once, and only if a movie is current. Without a subscription FindClipAt still
    // works, but makes a new iterator for each search.
    if (!m_pNotifier)
        if (ClipList* clips = Movie::GetCurrentClipList()) {
            clips->Subscribe(this);
            m_pNotifier = clips;
        }
    // Every track window has the one registered class and the same title.
    return CWnd::Create(TrackClass(), "ZandorTrack", style, rect, parent, id, context);
}

int Track::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    // Returning -1 makes the window's creation fail, so a track that cannot take drops is not
    // opened at all.
    if (!m_dropTarget.Register(this)) {
        LogMessage("Track::OnCreate() - could not register drop target");
        return -1;
    }
    return 0;
}

// ---- clip list notification

void Track::Update(Notifier* notifier) {
    // Clip positions may have changed: the next search starts afresh.
    m_cursor.reset();
    m_volumeChanger.Update(notifier);
}

// The list is going away, so there is nothing to unsubscribe from. The cursor must go too, because
// it walks that list.
void Track::NotifierDeleted(Notifier*) {
    m_pNotifier = NULL;
    m_cursor.reset();
}

// ---- searching

Clip* Track::FindClipAt(Timecode time, int assetFilter, int selectionMode) {
    // A search at one moment is a range search whose two ends are equal.
    return FindClipAt(time, time, assetFilter, selectionMode, FALSE);
}

Clip* Track::FindClipAt(Timecode time, Timecode limit, int assetFilter, int selectionMode, BOOL startsInRange) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return NULL;
    // The cursor is kept only while the track hears of every change of that list.
    if (m_pNotifier != static_cast<Notifier*>(clips)) {
        // A list this track is not subscribed to could change unnoticed, so the search uses an
        // iterator that lives for this call only.
        m_cursor.reset();
        ClipIterator once(*clips, m_nTrack);
        return once.FindClipAt(time, limit, assetFilter, selectionMode, startsInRange);
    }
    if (!m_cursor)
        m_cursor = std::make_unique<ClipIterator>(*clips, m_nTrack);
    // The kept iterator is reused by later searches until Update or NotifierDeleted drops it.
    return m_cursor->FindClipAt(time, limit, assetFilter, selectionMode, startsInRange);
}

BOOL Track::IsInsideClip(Timecode time) {
    // The search may return a transition or a graphic, which do not count here. The walk goes on
    // to the next clip of another kind, and the start test then rejects one that begins after the
    // time.
    Clip* clip = FindClipAt(time, 0, 0);
    while (clip && (clip->GetAssetType() == Asset::typeTransition || clip->GetAssetType() == Asset::typeGraphic))
        clip = clip->GetNext();
    return clip && clip->GetStart() <= time;
}

// Gives the clip's rectangle in client coordinates at full track height. Its sides leave out the
// parts taken by transitions, so it can be narrower than the clip's whole duration. Without a clip
// or a timeline the result is empty, which no point can hit.
CRect Track::GetClipRect(Clip* clip) {
    Timeline* timeline = GetTimeline();
    CRect client(0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    if (GetSafeHwnd())
        GetClientRect(&client);
    if (!clip || !timeline)
        return CRect(0, 0, 0, 0);
    return CRect(client.left + timeline->TimeToX(clip->GetStartAfterTransition()), client.top,
                 client.left + timeline->TimeToX(clip->GetEndBeforeTransition()), client.bottom);
}

CRect Track::GetClipScreenRect(Clip* clip) {
    CRect r = GetClipRect(clip);
    if (GetSafeHwnd())
        ClientToScreen(&r);
    return r;
}

// Returns the first clip of the given track whose rectangle holds the point. PtInRect excludes the
// right side, so where one clip covers 10 to 50 and the next 50 to 90, x = 50 belongs to the
// second.
Clip* Track::ClipAtPoint(POINT point, int track) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return NULL;
    ClipIterator it(*clips, track);
    for (Clip* clip = it.First(); clip; clip = it.Next())
        if (GetClipRect(clip).PtInRect(point))
            return clip;
    return NULL;
}

// ---- placement rules

BOOL Track::AcceptsAsset(Asset*) { return TRUE; }

// The base rule gives no warning and leaves the text alone.
BOOL Track::CheckDropWarning(Timecode, Timecode, ClipList*, CString*) { return FALSE; }

BOOL Track::OwnsClip(Clip* clip) { return clip && clip->GetTrack() == m_nTrack; }

// The track's own clips are tried first and track 0 second, so edges can be aligned with track 0
// from other tracks. Track 0 itself is not searched twice.
BOOL Track::Snap(Timecode& time, Timecode length, ClipList* clips) {
    if (SnapToTrack(time, length, clips, m_nTrack))
        return TRUE;
    return m_nTrack != 0 && SnapToTrack(time, length, clips, 0);
}

// Moves the time so that the start, or failing that the end, of the dropped material meets a clip
// edge within the near distance. With a distance of 5, a time of 103 near an edge at 100 becomes
// 100. When FALSE is returned the time is unchanged.
BOOL Track::SnapToTrack(Timecode& time, Timecode length, ClipList* clips, int kind) {
    Timeline* timeline = GetTimeline();
    Track* target = timeline ? timeline->GetTrack(kind) : NULL;
    if (!target)
        return FALSE;
    const Timecode d = timeline->GetNearDistance();
    // The first clip decides how the whole list snaps: the choice of edges below depends on
    // whether it is a transition.
    Clip* first = clips && !clips->IsEmpty() ? clips->GetAt(0) : NULL;
    const BOOL isTransition = first && first->GetAssetType() == Asset::typeTransition;
    Clip* a = target->FindClipAt(time - d, time + d, Asset::typeNotTransition, 0, FALSE);
    // Highlighted clips are no snap targets, so material does not catch on clips in the shown
    // selection.
    if (a && !a->IsHighlighted()) {
        Timecode s = isTransition ? a->GetStart() : a->GetStartAfterTransition();
        if (s - d <= time && time <= s + d) {
            time = s;
            return TRUE;
        }
        // A transition lines up with the end before the clip's outgoing transition, other material
        // with the clip's full end.
        Timecode e = isTransition ? a->GetEndBeforeTransition() : a->GetStart() + a->GetDuration();
        if (e - d <= time && time <= e + d) {
            time = e;
            return TRUE;
        }
    }
    const Timecode end = time + length;
    Clip* b = target->FindClipAt(end - d, end + d, Asset::typeNotTransition, 0, FALSE);
    if (b && !b->IsHighlighted()) {
        Timecode s2 = isTransition ? b->GetStart() : b->GetStartAfterTransition();
        if (s2 - d <= end && end <= s2 + d) {
            // The end is what meets the edge, so the length is taken off again: an end at 98 with
            // length 38 and an edge at 100 gives a start of 62.
            time = s2 - length;
            return TRUE;
        }
        Timecode e2 = b->GetStart() + b->GetDuration();
        if (e2 - d <= end && end <= e2 + d) {
            time = e2 - length;
            return TRUE;
        }
    }
    return FALSE;
}

// Callers that want only the yes or no may pass NULL for the reason.
void Track::SetReason(CString* reason, UINT id) {
    if (reason)
        *reason = LoadResString(id);
}

// Decides whether the list may go in at the time. It looks for a clip in the way and then goes
// through the exceptions that allow the place after all; if none applies, the reason names the
// blocking clip's type. An empty or null list is refused.
BOOL Track::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    Clip* first = clips && !clips->IsEmpty() ? clips->GetAt(0) : NULL;
    if (!first) {
        SetReason(reason, 50642);
        return FALSE;
    }
    MovieWnd* wnd = GetMovieWnd();
    int viewType = wnd ? wnd->GetViewType() : 1;
    Timecode end = time;
    // The end is the last moment covered, hence the - 1: a length of 25 at 100 is tested from 100
    // to 124. In the other cases only the single moment is tested, which the boundary rule below
    // relies on.
    if (viewType == 1 && m_nTrack != 0 && first->GetAssetType() != Asset::typeGraphic)
        end = time + clips->GetLength() - 1;
    Clip* p = NULL;
    // In the other view types a transition on track 0 is looked for first, so that it is found
    // ahead of the clips beside it.
    if (viewType != 1 && m_nTrack == 0)
        p = FindClipAt(time, end, Asset::typeTransition, 0, FALSE);
    if (!p)
        p = FindClipAt(time, end, Asset::typeNotTransition, 0, FALSE);
    if (!p)
        return TRUE;
    // Outside track 0, a found clip that is highlighted does not block.
    if (p->IsHighlighted() && m_nTrack != 0)
        return TRUE;
    BOOL isTransition = first->GetAssetType() == Asset::typeTransition;
    // A place exactly on the found clip's starting edge is between clips and so is free, provided
    // that one moment was tested and not a span.
    Timecode s = isTransition ? p->GetStart() : p->GetStartAfterTransition();
    if (time == s && end == time)
        return TRUE;
    if (isTransition) {
        Clip* next = p->GetNext();
        // A transition may also end flush with the found clip: with a clip end of 200 and a length
        // of 30, the time must be 170. This holds only if no clip follows or the next one is
        // free-standing.
        if ((!next || next->IsFreeStanding()) && time == p->GetEnd() - clips->GetLength())
            return TRUE;
        // A time at which an existing transition starts is accepted as well.
        Clip* at = FindClipAt(time, Asset::typeTransition, 0);
        if (at && at->GetStart() == time)
            return TRUE;
    }
    if (reason) {
        CString typeName = p->GetAsset() ? p->GetAsset()->GetTypeName(p) : CString();
        reason->Format(LoadResString(50643), (LPCTSTR)typeName);
    }
    return FALSE;
}

BOOL Track::ForeignClipFits(Clip* clip, int ownTrack, UINT refusalId, CString* reason) {
    // A clip this track does not accept is refused if it belongs here or has track number -1. One
    // that belongs to another track may travel along in the list.
    if (clip->GetTrack() == ownTrack || clip->GetTrack() == -1) {
        SetReason(reason, refusalId);
        return FALSE;
    }
    return TRUE;
}

BOOL Track::FinishCanInsert(BOOL ok, ClipList* clips, Timecode time, CString* reason, UINT refusalId) {
    if (!ok) {
        SetReason(reason, refusalId);
        return FALSE;
    }
    // The qualified call runs the base rule even if a derived class overrides CanInsertAt, so an
    // override can end with this method without calling itself.
    return Track::CanInsertAt(clips, time, reason);
}

// Goes through a mixed list: at least one clip must be of a kind the track accepts, and the others
// must belong to other tracks. A null or empty list leaves ok at FALSE and is refused with the
// given text.
BOOL Track::CanInsertAccepted(ClipList* clips, Timecode time, CString* reason, UINT refuseId) {
    BOOL ok = FALSE;
    for (POSITION pos = clips ? clips->GetClips().GetHeadPosition() : NULL; pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (AcceptsAsset(clip->GetAsset()))
            ok = TRUE;
        else if (!ForeignClipFits(clip, m_nTrack, refuseId, reason))
            return FALSE;
    }
    return FinishCanInsert(ok, clips, time, reason, refuseId);
}

// ---- drops

void Track::InsertDroppedClips(ClipList* clips, DROPEFFECT, POINT) {
    Timeline* timeline = GetTimeline();
    if (!timeline || !clips)
        return;
    // The place comes from the timeline's drop state, not from the point passed in, so the
    // timeline must have set its drop time and track before.
    Timecode time = timeline->GetDropTime();
    int track = timeline->GetDropTrack();
    Clip* first = clips->IsEmpty() ? NULL : clips->GetAt(0);
    if (first && first->GetAssetType() == Asset::typeTransition) {
        // The movie fits the transition against the clip under its start; it may come out shorter.
        first->SetTrack(track);
        // The clip needs its intended track and start before the movie can fit it. The start is
        // then read back, because fitting may have moved it, and is passed to the command as the
        // time while the clip itself returns to 0.
        first->SetStart(time);
        if (Movie* movie = Movie::GetCurrent())
            movie->FitClipAt(first);
        time = first->GetStart();
        first->SetStart(0);
    }
    InsertClipsCommand(clips, time, track).Execute(TRUE);
}

void Track::MoveDroppedClips(ClipList*, DROPEFFECT effect, POINT) {
    Timeline* timeline = GetTimeline();
    ClipList* movie = Movie::GetCurrentClipList();
    if (!timeline || !movie)
        return;
    // The shown selection becomes the real one.
    CDWordArray indices;
    // The move and copy commands work on selected clips, so the highlight has to be turned into
    // the selection before either of them runs.
    movie->GetHighlightedIndices(indices);
    movie->SelectIndices(indices);
    // The move bit is tested first, so an effect with both bits set moves. With neither bit, only
    // the selection has changed.
    if (effect & DROPEFFECT_MOVE)
        MoveSelectedClipsCommand(timeline->GetDropTime(), timeline->GetDropTrack()).Execute(TRUE);
    else if (effect & DROPEFFECT_COPY)
        CopySelectedClipsCommand(timeline->GetDropTime(), timeline->GetDropTrack()).Execute(TRUE);
}

// ---- shown selection

void Track::InvalidateClip(Clip* clip, BOOL withNeighbours) {
    CRect r = GetClipRect(clip);
    InvalidateRect(&r, TRUE);
    Timeline* timeline = GetTimeline();
    if (!timeline)
        return;
    // A scene also affects the audio tracks, so their strips under it and under its two
    // transitions are redrawn. Either transition may be absent.
    if (clip->GetAssetType() == Asset::typeScene) {
        for (Clip* c : {clip, clip->GetOutTransition(), clip->GetInTransition()})
            if (c) {
                CRect span = GetClipRect(c);
                timeline->InvalidateAudioTrackRange(span.left, span.right);
            }
    } else if (withNeighbours && clip->GetAssetType() == Asset::typeTransition) {
        for (Clip* c : {clip->GetPrev(), clip->GetNext()})
            if (c) {
                CRect r2 = GetClipRect(c);
                InvalidateRect(&r2, TRUE);
            }
    }
}

// Shows what a selection rectangle would pick by setting highlights; the real selection stays as
// it was. Clips outside the visible time span keep their current highlight.
void Track::SelectViaTrackerRect(const RECT* screenRect, UINT keyFlags) {
    Timeline* timeline = GetTimeline();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!timeline || !clips || !screenRect)
        return;
    const int viewStart = static_cast<int>(timeline->GetStart());
    const int viewEnd = static_cast<int>(timeline->GetStart() + timeline->GetSpan());
    ClipIterator it(*clips, m_nTrack);
    for (Clip* clip = it.First(); clip; clip = it.Next()) {
        if (!(clip->GetStart() < viewEnd && clip->GetEnd() >= viewStart))
            continue;
        CRect hitRect;
        BOOL hit = hitRect.IntersectRect(GetClipScreenRect(clip), screenRect);
        // With Ctrl, a touched clip shows the opposite of its real selection and the rest show
        // their own. Working from the real selection, and not from the last highlight, means a
        // clip returns to its former look when the rectangle shrinks away from it.
        BOOL shown = (keyFlags & MK_CONTROL) ? (hit ? !clip->IsSelected() : clip->IsSelected()) : hit;
        BOOL before = clip->IsHighlighted();
        clip->SetHighlighted(shown);
        // The values are compared as truth values, since two BOOLs may both be true and yet differ
        // as numbers. Unchanged clips are not redrawn, which limits flicker while dragging.
        if ((before != FALSE) != (shown != FALSE))
            InvalidateClip(clip, FALSE);
    }
}

// Appends to the array without clearing it, so the results of several tracks can be gathered in
// one.
void Track::CollectClipsInRect(const RECT* screenRect, CDWordArray* indices) {
    Timeline* timeline = GetTimeline();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!timeline || !clips || !screenRect || !indices)
        return;
    const int viewStart = static_cast<int>(timeline->GetStart());
    const int viewEnd = static_cast<int>(timeline->GetStart() + timeline->GetSpan());
    int index = 0;
    // The index counts clips of the whole list, not of this track, so it advances for skipped
    // clips too. If the third clip of the list is the first on this track, it is reported as 2.
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos; index++) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (clip->GetTrack() != m_nTrack || !(clip->GetStart() < viewEnd && clip->GetEnd() >= viewStart))
            continue;
        CRect meet;
        if (meet.IntersectRect(GetClipScreenRect(clip), screenRect))
            indices->Add(index);
    }
}

// Redraws the clips whose highlight differs from their real selection. With commit the highlight
// is brought into line first; without it the difference remains and only the picture is refreshed.
void Track::RedrawChangedClips(BOOL commit) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    ClipIterator it(*clips, m_nTrack);
    for (Clip* clip = it.First(); clip; clip = it.Next()) {
        if ((clip->IsSelected() != FALSE) == (clip->IsHighlighted() != FALSE))
            continue;
        if (commit)
            clip->SetHighlighted(clip->IsSelected());
        InvalidateClip(clip, TRUE);
    }
}

void Track::ClearHighlight() {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    ClipIterator it(*clips, m_nTrack);
    for (Clip* clip = it.First(); clip; clip = it.Next())
        if (clip->IsHighlighted()) {
            clip->SetHighlighted(FALSE);
            InvalidateClip(clip, FALSE);
        }
}

// ---- drop marker and scrubber

void Track::ShowInsertMarker(int x1, int x2, COLORREF colour) {
    // The previous marker must go first: inverted bars can be removed only by inverting the same
    // rectangles, which are overwritten below.
    HideInsertMarker();
    int height = m_rect.bottom - m_rect.top;
    if (GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        height = client.Height();
    }
    // The bars are two pixels wide and as high as the client area: x1 = 40 covers columns 40 and
    // 41.
    m_markerBars[0] = CRect(x1, 0, x1 + 2, height);
    m_markerBars[1] = CRect(x2, 0, x2 + 2, height);
    m_markerColour = colour;
    if (!GetSafeHwnd())
        return;
    CClientDC dc(this);
    // The colour value -1 stands for inverting the pixels beneath instead of painting a colour.
    if (colour == static_cast<COLORREF>(-1)) {
        XDC::From(&dc)->InvertRect(m_markerBars[0]);
        XDC::From(&dc)->InvertRect(m_markerBars[1]);
    } else {
        FillRect(&dc, m_markerBars[0], colour);
        FillRect(&dc, m_markerBars[1], colour);
        // No paint may erase them.
        ValidateRect(&m_markerBars[0]);
        ValidateRect(&m_markerBars[1]);
    }
}

void Track::HideInsertMarker() {
    // An empty first bar means that no marker is shown. Without this check a second call would
    // invert an empty place or force a needless repaint.
    if (::IsRectEmpty(&m_markerBars[0]))
        return;
    if (GetSafeHwnd()) {
        // Inverting a second time restores the pixels, so no repaint is needed. Painted bars have
        // destroyed what was beneath them, so that area is painted anew at once.
        if (m_markerColour == static_cast<COLORREF>(-1)) {
            CClientDC dc(this);
            XDC::From(&dc)->InvertRect(m_markerBars[0]);
            XDC::From(&dc)->InvertRect(m_markerBars[1]);
        } else {
            InvalidateRect(&m_markerBars[0], TRUE);
            InvalidateRect(&m_markerBars[1], TRUE);
            UpdateWindow();
        }
    }
    ::SetRectEmpty(&m_markerBars[0]);
    ::SetRectEmpty(&m_markerBars[1]);
}

void Track::SetScrubberState(int state) {
    // State 1 means the scrubber is on the screen and 2 that it is waiting to be drawn. Its old
    // area is redrawn on a change of state and also when 1 is set again.
    if (m_nScrubberState == 1 || m_nScrubberState != state)
        InvalidateRect(&m_scrubberRect, TRUE);
    m_nScrubberState = state;
}

void Track::DrawScrubber() {
    // Draws only in state 2 and moves to 1, so repeated calls do not draw it twice. OnPaint puts
    // the state back to 2 when it paints over the scrubber.
    if (m_nScrubberState != 2)
        return;
    m_nScrubberState = 1;
    Timeline* timeline = GetTimeline();
    if (!timeline || !GetSafeHwnd())
        return;
    // The tail's rectangle is in screen coordinates and is converted for this window. It is kept
    // afterwards, because erasing must reach the place last drawn and not the current one.
    CRect r = timeline->GetTailRect();
    ScreenToClient(&r);
    CClientDC dc(this);
    timeline->GetScrubberTail().Draw(&dc, &r);
    m_scrubberRect = r;
}

// This and the two methods below replace the CWnd calls of the same names so that they do nothing
// while there is no window.
void Track::Invalidate(BOOL erase) {
    if (GetSafeHwnd())
        CWnd::Invalidate(erase);
}

void Track::InvalidateRect(const RECT* rect, BOOL erase) {
    if (!GetSafeHwnd())
        return;
    if (!rect) {
        CWnd::InvalidateRect(NULL, erase);
        return;
    }
    CRect client, r;
    GetClientRect(&client);
    // The rectangle is cut to the client area, and one lying wholly outside causes no repaint.
    if (r.IntersectRect(rect, &client))
        CWnd::InvalidateRect(&r, erase);
}

void Track::UpdateWindow() {
    if (GetSafeHwnd())
        CWnd::UpdateWindow();
}

// ---- editing state

BOOL Track::IsEditing() { return m_trimmer.IsActive() || m_volumeChanger.IsDragging(); }

void Track::CancelEditing() {
    // The trimmer and the volume changer are both told to cancel, so callers need not know which
    // was active.
    m_trimmer.Cancel();
    // The volume changer's own rule for a drag that ends without a release: the envelope goes back
    // to what it was (CancelDrag), not the committing stop that another caller lists.
    m_volumeChanger.CancelDrag();
    ::SetCursor(::LoadCursorA(NULL, IDC_ARROW));
    Invalidate(TRUE);
    UpdateWindow();
}

BOOL Track::IsNearEdge(int x, int) {
    CRect client(0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    if (GetSafeHwnd())
        GetClientRect(&client);
    const int zone = Layout().GetTrackValue1();
    // With a zone of 20 in a window 500 wide, x = 19 and x = 481 are near an edge, 20 and 480 are
    // not. Points just outside the window count too, which matters while the mouse is captured.
    return abs(x - client.left) < zone || abs(x - client.right) < zone;
}

BOOL Track::AutoScroll(int x, int) {
    Timeline* timeline = GetTimeline();
    return timeline && timeline->AutoScroll(x);
}

VolumeList* Track::GetVolumeList() { return m_volumeChanger.GetVolumeList(); }

void Track::SetVolumeList(VolumeList* list) {
    m_volumeChanger.SetVolumeList(list);
    Invalidate(TRUE);
}

// ---- painting

void Track::OnPaint() {
    Timeline* timeline = GetTimeline();
    // This comes before the paint DC is made, so returning here leaves the update region as it is
    // and not validated by this handler.
    if (timeline && timeline->UpdateTracks())
        return;
    CPaintDC dc(this);
    CRect box;
    int kind = dc.GetClipBox(&box);
    if (kind == NULLREGION || kind == ERROR)
        return;
    CRect meet;
    // This paint will cover the scrubber, so it is marked for drawing again.
    if (m_nScrubberState == 1 && meet.IntersectRect(&box, &m_scrubberRect))
        m_nScrubberState = 2;
    XPalette* palette = GetAppPalette();
    CPalette* old = palette ? palette->SelectInto(&dc, FALSE) : NULL;
    DrawTrack(&dc, &box);
    // The former palette goes back before the paint DC is destroyed.
    if (old)
        dc.SelectPalette(old, FALSE);
}

// Paints from left to right. The rectangle r is the part still to be painted: clips move its left
// side along, and what is left at the end is filled as empty track.
void Track::DrawTrack(CDC* dc, const RECT* update) {
    Timeline* timeline = GetTimeline();
    ClipList* clips = Movie::GetCurrentClipList();
    CBrush empty(Layout().GetPlayerColor1());
    // This runs before the client size is read and before a clip is drawn, so that later steps
    // find the preparation done.
    PrepareDrawing();
    CRect client(0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    if (GetSafeHwnd())
        GetClientRect(&client);
    CRect r(update->left, client.top, update->right, client.bottom);
    DrawTopEdge(dc, update);
    DrawBottomEdge(dc, update);
    if (timeline && clips)
        ForClipsBetween(clips, r.left, r.right, [&](Clip* clip) { DrawTrackClip(dc, clip, r, &empty); });
    if (!r.IsRectEmpty())
        FillClip(dc, &r, &empty);
}

// Visits the clips that may show between two x positions. The narrowing is only a first choice,
// and DrawTrackClip still tests each clip's exact position.
void Track::ForClipsBetween(ClipList* clips, int left, int right, const std::function<void(Clip*)>& visit) {
    Timeline* timeline = GetTimeline();
    // Positions map to x in order only while the view spans some time.
    if (!timeline || !(timeline->GetSpan() > 0)) {
        // With no time span the x positions cannot be used for a search, so all clips owned by
        // this track are visited in list order.
        for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
            Clip* clip = clips->GetClips().GetNext(pos);
            if (OwnsClip(clip))
                visit(clip);
        }
        return;
    }
    // The clips of the track before the first that may end past the left edge end at or before
    // it; from the first whose later clips all start at or past the right edge, none shows.
    auto [first, last] = clips->GetPlacedBetween(
        m_nTrack, [&](Timecode reach) { return timeline->TimeToX(reach) <= left; },
        [&](Timecode soonest) { return timeline->TimeToX(soonest) >= right; });
    // Taken out first: drawing a clip may change the list, which makes its index afresh.
    std::vector<Clip*> shown;
    // The pointers from the index are used up in this loop, before a visit can make them stale.
    // OwnsClip has the last word on which clips count.
    for (const ClipList::Placed* p = first; p != last; ++p)
        if (OwnsClip(p->clip))
            shown.push_back(p->clip);
    for (Clip* clip : shown)
        visit(clip);
}

void Track::DrawTrackClip(CDC* dc, Clip* clip, CRect& r, CBrush* empty) {
    Timeline* timeline = GetTimeline();
    // The full start and duration are used here, including the parts under transitions, unlike in
    // GetClipRect.
    int x1 = timeline->TimeToX(clip->GetStart());
    int x2 = timeline->TimeToX(clip->GetStart() + clip->GetDuration());
    if (x2 > r.left && x1 < r.right) {
        if (x1 > r.left) {
            // Empty track before the clip is filled first. With r from 0 to 500 and a clip from
            // 100 to 200, 0 to 100 is filled and r then starts at 100.
            CRect gap(r.left, r.top, x1, r.bottom);
            FillClip(dc, &gap, empty);
            r.left = x1;
        }
        // DrawOneClip must return the x at which its drawing ended, as the next clip or gap
        // continues from there.
        r.left = DrawOneClip(dc, clip, &r);
    }
}

void Track::DrawTopEdge(CDC* dc, const RECT* update) {
    // Only the top row is painted, one pixel high and as wide as the update area.
    FillRect(dc, CRect(update->left, 0, update->right, 1), Layout().GetPrimaryAudioTrackColor1());
}

void Track::DrawBottomEdge(CDC* dc, const RECT* update) {
    CRect client(0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    if (GetSafeHwnd())
        GetClientRect(&client);
    FillRect(dc, CRect(update->left, client.bottom - 1, update->right, client.bottom), Layout().GetTrackColor1());
}

void Track::FillClip(CDC* dc, const RECT* rect, CBrush* brush) {
    // The first and last rows are left out because the edge lines drawn before must stay. A
    // rectangle two pixels high or less therefore paints nothing.
    CRect r(rect->left, rect->top + 1, rect->right, rect->bottom - 1);
    if (!r.IsRectEmpty())
        dc->FillRect(&r, brush);
}

void Track::DrawClipFrame(CDC* dc, Clip*, const RECT* r) {
    // The three pieces do not overlap: the top right pixel, the bottom row without its last
    // column, and the right column below that pixel.
    FillRect(dc, CRect(r->right - 1, 0, r->right, 1), Layout().GetVideoTrackColor3());
    FillRect(dc, CRect(r->left, r->bottom - 1, r->right - 1, r->bottom), Layout().GetVideoTrackColor4());
    FillRect(dc, CRect(r->right - 1, 1, r->right, r->bottom), Layout().GetVideoTrackColor5());
}

int Track::DrawOneClip(CDC*, Clip*, RECT*) {
    // The base class has no picture for a clip. A derived track supplies its own version, and the
    // log names the class that lacks one.
    LogMessage("%s: missing DrawOneClip\n", GetRuntimeClass() ? GetRuntimeClass()->m_lpszClassName : "Track");
    return 0;
}

void Track::DrawOverlayMarks(CDC* dc, Clip* clip, const RECT* clipRect) {
    ClipList* clips = Movie::GetCurrentClipList();
    Timeline* timeline = GetTimeline();
    if (!clips || !timeline)
        return;
    CDWordArray times;
    clips->GetOverlayTimes(times, clip);
    for (INT_PTR i = 0; i < times.GetSize(); i++) {
        // Each overlay time becomes a line one pixel wide over the height of the clip's rectangle.
        int x = timeline->TimeToX(Timecode(static_cast<int>(times[i])));
        FillRect(dc, CRect(x, clipRect->top, x + 1, clipRect->bottom), Layout().GetTrackColor2());
    }
}

// ---- mouse

void Track::SetCursorId(int id) {
    // The cursors live in the common library, not in the language library the framework reads.
    ResourceLibraries* libraries = GetResourceLibraries();
    // Id 0, absent libraries and a failed load all end in the ordinary arrow.
    HCURSOR cursor = id && libraries ? libraries->LoadCursor(MAKEINTRESOURCE(id)) : NULL;
    ::SetCursor(cursor ? cursor : ::LoadCursorA(NULL, IDC_ARROW));
}

void Track::OnLButtonDown(UINT flags, CPoint point) {
    // Playback stops before the press is examined, so that nothing moves under the edit that may
    // begin.
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    Timeline* timeline = GetTimeline();
    if (timeline)
        timeline->SetGrabPoint(point);
    Clip* clip = ClipAtPoint(point, m_nTrack);
    BOOL capture = FALSE;
    // The volume changer is asked first, so where its handle lies over a clip edge it wins over
    // the trimmer. Both receive the clip even when it is null.
    if (m_volumeChanger.HitTest(clip, flags, point.x, point.y)) {
        m_volumeChanger.BeginDrag(clip, flags, point.x, point.y);
        capture = TRUE;
    } else if (m_trimmer.HitTest(clip, flags, point)) {
        m_trimmer.BeginDrag(clip, flags, point);
        capture = TRUE;
    }
    if (capture) {
        // The last position and cursor are forgotten, so the first move of this drag is not
        // mistaken for a repeat of one from an earlier drag.
        m_nLastX = m_nLastY = m_nLastCursor = -1;
        // The capture keeps moves and the release coming here when the mouse leaves the track.
        // ContinueEdit and OnLButtonUp both depend on it.
        if (GetSafeHwnd())
            SetCapture();
        Default();
        return;
    }
    if (clip) {
        ::SetCursor(::LoadCursorA(NULL, IDC_ARROW));
        BeginClipDrag(point, clip, flags);
    } else if (timeline) {
        // An empty place starts a selection rectangle, which is handled in screen coordinates
        // because it can span several tracks.
        CPoint screen = point;
        if (GetSafeHwnd())
            ClientToScreen(&screen);
        timeline->TrackerSelect(flags, screen);
    }
    Default();
}

// Offers the pressed clip for dragging and treats the press as a click if no drag came of it.
// DragMovieClips returns when the drag is over, so the code after it sees the outcome.
void Track::BeginClipDrag(CPoint point, Clip* pressed, UINT flags) {
    MovieView* view = GetMovieView();
    ClipList* clips = Movie::GetCurrentClipList();
    Timeline* timeline = GetTimeline();
    if (!view || !clips || !pressed)
        return;
    // The clip is held for the length of the drag because it is looked at again afterwards, when
    // the list may have changed.
    RefPtr<Clip> clip(pressed);
    // The drag and the selection command name a clip by its position in the whole list, not within
    // this track.
    int index = -1;
    {
        int i = 0;
        for (POSITION pos = clips->GetClips().GetHeadPosition(); pos; i++)
            if (clips->GetClips().GetNext(pos) == clip) {
                index = i;
                break;
            }
    }
    CPoint screen = point;
    if (GetSafeHwnd())
        ClientToScreen(&screen);
    // A square reaching 10 pixels each way from the press: at (300, 200) it covers 290 to 310 and
    // 190 to 210.
    CRect start(screen.x - 10, screen.y - 10, screen.x + 10, screen.y + 10);
    bool dragStarted = false;
    const DROPEFFECT effect = ClipSnapshot::DragMovieClips(*view, *clips, index, flags, false, start, &dragStarted);
    // A click without a drag is one selection step that also moves the play position; a drag
    // dropped nowhere changes nothing.
    if (effect == DROPEFFECT_NONE && (!clip->IsHighlighted() || !dragStarted)) {
        Timecode t = timeline ? timeline->XToTime(point.x) : Timecode(0);
        MovieSelectViaMouseCommand(index, flags, t).Execute(TRUE);
    }
}

void Track::OnMouseMove(UINT flags, CPoint point) {
    // While an edit is running, moves belong to it and no new hit test is made.
    if (IsEditing()) {
        ContinueEdit(flags, point);
        return;
    }
    Clip* clip = ClipAtPoint(point, m_nTrack);
    // The tests follow the order used in OnLButtonDown, so the cursor shows what a press here
    // would take hold of. A selected clip gets the drag cursor, except for a scene with no
    // neighbour on either side.
    int id = 0;
    if (m_volumeChanger.HitTest(clip, flags, point.x, point.y))
        id = m_volumeChanger.GetCursorId();
    else if (m_trimmer.HitTest(clip, flags, point))
        id = m_trimmer.GetCursor(point, flags & MK_LBUTTON);
    else if (clip && clip->IsSelected() &&
             (clip->GetAssetType() != Asset::typeScene || clip->GetPrev() || clip->GetNext()))
        id = 151;
    SetCursorId(id);
    m_nLastCursor = id;
}

void Track::ContinueEdit(UINT flags, CPoint point) {
    // The capture was lost without a release, so the edit is called off and not committed.
    if (GetSafeHwnd() && GetCapture() != this) {
        m_trimmer.Cancel();
        m_volumeChanger.CancelDrag();
        return;
    }
    BOOL changed = FALSE;
    int cursor = 0;
    if (m_volumeChanger.IsDragging()) {
        // Windows may report a move without a change of position; such repeats are dropped. A
        // volume drag counts both directions.
        if (point.x == m_nLastX && point.y == m_nLastY)
            return;
        changed = m_volumeChanger.OnDrag(flags, point.x, point.y);
        cursor = m_volumeChanger.GetCursorId();
    } else {
        // Vertical moves do not change an edge.
        if (point.x == m_nLastX)
            return;
        changed = m_trimmer.DragTo(flags, point);
        cursor = m_trimmer.GetCursor(point, 1);
    }
    m_nLastX = point.x;
    m_nLastY = point.y;
    // The cursor is set only on a change. Since the press reset the last id to -1, the first real
    // move sets it.
    if (cursor != m_nLastCursor) {
        SetCursorId(cursor);
        m_nLastCursor = cursor;
    }
    // Near either end the timeline scrolls, so an edge or volume point can be taken beyond the
    // visible part.
    if (IsNearEdge(point.x, point.y))
        if (Timeline* timeline = GetTimeline())
            timeline->AutoScroll(point.x);
    // Painting at once keeps the picture level with the mouse and does not wait for the message
    // queue to empty.
    if (changed)
        UpdateWindow();
}

void Track::OnLButtonUp(UINT, CPoint) {
    // Without the capture there is no edit of this track to finish, and a release after an
    // ordinary click falls through to the default handling.
    if (GetSafeHwnd() && GetCapture() == this) {
        ReleaseCapture();
        if (m_trimmer.IsActive()) {
            m_trimmer.Finish();
            Invalidate(TRUE);
        } else if (m_volumeChanger.IsDragging()) {
            m_volumeChanger.EndDrag();
            Invalidate(TRUE);
        }
    }
    Default();
}

void Track::OnLButtonDblClk(UINT flags, CPoint point) {
    // Windows sends the double-click in place of the second press, so the press is handled here
    // first. That also gives the clip its selection before the title command below is tested.
    OnLButtonDown(flags, point);
    // The press may have begun a trim or volume drag; it must end here, before a tool is opened
    // over it.
    if (GetSafeHwnd() && GetCapture() == this) {
        ReleaseCapture();
        // The edge the press took ends at once; unmoved, it records no trim.
        if (m_trimmer.IsActive())
            m_trimmer.Finish();
        else if (m_volumeChanger.IsDragging())
            m_volumeChanger.EndDrag();
        Invalidate(TRUE);
    }
    ZandorApp* app = GetApp();
    Timeline* timeline = GetTimeline();
    // The rest applies in mode 1, editing, only.
    if (!app || app->GetMode() != 1 || !timeline)
        return;
    int tool = GetToolIndex();
    Timecode t = timeline->XToTime(point.x);
    Clip* c = FindClipAt(t, 0, 0);
    if (c) {
        // A title the press has just shown selected opens in the title designer; any other clip
        // opens the media tool for it.
        EditTitleCommand edit(t, m_nTrack, CString());
        if (edit.CanDo()) {
            edit.Run();
            return;
        }
        // The clip is not a title that can be edited, so tool 0 is opened whatever tool was in
        // use.
        tool = 0;
    } else if (m_nTrack == 1) {
        // An empty place on track 1 makes a new title, if the command allows it; otherwise the
        // current tool is kept.
        NewTitleCommand make(t, 1, CString(), -1);
        if (make.CanDo()) {
            make.Run();
            return;
        }
    }
    if (!c)
        SeekInsideMovie(t);
    SelectToolCommand(tool).Execute(TRUE);
}

// Past the movie's end no clip lies under the time, so the player could not follow the scrubber
// there: the seek is limited to the movie as the ruler's are (its last frame, and 0).
void Track::SeekInsideMovie(Timecode t) {
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!movie)
        return;
    // With a length of 300 the last frame is 299. An empty movie gives -1, which the test for
    // negative times below raises to 0, so the two limits must stay in this order.
    const Timecode last = clips ? clips->GetLength() - 1 : Timecode(0);
    if (t > last)
        t = last;
    if (t < 0)
        t = 0;
    // A seek to the present position would be an empty command, so none is run.
    if (movie->GetPlayerTime() != t)
        SeekCommand(t, SeekCommand::kindMovie).Execute(TRUE);
}

void Track::OnRButtonDown(UINT flags, CPoint point) {
    // A right press during a trim or volume drag is ignored, so the selection cannot change under
    // the edit.
    if (IsEditing())
        return;
    if (Player* player = GetPlayer())
        player->ExecuteStop();
    Timeline* timeline = GetTimeline();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!timeline || !clips)
        return;
    Timecode t = timeline->XToTime(point.x);
    Clip* clip = ClipAtPoint(point, m_nTrack);
    if (clip) {
        // A clip that is already selected keeps the selection as it is, so the menu can act on
        // several clips. Another clip is selected first.
        if (!clip->IsSelected()) {
            int index = 0;
            for (POSITION pos = clips->GetClips().GetHeadPosition(); pos; index++)
                if (clips->GetClips().GetNext(pos) == clip)
                    break;
            MovieSelectViaMouseCommand(index, 0, t).Execute(TRUE);
        }
    } else {
        // On an empty place the selection command is given an empty rectangle and no keys, and the
        // play position then moves to the pressed time.
        MovieSelectViaTrackerRectCommand(CRect(0, 0, 0, 0), 0).Execute(TRUE);
        SeekInsideMovie(t);
    }
    // The track and time pressed become the movie window's insertion point, whether or not a clip
    // was hit.
    if (MovieWnd* wnd = GetMovieWnd())
        wnd->SetInsertPoint(m_nTrack, t);
    (void)flags;
    Default();
}

void Track::OnContextMenu(CWnd*, CPoint point) {
    // A menu id of 0 means that the track has no context menu.
    if (IsEditing() || GetContextMenuId() == 0)
        return;
    CMenu menu;
    if (!menu.LoadMenu(GetContextMenuId()))
        return;
    // The menu is a bar whose first submenu is the popup. The choice is sent to the main window,
    // so the commands are handled there and not by the track.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, AfxGetMainWnd());
    menu.DestroyMenu();
}
