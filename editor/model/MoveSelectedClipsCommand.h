// Moves the selected clips to a time and track: one insertion that replaces the selection.
#pragma once
#include "model/ClipListCommand.h"

class MoveSelectedClipsCommand : public ClipListCommand {
    DECLARE_SERIAL(MoveSelectedClipsCommand)
public:
    MoveSelectedClipsCommand() : m_time(0), m_track(0) {}
    MoveSelectedClipsCommand(Timecode time, int track) : m_time(time), m_track(track) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50311; }
    void Do(CArchive& ar) override;

    Timecode m_time;
    int m_track;
};
