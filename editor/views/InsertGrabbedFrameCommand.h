// Puts a grabbed frame, saved as a working file, into the movie as a still-picture clip.
#pragma once
#include "model/ClipListCommand.h"

class InsertGrabbedFrameCommand : public ClipListCommand {
    DECLARE_SERIAL(InsertGrabbedFrameCommand)
public:
    InsertGrabbedFrameCommand() = default;
    InsertGrabbedFrameCommand(Timecode time, int track, const CString& fileName, Timecode duration);

    // File name, then time, duration and track as DWORDs.
    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50497; }
    void Do(CArchive& ar) override;

    Timecode m_time = 0;
    int m_nTrack = 0;
    CString m_fileName;
    Timecode m_duration = 0;
};
