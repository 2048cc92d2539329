/*
 * Decides where clips may land on the overlay track and which positions attract them. CanInsertAt
 * refuses a drop, SnapToTrack changes the time through its reference, and CheckDropWarning
 * supplies a message when the load times are not kept. The load rules count in frames taken from
 * the settings and apply only with the tape constraints on and at least one clip in the dragged
 * list that is not a transition. They look at neighbours on this track and at clips and
 * transitions in the current movie's list.
 */
#include "views/GraphicTrack.h"

#include "content/Transition.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "views/Timeline.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "views/MovieWnd.h"

namespace {

BOOL Constraints() {
    Settings* settings = GetSettings();
    return settings && settings->GetMakeTapeConstraints();
}

// A null or empty list gives FALSE, which switches the load rules off for it.
BOOL HasNonTransition(ClipList* clips) {
    for (POSITION pos = clips ? clips->GetClips().GetHeadPosition() : NULL; pos;)
        if (clips->GetClips().GetNext(pos)->GetAssetType() != Asset::typeTransition)
            return TRUE;
    return FALSE;
}

// Load times of the overlay hardware, in frames.
struct Loads {
    int g, a, e, total;
};

Loads GetLoads() {
    Settings* settings = GetSettings();
    // Without settings the load times are zero, so no gap is asked for.
    if (!settings)
        return {0, 0, 0, 0};
    return {settings->GetGraphicLoad(), settings->GetAlphaLoad(), settings->GetEffectLoad(),
            settings->GetTotalLoadTime()};
}

// The first not-highlighted clip of the main track that is not a transition overlapping a..b.
Clip* VideoClipOver(Timecode a, Timecode b) {
    ClipList* movie = Movie::GetCurrentClipList();
    return movie ? movie->FindClipAt(a, b, 0, Asset::typeNotTransition, 4, FALSE) : NULL;
}

// Both ends count as inside, so a snap still works at exactly the near distance.
BOOL Inside(Timecode t, Timecode a, Timecode b) { return a <= t && t <= b; }

Timecode NearDistance() {
    Timeline* timeline = GetTimeline();
    return timeline ? timeline->GetNearDistance() : Timecode(0);
}

}  // namespace

BOOL GraphicTrack::AcceptsAsset(Asset* asset) {
    int type = asset ? asset->GetType() : 0;
    return type == Asset::typeTransition || type == Asset::typeGraphic;
}

// At least one transition or graphic must be in the list for ok to become TRUE; other clips can
// only veto through ForeignClipFits. FinishCanInsert then has the last word.
BOOL GraphicTrack::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    BOOL ok = FALSE;
    Settings* settings = GetSettings();
    BOOL constraints = settings && settings->GetMakeTapeConstraints();
    ClipList* movie = Movie::GetCurrentClipList();
    for (POSITION pos = clips ? clips->GetClips().GetHeadPosition() : NULL; pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        switch (clip->GetAssetType()) {
        case Asset::typeTransition: {
            ok = TRUE;
            // With the constraints on, a transition is refused where the movie list has a graphic
            // at that time; the typeGraphic case below holds the mirror rule.
            if (constraints && movie && movie->FindClipAt(time, 0, Asset::typeGraphic, 4)) {
                SetReason(reason, 50651);
                return FALSE;
            }
            // A transition dragged alone needs an overlay at the drop time and must fit it. In a
            // longer list this test is left out.
            if (clips->GetCount() == 1) {
                Clip* overlay = FindClipAt(time, Asset::typeNotTransition, 4);
                if (!overlay) {
                    SetReason(reason, 50644);
                    return FALSE;
                }
                if (!clip->GetTransition()->CheckFits(overlay, time, reason))
                    return FALSE;
            }
            break;
        }
        case Asset::typeGraphic:
            ok = TRUE;
            if (constraints && movie && movie->FindClipAt(time, 0, Asset::typeTransition, 4)) {
                SetReason(reason, 50650);
                return FALSE;
            }
            break;
        default:
            if (!ForeignClipFits(clip, 1, 50647, reason))
                return FALSE;
            break;
        }
    }
    return FinishCanInsert(ok, clips, time, reason, 50647);
}

RECT GraphicTrack::GetPictureRect(Clip*) { return *GetScreenLayout()->GetGraphicTrackRect1(); }

