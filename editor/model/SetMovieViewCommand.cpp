/*
 * Changes the view of the movie window and archives the view it had, as one DWORD that Undo reads
 * back.
 */
#include "model/SetMovieViewCommand.h"

#include "views/MovieWnd.h"

IMPLEMENT_SERIAL(SetMovieViewCommand, Command, VERSIONABLE_SCHEMA | 1)

void SetMovieViewCommand::Serialize(CArchive& ar) {
    Command::Serialize(ar);
    SerializeDword(ar, m_nView);
}

UINT SetMovieViewCommand::GetNameId() {
    switch (m_nView) {
    case 1:
        return 1286;
    case 2:
        return 1287;
    case 3:
        return 1288;
    // Do passes m_nView on without a range check, so a view outside 1 to 3 simply has no name
    // here.
    default:
        return 0;
    }
}

void SetMovieViewCommand::Do(CArchive& ar) {
    MovieWnd* wnd = GetMovieWnd();
    if (!wnd)
        return;
    ar << static_cast<DWORD>(wnd->GetViewType());
    wnd->SetViewType(m_nView);
}

void SetMovieViewCommand::Undo(CArchive& ar) {
    DWORD former = 0;
    ar >> former;
    if (MovieWnd* wnd = GetMovieWnd())
        wnd->SetViewType(static_cast<int>(former));
}
