// Wrappers of the filters the player places around a track's sources: the audio mixer that sums
// the tracks' sound, the scaler put behind a source whose picture size differs from the graph's,
// and the FIFO in front of a renderer.
#pragma once
#include "media/FilterWrappers.h"

struct IAudioMixer;

class EAudioMixer : public EMixer {
public:
    EAudioMixer() = default;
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
    IAudioMixer* GetInterface() const { return m_pAudioMixer; }

private:
    IAudioMixer* m_pAudioMixer = nullptr;
};

class EScaler : public EFilter {
public:
    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Scaler"; }
};

class EFifo : public EFilter {
public:
    int Create(EGraphBuilder& graph);
    const char* FilterName() override { return "Fifo"; }
};
