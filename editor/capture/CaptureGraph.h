// The media graph that turns the box's video stream into an AVI file of a source tape: the box's
// capture device, an optional audio capture device, an optional encoder, the scene detection
// filter, the AVI multiplexer with its file writer, and a preview chain into a video window. The
// capture engine switches it between preview (capture stream off, the writer on a throwaway
// file) and capture (capture stream on, the real file).
#pragma once
#include <afxwin.h>

#include <memory>

#include "media/ESceneDetect.h"
#include "media/FilterWrappers.h"

struct ICaptureGraphBuilder;
struct IAMDroppedFrames;
struct IAMVideoCompression;
struct IAMStreamConfig;
struct IAMVfwCaptureDialogs;
struct IVideoWindow;
struct IMediaControl;
struct IMediaEvent;
struct IFileSinkFilter;
struct IConfigAviMux;
#include "model/Dib.h"
class TapeSync;

class CaptureGraph {
public:
    // audioDevice below 0: no audio. The result may be incomplete: IsBuilt tells.
    CaptureGraph(const CString& fileName, int audioDevice, CWnd* parent, const RECT* previewRect, int quality,
                 BOOL sceneDetection);
    ~CaptureGraph();
    CaptureGraph(const CaptureGraph&) = delete;
    CaptureGraph& operator=(const CaptureGraph&) = delete;

    int SetVideoWindow(CWnd* parent, const RECT* rect);
    // 0 when the graph is not built.
    int SetCaptureMode(BOOL capture);
    int Run();
    int Pause();
    int Resume();
    int Stop();
    void SetFileName(const CString& name);
    void SetTapeSync(TapeSync* sync);
    // Frames captured since the capture started, and frames dropped; 0 and 0 without counts.
    void GetFrameCounts(long* captured, long* dropped);
    // Moves one new scene's picture to the tape album; 1 when it did.
    int HandleEvent();
    // Reads what the graph reported since the last look: 1 when the graph aborted since it was
    // last run (the file writer could not write on: its drive is full). The capture then writes
    // nothing more and is to be stopped.
    int HasAborted();
    // The result the abort carried; S_OK without one.
    HRESULT GetAbortResult() const { return m_hrAbort; }
    int SetIndeoQuality(int quality);

    BOOL IsBuilt() const { return m_bBuilt; }
    BOOL IsRunning() const { return m_bRunning; }
    BOOL IsCaptureMode() const { return m_bCaptureMode; }
    CString GetFileName() const { return m_fileName; }
    BOOL HasAudio() const { return !m_audioFilter.IsEmpty(); }
    BOOL HasEncoder() const { return !m_indeo.IsEmpty(); }
    EGraphBuilder& GetGraph() { return m_graph; }
    // The settings' sound format asked of an audio capture pin; its old format back when refused.
    static void SetAudioFormat(IAMStreamConfig* config);

private:
    int Build(int audioDevice, int quality);
    int SetOutputFile();
    int BindAudioDevice(int audioDevice);
    int FindInterfaces();
    int BuildGraph(int quality);
    void BuildPreviewChain();
    int AddSceneDetection();
    void SwitchFile(const CString& name);
    CString MakeThrowawayName() const;
    void StartSceneDetection();
    void ShowVideoWindow(BOOL show);
    int WaitForState(DWORD ms, const char* what);
    void ReadEvents();

    // Keeps the shared video-capture wrapper for the life of the graph; released last.
    VideoCapturerHolder m_holder;
    ICaptureGraphBuilder* m_pBuilder = nullptr;
    EFilter m_audioFilter;
    EIndeoCodec m_indeo;
    EAviDecompressor m_decompressor;
    EVideoRenderer m_renderer;
    EColorSpaceConverter m_converter;
    EFilter m_mux;
    IAMDroppedFrames* m_pDroppedFrames = nullptr;
    IAMVideoCompression* m_pVideoCompression = nullptr;
    IAMStreamConfig* m_pVideoConfig = nullptr;
    IAMVfwCaptureDialogs* m_pDialogs = nullptr;
    IAMStreamConfig* m_pAudioConfig = nullptr;
    IVideoWindow* m_pVideoWindow = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IMediaEvent* m_pMediaEvent = nullptr;
    IFileSinkFilter* m_pFileSink = nullptr;
    IConfigAviMux* m_pConfigAviMux = nullptr;
    ESceneDetect m_sceneDetect;
    BOOL m_bBuilt = FALSE;
    EGraphBuilder m_graph;
    BOOL m_bRunning = FALSE;
    HWND m_hParent = NULL;
    RECT m_previewRect{};
    CString m_fileName;
    RefPtr<Dib> m_pScenePicture;  // shared: freed by its last reference
    BOOL m_bCaptureMode = FALSE;
    long m_nFramesBaseline = 0;
    BOOL m_bSceneDetection;
    BOOL m_bAborted = FALSE;
    HRESULT m_hrAbort = S_OK;
};
