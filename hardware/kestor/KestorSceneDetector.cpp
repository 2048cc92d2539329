/*
 * Finds scene cuts by grabbing coarse luminance samples and comparing successive sets. DetectScene
 * drives the loop: a grab is started, waited for and read into a ring of five sets, and the mean
 * difference and brightness go to IsCut. IsCut judges the middle of its last five values, so a cut
 * is known two frames after it happened.
 */
#include "KestorSceneDetector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "KestorDetect.h"
#include "KestorHardware.h"
#include <conio.h>

// A 640 by 480 picture gives 5 samples on each of 240 lines, 1200 a set and 6000 bytes for the
// ring.
KestorSceneDetector::KestorSceneDetector(KestorHardware* box) : m_box(box) {
    m_samplesPerLine = box->GetWidth() / 128;
    m_sampleLines = box->GetHeight() / 2;
    m_samplesPerFrame = m_samplesPerLine * m_sampleLines;
    const size_t size = static_cast<size_t>(5 * m_samplesPerFrame);
    m_ring = new unsigned char[size];
    std::memset(m_ring, 0, size);
}

KestorSceneDetector::~KestorSceneDetector() { delete[] m_ring; }

void KestorSceneDetector::SetSensitivity(int threshold, int darkLevel, int clip, int count) {
    m_threshold = threshold;
    m_darkLevel = darkLevel;
    m_clip = clip;
    m_count = count;
}

int KestorSceneDetector::Setup() {
    if (m_box->GetVideoMode() != KR_VIDEO_ONLY)
        m_box->SetVideoMode(KR_VIDEO_ONLY);
    if (m_box->GetVideoSync() != KR_REVIEW)
        m_box->SetVideoSync(KR_REVIEW);
    return m_box->EnsureImage(10);
}

// Bit 0x40 must be low before a grab starts, since FinishSampleGrab takes its low level as the end
// of the grab.
int KestorSceneDetector::StartSampleGrab() {
    if (_inp(m_box->m_statusPort) & 0x40) {
        m_box->SetErrorCode(KR_ERR_GRAB_TIMEOUT);
        return 0;
    }
    m_box->SendPacket(2, 0, 0x0A);
    _inp(m_box->m_statusPort);
    m_grabStart = GetTickCount();
    return 1;
}

// The 200 ms run from m_grabStart, not from this call. After a time-out, another call fails at its
// first busy look unless m_grabStart is set anew.
int KestorSceneDetector::FinishSampleGrab() {
    for (;;) {
        if (!(_inp(m_box->m_statusPort) & 0x40)) {
            m_box->SendPacket(2, 0, 0x02);
            return 1;
        }
        if (GetTickCount() - m_grabStart > 200) {
            m_box->SetErrorCode(KR_ERR_INTERNAL);
            return 0;
        }
    }
}

// The index moves first, so the oldest set is the one overwritten.
void KestorSceneDetector::ReadSample() {
    m_ringIndex = (m_ringIndex + 1) % 5;
    m_box->ReadPlane(8, GetBuffer(0), m_samplesPerFrame, 1, 0);
}

unsigned char* KestorSceneDetector::GetBuffer(int i) {
    // C++ remainders can be negative: index 0 with i = -1 gives -1, then 4 after adding 5.
    const int slot = ((m_ringIndex + i) % 5 + 5) % 5;
    return m_ring + static_cast<size_t>(slot) * static_cast<size_t>(m_samplesPerFrame);
}

int KestorSceneDetector::MeanDifference() {
    const unsigned char* now = GetBuffer(0);
    const unsigned char* before = GetBuffer(-1);
    int sum = 0;
    for (int j = 0; j < m_samplesPerFrame; ++j)
        sum += std::min(std::abs(now[j] - before[j]), m_clip);
    return sum / m_samplesPerFrame;
}

int KestorSceneDetector::MeanBrightness() {
    const unsigned char* now = GetBuffer(0);
    int sum = 0;
    for (int j = 0; j < m_samplesPerFrame; ++j)
        sum += now[j];
    return sum / m_samplesPerFrame;
}

// With threshold 13 and count 3, differences 4, 5, 40, 6, 30 exceed by 36, 35, 34 and 10: three
// pass, so at frame 10 the cut is frame 8. The earliest result is 2, which leaves 0 free for no
// cut.
int KestorSceneDetector::IsCut(int difference, int brightness) {
    std::memmove(m_differences, m_differences + 1, 4 * sizeof(int));
    std::memmove(m_brightness, m_brightness + 1, 4 * sizeof(int));
    m_differences[4] = difference;
    m_brightness[4] = brightness;
    if (m_frameCounter < 4)
        return 0;
    const int* d = m_differences;
    const int* b = m_brightness;
    int result = 0;
    int above = 0;
    for (int k : {0, 1, 3, 4})
        if (d[2] - d[k] > m_threshold)
            ++above;
    if (above >= m_count)
        result = m_frameCounter - 2;
    // One black stretch is one cut: the next is looked for only after a brighter frame.
    if (m_dark && brightness > m_darkLevel)
        m_dark = 0;
    if (!m_dark && b[2] <= m_darkLevel && b[2] <= b[1] && b[2] <= b[3])
        result = m_frameCounter - 2;
    // A cut found by difference sets this too, so darkness right after it isn't reported as a
    // second cut.
    if (result)
        m_dark = 1;
    return result;
}

// The histories start afresh, but m_dark carries over from the call before, so a black stretch
// already reported isn't found again.
int KestorSceneDetector::DetectScene() {
    if (!Setup())
        return 0;
    m_box->SetErrorCode(KR_ERR_NONE);
    m_frameCounter = 0;
    std::memset(m_differences, 0, sizeof(m_differences));
    std::memset(m_brightness, 0, sizeof(m_brightness));
    if (!StartSampleGrab())
        return 0;
    int failed = 0;
    for (;;) {
        if (m_owner && !m_owner->SceneCallback(m_frameCounter)) {
            m_box->SetErrorCode(KR_ERR_CANCELLED);
            m_frameCounter = 0;
            break;
        }
        if (!FinishSampleGrab()) {
            // With a callback the user stops a box that stays busy; without one nothing would, so
            // the failures in a row are bounded there, each given a wait of its own.
            if (!(m_owner && m_owner->HasSceneCallback())) {
                if (++failed >= kMaxFailedGrabs)
                    return 0;
                m_grabStart = GetTickCount();
            }
            continue;
        }
        failed = 0;
        ++m_frameCounter;
        ReadSample();
        // The next grab starts before the analysis, so the box samples while the means are
        // computed.
        StartSampleGrab();
        const int cut = IsCut(MeanDifference(), MeanBrightness());
        if (cut) {
            m_frameCounter = cut;
            break;
        }
    }
    // A grab may still be running after a cut or a cancel; its outcome doesn't change the returned
    // frame number.
    FinishSampleGrab();
    return m_frameCounter;
}
