#include "capture/Capturer.h"

namespace {
Capturer* g_pCapturer = NULL;
}

Capturer::Capturer(BOOL sceneDetection) : m_bSceneDetection(sceneDetection) {
    if (m_bSceneDetection && !g_pCapturer)
        g_pCapturer = this;
}

Capturer::~Capturer() {
    if (g_pCapturer == this)
        g_pCapturer = NULL;
}

Capturer* Capturer::GetExisting() { return g_pCapturer; }

void Capturer::GetDroppedFrames(long* captured, long* dropped) const {
    if (captured)
        *captured = m_bHasGraph ? m_nCaptured : 0;
    if (dropped)
        *dropped = m_bHasGraph ? m_nDropped : 0;
}

// No capture graph can be built yet.
BOOL Capturer::StartSampling(TapeSync*, int) { return FALSE; }

BOOL Capturer::StopSampling() { return FALSE; }

BOOL Capturer::RunSampling() { return FALSE; }

Capturer* GetCapturer() { return Capturer::GetExisting(); }
