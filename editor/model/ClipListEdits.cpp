// The clip-list edits used by the editing commands. Each can write an undo list: record clips that
// describe, in order, every clip removed, inserted or changed, which RestoreClips replays.
#include "audio/VolumeList.h"
#include "content/SonicAsset.h"
#include "model/Asset.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"

namespace {
BOOL IsTransition(const Clip* clip) { return clip->GetAssetType() == Asset::typeTransition; }
}  // namespace

// ---- the three recording primitives ----------------------------------------------------------

void ClipList::RecordRemoved(ClipIterator& it, Clip* clip, ClipList* r) {
    // The iterator stays usable after this call, so a loop can go on with Next() after removing
    // its current clip. DeleteSelected, InsertClips and RecordChange depend on that.
    m_bChanged = TRUE;
    m_nVersion++;
    // The list may drop its reference in RemoveAt, and the clip is still cloned further down for
    // the record.
    RefPtr<Clip> hold(clip);
    // Read both before anything is unlinked: the index goes into the record, the position is
    // needed for RemoveAt.
    int index = it.GetIndex();
    POSITION pos = it.GetPosition();
    // Neighbours stay linked past the removed clip, so nothing points at it afterwards.
    Unlink(clip);
    if (pos)
        m_clips.RemoveAt(pos);
    it.ForgetCurrent();
    // Stepping back one lets the clip that follows take over the freed index: after removing index
    // 3 the iterator stands at 2, and the next clip is number 3 again.
    it.SetIndex(index - 1);
    if (r) {
        // The record is a full clone because RestoreClips puts the record itself back into the
        // list as the clip.
        RefPtr<Clip> record(clip->Clone());
        record->SetFlag(Clip::flagRemoved, TRUE);
        record->SetIndex(index);
        r->AddTail(record);
    }
}

// Inserts before the iterator's current clip, or at the tail once the iterator has run off the
// end. The current clip stays current, and its index rises by one to match its new place.
void ClipList::RecordInserted(ClipIterator& it, Clip* clip, ClipList* r) {
    m_bChanged = TRUE;
    m_nVersion++;
    int old = it.GetIndex();
    it.SetIndex(old + 1);
    int recordIndex;
    if (POSITION pos = it.GetPosition()) {
        m_clips.InsertBefore(pos, RefPtr<Clip>(clip));
        recordIndex = old;
    } else {
        m_clips.AddTail(RefPtr<Clip>(clip));
        // Past the end the iterator still holds the last clip's index, so the appended clip is one
        // further: with three clips, old is 2 and the record says 3.
        recordIndex = old + 1;
    }
    if (r) {
        // Undoing an insertion takes out whatever stands at the index, so an empty clip with the
        // flag and the index is record enough.
        RefPtr<Clip> record(new Clip);
        record->SetFlags(Clip::flagInserted);
        record->SetIndex(recordIndex);
        r->AddTail(record);
    }
}

