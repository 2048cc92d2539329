// The capture engine. Until the capture graph joins, it keeps what its users ask of it: the
// camcorder's engine registers itself, counts the option changes it is asked to re-apply and
// reports the frame counts its graph would give; sampling for tape synchronisation has no graph to
// run and fails.
#pragma once
#include <afx.h>

class TapeSync;

class Capturer {
public:
    // The camcorder's engine detects scenes and is the one GetCapturer answers; tape
    // synchronisation makes engines of its own without detection.
    explicit Capturer(BOOL sceneDetection = TRUE);
    virtual ~Capturer();
    Capturer(const Capturer&) = delete;
    Capturer& operator=(const Capturer&) = delete;

    // Re-applies the capture options (a running capture restarts).
    void ApplyOptions() { m_nApplies++; }

    // The capturer of an existing capture window, else null; asking never makes the window.
    static Capturer* GetExisting();

    // Frames captured and dropped by the running capture; 0 and 0 without a capture graph.
    virtual void GetDroppedFrames(long* captured, long* dropped) const;

    // Sampling for tape synchronisation: a graph of its own feeding the tape sync's detector,
    // run at once or later; stopped and deleted again. Each answers whether it worked.
    virtual BOOL StartSampling(TapeSync* sync, int run);
    virtual BOOL StopSampling();
    virtual BOOL RunSampling();
    virtual BOOL HasGraph() const { return m_bHasGraph; }

    int m_nApplies = 0;
    // Kept by the running capture's graph.
    BOOL m_bHasGraph = FALSE;
    long m_nCaptured = 0;
    long m_nDropped = 0;

private:
    BOOL m_bSceneDetection;
};

// The capturer of the open capture dialog, null without one.
Capturer* GetCapturer();
