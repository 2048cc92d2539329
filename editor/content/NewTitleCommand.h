// Makes a new title with the title designer and inserts it at a movie time on the video track
// (0) or the graphic track (1); undo takes it out again.
#pragma once
#include "model/ClipListCommand.h"
#include "model/Timecode.h"

class NewTitleCommand : public ClipListCommand {
    DECLARE_SERIAL(NewTitleCommand)
public:
    NewTitleCommand() = default;
    NewTitleCommand(Timecode time, int track, const CString& fileName, Timecode duration);

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50442; }
    BOOL CanDo() override { return m_nTrack == 0 || m_nTrack == 1; }
    void Do(CArchive& ar) override;
    // Lets the title designer make the title; executes the command when it returns a title file.
    void Run();

    Timecode m_time = 0;
    int m_nTrack = 0;
    CString m_fileName;
    CString m_titleName;
    Timecode m_duration = 0;
};