// Gives the clip new times and, when r is given, first saves the old values of the fields that
// differ. Callers pass envelopeFromStart as TRUE when it is the clip's start that moves, as in a
// start trim or the right half of a split. The iterator must stand on the clip, since its index
// goes into the record.
void ClipList::RecordChange(ClipIterator& it, Clip* clip, ClipList* r, Timecode start, Timecode end, Timecode trim,
                            BOOL freeStanding, BOOL envelopeFromStart, Asset* newAsset) {
    Timecode duration = end - start;
    // An end before the start counts as no length at all, which the recording branch below turns
    // into a removal.
    if (duration < 0)
        duration = 0;
    const BOOL startDiffers = start != clip->GetStart();
    const BOOL durationDiffers = duration != clip->GetDuration();
    const BOOL trimDiffers = trim != clip->GetTrimStart();
    // Both sides are reduced to true or false first, as a BOOL may hold any nonzero value.
    const BOOL freeDiffers = (freeStanding != FALSE) != (clip->IsFreeStanding() != FALSE);
    // A sequential clip's start follows from the layout and need not be recorded.
    const BOOL counts = (startDiffers && clip->IsFreeStanding()) || durationDiffers || trimDiffers || freeDiffers ||
                        newAsset != NULL;
    RefPtr<Asset> music;
    if (counts && r) {
        // A clip with nothing left is taken out instead of kept at zero length. It still has its
        // old times here, so the removal record restores it whole. Without r this step is skipped
        // and the clip stays, with duration 0.
        if (duration == 0) {
            RecordRemoved(it, clip, r);
            return;
        }
        RefPtr<Clip> record(new Clip);
        DWORD flags = Clip::flagChanged;
        record->SetIndex(it.GetIndex());
        if (startDiffers) {
            record->m_start = clip->GetStart();
            flags |= Clip::flagStart;
        }
        if (durationDiffers) {
            record->m_duration = clip->GetDuration();
            flags |= Clip::flagDuration;
            // The volume list is cloned so that later changes to the clip's own list leave the
            // record alone.
            if (clip->GetVolumeList()) {
                record->m_volume = clip->GetVolumeList()->Clone();
                flags |= Clip::flagVolume;
            }
        }
        if (trimDiffers) {
            record->m_trimStart = clip->GetTrimStart();
            flags |= Clip::flagTrimStart;
            if (clip->GetPiconOffset() != 0) {
                record->m_piconOffset = clip->GetPiconOffset();
                flags |= Clip::flagPiconOffset;
            }
        }
        // Saved whether or not it changed, because RestoreClips sets the free-standing state from
        // every change record.
        if (clip->IsFreeStanding())
            flags |= Clip::flagFreeStanding;
        if (!newAsset && durationDiffers && clip->GetSonicAsset()) {
            // Generated music is made again at the new length, in an asset of its own.
            music = clip->GetAsset()->Clone();
            // Treating the copy as a new asset makes the code below record the old one, so undo
            // simply hands the untouched original back.
            newAsset = music;
        }
        if (newAsset) {
            record->m_asset = clip->GetAsset();
            flags |= Clip::flagAsset;
        }
        record->SetFlags(flags);
        r->AddTail(record);
    }

    // Flags 20 and 21 say that the start and the end were set by an edit; AutoTrimClip then leaves
    // that end of the clip alone. Both tests need the old values, so they come before the setters.
    if (trimDiffers)
        clip->SetFlag20(TRUE);
    // The end is compared as a point in the source. Cutting 10 frames off the start alone gives
    // trim +10 and duration -10, the same sum, and leaves flag 21 as it was.
    if (trim + duration != clip->GetTrimStart() + clip->GetDuration())
        clip->SetFlag21(TRUE);
    clip->SetStart(start);
    clip->SetDuration(duration, envelopeFromStart);
    clip->SetTrimStart(trim);
    clip->SetFreeStanding(freeStanding);
    // A sequential clip that merely shifts along keeps its media file name; a change that counts
    // clears it.
    if (counts)
        clip->SetMediaFileName(CString());
    if (music) {
        music->SetDuration(duration);
        static_cast<SonicAsset*>(music.Get())->Regenerate();
    }
    if (newAsset) {
        clip->SetAsset(newAsset);
        clip->FreePicon();
    }
}

// ---- restoring -------------------------------------------------------------------------------

