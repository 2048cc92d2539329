/*
 * Stores the key type and the extend flag after the base's data and leaves the selecting to the
 * album's SelectViaKeyboard, whose time goes back through SelectIn to the Do of the base class.
 */
#include "views/AlbumSelectViaKeyboardCommand.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(AlbumSelectViaKeyboardCommand, AlbumSelectCommand, VERSIONABLE_SCHEMA | 1)

void AlbumSelectViaKeyboardCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nType) << static_cast<DWORD>(m_bExtend);
    } else {
        DWORD type = 0, extend = 0;
        ar >> type >> extend;
        m_nType = static_cast<int>(type);
        m_bExtend = static_cast<int>(extend);
    }
}

Timecode AlbumSelectViaKeyboardCommand::SelectIn(Album* album) { return album->SelectViaKeyboard(m_nType, m_bExtend); }
