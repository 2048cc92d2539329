/*
 * Puts a list of clips into the movie as an undoable step. The clips come from the constructor,
 * from TakeClips or from the archive, and CanDo and Do work on that one list. Do keeps the order
 * SaveState, insertion, SerializeState, so the state is saved before the movie changes.
 */
#include "model/InsertClipsCommand.h"

#include "content/Library.h"
#include "model/Movie.h"
#include "shell/ZandorApp.h"
#include "views/Album.h"
#include "views/MovieView.h"
#include "views/Timeline.h"
#include "views/Track.h"

IMPLEMENT_SERIAL(InsertClipsCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

InsertClipsCommand::InsertClipsCommand() : m_clips(new ClipList), m_time(0), m_track(-1) {}

InsertClipsCommand::InsertClipsCommand(ClipList* clips, Timecode time, int track)
    : m_clips(clips ? new ClipList(*clips) : new ClipList), m_time(time), m_track(track) {}

InsertClipsCommand::InsertClipsCommand(Timecode time, int track) : m_clips(new ClipList), m_time(time), m_track(track) {}

void InsertClipsCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_clips);
    } else {
        // A stored null comes back as an empty list, because CanDo, Do and TakeClips use m_clips
        // without a test.
        m_clips = static_cast<ClipList*>(ar.ReadObject(RUNTIME_CLASS(ClipList)));
        if (!m_clips)
            m_clips = new ClipList;
    }
    SerializeTimeAndTrack(ar, m_time, m_track);
}

BOOL InsertClipsCommand::CanDo() {
    AssignTracks(m_clips, m_track);
    Movie* movie = Movie::GetCurrent();
    CString message;
    BOOL ok = movie && movie->CanPlaceClips(m_clips, m_time, m_track, &message);
    // The drop warning is looked up only when CanPlaceClips gave no text, so a refusal's reason is
    // not overwritten.
    if (message.IsEmpty() && m_track != -1) {
        Timeline* timeline = GetTimeline();
        if (Track* track = timeline ? timeline->GetTrack(m_track) : NULL)
            track->CheckDropWarning(m_time, m_clips->GetLength(), m_clips, &message);
    }
    if (ZandorApp* app = GetApp())
        app->SetMovieTitleBarText(message);
    return ok;
}

void InsertClipsCommand::Do(CArchive& ar) {
    SaveState();
    if (Album* album = GetCurrentAlbum())
        album->ClearSelection();
    if (MovieView* view = GetMovieView())
        view->ResetSelection();
    InsertClips(m_clips, m_time, m_track, FALSE);
    ShowMovieTime(m_time, TRUE, 1);
    SerializeState(ar);
}

// The own list is emptied first, so the source must be a different list object. The source keeps
// its clips.
void InsertClipsCommand::TakeClips(ClipList& from) {
    m_clips->GetClips().RemoveAll();
    for (POSITION pos = from.GetClips().GetHeadPosition(); pos;)
        m_clips->AddTail(from.GetClips().GetNext(pos));
    m_clips->SetChanged();
}
