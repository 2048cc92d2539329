/*
 * Keeps clips in list order, each held through a RefPtr, and finds them by track, time, selection
 * or file name. Edits go through small primitives that mark the length stale and raise a version
 * number. The length with the neighbour links, and the time index of each track, are rebuilt only
 * when next asked for. Whole-list copies record where each copy came from, by source index or by
 * partner. Clipboard transfer uses the same Serialize as storage, so a paste is a load that adds
 * to the clips already present.
 */
#include "model/ClipList.h"

#include <afxole.h>
#include <afxoledd.h>
#include <objbase.h>

#include <algorithm>
#include <vector>

#include "audio/WaveformData.h"
#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "model/Asset.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"

IMPLEMENT_SERIAL(ClipList, RefObject, VERSIONABLE_SCHEMA | 1)

ClipList::ClipList() : m_clips(10), m_length(0), m_bChanged(FALSE) {}

// Every clip is cloned, so the two lists share no Clip objects. The Notifier base starts fresh
// instead of being copied from the other list.
ClipList::ClipList(const ClipList& other) : RefObject(), Notifier(), m_clips(10), m_length(0), m_bChanged(FALSE) {
    for (POSITION pos = other.m_clips.GetHeadPosition(); pos;)
        AddTail(other.m_clips.GetNext(pos)->Clone());
}

ClipList::~ClipList() { m_clips.RemoveAll(); }

ClipList* ClipList::Clone() const { return new ClipList(*this); }

void ClipList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        m_clips.Serialize(ar);
        return;
    }
    // Read into a fresh list, so a damaged record leaves this one as it was.
    ClipPtrList loaded(10);
    loaded.Serialize(ar);
    // Every element of a list is a clip: a null reference is a damaged record.
    for (POSITION pos = loaded.GetHeadPosition(); pos;)
        if (!loaded.GetNext(pos))
            AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    // The loaded clips go behind those already here; reading does not empty the list first. Each
    // is added before it leaves the fresh list, so a reference to it is held throughout.
    while (!loaded.IsEmpty()) {
        m_clips.AddTail(loaded.GetHead());
        loaded.RemoveHead();
    }
    // The clips went straight into m_clips, past AddTail, so the list is marked here.
    m_bChanged = TRUE;
    m_nVersion++;
}

// ---- primitives ------------------------------------------------------------------------------

POSITION ClipList::AddHead(Clip* clip) {
    // Each primitive sets both marks: m_bChanged makes GetLength work out length and links again,
    // and m_nVersion makes the time index stale. An edit that skipped them would leave old answers
    // in use.
    m_bChanged = TRUE;
    m_nVersion++;
    return m_clips.AddHead(RefPtr<Clip>(clip));
}

POSITION ClipList::AddTail(Clip* clip) {
    m_bChanged = TRUE;
    m_nVersion++;
    return m_clips.AddTail(RefPtr<Clip>(clip));
}

POSITION ClipList::InsertBefore(POSITION position, Clip* clip) {
    m_bChanged = TRUE;
    m_nVersion++;
    return m_clips.InsertBefore(position, RefPtr<Clip>(clip));
}

POSITION ClipList::InsertAfter(POSITION position, Clip* clip) {
    m_bChanged = TRUE;
    m_nVersion++;
    return m_clips.InsertAfter(position, RefPtr<Clip>(clip));
}

// Only the list entry goes. Neighbours keep their links to the clip until Unlink, LinkClips or a
// recomputing GetLength renews them.
void ClipList::RemoveAt(POSITION position) {
    m_bChanged = TRUE;
    m_nVersion++;
    m_clips.RemoveAt(position);
}

void ClipList::RemoveTail() {
    m_bChanged = TRUE;
    m_nVersion++;
    m_clips.RemoveTail();
}

void ClipList::RemoveAll() {
    m_clips.RemoveAll();
    m_length = 0;
    // An empty list has length 0, which is already stored, so nothing is left to recompute.
    // Listeners are told last, when all the fields agree.
    m_bChanged = FALSE;
    m_nVersion++;
    Notify();
}

void ClipList::Truncate(int count) {
    // A negative count leaves the list as it is, and so does one at or above the present count.
    while (GetCount() > count && count >= 0)
        RemoveTail();
}