void ClipList::RestoreClips(ClipList& records) {
    // Record indexes refer to the edited list, and the cursor moves forward without going back, so
    // records must be replayed in the order they were written. Where an edit filled two lists, the
    // later one goes first: its indexes count the list as the earlier changes left it.
    m_bChanged = TRUE;
    m_nVersion++;
    // The cursor counts positions; after an inserted clip is taken out it stands on the gap, and
    // its next step goes to the clip that followed.
    POSITION cursor = m_clips.GetHeadPosition();
    int count = 0;
    BOOL onGap = FALSE;
    for (POSITION rpos = records.m_clips.GetHeadPosition(); rpos;) {
        RefPtr<Clip> record = records.m_clips.GetNext(rpos);
        // Say X was inserted at index 1 before B, and B was then changed at index 2. Taking X out
        // leaves the cursor on B with count 1; the step to 2 only clears the gap, so the change
        // record finds B.
        while (cursor && count < record->GetIndex()) {
            if (!onGap)
                m_clips.GetNext(cursor);
            onGap = FALSE;
            count++;
        }
        DWORD flags = record->GetFlags();
        if (flags & Clip::flagInserted) {
            if (cursor && !onGap) {
                // The cursor has to move on before its old position is deleted.
                POSITION here = cursor;
                m_clips.GetNext(cursor);
                m_clips.RemoveAt(here);
                onGap = TRUE;
            }
        } else if (flags & Clip::flagRemoved) {
            // The count stays put, because the clip put back has no index of its own in the edited
            // list. A removal at 1 and a change at 1 thus restore the removed clip and then change
            // the one after it.
            if (cursor)
                m_clips.InsertBefore(cursor, record);
            else
                m_clips.AddTail(record);
        } else if (flags & Clip::flagChanged) {
            if (!cursor || onGap) {
                LogMessage("ClipList::RestoreClips missing clip\n");
                continue;
            }
            Clip* clip = m_clips.GetAt(cursor);
            if (flags & Clip::flagStart)
                clip->SetStart(record->GetStart());
            if (flags & Clip::flagVolume)
                clip->SetVolumeList(record->GetVolumeList());
            if (flags & Clip::flagDuration)
                clip->SetDuration(record->GetDuration(), FALSE);
            if (flags & Clip::flagTrimStart)
                clip->SetTrimStart(record->GetTrimStart());
            if (flags & Clip::flagPiconOffset)
                clip->SetPiconOffset(record->GetPiconOffset());
            if (flags & Clip::flagAsset)
                clip->SetAsset(record->GetAsset());
            clip->SetFreeStanding(record->IsFreeStanding());
        } else {
            LogMessage("ClipList::RestoreClips unknown clip\n");
        }
    }
}

// ---- trims -----------------------------------------------------------------------------------

void ClipList::TrimStart(Timecode t, Timecode amount, int track, ClipList* r1, ClipList* r2) {
    ClipIterator it(*this, track);
    // Transitions are passed over because one can start at the same time as the clip it leads
    // into.
    for (Clip* c = it.First(); c; c = it.Next())
        if (!IsTransition(c) && c->GetStart() == t) {
            // Trim takes a positive delta as growth, so the amount to cut is negated: 10 frames
            // off the start becomes -10. The search ends here, as Trim walks and may change the
            // list with its own iterator.
            Trim(c, 0, -amount, r1, r2);
            return;
        }
    LogMessage("ClipList::TrimStart: clip not found\n");
}

void ClipList::TrimEnd(Timecode t, Timecode amount, int track, ClipList* r1, ClipList* r2) {
    ClipIterator it(*this, track);
    for (Clip* c = it.First(); c; c = it.Next())
        if (!IsTransition(c) && c->GetEnd() == t) {
            // Here the sign passes straight through: a positive amount lengthens the clip at its
            // end.
            Trim(c, 1, amount, r1, r2);
            return;
        }
    LogMessage("ClipList::TrimEnd: clip not found\n");
}

void ClipList::DoTransitionDuration(Timecode t, Timecode amount, int track, ClipList* r1, ClipList* r2) {
    ClipIterator it(*this, track);
    for (Clip* c = it.First(); c; c = it.Next())
        if (IsTransition(c) && c->GetStart() == t) {
            Trim(c, 0, amount, r1, r2);
            return;
        }
    LogMessage("DoTransitionDuration: clip not found\n");
}

