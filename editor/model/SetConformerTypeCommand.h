// Chooses tape (0) or file (1) as the make-movie target.
#pragma once
#include "model/Command.h"

class SetConformerTypeCommand : public Command {
    DECLARE_SERIAL(SetConformerTypeCommand)
public:
    SetConformerTypeCommand() : m_nType(0) {}
    explicit SetConformerTypeCommand(int type) : m_nType(type) {}

    void Serialize(CArchive& ar) override;
    // Type 0 gives 50405 and type 1 gives 50406; other types, which the constructor accepts as
    // they are, give 0.
    UINT GetNameId() override { return m_nType == 0 ? 50405 : m_nType == 1 ? 50406 : 0; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    int m_nType;
};
