/*
 * Empties the current movie while keeping its old content in the archive, from which Undo rebuilds
 * it.
 */
#include "model/NewMovieCommand.h"

#include "model/Movie.h"

IMPLEMENT_SERIAL(NewMovieCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void NewMovieCommand::Do(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    SaveState();
    // Must come before Reset, and before SerializeState because Undo reads the movie first.
    movie->Serialize(ar);
    movie->Reset();
    movie->GetClipList()->Notify();
    ShowMovieTime(-1, FALSE, 1);
    SerializeState(ar);
}

void NewMovieCommand::Undo(CArchive& ar) {
    Movie* movie = Movie::GetCurrent();
    if (!movie)
        return;
    movie->Serialize(ar);
    movie->ApplyViewState();
    ClipListCommand::Undo(ar);
}
