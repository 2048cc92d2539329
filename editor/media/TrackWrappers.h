// Wrappers of the filters the player places around a track's sources: the audio mixer that sums
// the tracks' sound, the scaler put behind a source whose picture size differs from the graph's,
// and the FIFO in front of a renderer.
#pragma once
#include "media/FilterWrappers.h"

struct IAudioMixer;
struct IAudioSource;
struct ICd;

// The program's audio source playing a whole track's clips itself (for one roll, or both when the
// roll is negative).
class EAudioSource : public EFilter {
public:
    EAudioSource();
    EAudioSource(const EAudioSource& other);
    EAudioSource& operator=(const EAudioSource& other);
    ~EAudioSource() override;
    // 0 without a media type or when the source refuses it.
    int Create(EGraphBuilder& graph, int track, int roll, const AM_MEDIA_TYPE* type);
    const char* FilterName() override { return "AudioSource"; }
    void Release() override;
    // The track's sound clips whose media opens with a PCM format, with the track's envelope; the
    // source on the first input of what follows plays to the end of the movie.
    void LoadClips(ClipList* movie) override;
    void SetVolumeList(VolumeList* list, int track) override;
    IAudioSource* GetInterface() const { return m_pAudioSource; }
    int GetTrack() const { return m_nTrack; }

private:
    RefPtr<IAudioSource> m_pAudioSource;
    int m_nTrack = -1;
    int m_nRoll = 0;
    std::string m_typeName;
};

class EAudioMixer : public EMixer {
public:
    EAudioMixer();
    // Does the work of Create; a failed interface query is raised.
    explicit EAudioMixer(EGraphBuilder& graph);
    EAudioMixer(const EAudioMixer& other);
    EAudioMixer& operator=(const EAudioMixer& other);
    ~EAudioMixer() override;
    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "AudioMixer"; }
    void Release() override;
    // One more input (raised on failure).
    void AddPin();
    // The transition clips of the video track, as a new list.
    void LoadClips(ClipList* movie) override;
    IAudioMixer* GetInterface() const { return m_pAudioMixer; }

private:
    RefPtr<IAudioMixer> m_pAudioMixer;
};

// The CD source filter, which plays the movie's CD-audio clips from the drive.
class ECd : public EFilter {
public:
    ECd();
    // Does the work of Create; a failed interface query is raised.
    explicit ECd(EGraphBuilder& graph);
    ECd(const ECd& other);
    ECd& operator=(const ECd& other);
    ~ECd() override;
    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Cd"; }
    void Release() override;
    // The CD-audio clips of the music track that have no rendered file of their own. Without a
    // disc in the drive the filter keeps the list it has.
    void LoadClips(ClipList* movie) override;
    ICd* GetInterface() const { return m_pCd; }

private:
    RefPtr<ICd> m_pCd;
};

class EScaler : public EFilter {
public:
    EScaler() = default;
    // Does the work of Create.
    explicit EScaler(EGraphBuilder& graph) { Create(graph); }
    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Scaler"; }
};

class EFifo : public EFilter {
public:
    EFifo() = default;
    // Does the work of Create.
    explicit EFifo(EGraphBuilder& graph) { Create(graph); }
    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Fifo"; }
};
