/*
 * Drags a clip's edge, a cut between two clips or a transition's edge, previewing on the movie's
 * own clips and recording one command at the end. A hit test chooses the edge and stores the clip,
 * its neighbours and the limits; starting the drag then saves copies of all clips. Every move
 * first restores the saved values and then applies the whole offset from the edge's first
 * position. Finishing restores once more before the command runs, so the command meets the movie
 * as it was before the preview. Cancelling restores and clears the state.
 */
#include "views/Trimmer.h"

#include <unordered_set>

#include "audio/VolumeList.h"
#include "content/Transition.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "model/OverlapTrimCommand.h"
#include "model/TransitionDurationCommand.h"
#include "model/TrimEndCommand.h"
#include "model/TrimStartCommand.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/Track.h"

namespace {

BOOL IsTransition(const Clip* clip) { return clip && clip->GetAssetType() == Asset::typeTransition; }

BOOL IsHighlighted(const Clip* clip) { return clip && clip->IsHighlighted(); }

// The first transition of the video track that overlaps the range from a to b.
Clip* FirstVideoTransitionIn(Timecode a, Timecode b) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return NULL;
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* c = clips->GetClips().GetNext(pos);
        // Both comparisons are strict, so a transition that only touches the range does not count:
        // for the range 100 to 200, one from 200 to 230 is passed over.
        if (c->GetTrack() == 0 && IsTransition(c) && c->GetStart() < b && c->GetEnd() > a)
            return c;
    }
    return NULL;
}

// Graphics on the titles track may not reach into a transition of the video track while the
// make-tape constraints are on.
BOOL KeepsOutOfTransitions(const Clip* clip) {
    Settings* settings = GetSettings();
    return settings && settings->GetMakeTapeConstraints() && clip->GetTrack() == 1 &&
           clip->GetAssetType() == Asset::typeGraphic;
}

}  // namespace

Trimmer::Trimmer() : m_savedClips(new ClipList) {}

Trimmer::~Trimmer() {
    // A trimmer destroyed in the middle of a drag still puts the previewed clips back.
    if (m_pClip || m_bChanged)
        Cancel();
}

void Trimmer::SetTrack(Track* track) {
    m_pTrack = track;
    if (track) {
        RECT r = track->GetRect();
        m_nTrackHeight = r.bottom - r.top;
    }
}

int Trimmer::GetSavedCount() const { return m_savedClips ? m_savedClips->GetCount() : 0; }

int Trimmer::ToX(Timecode t) const {
    Timeline* timeline = GetTimeline();
    return timeline ? timeline->TimeToX(t) : 0;
}

Timecode Trimmer::ToTime(int x) const {
    Timeline* timeline = GetTimeline();
    return timeline ? timeline->XToTimeUnclamped(x) : Timecode(0);
}

void Trimmer::SetTrimming(BOOL trimming) {
    if (Timeline* timeline = GetTimeline())
        timeline->SetTrimming(trimming);
}

// ---- finding the edge

Clip* Trimmer::Candidate(Clip* clip, CPoint point) const {
    if (!clip || clip->IsHighlighted())
        return clip;
    // An unselected clip has no edges of its own to grab, so the neighbour on the pointer's side
    // is offered instead. For a clip visible from 100 to 200 the middle is 150: left of it the
    // previous clip is tried, otherwise the next. FindEdge then refuses that one too unless it is
    // highlighted.
    const int middle = (clip->GetStartAfterTransition().GetValue() + clip->GetEndBeforeTransition().GetValue()) / 2;
    return point.x < ToX(middle) ? clip->GetPrev() : clip->GetNext();
}

// Not a pure question: a hit leaves edge, clip, neighbours and limits in the members, and
// BeginDrag starts from exactly these.
BOOL Trimmer::HitTest(Clip* clip, UINT, CPoint point) {
    if (!GetTimeline())
        return FALSE;
    return FindEdge(Candidate(clip, point), point.x) != edgeNone;
}

