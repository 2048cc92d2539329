/*
 * Builds a DirectShow graph that captures video, and sound when a device is wanted, into an AVI
 * file, with a preview in a window. Construction makes the mux and its file first, then the device
 * filters, the rendered streams and a scene detector spliced into the video path; m_bBuilt marks
 * success. SetCaptureMode chooses between the real file and a throwaway one, Run starts the graph,
 * and Stop ends it and moves the file sink to another name. HandleEvent passes new scenes to the
 * tape album and HasAborted reports a graph that gave up, both only when they are called.
 */
#include "capture/CaptureGraph.h"

#include <windows.h>

#include "capture/DeviceEnumerator.h"
#include "capture/TapeAlbum.h"
#include "control.h"
#include "media/MediaTypes.h"
#include "model/AssetManager.h"
#include "model/Dib.h"
#include "model/Timecode.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "streams.h"
#include "uuids.h"

namespace {

// The encoder's compression record: the quality is its fourth field.
DEFINE_GUID(IID_IIndeoEncode, 0xCCDA9131, 0xCE8A, 0x11CE, 0x82, 0xDD, 0x08, 0x00, 0x09, 0x5A, 0x5B, 0x55);
struct IndeoCompression {
    DWORD fields[16];
};
// Calls go through the vtable by position, so the two methods have to keep this order and these
// signatures.
struct IIndeoEncode : public IUnknown {
    STDMETHOD(get_EncodeCompressionDefault)(IndeoCompression* record) = 0;
    STDMETHOD(set_EncodeCompression)(IndeoCompression* record) = 0;
};

// Both times are in units of 100 ns and span two frames: 800000 is 80 ms, two PAL frames of 40 ms,
// and 667334 is about 66.7 ms, two NTSC frames.
constexpr REFERENCE_TIME kPalFrameTime = 800000;
constexpr REFERENCE_TIME kNtscFrameTime = 667334;

// Gives the FourCC that is stamped on the scene picture. StartSceneDetection passes 0 when there
// are no settings, which lands in the default case.
DWORD StreamFourcc(int captureOutStream) {
    switch (captureOutStream) {
    case 1:
    case 2:
        return MAKEFOURCC('Y', 'V', 'U', '9');
    case 4:
        return Dib::FormatNbxl;
    default:
        return Dib::FormatVmra;
    }
}

// Clears the pointer after its release and skips a null one, so the destructor can run over a
// graph that was only partly built.
template <class T>
void Forget(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace

// A ComException ends here, so the caller always gets an object and has to learn from the later
// calls whether it works: Run, Stop and SetCaptureMode return 0 while m_bBuilt is false.
CaptureGraph::CaptureGraph(const CString& fileName, int audioDevice, CWnd* parent, const RECT* previewRect,
                           int quality, BOOL sceneDetection)
    : m_hParent(parent ? parent->GetSafeHwnd() : NULL), m_fileName(fileName), m_bSceneDetection(sceneDetection) {
    if (previewRect)
        m_previewRect = *previewRect;
    try {
        Build(audioDevice, quality);
    } catch (const ComException& e) {
        LogMessage("CaptureGraph: %s; %s\n", e.m_errorText.c_str(), e.m_callText.c_str());
        m_bBuilt = FALSE;
    }
}

// The order matters: SetOutputFile supplies m_graph, in which the capturer and the encoder are
// created, and FindInterfaces fetches the configuration interfaces that BuildGraph uses. An early
// return leaves the parts made so far to the destructor.
int CaptureGraph::Build(int audioDevice, int quality) {
    if (CheckHResult(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ICaptureGraphBuilder, reinterpret_cast<void**>(&m_pBuilder)),
                     "Create CaptureGraphBuilder", FALSE) ||
        !m_pBuilder) {
        m_pBuilder = nullptr;
        return 0;
    }
    if (!SetOutputFile())
        return 0;
    EVelmoraVideoCapturer* capturer = m_holder.Get();
    if (!capturer || !capturer->Create(m_graph))
        return 0;
    m_indeo.Create(m_graph);
    if (!BindAudioDevice(audioDevice))
        return 0;
    if (!FindInterfaces())
        return 0;
    if (!BuildGraph(quality))
        return 0;
    SetVideoWindow(CWnd::FromHandle(m_hParent), &m_previewRect);
    m_bBuilt = TRUE;
    return 1;
}

CaptureGraph::~CaptureGraph() {
    // Stop can return before the filters have come to rest, so the graph gets up to two seconds to
    // settle before anything is released.
    if (m_bBuilt && m_pMediaControl) {
        m_pMediaControl->Stop();
        WaitForState(2000, "_media_control->GetState");
    }
    // The window is hidden and taken from its owner while the interface still exists; otherwise
    // its messages could go on reaching the parent.
    if (m_pVideoWindow) {
        m_pVideoWindow->put_Visible(0);
        m_pVideoWindow->put_Owner(0);
    }
    m_sceneDetect.Release();
    Forget(m_pConfigAviMux);
    Forget(m_pFileSink);
    Forget(m_pMediaControl);
    Forget(m_pMediaEvent);
    Forget(m_pVideoWindow);
    Forget(m_pAudioConfig);
    Forget(m_pDialogs);
    Forget(m_pVideoConfig);
    Forget(m_pVideoCompression);
    Forget(m_pDroppedFrames);
    m_mux.Release();
    m_converter.Release();
    m_renderer.Release();
    m_decompressor.Release();
    m_indeo.Release();
    m_audioFilter.Release();
    // The graph lets go of the capture device before the shared wrapper goes (m_holder).
    m_graph.Release();
    Forget(m_pBuilder);
}

int CaptureGraph::SetOutputFile() {
    IBaseFilter* mux = nullptr;
    const std::u16string name = ToWide(m_fileName);
    if (CheckHResult(m_pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, reinterpret_cast<LPCOLESTR>(name.c_str()), &mux,
                                                   &m_pFileSink),
                     "SetupCapture: cannot set output file", FALSE) ||
        !mux)
        return 0;
    // The builder handed out a counted reference, which is given back below, so the wrapper has to
    // hold one of its own. The graph further down is treated the same way.
    m_mux = EFilter(mux);
    mux->Release();
    IGraphBuilder* graph = nullptr;
    if (CheckHResult(m_pBuilder->GetFiltergraph(&graph), "SetOutputFile: cannot get filter graph", FALSE) || !graph)
        return 0;
    m_graph = EGraphBuilder(graph);
    graph->Release();
    return 1;
}

