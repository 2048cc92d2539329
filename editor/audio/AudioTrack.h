// The timeline track kind for sound: each audio clip as a coloured box with its waveform (or its
// name while it has none to show), and over it the track's volume envelope.
#pragma once
#include "views/Track.h"

class AudioTrack : public Track {
public:
    explicit AudioTrack(int trackNumber) : Track(trackNumber) {}

    int DrawOneClip(CDC* dc, Clip* clip, RECT* update) override;

protected:
    // The envelope of a sound track can be edited from the moment its window exists.
    int OnCreate(LPCREATESTRUCT cs);
    DECLARE_MESSAGE_MAP()

    void DrawWaveform(CDC* dc, Clip* clip, const RECT& box, const RECT& update, COLORREF colour);
    void DrawName(CDC* dc, Clip* clip, const RECT& box, COLORREF colour);
    void DrawEnvelope(CDC* dc, Clip* clip, const RECT& box, const RECT& update);
};
