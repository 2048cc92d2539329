// The base of every undoable edit of the movie's clip list, its selection or the way it is shown.
// Before an edit it records how the movie looks (player, time-line range, selections, album page,
// scroll position, modified flag, path); after it, it archives the parts the edit changed and the
// two undo lists the clip-list edits and the layout engine recorded into. Its undo reads that
// record back and restores the clips and the view.
#pragma once
#include <afxcoll.h>

#include "media/PlayerState.h"
#include "model/ClipList.h"
#include "model/Command.h"
#include "model/RefPtr.h"
#include "model/Timecode.h"

class ClipListCommand : public Command {
    DECLARE_SERIAL(ClipListCommand)
public:
    // Bits of the saved-state record's flag word.
    enum : DWORD {
        hasAlbumSelection = 0x1,
        hasMovieSelection = 0x2,
        hasLayoutUndo = 0x4,
        hasEditUndo = 0x8,
        hasPlayerState = 0x20,
        hasTimeRange = 0x80,
        wasModified = 0x100,
        hasPath = 0x200,
        hasViewRow = 0x400,
        hasViewAnchor = 0x800,
        hasAlbumPage = 0x1000,
        hasAlbumAnchor = 0x2000
    };

    ClipListCommand();
    ~ClipListCommand() override;

    void Serialize(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    virtual void SaveState();
    virtual void SerializeState(CArchive& ar) { SerializeSavedState(ar); }
    virtual BOOL StopsPlayer() { return TRUE; }
    // Storing recomputes the flag word from the recorded and the current state; loading reads the
    // flag word and exactly the parts it marks.
    void SerializeSavedState(CArchive& ar);

    // ---- shared operations of the kinds
    void InsertClips(ClipList* clips, Timecode time, int track, BOOL replaceSelected);
    void InsertClip(Clip* clip, BOOL show);
    void ReplaceClip(Clip* old, Clip* replacement);
    void AssignTracks(ClipList* clips, int track);
    void SelectTransitionNeighbours();
    void ShowMovieTime(Timecode time, BOOL snap, int updateMode);
    void SelectInAlbum(Timecode time);
    void SelectClipAtTime(Timecode time);
    Timecode ChooseShowTime(Timecode first, Timecode second);

    ClipList* GetEditUndo() const { return m_editUndo; }
    ClipList* GetLayoutUndo() const { return m_layoutUndo; }

    // The saved state, in record order.
    DWORD m_dwFlags;
    PlayerState m_playerState;
    double m_timelineStart;
    double m_timelineSpan;
    int m_nAlbumPage;
    int m_nAlbumAnchor;
    int m_nViewRow;
    int m_nViewAnchor;
    BOOL m_bModified;
    CString m_path;
    CDWordArray m_albumSelection;
    CDWordArray m_movieSelection;

protected:
    // The time and track a placing command keeps after the base record.
    static void SerializeTimeAndTrack(CArchive& ar, Timecode& time, int& track);
    // Records the state, widens the selection to its transitions' neighbours and copies it out.
    RefPtr<ClipList> BeginSelectionEdit(const ClipList& clips);

    RefPtr<ClipList> m_editUndo;
    RefPtr<ClipList> m_layoutUndo;
};
