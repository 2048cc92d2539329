// Composes again the title of the highlighted title clip at a movie position and replaces the
// clip by one of the new title: times, track, flags and attachments stay, the asset and the
// comment change; undo puts the old clip back.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class Clip;

class EditTitleCommand : public ClipListCommand {
    DECLARE_SERIAL(EditTitleCommand)
public:
    EditTitleCommand() : EditTitleCommand(0, -1, CString()) {}
    // Track -1: any track.
    EditTitleCommand(Timecode position, int track, const CString& file);

    // The file and the title text, the position, the track.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50443; }
    // The title clip is there and its file is a title file.
    BOOL CanDo() override;
    void Do(CArchive& ar) override;
    void Run();

    Timecode m_position;
    int m_nTrack;
    CString m_file;
    CString m_titleText;

protected:
    // The highlighted graphic clip covering the position on the track.
    Clip* FindTitleClip() const;
};
