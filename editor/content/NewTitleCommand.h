// Composes a new title with the title designer and inserts it as a graphic clip at a movie
// position on the video track (0) or the title overlay track (1); undo takes it out again.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class NewTitleCommand : public ClipListCommand {
    DECLARE_SERIAL(NewTitleCommand)
public:
    NewTitleCommand() : NewTitleCommand(0, -1, CString(), -1) {}
    // A duration of 0 or less takes the "Graphic duration" preference.
    NewTitleCommand(Timecode position, int track, const CString& file, Timecode duration);

    // The file and the title text, the position and the duration, the track.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50442; }
    BOOL CanDo() override { return m_nTrack == 0 || m_nTrack == 1; }
    void Do(CArchive& ar) override;
    // Composes the title, then executes the command when one came back.
    void Run();

    Timecode m_position;
    int m_nTrack;
    CString m_file;
    CString m_titleText;
    Timecode m_duration;
};
