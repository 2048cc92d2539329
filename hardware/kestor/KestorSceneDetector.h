// Scene-cut detection on the box's luminance samples: frame after frame the box samples a coarse
// grid of the incoming video under its sampling image; the last five sample sets stay in a ring and
// a cut is a frame whose change stands out against its neighbours, or a frame that drops to black.
#pragma once
#include <cstdint>

#include "windows.h"

class KestorHardware;
class KestorDetect;

class KestorSceneDetector {
public:
    explicit KestorSceneDetector(KestorHardware* box);
    ~KestorSceneDetector();
    KestorSceneDetector(const KestorSceneDetector&) = delete;
    KestorSceneDetector& operator=(const KestorSceneDetector&) = delete;

    // How many failed sample grabs in a row (200 ms each) end a detection with 5102, for a
    // detection without a callback.
    static constexpr int kMaxFailedGrabs = 10;

    void SetSensitivity(int threshold, int darkLevel, int clip, int count);
    void SetOwner(KestorDetect* owner) { m_owner = owner; }

    int Setup();
    int StartSampleGrab();
    int FinishSampleGrab();
    void ReadSample();
    // 0 is the newest sample set, -1 the one before, and so on round the ring.
    unsigned char* GetBuffer(int i);
    int MeanDifference();
    int MeanBrightness();
    // The frame number of a cut, or 0.
    int IsCut(int difference, int brightness);
    // The frame number of the next cut counted from the first sampled frame, or 0 when stopped.
    int DetectScene();

    int SamplesPerLine() const { return m_samplesPerLine; }
    int SampleLines() const { return m_sampleLines; }
    int SamplesPerFrame() const { return m_samplesPerFrame; }
    int FrameCounter() const { return m_frameCounter; }
    int IsDark() const { return m_dark; }

private:
    KestorHardware* m_box;
    KestorDetect* m_owner = nullptr;
    int m_threshold = 13;
    int m_darkLevel = 25;
    int m_clip = 255;
    int m_count = 3;
    int m_frameCounter = 0;
    unsigned char* m_ring = nullptr;
    int m_ringIndex = 0;
    int m_dark = 0;
    DWORD m_grabStart = 0;
    int m_differences[5] = {};
    int m_brightness[5] = {};
    int m_samplesPerFrame = 0;
    int m_samplesPerLine = 0;
    int m_sampleLines = 0;
};
