// Inserts copies of the selected clips at a time and track; the originals stay.
#pragma once
#include "model/ClipListCommand.h"

class CopySelectedClipsCommand : public ClipListCommand {
    DECLARE_SERIAL(CopySelectedClipsCommand)
public:
    CopySelectedClipsCommand() : m_time(0), m_track(0) {}
    CopySelectedClipsCommand(Timecode time, int track) : m_time(time), m_track(track) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50312; }
    void Do(CArchive& ar) override;

    Timecode m_time;
    int m_track;
};