int CaptureGraph::BindAudioDevice(int audioDevice) {
    // A negative number asks for a capture without sound. m_audioFilter then stays empty, and the
    // later audio steps test for that.
    if (audioDevice < 0)
        return 1;
    DeviceEnumerator devices(CLSID_AudioInputDeviceCategory);
    for (int i = 0; devices.Select(i); i++) {
        const CString name = devices.GetFriendlyName();
        if (name.IsEmpty())
            continue;
        IBaseFilter* filter = nullptr;
        if (!devices.BindFilter(&filter)) {
            LogMessage("Can't bind '%s'\n", static_cast<LPCTSTR>(name));
            return 0;
        }
        m_audioFilter = EFilter(filter);
        filter->Release();
        return 1;
    }
    return 0;
}

int CaptureGraph::FindInterfaces() {
    IBaseFilter* video = GetVideoCapturer()->Get();
    // Succeeds only when the call works and also yields a pointer, so a finished build guarantees
    // that the video interfaces are there.
    auto find = [&](IBaseFilter* filter, REFIID iid, void** out, const char* what) {
        return !CheckHResult(m_pBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, filter, iid, out), what, FALSE) && *out;
    };
    if (!find(video, IID_IAMDroppedFrames, reinterpret_cast<void**>(&m_pDroppedFrames), "Find IAMDroppedFrames") ||
        !find(video, IID_IAMVideoCompression, reinterpret_cast<void**>(&m_pVideoCompression),
              "Find IAMVideoCompression") ||
        !find(video, IID_IAMStreamConfig, reinterpret_cast<void**>(&m_pVideoConfig), "Find IAMStreamConfig") ||
        !find(video, IID_IAMVfwCaptureDialogs, reinterpret_cast<void**>(&m_pDialogs), "Find IAMVfwCaptureDialogs"))
        return 0;
    if (!m_audioFilter.IsEmpty() &&
        !find(m_audioFilter.Get(), IID_IAMStreamConfig, reinterpret_cast<void**>(&m_pAudioConfig),
              "Find IAMStreamConfig"))
        return 0;
    return 1;
}