void ClipList::InsertSorted(Clip* clip) {
    // Adding in order is settled by this one comparison with the last clip. A tie with the last
    // clip goes behind it.
    if (m_clips.IsEmpty() || clip->Compare(*m_clips.GetTail()) >= 0) {
        AddTail(clip);
        return;
    }
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        POSITION here = pos;
        // The clip goes before the first one that does not sort ahead of it, so a tie in the
        // middle of the list lands in front of its equal.
        if (clip->Compare(*m_clips.GetNext(pos)) <= 0) {
            InsertBefore(here, clip);
            return;
        }
    }
    AddTail(clip);
}

void ClipList::InsertSortedByName(Clip* clip) {
    CString name = PathToBaseName(clip->GetFileName());
    // Gives a three-way result, not a yes or no: negative when the new clip's base name sorts
    // before the other's, 0 when they differ at most in case.
    auto less = [&](Clip* other) { return name.CompareNoCase(PathToBaseName(other->GetFileName())); };
    if (m_clips.IsEmpty() || less(m_clips.GetTail()) >= 0) {
        AddTail(clip);
        return;
    }
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        POSITION here = pos;
        if (less(m_clips.GetNext(pos)) <= 0) {
            InsertBefore(here, clip);
            return;
        }
    }
    AddTail(clip);
}

// The order of the list is left alone. Clips that came from several tracks may afterwards overlap
// or stand out of start order on the new one.
void ClipList::SetTrack(int track) {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;)
        m_clips.GetNext(pos)->SetTrack(track);
    m_bChanged = TRUE;
    m_nVersion++;
}

// ---- length and links ------------------------------------------------------------------------

Timecode ClipList::GetLength() {
    // Clip::SetStart does not reach this flag, so after moving clips directly the list must be
    // marked before the length is right again.
    if (m_bChanged) {
        m_bChanged = FALSE;
        Clip* prev = NULL;
        Timecode length = 0;
        for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
            Clip* clip = m_clips.GetNext(pos);
            clip->m_pPrev = prev;
            clip->m_pNext = NULL;
            if (prev)
                prev->m_pNext = clip;
            // The last clip need not end last, because the list runs track by track: 0..100 on
            // track 0 followed by 20..50 on track 1 gives 100.
            if (clip->GetEnd() > length)
                length = clip->GetEnd();
            prev = clip;
        }
        m_length = length;
    }
    return m_length;
}

// Renews links and indices whether or not m_bChanged is set, and leaves that flag alone. A clip
// has a single pair of links and one index, so a clip held by two lists shows its place in
// whichever linked it last.
void ClipList::LinkClips() {
    Clip* prev = NULL;
    int index = 0;
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        clip->m_pPrev = prev;
        clip->m_pNext = NULL;
        clip->m_nIndex = index++;
        if (prev)
            prev->m_pNext = clip;
        prev = clip;
    }
}

// ---- the clips of each track by time --------------------------------------------------------

const ClipList::PlacedClips& ClipList::GetPlacedClips(int track) {
    // A track without clips gets this shared empty list, so the returned reference is valid either
    // way. For other tracks the contents hold only until the next rebuild.
    static const PlacedClips none;
    const std::map<int, PlacedClips>& tracks = GetPlacedTracks();
    auto found = tracks.find(track);
    return found == tracks.end() ? none : found->second;
}

// The version catches edits of this list, the placement count catches clips moved in place. That
// count is common to all clips, so a move in some other list also leads to a rebuild here.
const std::map<int, ClipList::PlacedClips>& ClipList::GetPlacedTracks() {
    // The count as well: a caller that emptied the list through GetClips() never reaches a clip
    // the list let go.
    if (!m_bPlacedMade || m_nPlacedVersion != m_nVersion || m_nPlacedMoves != Clip::GetPlacementCount() ||
        m_nPlacedCount != GetCount())
        BuildPlaced();
    return m_placed;
}

