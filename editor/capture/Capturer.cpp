/*
 * Drives one capture graph through preview, capture and tape sampling. The graph is built on
 * demand by EnsureGraph from the file name, sound device, quality and window held here, so a
 * changed sound device takes effect only with the next graph. Capture with counter data ties the
 * graph to the current tape's TapeSync, which must be sized and attached before the graph runs and
 * detached after it stops. The expected disk rate is measured from the shrinking free space or
 * estimated from the settings. The first engine with scene detection registers itself as the
 * shared one.
 */
#include "capture/Capturer.h"

#include <algorithm>

#include "audio/AudioMixer.h"
#include "capture/CaptureGraph.h"
#include "capture/Diskometer.h"
#include "capture/DeviceEnumerator.h"
#include "capture/HardwareManager.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "media/Player.h"
#include "model/AssetManager.h"
#include "model/MadeMovieLog.h"
#include "output/TapeSync.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/StringUtil.h"
#include "shell/Settings.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorFrame.h"
#include "shell/ZandorView.h"
#include "uuids.h"

namespace {

Capturer* g_pCapturer = NULL;

// Room for counter data: about two hours of samples.
constexpr int kCounterSamples = 108000;

}  // namespace

Capturer::Capturer(BOOL sceneDetection)
    : m_fileName(LoadResString(50841)), m_bSceneDetection(sceneDetection) {
    Settings* settings = GetSettings();
    m_nQuality = settings ? settings->GetCaptureQuality() : 85;
    // Engines without scene detection never register, so tape synchronisation cannot displace the
    // camcorder's engine.
    if (m_bSceneDetection && !g_pCapturer)
        g_pCapturer = this;
}

Capturer::~Capturer() {
    if (g_pCapturer == this)
        g_pCapturer = NULL;
    DeleteGraph();
}

Capturer* Capturer::GetExisting() { return g_pCapturer; }

void Capturer::Init(CWnd* parent, const RECT* rect) {
    m_hParent = parent ? parent->GetSafeHwnd() : NULL;
    if (rect)
        m_previewRect = *rect;
    // A graph that already exists is moved to the new window at once; otherwise the stored values
    // wait for EnsureGraph. A null rect keeps the earlier rectangle.
    if (m_pGraph)
        m_pGraph->SetVideoWindow(CWnd::FromHandle(m_hParent), &m_previewRect);
}

void Capturer::ListDevices() {
    CString text;
    auto list = [&text](REFCLSID category, const char* format) {
        DeviceEnumerator devices(category);
        // Select counts from 0 and ends the list by failing; the text numbers devices from 1.
        for (int i = 0; devices.Select(i); i++) {
            CString line;
            line.Format(format, i + 1, static_cast<LPCTSTR>(devices.GetFriendlyName()));
            text += line;
        }
    };
    list(CLSID_VideoInputDeviceCategory, "Video Capture %d: %s\n");
    list(CLSID_AudioInputDeviceCategory, "Audio Capture %d: %s\n");
    ShowMessageBox(text, CString(), MB_OK);
}

void Capturer::SetFileName(const CString& name) {
    m_fileName = name;
    if (m_pGraph)
        m_pGraph->SetFileName(name);
}

BOOL Capturer::IsPreviewing() const { return m_pGraph && !m_pGraph->IsCaptureMode() && m_pGraph->IsRunning(); }

BOOL Capturer::IsCapturing() const { return m_pGraph && m_pGraph->IsCaptureMode() && m_pGraph->IsRunning(); }

CaptureGraph* Capturer::EnsureGraph() {
    if (!m_pGraph) {
        CWnd* parent = NULL;
        const RECT* rect = &m_previewRect;
        if (Player* player = GetPlayer())
            parent = player;  // the video window lies over the player
        if (ScreenLayout* layout = GetScreenLayout())
            rect = layout->GetVideoPreviewRect();
        // Runs while m_pGraph is still null, so it just stores the window and rectangle that the
        // constructor below reads.
        Init(parent, rect);
        m_pGraph = new CaptureGraph(m_fileName, m_nAudioDevice, CWnd::FromHandle(m_hParent), &m_previewRect,
                                    m_nQuality, m_bSceneDetection);
    }
    return m_pGraph;
}

// TRUE means the start was asked for; IsPreviewing tells whether the graph really runs. A graph
// left in capture mode is switched over, not rebuilt.
BOOL Capturer::StartPreview() {
    if (IsPreviewing())
        return TRUE;
    PrepareCapture();
    CaptureGraph* graph = EnsureGraph();
    graph->SetCaptureMode(FALSE);
    graph->Run();
    return TRUE;
}

BOOL Capturer::Stop() {
    if (!m_pGraph)
        return FALSE;
    m_pGraph->Stop();
    return TRUE;
}

BOOL Capturer::PauseGraph() { return m_pGraph ? m_pGraph->Pause() : FALSE; }

BOOL Capturer::ResumeGraph() { return m_pGraph ? m_pGraph->Resume() : FALSE; }