int Trimmer::FindEdge(Clip* c, int x) {
    m_nEdge = edgeNone;
    if (!c || !c->IsHighlighted())
        return m_nEdge;
    // The references are the edges outside any transition, so the grab zones lie where the clip
    // itself becomes visible.
    m_startReference = c->GetStartAfterTransition();
    m_endReference = c->GetEndBeforeTransition();
    const int xs = ToX(m_startReference), xe = ToX(m_endReference);
    if (xe - xs < kNarrowestPixels)
        return m_nEdge;
    m_pClip = c;
    m_pPrev = c->IsFreeStanding() ? NULL : c->GetPrev();
    m_pNext = c->GetNext();
    // A next clip that begins before this one ends does not meet it at a cut. Without a neighbour
    // the end is trimmed as a plain end, and a transition offers no end edge.
    if (m_pNext && c->GetStart() + c->GetDuration() > m_pNext->GetStart())
        m_pNext = NULL;
    const BOOL transition = IsTransition(c);
    // Between two highlighted clips that are not transitions the cut itself is moved, otherwise
    // only this clip's start. A free-standing transition has no start edge to grab.
    if (abs(x - xs) < kGrabPixels) {
        if (transition)
            m_nEdge = c->IsFreeStanding() ? edgeNone : edgeTransitionStart;
        else
            m_nEdge = m_pPrev && !IsTransition(m_pPrev) && m_pPrev->IsHighlighted() ? edgeCutBefore : edgeStart;
    }
    // Near both edges of a narrow clip the end wins.
    if (abs(x - xe) < kGrabPixels) {
        if (transition)
            m_nEdge = m_pNext ? edgeTransitionEnd : edgeNone;
        else
            m_nEdge = m_pNext && !IsTransition(m_pNext) && m_pNext->IsHighlighted() ? edgeCutAfter : edgeEnd;
    }
    if (m_nEdge == edgeNone)
        return m_nEdge;
    ComputeLimits();
    // Equal limits leave no room to move, so no edge is reported and no drag can begin from it.
    if (m_lowerLimit == m_upperLimit)
        m_nEdge = edgeNone;
    return m_nEdge;
}

void Trimmer::ComputeLimits() {
    Clip* c = m_pClip;
    // The limits must be measured at the visible edge, which is what the pointer drags. A clip
    // from 100 to 300 whose opening transition ends at 120 has in = 20, so an earliest start of 50
    // becomes a lower limit of 70. For the end, out is likewise the distance from the real end to
    // the visible one.
    const Timecode in = m_startReference - c->GetStart();
    const Timecode out = m_endReference - c->GetEnd();
    switch (m_nEdge) {
    case edgeStart:
        m_lowerLimit = EarliestStart(c) + in;
        m_upperLimit = c->GetLastFrameTime() + out;
        m_edgeTime = m_startReference;
        break;
    case edgeEnd:
        m_lowerLimit = c->GetFirstFrameTime() + in;
        m_upperLimit = LatestEnd(c) + out;
        m_edgeTime = c->GetEnd() + out;
        break;
    case edgeCutBefore: {
        // A cut can go left as far as the clip on its right can start, and right as far as the
        // clip on its left can end. edgeCutAfter uses the same rule with the next clip as the
        // right one.
        m_lowerLimit = c->GetMinStart();
        Movie* movie = Movie::GetCurrent();
        m_upperLimit = m_pPrev ? m_pPrev->GetMaxEnd() : movie ? movie->GetLength() : Timecode(0);
        m_edgeTime = c->GetStart();
        break;
    }
    case edgeCutAfter:
        m_lowerLimit = m_pNext ? m_pNext->GetMinStart() : Timecode(0);
        m_upperLimit = c->GetMaxEnd();
        m_edgeTime = c->GetEnd();
        break;
    case edgeTransitionStart:
        // The transition's end stays fixed while its start moves. With an end at 230 and a longest
        // duration of 50 the start may lie between 180 and 230.
        m_lowerLimit = c->GetEnd() - LongestTransition(c);
        m_upperLimit = c->GetEnd();
        m_edgeTime = c->GetStart();
        break;
    case edgeTransitionEnd:
        m_lowerLimit = c->GetStart();
        m_upperLimit = c->GetStart() + LongestTransition(c);
        m_edgeTime = c->GetEnd();
        break;
    default:
        break;
    }
}

Timecode Trimmer::EarliestStart(Clip* c) const {
    Timecode m = c->GetMinStart();
    if (KeepsOutOfTransitions(c))
        if (Clip* transition = FirstVideoTransitionIn(m, c->GetStart()))
            m = transition->GetEnd();
    return m;
}

Timecode Trimmer::LatestEnd(Clip* c) const {
    Timecode m = c->GetMaxEnd();
    if (KeepsOutOfTransitions(c))
        if (Clip* transition = FirstVideoTransitionIn(c->GetStart() + 1, m))
            m = transition->GetStart();
    return m;
}

