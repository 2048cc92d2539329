// Scene-cut detection on a box: DetectScene blocks until the next cut and calls SceneCallback once
// per sampled frame; a derived class stops the detection by returning 0 there.
#pragma once
#include "Kestor.h"

class KestorSceneDetector;

class KESTOR_API KestorDetect {
public:
    explicit KestorDetect(Kestor& box);
    virtual ~KestorDetect();
    // Two facades must never own one detector.
    KestorDetect(const KestorDetect&) = delete;
    KestorDetect& operator=(const KestorDetect&) = delete;

    int SetSensitivity(int threshold, int darkLevel, int clip, int count);
    // The frame number of the cut, or 0 when stopped or failed (the box's error code says why).
    int DetectScene();
    virtual int SceneCallback(int frame);
    // Whether SceneCallback can stop a detection: a derived facade's can, the library's bare
    // facades' cannot.
    virtual int HasSceneCallback();

protected:
    KestorSceneDetector* m_pDetector;
};