BOOL GraphicTrack::SnapToTrack(Timecode& time, Timecode length, ClipList* clips, int kind) {
    const BOOL single = clips && clips->GetCount() == 1 && clips->GetAt(0)->GetAssetType() == Asset::typeTransition;
    // A lone transition with kind 1 never reaches the load rules: it takes the start of a
    // transition already there, or else goes to the nearer end of the overlay, and without an
    // overlay nothing snaps.
    if (single && kind == 1) {
        if (Clip* transition = FindClipAt(time, Asset::typeTransition, 4)) {
            time = transition->GetStart();
            return TRUE;
        }
        Clip* overlay = FindClipAt(time, Asset::typeNotTransition, 4);
        if (!overlay)
            return FALSE;
        const Timecode s = overlay->GetStart(), e = overlay->GetEnd();
        // With an overlay from 100 to 200 and a length of 30, time 140 goes to 100 and time 160 to
        // 170. A tie goes to the end, and a transition longer than the overlay is held at the
        // overlay's start.
        if (time - s < e - time)
            time = s;
        else
            time = e - length < s ? s : e - length;  // the transition ends with the overlay
        return TRUE;
    }
    // The load rules come first; the general snapping is tried only when they find nothing, so a
    // load gap wins over a nearby clip edge.
    if (kind == 1)
        return SnapToLoadGap(time, length, clips) || Track::SnapToTrack(time, length, clips, 1);
    if (kind == 0)
        return SnapToVideoTrack(time, length, clips) || Track::SnapToTrack(time, length, clips, 0);
    return Track::SnapToTrack(time, length, clips, kind);
}

// Tries the gap after the previous overlay, then the gap before the next one. The time is changed
// only when the result is TRUE.
BOOL GraphicTrack::SnapToLoadGap(Timecode& time, Timecode length, ClipList* clips) {
    if (!Constraints() || !HasNonTransition(clips))
        return FALSE;
    const int L = GetLoads().total;
    const Timecode d = NearDistance();
    // The search reaches back by the load time plus the near distance, so a predecessor is found
    // even when the drop is slightly too far away. A clip that starts at or after the time is no
    // predecessor.
    Clip* p = FindClipAt(time - L - d, time, Asset::typeGraphic, 4);
    if (p && p->GetStart() >= time)
        p = NULL;
    Clip* n = p ? p->GetNext() : NULL;
    while (n && n->GetAssetType() == Asset::typeTransition)
        n = n->GetNext();
    if (p) {
        // A cut on the video track between them frees the overlay from the load gap.
        Clip* v = VideoClipOver(p->GetEnd(), time);
        if (v && (v->GetStart() > p->GetEnd() || v->GetEnd() < time))
            p = NULL;
    }
    // With a load time of 30, a near distance of 5 and a predecessor ending at 100, times 125 to
    // 135 all become 130. A following overlay that starts at or before the time prevents this
    // snap.
    if (p && !(n && n->GetStart() <= time) && Inside(p->GetEnd(), time - L - d, time - L + d)) {
        time = p->GetEnd() + L;
        return TRUE;
    }
    // From here the end of the dragged clips is measured against the next overlay.
    const Timecode end = time + length;
    Clip* m = FindClipAt(end - d, end + L + d, Asset::typeGraphic, 4);
    if (!m)
        return FALSE;
    Clip* before = m->GetPrev();
    // Transitions and highlighted clips are passed over to reach the real neighbour; if that one
    // extends to the drop time or beyond, there is no free gap to snap into.
    while (before && (before->IsHighlighted() || before->GetAssetType() == Asset::typeTransition))
        before = before->GetPrev();
    if (before && before->GetEnd() >= time)
        return FALSE;
    Clip* v = VideoClipOver(end, m->GetStart());
    // A video clip that starts or ends between the two overlays lifts the need for the gap, so
    // there is nothing to snap to.
    if (v && (Inside(v->GetStart(), end, m->GetStart()) || Inside(v->GetEnd(), end, m->GetStart())))
        return FALSE;
    // With load time 30, near distance 5, length 50 and the next overlay at 200, an end from 165
    // to 175 gives time 120, so the clip ends at 170.
    if (Inside(m->GetStart(), end + L - d, end + L + d)) {
        time = m->GetStart() - L - length;
        return TRUE;
    }
    return FALSE;
}

// Aligns the start with the scene's incoming transition or, failing that, the end with the
// outgoing one. As in SnapToLoadGap, the time changes only on success.
BOOL GraphicTrack::SnapToVideoTrack(Timecode& time, Timecode length, ClipList* clips) {
    if (!Constraints() || !HasNonTransition(clips))
        return FALSE;
    ClipList* movie = Movie::GetCurrentClipList();
    if (!movie)
        return FALSE;
    const Loads loads = GetLoads();
    const Timecode d = NearDistance();
    Clip* s = movie->FindClipAt(time, 0, Asset::typeScene, 4);
    if (Clip* in = s ? s->GetInTransition() : NULL) {
        Transition* transition = in->GetTransition();
        const int x = transition && transition->IsFade() ? loads.e : loads.total;
        // The start must lie 15 frames plus a load time past the transition: if it ends at 100 and
        // the load is 30, the target is 145.
        const Timecode t = in->GetEnd() + 15 + x;
        if (Inside(time, t - d, t + d)) {
            time = t;
            return TRUE;
        }
    }
    const Timecode end = time + length;
    Clip* s2 = movie->FindClipAt(end, 0, Asset::typeScene, 4);
    Clip* out = s2 ? s2->GetOutTransition() : NULL;
    if (!out)
        return FALSE;
    Clip* after = out->GetNext();
    Clip* graphic = after && after->GetAssetType() == Asset::typeGraphic ? after : NULL;
    // An outgoing transition asks for room before it only when it is reversed or directly followed
    // by a graphic.
    if (!out->IsReversed() && !graphic)
        return FALSE;
    // The needs add up backwards from the transition's start: at 300, with effect load 10, alpha
    // load 8 and graphic load 12 all due, the end snaps to 270, and a clip of length 50 starts at
    // 220.
    Timecode t2 = out->GetStart() - loads.e;
    if (out->GetTransition() && out->GetTransition()->IsAlphaWipe())
        t2 = t2 - loads.a;
    if (graphic)
        t2 = t2 - loads.g;
    if (Inside(end, t2 - d, t2 + d)) {
        time = t2 - length;
        return TRUE;
    }
    return FALSE;
}

