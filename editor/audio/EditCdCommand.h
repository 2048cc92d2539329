// Points the selected CD clip of the movie at another disc or track, with a new trim and
// duration. Undo brings the old clip back.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class Clip;

class EditCdCommand : public ClipListCommand {
    DECLARE_SERIAL(EditCdCommand)
public:
    EditCdCommand() = default;
    EditCdCommand(const CString& discTitle, const CString& discId, int track, const CString& trackTitle,
                  Timecode assetDuration, Timecode trimStart, Timecode clipDuration);

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50496; }
    // Only with a CD clip selected: an edit of nothing leaves no step to undo.
    BOOL CanDo() override { return SelectedCdClip() != NULL; }
    void Do(CArchive& ar) override;

    // The first selected clip of the movie when it is a CD clip.
    static Clip* SelectedCdClip();

    CString m_discTitle;
    CString m_discId;
    int m_nTrack = 0;
    CString m_trackTitle;
    Timecode m_assetDuration = 0;
    Timecode m_trimStart = 0;
    Timecode m_clipDuration = 0;
};
