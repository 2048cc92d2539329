// The graph host specialised for movies: given a play list and a graph mode it decides which
// chains the list needs, builds one graph of the program's own filters and the platform's
// renderers, and reloads, seeks and plays it for the preview player and the makers.
#pragma once
#include <vector>

#include "media/CutManager.h"
#include "media/FileGraph.h"
#include "media/FilterWrappers.h"
#include "media/PlayList.h"
#include "media/PlaybackGraph.h"
#include "media/QuartzWnd.h"
#include "media/TrackWrappers.h"
#include "model/MovieFormat.h"
#include "model/RefPtr.h"
#include "model/Subscriber.h"

class Asset;
class ClipList;
struct IBasicAudio;
class Notifier;
class VolumeList;

class PlayerWnd : public QuartzWnd, public Subscriber {
public:
    PlayerWnd(DWORD style, DWORD exStyle, const RECT& rect, CWnd* notify);
    // With other build options than the defaults; they hold for the window's life.
    PlayerWnd(DWORD style, DWORD exStyle, const RECT& rect, CWnd* notify, const PlaybackOptions& options);
    ~PlayerWnd() override;

    // Tears down, starts a graph, analyses the play list, builds and sets up the video window;
    // 1 when built. Mode 0 builds nothing.
    int Build();
    // Stops the graph and releases every wrapper; the source list and the presence are cleared.
    void TearDown();
    // Fills the track presence and the cut managers' files; 1 when there is something to play.
    int AnalyseClips();
    // Creates and connects the filters; 1 when built.
    int BuildGraph();
    // Whether the built graph can play the current play list without a rebuild. A graph built in
    // another mode never can: each mode builds other chain ends.
    int IsGraphCorrect();

    // Making a movie file: takes a copy of the output format, clears the old output away, enters
    // the file-making mode, takes the list and builds; 1 when the graph is ready to run.
    int MakeFile(const MovieFormat& format, ClipList* list);
    // The writing end behind the ends of the video and audio chains (either may be null); 1 when
    // built. Called by BuildGraph in the file-making mode.
    int BuildFileGraph(EFilter* video, EFilter* audio);
    // Every source to its start, a pending reload done, and the graph run. The graph is never
    // paused first: a paused graph that is stopped leaves the mixers' inputs ended. 1 when the
    // graph runs (the writer may refuse to open its file).
    int StartFileGraph();
    // How far the writer has got, in frames; the cached position without a writer.
    Timecode GetFileGraphPosition();
    // The bytes written so far; 0 without a writer.
    LONGLONG GetFileGraphBytePosition();

    // Takes and prepares a play list (null lets the old one go).
    void SetClipList(ClipList* list);
    void Update(Notifier* notifier) override;
    void NotifierDeleted(Notifier* notifier) override;
    // Applies a pending reload, then seeks; 1 when the graph plays the list.
    int Reload(Timecode position);
    void SetPosition(Timecode position);
    void SetRate(double rate);
    void Play();
    // 3 means the default; entering or leaving voice-over recording rebuilds at once.
    void SetMode(int mode);
    Timecode GetCachedPosition() const { return Timecode(m_position.load()); }
    Timecode GetCachedDuration() const { return Timecode(m_duration.load()); }
    BOOL NeedsReload() const { return m_reload.IsPending(); }
    // Hands the envelope to every source (each takes only its own track).
    void SetVolumeList(VolumeList* list, int track);

    MovieFormat& GetMovieFormat() { return m_format; }
    ClipList* GetClipList() const { return m_playList; }
    const TrackPresence& GetPresence() const { return m_presence; }
    const PlaybackOptions& GetOptions() const { return m_options; }
    const std::vector<EFilter*>& GetSources() const { return m_sources; }
    int GetReloadState() const { return m_reload.GetState(); }
    Asset* GetSilentWave() const { return m_silentWave; }
    // The sound card's camcorder line that tape output drives; null outside tape output.
    IBasicAudio* GetTapeAudio() const { return m_pTapeAudio; }
    IBaseFilter* GetFileMultiplexer() const { return m_fileGraph.GetMultiplexer(); }

protected:
    // The still and resampler frame duration of the graph format.
    LONGLONG GetSampleDuration();
    PlaybackCuts Cuts();

private:
    void PrepareSilence();
    void Unsubscribe();
    // The video chains; `videoEnd` receives the chain's end when it is not rendered (file making).
    int BuildVideo(EFilter& videoEnd);
    // The audio chains; `audioEnd` likewise.
    int BuildAudio(EFilter& audioEnd);
    // MIDI, CD and the tape-output line: what plays beside the audio chain.
    int BuildOtherAudio();
    int BuildTapeAudio();
    // Renders the output and puts a FIFO in front of the chain's last filter.
    int RenderWithFifo(EFilter& output, EFifo& fifo, BOOL withFifo);

    Notifier* m_pNotifier = nullptr;
    RefPtr<ClipList> m_playList;
    PlayListReload m_reload;
    RefPtr<Asset> m_silentWave;
    RefPtr<Asset> m_silentMidi;
    MovieFormat m_format;
    PlaybackOptions m_options;
    TrackPresence m_presence;
    std::vector<EFilter*> m_sources;

    ECutManager m_aRoll;
    EDibSource m_aStills;
    EMultiplexor m_aJoiner;
    ECutManager m_bRoll;
    EDibSource m_bStills;
    EMultiplexor m_bJoiner;
    EDibSource m_overlay;
    EDibSource m_overlayB;
    EVideoMixer m_rollMixer;
    EVideoMixer m_overlayMixer;
    EKeyer m_keyer;
    EFifo m_videoFifo;
    ECutManager m_primaryAudio;
    ECutManager m_bAudio;
    ECutManager m_effects;
    ECutManager m_music;
    EAudioMixer m_audioMixer;
    EFifo m_audioFifo;
    ECutManager m_midi;
    EVolume m_midiVolume;
    EVolume m_cdVolume;
    EVolume m_tapeVolume;
    ECd m_cd;
    IBasicAudio* m_pTapeAudio = nullptr;
    FileGraph m_fileGraph;
    // The mode the current graph was built in; 0 when none is built.
    int m_nBuiltMode = 0;
};