// Changes one clip's length at its start (edge 0) or end (edge 1) and carries the change to what
// follows. A main-track trim also reaches the other tracks, where overlays move, stretch or shrink
// with the picture below. r1 takes these changes, r2 those of the layout pass.
void ClipList::Trim(Clip* target, int edge, Timecode delta, ClipList* r1, ClipList* r2) {
    if (delta == 0)
        return;
    m_bChanged = TRUE;
    m_nVersion++;
    RefPtr<Clip> C(target);
    const int trackC = C->GetTrack();
    Timecode s0 = C->GetStart(), e0 = C->GetEnd(), eb = C->GetEndBeforeTransition();
    Timecode ns = s0, ne = e0;
    const BOOL isTransition = IsTransition(C);
    if (isTransition) {
        if (trackC != 0 && (C->IsFreeStanding() || !C->GetPrev())) {
            ne = e0 + delta;
        } else {
            // A transition tied to its neighbours keeps its end and grows backwards. The sign of
            // delta flips afterwards because a longer overlap brings later clips forward.
            ns = s0 - delta;
            e0 = s0;
            eb = s0;
        }
        delta = -delta;
    } else if (C->IsFreeStanding() && edge == 0) {
        ns = s0 - delta;
    } else {
        // A sequential clip keeps its start even when its start is trimmed: 100-200 cut by 10
        // becomes 100-190 with trim +10, and the followers close up.
        ne = e0 + delta;
    }

    // Clips starting past lo move as a whole, and overlays ending before hi are left alone.
    // Cutting 10 off the end of a clip at 0-100 gives lo 100 and hi 90: an overlay at 120 moves to
    // 110, one ending at 85 stays, one at 50-95 is adjusted.
    const Timecode pivot = edge == 0 ? s0 : eb;
    Timecode lo = pivot, hi = pivot;
    if (delta < 0) {
        if (edge == 0)
            lo = pivot - delta;
        else
            hi = pivot + delta;
    }

    Timecode shift = delta;
    // Matches no track, so the first clip always goes through the per-track reset.
    int track = -2;
    BOOL havePrevEnd = FALSE;
    Timecode prevEnd = 0;
    // -1 walks all tracks; a trim on another track stays within that track.
    ClipIterator it(*this, trackC == 0 ? -1 : trackC);
    for (Clip* p = it.First(); p; p = it.Next()) {
        // RecordChange can take the clip out of the list, and it is still read at the bottom of
        // the loop.
        RefPtr<Clip> P(p);
        if (P->GetTrack() != track) {
            track = P->GetTrack();
            shift = delta;
            havePrevEnd = FALSE;
        }
        if (P == C) {
            RecordChange(it, C, r1, ns, ne, edge == 0 ? C->GetTrimStart() - delta : C->GetTrimStart(),
                         C->IsFreeStanding(), edge == 0, NULL);
        } else if (P->GetStart() > lo || (P->GetStart() == lo && lo == eb)) {
            if (P->IsFreeStanding() && P->GetTrack() == trackC) {
                shift = 0;
                if (havePrevEnd && P->GetStart() > prevEnd)
                    shift = prevEnd - P->GetStart();
            }
            RecordChange(it, P, r1, P->GetStart() + shift, P->GetEnd() + shift, P->GetTrimStart(),
                         P->IsFreeStanding(), FALSE, NULL);
        } else if (!isTransition && trackC == 0 && P->GetTrack() != 0 &&
                   P->GetAssetType() != Asset::typeSonic && !(P->GetEnd() < hi)) {
            // The overlay spans the edited place, so its ends are worked out separately. adj is
            // what its trim start gains, to keep the rest of it over the same picture.
            Timecode ps = P->GetStart(), pe = P->GetEnd();
            int adj = 0;
            if (edge == 1 && delta >= 0) {
                if (pe >= e0)
                    pe += delta;
            } else if (edge == 1) {
                // An overlay starting within the cut loses that part. With the end cut from 100 to
                // 90, an overlay at 95-120 becomes 90-110 and its trim start gains 5.
                if (ne <= ps && ps <= e0) {
                    adj = ps - ne;
                    ps = ne;
                }
                if (pe >= ne) {
                    pe += delta;
                    if (pe < ne)
                        pe = ne;
                }
            } else if (delta >= 0) {
                // The start stays and the overlay reaches further back into its source, so the
                // part after the edit moves along with the main clip.
                if (ps <= s0)
                    adj = -delta;
                if (ps > s0)
                    ps += delta;
                if (pe > s0)
                    pe += delta;
            } else {
                if (ps >= s0) {
                    ps += delta;
                    if (ps < s0) {
                        adj = s0 - ps;
                        ps = s0;
                    }
                }
                if (pe >= s0) {
                    pe += delta;
                    if (pe < s0)
                        pe = s0;
                }
            }
            if (P->GetAsset() && P->GetAsset()->GetDuration() != 0) {
                // The media's bounds hold.
                int min = P->GetSourceStart() - P->GetTrimStart();
                if (adj < min) {
                    ps += min - adj;
                    adj = min;
                }
                // The end grows by no more than the source left after the clip.
                Timecode maxEnd = P->GetEnd() + (P->GetSourceEnd() - (P->GetTrimStart() + P->GetDuration()));
                if (pe > maxEnd)
                    pe = maxEnd;
            }
            RecordChange(it, P, r1, ps, pe, P->GetTrimStart() + adj, P->IsFreeStanding(), FALSE, NULL);
        }
        if (it.GetPosition()) {
            prevEnd = P->GetEnd();
            havePrevEnd = TRUE;
        }
    }
    if (r2)
        FixTimes(r2, 1, 0, 0);
    Notify();
}