void ClipList::BuildPlaced() {
    // Tracks are emptied, not dropped, so those still in use keep their map entries; the ones that
    // stay empty are erased below.
    for (auto& track : m_placed)
        track.second.clear();
    int ordinal = 0;
    for (POSITION pos = m_clips.GetHeadPosition(); pos; ordinal++) {
        Clip* clip = m_clips.GetNext(pos);
        PlacedClips& entries = m_placed[clip->GetTrack()];
        // Besides its own clip, an entry sums up its surroundings on the track: reach is the
        // greatest end and latestStart the greatest start up to here, soonest the smallest start
        // from here on. For 0..40, 30..90, 20..60 reach is 40, 90, 90, latestStart 0, 30, 30 and
        // soonest 0, 20, 20. None of the three falls along the track, even when the clips are out
        // of order.
        Placed entry{clip, ordinal, clip->GetStart() + clip->GetDuration(), clip->GetStart(), clip->GetStart()};
        if (!entries.empty()) {
            const Placed& before = entries.back();
            entry.reach = std::max(entry.reach, before.reach);
            entry.latestStart = std::max(entry.latestStart, before.latestStart);
        }
        entries.push_back(entry);
    }
    for (auto it = m_placed.begin(); it != m_placed.end();) {
        PlacedClips& entries = it->second;
        if (entries.empty()) {
            it = m_placed.erase(it);
            continue;
        }
        // Runs from the last entry but one down to the first, since soonest looks ahead. With a
        // single entry the body is not entered; an empty track has to be gone by now, as size() -
        // 1 would wrap around.
        for (size_t i = entries.size() - 1; i-- > 0;)
            entries[i].soonest = std::min(entries[i].soonest, entries[i + 1].soonest);
        ++it;
    }
    m_bPlacedMade = TRUE;
    m_nPlacedVersion = m_nVersion;
    m_nPlacedMoves = Clip::GetPlacementCount();
    m_nPlacedCount = GetCount();
}

// A neighbour is changed only if it still points at this clip, because another list may have
// linked it anew since. The links are plain pointers, so the neighbours must still exist when this
// is called.
void ClipList::Unlink(Clip* clip) {
    Clip* prev = clip->m_pPrev;
    Clip* next = clip->m_pNext;
    if (prev && prev->m_pNext == clip)
        prev->m_pNext = next;
    if (next && next->m_pPrev == clip)
        next->m_pPrev = prev;
    clip->m_pPrev = clip->m_pNext = NULL;
}

// ---- searching -------------------------------------------------------------------------------

Clip* ClipList::GetAt(int n, BOOL selectedOnly) const {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        if (selectedOnly && !clip->IsSelected())
            continue;
        // Only clips that pass the filter use up n, so with selectedOnly n = 1 means the second
        // selected clip. A negative n finds nothing.
        if (n-- == 0)
            return clip;
    }
    return NULL;
}

Clip* ClipList::FindFirst(int track, int type, int mode) const {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        if ((track < 0 || clip->GetTrack() == track) && ClipIterator::Matches(clip, type, mode))
            return clip;
    }
    return NULL;
}

Clip* ClipList::FindLast(int track, int type, int mode) const {
    for (POSITION pos = m_clips.GetTailPosition(); pos;) {
        Clip* clip = m_clips.GetPrev(pos);
        if ((track < 0 || clip->GetTrack() == track) && ClipIterator::Matches(clip, type, mode))
            return clip;
    }
    return NULL;
}

Clip* ClipList::GetFirstSelected(BOOL highlighted) const { return FindFirst(-1, 0, highlighted ? 3 : 2); }

// Goes by start, whereas FindFirst goes by list order: the head of the list may start later than a
// clip on a following track. Of clips with equal starts the first in the list wins.
Clip* ClipList::FindEarliest(int mode) const {
    Clip* found = NULL;
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        if (ClipIterator::Matches(clip, 0, mode) && (!found || clip->GetStart() < found->GetStart()))
            found = clip;
    }
    return found;
}

// The names must agree in case too, unlike in InsertSortedByName.
Clip* ClipList::FindByFileName(const CString& name, int track) const {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        if ((track < 0 || clip->GetTrack() == track) && clip->GetFileName() == name)
            return clip;
    }
    return NULL;
}

Clip* ClipList::FindClipAt(Timecode time, Timecode limit, int track, int type, int mode,
                           BOOL startsAtOrAfter) const {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        if (track >= 0 && clip->GetTrack() != track)
            continue;
        if (clip->GetStart() > limit) {
            // Within one track starts rise, so the search is over. Across all tracks they begin
            // again with each track, and a later track may still hold a match.
            if (track >= 0)
                return NULL;
            continue;
        }
        // The end is exclusive: at time 50 the clip 0..50 is passed over and 50..90 is found.
        if (clip->GetEnd() > time && ClipIterator::Matches(clip, type, mode) &&
            (!startsAtOrAfter || clip->GetStart() >= time))
            return clip;
    }
    return NULL;
}

