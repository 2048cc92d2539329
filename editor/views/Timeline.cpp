#include "views/Timeline.h"

#include "views/GraphicTrack.h"
#include "views/MovieWnd.h"
#include "views/MusicTrack.h"
#include "views/PrimaryAudioTrack.h"
#include "views/SoundEffectTrack.h"
#include "views/VideoTrack.h"

Timeline::Timeline() {
    m_tracks[0].reset(new VideoTrack(0));
    m_tracks[1].reset(new GraphicTrack(1));
    m_tracks[2].reset(new PrimaryAudioTrack(0));
    m_tracks[3].reset(new SoundEffectTrack(3));
    m_tracks[4].reset(new MusicTrack(4));
}

Timeline::~Timeline() = default;

Track* Timeline::GetTrack(int kind) const {
    if (kind < 0 || kind > 4)
        return NULL;
    return m_tracks[kind].get();
}

void Timeline::SetTimeRange(double start, double span, BOOL) {
    m_start = start;
    m_span = span;
    m_nRangeChanges++;
}

Timeline* GetTimeline() {
    MovieWnd* wnd = GetMovieWnd();
    return wnd ? wnd->GetTimeline() : NULL;
}
