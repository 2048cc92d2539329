/*
 * Holds what the trim commands share around their own edit: archiving the parameters, finding a
 * clip by its start, and the closing steps. A derived Do calls SaveState, then the clip list's
 * edit, then Finish, which puts the saved state in the archive last.
 */
#include "model/TrimCommand.h"

#include "model/Movie.h"
#include "views/MovieWnd.h"
#include "views/Toolbox.h"
#include "views/MediaTool.h"
#include "views/TrimmerTool.h"

IMPLEMENT_SERIAL(TrimCommand, ClipListCommand, VERSIONABLE_SCHEMA | 1)

void TrimCommand::Serialize(CArchive& ar) {
    ClipListCommand::Serialize(ar);
    if (ar.IsStoring()) {
        // Reading must keep this order. The track travels as a DWORD, so the default -1 is stored
        // as 0xFFFFFFFF and comes back as -1.
        ar << m_editTime << m_amount << static_cast<DWORD>(m_track);
    } else {
        DWORD track = 0;
        ar >> m_editTime >> m_amount >> track;
        m_track = static_cast<int>(track);
    }
}

Clip* TrimCommand::FindClip() const {
    ClipList* clips = Movie::GetCurrentClipList();
    if (!clips)
        return NULL;
    for (POSITION pos = clips->GetClips().GetHeadPosition(); pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (clip->GetTrack() != m_track || clip->GetAssetType() == Asset::typeTransition)
            continue;
        if (clip->GetStart() == m_editTime)
            return clip;
    }
    return NULL;
}

void TrimCommand::Finish(CArchive& ar, BOOL atEnd) {
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = movie->GetClipList();
    Clip* selected = clips->GetFirstSelected(FALSE);
    TrimmerTool* mediaTool = NULL;
    if (selected)
        if (Toolbox* toolbox = GetToolbox(0))
            mediaTool = toolbox->GetMediaTool();
    Timecode playerTime = movie->GetPlayerTime();
    BOOL keep = mediaTool && clips->FindClipAt(playerTime, m_track, 0, 2);
    // The player stays put only when there is a media tool and a clip was found at its time.
    // Otherwise, with atEnd, an end of 50 puts it at 49, inside the clip.
    if (!keep && selected)
        movie->SetPlayerTime(atEnd ? selected->GetEnd() - 1 : selected->GetStart());
    if (mediaTool)
        mediaTool->RefreshAndSeek();
    movie->SetModifiedFlag(TRUE);
    if (MovieWnd* wnd = GetMovieWnd())
        wnd->UpdateView(1);
    SerializeSavedState(ar);
}
