/*
 * Decides what the movie's main track accepts, where a drop lands and how its clips are painted.
 * CanInsertAt tests a dropped list clip by clip and SnapToTrack moves its time to a cut, both
 * reading the current movie's clip list. For painting, PreparePicons makes the missing thumbnails
 * of the clips in view; DrawOneClip then turns a clip's times into a pixel rectangle, has a Layout
 * method place the picture and a Draw method paint it. A clip still without a thumbnail gets plain
 * colour instead. Sizes and colours come from the shared ScreenLayout.
 */
#include "views/VideoTrack.h"

#include "content/Transition.h"
#include "content/MediaFile.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ScreenLayout.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"

namespace {

// Empty and inverted rectangles are skipped, so callers may pass the result of cutting or
// deflating unchecked: a box 1 pixel wide, deflated by 1 on both sides, has its right edge left of
// its left one.
void Fill(CDC* dc, const RECT& rect, COLORREF colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    CBrush brush(colour);
    dc->FillRect(&rect, &brush);
}

}  // namespace

BOOL VideoTrack::AcceptsAsset(Asset* asset) {
    int type = asset ? asset->GetType() : 0;
    return type == Asset::typeTransition || type == Asset::typeScene || type == Asset::typeGraphic;
}

// A rate below 0.6 of the other is doubled once, then the lower must reach 90% of the higher. 25
// against 50 becomes 50 against 50 and matches; 24 against 25 passes, as 24 >= 22.5; 25 against 30
// fails, as neither is doubled and 25 < 27.
BOOL VideoTrack::HasCompatibleRate(Clip* a, Clip* b) {
    MediaFile* ma = a && a->GetAsset() ? a->GetAsset()->GetMedia() : NULL;
    MediaFile* mb = b && b->GetAsset() ? b->GetAsset()->GetMedia() : NULL;
    if (!ma || !mb)
        return TRUE;
    double ra = ma->GetRate();
    double rb = mb->GetRate();
    if (ra < 0.6 * rb)
        ra = 2 * ra;
    else if (rb < 0.6 * ra)
        rb = 2 * rb;
    double lo = ra < rb ? ra : rb;
    double hi = ra < rb ? rb : ra;
    return lo >= 0.9 * hi;
}

// One clip that does not fit refuses the whole list. A null or empty list leaves ok FALSE, and so
// does one of foreign clips alone, which can refuse but not approve; FinishCanInsert gets that
// result.
BOOL VideoTrack::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    BOOL ok = FALSE;
    Settings* settings = GetSettings();
    BOOL constraints = settings && settings->GetMakeTapeConstraints();
    ClipList* movie = Movie::GetCurrentClipList();
    for (POSITION pos = clips ? clips->GetClips().GetHeadPosition() : NULL; pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        switch (clip->GetAssetType()) {
        case Asset::typeTransition:
            if (!constraints) {
                ok = TRUE;
                break;
            } else {
                // The fit is checked against a clip that is no transition: the one at the time or,
                // where only a transition lies there, the clip before it.
                Clip* target = FindClipAt(time, Asset::typeNotTransition, 0);
                if (!target) {
                    Clip* at = FindClipAt(time, Asset::typeTransition, 0);
                    target = at ? at->GetPrev() : NULL;
                }
                // At the movie's end no clip covers the time itself, so the last unit before it is
                // tried; at time 0 there is nothing earlier to try.
                if (!target && time > 0)
                    target = FindClipAt(time - 1, Asset::typeNotTransition, 0);
                if (!target) {
                    SetReason(reason, 50644);
                    return FALSE;
                }
                if (!clip->GetTransition()->CheckFits(target, time, reason))
                    return FALSE;
                ok = TRUE;
            }
            break;
        case Asset::typeScene:
            if (!ok) {
                Clip* f = movie ? movie->FindFirst(0, Asset::typeScene, 0) : NULL;
                if (f && !HasCompatibleRate(clip, f)) {
                    SetReason(reason, 50852);
                    return FALSE;
                }
                ok = TRUE;
            }
            break;
        case Asset::typeGraphic:
            ok = TRUE;
            break;
        default:
            if (!ForeignClipFits(clip, 0, 50645, reason))
                return FALSE;
            break;
        }
    }
    return FinishCanInsert(ok, clips, time, reason, 50645);
}