// Asks the device for the PCM format in the settings. A refusal is not an error for the build: the
// old format is put back and the capture goes on with that.
void CaptureGraph::SetAudioFormat(IAMStreamConfig* config) {
    Settings* settings = GetSettings();
    AM_MEDIA_TYPE* type = nullptr;
    if (!config || CheckHResult(config->GetFormat(&type), "GetFormat, audio", FALSE) || !type)
        return;
    WAVEFORMATEX* wave = GetWaveFormatEx(type);
    if (wave && settings) {
        BYTE kept[18];
        // These 18 bytes are the whole WAVEFORMATEX, with cbSize as its last field, so the copy is
        // enough to undo the changes below.
        memcpy(kept, wave, sizeof kept);
        wave->wFormatTag = WAVE_FORMAT_PCM;
        wave->nChannels = static_cast<WORD>(settings->GetCaptureAudioChannels());
        wave->nSamplesPerSec = static_cast<DWORD>(settings->GetCaptureAudioRate());
        wave->wBitsPerSample = static_cast<WORD>(settings->GetCaptureAudioBits());
        // The derived fields must agree with the ones above or the format is invalid: 2 channels
        // of 16 bits give a block of 4 bytes, and at 44100 samples a second that makes 176400
        // bytes a second.
        wave->nBlockAlign = static_cast<WORD>(wave->nChannels * wave->wBitsPerSample / 8);
        wave->nAvgBytesPerSec = wave->nSamplesPerSec * wave->nBlockAlign;
        wave->cbSize = 0;
        if (CheckHResult(config->SetFormat(type), "_audio_stream_config->SetFormat()", FALSE)) {
            LogMessage("Failed format: %d Channels, %d frequency, %d bit per sample\n", wave->nChannels,
                       static_cast<int>(wave->nSamplesPerSec), wave->wBitsPerSample);
            memcpy(wave, kept, sizeof kept);
            CheckHResult(config->SetFormat(type), "Restore old format: _audio_stream_config->SetFormat()", FALSE);
        }
    }
    DeleteMediaType(type);
}

