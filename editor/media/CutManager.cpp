/*
 * Builds the filters that give one track and roll a single output. Create makes either one audio
 * source or, per added file, a source and a sequencer, with a joiner when there are several files.
 * The manager's own filter reference then stands for the output end: audio source, joiner or lone
 * sequencer. File names are added before Create and outlive a rebuild; the filters do not.
 */
#include "media/CutManager.h"

#include "dshow/CMediaType.h"
#include "media/MediaTypes.h"
#include "media/TrackWrappers.h"
#include "shell/MessageLog.h"
#include "uuids.h"

ECutManager& ECutManager::operator=(const ECutManager& other) {
    LogMessage("ECutManager assignment not implemented\n");
    EFilter::operator=(other);
    return *this;
}

ECutManager::~ECutManager() { delete m_pType; }

void ECutManager::AddFile(const char* name) {
    if (!name || GetFileIndex(name) != -2)
        return;
    // Numbers are taken from the list's size, so they stay consecutive: the third distinct name
    // gets 3, and a repeated name was turned away above.
    m_files.emplace_back(name, static_cast<int>(m_files.size()) + 1);
}

int ECutManager::HasFile(const char* name) const { return m_bAudioSource || GetFileIndex(name) >= 0 ? 1 : 0; }

int ECutManager::GetFileIndex(const char* name) const {
    if (!name)
        return -2;
    for (const auto& [file, number] : m_files)
        if (file == name)
            return number;
    return -2;
}

void ECutManager::CopyFiles(const ECutManager& other) { m_files = other.m_files; }

// Clears what Create built but keeps the file names. The pointers that Create appended to sources
// lead to these members, so they must no longer be used after this.
void ECutManager::ReleaseBuild() {
    EFilter::Release();
    delete m_pType;
    m_pType = nullptr;
    m_sequencers.clear();
    m_scalers.clear();
    m_joiner.Release();
    m_audioSource.Release();
}

void ECutManager::Release() {
    ReleaseBuild();
    m_files.clear();
}

int ECutManager::Create(EGraphBuilder& graph, BOOL audioSource, const AM_MEDIA_TYPE* type, int roll, int track,
                        std::vector<EFilter*>& sources) {
    // The file map stays: it was filled for this build.
    ReleaseBuild();
    m_bAudioSource = audioSource;
    m_nRoll = roll;
    m_nTrack = track;
    if (type)
        m_pType = new CMediaType(*type);
    if (audioSource) {
        if (!m_audioSource.Create(graph, track, roll, m_pType))
            return 0;
        EFilter::operator=(m_audioSource);
        sources.push_back(&m_audioSource);
        return 1;
    }
    if (m_files.empty())
        return 0;
    if (m_files.size() > 1) {
        // The joiner has to exist before the files are built, because CreateSourceFilter links
        // each sequencer to it as it goes.
        if (!m_joiner.Create(graph))
            return 0;
        EFilter::operator=(m_joiner);
        if (m_pType)
            m_joiner.SetSuggestedMediaType(m_pType);
    }
    for (const auto& entry : m_files) {
        if (!CreateSourceFilter(graph, sources, entry.first.c_str())) {
            LogMessage("CreateSourceFilter('%s') failed\n", entry.first.c_str());
            // One failed file ends the build. The filters made so far stay in the members until
            // the next release or build.
            return 0;
        }
    }
    return 1;
}

int ECutManager::CreateSourceFilter(EGraphBuilder& graph, std::vector<EFilter*>& sources, const char* name) {
    EFilter source = graph.AddSourceFilter(name, FALSE);
    if (source.IsEmpty())
        return 0;
    // The sequencer is created in its place in the list, as its address goes into sources. A
    // std::list keeps that address valid while further files are added.
    m_sequencers.emplace_back();
    ESequencer& sequencer = m_sequencers.back();
    if (!sequencer.Create(graph, m_nRoll, m_nTrack, name)) {
        m_sequencers.pop_back();
        return 0;
    }
    if (m_pType)
        sequencer.SetSuggestedMediaType(m_pType);
    int connected = graph.Connect(source, sequencer, 0, 0, FALSE);
    // Only video gets a second attempt through a scaler; for other types, or without a set type,
    // the failed connection stands.
    if (!connected && m_pType && IsEqualGUID(m_pType->majortype, MEDIATYPE_Video)) {
        EScaler scaler;
        if (scaler.Create(graph)) {
            // The sequencer takes only the track's type: the scaler is told to give exactly that.
            connected = graph.Connect(source, scaler, 0, 0, FALSE) &&
                        graph.ConnectDirect(scaler, sequencer, 0, 0, m_pType, FALSE);
            m_scalers.push_back(scaler);
        }
    }
    if (!connected) {
        LogMessage("ECutManager: can't connect '%s' to sequencer\n", name);
        m_sequencers.pop_back();
        return 0;
    }
    if (!m_joiner.IsEmpty() && m_pFilter == m_joiner.Get()) {
        // A pin is added first, and the sequencer goes to the last one. Without a joiner, the
        // single sequencer becomes the manager's own output.
        m_joiner.AddPin();
        graph.Connect(sequencer, m_joiner, 0, m_joiner.CountInputPins() - 1, FALSE);
    } else {
        EFilter::operator=(sequencer);
    }
    sources.push_back(&sequencer);
    return 1;
}
