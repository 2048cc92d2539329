// Opens the toolbox on its selected tool; undo closes the tool again.
#pragma once
#include "model/Command.h"

class OpenToolboxCommand : public Command {
    DECLARE_SERIAL(OpenToolboxCommand)
public:
    OpenToolboxCommand() = default;

    UINT GetNameId() override { return 50482; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};

// Closes the toolbox's tool; undo opens the toolbox again.
class CloseToolboxCommand : public Command {
    DECLARE_SERIAL(CloseToolboxCommand)
public:
    CloseToolboxCommand() = default;

    UINT GetNameId() override { return 50483; }
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;
};