// Moves the cut at t by d, one side gaining what the other gives up, so clips beyond the affected
// ones stay where they are and no layout pass is run. A negative d extends the clip starting at t
// backwards, a positive one extends the clip ending at t forwards.
void ClipList::OverlapTrim(Timecode t, Timecode d, int track, ClipList* r1) {
    if (d == 0)
        return;
    m_bChanged = TRUE;
    m_nVersion++;
    ClipIterator it(*this, track);
    Clip* found = NULL;
    for (Clip* c = it.First(); c; c = it.Next())
        if (!IsTransition(c) && (d < 0 ? c->GetStart() == t : c->GetEnd() == t)) {
            found = c;
            break;
        }
    if (!found) {
        LogMessage("TrimEnd: clip not found\n");
        return;
    }
    RefPtr<Clip> C(found);
    if (d < 0) {
        Timecode x = C->GetStart() + d;
        // A fresh walk from the track's start records the earlier clips before C, which keeps the
        // record indexes ascending. Earlier clips that lie wholly past x end up without length and
        // are removed when recording.
        ClipIterator walk(*this, track);
        for (Clip* p = walk.First(); p && p != C; p = walk.Next())
            if (p->GetEnd() >= x)
                RecordChange(walk, p, r1, p->GetStart(), x, p->GetTrimStart(), p->IsFreeStanding(), FALSE, NULL);
        RecordChange(walk, C, r1, x, C->GetEnd(), C->GetTrimStart() + d, C->IsFreeStanding(), TRUE, NULL);
    } else {
        Timecode x = C->GetEnd() + d;
        RecordChange(it, C, r1, C->GetStart(), x, C->GetTrimStart(), C->IsFreeStanding(), FALSE, NULL);
        for (Clip* p = it.Next(); p && p->GetStart() < x; p = it.Next()) {
            Timecode move = x - p->GetStart();
            // Each covered clip keeps its end and starts at x: with x at 110, a clip at 100-200
            // becomes 110-200 with trim +10.
            RecordChange(it, p, r1, x, p->GetEnd(), p->GetTrimStart() + move, p->IsFreeStanding(), TRUE, NULL);
        }
    }
    Notify();
    // The cut now lies at t + d.
    SelectAtTime(t + d);
}

// ---- split, delete, insert -------------------------------------------------------------------

void ClipList::SplitClip(Timecode s, Timecode x, int track, ClipList* r1, ClipList* r2) {
    ClipIterator it(*this, track);
    Clip* p = it.First();
    while (p && (IsTransition(p) || p->GetStart() != s))
        p = it.Next();
    if (!p)
        return;
    RefPtr<Clip> P(p);
    // The copy becomes the left part and the original the right: 100-200 with trim 5, split at
    // 130, gives 100-130 with trim 5 and 130-200 with trim 35. x is not checked, so it must lie
    // inside the clip.
    RefPtr<Clip> Q(P->Clone());
    Q->SetEnd(x);
    // The new end was chosen by the split, so auto-trim must keep it. The right part gets flag 20
    // through RecordChange.
    Q->SetFlag21(TRUE);
    // Selection and highlight stay with the right part alone.
    Q->SetFlag(Clip::flagSelected | Clip::flagHighlighted, FALSE);
    RecordInserted(it, Q, r1);
    RecordChange(it, P, r1, x, P->GetEnd(), P->GetTrimStart() + (x - s), FALSE, TRUE, NULL);
    FixTimes(r2, 1, 0, 0);
    Notify();
}

void ClipList::DeleteSelected(ClipList* r1, ClipList* r2) {
    ClipIterator it(*this, -1);
    for (Clip* c = it.First(); c; c = it.Next())
        if (c->IsSelected())
            RecordRemoved(it, c, r1);
    FixTimes(r2, 1, 0, 0);
    Notify();
}

