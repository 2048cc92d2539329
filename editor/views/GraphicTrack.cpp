#include "views/GraphicTrack.h"

#include "content/Transition.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "model/Movie.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"

BOOL GraphicTrack::AcceptsAsset(Asset* asset) {
    int type = asset ? asset->GetType() : 0;
    return type == Asset::typeTransition || type == Asset::typeGraphic;
}

BOOL GraphicTrack::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    BOOL ok = FALSE;
    Settings* settings = GetSettings();
    BOOL constraints = settings && settings->GetMakeTapeConstraints();
    ClipList* movie = Movie::GetCurrentClipList();
    for (POSITION pos = clips ? clips->GetClips().GetHeadPosition() : NULL; pos;) {
        Clip* clip = clips->GetClips().GetNext(pos);
        switch (clip->GetAssetType()) {
        case Asset::typeTransition: {
            ok = TRUE;
            if (constraints && movie && movie->FindClipAt(time, 0, Asset::typeGraphic, 4)) {
                SetReason(reason, 50651);
                return FALSE;
            }
            if (clips->GetCount() == 1) {
                Clip* overlay = FindClipAt(time, time, Asset::typeNotTransition, 4);
                if (!overlay) {
                    SetReason(reason, 50644);
                    return FALSE;
                }
                if (!clip->GetTransition()->CheckFits(overlay, time, reason))
                    return FALSE;
            }
            break;
        }
        case Asset::typeGraphic:
            ok = TRUE;
            if (constraints && movie && movie->FindClipAt(time, 0, Asset::typeTransition, 4)) {
                SetReason(reason, 50650);
                return FALSE;
            }
            break;
        default:
            if (!ForeignClipFits(clip, 1, 50647, reason))
                return FALSE;
            break;
        }
    }
    return FinishCanInsert(ok, clips, time, reason, 50647);
}
