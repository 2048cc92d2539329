// Inserts a list of clips into the movie at a time and track. The command keeps its own deep copy
// of the clips, so the checkpoint holds them with their assets.
#pragma once
#include "model/ClipListCommand.h"

class InsertClipsCommand : public ClipListCommand {
    DECLARE_SERIAL(InsertClipsCommand)
public:
    InsertClipsCommand();
    InsertClipsCommand(ClipList* clips, Timecode time, int track);
    InsertClipsCommand(Timecode time, int track);

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50323; }
    // Whether the clips can be placed; the reason of a refusal (or a warning) goes to the movie
    // window's title bar. Assigns the tracks of the command's own clips.
    BOOL CanDo() override;
    void Do(CArchive& ar) override;

    ClipList* GetClips() const { return m_clips; }
    // Replaces the clips of the command's own list object: the checkpoint's archive already knows
    // that object, so it must live on.
    void TakeClips(ClipList& from);

    RefPtr<ClipList> m_clips;
    Timecode m_time;
    int m_track;
};
