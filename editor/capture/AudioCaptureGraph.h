// The audio-only capture graph: the sound card's audio input recorded into an AVI file of one
// audio stream, built on the capture graph builder. Created with a file and a wave format, it
// previews (runs with the capture stream off, so that levels can be watched), records for a time
// or until stopped, and stops. The voice-over recorder's engine derives from it.
#pragma once
#include <windows.h>

#include <afx.h>

#include "media/EFilter.h"
#include "mmsystem.h"
#include "control.h"
#include "strmif.h"

class AudioCaptureGraph {
public:
    AudioCaptureGraph() = default;
    virtual ~AudioCaptureGraph();
    AudioCaptureGraph(const AudioCaptureGraph&) = delete;
    AudioCaptureGraph& operator=(const AudioCaptureGraph&) = delete;

    // 1 when the first named audio input device was bound and the graph built for the format. A
    // device that refuses the format fails it; no other format is tried.
    BOOL Create(const CString& fileName, const WAVEFORMATEX* format);
    // Records from now until the stream time stopTime (100-ns units; 0: until stopped). 0 when not
    // created.
    BOOL StartCapture(LONGLONG stopTime);
    // Runs (on) or stops (off) the graph; off answers 0 before Create.
    BOOL Preview(BOOL on);
    // Ends the capture stream at the stream time stopTime and waits, a few seconds of real time at
    // most, for that end to reach the file; the graph keeps running. 0 when it did not get there.
    BOOL EndCaptureAt(LONGLONG stopTime);
    // Stops the graph and waits for it; 0 when not built.
    BOOL StopCapture();
    // Stops a built graph and lets go of everything; Create may run again.
    void Release();

    BOOL IsCreated() const { return m_bCreated; }
    BOOL IsReady() const { return m_bReady; }
    BOOL IsRunning() const { return m_bRunning; }
    EGraphBuilder& GetGraph() { return m_graph; }
    EFilter& GetAudioFilter() { return m_audioFilter; }

protected:
    // Binds the first device of the audio input category with a friendly name.
    BOOL FindAudioDevice();
    // Gives the device the format and builds the graph into the file.
    BOOL SetFormat(const WAVEFORMATEX* format);
    // Stops the graph and waits up to a second for it to come to rest.
    BOOL StopGraph();

    ICaptureGraphBuilder* m_pBuilder = nullptr;
    EFilter m_audioFilter;
    EFilter m_multiplexer;
    IAMStreamConfig* m_pStreamConfig = nullptr;
    IMediaControl* m_pMediaControl = nullptr;
    IFileSinkFilter* m_pFileSink = nullptr;
    BOOL m_bCreated = FALSE;
    EGraphBuilder m_graph;
    BOOL m_bReady = FALSE;
    BOOL m_bRunning = FALSE;
    CString m_fileName;
};
