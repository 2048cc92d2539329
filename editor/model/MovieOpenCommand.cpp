/*
 * Stores the current movie in the checkpoint, empties it and loads the file at m_path into it.
 * Only a successful load clears the selection, moves the player to time 0 and relinks missing
 * files; the notification and the repainting of the player follow in both cases. Undo reads the
 * checkpoint back.
 */
#include "model/MovieOpenCommand.h"

#include "media/Player.h"
#include "model/Movie.h"
#include "shell/ZandorApp.h"
#include "views/MovieMakerWnd.h"
#include "views/MovieTitleBar.h"
#include "views/MovieWnd.h"

IMPLEMENT_SERIAL(MovieOpenCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void MovieOpenCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring())
        ar << m_path;
    else
        ar >> m_path;
}

void MovieOpenCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    SaveState();
    // Must precede Reset, or the checkpoint would hold an empty movie.
    movie->Serialize(ar);
    Player* player = GetPlayer();
    if (player)
        player->Suspend();
    movie->Reset();
    m_bSuccess = movie->OpenFromFile(m_path);
    ClipList* clips = movie->GetClipList();
    if (m_bSuccess) {
        // The new name shows before the views fill, and the editor is painted whole before a
        // missing file is asked for.
        if (MovieWnd* wnd = GetMovieWnd())
            if (MovieTitleBar* bar = wnd->GetTitleBar())
                if (bar->GetSafeHwnd())
                    bar->UpdateWindow();
        clips->ClearSelection();
        clips->ClearHighlights();
        movie->SetPlayerTime(0);
        movie->ApplyViewState();
        if (CWnd* main = AfxGetMainWnd())
            if (main->GetSafeHwnd())
                main->RedrawWindow(NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
        movie->RelinkMissingFiles();
    }
    clips->Notify();
    if (player)
        player->Invalidate();
    ShowMovieTime(-1, FALSE, 1);
    if (MovieMakerWnd* maker = GetMovieMakerWnd()) {
        ZandorApp* app = GetApp();
        maker->Show(app && app->GetMode() == ZandorApp::modeMakeMovie);
    }
    SerializeState(ar);
}

void MovieOpenCommand::Undo(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    movie->Reset();
    // Reads in the order Do wrote: the movie first, then the state that the base class takes from
    // the same archive.
    movie->Serialize(ar);
    ClipListCommand::Undo(ar);
}