BOOL GraphicTrack::CheckLoadAfterPrevious(Timecode time) {
    const int L = GetLoads().total;
    Clip* p = FindClipAt(time - L, time, Asset::typeGraphic, 4);
    // The gap is too short only if the predecessor ends after time - L; an end at exactly that
    // frame passes, which is where SnapToLoadGap puts the clip.
    if (!p || !(p->GetEnd() > time - L && p->GetEnd() <= time))
        return FALSE;
    Clip* v = VideoClipOver(p->GetEnd(), time);
    // The warning stands when one video clip covers the whole gap or there is no video at all; a
    // clip edge within the gap, its ends included, cancels it.
    return !v || (v->GetStart() < p->GetEnd() && v->GetEnd() > time);
}

BOOL GraphicTrack::CheckLoadBeforeNext(Timecode time, Timecode end) {
    const int L = GetLoads().total;
    Clip* n = FindClipAt(end, end + L, Asset::typeGraphic, 4);
    // The next overlay must start within the dropped range or less than the load time after it; a
    // gap of exactly the load time passes.
    if (!n || !(n->GetStart() >= time && n->GetStart() < end + L))
        return FALSE;
    Clip* v = VideoClipOver(end, n->GetStart());
    return !v || !(Inside(v->GetStart(), end, n->GetStart()) || Inside(v->GetEnd(), end, n->GetStart()));
}

BOOL GraphicTrack::CheckAfterInTransition(Timecode time) {
    ClipList* movie = Movie::GetCurrentClipList();
    Clip* s = movie ? movie->FindClipAt(time, 0, Asset::typeScene, 4) : NULL;
    Clip* in = s ? s->GetInTransition() : NULL;
    // A highlighted transition is left out of the check.
    if (!in || in->IsHighlighted())
        return FALSE;
    const Loads loads = GetLoads();
    const int x = in->IsReversed() ? loads.e : loads.total;
    return time < in->GetEnd() + 15 + x;
}

// Returns a string id, not a flag. A transition within the dropped range is reported first, ahead
// of any shortage of load time.
UINT GraphicTrack::CheckBeforeOutTransition(Timecode time, Timecode end) {
    ClipList* movie = Movie::GetCurrentClipList();
    if (!movie)
        return 0;
    if (movie->FindClipAt(time + 1, end - 1, 0, Asset::typeTransition, 4, FALSE))
        return 50759;
    Clip* c = movie->FindClipAt(end - 1, 0, Asset::typeNotTransition, 4);
    Clip* out = c ? c->GetOutTransition() : NULL;
    if (!out || out->IsHighlighted())
        return 0;
    Clip* after = out->GetNext();
    Clip* graphic =
        after && after->GetAssetType() == Asset::typeGraphic && !after->IsHighlighted() ? after : NULL;
    const Loads loads = GetLoads();
    int need = 0;
    if (out->IsReversed() || graphic) {
        need = loads.e;
        if (out->GetTransition() && out->GetTransition()->IsAlphaWipe())
            need += loads.a;
        if (graphic)
            need += loads.g;
    }
    // With the transition at 300 and a need of 30, an end at 270 passes and 271 warns. A need of
    // zero never warns, even if the clip runs up to the transition.
    return need > 0 && end > out->GetStart() - need ? 50661 : 0;
}

// Reports the first broken rule only, in the order tested, and leaves the message untouched when
// it returns FALSE.
BOOL GraphicTrack::CheckDropWarning(Timecode time, Timecode length, ClipList* clips, CString* message) {
    MovieWnd* wnd = GetMovieWnd();
    if (!Constraints() || !HasNonTransition(clips) || !wnd || wnd->GetViewType() == 1)
        return FALSE;
    const Timecode end = time + length;
    UINT id = 0;
    if (CheckLoadAfterPrevious(time))
        id = 50658;
    else if (CheckLoadBeforeNext(time, end))
        id = 50659;
    else if (CheckAfterInTransition(time))
        id = 50660;
    else
        id = CheckBeforeOutTransition(time, end);
    if (!id)
        return FALSE;
    SetReason(message, id);
    return TRUE;
}
