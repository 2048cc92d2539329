// The ordered, notifying list of clips behind a movie, an album and a source tape's scenes. It is
// kept sorted by track and movie start, caches the movie length, links every clip to its
// neighbours, lays the clips out (FixTimes), edits them with undo records, stores itself, and
// tells its subscribers once at the end of each editing operation. The primitives and the layout
// engine never notify: the operation or command that uses them does.
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "model/ClipIterator.h"
#include "model/Notifier.h"
#include "model/RefObject.h"

class Asset;
class COleDataObject;
class COleDataSource;

class ClipList : public RefObject, public Notifier {
    DECLARE_SERIAL(ClipList)
public:
    ClipList();
    // A deep copy (clones of every clip) that notifies nobody.
    ClipList(const ClipList& other);
    ~ClipList() override;

    ClipList* Clone() const override;
    // The framework's count, then each clip as an object. Loading appends.
    void Serialize(CArchive& ar) override;

    ClipPtrList& GetClips() { return m_clips; }
    const ClipPtrList& GetClips() const { return m_clips; }
    int GetCount() const { return static_cast<int>(m_clips.GetCount()); }
    BOOL IsEmpty() const { return m_clips.IsEmpty(); }
    BOOL IsChanged() const { return m_bChanged; }
    void SetChanged() {
        m_bChanged = TRUE;
        m_nVersion++;
    }
    // Goes up with every change of which clips the list holds or of their order.
    unsigned GetVersion() const { return m_nVersion; }

    // ---- primitives (no notification)
    POSITION AddHead(Clip* clip);
    POSITION AddTail(Clip* clip);
    POSITION InsertBefore(POSITION position, Clip* clip);
    POSITION InsertAfter(POSITION position, Clip* clip);
    void RemoveAt(POSITION position);
    void RemoveTail();
    // Releases every clip and notifies.
    void RemoveAll();
    void Truncate(int count);
    void InsertSorted(Clip* clip);
    void InsertSortedByName(Clip* clip);
    void SetTrack(int track);

    // ---- length and links
    Timecode GetLength();
    void LinkClips();

    // ---- searching (track -1 any; type 0 any, 7 any but transitions; mode 0 any, 1 not
    // selected, 2 selected, 3 highlighted, 4 not highlighted)
    Clip* GetAt(int n, BOOL selectedOnly = FALSE) const;
    Clip* FindFirst(int track, int type, int mode) const;
    Clip* FindLast(int track, int type, int mode) const;
    Clip* GetFirstSelected(BOOL highlighted) const;
    Clip* FindEarliest(int mode) const;
    Clip* FindByFileName(const CString& name, int track) const;
    Clip* FindClipAt(Timecode time, Timecode limit, int track, int type, int mode, BOOL startsAtOrAfter) const;
    Clip* FindClipAt(Timecode time, int track, int type, int mode) const;
    Timecode GetSelectionDuration(int track, int type) const;
    BOOL HasSeveralTracks() const;
    BOOL HasTrack0Clip() const;
    BOOL HasPictureClip() const;
    BOOL IsSingleTransition() const;
    BOOL IsSingleGraphic() const;
    BOOL IsSingleSound() const;
    BOOL HasHighlighted() const;
    int CountHighlighted() const;

    // ---- the clips of each track by time, for the searches of a view or of the overlay times
    // that skip what lies outside a span. One entry per clip of the track, in list order, with
    // the latest end and the latest start of the clips up to it and the earliest start of the
    // clips from it on. Made afresh when asked after any change of the list or of a clip's start,
    // length or track; an entry is good until the next such change (never keep one past it: the
    // list alone holds its clips).
    struct Placed {
        Clip* clip;
        int ordinal;  // the clip's place in the whole list
        Timecode reach;
        Timecode latestStart;
        Timecode soonest;
    };
    typedef std::vector<Placed> PlacedClips;
    const PlacedClips& GetPlacedClips(int track);
    // The track numbers that have clips, each with its entries.
    const std::map<int, PlacedClips>& GetPlacedTracks();
    // The entries of a track that may meet a span: from the first whose reach is past the span's
    // start (endsBefore(reach) false) up to the first from which every clip starts at or after
    // the span's end (startsAfter(soonest) true). Both tests must be monotone in time. With
    // skipping switched off, every entry of the track.
    template <class EndsBefore, class StartsAfter>
    std::pair<const Placed*, const Placed*> GetPlacedBetween(int track, EndsBefore endsBefore,
                                                             StartsAfter startsAfter) {
        const PlacedClips& all = GetPlacedClips(track);
        const Placed* first = all.data();
        const Placed* last = all.data() + all.size();
        if (!s_bSkipByTime)
            return {first, last};
        first = std::partition_point(first, last, [&](const Placed& p) { return endsBefore(p.reach); });
        last = std::partition_point(first, last, [&](const Placed& p) { return !startsAfter(p.soonest); });
        return {first, last};
    }
    // Whether searches by time skip the clips outside their span (on by default); off, they walk
    // every clip of the track as a plain walk would: the two give the same answers.
    static void SetSkipByTime(BOOL on) { s_bSkipByTime = on != FALSE; }
    static BOOL GetSkipByTime() { return s_bSkipByTime; }