// Moves time in place. TRUE does not mean that it moved; FALSE comes back only for a kind other
// than 0.
BOOL VideoTrack::SnapToTrack(Timecode& time, Timecode, ClipList* clips, int kind) {
    if (kind != 0) {
        LogMessage("VideoTrack:SnapToTrack %d ?!?\n", kind);
        return FALSE;
    }
    ClipList* movie = Movie::GetCurrentClipList();
    Clip* last = movie ? movie->FindLast(0, 0, 0) : NULL;
    if (!last) {
        time = 0;
        return TRUE;
    }
    const Timecode end = last->GetStart() + last->GetDuration();
    if (time > end)
        time = end;
    Clip* first = clips && !clips->IsEmpty() ? clips->GetAt(0) : NULL;
    const BOOL isTransition = first && first->GetAssetType() == Asset::typeTransition;
    Clip* tr = FindClipAt(time, Asset::typeTransition, 0);
    // The end lies just past the last clip, so a search there finds nothing and is repeated one
    // unit earlier.
    if (!tr && time == end)
        tr = FindClipAt(time - 1, Asset::typeTransition, 0);
    // A transition dropped on another takes that one's start, whichever edge is nearer.
    if (tr && isTransition) {
        time = tr->GetStart();
        return TRUE;
    }
    Clip* k = tr;
    if (!k) {
        k = FindClipAt(time, Asset::typeNotTransition, 0);
        if (!k && time == end)
            k = FindClipAt(time - 1, Asset::typeNotTransition, 0);
    }
    // A gap on the main track, which the layout does not make: the time stays.
    if (!k)
        return TRUE;
    const Timecode s = k->GetStartAfterTransition();
    const Timecode e = k->GetEndBeforeTransition();
    // A tie goes to the start: with s = 100 and e = 200, time 150 becomes 100 and 151 becomes 200.
    // A dropped transition goes on to the start of the transition already at that cut, if there is
    // one.
    if (time - s <= e - time) {
        time = s;
        if (isTransition)
            if (Clip* in = k->GetInTransition())
                time = in->GetStart();
    } else {
        time = e;
        if (isTransition)
            if (Clip* out = k->GetOutTransition())
                time = out->GetStart();
    }
    return TRUE;
}

// The brush leaves out the first and last pixel rows: for rows 0 to 49 it covers 1 to 48, and row
// 49 gets the track colour. That last row is painted even when the band is too low for the brush.
void VideoTrack::FillClip(CDC* dc, const RECT* r, CBrush* brush) {
    CRect band(r->left, r->top + 1, r->right, r->bottom - 1);
    if (!band.IsRectEmpty())
        dc->FillRect(&band, brush);
    Fill(dc, CRect(r->left, r->bottom - 1, r->right, r->bottom), GetScreenLayout()->GetTrackColor1());
}

// The rectangle is in the layout's own position, not the clip's; the callers shift it.
RECT VideoTrack::GetPictureRect(Clip* clip) {
    ScreenLayout* layout = GetScreenLayout();
    if (clip && clip->GetAssetType() == Asset::typeTransition)
        return *layout->GetVideoTrackRect2();
    return *layout->GetVideoTrackRect1();
}

