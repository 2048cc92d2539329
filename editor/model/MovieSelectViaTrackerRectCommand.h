// Changes the movie selection by a rubber band in the movie view.
#pragma once
#include "model/ClipListCommand.h"

class MovieSelectViaTrackerRectCommand : public ClipListCommand {
    DECLARE_SERIAL(MovieSelectViaTrackerRectCommand)
public:
    MovieSelectViaTrackerRectCommand() : m_rect(), m_nFlags(0) {}
    MovieSelectViaTrackerRectCommand(const RECT& rect, int flags) : m_rect(rect), m_nFlags(flags) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50320; }
    void Do(CArchive& ar) override;

    RECT m_rect;
    int m_nFlags;
};
