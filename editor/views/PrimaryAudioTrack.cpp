/*
 * Passes placement questions on to track 0 of the time line, and answers FALSE when there is no
 * time line or no such track.
 */
#include "views/PrimaryAudioTrack.h"

#include "model/Clip.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "views/Timeline.h"

namespace {

Track* VideoRow() {
    Timeline* timeline = GetTimeline();
    return timeline ? timeline->GetTrack(0) : NULL;
}

}  // namespace

BOOL PrimaryAudioTrack::SnapToTrack(Timecode& time, Timecode length, ClipList* clips, int kind) {
    Track* video = VideoRow();
    return video ? video->SnapToTrack(time, length, clips, kind) : FALSE;
}

BOOL PrimaryAudioTrack::AcceptsAsset(Asset* asset) {
    Track* video = VideoRow();
    return video ? video->AcceptsAsset(asset) : FALSE;
}

BOOL PrimaryAudioTrack::CanInsertAt(ClipList* clips, Timecode time, CString* reason) {
    Track* video = VideoRow();
    return video ? video->CanInsertAt(clips, time, reason) : FALSE;
}

// Matches clips of track 0, not of this track's own number, and leaves out those without sound.
BOOL PrimaryAudioTrack::OwnsClip(Clip* clip) { return clip && clip->GetTrack() == 0 && clip->HasAudio(); }

void PrimaryAudioTrack::FillClip(CDC* dc, const RECT* r, CBrush* brush) {
    // The band stops one pixel short of the bottom, so a rectangle one pixel high gets just the
    // line at its top.
    CRect band(r->left, r->top, r->right, r->bottom - 1);
    if (!band.IsRectEmpty())
        dc->FillRect(&band, brush);
    CBrush line(GetScreenLayout()->GetPrimaryAudioTrackColor1());
    CRect top(r->left, r->top, r->right, r->top + 1);
    dc->FillRect(&top, &line);
}
