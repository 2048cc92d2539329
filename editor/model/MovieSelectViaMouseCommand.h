// Changes the movie selection by a click in the movie view.
#pragma once
#include "model/ClipListCommand.h"

class MovieSelectViaMouseCommand : public ClipListCommand {
    DECLARE_SERIAL(MovieSelectViaMouseCommand)
public:
    MovieSelectViaMouseCommand() : m_nFirst(0), m_nSecond(0), m_time(0) {}
    MovieSelectViaMouseCommand(int first, int second, Timecode time) : m_nFirst(first), m_nSecond(second), m_time(time) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50320; }
    void Do(CArchive& ar) override;

    int m_nFirst;
    int m_nSecond;
    Timecode m_time;
};
