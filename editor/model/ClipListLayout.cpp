// The layout engine: after every edit it recomputes where each clip sits. Track 0 is a sequence
// without gaps; a transition overlaps the clips around it; other tracks keep their own starts or
// follow the previous clip; overlays follow the main track; with the make-tape constraints the
// transitions and overlays are limited to what the box can do. Every change can be recorded, so
// an edit and its consequences are undone together.
#include <memory>

#include "capture/Scene.h"
#include "content/Transition.h"
#include "model/Asset.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

namespace {
Timecode Min(Timecode a, Timecode b) { return a < b ? a : b; }
}  // namespace

Timecode ClipList::GapShift(Timecode time, BOOL skipPositive) const {
    // Frame arithmetic, which wraps: a pasted list's times may be anything.
    Timecode sum = 0;
    for (INT_PTR i = 0; i + 1 < m_gaps.GetSize(); i += 2) {
        if (static_cast<int>(m_gaps[i]) > time)
            break;
        int shift = static_cast<int>(m_gaps[i + 1]);
        if (skipPositive && shift > 0)
            continue;
        sum += shift;
    }
    return sum;
}

BOOL ClipList::IsSceneCut(const Clip* a, const Clip* b) {
    if (!a || !b || a->GetAssetType() != Asset::typeScene)
        return TRUE;
    if (a->GetFileName() != b->GetFileName())
        return TRUE;
    if (b->GetSourceStart() != a->GetSourceEnd())
        return TRUE;
    if (a->GetFlag21() && a->GetTrimStart() + a->GetDuration() != a->GetSourceEnd())
        return TRUE;
    if (b->GetFlag20() && b->GetTrimStart() != b->GetSourceStart())
        return TRUE;
    return FALSE;
}

void ClipList::AutoTrimClip(const Clip* clip, Timecode& trim, Timecode& duration) const {
    Settings* settings = GetSettings();
    int amount = settings ? settings->GetAutoTrimAmount() : 0;
    if (clip->GetAssetType() != Asset::typeScene || amount == 0)
        return;
    Timecode end = trim + duration;
    if (!clip->GetFlag20())
        trim = clip->GetSourceStart() + (IsSceneCut(clip->GetPrev(), clip) ? amount : 0);
    if (!clip->GetFlag21())
        end = clip->GetSourceEnd() - (IsSceneCut(clip, clip->GetNext()) ? amount : 0);
    duration = end - trim;
}

void ClipList::PlaceOnGraphicTrack(ClipIterator* track0, int track, Timecode& t, Timecode& d, BOOL& freeStanding) {
    if (!track0 || track != 1)
        return;
    Clip* transition = track0->FindClipAt(t, t + d, Asset::typeTransition, 0, FALSE);
    if (!transition)
        return;
    if (transition->GetStart() <= t) {
        t = transition->GetEnd();
        freeStanding = TRUE;
    } else if (transition->GetStart() < t + d) {
        d = transition->GetStart() - t;
    }
}

