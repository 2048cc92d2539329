/*
 * Gives commands that edit the movie's clips a common undo record and common ways to insert,
 * replace, select and show clips. SaveState notes the situation before an edit, the edit fills
 * m_editUndo and m_layoutUndo, and storing through SerializeSavedState compares the noted values
 * with the current ones to write what differs. SaveState therefore has to run before the edit, and
 * the storing after it. Undo reads that record back, replays both lists and then restores
 * selection, player, path and views. The show and select operations move the player's position
 * together with the selection in the movie or the album.
 */
#include "model/ClipListCommand.h"

#include <memory>

#include "content/Library.h"
#include "media/Playee.h"
#include "media/Player.h"
#include "model/AssetManager.h"
#include "model/Movie.h"
#include "views/Album.h"
#include "views/MovieView.h"
#include "views/MovieWnd.h"
#include "views/Timeline.h"
#include "views/Toolbox.h"
#include "views/TrimmerTool.h"
#include "views/Track.h"

IMPLEMENT_SERIAL(ClipListCommand, Command, VERSIONABLE_SCHEMA | 1)

namespace {

ClipList* MovieClips() { return Movie::GetCurrentClipList(); }

// NULL without a current movie, so callers that compare it with the player's playee must first
// check that the latter is not null.
Playee* MoviePlayee() {
    Movie* movie = Movie::GetCurrent();
    return movie ? movie->GetPlayee() : NULL;
}

}  // namespace

// Both undo lists exist from the start, since storing, Undo and InsertClips use them without a
// null check.
ClipListCommand::ClipListCommand()
    : m_dwFlags(0),
      m_timelineStart(0),
      m_timelineSpan(0),
      m_nAlbumPage(0),
      m_nAlbumAnchor(0),
      m_nViewRow(0),
      m_nViewAnchor(0),
      m_bModified(FALSE),
      m_editUndo(new ClipList),
      m_layoutUndo(new ClipList) {}

ClipListCommand::~ClipListCommand() = default;

// Stores the base command's data alone; the undo state travels separately through
// SerializeSavedState.
void ClipListCommand::Serialize(CArchive& ar) { Command::Serialize(ar); }

// Timeline, path and view values keep their previous contents when their source is absent, but the
// two selection arrays are emptied, so no indices from an earlier call remain.
void ClipListCommand::SaveState() {
    Player* player = GetPlayer();
    BOOL wasPlaying = FALSE;
    if (StopsPlayer() && player && player->IsPlaying()) {
        player->Stop();
        wasPlaying = TRUE;
    }
    // Captured after the stop above, so for a command that stops the player the state noted is the
    // stopped one.
    m_playerState.Capture();
    if (Timeline* timeline = GetTimeline()) {
        m_timelineStart = timeline->m_start;
        m_timelineSpan = timeline->m_span;
    }
    if (Movie* movie = Movie::GetCurrent()) {
        m_bModified = movie->IsModified();
        m_path = movie->GetPathName();
    }
    if (MovieView* view = GetMovieView()) {
        m_nViewRow = view->m_nFirstRow;
        m_nViewAnchor = view->m_nAnchor;
    }
    Album* album = GetCurrentAlbum();
    if (album) {
        m_nAlbumPage = album->m_nPage;
        m_nAlbumAnchor = album->m_nAnchor;
        album->GetClipList()->GetSelectedIndexArray(m_albumSelection);
    } else {
        m_albumSelection.RemoveAll();
    }
    if (ClipList* clips = MovieClips())
        clips->GetSelectedIndexArray(m_movieSelection);
    else
        m_movieSelection.RemoveAll();
    // Selecting the clip under the play position changes the selection, so it waits until both
    // index arrays are filled. Undo thus returns to the selection from before the stop, while the
    // edit that follows works on the newly selected clip.
    if (wasPlaying) {
        SelectClipAtTime(player->GetPosition());
        player->Invalidate();
    }
}

