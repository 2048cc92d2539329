// The capture engine: owns at most one capture graph and gives the camcorder panel, the disk
// meter, the options and tape synchronisation one interface for preview, capture with counter
// data, sampling for tape synchronisation, frame counts, quality and the expected disk rate.
// After a graph is deleted it has the editor take the box's port back.
#pragma once
#include <afxwin.h>

#include "model/Timecode.h"

class CaptureGraph;
class TapeSync;

class Capturer {
public:
    // The camcorder's engine detects scenes and is the one GetExisting answers; tape
    // synchronisation makes engines of its own without detection.
    explicit Capturer(BOOL sceneDetection = TRUE);
    virtual ~Capturer();
    Capturer(const Capturer&) = delete;
    Capturer& operator=(const Capturer&) = delete;

    virtual void Init(CWnd* parent, const RECT* rect);
    virtual void ListDevices();
    virtual void SetOption(int n) { m_nOption = n; }
    virtual int GetOption() const { return m_nOption; }
    virtual void SetAudioDevice(int n) { m_nAudioDevice = n; }
    virtual int GetAudioDevice() const { return m_nAudioDevice; }
    virtual void SetFileName(const CString& name);
    virtual CString GetFileName() const { return m_fileName; }
    virtual BOOL IsPreviewing() const;
    virtual BOOL IsCapturing() const;
    virtual BOOL StartPreview();
    virtual BOOL Stop();
    virtual BOOL PauseGraph();
    virtual BOOL ResumeGraph();
    virtual BOOL StartCaptureWithCounterData();
    virtual BOOL StopCaptureWithCounterData();
    // Moves every pending new scene to the tape album; 1 when any moved.
    virtual BOOL DrainEvents();
    // Frames captured and dropped by the running graph; 0 and 0 without one. Called from the
    // scene detector's streaming thread too, so it never builds a graph.
    virtual void GetDroppedFrames(long* captured, long* dropped) const;
    virtual void Restart();
    virtual void OnShow() {}
    virtual void DeleteGraph();
    virtual BOOL SetQuality(int quality);
    // KB per second the capture will write.
    virtual int GetDiskRate();
    // Sampling for tape synchronisation: a graph of its own, without sound, feeding the tape
    // sync's detector into the seek file; run at once or later; stopped and deleted again.
    virtual BOOL StartSampling(TapeSync* sync, int run);
    virtual BOOL StopSampling();
    virtual BOOL RunSampling();
    virtual BOOL HasGraph() const { return m_pGraph != NULL; }

    // The graph, built when missing.
    CaptureGraph* EnsureGraph();
    // Deletes the graph and makes sure the hardware manager's box object exists again.
    void ReleaseGraph();
    void PrepareCapture();
    // After the options changed capture settings: a running preview restarts with them.
    virtual void ApplyOptions();
    void StoreCounterData(Timecode start, Timecode end, DWORD time);
    static CString GetSeekFileName();
    CaptureGraph* GetGraph() const { return m_pGraph; }

    // The camcorder's engine, null without one; asking never makes a window.
    static Capturer* GetExisting();

private:
    HWND m_hParent = NULL;
    RECT m_previewRect{};
    int m_nOption = 0;
    int m_nAudioDevice = 0;
    CString m_fileName;
    int m_nQuality;
    long m_nLastFreeSpace = 0;
    DWORD m_dwLastSampleTime = 0;
    int m_nDiskRate = 90;
    CaptureGraph* m_pGraph = NULL;
    BOOL m_bSceneDetection;
};

// The camcorder's capturer; asking for it makes the capture window when the main view has none
// yet. Null when there is no camcorder.
Capturer* GetCapturer();