void ClipList::FixTimes(ClipList* undo, int considerConstraints, int selectedOnly, int autoTrim) {
    Settings* settings = GetSettings();
    const BOOL constraints = considerConstraints && settings && settings->GetMakeTapeConstraints();
    if (constraints && settings->GetDisplayAutoTrim())
        autoTrim = 1;

    LinkClips();
    m_gaps.RemoveAll();
    Timecode accumulated = 0;
    int track = -1;
    Timecode cursor = 0, previousRoom = 0, overlap = 0;
    BOOL pendingOut = FALSE;
    std::unique_ptr<ClipIterator> track0;
    RefPtr<Transition> automatic;

    ClipIterator it(*this, -1);
    for (Clip* c = it.First(); c; c = it.Next()) {
        RefPtr<Clip> hold(c);
        if (c->GetTrack() != track) {
            track = c->GetTrack();
            cursor = 0;
        }
        Clip* prev = c->GetPrev();
        Clip* next = c->GetNext();

        BOOL freeStanding = c->IsFreeStanding();
        if (undo) {
            if (track == 0)
                freeStanding = FALSE;
            else
                freeStanding = !(pendingOut || (prev && prev->GetAssetType() == Asset::typeTransition &&
                                                prev->IsFreeStanding()));
        }
        pendingOut = FALSE;

        Timecode start = c->GetStart(), duration = c->GetDuration(), trim = c->GetTrimStart();
        Asset* newAsset = NULL;
        if (autoTrim)
            AutoTrimClip(c, trim, duration);
        const BOOL skipPositive = selectedOnly && c->IsSelected();
        if (freeStanding) {
            start += GapShift(start, skipPositive);
            if (start > cursor)
                cursor = start;
        }
        if (track != 0 && autoTrim)
            duration += GapShift(cursor + duration, skipPositive) - GapShift(cursor, skipPositive);
        if (constraints && track == 1 && !track0)
            track0 = std::make_unique<ClipIterator>(*this, 0);

        if (Transition* transition = c->GetTransition()) {
            if (constraints && undo && track == 1 && !transition->IsAllowedOnTape()) {
                RecordRemoved(it, c, undo);
                continue;
            }
            // Two transitions cannot follow each other.
            if (!freeStanding && prev && prev->GetAssetType() == Asset::typeTransition) {
                RecordRemoved(it, c, undo);
                continue;
            }
            if (constraints)
                duration = Min(duration, transition->GetMaxDuration(c));
            BOOL onTape = c->IsTransitionBetweenScenes();
            BOOL half = transition->IsFade();
            BOOL nextGraphic = FALSE;
            if (next && next->GetAssetType() == Asset::typeGraphic && !next->IsFreeStanding()) {
                nextGraphic = TRUE;
                onTape = FALSE;
            }
            if (constraints && !half && track == 0 && prev && prev->GetAssetType() == Asset::typeGraphic &&
                nextGraphic) {
                // The box fades between two graphics.
                half = TRUE;
                onTape = FALSE;
                if (!automatic)
                    automatic = Transition::TransitionOfType(Transition::typeFade, 6300);
                newAsset = automatic;
            }
            if (!onTape && prev)
                duration = Min(duration, previousRoom);
            if (half) {
                if (prev && next)
                    duration = Min(duration, next->GetDuration() * 2);
                else if (next)
                    duration = Min(duration, next->GetDuration());
            } else if (next) {
                duration = Min(duration, next->GetDuration());
            }
            c->SetFlag18(half && (freeStanding || !prev));
            // The main track has no gaps: a next clip there that keeps no start of its own is
            // placed at the cursor in this pass, whatever start it had (a clip before it that
            // this pass trims moves it up), so it never starts after the cursor.
            const BOOL gapAfter = next && (track != 0 || next->IsFreeStanding()) && next->GetStart() > cursor;
            c->SetFlag19(half && (!next || gapAfter));

            start = cursor;
            overlap = duration;
            Timecode saved = cursor;
            if (!onTape && !freeStanding) {
                if (half && next && !next->IsFreeStanding()) {
                    start = cursor - duration / 2;
                    overlap = duration / 2;
                } else {
                    start = cursor - duration;
                    if (next && !next->IsFreeStanding())
                        cursor = start;
                }
            }
            if (constraints && track == 1 && track0 &&
                track0->FindClipAt(start, start + duration - 1, Asset::typeGraphic, 0, FALSE)) {
                // The box cannot run a transition over a graphic of the main track.
                RecordRemoved(it, c, undo);
                cursor = saved;
                overlap = 0;
                continue;
            }
            PlaceOnGraphicTrack(track0.get(), track, start, duration, freeStanding);
        } else {
            if (c->GetAssetType() == Asset::typeScene && trim + duration > c->GetSourceEnd())
                LogMessage("ClipList::FixTimes: scene duration too short\n");
            PlaceOnGraphicTrack(track0.get(), track, cursor, duration, freeStanding);
            if (track == 0) {
                // Frame arithmetic, which wraps: a pasted list's times may be anything.
                int shift = ((cursor - start) - accumulated).GetValue();
                // A clip just inserted (selected, while inserting) is new material: its start is
                // only the asked time, which may lie inside another clip, so it leaves no gap pair
                // and the clip after it carries the whole shift. Otherwise overlays between the
                // asked time and the cut where it lands would move although nothing under them did.
                const BOOL inserted = selectedOnly && c->IsSelected();
                if (shift != 0 && (undo || autoTrim) && !inserted) {
                    m_gaps.Add(static_cast<DWORD>(shift < 0 ? (start + shift).GetValue() : start.GetValue()));
                    m_gaps.Add(static_cast<DWORD>(shift));
                    accumulated += shift;
                }
            }
            start = cursor;
            cursor += duration;
            previousRoom = duration - overlap;
            overlap = 0;
            pendingOut = c->GetOutTransition() != NULL;
        }
        if (start < 0)
            start = 0;
        if (cursor < 0)
            cursor = 0;
        if (start != c->GetStart() || duration != c->GetDuration() || freeStanding != c->IsFreeStanding() ||
            newAsset) {
            m_bChanged = TRUE;
            m_nVersion++;
            RecordChange(it, c, undo, start, start + duration, trim, freeStanding, FALSE, newAsset);
        }
    }

    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* c = m_clips.GetNext(pos);
        if (c->GetAssetType() != Asset::typeTransition)
            continue;
        Clip* next = c->GetNext();
        c->SetFlag16(!next || next->GetStart() >= c->GetEnd());
    }
    LinkClips();
}