int CaptureGraph::BuildGraph(int quality) {
    IBaseFilter* video = GetVideoCapturer()->Get();
    if (!m_audioFilter.IsEmpty()) {
        // The format is set while the audio pin is still unconnected, so that the connection to
        // the mux is made with it.
        SetAudioFormat(m_pAudioConfig);
        m_graph.AddFilter(m_audioFilter, "Audio capturer");
        if (CheckHResult(m_pBuilder->RenderStream(&PIN_CATEGORY_CAPTURE, m_audioFilter.Get(), nullptr, m_mux.Get()),
                         "Cannot render audio capture stream", FALSE))
            return 0;
    }
    if (FAILED(m_graph.QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl), "MediaControl",
                                      FALSE)) ||
        !m_pMediaControl)
        return 0;
    // The events tell of a file that cannot be written on; without them a capture onto a full
    // drive would run on as if it were writing.
    m_graph.QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pMediaEvent), "MediaEvent", FALSE);

    Settings* settings = GetSettings();
    AM_MEDIA_TYPE* type = nullptr;
    if (!CheckHResult(m_pVideoConfig->GetFormat(&type), "GetFormat", FALSE) && type) {
        const BOOL pal = settings && settings->GetVideoStandard() == 1;
        REFERENCE_TIME frameTime = pal ? kPalFrameTime : kNtscFrameTime;
        // Frame time and frames per sample have to change together, because timecodes are counted
        // from the samples. At half rate a PAL sample lasts 1600000 units, or 160 ms, and stands
        // for 4 frames.
        int framesPerSample = 2;
        if (settings && (settings->GetUseHalfFrameRate() || settings->GetForceHalfFrameRateCapture())) {
            LogMessage("BuildGraph: Half frame rate\n");
            frameTime *= 2;
            framesPerSample = 4;
        }
        Timecode::SetFramesPerSample(framesPerSample);
        // The frame time lies inside the VIDEOINFOHEADER, so a missing or shorter format block is
        // left untouched.
        if (type->pbFormat && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame = frameTime;
            m_pVideoConfig->SetFormat(type);
        }
        DeleteMediaType(type);
    }

    if (CheckHResult(m_pBuilder->RenderStream(&PIN_CATEGORY_CAPTURE, video, m_indeo.Get(), m_mux.Get()),
                     "Cannot render video capture stream", FALSE))
        return 0;
    // The result is not tested: when the quality cannot be set, the build goes on with whatever
    // the encoder uses by itself.
    SetIndeoQuality(quality);
    if (m_hParent)
        BuildPreviewChain();
    // This has to come after the video stream is rendered, since it breaks into the connection
    // made there.
    if (!AddSceneDetection())
        return 0;
    if (m_mux.QueryInterface(IID_IConfigAviMux, reinterpret_cast<void**>(&m_pConfigAviMux), "IID_IConfigAviMux",
                             FALSE) &&
        m_pConfigAviMux) {
        m_pConfigAviMux->SetOutputCompatibilityIndex(TRUE);
        if (FAILED(m_pConfigAviMux->SetMasterStream(0)))
            LogMessage("_config_avi_mux->SetMasterStream failed\n");
    }
    // A null start time lets the preview begin with the graph, and a stop time of MAXLONGLONG is
    // never reached.
    REFERENCE_TIME never = MAXLONGLONG;
    CheckHResult(m_pBuilder->ControlStream(&PIN_CATEGORY_PREVIEW, video, nullptr, &never, 0, 0),
                 "ControlStream preview", FALSE);
    // Here the start time is the one that is never reached, so the graph can run for the preview
    // without writing samples. The null filter makes it apply to sound and picture alike.
    // SetCaptureMode lifts this.
    REFERENCE_TIME off = MAXLONGLONG;
    CheckHResult(m_pBuilder->ControlStream(&PIN_CATEGORY_CAPTURE, nullptr, &off, &never, 0, 0),
                 "ControlStream capture", FALSE);
    if (!m_audioFilter.IsEmpty()) {
        LogMessage("AUDIO CAPTURE CHAIN\n");
        m_audioFilter.DumpChain();
    }
    LogMessage("VIDEO CAPTURE CHAIN\n");
    GetVideoCapturer()->DumpChain();
    m_nFramesBaseline = 0;
    return 1;
}

// Failures are not passed on to BuildGraph, so a capture can still be made when the preview cannot
// be connected.
void CaptureGraph::BuildPreviewChain() {
    m_decompressor.CoCreateInstance(m_graph, CLSID_AVIDec, FALSE);
    m_converter.CoCreateInstance(m_graph, CLSID_Colour, FALSE);
    m_renderer.CoCreateInstance(m_graph, CLSID_VideoRenderer, FALSE);
    EVelmoraVideoCapturer* capturer = GetVideoCapturer();
    if (m_decompressor.IsEmpty() || m_converter.IsEmpty() || m_renderer.IsEmpty())
        return;
    if (!capturer->ConnectDirect(m_decompressor, 1, 0, nullptr, FALSE) ||
        !m_decompressor.ConnectDirect(m_converter, 0, 0, nullptr, FALSE) ||
        !m_converter.ConnectDirect(m_renderer, 0, 0, nullptr, FALSE))
        return;
    LogMessage("PREVIEW CAPTURE CHAIN\n");
    m_renderer.DumpChain();
}