Clip* ClipList::FindClipAt(Timecode time, int track, int type, int mode) const {
    return FindClipAt(time, time, track, type, mode, FALSE);
}

// Measures the first unbroken run of selected clips of the type on one track, not the whole
// selection. Gaps inside the run count: 10..30 followed by 40..50 gives 40.
Timecode ClipList::GetSelectionDuration(int track, int type) const {
    POSITION pos = m_clips.GetHeadPosition();
    Clip* first = NULL;
    while (pos) {
        Clip* clip = m_clips.GetNext(pos);
        if ((track < 0 || clip->GetTrack() == track) && clip->IsSelected() && ClipIterator::Matches(clip, type, 0)) {
            first = clip;
            break;
        }
    }
    if (!first)
        return 0;
    Timecode end = first->GetEnd();
    // Goes on from the position where the first loop stopped, the clip after the first match.
    while (pos) {
        Clip* clip = m_clips.GetNext(pos);
        if (clip->GetTrack() != first->GetTrack())
            break;
        if (!clip->IsSelected() || !ClipIterator::Matches(clip, type, 0))
            break;
        end = clip->GetEnd();
    }
    return end - first->GetStart();
}

BOOL ClipList::HasSeveralTracks() const {
    if (m_clips.IsEmpty())
        return FALSE;
    int track = m_clips.GetHead()->GetTrack();
    for (POSITION pos = m_clips.GetHeadPosition(); pos;)
        if (m_clips.GetNext(pos)->GetTrack() != track)
            return TRUE;
    return FALSE;
}

BOOL ClipList::HasTrack0Clip() const { return FindFirst(0, 0, 0) != NULL; }

BOOL ClipList::HasPictureClip() const {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        int type = m_clips.GetNext(pos)->GetAssetType();
        if (type == Asset::typeScene || type == Asset::typeGraphic)
            return TRUE;
    }
    return FALSE;
}

BOOL ClipList::IsSingleTransition() const {
    return GetCount() == 1 && m_clips.GetHead()->GetAssetType() == Asset::typeTransition;
}

BOOL ClipList::IsSingleGraphic() const {
    return GetCount() == 1 && m_clips.GetHead()->GetAssetType() == Asset::typeGraphic;
}

BOOL ClipList::IsSingleSound() const {
    if (GetCount() != 1)
        return FALSE;
    int type = m_clips.GetHead()->GetAssetType();
    return type == Asset::typeMidi || type == Asset::typeWave || type == Asset::typeCd;
}

BOOL ClipList::HasHighlighted() const { return FindFirst(-1, 0, 3) != NULL; }

int ClipList::CountHighlighted() const {
    int count = 0;
    for (POSITION pos = m_clips.GetHeadPosition(); pos;)
        if (m_clips.GetNext(pos)->IsHighlighted())
            count++;
    return count;
}

// ---- selection and highlight -----------------------------------------------------------------

void ClipList::SelectTrack(int track) {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        if (clip->GetTrack() == track)
            clip->SetSelected(TRUE);
    }
}

namespace {
// Sets the flag on the listed clips and clears it on all others, in one pass over both lists. The
// indices must rise without repeats: {1, 3} marks clips 1 and 3, but with {3, 1} or {1, 1, 3} the
// pass waits at an index it has gone by, and the rest stay unmarked.
void MarkIndices(ClipPtrList& clips, const CDWordArray& indices, DWORD flag) {
    INT_PTR next = 0;
    int index = 0;
    for (POSITION pos = clips.GetHeadPosition(); pos; index++) {
        Clip* clip = clips.GetNext(pos);
        BOOL on = next < indices.GetSize() && indices[next] == static_cast<DWORD>(index);
        if (on)
            next++;
        clip->SetFlag(flag, on);
    }
}

void ClearFlag(ClipPtrList& clips, DWORD flag, CDWordArray* indices) {
    int index = 0;
    for (POSITION pos = clips.GetHeadPosition(); pos; index++) {
        Clip* clip = clips.GetNext(pos);
        // The index is noted before the flag is cleared. Indices are appended in rising order, so
        // an array that came in empty can later go to MarkIndices to restore the marks.
        if (clip->TestFlag(flag) && indices)
            indices->Add(static_cast<DWORD>(index));
        clip->SetFlag(flag, FALSE);
    }
}

void CollectFlag(const ClipPtrList& clips, DWORD flag, CDWordArray& indices) {
    int index = 0;
    for (POSITION pos = clips.GetHeadPosition(); pos; index++)
        if (clips.GetNext(pos)->TestFlag(flag))
            indices.Add(static_cast<DWORD>(index));
}
}  // namespace

