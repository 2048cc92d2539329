// Finds the frames at which a new scene begins: every frame is reduced to a small signature,
// compared with the frame before, and a window of five frames decides whether the frame two
// behind the newest starts a scene.
#pragma once
#include <afx.h>

#include "model/Dib.h"
class TapeSync;

class SceneDetect {
public:
    enum SampleMode { samplesNone, samplesFullHeight, samplesHalfHeight, samplesEmbedded };

    SceneDetect();
    virtual ~SceneDetect();
    SceneDetect(const SceneDetect&) = delete;
    SceneDetect& operator=(const SceneDetect&) = delete;

    // Each resets the history when the value changes.
    void SetSignatureWidth(int cells);
    void SetSignatureHeight(int cells);
    void Reset();
    int GetCount() const { return m_nCount; }
    void SetSampleSink(TapeSync* sink) { m_pSink = sink; }
    TapeSync* GetSampleSink() const { return m_pSink; }

    void UseFullHeightSamples();
    void UseHalfHeightSamples();
    void UseEmbeddedSamples();
    SampleMode GetSampleMode() const { return m_mode; }
    int GetSignatureSize() const { return m_nSize; }

    // Makes the ring on first use, advances to its next slot and answers it.
    BYTE* GetRing();
    // The slot n frames from the newest (-1 the previous frame's).
    virtual BYTE* GetSignature(int n);
    // Fills the slot from a frame; the frame must hold the rows the mode reads.
    void ComputeSignature(Dib* frame, BYTE* slot);
    void ExtractFullHeightSamples(const BYTE* data, BYTE* slot);
    void ExtractHalfHeightSamples(const BYTE* data, BYTE* slot);
    // Processes the newest signature; the frame index of a cut, or -1.
    int Difference(int argument);
    int Decide(int difference, int mean);

    // The bytes of frame data the mode reads (0 for pictures, which are addressed as pixels).
    int RequiredFrameBytes() const;

private:
    void Resize();
    void ExtractSamples(const BYTE* data, int rows, BYTE* slot);

    int m_nThreshold = 13;
    int m_nDark = 25;
    int m_nClamp = 255;
    int m_nVotes = 3;
    int m_nCount = 0;
    BYTE* m_pRing = nullptr;
    int m_nRingIndex = 0;
    int m_bInFade = 0;
    int m_nLastCut = 0;
    int m_differences[5] = {};
    int m_brightness[5] = {};
    int m_nSize = 300;
    int m_nWidth = 20;
    int m_nHeight = 15;
    SampleMode m_mode = samplesNone;
    TapeSync* m_pSink = nullptr;
};