// The flags word comes first and tells the reader which values follow. Both halves must handle the
// values in the same order, because nothing else in the stream marks them. A value without its
// flag is not read, and the member stays as it is.
void ClipListCommand::SerializeSavedState(CArchive& ar) {
    if (ar.IsStoring()) {
        DWORD flags = 0;
        if (m_albumSelection.GetSize() > 0)
            flags |= hasAlbumSelection;
        if (m_movieSelection.GetSize() > 0)
            flags |= hasMovieSelection;
        if (!m_layoutUndo->IsEmpty())
            flags |= hasLayoutUndo;
        if (!m_editUndo->IsEmpty())
            flags |= hasEditUndo;
        // A second capture shows whether the player has changed since SaveState; the state is
        // written just in that case.
        PlayerState now;
        now.Capture();
        if (now != m_playerState)
            flags |= hasPlayerState;
        if (Timeline* timeline = GetTimeline())
            if (timeline->m_start != m_timelineStart || timeline->m_span != m_timelineSpan)
                flags |= hasTimeRange;
        // This flag is itself the stored value; no data follows it.
        if (m_bModified)
            flags |= wasModified;
        if (Movie* movie = Movie::GetCurrent())
            if (strcmp(movie->GetPathName(), m_path) != 0)
                flags |= hasPath;
        if (MovieView* view = GetMovieView()) {
            if (view->m_nFirstRow != m_nViewRow)
                flags |= hasViewRow;
            if (view->m_nAnchor != m_nViewAnchor)
                flags |= hasViewAnchor;
        }
        if (Album* album = GetCurrentAlbum()) {
            if (album->m_nPage != m_nAlbumPage)
                flags |= hasAlbumPage;
            if (album->m_nAnchor != m_nAlbumAnchor)
                flags |= hasAlbumAnchor;
        }
        m_dwFlags = flags;
        ar << flags;
        if (flags & hasTimeRange)
            ar << m_timelineStart << m_timelineSpan;
        if (flags & hasPath)
            ar << m_path;
        if (flags & hasViewRow)
            ar << static_cast<DWORD>(m_nViewRow);
        if (flags & hasViewAnchor)
            ar << static_cast<DWORD>(m_nViewAnchor);
        if (flags & hasAlbumPage)
            ar << static_cast<DWORD>(m_nAlbumPage);
        if (flags & hasAlbumAnchor)
            ar << static_cast<DWORD>(m_nAlbumAnchor);
        if (flags & hasAlbumSelection)
            m_albumSelection.Serialize(ar);
        if (flags & hasMovieSelection)
            m_movieSelection.Serialize(ar);
        // Written as an object, so reading creates a new list, whereas the edit records below are
        // written as a bare list body and load into the list the command already has.
        if (flags & hasLayoutUndo)
            ar.WriteObject(m_layoutUndo);
        if (flags & hasEditUndo)
            m_editUndo->Serialize(ar);
        if (flags & hasPlayerState)
            m_playerState.Serialize(ar);
        return;
    }
    DWORD flags = 0;
    ar >> flags;
    m_dwFlags = flags;
    DWORD value = 0;
    if (flags & hasTimeRange)
        ar >> m_timelineStart >> m_timelineSpan;
    if (flags & hasPath)
        ar >> m_path;
    if (flags & hasViewRow) {
        ar >> value;
        m_nViewRow = static_cast<int>(value);
    }
    if (flags & hasViewAnchor) {
        ar >> value;
        m_nViewAnchor = static_cast<int>(value);
    }
    if (flags & hasAlbumPage) {
        ar >> value;
        m_nAlbumPage = static_cast<int>(value);
    }
    if (flags & hasAlbumAnchor) {
        ar >> value;
        m_nAlbumAnchor = static_cast<int>(value);
    }
    if (flags & hasAlbumSelection)
        m_albumSelection.Serialize(ar);
    if (flags & hasMovieSelection)
        m_movieSelection.Serialize(ar);
    if (flags & hasLayoutUndo) {
        CObject* object = ar.ReadObject(RUNTIME_CLASS(ClipList));
        m_layoutUndo = static_cast<ClipList*>(object);
        // Undo dereferences the list, so a null object in the stream becomes an empty list.
        if (!m_layoutUndo)
            m_layoutUndo = new ClipList;
    }
    // Loading a list body appends, so m_editUndo has to be empty before this point.
    if (flags & hasEditUndo)
        m_editUndo->Serialize(ar);
    if (flags & hasPlayerState)
        m_playerState.Serialize(ar);
    m_bModified = (flags & wasModified) != 0;
}

