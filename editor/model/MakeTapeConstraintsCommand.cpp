/*
 * Changes the make-tape option as an undoable step and has the clip times fixed again under the
 * new value. The option is a setting and not part of the clip state, so Do and Undo carry its
 * former value themselves.
 */
#include "model/MakeTapeConstraintsCommand.h"

#include "content/TransitionAlbum.h"
#include "model/Movie.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "views/MovieWnd.h"

IMPLEMENT_SERIAL(MakeTapeConstraintsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MakeTapeConstraintsCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_bWanted);
    } else {
        DWORD wanted = 0;
        ar >> wanted;
        m_bWanted = static_cast<BOOL>(wanted);
    }
}

void MakeTapeConstraintsCommand::Do(CArchive& ar) {
    Settings* settings = GetSettings();
    Movie* movie = Movie::GetCurrent();
    if (!settings || !movie)
        return;
    SaveState();
    // The former option goes into the archive ahead of the clip state, and Undo must read the two
    // in that same order.
    ar << static_cast<DWORD>(settings->GetMakeTapeConstraints());
    settings->SetMakeTapeConstraints(m_bWanted);
    // The pushes come and go with the option.
    TransitionAlbum::RefreshExisting();
    movie->GetClipList()->FixTimes(m_layoutUndo, 1, 0, 0);
    if (MovieWnd* wnd = GetMovieWnd())
        wnd->UpdateView(1);
    SerializeState(ar);
}

void MakeTapeConstraintsCommand::Undo(CArchive& ar) {
    DWORD former = 0;
    ar >> former;
    if (Settings* settings = GetSettings())
        settings->SetMakeTapeConstraints(static_cast<BOOL>(former));
    TransitionAlbum::RefreshExisting();
    ClipListCommand::Undo(ar);
}