// Decides the merge order for InsertClips: by track, then by start. With no s left, q goes at the
// end.
BOOL ClipList::InsertsBefore(const Clip* q, const Clip* s) {
    if (!s || q->GetTrack() < s->GetTrack())
        return TRUE;
    if (q->GetTrack() > s->GetTrack())
        return FALSE;
    if (q->GetStart() > s->GetStartAfterTransition())
        return FALSE;
    if (q->GetStart() < s->GetStart())
        return TRUE;
    // A start within s's opening overlap still puts q before s. The exception is a free-standing
    // transition sharing its start with the clip after it: a non-transition q goes between the
    // two.
    Clip* after = s->GetNext();
    return !(IsTransition(s) && s->IsFreeStanding() && !IsTransition(q) && after && after->GetStart() == s->GetStart());
}

// Shortens a lone clip so it ends where s begins: q at 80-130 before s at 100 becomes 80-100.
// Transitions in the inserted list don't count against it being alone, and a selected s about to
// be replaced sets no limit.
void ClipList::FitSingleInsert(const ClipList& clips, Clip* q, BOOL replaceSelection, const Clip* s) {
    if (IsTransition(q) || !s || s->GetTrack() != q->GetTrack() || (replaceSelection && s->IsSelected()))
        return;
    int pictures = 0;
    for (POSITION pos = clips.m_clips.GetHeadPosition(); pos;)
        if (!IsTransition(clips.m_clips.GetNext(pos)))
            pictures++;
    if (pictures != 1)
        return;
    if (q->GetStart() < s->GetStart() && q->GetEnd() > s->GetStart())
        q->SetEnd(s->GetStart());
}

// Merges clips into this list in one pass over both, which relies on both being ordered by track
// and start. The clips themselves go in and their starts are shifted by t in place, so the same
// list cannot be inserted a second time as it is.
void ClipList::InsertClips(ClipList& clips, Timecode t, BOOL replaceSelection, BOOL replaceSameStart, ClipList* r1,
                           ClipList* r2) {
    if (clips.IsEmpty()) {
        FixTimes(r2, 1, 0, 0);
        return;
    }
    LinkClips();
    POSITION qpos = clips.m_clips.GetHeadPosition();
    RefPtr<Clip> q = clips.m_clips.GetNext(qpos);
    q->SetStart(q->GetStart() + t);
    ClipIterator it(*this, -1);
    Clip* s = it.First();
    while (q || s) {
        if (q && InsertsBefore(q, s)) {
            if (replaceSameStart && s && s->GetAssetType() == q->GetAssetType() && s->GetTrack() == q->GetTrack() &&
                s->GetStart() == q->GetStart()) {
                // The new clip takes over the place and length of the one it replaces. It isn't
                // inserted yet: the loop goes round and compares it with the next clip.
                q->SetDuration(s->GetDuration());
                if (s->IsFreeStanding())
                    q->SetFreeStanding(TRUE);
                RecordRemoved(it, s, r1);
                s = it.Next();
                continue;
            }
            FitSingleInsert(clips, q, replaceSelection, s);
            const int track = q->GetTrack();
            // The rest of the run on the same track goes in right behind, without being compared
            // with s again, so inserted clips stay together.
            for (;;) {
                // Off the main track a clip keeps the start it was asked for.
                if (q->GetTrack() != 0)
                    q->SetFreeStanding(TRUE);
                RecordInserted(it, q, r1);
                q = qpos ? RefPtr<Clip>(clips.m_clips.GetNext(qpos)) : RefPtr<Clip>();
                if (!q)
                    break;
                q->SetStart(q->GetStart() + t);
                if (q->GetTrack() != track)
                    break;
            }
            continue;
        }
        if (!s)
            break;
        // Old clips must not stay selected: the layout pass below runs with selectedOnly set and
        // takes selected clips for newly inserted ones.
        if (s->IsSelected()) {
            if (replaceSelection)
                RecordRemoved(it, s, r1);
            else
                s->SetSelected(FALSE);
        }
        s = it.Next();
    }
    FixTimes(r2, 1, 1, 0);
    Notify();
}
