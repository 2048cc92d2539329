// The ordered, notifying list of clips behind a movie, an album and a source tape's scenes. It is
// kept sorted by track and movie start, caches the movie length, links every clip to its
// neighbours, lays the clips out (FixTimes), edits them with undo records, stores itself, and
// tells its subscribers once at the end of each editing operation. The primitives and the layout
// engine never notify: the operation or command that uses them does.
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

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
    void SetChanged() { m_bChanged = TRUE; }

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

    ClipPtrList m_clips;
    Timecode m_length;
    BOOL m_bChanged;
    // The layout's gap list: pairs of time and shift, in ascending time order.
    CDWordArray m_gaps;
};

// The clipboard code knows the list by this name.
typedef ClipList SceneList;
