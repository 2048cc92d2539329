// The wrappers of the program's own filters: each creates its filter with new, attaches it to the
// graph under its name, asks it for the filter's own interface and turns the player's generic
// requests (LoadClips, SetVolumeList, InitialSeek, Release) into that interface's calls.
#pragma once
#include <afx.h>
#include <windows.h>

#include <string>

#include "control.h"
#include "media/EFilter.h"
#include "model/RefPtr.h"

struct IBaseFilter;
struct IDibSource;
struct IKeyer;
struct IMixer;
struct IMultiplexor;
struct ISequencer;
struct IVolume;

class ESequencer : public EFilter {
public:
    ESequencer();
    ESequencer(const ESequencer& other);
    ESequencer& operator=(const ESequencer& other);
    ~ESequencer() override;

    // A sequencer for the clips of one file on one track; roll 0 the A roll, 1 the B roll,
    // negative any. 1 when made.
    int Create(EGraphBuilder& graph, int roll, int track, const char* fileName);
    const char* FilterName() override { return "Sequencer"; }
    void Release() override;
    // The track's clips from the wrapper's file, as a new list; for audio also the track's
    // envelope. Tape output plays no video of its own, voice-over no audio.
    void LoadClips(ClipList* movie) override;
    void InitialSeek() override;
    // Also keeps the type's description and whether it is video or audio.
    void SetSuggestedMediaType(const AM_MEDIA_TYPE* type);

    ISequencer* GetInterface() const { return m_pSequencer; }
    BOOL IsVideo() const { return m_bIsVideo; }
    BOOL IsAudio() const { return m_bIsAudio; }
    const std::string& GetDescription() const { return m_description; }

private:
    RefPtr<ISequencer> m_pSequencer;
    int m_nRoll = 0;
    int m_nTrack = -1;
    CString m_fileName;
    std::string m_description;
    BOOL m_bIsVideo = FALSE;
    BOOL m_bIsAudio = FALSE;
};

class EVolume : public EFilter {
public:
    EVolume();
    // Does the work of Create.
    EVolume(EGraphBuilder& graph, IBasicAudio* audio, EFilter* searchStart, int track);
    EVolume(const EVolume& other);
    EVolume& operator=(const EVolume& other);
    ~EVolume() override;

    // The volume filter of a track over the given audio control, or the first filter from
    // searchStart downstream that has one; 0 when there is none (the filter made stays
    // attached until Release).
    int Create(EGraphBuilder& graph, IBasicAudio* audio, EFilter* searchStart, int track);
    const char* FilterName() override { return "Volume"; }
    void Release() override;
    void LoadClips(ClipList* movie) override;
    // Only the wrapper's own track is handed on.
    void SetVolumeList(VolumeList* list, int track) override;

    void SetTapeOutput(BOOL on) { m_bTapeOutput = on; }
    IVolume* GetInterface() const { return m_pVolume; }
    int GetTrack() const { return m_nTrack; }

private:
    RefPtr<IVolume> m_pVolume;
    int m_nTrack = -1;
    BOOL m_bTapeOutput = FALSE;
};

class EDibSource : public EFilter {
public:
    EDibSource();
    EDibSource(const EDibSource& other);
    EDibSource& operator=(const EDibSource& other);
    ~EDibSource() override;

    // A still-picture source of the given size for a track and roll; 1 when its size was set.
    int Create(EGraphBuilder& graph, int track, int roll, int width, int height, int bits);
    const char* FilterName() override { return "DibSource"; }
    void Release() override;
    // The track's graphic clips that have a picture of the source's size; none in tape output.
    void LoadClips(ClipList* movie) override;
    void SetSampleDuration(LONGLONG duration);

    IDibSource* GetInterface() const { return m_pDibSource; }

private:
    RefPtr<IDibSource> m_pDibSource;
    int m_nTrack = -1;
    int m_nRoll = 0;
    int m_nWidth = 160;
    int m_nHeight = 120;
    int m_nBits = 24;
};

// The base of the merging filters' wrappers: their shared interface.
class EMixer : public EFilter {
public:
    EMixer();
    EMixer(const EMixer& other);
    EMixer& operator=(const EMixer& other);
    ~EMixer() override;

    // Attaches and asks for the merging interface (raised when missing).
    int Attach(IBaseFilter* filter, EGraphBuilder& graph) override;
    void Release() override;
    void SetSuggestedMediaType(const AM_MEDIA_TYPE* type);
    IMixer* GetMixer() const { return m_pMixer; }

protected:
    RefPtr<IMixer> m_pMixer;
};

