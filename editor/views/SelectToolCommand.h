// Shows one tool of the toolbox (0 the tool of the current clip, 1 to 6 the fixed tools); undo
// goes back to the tool selected before.
#pragma once
#include "model/Command.h"

class SelectToolCommand : public Command {
    DECLARE_SERIAL(SelectToolCommand)
public:
    SelectToolCommand() = default;
    explicit SelectToolCommand(int tool) : m_nTool(tool) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override { return m_nTool >= 0 && m_nTool <= 6 ? 50484 + m_nTool : 0; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    int m_nTool = 0;
};