    // ---- selection and highlight
    void SelectTrack(int track);
    void SelectIndices(const CDWordArray& indices);
    void HighlightIndices(const CDWordArray& indices);
    void ClearSelection(CDWordArray* indices = NULL);
    void ClearHighlights(CDWordArray* indices = NULL);
    void GetSelectedIndexArray(CDWordArray& indices) const;
    void GetHighlightedIndices(CDWordArray& indices) const;
    void HighlightSelection();
    void SelectAtTime(Timecode time);

    // ---- whole-list copies
    void CopyFrom(const ClipList& source, BOOL selectedOnly, BOOL join);
    void CreateSelectedList(const ClipList& source, BOOL highlighted, BOOL keepOverlayOffsets);

    // ---- assets and tapes
    void UnifySourceTapes(BOOL withSync);
    void FlushAssets();

    // ---- layout engine
    void FixTimes(ClipList* undo, int considerConstraints, int selectedOnly, int autoTrim);
    BOOL GetOverlayTimes(CDWordArray& times, Clip* clip);
    Timecode GapShift(Timecode time, BOOL skipPositive) const;
    static BOOL IsSceneCut(const Clip* a, const Clip* b);

    // ---- edits with undo records (r1 the edit's own, r2 the layout's; either may be null)
    void TrimStart(Timecode t, Timecode amount, int track, ClipList* r1, ClipList* r2);
    void TrimEnd(Timecode t, Timecode amount, int track, ClipList* r1, ClipList* r2);
    void DoTransitionDuration(Timecode t, Timecode amount, int track, ClipList* r1, ClipList* r2);
    void Trim(Clip* clip, int edge, Timecode delta, ClipList* r1, ClipList* r2);
    void OverlapTrim(Timecode t, Timecode amount, int track, ClipList* r1);
    void SplitClip(Timecode start, Timecode x, int track, ClipList* r1, ClipList* r2);
    void DeleteSelected(ClipList* r1, ClipList* r2);
    void InsertClips(ClipList& clips, Timecode t, BOOL replaceSelection, BOOL replaceSameStart, ClipList* r1,
                     ClipList* r2);
    void RecordRemoved(ClipIterator& it, Clip* clip, ClipList* r);
    void RecordInserted(ClipIterator& it, Clip* clip, ClipList* r);
    void RecordChange(ClipIterator& it, Clip* clip, ClipList* r, Timecode start, Timecode end, Timecode trim,
                      BOOL freeStanding, BOOL envelopeFromStart, Asset* newAsset);
    // Replays undo records; the caller lays the list out afterwards.
    void RestoreClips(ClipList& records);

    // ---- clipboard (the list's body in an OLE stream)
    COleDataSource* CopyToDataSource(CLIPFORMAT format);
    void SetClipboard(CLIPFORMAT format);
    // Appends the clips of a list body offered under the format; FALSE when there is none.
    BOOL PasteFromClipboard(CLIPFORMAT format);
    // The same from a data offer (a drop); FALSE when there is none or it does not read whole.
    BOOL PasteFromData(COleDataObject& data, CLIPFORMAT format);

    // ---- debugging
    void Dump(CDumpContext& dc) const override;
    void Dump() const;
    void DumpWaveforms();

private:
    static BOOL InsertsBefore(const Clip* q, const Clip* s);
    static void FitSingleInsert(const ClipList& clips, Clip* q, BOOL replaceSelection, const Clip* s);
    void AutoTrimClip(const Clip* clip, Timecode& trim, Timecode& duration) const;
    void PlaceOnGraphicTrack(ClipIterator* track0, int track, Timecode& t, Timecode& d, BOOL& freeStanding);
    void Unlink(Clip* clip);
    void BuildPlaced();

    ClipPtrList m_clips;
    Timecode m_length;
    BOOL m_bChanged;
    // The layout's gap list: pairs of time and shift, in ascending time order.
    CDWordArray m_gaps;
    unsigned m_nVersion = 0;
    // The track index and what it was made from.
    std::map<int, PlacedClips> m_placed;
    BOOL m_bPlacedMade = FALSE;
    unsigned m_nPlacedVersion = 0;
    unsigned m_nPlacedMoves = 0;
    int m_nPlacedCount = 0;
    static inline bool s_bSkipByTime = true;
};

// The clipboard code knows the list by this name.
typedef ClipList SceneList;
