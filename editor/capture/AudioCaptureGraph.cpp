/*
 * Builds a graph that carries the first named audio input into an AVI file, and controls the flow
 * in two separate ways. Create binds the device and has SetFormat wire it up, with the capture
 * stream held off. Running and stopping the graph is one control; the builder's ControlStream,
 * which opens and closes the stream inside a running graph, is the other, and so a preview can
 * turn into a recording without a restart. A failed Create keeps what it had already taken until
 * Release, which the destructor also calls.
 */
#include "capture/AudioCaptureGraph.h"

#include <cstring>
#include <string>

#include "capture/DeviceEnumerator.h"
#include "control.h"
#include "evcode.h"
#include "media/MediaTypes.h"
#include "objbase.h"
#include "streams.h"
#include "shell/MessageLog.h"
#include "uuids.h"

AudioCaptureGraph::~AudioCaptureGraph() { Release(); }

BOOL AudioCaptureGraph::Create(const CString& fileName, const WAVEFORMATEX* format) {
    m_fileName = fileName;
    // CheckHResult answers true for a failure, so the chain stops at the first step that fails and
    // the later ones are not tried.
    if (!format ||
        CheckHResult(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ICaptureGraphBuilder, reinterpret_cast<void**>(&m_pBuilder)),
                     "Create CaptureGraphBuilder", FALSE) ||
        !FindAudioDevice())
        return FALSE;
    if (CheckHResult(m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, m_audioFilter.Get(), IID_IAMStreamConfig,
                                               reinterpret_cast<void**>(&m_pStreamConfig)),
                     "Find IAMStreamConfig", FALSE) ||
        !SetFormat(format))
        return FALSE;
    m_bCreated = TRUE;
    return TRUE;
}

// Devices without a name are passed over. The first one with a name decides: if it cannot be bound
// the search ends with FALSE and no later device is tried.
BOOL AudioCaptureGraph::FindAudioDevice() {
    DeviceEnumerator devices(CLSID_AudioInputDeviceCategory);
    for (int i = 0; devices.Select(i); ++i) {
        if (devices.GetFriendlyName().IsEmpty())
            continue;
        IBaseFilter* filter = nullptr;
        if (!devices.BindFilter(&filter)) {
            LogMessage("Can't bind '%s'\n", static_cast<LPCTSTR>(devices.GetFriendlyName()));
            return FALSE;
        }
        m_audioFilter = EFilter(filter);
        // BindFilter's reference is given back here, so from now on m_audioFilter is what keeps
        // the device's filter.
        filter->Release();
        return TRUE;
    }
    return FALSE;
}

BOOL AudioCaptureGraph::SetFormat(const WAVEFORMATEX* format) {
    // Cleared first, so that a return from any failing step below leaves the graph marked as not
    // ready.
    m_bReady = FALSE;
    AM_MEDIA_TYPE* type = nullptr;
    if (CheckHResult(m_pStreamConfig->GetFormat(&type), "GetFormat, audio", FALSE))
        return FALSE;
    HRESULT hr = E_FAIL;
    // 18 bytes are a WAVEFORMATEX without extra data. The device's own format block is overwritten
    // in place, so it must be at least that long; otherwise hr stays E_FAIL.
    if (type->pbFormat && type->cbFormat >= 18) {
        std::memcpy(type->pbFormat, format, 18);
        hr = m_pStreamConfig->SetFormat(type);
    }
    // The media type belongs to the caller and is freed before the result is looked at, so a
    // refusal frees it as well.
    DeleteMediaType(type);
    if (CheckHResult(hr, "AudioCaptureGraph: cannot set audio format", FALSE))
        return FALSE;
    const std::u16string file = ToWide(m_fileName);
    IBaseFilter* mux = nullptr;
    // The output file comes only after the device has accepted the format, so a refused format
    // leaves no file behind.
    if (CheckHResult(m_pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, file.c_str(), &mux, &m_pFileSink),
                     "SetupCapture: cannot set output file", FALSE))
        return FALSE;
    m_multiplexer = EFilter(mux);
    mux->Release();
    IGraphBuilder* graph = nullptr;
    if (CheckHResult(m_pBuilder->GetFiltergraph(&graph), "SetupCapture: cannot get filter graph", FALSE))
        return FALSE;
    m_graph = EGraphBuilder(graph);
    graph->Release();
    // The device has to be in the graph before RenderStream can connect its capture pin to the
    // multiplexer.
    if (CheckHResult(m_graph.Get()->AddFilter(m_audioFilter.Get(), u""), "AddFilter (audio capture)", FALSE) ||
        CheckHResult(m_graph.Get()->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl)),
                     "MediaControl", FALSE) ||
        CheckHResult(m_pBuilder->RenderStream(&PIN_CATEGORY_CAPTURE, m_audioFilter.Get(), nullptr, m_multiplexer.Get()),
                     "Cannot render audio capture stream", FALSE))
        return FALSE;
    // The capture stream never flows until StartCapture.
    REFERENCE_TIME never = MAXLONGLONG;
    CheckHResult(m_pBuilder->ControlStream(&PIN_CATEGORY_CAPTURE, m_audioFilter.Get(), &never, nullptr, 0, 0),
                 "ControlStream (off)", FALSE);
    m_audioFilter.DumpChain();
    m_bReady = TRUE;
    return TRUE;
}

