// One row of the time line. The placement rules here decide where clips may be inserted and
// dropped; drawing, snapping and dragging join with the track windows.
#pragma once
#include <afxwin.h>

#include "model/Timecode.h"

class Asset;
class Clip;
class ClipList;

class Track : public CWnd {
public:
    explicit Track(int trackNumber) : m_nTrack(trackNumber) {}

    int GetTrackNumber() const { return m_nTrack; }

    // Whether the asset may lie on the track.
    virtual BOOL AcceptsAsset(Asset* asset);
    // Whether the clips may be inserted at the time; a refusal fills the reason.
    virtual BOOL CanInsertAt(ClipList* clips, Timecode time, CString* reason);
    // Whether the drop deserves a warning; the base never warns.
    virtual BOOL CheckDropWarning(Timecode time, Timecode length, ClipList* clips, CString* message);
    virtual BOOL OwnsClip(Clip* clip);

protected:
    // The first clip of this track overlapping from..to with the asset filter and selection mode
    // of the clip list's searches, in the current movie.
    Clip* FindClipAt(Timecode from, Timecode to, int type, int mode) const;
    static void SetReason(CString* reason, UINT id);
    // A clip of a kind the track does not take may only come from another track.
    static BOOL ForeignClipFits(Clip* clip, int ownTrack, UINT refusalId, CString* reason);
    // The end of the check: a list with nothing the track takes is refused, else the base decides.
    BOOL FinishCanInsert(BOOL ok, ClipList* clips, Timecode time, CString* reason, UINT refusalId);
    // The audio rows' walk: some offered clip must suit the track, and one that does not refuses
    // with refuseId when it is meant for this track; then the base rule.
    BOOL CanInsertAccepted(ClipList* clips, Timecode time, CString* reason, UINT refuseId);

    int m_nTrack;
};
