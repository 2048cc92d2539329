/*
 * Stores the clip index and the key flags after the base's data and selects through the album's
 * SelectViaMouse, passing FALSE for toggle where the snapshot's own button handler passes TRUE.
 */
#include "views/AlbumSelectViaMouseCommand.h"

#include "content/Library.h"
#include "views/Album.h"
#include "views/MovieView.h"

IMPLEMENT_SERIAL(AlbumSelectViaMouseCommand, AlbumSelectCommand, VERSIONABLE_SCHEMA | 1)

void AlbumSelectViaMouseCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nClipIndex) << static_cast<DWORD>(m_nKeyFlags);
    } else {
        DWORD index = 0, flags = 0;
        ar >> index >> flags;
        m_nClipIndex = static_cast<int>(index);
        m_nKeyFlags = flags;
    }
}

Timecode AlbumSelectViaMouseCommand::SelectIn(Album* album) { return album->SelectViaMouse(m_nClipIndex, m_nKeyFlags, FALSE); }
