// The base of the commands that open another tape or folder in an album: it holds the path and
// keeps the player's state for undo. Its name is string 50302 with the file's base name quoted.
#pragma once
#include "model/Command.h"

class AlbumOpenCommand : public Command {
    DECLARE_SERIAL(AlbumOpenCommand)
public:
    explicit AlbumOpenCommand(const CString& fileName = CString()) : m_fileName(fileName) {}

    void Serialize(CArchive& ar) override;
    CString GetName() override;
    // Records the player's state.
    void Do(CArchive& ar) override;
    // Puts the player back as it was.
    void Undo(CArchive& ar) override;

    CString m_fileName;
};