void VideoTrack::PreparePicons() {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    Toolbox* toolbox = GetToolbox(0);
    // While the user edits or tool 0 is selected, pictures are still made but the cursor is left
    // alone.
    const BOOL busy = IsEditing() || (toolbox && toolbox->GetSelectedTool() == 0);
    BOOL waiting = FALSE;
    // The pictures of the clips in view: those out of it are made when a paint reaches them.
    // Making every clip's picture before each paint would stall a long movie.
    CRect client(0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    if (GetSafeHwnd())
        GetClientRect(&client);
    Timeline* timeline = GetTimeline();
    ForClipsBetween(clips, client.left, client.right, [&](Clip* clip) {
        if (timeline && (timeline->TimeToX(clip->GetEnd()) <= client.left ||
                         timeline->TimeToX(clip->GetStart()) >= client.right))
            return;
        RECT r = GetPictureRect(clip);
        if (clip->HasPicon(&r))
            return;
        // The wait cursor starts with the first missing picture, so a paint with nothing to make
        // does not flicker; waiting pairs it with one EndWaitCursor.
        if (!waiting && !busy && AfxGetApp()) {
            AfxGetApp()->BeginWaitCursor();
            waiting = TRUE;
        }
        clip->EnsurePicon(CRect(0, 0, r.right - r.left, r.bottom - r.top));
    });
    if (waiting)
        AfxGetApp()->EndWaitCursor();
}

// Picture and box move by the same offset, which centres the picture in r and keeps the box around
// it. With r from 100 to 160 and a picture from 0 to 40, dx is 130 - 20 = 110.
void VideoTrack::LayoutTransition(const RECT& r, RECT& picture, RECT& box) {
    ScreenLayout* layout = GetScreenLayout();
    picture = *layout->GetVideoTrackRect2();
    box = *layout->GetVideoTrackRect3();
    const int dx = (r.left + r.right) / 2 - (picture.left + picture.right) / 2;
    const int dy = (r.top + r.bottom) / 2 - (picture.top + picture.bottom) / 2;
    ::OffsetRect(&picture, dx, dy);
    ::OffsetRect(&box, dx, dy);
}

void VideoTrack::DrawTransitionIcon(CDC* dc, Clip* clip, const RECT& r, const RECT& picture, const RECT& box,
                                    COLORREF c) {
    if (picture.right - picture.left <= 2) {
        Fill(dc, picture, c);
        return;
    }
    // The icon is cut to the clip's band.
    int saved = dc->SaveDC();
    dc->IntersectClipRect(&r);
    // Filling the box and then its inside, one pixel smaller all round, leaves a one-pixel border.
    Fill(dc, box, GetScreenLayout()->GetVideoTrackColor5());
    CRect inner(box);
    inner.DeflateRect(1, 1);
    Fill(dc, inner, c);
    if (clip->HasPicon())
        clip->GetPicon()->StretchDraw(dc, &picture);
    else
        Fill(dc, picture, c);
    dc->RestoreDC(saved);
}

// The picture starts at the clip's left edge and is cut at its right; area leaves out the last
// column and row.
void VideoTrack::LayoutScene(Clip* clip, const RECT& r, RECT& picture, RECT& area) {
    picture = GetPictureRect(clip);
    ::OffsetRect(&picture, r.left, 0);
    if (picture.right > r.right)
        picture.right = r.right;
    area = CRect(r.left, 0, r.right - 1, r.bottom - 1);
}

// The thumbnail is drawn at full size through a clip region, so a short clip crops it instead of
// squeezing it. An 80-pixel picture in a 50-pixel clip shows its left 49 columns, the last one
// being left free.
void VideoTrack::DrawScenePicture(CDC* dc, Clip* clip, const RECT& r, const RECT& picture, COLORREF c) {
    CRect full = GetPictureRect(clip);
    full.OffsetRect(r.left, 0);
    CRect visible;
    visible.IntersectRect(&picture, &r);
    if (full.right > r.right)
        visible.right -= 1;
    if (clip->HasPicon() && picture.right - picture.left >= 2) {
        int saved = dc->SaveDC();
        dc->IntersectClipRect(&visible);
        clip->GetPicon()->StretchDraw(dc, &full);
        // Restoring the DC lifts the clip region, which would otherwise cut the frame and marks
        // drawn next.
        dc->RestoreDC(saved);
    } else {
        Fill(dc, picture, c);
    }
}

// Returns the clip's right edge in pixels, or 0 without a timeline.
int VideoTrack::DrawOneClip(CDC* dc, Clip* clip, RECT*) {
    Timeline* timeline = GetTimeline();
    if (!timeline)
        return 0;
    const int x1 = timeline->TimeToX(clip->GetStartAfterTransition());
    const int x2 = timeline->TimeToX(clip->GetEndBeforeTransition());
    CRect client;
    GetClientRect(&client);
    CRect r(x1, client.top, x2, client.bottom);
    AdjustClipRect(&r);
    ScreenLayout* layout = GetScreenLayout();
    const COLORREF c = clip->IsHighlighted() ? layout->GetVideoTrackColor1() : layout->GetVideoTrackColor2();
    if (clip->GetAssetType() == Asset::typeTransition) {
        RECT picture, box;
        LayoutTransition(r, picture, box);
        DrawTransitionIcon(dc, clip, r, picture, box, c);
        const int mid = (r.top + r.bottom) / 2;
        XDC* x = XDC::From(dc);
        // The band around the icon is filled in two halves that share one row: for r from 1 to 61,
        // mid is 31, upper spans 1 to 31 and lower 30 to 60.
        CRect upper(r.left, r.top, r.right - 1, mid - 1 + 1);
        CRect lower(r.left, mid - 1, r.right - 1, r.bottom - 1);
        x->FillBetweenRects(upper, box, &upper, c);
        x->FillBetweenRects(lower, box, &lower, c);
        DrawClipFrame(dc, clip, &r);
    } else {
        RECT picture, area;
        LayoutScene(clip, r, picture, area);
        DrawScenePicture(dc, clip, r, picture, c);
        DrawClipFrame(dc, clip, &r);
        XDC::From(dc)->FillBetweenRects(area, picture, &r, c);
    }
    DrawOverlayMarks(dc, clip, &r);
    return x2;
}