void ClipList::SelectIndices(const CDWordArray& indices) { MarkIndices(m_clips, indices, Clip::flagSelected); }
void ClipList::HighlightIndices(const CDWordArray& indices) { MarkIndices(m_clips, indices, Clip::flagHighlighted); }
void ClipList::ClearSelection(CDWordArray* indices) { ClearFlag(m_clips, Clip::flagSelected, indices); }
void ClipList::ClearHighlights(CDWordArray* indices) { ClearFlag(m_clips, Clip::flagHighlighted, indices); }
void ClipList::GetSelectedIndexArray(CDWordArray& indices) const { CollectFlag(m_clips, Clip::flagSelected, indices); }
void ClipList::GetHighlightedIndices(CDWordArray& indices) const {
    CollectFlag(m_clips, Clip::flagHighlighted, indices);
}

// Replaces the old highlight: a clip that is not selected loses it.
void ClipList::HighlightSelection() {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        clip->SetHighlighted(clip->IsSelected());
    }
}

void ClipList::SelectAtTime(Timecode time) {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        // Takes the clips on both sides of a cut: at time 50 both 0..50 and 50..90 are selected,
        // while 20..80, which only runs across it, is deselected.
        clip->SetSelected(clip->GetStart() == time || clip->GetEnd() == time);
    }
}

// ---- whole-list copies -----------------------------------------------------------------------

void ClipList::CopyFrom(const ClipList& source, BOOL selectedOnly, BOOL join) {
    m_clips.RemoveAll();
    m_length = 0;
    m_bChanged = FALSE;
    m_nVersion++;
    Notify();
    int index = 0;
    for (POSITION pos = source.m_clips.GetHeadPosition(); pos; index++) {
        Clip* clip = source.m_clips.GetNext(pos);
        if (selectedOnly && !clip->IsSelected()) {
            // A piece of the clip under a selected transition still goes with it.
            Clip* next = clip->GetNext();
            Clip* prev = clip->GetPrev();
            RefPtr<Clip> part;
            if (next && next->IsSelected() && next->GetAssetType() == Asset::typeTransition &&
                next->GetStart() <= clip->GetEnd()) {
                part = clip->Clone();
                // For a clip 0..100 under a transition 80..100 the part starts at 80 and its media
                // point moves on by the same 80. The field is written directly because
                // SetTrimStart ignores clips without an asset of known length.
                Timecode move = next->GetStart() - clip->GetStart();
                part->SetStartKeepEnd(next->GetStart());
                part->m_trimStart = part->m_trimStart + move;
                part->SetFlag20(TRUE);
            } else if (prev && prev->IsSelected() && prev->GetAssetType() == Asset::typeTransition &&
                       prev->GetEnd() > clip->GetStart()) {
                part = clip->Clone();
                // The part takes exactly the span of the transition. The start goes first, as the
                // end is kept as start plus duration and would move with it.
                part->SetStart(prev->GetStart());
                part->SetEnd(prev->GetEnd());
                part->SetFlag20(TRUE);
                part->SetFlag21(TRUE);
            }
            if (part) {
                part->SetFlag(Clip::flagSelected | Clip::flagFreeStanding, FALSE);
                part->SetSourceIndex(index);
                AddTail(part);
            }
            continue;
        }
        // A clip that carries on the last copy lengthens it instead of getting a copy of its own,
        // so the copy keeps the source index of the first clip joined.
        if (join && !m_clips.IsEmpty() && m_clips.GetTail()->Continues(*clip)) {
            m_clips.GetTail()->Join(*clip);
            continue;
        }
        RefPtr<Clip> copy(clip->Clone());
        if (selectedOnly)
            copy->SetFreeStanding(FALSE);
        // The index counts every clip of the source, including those passed over: if only its
        // third clip is selected, the copy gets 2.
        copy->SetSourceIndex(index);
        AddTail(copy);
    }
    LinkClips();
}