// Reads the whole record before checking for a movie, so the archive is consumed even when there
// is nothing to restore.
void ClipListCommand::Undo(CArchive& ar) {
    SerializeSavedState(ar);
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = MovieClips();
    if (!movie || !clips)
        return;
    // The layout's records go back before the edit's own. Replaying does not lay the list out,
    // hence the FixTimes call, whose NULL keeps it from recording new undo entries.
    clips->RestoreClips(*m_layoutUndo);
    clips->RestoreClips(*m_editUndo);
    clips->FixTimes(NULL, 1, 0, 0);
    // The saved selection is a set of list positions, so it fits only once the clips are back in
    // their old order.
    clips->SelectIndices(m_movieSelection);
    clips->HighlightSelection();
    Album* album = GetCurrentAlbum();
    if (album) {
        album->GetClipList()->SelectIndices(m_albumSelection);
        album->RedrawChangedSnapshots(TRUE);
    }
    if (m_dwFlags & hasTimeRange)
        if (Timeline* timeline = GetTimeline())
            timeline->SetTimeRange(m_timelineStart, m_timelineSpan, 0);
    if (m_dwFlags & hasPlayerState)
        m_playerState.Restore();
    movie->SetModifiedFlag(m_bModified);
    if (m_dwFlags & hasPath)
        movie->SetPathName(m_path, TRUE);
    MovieView* view = GetMovieView();
    if (view && (m_dwFlags & hasViewRow))
        view->ScrollTo(m_nViewRow);
    if (view && (m_dwFlags & hasViewAnchor))
        view->m_nAnchor = m_nViewAnchor;
    if (album && (m_dwFlags & hasAlbumPage))
        album->SetPage(m_nAlbumPage);
    if (album && (m_dwFlags & hasAlbumAnchor))
        album->m_nAnchor = m_nAlbumAnchor;
    // Subscribers are told once, after clips, selection, path and views are all back, so they do
    // not see a half-restored movie.
    clips->Notify();
    if (MovieWnd* wnd = GetMovieWnd())
        wnd->UpdateView(1);
    if (Toolbox* toolbox = GetToolbox(0))
        toolbox->RefreshCurrentTool();
}

// ---- shared operations -------------------------------------------------------------------------

void ClipListCommand::AssignTracks(ClipList* clips, int track) {
    // A list spread over several tracks ignores the requested track, which would otherwise flatten
    // it onto one. With a single requested track, a clip that the track does not accept keeps its
    // own. With -1, a clip stays where its track accepts it and otherwise goes to its asset's
    // default track; one without an asset stays put.
    if (!clips)
        return;
    if (clips->HasSeveralTracks())
        track = -1;
    Timeline* timeline = GetTimeline();
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (track >= 0) {
            Track* window = timeline ? timeline->GetTrack(track) : NULL;
            if (window && window->AcceptsAsset(clip->GetAsset()))
                clip->SetTrack(track);
            continue;
        }
        // Without a timeline no track can accept anything, so here each clip that has an asset
        // goes to its default track.
        Track* own = timeline ? timeline->GetTrack(clip->GetTrack()) : NULL;
        if (own && own->AcceptsAsset(clip->GetAsset()))
            continue;
        if (clip->GetAsset())
            clip->SetTrack(clip->GetAsset()->GetDefaultTrack());
    }
    clips->SetChanged();
}

// Prepares the clips' files and tracks, then lets the movie's list do the insertion and write its
// records into this command's two undo lists. The movie counts as modified afterwards.
void ClipListCommand::InsertClips(ClipList* clips, Timecode time, int track, BOOL replaceSelected) {
    ClipList* movieClips = MovieClips();
    if (!clips || !movieClips)
        return;
    if (AssetManager* manager = AssetManager::Get())
        manager->CopyWorkingFiles(*clips);
    AssignTracks(clips, track);
    Clip* first = clips->FindFirst(-1, 0, 0);
    BOOL replaceSameStart = FALSE;
    if (first) {
        MovieWnd* wnd = GetMovieWnd();
        // The first clip decides for the whole list. The track tested is the caller's argument,
        // even if AssignTracks ignored it because the clips span several tracks.
        replaceSameStart = first->GetAssetType() == Asset::typeTransition ||
                           (track == 1 && first->GetAssetType() == Asset::typeGraphic && wnd &&
                            wnd->GetViewType() == 1);
    }
    movieClips->InsertClips(*clips, time, replaceSelected, replaceSameStart, m_editUndo, m_layoutUndo);
    if (Movie* movie = Movie::GetCurrent())
        movie->SetModifiedFlag(TRUE);
}

void ClipListCommand::InsertClip(Clip* clip, BOOL show) {
    ClipList* movieClips = MovieClips();
    if (!clip || !movieClips)
        return;
    clip->SetSelected(TRUE);
    clip->SetHighlighted(TRUE);
    // The start is read before it is reset, because it becomes the insertion time while the clip
    // itself enters the list at 0.
    Timecode start = clip->GetStart();
    clip->SetStart(0);
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(clip);
    // InsertClips is asked to replace the selection; clearing it first leaves no selected movie
    // clip to be replaced.
    movieClips->ClearSelection();
    movieClips->ClearHighlights();
    InsertClips(list, start, -1, TRUE);
    if (show) {
        ShowMovieTime(start, FALSE, 1);
    } else if (MovieView* view = GetMovieView()) {
        view->UpdateAll();
    }
}

