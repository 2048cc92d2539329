// The time line of the movie window: its visible range in frames and its five track windows
// (0 video, 1 graphic and title overlay, 2 primary audio, 3 sound effects, 4 music). Until the
// window joins, it keeps the range and the tracks' placement rules.
#pragma once
#include <memory>

#include "model/Timecode.h"
#include "views/MovieView.h"

class Track;

class Timeline : public MovieView {
public:
    Timeline();
    ~Timeline() override;

    // Null for kinds outside 0 to 4.
    Track* GetTrack(int kind) const;
    // Without the scroll and zoom limits of the window, the range is kept as given.
    void SetTimeRange(double start, double span, BOOL flag);
    double GetStart() const { return m_start; }
    double GetSpan() const { return m_span; }
    // Keeps the range from before a zoom, for the zoom's undo.
    void SaveRange() { m_savedStart = m_start, m_savedSpan = m_span; }
    double GetSavedStart() const { return m_savedStart; }
    double GetSavedSpan() const { return m_savedSpan; }

    // Where the scrubber stands on the ruler; until the ruler draws, the value is kept.
    void SetScrubberPosition(Timecode position) { m_scrubber = position; }
    Timecode GetScrubberPosition() const { return m_scrubber; }
    // Redraws the tracks; until they draw, the requests are counted.
    void UpdateTracks() { m_nTrackUpdates++; }

    Timecode m_scrubber = 0;
    int m_nTrackUpdates = 0;
    double m_start = 0.0;
    double m_span = 0.0;
    double m_savedStart = 0.0;
    double m_savedSpan = 16.0;
    int m_nRangeChanges = 0;

private:
    std::unique_ptr<Track> m_tracks[5];
};

// The movie window's time line; null without a movie window.
Timeline* GetTimeline();
