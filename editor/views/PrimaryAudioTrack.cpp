#include "views/PrimaryAudioTrack.h"

#include "model/Clip.h"
#include "views/Timeline.h"

BOOL PrimaryAudioTrack::AcceptsAsset(Asset* asset) {
    Timeline* timeline = GetTimeline();
    Track* video = timeline ? timeline->GetTrack(0) : NULL;
    return video ? video->AcceptsAsset(asset) : FALSE;
}

BOOL PrimaryAudioTrack::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    Timeline* timeline = GetTimeline();
    Track* video = timeline ? timeline->GetTrack(0) : NULL;
    return video ? video->CanInsertAt(clips, time, reason) : FALSE;
}

BOOL PrimaryAudioTrack::OwnsClip(Clip* clip) { return clip && clip->GetTrack() == 0 && clip->HasAudio(); }