BOOL Capturer::StartCaptureWithCounterData() {
    // The frame stays unminimizable during the capture; the early return below and
    // StopCaptureWithCounterData allow it again.
    EnableFrameMinimize(0);
    TapeAlbum* album = GetTapeAlbum();
    if (album)
        album->SetTape(m_fileName);
    PrepareCapture();
    SourceTape* tape = album ? album->GetCurrentTape() : NULL;
    TapeSync* sync = tape ? tape->CreateTapeSync() : NULL;
    if (!sync) {
        EnableFrameMinimize(1);
        return FALSE;
    }
    // Zero makes GetDiskRate take a new starting point, so free space seen before this capture
    // does not distort its rate.
    m_dwLastSampleTime = 0;
    // The room is made here, before the streaming thread writes into it.
    sync->SetSampleCount(kCounterSamples);
    CaptureGraph* graph = EnsureGraph();
    graph->SetTapeSync(sync);
    graph->SetCaptureMode(TRUE);
    graph->Run();
    sync->BeginCounterData();
    return graph->IsRunning();
}

BOOL Capturer::StopCaptureWithCounterData() {
    if (!m_pGraph)
        return FALSE;
    // Stopped before the sync is detached, since the streaming thread writes samples into it while
    // the graph runs.
    m_pGraph->Stop();
    m_pGraph->SetTapeSync(NULL);
    TapeAlbum* album = GetTapeAlbum();
    SourceTape* tape = album ? album->GetCurrentTape() : NULL;
    if (TapeSync* sync = tape ? tape->GetTapeSync() : NULL)
        sync->EndCounterData();
    {
        MadeMovieLog log;
        // Records the folder of the captured file in the log from which the delete dialog lists
        // its files.
        log.AddFolder(PathToFolder(m_fileName));
        log.Save();
    }
    EnableFrameMinimize(1);
    return TRUE;
}

BOOL Capturer::DrainEvents() {
    BOOL moved = FALSE;
    while (m_pGraph && m_pGraph->HandleEvent())
        moved = TRUE;
    return moved;
}

void Capturer::GetDroppedFrames(long* captured, long* dropped) const {
    long c = 0, d = 0;
    if (m_pGraph)
        m_pGraph->GetFrameCounts(&c, &d);
    if (captured)
        *captured = c;
    if (dropped)
        *dropped = d;
}

// Does nothing when the graph is idle. What comes back is a preview, even if a capture was
// running.
void Capturer::Restart() {
    if (!IsPreviewing() && !IsCapturing())
        return;
    DeleteGraph();
    StartPreview();
}

void Capturer::DeleteGraph() {
    CaptureGraph* graph = m_pGraph;
    // Cleared before the delete, so a call that comes in while the graph is torn down, such as
    // GetDroppedFrames, finds no graph.
    m_pGraph = NULL;
    delete graph;
}

void Capturer::ReleaseGraph() {
    DeleteGraph();
    if (GetMixerSetupDone())
        if (HardwareManager* hardware = GetHardwareManager())
            hardware->GetKestor();
}

BOOL Capturer::SetQuality(int quality) {
    // The rate measured so far belongs to the old quality, so measuring starts anew.
    m_dwLastSampleTime = 0;
    if (quality < 1 || quality > 100)
        return FALSE;
    m_nQuality = quality;
    if (m_pGraph)
        m_pGraph->SetIndeoQuality(quality);
    if (Settings* settings = GetSettings())
        settings->SetCaptureQuality(quality);
    return TRUE;
}

namespace {

// KB per second of the encoder at a quality, between the measured points.
int RateOfQuality(int quality) {
    // The points lie 10 apart, hence the division by 10 below. Quality 60 falls between 55 and 65:
    // 29 + 5 * (39 - 29) / 10 = 34.
    static const int points[] = {45, 55, 65, 75, 85};
    static const int rates[] = {24, 29, 39, 51, 80};
    if (quality < 45 || quality > 85)
        return 90;
    for (int i = 0; i < 4; i++)
        if (quality <= points[i + 1])
            return rates[i] + (quality - points[i]) * (rates[i + 1] - rates[i]) / 10;
    return rates[4];
}

}  // namespace