class EMultiplexor : public EMixer {
public:
    EMultiplexor();
    // Does the work of Create.
    explicit EMultiplexor(EGraphBuilder& graph);
    EMultiplexor(const EMultiplexor& other);
    EMultiplexor& operator=(const EMultiplexor& other);
    ~EMultiplexor() override;

    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Multiplexor"; }
    void Release() override;
    // One more input; the wrapper adds them in the order of their indexes (stills first).
    void AddPin();
    IMultiplexor* GetInterface() const { return m_pMultiplexor; }

private:
    RefPtr<IMultiplexor> m_pMultiplexor;
};

// The mixer of the two rolls of one video track: it runs the track's transitions.
class EVideoMixer : public EMixer {
public:
    EVideoMixer();
    EVideoMixer(const EVideoMixer& other);
    EVideoMixer& operator=(const EVideoMixer& other);
    ~EVideoMixer() override;

    // A mixer for the track's transitions at the given picture size; 1 when made.
    int Create(EGraphBuilder& graph, int track, int width, int height, int bits);
    const char* FilterName() override { return "VideoMixer"; }
    void Release() override;
    // Copies of the track's transition clips only.
    void LoadClips(ClipList* movie) override;

    IBaseFilter* GetInterface() const { return m_pVideoMixer; }
    int GetTrack() const { return m_nTrack; }

private:
    RefPtr<IBaseFilter> m_pVideoMixer;
    int m_nTrack = -1;
    int m_nWidth = 160;
    int m_nHeight = 120;
    int m_nBits = 24;
};

// Lays the graphic track over the main video.
class EKeyer : public EMixer {
public:
    EKeyer();
    explicit EKeyer(EGraphBuilder& graph);
    EKeyer(const EKeyer& other);
    EKeyer& operator=(const EKeyer& other);
    ~EKeyer() override;

    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Keyer"; }
    void Release() override;
    // Copies of the graphic track's clips that are not transitions.
    void LoadClips(ClipList* movie) override;

    IKeyer* GetInterface() const { return m_pKeyer; }

private:
    RefPtr<IKeyer> m_pKeyer;
};

// Wrappers of the platform's filters the capture graph names in the graph.
class EColorSpaceConverter : public EFilter {
public:
    const char* FilterName() override { return "Color space converter"; }
};

class EVideoRenderer : public EFilter {
public:
    const char* FilterName() override { return "Video renderer"; }
};

class EAviDecompressor : public EFilter {
public:
    const char* FilterName() override { return "AVI Decompressor"; }
};

// The optional video codec of the capture graph, made only when the "Use Indeo" setting is on.
class EIndeoCodec : public EFilter {
public:
    EIndeoCodec() = default;
    explicit EIndeoCodec(const char* name) : m_name(name ? name : "") {}
    // 0 when the setting is off or the codec cannot be made (traced).
    int Create(EGraphBuilder& graph);
    // The given name (null without one: the graph makes one up).
    const char* FilterName() override { return m_name.empty() ? nullptr : m_name.c_str(); }

private:
    std::string m_name;
};

// The box's capture device as a filter. It is bound once and kept; one program-wide wrapper is
// shared by every capture graph (see VideoCapturerHolder).
class EVelmoraVideoCapturer : public EFilter {
public:
    // Binds the device when needed and adds it to the graph; 0 when it cannot be bound.
    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Kavlo 400 video capturer"; }
    // Finds the capture driver's device by its name from the settings and binds it, after closing
    // the box so that the driver can open the port. 1 when a filter is held. The two warnings of
    // a failure are shown once a run between them.
    int Bind();
};

// Keeps the shared video-capture wrapper while a capture graph exists: the first holder makes it,
// any holder's end deletes it (holders do not count).
class VideoCapturerHolder {
public:
    VideoCapturerHolder();
    ~VideoCapturerHolder();
    VideoCapturerHolder(const VideoCapturerHolder&) = delete;
    VideoCapturerHolder& operator=(const VideoCapturerHolder&) = delete;
    // The shared wrapper (null once deleted elsewhere).
    EVelmoraVideoCapturer* Get() const;
};

// The shared video-capture wrapper, null when there is none.
EVelmoraVideoCapturer* GetVideoCapturer();
// Starts a new run for the once-a-run capture warning (tests run many in one process).
void ForgetCaptureWarning();
// Deletes the shared wrapper and with it the bound device (the hardware set-up calls this when
// the device changes).
void ReleaseVideoCapturer();
// Makes the shared wrapper when there is none and binds the device; 1 when bound.
int BindVideoCapturer();
