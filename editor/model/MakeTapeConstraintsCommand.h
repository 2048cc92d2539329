// Turns the make-tape constraints on or off and lays the movie out again under them.
#pragma once
#include "model/ClipListCommand.h"

class MakeTapeConstraintsCommand : public ClipListCommand {
    DECLARE_SERIAL(MakeTapeConstraintsCommand)
public:
    MakeTapeConstraintsCommand() : m_bWanted(TRUE) {}
    explicit MakeTapeConstraintsCommand(BOOL wanted) : m_bWanted(wanted) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return m_bWanted ? 50444 : 50445; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    BOOL m_bWanted;
};