void ClipListCommand::ReplaceClip(Clip* old, Clip* replacement) {
    ClipList* movieClips = MovieClips();
    if (!old || !replacement || !movieClips)
        return;
    // Holds the old clip for the whole call, even if the insertion releases the movie list's
    // reference to it.
    RefPtr<Clip> keepOld(old);
    replacement->SetSelected(TRUE);
    replacement->SetHighlighted(TRUE);
    replacement->SetStart(0);
    RefPtr<ClipList> list(new ClipList);
    list->AddTail(replacement);
    movieClips->ClearSelection();
    movieClips->ClearHighlights();
    // Now the only selected clip in the movie, so the replacing insertion below applies to this
    // one.
    old->SetSelected(TRUE);
    Timecode start = old->GetStart();
    InsertClips(list, start, -1, TRUE);
    ShowMovieTime(start, TRUE, 1);
}

void ClipListCommand::SerializeTimeAndTrack(CArchive& ar, Timecode& time, int& track) {
    if (ar.IsStoring()) {
        // The track is stored as a DWORD: -1 goes out as 0xFFFFFFFF and the cast on reading turns
        // it back into -1.
        ar << time << static_cast<DWORD>(track);
    } else {
        DWORD stored = 0;
        ar >> time >> stored;
        track = static_cast<int>(stored);
    }
}

// The state is saved before transitions join the selection, so undo brings back the selection
// without them. The returned list holds copies made from the widened selection.
RefPtr<ClipList> ClipListCommand::BeginSelectionEdit(const ClipList& clips) {
    SaveState();
    SelectTransitionNeighbours();
    RefPtr<ClipList> selection(new ClipList);
    selection->CreateSelectedList(clips, FALSE, TRUE);
    return selection;
}

void ClipListCommand::SelectTransitionNeighbours() {
    ClipList* clips = MovieClips();
    if (!clips)
        return;
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        // Skipping transitions stops the selection from spreading. With clip A, transition T and
        // clip B, selecting A adds T; when the walk reaches T it moves on, and B stays unselected.
        if (clip->GetTrack() != 1 || !clip->IsSelected() || clip->GetAssetType() == Asset::typeTransition)
            continue;
        if (Clip* in = clip->GetInTransition())
            in->SetSelected(TRUE);
        if (Clip* out = clip->GetOutTransition())
            out->SetSelected(TRUE);
    }
}

// Looks for a selected clip at the time. If none is there, the first selected clip's start is
// shown instead; with no selection at all the time stands. A negative time leaves the playee's
// position alone.
void ClipListCommand::ShowMovieTime(Timecode time, BOOL snap, int updateMode) {
    Player* player = GetPlayer();
    // The player's threads read the playing playee only under this lock.
    std::unique_ptr<CSingleLock> lock;
    // Held until the function returns, so it also covers SetPlayee and the tool and window
    // updates.
    if (player)
        lock.reset(new CSingleLock(player->GetSyncObject(), TRUE));
    ClipList* clips = MovieClips();
    if (clips) {
        Clip* clip = clips->FindClipAt(time, -1, 0, 2);
        if (clip) {
            // Snapping applies only on the two exact edges. If the clip starts at 100 and its
            // start after the transition is 115, a time of 100 becomes 115, while 107 stays.
            if (snap && (time == clip->GetEndBeforeTransition() || time == clip->GetStart()))
                time = clip->GetStartAfterTransition();
        } else if (Clip* first = clips->GetFirstSelected(FALSE)) {
            time = first->GetStart();
        }
    }
    Playee* playee = MoviePlayee();
    if (playee) {
        playee->SetPlaySelection(FALSE);
        if (time >= 0)
            playee->SetPosition(time);
    }
    if (player)
        player->SetPlayee(playee);
    if (Toolbox* toolbox = GetToolbox(0))
        toolbox->RefreshCurrentTool();
    if (MovieWnd* wnd = GetMovieWnd())
        wnd->UpdateView(updateMode);
}

