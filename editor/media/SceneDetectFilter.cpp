/*
 * Looks at capture frames as they stream by and keeps a number and a picture for each scene cut.
 * Transform checks that a sample is long enough and hands it to ProcessFrame, which feeds the
 * detector and, while detection is on, adds to the scene array and to the queue of pictures. The
 * control methods empty or read the same array and queue from other threads, so both sides take
 * m_sceneLock. CheckInputType comes first in practice: it stores the header that the scene
 * pictures are set up with.
 */
#include "media/SceneDetectFilter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/Capturer.h"
#include "capture/SceneDetect.h"
#include "media/FilterCatalogue.h"
#include "media/MediaTypes.h"

namespace {

// Only ever counts up, so an instance number is not used twice while the module stays loaded.
std::atomic<int> g_instances{0};

}  // namespace

SceneDetectFilter::SceneDetectFilter(LPUNKNOWN outer, HRESULT* result)
    : CTransInPlaceFilter("SceneDetect", outer, CLSID_SceneDetect, result, false),
      m_nInstance(++g_instances),
      m_pDetector(new SceneDetect()) {
    char name[32];
    std::snprintf(name, sizeof name, "SceneDetect%d", m_nInstance);
    m_name = name;
    // Element 0 must exist from the start: GetSceneArray copies m_nScenes + 1 elements, which is
    // one when there are no scenes.
    m_scenes.push_back(0);
}

SceneDetectFilter::~SceneDetectFilter() {
    delete m_pDetector;
    DeletePending();
}

