#include "views/VideoTrack.h"

#include "content/Transition.h"
#include "content/MediaFile.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

BOOL VideoTrack::AcceptsAsset(Asset* asset) {
    int type = asset ? asset->GetType() : 0;
    return type == Asset::typeTransition || type == Asset::typeScene || type == Asset::typeGraphic;
}

BOOL VideoTrack::HasCompatibleRate(Clip* a, Clip* b) {
    MediaFile* ma = a && a->GetAsset() ? a->GetAsset()->GetMedia() : NULL;
    MediaFile* mb = b && b->GetAsset() ? b->GetAsset()->GetMedia() : NULL;
    if (!ma || !mb)
        return TRUE;
    double ra = ma->GetRate();
    double rb = mb->GetRate();
    if (ra < 0.6 * rb)
        ra = 2 * ra;
    else if (rb < 0.6 * ra)
        rb = 2 * rb;
    double lo = ra < rb ? ra : rb;
    double hi = ra < rb ? rb : ra;
    return lo >= 0.9 * hi;
}

BOOL VideoTrack::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    BOOL ok = FALSE;
    Settings* settings = GetSettings();
    BOOL constraints = settings && settings->GetMakeTapeConstraints();
    ClipList* movie = Movie::GetCurrentClipList();
    for (POSITION pos = clips ? clips->GetClips().GetHeadPosition() : NULL; pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        switch (clip->GetAssetType()) {
        case Asset::typeTransition:
            if (!constraints) {
                ok = TRUE;
                break;
            } else {
                Clip* target = FindClipAt(time, time, Asset::typeNotTransition, 0);
                if (!target) {
                    Clip* at = FindClipAt(time, time, Asset::typeTransition, 0);
                    target = at ? at->GetPrev() : NULL;
                }
                if (!target && time > 0)
                    target = FindClipAt(time - 1, time - 1, Asset::typeNotTransition, 0);
                if (!target) {
                    SetReason(reason, 50644);
                    return FALSE;
                }
                if (!clip->GetTransition()->CheckFits(target, time, reason))
                    return FALSE;
                ok = TRUE;
            }
            break;
        case Asset::typeScene:
            if (!ok) {
                Clip* f = movie ? movie->FindFirst(0, Asset::typeScene, 0) : NULL;
                if (f && !HasCompatibleRate(clip, f)) {
                    SetReason(reason, 50852);
                    return FALSE;
                }
                ok = TRUE;
            }
            break;
        case Asset::typeGraphic:
            ok = TRUE;
            break;
        default:
            if (!ForeignClipFits(clip, 0, 50645, reason))
                return FALSE;
            break;
        }
    }
    return FinishCanInsert(ok, clips, time, reason, 50645);
}
