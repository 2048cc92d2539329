// Switches the movie window to the storyboard (1), the time line (2) or the text list (3).
#pragma once
#include "model/Command.h"

class SetMovieViewCommand : public Command {
    DECLARE_SERIAL(SetMovieViewCommand)
public:
    SetMovieViewCommand() : m_nView(1) {}
    explicit SetMovieViewCommand(int view) : m_nView(view) {}

    void Serialize(CArchive& ar) override;
    UINT GetNameId() override;
    void Do(CArchive& ar) override;
    void Undo(CArchive& ar) override;

    int m_nView;
};