void ClipList::CreateSelectedList(const ClipList& source, BOOL highlighted, BOOL keepOverlayOffsets) {
    m_clips.RemoveAll();
    m_length = 0;
    m_bChanged = FALSE;
    m_nVersion++;
    Notify();
    for (POSITION pos = source.m_clips.GetHeadPosition(); pos;) {
        Clip* clip = source.m_clips.GetNext(pos);
        // Every source clip loses its old partner, so none is left pointing at a copy from an
        // earlier call. The source's clips are therefore changed, although the list is passed as
        // const.
        clip->SetPartner(NULL);
        if (highlighted ? clip->IsHighlighted() : clip->IsSelected()) {
            RefPtr<Clip> copy(clip->Clone());
            copy->SetSelected(TRUE);
            copy->SetFreeStanding(FALSE);
            // Copy and original point at each other. These are plain pointers that hold no
            // reference, so they may be followed only while both clips exist.
            copy->SetPartner(clip);
            clip->SetPartner(copy);
            AddTail(copy);
        }
    }
    Clip* reference = NULL;
    if (keepOverlayOffsets) {
        Clip* earliest = FindEarliest(0);
        // The original of the earliest copy becomes the fixed point for the offsets. It is picked
        // before FixTimes and the loop below can change the starts.
        reference = earliest ? earliest->GetPartner() : NULL;
    }
    FixTimes(NULL, 1, 0, 0);
    if (keepOverlayOffsets && reference) {
        Clip* referenceCopy = reference->GetPartner();
        for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
            Clip* copy = m_clips.GetNext(pos);
            if (copy->GetTrack() == 0 || copy->GetTrack() == -1)
                continue;
            Clip* original = copy->GetPartner();
            if (!original)
                continue;
            Clip* before = original->GetPrev();
            // A clip that followed a highlighted one on its track and was not free-standing is
            // left where FixTimes put it.
            if (!original->IsFreeStanding() && before && before->IsHighlighted())
                continue;
            if (!referenceCopy) {
                LogMessage("CreateSelectedList:: missing partner!\n");
                continue;
            }
            // Keeps the distance to the reference: if that clip stood at 100 and its copy is now
            // at 0, an overlay from 130 goes to 30.
            copy->SetStart(referenceCopy->GetStart() + (original->GetStart() - reference->GetStart()));
            copy->SetFreeStanding(TRUE);
        }
    }
    // Needed a second time because starts and free-standing marks have changed since the first
    // call.
    FixTimes(NULL, 1, 0, 0);
}

// ---- assets and tapes ------------------------------------------------------------------------

void ClipList::UnifySourceTapes(BOOL withSync) {
    CMapStringToPtr tapes(10);
    tapes.InitHashTable(17);
    std::vector<SourceTape*> distinct;
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Scene* scene = m_clips.GetNext(pos)->GetScene();
        SourceTape* tape = scene ? scene->GetSourceTape() : NULL;
        if (!tape)
            continue;
        void* found = NULL;
        if (tapes.Lookup(tape->GetName(), found)) {
            // The first tape met under a name is kept, and scenes holding another object of that
            // name are switched to it. The scene that brought the kept tape is not switched, so
            // the plain pointers in the map and the vector stay good.
            if (found != tape)
                scene->SetSourceTape(static_cast<SourceTape*>(found));
        } else {
            tapes.SetAt(tape->GetName(), tape);
            distinct.push_back(tape);
        }
    }
    // Each kept tape is handled once, however many scenes use it, and only after all scenes have
    // been switched.
    for (SourceTape* tape : distinct) {
        if (withSync)
            tape->GetTapeSync();
        else
            tape->DeleteTapeSync();
    }
}

// An asset placed by several clips gets AfterSave once for each of them.
void ClipList::FlushAssets() {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;)
        if (Asset* asset = m_clips.GetNext(pos)->GetAsset())
            asset->AfterSave();
}