void ClipListCommand::SelectInAlbum(Timecode time) {
    Album* album = GetCurrentAlbum();
    if (!album)
        return;
    BOOL selectionOnly = album->PlaysSelectionOnly();
    // Playing just the selection needs a selected clip, so an empty selection ends the call before
    // the player is touched.
    if (selectionOnly && !album->GetClipList()->GetFirstSelected(FALSE))
        return;
    Player* player = GetPlayer();
    if (selectionOnly && player)
        player->Suspend();
    Playee* playee = album->GetPlayee();
    playee->SetPlaySelection(album->m_bPlaySelection);
    if (time >= 0) {
        playee->SetPosition(time);
        album->ShowClipPage(time);
    }
    if (player) {
        if (selectionOnly)
            player->Invalidate();
        player->SetPlayee(playee);
    }
    album->PreviewSelection(album->m_bPlaySelection);
}

// The playee the player is showing decides where the time belongs: the movie, the album or,
// failing both, the trimmer tool. In the movie case a time without a clip changes no movie
// selection and no position, though the album's selection may already be cleared.
void ClipListCommand::SelectClipAtTime(Timecode time) {
    Player* player = GetPlayer();
    ClipList* clips = MovieClips();
    Album* album = GetCurrentAlbum();
    Playee* shown = player ? player->GetPlayee() : NULL;
    if (clips && shown && shown == MoviePlayee()) {
        if (album && album->GetClipList()->HasHighlighted())
            album->ClearSelection();
        Toolbox* toolbox = GetToolbox(0);
        int type = toolbox ? toolbox->GetCurrentToolType() : 0;
        // Searches from narrow to wide: a selected clip of the current tool's type, then any clip
        // of that type, then any clip. Where clips overlap on several tracks, the one already
        // selected is thus preferred.
        Clip* clip = clips->FindClipAt(time, -1, type, 2);
        if (!clip)
            clip = clips->FindClipAt(time, -1, type, 0);
        if (!clip && type != 0)
            clip = clips->FindClipAt(time, -1, 0, 0);
        if (!clip)
            return;
        // With this clip already selected and a single clip highlighted, moving the position is
        // enough; with several highlighted, the code below narrows the selection to this clip.
        if (clip->IsSelected() && clips->CountHighlighted() == 1) {
            shown->SetPosition(time);
            return;
        }
        clips->ClearSelection();
        clip->SetSelected(TRUE);
        if (MovieView* view = GetMovieView())
            view->RedrawChangedClips(true);
        ShowMovieTime(time, FALSE, 0);
        return;
    }
    if (album && shown && shown == album->GetPlayee()) {
        if (MovieView* view = GetMovieView())
            view->ResetSelection();
        // When the album plays its selection only, that selection is left untouched and just the
        // position moves.
        if (album->PlaysSelectionOnly()) {
            shown->SetPosition(time);
            return;
        }
        ClipList* albumClips = album->GetClipList();
        Clip* clip = albumClips->FindClipAt(time, -1, 0, 0);
        if (clip && (!clip->IsSelected() || albumClips->CountHighlighted() > 1)) {
            album->ClearSelection();
            clip->SetSelected(TRUE);
            album->RedrawChangedSnapshots(FALSE);
            clip->SetHighlighted(TRUE);
        }
        SelectInAlbum(time);
        return;
    }
    if (Toolbox* toolbox = GetToolbox(0)) {
        if (TrimmerTool* tool = toolbox->GetTrimmerTool()) {
            tool->SetPosition(time);
            tool->RefreshAndSeek();
        }
    }
}

// Picks between two candidate times for showing the result of an edit; a second of -1 means there
// is no alternative.
Timecode ClipListCommand::ChooseShowTime(Timecode first, Timecode second) {
    ClipList* clips = MovieClips();
    Movie* movie = Movie::GetCurrent();
    if (!clips || !movie)
        return first;
    Timecode playerTime = movie->GetPlayerTime();
    Clip* atFirst = clips->FindClipAt(first, -1, 0, 2);
    // If the player already stands in the same selected clip, its own position is kept, so the
    // picture does not jump to the clip's edge.
    if (atFirst && atFirst == clips->FindClipAt(playerTime, -1, 0, 2))
        first = playerTime;
    Timeline* timeline = GetTimeline();
    if (second != -1 && timeline) {
        double f = first.GetValue();
        // The visible range excludes its end: from 100 with a span of 50, 149 is visible and 150
        // is not. The second time wins only if the first is out of view and a selected clip lies
        // at the second.
        if ((f < timeline->m_start || f >= timeline->m_start + timeline->m_span) &&
            clips->FindClipAt(second, -1, 0, 2))
            return second;
    }
    return first;
}