BOOL AudioCaptureGraph::StartCapture(LONGLONG stopTime) {
    if (!m_bCreated)
        return FALSE;
    // 0 stands for no end. Other values pass through unchanged: 20000000 ends the stream at two
    // seconds.
    REFERENCE_TIME stop = stopTime == 0 ? MAXLONGLONG : stopTime;
    CheckHResult(m_pBuilder->ControlStream(&PIN_CATEGORY_CAPTURE, m_audioFilter.Get(), nullptr, &stop, 0, 0),
                 "ControlStream (capture)", FALSE);
    // After a preview the graph is already running, and opening the stream above was all that was
    // needed.
    if (!m_bRunning) {
        if (CheckHResult(m_pMediaControl->Run(), "Run Capture", FALSE))
            LogMessage("AudioCaptureGraph: Can't start audio capture\n");
        m_bRunning = TRUE;
    }
    return TRUE;
}

BOOL AudioCaptureGraph::EndCaptureAt(LONGLONG stopTime) {
    if (!m_bRunning || !m_pBuilder || !m_graph.Get())
        return FALSE;
    REFERENCE_TIME stop = stopTime;
    if (CheckHResult(m_pBuilder->ControlStream(&PIN_CATEGORY_CAPTURE, m_audioFilter.Get(), nullptr, &stop, 0, 0),
                     "ControlStream (end)", FALSE))
        return FALSE;
    IMediaEvent* events = nullptr;
    if (FAILED(m_graph.Get()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events))) || !events)
        return FALSE;
    // The stream ends with the wave in buffer that holds the stop time, which comes back once the
    // clock has passed it: between looks for the end the wait sleeps, which moves a held clock on.
    BOOL ended = FALSE;
    // With no events each round waits 10 ms in GetEvent and sleeps 10 ms more, so 200 rounds give
    // up after about four seconds.
    for (int round = 0; round < 200 && !ended; round++) {
        long code = 0;
        LONG_PTR a = 0, b = 0;
        // Other events are taken off the queue and dropped while looking for EC_COMPLETE.
        while (!ended && events->GetEvent(&code, &a, &b, 10) == S_OK)
            ended = code == EC_COMPLETE;
        if (!ended)
            ::Sleep(10);
    }
    events->Release();
    return ended;
}

BOOL AudioCaptureGraph::Preview(BOOL on) {
    if (on) {
        if (!m_bRunning) {
            if (!m_pMediaControl || CheckHResult(m_pMediaControl->Run(), "Run Capture", FALSE))
                LogMessage("AudioCaptureGraph: Can't Preview audio\n");
            m_bRunning = TRUE;
        }
        return TRUE;
    }
    // The flag goes down before the checks, so it is cleared even when the answer is FALSE.
    m_bRunning = FALSE;
    if (!m_bCreated || !m_pMediaControl)
        return FALSE;
    return StopGraph();
}

BOOL AudioCaptureGraph::StopCapture() {
    m_bRunning = FALSE;
    if (!m_bReady || !m_pMediaControl)
        return FALSE;
    return StopGraph();
}

BOOL AudioCaptureGraph::StopGraph() {
    if (CheckHResult(m_pMediaControl->Stop(), "Stop Capture", FALSE))
        return FALSE;
    OAFilterState state = State_Running;
    // Stop may return before the filters have come to rest; GetState waits up to 1000 ms for the
    // change to finish.
    return !CheckHResult(m_pMediaControl->GetState(1000, &state), "_media_control->GetState", FALSE);
}

void AudioCaptureGraph::Release() {
    // A running graph is stopped while its control interface is still held; after that the
    // interfaces and filters can go.
    if (m_bReady && m_pMediaControl)
        m_pMediaControl->Stop();
    SafeRelease(m_pStreamConfig);
    SafeRelease(m_pMediaControl);
    SafeRelease(m_pFileSink);
    m_multiplexer.Release();
    m_audioFilter.Release();
    m_graph.Release();
    SafeRelease(m_pBuilder);
    m_bCreated = m_bReady = m_bRunning = FALSE;
}