Timecode Trimmer::LongestTransition(Clip* c) const {
    Transition* transition = c->GetTransition();
    Timecode longest = transition ? transition->GetMaxDuration(c) : Timecode(0);
    Clip* before = c->GetPrevLink();
    if (before && before->GetAssetType() == Asset::typeScene) {
        // The transition may not cover the whole visible part of the scene before it; one time
        // unit must remain. A scene visible from 100 and ending at 200 leaves room for 99. The
        // next clip is measured the same way below, and the smallest value wins.
        Timecode room = before->GetEnd() - before->GetStartAfterTransition() - 1;
        if (room < longest)
            longest = room;
    }
    if (Clip* next = c->GetNext()) {
        Timecode room = next->GetEndBeforeTransition() - next->GetStart() - 1;
        if (room < longest)
            longest = room;
    }
    return longest;
}

// ---- running a trim

void Trimmer::SaveClips() {
    ForgetClips();
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    // Clips of all tracks are copied, since a trim also changes neighbours. The two containers are
    // filled in step, so the entry at one index in m_originals belongs to the saved copy at the
    // same index; ResetTimes depends on that.
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        RefPtr<Clip> copy(clip->Clone());
        m_savedClips->AddTail(copy);
        m_originals.push_back(clip);
    }
}

void Trimmer::ForgetClips() {
    if (m_savedClips)
        m_savedClips->GetClips().RemoveAll();
    m_originals.clear();
}

void Trimmer::BeginDrag(Clip* clip, UINT, CPoint point) {
    SetTrimming(TRUE);
    // The edge, its clip and its limits are those the preceding hit test found; the pressed clip
    // only names it.
    (void)clip;
    SaveClips();
    // The press may fall a few pixels beside the edge: the trim starts from the edge's own time,
    // so a press and release that never moved record nothing.
    m_currentTime = m_edgeTime;
    m_delta = 0;
    // Keeps the edge from jumping to the pointer: an edge at 1000 pressed at 990 gives an offset
    // of 10, so a pointer at 1090 later means 1100.
    m_grabOffset = m_edgeTime - ToTime(point.x);
}

// Starts a trim on a named edge without a hit test, so it sets clip, neighbours and references
// itself, using the clip's real start and end. It computes no limits: DragTo clamps to them, while
// MoveTo takes its time as given.
void Trimmer::BeginEdge(Clip* clip, BOOL end) {
    if (!clip)
        return;
    SetTrimming(TRUE);
    m_pClip = clip;
    m_pPrev = clip->IsFreeStanding() ? NULL : clip->GetPrev();
    m_pNext = clip->GetNext();
    if (m_pNext && clip->GetEnd() > m_pNext->GetStart())
        m_pNext = NULL;
    m_nEdge = end ? edgeEnd : edgeStart;
    m_edgeTime = end ? clip->GetEnd() : clip->GetStart();
    m_startReference = clip->GetStart();
    m_endReference = clip->GetEnd();
    m_currentTime = m_edgeTime;
    m_delta = 0;
    SaveClips();
}

Timecode Trimmer::DraggedTime(CPoint point) const { return ToTime(point.x) + m_grabOffset; }

BOOL Trimmer::DragTo(UINT, CPoint point) {
    Timecode t = DraggedTime(point);
    // Past a limit the edge stays pinned there; MoveTo then sees an unchanged time and does no
    // further work.
    if (t < m_lowerLimit)
        t = m_lowerLimit;
    if (t > m_upperLimit)
        t = m_upperLimit;
    return MoveTo(t);
}

// Makes room before x by shortening the clips of its track that reach past t. With t = 100, a clip
// from 60 to 120 now ends at 100, and one starting at 110 is moved to 100 with no length. The walk
// stops at x, so it relies on earlier clips standing before x in the list.
void Trimmer::CutEarlierClips(Clip* x, Timecode t) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* c = clips->GetClips().GetNext(pos);
        if (c == x)
            break;
        if (c->GetTrack() != x->GetTrack() || c->GetEnd() < t)
            continue;
        if (c->GetStart() > t) {
            c->SetStart(t);
            c->SetDuration(0);
        } else {
            c->SetEnd(t);
        }
    }
}

