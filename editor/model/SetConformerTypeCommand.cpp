/*
 * Switches the maker window's conformer type and leaves the former type in the archive, where Undo
 * picks it up again.
 */
#include "model/SetConformerTypeCommand.h"

#include "views/MovieMakerWnd.h"

IMPLEMENT_SERIAL(SetConformerTypeCommand, Command, VERSIONABLE_SCHEMA | 1)

void SetConformerTypeCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    SerializeDword(ar, m_nType);
}

void SetConformerTypeCommand::Do(CArchive& ar) {
    MovieMakerWnd* maker = GetMovieMakerWnd();
    if (!maker)
        return;
    // This has to come before SetConformerType, because afterwards the window no longer holds the
    // former type.
    ar << static_cast<DWORD>(maker->m_nConformerType);
    maker->SetConformerType(m_nType);
}

void SetConformerTypeCommand::Undo(CArchive& ar) {
    DWORD former = 0;
    ar >> former;
    if (MovieMakerWnd* maker = GetMovieMakerWnd())
        maker->SetConformerType(static_cast<int>(former));
}
