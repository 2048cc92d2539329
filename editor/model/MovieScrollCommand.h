// Scrolls the movie view so that a clip is visible.
#pragma once
#include "model/ClipListCommand.h"

class MovieScrollCommand : public ClipListCommand {
    DECLARE_SERIAL(MovieScrollCommand)
public:
    MovieScrollCommand() : m_nClip(0) {}
    explicit MovieScrollCommand(int clip) : m_nClip(clip) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50336; }
    void Do(CArchive& ar) override;

    int m_nClip;
};