int Capturer::GetDiskRate() {
    Settings* settings = GetSettings();
    if (!settings)
        return m_nDiskRate;
    const BOOL pal = settings->GetVideoStandard() == 1;
    int rate = 0;
    if (settings->GetUseIndeo()) {
        BeginDiskSpace();
        // The 10000 held back cancels out in the rate, as both free space values carry it.
        const long free = static_cast<long>(GetCaptureDiskFree()) - 10000;
        const DWORD now = timeGetTime();
        // Zero stands for no starting point yet. The first call just takes one; later calls
        // measure once more than 60 seconds have passed and answer the previous rate until then.
        // Space shrinking by 3100 in 61 seconds gives 50. The unsigned time difference stays right
        // when timeGetTime wraps.
        if (m_dwLastSampleTime == 0) {
            m_dwLastSampleTime = now;
            m_nLastFreeSpace = free;
            m_nDiskRate = 0;
        } else if (now - m_dwLastSampleTime > 60000) {
            m_nDiskRate = static_cast<int>((m_nLastFreeSpace - free) / ((now - m_dwLastSampleTime) * 0.001));
            m_nLastFreeSpace = free;
            m_dwLastSampleTime = now;
        }
        EndDiskSpace();
        rate = m_nDiskRate;
        // Covers the time before the first measurement, and free space that stayed equal or grew
        // because files were deleted.
        if (rate <= 0) {
            rate = RateOfQuality(settings->GetCaptureQuality());
            if (pal)
                rate = rate * 25 / 30;
        }
    } else {
        const int frameBytes = settings->GetCaptureOutStream() == 4 ? 6300 : 12600;
        rate = frameBytes * (pal ? 25 : 30) / 2048;
    }
    if (settings->GetUseHalfFrameRate() || settings->GetForceHalfFrameRateCapture())
        rate /= 2;
    // Sound in bytes per second, brought to KB: 16 bits, 2 channels and a rate of 22050 give 2 * 2
    // * 22050 / 1024 = 86.
    rate += settings->GetCaptureAudioBits() / 8 * settings->GetCaptureAudioChannels() *
            settings->GetCaptureAudioRate() / 1024;
    return rate;
}

// StartSampling and StopSampling each work this name out anew, so they mean the same file only
// while the asset folder stays unchanged.
CString Capturer::GetSeekFileName() {
    AssetManager* assets = AssetManager::Get();
    CString folder = assets ? assets->GetFolder() : CString();
    AddBackslash(folder);
    return folder + "SSeek.avi";
}

BOOL Capturer::StartSampling(TapeSync* sync, int run) {
    // An existing graph would keep its sound and file, so a new one has to be built.
    DeleteGraph();
    const int audio = m_nAudioDevice;
    // Below 0 builds the graph without sound; the chosen device is put back as soon as the graph
    // exists.
    m_nAudioDevice = -1;
    const CString seekFile = GetSeekFileName();
    ::DeleteFile(seekFile);
    m_fileName = seekFile;
    CaptureGraph* graph = EnsureGraph();
    m_nAudioDevice = audio;
    graph->SetTapeSync(sync);
    graph->SetCaptureMode(TRUE);
    // Built and ready but not running: RunSampling starts it later.
    if (!run)
        return TRUE;
    graph->Run();
    return graph->IsRunning();
}

BOOL Capturer::StopSampling() {
    if (!m_pGraph)
        return FALSE;
    const BOOL stopped = m_pGraph->Stop();
    m_pGraph->SetTapeSync(NULL);
    ::DeleteFile(GetSeekFileName());
    ReleaseGraph();
    return stopped;
}

// Expects StartSampling with run 0 before it; otherwise EnsureGraph builds a graph with no tape
// sync attached.
BOOL Capturer::RunSampling() {
    CaptureGraph* graph = EnsureGraph();
    graph->Run();
    return graph->IsRunning();
}

void Capturer::PrepareCapture() {
    AudioMixer mixer;
    mixer.Open();
    Settings* settings = GetSettings();
    mixer.SetRecordLevel(settings ? settings->GetCaptureAudioVolume() : 75);
    int volume = 0;
    // A low main volume is raised, so 10 becomes 15; 0 to 2 and anything from 15 up stay as they
    // are.
    if (mixer.GetMainVolume(&volume) && volume >= 3 && volume <= 14)
        mixer.SetMainVolume(15);
    mixer.Close();
}

void Capturer::ApplyOptions() {
    // Asked before the graph is deleted, because without a graph the answer is FALSE.
    const BOOL previewing = IsPreviewing();
    DeleteGraph();
    if (previewing)
        StartPreview();
    m_dwLastSampleTime = 0;
    if (Diskometer* meter = Diskometer::GetExisting())
        meter->RedrawAll(NULL);
    AudioMixer mixer;
    mixer.Open();
    Settings* settings = GetSettings();
    mixer.SetRecordLevel(settings ? settings->GetCaptureAudioVolume() : 75);
    mixer.Close();
}

void Capturer::StoreCounterData(Timecode start, Timecode end, DWORD time) {
    TapeAlbum* album = GetTapeAlbum();
    SourceTape* tape = album ? album->GetCurrentTape() : NULL;
    TapeSync* sync = tape ? tape->GetTapeSync() : NULL;
    if (!sync)
        return;
    // The end was read later than the last sample was taken, so it is moved back by the frames
    // that passed in between.
    end -= Timecode::MillisecondsToFrames(static_cast<int>(time - sync->GetLastSampleTime()));
    sync->SetCounterData(start, end);
}

// Making the window builds the camcorder, whose engine registers itself; that is why the global is
// read again afterwards. GetExisting asks without this side effect.
Capturer* GetCapturer() {
    if (!g_pCapturer)
        if (ZandorView* view = ZandorView::Get())
            view->GetCaptureWnd(TRUE);
    return g_pCapturer;
}