CUnknown* WINAPI SceneDetectFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) SceneDetectFilter(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

STDMETHODIMP SceneDetectFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_ISceneDetect)
        return GetInterface(static_cast<ISceneDetect*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

void SceneDetectFilter::DeletePending() {
    m_pending.clear();
}

// Empties the numbers only: pictures still waiting in the queue stay, and detection goes on as it
// was.
STDMETHODIMP SceneDetectFilter::ClearSceneArray() {
    CAutoLock lock(&m_sceneLock);
    m_nScenes = 0;
    m_scenes.assign(1, 0);
    return S_OK;
}

// A copy, taken under the lock: the streaming thread grows the filter's own array while the
// capture dialog reads.
STDMETHODIMP SceneDetectFilter::GetSceneArray(std::vector<DWORD>* scenes) {
    if (!scenes)
        return E_POINTER;
    CAutoLock lock(&m_sceneLock);
    // With two scenes this copies three elements: the leading 0 and two frame numbers.
    scenes->assign(m_scenes.begin(), m_scenes.begin() + m_nScenes + 1);
    return S_OK;
}

// Begins a fresh run: uncollected pictures are dropped and the detector forgets earlier frames,
// while the scene numbers found so far stay until ClearSceneArray. The first-frame flag makes the
// next frame a scene of its own.
STDMETHODIMP SceneDetectFilter::Start() {
    CAutoLock lock(&m_sceneLock);
    m_bDetecting = 1;
    DeletePending();
    m_bFirstFrame = 1;
    m_pDetector->Reset();
    return S_OK;
}

HRESULT SceneDetectFilter::StopDetecting() {
    CAutoLock lock(&m_sceneLock);
    m_bDetecting = 0;
    DeletePending();
    return S_OK;
}

STDMETHODIMP SceneDetectFilter::GetNewSceneDib(Dib* picture, int* frame) {
    if (!picture || !frame)
        return E_FAIL;
    CAutoLock lock(&m_sceneLock);
    // No waiting picture is a normal answer, not an error: the frame is -1, the result S_OK, and
    // the caller's picture stays untouched.
    if (m_pending.empty()) {
        *frame = -1;
        return S_OK;
    }
    // This reference keeps the scene alive once pop_front has removed the queue's own.
    RefPtr<RealtimeScene> scene = m_pending.front();
    m_pending.pop_front();
    picture->Copy(*scene);
    *frame = scene->m_nFrame;
    return S_OK;
}

STDMETHODIMP SceneDetectFilter::SetTapeSync(TapeSync* sync) {
    // The lock keeps the sink from changing while ProcessFrame is in the middle of a frame.
    CAutoLock lock(&m_sceneLock);
    m_pDetector->SetSampleSink(sync);
    return S_OK;
}

HRESULT SceneDetectFilter::CheckInputType(const CMediaType* type) {
    const BITMAPINFOHEADER* header = type ? GetVideoInfoHeader(type) : nullptr;
    HRESULT result = E_INVALIDARG;
    if (header && IsEqualGUID(type->formattype, FORMAT_VideoInfo)) {
        switch (header->biCompression) {
        case Dib::FormatYvu9:
            m_header = *header;
            // The fixed picture size replaces whatever the offered header states, so the scene
            // pictures are set up with the picture's size alone.
            m_header.biSizeImage = Dib::Yvu9ImageSize;
            result = S_OK;
            break;
        case Dib::FormatVmra:
        case Dib::FormatNbxl:
            m_header = *header;
            result = S_OK;
            break;
        default:
            break;
        }
    }
    // Runs for refused types too: signatures and pictures from before the new negotiation are not
    // carried over.
    CAutoLock lock(&m_sceneLock);
    m_pDetector->Reset();
    DeletePending();
    return result;
}

// Returns S_OK on every path, since a frame that cannot be examined must still travel downstream.
HRESULT SceneDetectFilter::Transform(IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const long length = sample->GetActualDataLength();
    const BITMAPINFOHEADER* header = GetVideoInfoHeader(&m_pInput->CurrentMediaType());
    if (!data || !header)
        return S_OK;
    // The frame number sits in the last four bytes, after the picture the detector reads: a
    // shorter sample passes on without being looked at.
    long needed = static_cast<long>(header->biSizeImage);
    if (header->biCompression == Dib::FormatYvu9)
        needed = static_cast<long>(Dib::Yvu9ImageSize) + 600;
    else if (header->biCompression == Dib::FormatVmra)
        needed = static_cast<long>(Dib::VmraImageSize);  // the device may count the number in the size
    else if (header->biCompression == Dib::FormatNbxl)
        needed = static_cast<long>(Dib::NbxlImageSize);
    // With 1000 bytes needed, a sample of 1004 is examined and one of 1003 passes unexamined.
    if (length < 4 || length - 4 < needed)
        return S_OK;
    BITMAPINFO info{};
    info.bmiHeader = *header;
    Dib frame(&info, data);
    ProcessFrame(frame, CaptureTime(sample));
    return S_OK;
}

// The moment the device captured the frame, on the platform's millisecond clock: its time stamp
// counted from the graph's start on the reference clock; 0 when the sample carries none. The tape
// sync's own rule is followed here: it reads a time in milliseconds, not the frame number that
// the sample's last four bytes carry.
DWORD SceneDetectFilter::CaptureTime(IMediaSample* sample) const {
    REFERENCE_TIME start = 0, stop = 0;
    if (!m_pClock || FAILED(sample->GetTime(&start, &stop)))
        return 0;
    // Reference times count 100 ns units, so 10000 make a millisecond: a graph start of 50,000,000
    // and a stamp of 400,000 give 5040. The cast keeps the low 32 bits, so the value wraps after
    // about 49.7 days.
    return static_cast<DWORD>((m_tStart + start) / 10000);
}

void SceneDetectFilter::ProcessFrame(Dib& frame, DWORD captureTime) {
    CAutoLock lock(&m_sceneLock);
    // The way of sampling is picked from the first frame and then kept for the life of the filter;
    // the scene array starts empty at the same moment.
    if (!m_bConfigured) {
        switch (frame.Compression()) {
        case Dib::FormatVmra:
            m_pDetector->UseFullHeightSamples();
            break;
        case Dib::FormatNbxl:
            m_pDetector->UseHalfHeightSamples();
            break;
        case Dib::FormatYvu9:
            m_pDetector->UseEmbeddedSamples();
            break;
        default:
            // Reached only by direct callers with other formats, as CheckInputType admits just the
            // three above. A 320 by 240 frame gets a 40 by 30 signature.
            m_pDetector->SetSignatureWidth(frame.Width() / 8);
            m_pDetector->SetSignatureHeight(frame.Height() / 8);
            break;
        }
        m_nScenes = 0;
        m_scenes.assign(1, 0);
        m_bConfigured = 1;
    }
    // The signature has to be in the ring slot before Difference is called. Both run even while
    // detection is off, so the tape sync goes on receiving samples.
    BYTE* slot = m_pDetector->GetRing();
    m_pDetector->ComputeSignature(&frame, slot);
    const int r = m_pDetector->Difference(static_cast<int>(captureTime));
    if (!m_bDetecting)
        return;
    int cut;
    // The first frame after Start opens a scene at 0 whatever the detector says; after that only a
    // positive result is a cut, and it serves as the frame number.
    if (m_bFirstFrame) {
        m_bFirstFrame = 0;
        cut = 0;
    } else if (r <= 0) {
        return;
    } else {
        cut = r;
    }
    long captured = 0, dropped = 0;
    if (Capturer* capturer = Capturer::GetExisting())
        capturer->GetDroppedFrames(&captured, &dropped);
    // Frames the device dropped never reach the detector, so they are added: a cut at 120 with 3
    // dropped is recorded as 123. Without a capturer the dropped count stays 0.
    const int n = cut + static_cast<int>(dropped);
    m_nScenes++;
    // One element more than there are scenes, because index 0 is reserved: the first scene makes
    // the size 2 and lands at index 1.
    m_scenes.resize(static_cast<size_t>(m_nScenes) + 1, 0);
    m_scenes[static_cast<size_t>(m_nScenes)] = static_cast<DWORD>(n);
    RefPtr<RealtimeScene> scene(new RealtimeScene());
    scene->SetInfo(&m_header);
    scene->Copy(frame);
    scene->m_nFrame = n;
    // The queue has no upper limit; it shrinks when GetNewSceneDib collects a picture and is
    // emptied by Start, StopDetecting and CheckInputType.
    m_pending.push_back(scene);
}