// Splices the detector in behind the capture pin: it notes the input pin now connected there,
// breaks that link, then joins capture pin to detector and detector to the noted pin. A failure
// halfway leaves the video path open, which is why it fails the whole build. The detector is
// inserted even when scene detection is off; that flag only decides whether Run starts it.
int CaptureGraph::AddSceneDetection() {
    try {
        EVelmoraVideoCapturer* capturer = GetVideoCapturer();
        EPin out = capturer->GetOutputPin(0);
        EPin in = out.ConnectedTo();
        EFilter downstream = in.Filter();
        m_graph.Disconnect(out, in);
        if (!m_sceneDetect.Create(m_graph))
            return 0;
        EPin detectIn = m_sceneDetect.GetInputPin(0);
        if (!m_graph.ConnectPinsDirect(out, detectIn, nullptr, FALSE)) {
            LogMessage("CaptureGraph::AddSceneDetection() - connect capture filter to scene detect filter failed\n");
            return 0;
        }
        EPin detectOut = m_sceneDetect.GetOutputPin(0);
        if (!m_graph.ConnectPinsDirect(detectOut, in, nullptr, FALSE)) {
            LogMessage("CaptureGraph::AddSceneDetection() - scene detect filter to mux/indeo failed\n");
            return 0;
        }
        return 1;
    } catch (const ComException& e) {
        const CString text = CString(e.m_errorText.c_str()) + "; " + e.m_callText.c_str();
        ShowMessageBox(text, "COM Exception", MB_OK | MB_ICONERROR);
        return 0;
    }
}

// May be called again to move the preview to another window or rectangle; the interface is looked
// up only while it is still missing. A null parent hides the picture and returns 0, and a null
// rectangle keeps the last one.
int CaptureGraph::SetVideoWindow(CWnd* parent, const RECT* rect) {
    m_hParent = parent ? parent->GetSafeHwnd() : NULL;
    if (rect)
        m_previewRect = *rect;
    if (!m_pVideoWindow && m_pBuilder && GetVideoCapturer() && !GetVideoCapturer()->IsEmpty())
        CheckHResult(m_pBuilder->FindInterface(&PIN_CATEGORY_PREVIEW, GetVideoCapturer()->Get(), IID_IVideoWindow,
                                               reinterpret_cast<void**>(&m_pVideoWindow)),
                     "Find IVideoWindow", FALSE);
    if (!m_hParent) {
        LogMessage("Capturer: no parent window\n");
        ShowVideoWindow(FALSE);
        return 0;
    }
    if (!m_pVideoWindow)
        return 0;
    if (HDC screen = GetDC(NULL)) {
        // On a palette display the video gives up the foreground palette, so that it does not
        // upset the colours of the program's other windows.
        if (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)
            m_pVideoWindow->put_BackgroundPalette(-1);
        ReleaseDC(NULL, screen);
    }
    m_pVideoWindow->put_Owner(reinterpret_cast<OAHWND>(m_hParent));
    m_pVideoWindow->put_WindowStyle(WS_CHILD);
    CheckHResult(m_pVideoWindow->SetWindowPosition(m_previewRect.left, m_previewRect.top,
                                                   m_previewRect.right - m_previewRect.left,
                                                   m_previewRect.bottom - m_previewRect.top),
                 "SetWindowPosition", FALSE);
    ShowVideoWindow(TRUE);
    return 1;
}

void CaptureGraph::ShowVideoWindow(BOOL show) {
    // Automation booleans use -1 for true, not 1.
    if (m_pVideoWindow)
        m_pVideoWindow->put_Visible(show ? -1 : 0);
}

CString CaptureGraph::MakeThrowawayName() const {
    CString like = "capture";
    if (Settings* settings = GetSettings())
        like += settings->GetVideoFileExtension();
    else
        like += ".avi";
    AssetManager* assets = AssetManager::Get();
    return assets ? assets->MakeUniqueName(like) : CString();
}

// The file can only be changed on a stopped graph, so a running one is stopped and started again
// around the change. m_bRunning is left alone throughout, as the graph ends up as it was.
void CaptureGraph::SwitchFile(const CString& name) {
    if (!m_bBuilt || !m_pFileSink)
        return;
    LPOLESTR current = nullptr;
    AM_MEDIA_TYPE type{};
    if (CheckHResult(m_pFileSink->GetCurFile(&current, &type), "GetCurFile", FALSE))
        return;
    CoTaskMemFree(current);
    const BOOL wasRunning = m_bRunning;
    if (wasRunning)
        CheckHResult(m_pMediaControl->Stop(), "Stop Capture graph", FALSE);
    const std::u16string wide = ToWide(name);
    CheckHResult(m_pFileSink->SetFileName(reinterpret_cast<LPCOLESTR>(wide.c_str()), &type), "SetFileName", FALSE);
    // Only the format block inside the structure was allocated by the call; the structure itself
    // is on the stack, so DeleteMediaType would be wrong here.
    FreeMediaType(type);
    if (wasRunning)
        CheckHResult(m_pMediaControl->Run(), "Start Capture graph", FALSE);
}

