// Sets the reversed flag of the selected transition under the player.
#pragma once
#include "model/ClipListCommand.h"

class ReverseTransitionCommand : public ClipListCommand {
    DECLARE_SERIAL(ReverseTransitionCommand)
public:
    ReverseTransitionCommand() : m_bReversed(TRUE) {}
    explicit ReverseTransitionCommand(BOOL reversed) : m_bReversed(reversed) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return 50492; }
    void Do(CArchive& ar) override;

    BOOL m_bReversed;
};
