#include "views/Track.h"

#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/StringUtil.h"
#include "views/MovieWnd.h"

BOOL Track::AcceptsAsset(Asset*) { return TRUE; }

BOOL Track::CheckDropWarning(Timecode, Timecode, ClipList*, CString*) { return FALSE; }

BOOL Track::OwnsClip(Clip* clip) { return clip && clip->GetTrack() == m_nTrack; }

Clip* Track::FindClipAt(Timecode from, Timecode to, int type, int mode) const {
    ClipList* movie = Movie::GetCurrentClipList();
    return movie ? movie->FindClipAt(from, to, m_nTrack, type, mode, FALSE) : NULL;
}

void Track::SetReason(CString* reason, UINT id) {
    if (reason)
        *reason = LoadResString(id);
}

BOOL Track::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    Clip* first = clips && !clips->IsEmpty() ? static_cast<Clip*>(clips->GetClips().GetHead()) : NULL;
    if (!first) {
        SetReason(reason, 50642);
        return FALSE;
    }
    MovieWnd* wnd = GetMovieWnd();
    int viewType = wnd ? wnd->GetViewType() : 1;
    Timecode end = time;
    if (viewType == 1 && m_nTrack != 0 && first->GetAssetType() != Asset::typeGraphic)
        end = time + clips->GetLength() - 1;
    Clip* p = NULL;
    if (viewType != 1 && m_nTrack == 0)
        p = FindClipAt(time, end, Asset::typeTransition, 0);
    if (!p)
        p = FindClipAt(time, end, Asset::typeNotTransition, 0);
    if (!p)
        return TRUE;
    if (p->IsHighlighted() && m_nTrack != 0)
        return TRUE;
    BOOL isTransition = first->GetAssetType() == Asset::typeTransition;
    Timecode s = isTransition ? p->GetStart() : p->GetStartAfterTransition();
    if (time == s && end == time)
        return TRUE;
    if (isTransition) {
        Clip* next = p->GetNext();
        if ((!next || next->IsFreeStanding()) && time == p->GetEnd() - clips->GetLength())
            return TRUE;
        Clip* at = FindClipAt(time, time, Asset::typeTransition, 0);
        if (at && at->GetStart() == time)
            return TRUE;
    }
    if (reason) {
        CString typeName = p->GetAsset() ? p->GetAsset()->GetTypeName(p) : CString();
        reason->Format(LoadResString(50643), (LPCTSTR)typeName);
    }
    return FALSE;
}

BOOL Track::ForeignClipFits(Clip* clip, int ownTrack, UINT refusalId, CString* reason) {
    if (clip->GetTrack() == ownTrack || clip->GetTrack() == -1) {
        SetReason(reason, refusalId);
        return FALSE;
    }
    return TRUE;
}

BOOL Track::FinishCanInsert(BOOL ok, ClipList* clips, Timecode time, CString* reason, UINT refusalId) {
    if (!ok) {
        SetReason(reason, refusalId);
        return FALSE;
    }
    return Track::CanInsertAt(clips, time, reason);
}

BOOL Track::CanInsertAccepted(ClipList* clips, Timecode time, CString* reason, UINT refuseId) {
    BOOL ok = FALSE;
    for (POSITION pos = clips ? clips->GetClips().GetHeadPosition() : NULL; pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        if (AcceptsAsset(clip->GetAsset()))
            ok = TRUE;
        else if (!ForeignClipFits(clip, m_nTrack, refuseId, reason))
            return FALSE;
    }
    return FinishCanInsert(ok, clips, time, reason, refuseId);
}