// Leaving capture mode replaces m_fileName by a throwaway name. Before capture mode is entered
// again, SetFileName has to supply the real name, or the throwaway file would be captured into.
int CaptureGraph::SetCaptureMode(BOOL capture) {
    m_bCaptureMode = capture;
    if (!m_bBuilt)
        return 0;
    REFERENCE_TIME never = MAXLONGLONG;
    if (capture) {
        SwitchFile(m_fileName);
        CheckHResult(m_pBuilder->ControlStream(&PIN_CATEGORY_CAPTURE, nullptr, nullptr, &never, 0, 0),
                     "ControlStream capture", FALSE);
    } else {
        m_fileName = MakeThrowawayName();
        SwitchFile(m_fileName);
        REFERENCE_TIME off = MAXLONGLONG;
        CheckHResult(m_pBuilder->ControlStream(&PIN_CATEGORY_CAPTURE, nullptr, &off, &never, 0, 0),
                     "ControlStream capture", FALSE);
    }
    return 1;
}

void CaptureGraph::StartSceneDetection() {
    m_pScenePicture = new Dib();
    Settings* settings = GetSettings();
    // Created as 24 bit, which gives 160 x 120 x 3 = 57600 bytes, and only then relabelled with
    // the FourCC of the capture stream.
    m_pScenePicture->Create(160, 120, 24);
    m_pScenePicture->GetHeader()->biCompression = StreamFourcc(settings ? settings->GetCaptureOutStream() : 0);
    m_sceneDetect.Start();
}

int CaptureGraph::Run() {
    if (!m_bBuilt)
        return 0;
    ShowVideoWindow(m_hParent != NULL);
    if (m_bCaptureMode && m_bSceneDetection)
        StartSceneDetection();
    if (!m_bRunning) {
        // What an earlier run reported is not this run's.
        ReadEvents();
        // Cleared after the queue is emptied, because ReadEvents sets both when it meets an old
        // abort.
        m_bAborted = FALSE;
        m_hrAbort = S_OK;
        if (CheckHResult(m_pMediaControl->Run(), "Run Capture", FALSE))
            return 1;
        m_bRunning = TRUE;
    }
    if (m_bCaptureMode && m_pDroppedFrames) {
        // Frames counted before this point are taken off later: with 500 counted here and 1700 on
        // a later call, GetFrameCounts reports 1200 captured.
        long notDropped = 0;
        if (SUCCEEDED(m_pDroppedFrames->GetNumNotDropped(&notDropped)))
            m_nFramesBaseline = notDropped;
    }
    return 1;
}

int CaptureGraph::WaitForState(DWORD ms, const char* what) {
    if (!m_pMediaControl)
        return 0;
    OAFilterState state = State_Stopped;
    return !CheckHResult(m_pMediaControl->GetState(static_cast<LONG>(ms), &state), what, FALSE);
}

// Stops the graph instead of pausing it, but leaves the file name, the window and the scene
// detection as they are, so that Resume only has to run it again.
int CaptureGraph::Pause() {
    m_bRunning = FALSE;
    if (!m_pMediaControl)
        return 0;
    CheckHResult(m_pMediaControl->Stop(), "Stop Capture", FALSE);
    WaitForState(2000, "_media_control->GetState");
    return 1;
}

int CaptureGraph::Resume() {
    if (!m_pMediaControl)
        return 0;
    if (!m_bRunning) {
        if (CheckHResult(m_pMediaControl->Run(), "Run", FALSE))
            return 0;
        m_bRunning = TRUE;
    }
    return 1;
}

