// The base of the undoable envelope edits of one audio track (track number 0, 3 or 4). Each kind
// edits the track-wide envelope, writes it back into the clips of the track, repaints the track
// and, while the preview plays, hands the envelope straight to the player so the change is heard.
#pragma once
#include "audio/VolumeSetting.h"
#include "model/ClipListCommand.h"
#include "audio/VolumeList.h"
#include "model/RefPtr.h"


class VolumeCommand : public ClipListCommand {
    DECLARE_SERIAL(VolumeCommand)
public:
    VolumeCommand() = default;
    VolumeCommand(int track, int index, VolumeSetting setting) : m_nTrack(track), m_nIndex(index), m_setting(setting) {}

    // The point, then the track and the index.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50339; }
    // Only edits of one track fold into one undo step: the step restores that track.
    BOOL CanMergeWith(Command* older) override;
    void Undo(CArchive& ar) override;
    // Done again, then the open tool shows the envelope where the player stands, as undo leaves
    // it (the volume tool refreshes after its own edits, not after one from the menu or the keys).
    void Redo(CArchive& ar) override;
    BOOL StopsPlayer() override { return FALSE; }

    // The envelope of the command's track, as the timeline's track keeps it.
    VolumeList* GetTrackVolumeList() const;
    // Writes the edited envelope into the clips, repaints and informs, then the saved state.
    void Apply(CArchive& ar);
    // After a kind's own undo: the restored envelope into the clips, then the base's undo.
    void UndoTail(CArchive& ar, VolumeList* restored);
    // The kinds whose undo restores the whole envelope: the envelope as it was is their undo
    // data, then their edit of the track envelope, then the common finish.
    template <class Edit>
    void DoOnWholeEnvelope(CArchive& ar, Edit edit) {
        SaveState();
        RefPtr<VolumeList> envelope(GetTrackVolumeList());
        StoreEnvelope(ar, envelope);
        if (envelope)
            edit(*envelope);
        Apply(ar);
    }
    void UndoWholeEnvelope(CArchive& ar) { UndoTail(ar, LoadEnvelope(ar)); }
    static void StoreEnvelope(CArchive& ar, VolumeList* envelope);
    static RefPtr<VolumeList> LoadEnvelope(CArchive& ar);

    int m_nTrack = -1;
    int m_nIndex = -1;
    VolumeSetting m_setting;
};