// Makes room after x: a clip that ends before t is emptied, and one that reaches over t loses its
// front. With t = 130, a clip starting at 100 now starts at 130 and its trim start grows by 30, so
// the rest of its material keeps its time in the movie. The first clip of the track starting at or
// after t ends the walk, which relies on the list being ordered by start.
void Trimmer::CutLaterClips(Clip* x, Timecode t) {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    BOOL after = FALSE;
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* c = clips->GetClips().GetNext(pos);
        if (!after) {
            after = c == x;
            continue;
        }
        if (c->GetTrack() != x->GetTrack())
            continue;
        if (c->GetStart() >= t)
            break;
        if (c->GetEnd() < t) {
            c->SetDuration(0);
        } else {
            Timecode e = t - c->GetStart();
            c->SetStartKeepEnd(c->GetStart() + e);
            c->SetTrimStart(c->GetTrimStart() + e);
        }
    }
}

BOOL Trimmer::MoveTo(Timecode t) {
    if (t == m_currentTime || !m_pClip)
        return FALSE;
    m_currentTime = t;
    m_delta = t - m_edgeTime;
    // Must come before any change, because the offset is counted from the edge's first position
    // and not from the last move. An edge at 100 dragged to 110 and then to 105 is restored and
    // moved by 5; without the restore the two offsets would add up. It also brings back neighbours
    // that were cut on the way.
    ResetTimes();

    Clip* c = m_pClip;
    Clip* p = m_pPrev;
    Clip* n = m_pNext;
    const Timecode d = m_delta;
    const Timecode sample = Timecode::GetFramesPerSample();
    ClipList* clips = Movie::GetCurrentClipList();
    Timecode shown = -1;
    switch (m_nEdge) {
    case edgeStart:
        c->SetStartKeepEnd(m_startReference + d);
        // The trim start moves with the start, so the pictures that remain stay at their times
        // instead of sliding.
        c->SetTrimStart(c->GetTrimStart() + d);
        if (d < 0)
            CutEarlierClips(c, c->GetStart());
        shown = c->GetStart();
        break;
    case edgeEnd:
        if (clips)
            clips->Trim(c, 1, d, NULL, NULL);
        // One sample before the end is the last picture still inside the clip; the end itself
        // would show what follows.
        shown = c->GetEnd() - sample;
        break;
    case edgeCutBefore:
        // One side of the cut grows and the other is cut back to match. From a cut at 100, an
        // offset of -10 starts this clip at 90 and shortens the previous one to 90; +10 ends the
        // previous clip at 110 and takes the front off this one.
        if (d < 0) {
            c->SetStartKeepEnd(c->GetStart() + d);
            c->SetTrimStart(c->GetTrimStart() + d);
            CutEarlierClips(c, c->GetStart());
        } else if (p) {
            p->SetEnd(p->GetEnd() + d);
            CutLaterClips(p, p->GetEnd());
        }
        shown = p ? p->GetEnd() - sample : c->GetStart();
        break;
    case edgeCutAfter:
        if (d < 0) {
            if (n) {
                n->SetStartKeepEnd(n->GetStart() + d);
                n->SetTrimStart(n->GetTrimStart() + d);
                CutEarlierClips(n, n->GetStart());
            }
        } else {
            c->SetEnd(c->GetEnd() + d);
            CutLaterClips(c, c->GetEnd());
        }
        shown = c->GetEnd() - sample;
        break;
    case edgeTransitionStart:
        // Dragging the start left makes the transition longer, so the sign is turned: an offset of
        // -10 is passed as a growth of 10.
        if (clips)
            clips->Trim(c, 0, -d, NULL, NULL);
        // A negative time means no seek; the player then stays where it is.
        shown = c->IsTransitionBetweenScenes() ? Timecode(-1) : c->GetStart();
        break;
    case edgeTransitionEnd:
        c->SetEnd(c->GetEnd() + d);
        // The next clip's start moves with the transition's end, so the two keep their relation in
        // time.
        if (n)
            n->SetStartKeepEnd(n->GetStart() + d);
        shown = c->GetEnd() - sample;
        break;
    default:
        break;
    }

    // Marks the clips as holding preview values; without this flag ResetTimes would return at once
    // and the preview would stay in the movie.
    m_bChanged = TRUE;
    if (clips)
        clips->Notify();
    for (Track* track : {m_pTrack, m_pLinkedTrack})
        if (track)
            track->Invalidate(TRUE);
    if (Toolbox* toolbox = GetToolbox(0))
        toolbox->RefreshCurrentTool();
    if (CWnd* main = AfxGetMainWnd())
        if (main->GetSafeHwnd())
            main->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (shown >= 0)
        if (Movie* movie = Movie::GetCurrent())
            movie->SetPlayerTime(shown);
    return TRUE;
}