int CaptureGraph::Stop() {
    // Cleared before SwitchFile is called below, which would otherwise start the graph again.
    m_bRunning = FALSE;
    if (!m_bBuilt)
        return 0;
    CheckHResult(m_pMediaControl->Stop(), "Stop Capture", FALSE);
    WaitForState(2000, "_media_control->GetState");
    // Pointing the sink at another name makes it let go of the captured file. m_fileName keeps the
    // old name.
    SwitchFile(MakeThrowawayName());
    ShowVideoWindow(FALSE);
    if (m_bCaptureMode && m_bSceneDetection) {
        // Scenes still waiting are passed to the album first; once the picture is dropped,
        // HandleEvent returns 0 at once.
        while (HandleEvent()) {
        }
        m_sceneDetect.Stop();
        m_pScenePicture = static_cast<Dib*>(nullptr);
    }
    return 1;
}

// While the graph is not built this only remembers the name; a running graph is restarted on the
// new file.
void CaptureGraph::SetFileName(const CString& name) {
    m_fileName = name;
    SwitchFile(name);
}

void CaptureGraph::SetTapeSync(TapeSync* sync) { m_sceneDetect.SetTapeSync(sync); }

// Either pointer may be null. Without the dropped frames interface both counts are 0.
void CaptureGraph::GetFrameCounts(long* captured, long* dropped) {
    long notDropped = 0, lost = 0;
    if (m_pDroppedFrames) {
        m_pDroppedFrames->GetNumNotDropped(&notDropped);
        m_pDroppedFrames->GetNumDropped(&lost);
        notDropped -= m_nFramesBaseline;
    }
    if (captured)
        *captured = notDropped;
    if (dropped)
        *dropped = lost;
}

// Takes at most one scene a call and returns 1 when it got one, so callers can loop until it
// returns 0. The scene is used up even when there is no tape album to receive it.
int CaptureGraph::HandleEvent() {
    if (!m_pScenePicture)
        return 0;
    int frame = -1;
    if (!m_sceneDetect.GetNewSceneDib(m_pScenePicture.Get(), &frame) || frame < 0)
        return 0;
    if (TapeAlbum* album = GetTapeAlbum())
        album->AddCapturedScene(*m_pScenePicture, frame);
    return 1;
}

void CaptureGraph::ReadEvents() {
    if (!m_pMediaEvent)
        return;
    long code = 0;
    LONG_PTR first = 0, second = 0;
    // The timeout of 0 makes this return at once when the queue is empty, so it can be called from
    // a timer. Each event's parameters have to be freed, including those of events that are
    // ignored.
    while (m_pMediaEvent->GetEvent(&code, &first, &second, 0) == S_OK) {
        // Only the first abort of a run is kept, so m_hrAbort holds the original cause and the log
        // gets one line.
        if (code == EC_ERRORABORT && !m_bAborted) {
            m_bAborted = TRUE;
            m_hrAbort = static_cast<HRESULT>(first);
            LogMessage("CaptureGraph: EC_ERRORABORT %08x writing %s\n", static_cast<unsigned>(m_hrAbort),
                       static_cast<LPCTSTR>(m_fileName));
        }
        m_pMediaEvent->FreeEventParams(code, first, second);
    }
}

int CaptureGraph::HasAborted() {
    ReadEvents();
    return m_bAborted;
}

int CaptureGraph::SetIndeoQuality(int quality) {
    if (m_indeo.IsEmpty() || !m_pBuilder)
        return 0;
    IIndeoEncode* encode = nullptr;
    if (CheckHResult(m_pBuilder->FindInterface(nullptr, m_indeo.Get(), IID_IIndeoEncode,
                                               reinterpret_cast<void**>(&encode)),
                     "Find IID_IIndeoEncode", FALSE) ||
        !encode)
        return 0;
    // The record is filled with the encoder's defaults first, so that only the quality differs
    // from them when it is written back.
    IndeoCompression record{};
    int ok = !CheckHResult(encode->get_EncodeCompressionDefault(&record), "get_EncodeCompressionDefault", FALSE);
    if (ok) {
        record.fields[3] = static_cast<DWORD>(quality);
        ok = !CheckHResult(encode->set_EncodeCompression(&record), "set_EncodeCompression", FALSE);
    }
    encode->Release();
    return ok;
}