BOOL ClipList::GetOverlayTimes(CDWordArray& times, Clip* c) {
    times.RemoveAll();
    Settings* settings = GetSettings();
    if (!settings || !settings->GetMakeTapeConstraints() || !c || c->GetTrack() != 0 ||
        c->GetAssetType() == Asset::typeTransition)
        return FALSE;
    const int total = settings->GetTotalLoadTime();
    // The overlay track's first graphic that meets C, as a walk from the track's first clip finds
    // it: from the first clip that may still end after C's start (every one before it ends at or
    // before), unless one of those before starts past C's last frame, where the walk gives up.
    const PlacedClips& overlays = GetPlacedClips(1);
    const Timecode time = c->GetStart(), limit = c->GetEnd() - 1;
    size_t at = 0;
    if (s_bSkipByTime) {
        at = std::partition_point(overlays.begin(), overlays.end(),
                                  [&](const Placed& p) { return p.reach <= time; }) -
             overlays.begin();
        if (at > 0 && overlays[at - 1].latestStart > limit)
            return FALSE;
    }
    for (; at < overlays.size(); at++) {
        Clip* clip = overlays[at].clip;
        if (clip->GetStart() > limit)
            return FALSE;
        if (clip->GetEnd() > time && ClipIterator::Matches(clip, Asset::typeGraphic, 0))
            break;
    }
    // The clips of the track one by one from the one found.
    auto next = [&]() -> Clip* { return ++at < overlays.size() ? overlays[at].clip : NULL; };
    Clip* g = at < overlays.size() ? overlays[at].clip : NULL;
    if (!g)
        return FALSE;
    Timecode loadFrom = c->GetStart();
    int loadTime = 0;
    if (g->GetStart() < c->GetStart()) {
        loadFrom = g->GetEnd();
        loadTime = total;
        g = next();
        if (!g)
            return FALSE;
    }
    if (Clip* in = c->GetInTransition()) {
        loadFrom = in->GetEnd() + 15;
        Transition* transition = in->GetTransition();
        loadTime = transition && transition->IsFade() ? settings->GetEffectLoad() : total;
    }
    const BOOL isGraphic = c->GetAssetType() == Asset::typeGraphic;
    if (isGraphic)
        loadFrom = c->GetStart();
    for (; g; g = next()) {
        if (g->GetStart() >= c->GetEnd())
            break;
        if (g->GetAssetType() != Asset::typeGraphic || g->GetEnd() <= c->GetStart())
            continue;
        if (isGraphic) {
            if (g->GetStart() > loadFrom)
                times.Add(static_cast<DWORD>(g->GetStart().GetValue()));
            if (g->GetEnd() < c->GetEnd())
                times.Add(static_cast<DWORD>(g->GetEnd().GetValue()));
        } else if (g->GetStart() < loadFrom + loadTime) {
            times.Add(static_cast<DWORD>(g->GetStart().GetValue()));
        }
        loadFrom = g->GetEnd();
        loadTime = total;
    }
    if (!isGraphic) {
        Clip* out = c->GetOutTransition();
        if (out && out->GetStart() < c->GetEnd()) {
            int need = settings->GetEffectLoad();
            Transition* transition = out->GetTransition();
            if (transition && transition->IsAlphaWipe())
                need += settings->GetAlphaLoad();
            Clip* after = out->GetNext();
            if (after && after->GetAssetType() == Asset::typeGraphic)
                need += settings->GetGraphicLoad();
            if (out->GetStart() < loadFrom + need)
                times.Add(static_cast<DWORD>(out->GetStart().GetValue()));
        }
    }
    return times.GetSize() > 0;
}