// ---- clipboard -------------------------------------------------------------------------------

COleDataSource* ClipList::CopyToDataSource(CLIPFORMAT format) {
    IStream* stream = NULL;
    // TRUE ties the memory block to the stream, so it is freed with the stream's last release.
    if (FAILED(::CreateStreamOnHGlobal(NULL, TRUE, &stream)) || !stream) {
        LogMessage("SceneList::CopyToDataSource(): can not create memory stream\n");
        return NULL;
    }
    CMemFile body;
    {
        CArchive ar(&body, CArchive::store, 4096);
        Serialize(ar);
        // Closing flushes the archive's buffer into the memory file; without it the length read
        // below could fall short.
        ar.Close();
    }
    DWORD length = body.GetLength();
    // Detach hands the block over to this function, which has to free it itself.
    BYTE* bytes = body.Detach();
    ULONG written = 0;
    HRESULT hr = stream->Write(bytes, length, &written);
    free(bytes);
    if (FAILED(hr) || written != length) {
        stream->Release();
        LogMessage("SceneList::CopyToDataSource(): can not create memory stream\n");
        return NULL;
    }
    LARGE_INTEGER zero = {};
    // Writing left the position at the end, where a reader would find nothing.
    stream->Seek(zero, STREAM_SEEK_SET, NULL);
    STGMEDIUM medium = {};
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = stream;
    medium.pUnkForRelease = NULL;
    COleDataSource* source = new COleDataSource;
    // The data source takes over the medium and with it the stream reference, so there is no
    // Release here as on the failure path.
    source->CacheData(format, &medium);
    return source;
}

// Once on the clipboard, the data source belongs to OLE and must not be deleted here.
void ClipList::SetClipboard(CLIPFORMAT format) {
    if (COleDataSource* source = CopyToDataSource(format))
        source->SetClipboard();
}

BOOL ClipList::PasteFromClipboard(CLIPFORMAT format) {
    COleDataObject data;
    if (!data.AttachClipboard())
        return FALSE;
    return PasteFromData(data, format);
}

BOOL ClipList::PasteFromData(COleDataObject& data, CLIPFORMAT format) {
    // The CFile is created for the caller, hence the delete below on success and failure alike.
    CFile* file = data.GetFileData(format);
    if (!file)
        return FALSE;
    BOOL ok = TRUE;
    try {
        file->SeekToBegin();
        CArchive ar(file, CArchive::load, 4096);
        // Adds the pasted clips behind the present ones. A damaged record throws before any clip
        // is taken over, so the list is then unchanged and the result is FALSE.
        Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        ok = FALSE;
    }
    delete file;
    return ok;
}

// ---- debugging -------------------------------------------------------------------------------

void ClipList::Dump(CDumpContext& dc) const { RefObject::Dump(dc); }

void ClipList::Dump() const {
    LogMessage("SEQ   Movie Start   Duration   Trim Start  Clip Start   Duration  Type\n");
    // Starting from -2 gives clips on track -1 a heading too.
    int track = -2, number = 0;
    for (POSITION pos = m_clips.GetHeadPosition(); pos;) {
        Clip* clip = m_clips.GetNext(pos);
        if (clip->GetTrack() != track) {
            track = clip->GetTrack();
            LogMessage("Track: %d\n", track);
        }
        Asset* asset = clip->GetAsset();
        // The first star marks a selected clip, the second a highlighted one, and @ after the
        // start a free-standing one. The number runs on across tracks and matches the clip's place
        // in the list.
        LogMessage("%3d%c%c%10d%c %10d  %10d  %10d  %10d    %s\n", number++, clip->IsSelected() ? '*' : ' ',
                   clip->IsHighlighted() ? '*' : ' ', clip->GetStart().GetValue(), clip->IsFreeStanding() ? '@' : ' ',
                   clip->GetDuration().GetValue(), clip->GetTrimStart().GetValue(),
                   asset ? asset->GetClipStart().GetValue() : 0, asset ? asset->GetDuration().GetValue() : 0,
                   asset ? asset->GetRuntimeClass()->m_lpszClassName : "");
    }
}

void ClipList::DumpWaveforms() {
    for (POSITION pos = m_clips.GetHeadPosition(); pos;)
        m_clips.GetNext(pos)->DumpWaveform();
}
