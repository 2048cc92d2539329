/*
 * Turns an edited clip list into one that a graph can play, changing the caller's list in place.
 * Prepare runs the steps in a fixed order: transition stills, then silence in gaps and over silent
 * clips, and the rolls last, because links and rolls must take in the inserted clips.
 * PlayListReload separately keeps the stronger of the pending requests, reload or rebuild, until
 * the window takes it.
 */
#include "media/PlayList.h"

#include "content/GraphicAsset.h"
#include "content/MediaFile.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"

namespace {

RefPtr<Clip> MakeFiller(Asset* silence, Timecode start, Timecode duration, int track) {
    RefPtr<Clip> filler(new Clip(RefPtr<Asset>(silence), start, track));
    filler->SetStart(start);
    filler->SetDuration(duration);
    filler->SetFiller(TRUE);
    return filler;
}

}  // namespace

void PlayList::AddTransitionPictures(ClipList& list, int width, int height, BOOL constraints) {
    if (!constraints)
        return;
    list.LinkClips();
    ClipPtrList& clips = list.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        POSITION at = pos;
        Clip* clip = clips.GetNext(pos);
        if (!clip->IsTransitionBetweenScenes())
            continue;
        Dib* picture = clip->MakeTransitionPicture(width, height);
        if (!picture)
            continue;
        RefPtr<Asset> still(GraphicAsset::GraphicAssetOfDib(picture));
        if (!still)
            continue;
        RefPtr<Clip> stillClip(new Clip(still, clip->GetStart(), clip->GetTrack()));
        stillClip->SetStart(clip->GetStart());
        stillClip->SetDuration(clip->GetDuration());
        // The walk already stands behind the transition, so the new still is not visited; the
        // transition itself stays in the list.
        list.InsertBefore(at, stillClip);
    }
}

void PlayList::InsertSilenceInGaps(ClipList& list, int track, int assetType, Asset* silence) {
    // Without a positive length the filling loop would never advance.
    if (!silence || silence->GetDuration() <= Timecode(0)) {
        LogMessage("PlayerWnd::InsertSilenceInGaps: missing silence\n");
        return;
    }
    Timecode length = silence->GetDuration();
    Timecode cursor = 0;
    ClipPtrList& clips = list.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        POSITION at = pos;
        Clip* clip = clips.GetNext(pos);
        if (clip->GetTrack() != track || clip->GetAssetType() != assetType)
            continue;
        // A gap longer than the silence takes several fillers, the last one cut short: with a
        // silence of 100 and a first clip at 250 they start at 0, 100 and 200 and last 100, 100
        // and 50. Nothing is laid after the last clip.
        while (cursor < clip->GetStart()) {
            Timecode d = clip->GetStart() - cursor;
            if (length < d)
                d = length;
            list.InsertBefore(at, MakeFiller(silence, cursor, d, track));
            cursor = cursor + d;
        }
        cursor = clip->GetEnd();
    }
}

void PlayList::OverlaySilence(ClipList& list, int track, Asset* silence) {
    if (!silence || silence->GetDuration() <= Timecode(0)) {
        LogMessage("PlayerWnd::OverlaySilence: missing silence\n");
        return;
    }
    Timecode length = silence->GetDuration();
    ClipPtrList& clips = list.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        POSITION at = pos;
        Clip* clip = clips.GetNext(pos);
        if (clip->GetTrack() != track || clip->IsFiller() || clip->GetAssetType() == Asset::typeTransition ||
            clip->HasAudio())
            continue;
        for (Timecode cursor = clip->GetStart(); cursor < clip->GetEnd();) {
            Timecode d = clip->GetEnd() - cursor;
            if (length < d)
                d = length;
            list.InsertBefore(at, MakeFiller(silence, cursor, d, track));
            cursor = cursor + d;
        }
    }
}

BOOL PlayList::IsRollB(const Clip& clip) { return clip.TestFlag(kRollB); }

void PlayList::AssignRolls(ClipList& list) {
    ClipPtrList& clips = list.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        Clip* clip = clips.GetNext(pos);
        if (clip->GetAssetType() != Asset::typeScene)
            continue;
        // The frame rate comes from the scene's pictures: its sound media's rate is a sample
        // rate, which would make every frame last a sample.
        MediaFile* media = clip->GetMediaSource(0);
        if (media && media->GetRate() > 0.0)
            Timecode::SetVideoRate(media->GetRate());
        // Only the first scene is asked for the rate, even when it has none to give.
        break;
    }
    // The roll walk goes by GetPrev and GetNext, so the links must cover the stills and fillers
    // inserted before.
    list.LinkClips();
    BOOL rollB = FALSE;
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        Clip* clip = clips.GetNext(pos);
        clip->SetStreamTimes(1, -1);
        if (!clip->GetPrev())
            rollB = FALSE;
        clip->SetFlag(kRollB, rollB);
        // These take the current roll without using it up, so the scenes on both sides of a
        // transition land on different rolls.
        if (clip->GetAssetType() == Asset::typeTransition || clip->IsFiller())
            continue;
        Clip* next = clip->GetNext();
        // A still right after a scene shares its roll, and the switch follows the still: scene,
        // still, transition, scene gives A, A, B, B. If the scene switched as well, both scenes
        // would end up on roll A.
        BOOL stillAfterScene = clip->GetAssetType() == Asset::typeScene && next &&
                               next->GetAssetType() == Asset::typeGraphic;
        if (!stillAfterScene)
            rollB = !rollB;
    }
}

Timecode PlayList::Prepare(ClipList& list, const Preparation& how) {
    AddTransitionPictures(list, how.width, how.height, how.makeTapeConstraints);
    if (how.mode != 5 && !how.audioSource) {
        InsertSilenceInGaps(list, 3, Asset::typeWave, how.silentWave);
        InsertSilenceInGaps(list, 4, Asset::typeWave, how.silentWave);
    }
    if (how.mode != 5 && how.midi)
        InsertSilenceInGaps(list, 4, Asset::typeMidi, how.silentMidi);
    if (!how.audioSource)
        OverlaySilence(list, 0, how.silentWave);
    AssignRolls(list);
    return list.GetLength();
}

BOOL PlayListReload::OnSetMode(int& mode, int newMode) {
    if (newMode == 3)
        newMode = 2;
    if (newMode == mode)
        return FALSE;
    BOOL wasRecording = mode == 6 || mode == 7;
    BOOL isRecording = newMode == 6 || newMode == 7;
    // Moving between 6 and 7 keeps the graph; only entering or leaving that pair calls for a
    // rebuild.
    if (wasRecording != isRecording)
        Raise(rebuild);
    mode = newMode;
    // Also true for a rebuild left pending by an earlier change: 2 to 6 and then 6 to 7 answers
    // TRUE both times unless Take came between.
    return m_nState == rebuild;
}

Timecode PlayListReload::ClipPosition(Timecode position, Timecode duration, BOOL trace) {
    int p = position;
    int d = duration;
    if (p >= d) {
        if (trace)
            LogMessage("PlayerWnd::SetMediaPosition: clipping position(%d) to duration(%d)-1\n", p, d);
        // Position 250 in a duration of 200 becomes 199; a duration of 0 gives -1, which the
        // return raises to 0.
        p = d - 1;
    }
    return Timecode(p < 0 ? 0 : p);
}
