// Turns the media files of one track and roll into one output: per file a source filter followed
// by a sequencer that plays only that file's clips, joined by a multiplexor when there are
// several. A source whose video cannot feed its sequencer directly gets a scaler between them.
#pragma once
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "media/FilterWrappers.h"
#include "media/TrackWrappers.h"

class CMediaType;

class ECutManager : public EFilter {
public:
    ECutManager() = default;
    ECutManager(const ECutManager&) = delete;
    // Not supported: traced, and only the filter reference is copied.
    ECutManager& operator=(const ECutManager& other);
    ~ECutManager() override;

    // Adds a file when it is not there yet, numbered from 1 in the order of adding.
    void AddFile(const char* name);
    // With the audio-source option every name is taken.
    int HasFile(const char* name) const;
    // The order number, -2 when missing.
    int GetFileIndex(const char* name) const;
    void CopyFiles(const ECutManager& other);
    int FileCount() const { return static_cast<int>(m_files.size()); }

    // Builds the track's filters: with the audio-source option one audio source for the whole
    // track, else the files added; appends what loads clips to sources (not owned by it). 1 when
    // built.
    int Create(EGraphBuilder& graph, BOOL audioSource, const AM_MEDIA_TYPE* type, int roll, int track,
               std::vector<EFilter*>& sources);
    // One file's source and sequencer (and scaler where needed). 1 when built.
    int CreateSourceFilter(EGraphBuilder& graph, std::vector<EFilter*>& sources, const char* name);
    void Release() override;
    void LoadClips(ClipList*) override {}

    int GetRoll() const { return m_nRoll; }
    int GetTrack() const { return m_nTrack; }
    const std::list<ESequencer>& Sequencers() const { return m_sequencers; }
    const std::list<EFilter>& Scalers() const { return m_scalers; }
    EMultiplexor& Joiner() { return m_joiner; }
    EAudioSource& GetAudioSource() { return m_audioSource; }

private:
    void ReleaseBuild();

    int m_nRoll = -1;
    int m_nTrack = 0;
    CMediaType* m_pType = nullptr;
    std::vector<std::pair<std::string, int>> m_files;
    EMultiplexor m_joiner;
    std::list<ESequencer> m_sequencers;
    std::list<EFilter> m_scalers;
    EAudioSource m_audioSource;
    BOOL m_bAudioSource = FALSE;
};
