/*
 * Keeps the player's state around the opening of another album file: Do captures it into the
 * archive and Undo reads it back and restores it. Nothing is opened here; the path just travels
 * with the command.
 */
#include "views/AlbumOpenCommand.h"

#include "media/PlayerState.h"
#include "shell/PathUtil.h"
#include "shell/StringUtil.h"

IMPLEMENT_SERIAL(AlbumOpenCommand, Command, VERSIONABLE_SCHEMA | 1)

void AlbumOpenCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    if (ar.IsStoring())
        ar << m_fileName;
    else
        ar >> m_fileName;
}

CString AlbumOpenCommand::GetName() {
    return LoadResString(50302) + " \"" + PathToBaseName(CString(m_fileName)) + "\"";
}

void AlbumOpenCommand::Do(CArchive& ar) {
    PlayerState state;
    state.Capture();
    state.Serialize(ar);
}

void AlbumOpenCommand::Undo(CArchive& ar) {
    PlayerState state;
    state.Serialize(ar);
    state.Restore();
}