Timecode Trimmer::ClipEdge() const {
    if (!m_pClip)
        return 0;
    switch (m_nEdge) {
    case edgeStart:
    case edgeCutBefore:
    case edgeTransitionStart:
        return m_pClip->GetStart();
    default:
        return m_pClip->GetEnd();
    }
}

int Trimmer::GetCursor(CPoint point, BOOL dragging) const {
    // While dragging, the unclamped pointer time is compared, so pulling beyond a limit keeps the
    // limit cursor. When only hovering, the clip's own edge decides.
    const Timecode t = dragging ? DraggedTime(point) : ClipEdge();
    switch (m_nEdge) {
    case edgeStart:
    case edgeEnd:
    case edgeTransitionStart:
    case edgeTransitionEnd:
        if (t <= m_lowerLimit)
            return cursorAtLower;
        if (t >= m_upperLimit)
            return cursorAtUpper;
        return cursorEdge;
    case edgeCutBefore:
    case edgeCutAfter:
        if (t == m_lowerLimit && t == m_upperLimit)
            return cursorCutFixed;
        if (t <= m_lowerLimit)
            return cursorCutAtLower;
        if (t >= m_upperLimit)
            return cursorCutAtUpper;
        return cursorCut;
    default:
        return cursorNone;
    }
}

void Trimmer::Finish() {
    // Must precede the commands: they find their clip by its time and apply the offset themselves.
    // An end at 300 dragged by 20 has to be back at 300 before TrimEndCommand gets 300 and 20.
    ResetTimes();
    SetTrimming(FALSE);
    // A drag that returned to its starting point records no command.
    if (m_delta != 0 && m_pClip) {
        Clip* c = m_pClip;
        const int track = c->GetTrack();
        switch (m_nEdge) {
        case edgeStart: TrimStartCommand(c->GetStart(), m_delta, track).Execute(TRUE); break;
        case edgeEnd: TrimEndCommand(c->GetEnd(), m_delta, track).Execute(TRUE); break;
        case edgeCutBefore: OverlapTrimCommand(c->GetStart(), m_delta, track).Execute(TRUE); break;
        case edgeCutAfter: OverlapTrimCommand(c->GetEnd(), m_delta, track).Execute(TRUE); break;
        case edgeTransitionStart: TransitionDurationCommand(c->GetStart(), -m_delta, track).Execute(TRUE); break;
        case edgeTransitionEnd: TransitionDurationCommand(c->GetStart(), m_delta, track).Execute(TRUE); break;
        default: break;
        }
    }
    ResetTimes();
    Cancel();
}

void Trimmer::Cancel() {
    // Restoring needs the saved copies, so it has to happen before ForgetClips. With no preview in
    // place it returns at once, so Cancel may also be called when no trim is running.
    ResetTimes();
    ForgetClips();
    m_edgeTime = -1;
    m_currentTime = -1;
    m_delta = 0;
    m_grabOffset = 0;
    m_nEdge = edgeNone;
    m_pClip = m_pPrev = m_pNext = NULL;
    SetTrimming(FALSE);
}

void Trimmer::ResetTimes() {
    if (!m_bChanged)
        return;
    m_bChanged = FALSE;
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return;
    // With clips added or removed since the drag began nothing is restored, only logged. The flag
    // is already cleared, so later calls do not try again.
    if (clips->GetCount() != static_cast<int>(m_originals.size())) {
        LogMessage("Trimmer::ResetTimes out of sync!\n");
        return;
    }
    // Each saved value goes back into the clip it was taken from: an edit from elsewhere that
    // replaced a clip without changing the count leaves the newcomer alone.
    std::unordered_set<const Clip*> present;
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;)
        present.insert(clips->GetClips().GetNext(pos));
    size_t i = 0;
    for (POSITION pos = m_savedClips->GetClips().GetHeadPosition(); pos && i < m_originals.size(); i++) {
        Clip* saved = m_savedClips->GetClips().GetNext(pos);
        Clip* clip = m_originals[i];
        if (!present.count(clip))
            continue;
        VolumeList* volume = saved->GetVolumeList();
        // The clip gets its own copy of the volume list, since the saved one is needed again for
        // the next move's restore.
        clip->SetVolumeList(volume ? volume->Clone() : NULL);
        clip->SetStart(saved->GetStart());
        clip->SetDuration(saved->GetDuration());
        clip->SetTrimStart(saved->GetTrimStart());
        clip->SetPiconOffset(saved->GetPiconOffset());
    }
}
