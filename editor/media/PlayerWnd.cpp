/*
 * Builds and runs the DirectShow graph that plays a clip list in the window or writes it to a
 * file. SetClipList prepares the list and subscribes to it; later changes are noted in m_reload,
 * and a pending reload is carried out by the next seek, rate change or Play. Reload builds the
 * graph when it no longer fits, then hands the mode and clips to the filters in m_sources.
 * MakeFile takes the same path in file mode, and StartFileGraph then sets the graph running.
 */
#include "media/PlayerWnd.h"

#include "audio/AudioMixer.h"
#include "audio/WaveAsset.h"
#include "content/MidiAsset.h"
#include "media/ETimeResampler.h"
#include "media/MciBasicAudio.h"
#include "media/MediaTypes.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipIterator.h"
#include "model/ClipList.h"
#include "model/Dib.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// The mixer-line audio of tape output drives the sound card's camcorder line.
const int kCamcorderLine = 3;

// The failed sound render is told once a run.
bool g_audioRenderWarningShown = false;

// A media type that frees its format block.
struct OwnedType : AM_MEDIA_TYPE {
    // The base is zeroed, so pbFormat is null and the destructor frees nothing if the type was
    // never filled in.
    OwnedType() : AM_MEDIA_TYPE() {}
    ~OwnedType() {
        if (pbFormat)
            CoTaskMemFree(pbFormat);
    }
    // A copy would share pbFormat, and the block would be freed twice.
    OwnedType(const OwnedType&) = delete;
    OwnedType& operator=(const OwnedType&) = delete;
};

void SetRgbType(AM_MEDIA_TYPE* type, int width, int height, int bits) {
    // The bitmap is made just to describe the size and depth; this function's reference to it ends
    // on return.
    RefPtr<Dib> frame(new Dib(width, height, bits));
    SetVideoMediaType(type, frame);
}

// Stops at the first scene or graphic. An empty list gives FALSE, and Reload then keeps the video
// window hidden.
BOOL HasPicture(ClipList& list) {
    ClipIterator clips(list, -1);
    for (Clip* clip = clips.First(); clip; clip = clips.Next()) {
        int type = clip->GetAssetType();
        if (type == Asset::typeScene || type == Asset::typeGraphic)
            return TRUE;
    }
    return FALSE;
}

}  // namespace

PlayerWnd::PlayerWnd(DWORD style, DWORD exStyle, const RECT& rect, CWnd* notify)
    : PlayerWnd(style, exStyle, rect, notify, PlaybackOptions()) {}

PlayerWnd::PlayerWnd(DWORD style, DWORD exStyle, const RECT& rect, CWnd* notify, const PlaybackOptions& options)
    : QuartzWnd(style, exStyle, rect, notify), m_options(options) {
    m_nMode = modePreview;
    m_format.SetDefaults22kStereo();
    // Must follow the setting of m_options, which decides whether the MIDI filler is loaded.
    PrepareSilence();
}

PlayerWnd::~PlayerWnd() {
    // Unsubscribing comes first so that the list cannot notify an object being destroyed. The
    // graph goes next, before the list and the fillers its filters work with.
    Unsubscribe();
    TearDown();
    m_silentWave = nullptr;
    m_silentMidi = nullptr;
    m_playList = nullptr;
}

void PlayerWnd::PrepareSilence() {
    Settings* settings = GetSettings();
    CString folder = settings ? settings->GetProgramFolder() : CString();
    // The fillers are as long as the file: a missing file gives no fillers.
    m_silentWave = RefPtr<Asset>(WaveAsset::WaveAssetOfFile(folder + "silent.wav"));
    if (m_options.midi)
        m_silentMidi = RefPtr<Asset>(new MidiAsset(folder + "silent.mid"));
}

PlaybackCuts PlayerWnd::Cuts() {
    return PlaybackCuts{m_aRoll, m_bRoll, m_primaryAudio, m_bAudio, m_effects, m_music, m_midi};
}

LONGLONG PlayerWnd::GetSampleDuration() {
    return PlaybackGraph::GetSampleDuration(m_format.m_nVideoRate, m_format.m_nVideoScale);
}

// ---- building ----------------------------------------------------------------------------------

int PlayerWnd::Build() {
    // Mode 0 returns before TearDown, so a graph already standing is left as it is.
    if (m_nMode == 0)
        return 0;
    CWaitCursor wait;
    TearDown();
    try {
        if (!StartGraph())
            return 0;
    } catch (const ComException& failure) {
        // No graph manager (component objects not started): nothing can play.
        LogMessage("PlayerWnd::Build: %s\n", failure.m_callText.c_str());
        return 0;
    }
    if (!AnalyseClips() || !BuildGraph())
        return 0;
    // A file being made shows no pictures: its video goes to the writer.
    const BOOL shown = m_presence.video || m_presence.stills || m_presence.overlay;
    if (!SetVideoWindow(m_nMode != modeFile && shown))
        return 0;
    // Reached only when all the steps succeeded. After a failure the 0 set by TearDown remains,
    // and IsGraphCorrect rejects the graph because the modes differ.
    m_nBuiltMode = m_nMode;
    // The card records what the preview plays: CD, wave and MIDI.
    AudioMixer mixer;
    mixer.SelectRecordLine(AudioMixer::lineCd, TRUE);
    mixer.SelectRecordLine(AudioMixer::lineWave, TRUE);
    mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE);
    mixer.Close();
    return 1;
}

void PlayerWnd::TearDown() {
    CSingleLock lock(GetGraphLock(), TRUE);
    // The graph is stopped before its filters are released.
    StopGraph();
    EFilter* wrappers[] = {&m_aRoll,     &m_aStills,      &m_aJoiner,      &m_bRoll,   &m_bStills,
                           &m_bJoiner,   &m_overlay,      &m_overlayB,     &m_rollMixer, &m_overlayMixer,
                           &m_keyer,     &m_videoFifo,    &m_primaryAudio, &m_bAudio,  &m_effects,
                           &m_music,     &m_audioMixer,   &m_audioFifo,    &m_midi,    &m_midiVolume,
                           &m_cdVolume,  &m_tapeVolume,   &m_cd};
    // The wrappers are members and outlive the graph; the next build creates filters in them
    // again.
    for (EFilter* wrapper : wrappers)
        wrapper->Release();
    // Gives back the reference taken by AddRef in BuildTapeAudio.
    if (m_pTapeAudio)
        m_pTapeAudio->Release();
    m_pTapeAudio = nullptr;
    m_fileGraph.Release();
    // The list holds plain pointers to the member wrappers. Left filled, it would have Reload call
    // wrappers without filters, and the next build would add the same ones twice.
    m_sources.clear();
    m_nBuiltMode = 0;
    m_presence.ClearKeepingAudioOnly();
}

// Fills m_presence, which the build steps read to decide what to create, so it runs after TearDown
// has cleared the flags and before BuildGraph.
int PlayerWnd::AnalyseClips() {
    if (!m_playList)
        return 0;
    PlaybackCuts cuts = Cuts();
    return PlaybackGraph::AnalyseClips(*m_playList, m_nMode, m_options, m_format.m_bEnableVideo,
                                       m_format.m_bEnableAudio, m_silentWave, cuts, m_presence);
}

int PlayerWnd::IsGraphCorrect() {
    if (!IsBuilt() || !m_playList)
        return 0;
    // A graph made for another mode cannot be reused: in file mode the chains end at the file
    // writer, in the others at a renderer.
    if (m_nBuiltMode != m_nMode)
        return 0;
    PlaybackCuts cuts = Cuts();
    return PlaybackGraph::IsGraphCorrect(*m_playList, m_nMode, m_options, m_presence, cuts, m_silentWave,
                                         m_pTapeAudio != nullptr);
}

int PlayerWnd::BuildGraph() {
    try {
        // Both stay empty unless the mode is modeFile and the track exists; an empty end is passed
        // on as null, meaning no such stream.
        EFilter videoEnd, audioEnd;
        if (!BuildVideo(videoEnd) || !BuildAudio(audioEnd))
            return 0;
        if (m_nMode == modeFile) {
            if (!BuildFileGraph(videoEnd.IsEmpty() ? nullptr : &videoEnd, audioEnd.IsEmpty() ? nullptr : &audioEnd))
                return 0;
            if (!videoEnd.IsEmpty())
                (m_presence.video ? static_cast<EFilter&>(m_aRoll) : videoEnd).DumpChain();
            if (!audioEnd.IsEmpty())
                audioEnd.DumpChain();
        }
        return BuildOtherAudio();
    } catch (const ComException& failure) {
        // A failed COM call anywhere in the build ends here as 0. Filters created before it stay
        // until the next TearDown.
        LogMessage("PlayerWnd::BuildGraph: %s\n", failure.m_callText.c_str());
        return 0;
    }
}

// Works upwards in layers: A roll, B roll mixed in, overlay keyed on top, then the renderer or the
// file. A pointer to the current output passes from layer to layer, and a joining filter is made
// only where two outputs meet. Scenes with a plain overlay, for example, give m_aRoll and
// m_overlay into m_keyer, with no joiner or mixer.
int PlayerWnd::BuildVideo(EFilter& videoEnd) {
    EGraphBuilder& graph = GetGraphBuilder();
    const int width = m_format.m_nVideoWidth, height = m_format.m_nVideoHeight;
    OwnedType rgb24, rgb32;
    SetRgbType(&rgb24, width, height, 24);
    SetRgbType(&rgb32, width, height, 32);
    const LONGLONG duration = GetSampleDuration();
    // With nothing on the B roll the A sources are created with -1 instead of roll 0. The overlay
    // does the same depending on its transitions.
    const int rollA = m_presence.bVideo || m_presence.bStills ? 0 : -1;

    EFilter* mainOutput = nullptr;
    if (m_presence.video) {
        if (!m_aRoll.Create(graph, FALSE, &rgb24, rollA, 0, m_sources))
            return 0;
        // Added after Create, which is given the list of the sources made before this one.
        m_sources.push_back(&m_aRoll);
        mainOutput = &m_aRoll;
    }
    if (m_presence.stills) {
        if (!m_aStills.Create(graph, 0, rollA, width, height, 24))
            return 0;
        m_aStills.SetSampleDuration(duration);
        m_sources.push_back(&m_aStills);
        if (!mainOutput)
            mainOutput = &m_aStills;
    }
    if (m_presence.video && m_presence.stills) {
        if (!m_aJoiner.Create(graph))
            return 0;
        m_aJoiner.SetSuggestedMediaType(&rgb24);
        // A pin is added before each connection, so the pin numbers follow this order: stills on
        // 0, video on 1.
        m_aJoiner.AddPin();
        if (!m_aStills.Connect(m_aJoiner, 0, 0, FALSE))
            return 0;
        m_aJoiner.AddPin();
        if (!m_aRoll.Connect(m_aJoiner, 0, 1, FALSE))
            return 0;
        mainOutput = &m_aJoiner;
    }
    EFilter* bOutput = nullptr;
    if (m_presence.bVideo) {
        if (!m_bRoll.Create(graph, FALSE, &rgb24, 1, 0, m_sources))
            return 0;
        m_sources.push_back(&m_bRoll);
        bOutput = &m_bRoll;
    }
    if (m_presence.bStills) {
        if (!m_bStills.Create(graph, 0, 1, width, height, 24))
            return 0;
        m_bStills.SetSampleDuration(duration);
        m_sources.push_back(&m_bStills);
        if (!bOutput)
            bOutput = &m_bStills;
    }
    if (m_presence.bVideo && m_presence.bStills) {
        if (!m_bJoiner.Create(graph))
            return 0;
        m_bJoiner.SetSuggestedMediaType(&rgb24);
        m_bJoiner.AddPin();
        if (!m_bStills.Connect(m_bJoiner, 0, 0, FALSE))
            return 0;
        m_bJoiner.AddPin();
        if (!m_bRoll.Connect(m_bJoiner, 0, 1, FALSE))
            return 0;
        bOutput = &m_bJoiner;
    }
    // The mixer is needed only when both rolls deliver something; with the A roll alone its output
    // goes on unchanged.
    if (mainOutput && bOutput) {
        if (!m_rollMixer.Create(graph, 0, width, height, 24))
            return 0;
        m_rollMixer.SetSuggestedMediaType(&rgb24);
        m_sources.push_back(&m_rollMixer);
        if (!mainOutput->Connect(m_rollMixer, 0, 0, FALSE) || !bOutput->Connect(m_rollMixer, 0, 1, FALSE))
            return 0;
        mainOutput = &m_rollMixer;
    }

    EFilter* overlayOutput = nullptr;
    if (m_presence.overlay) {
        // The overlay layer runs at 32 bits and the rolls at 24; the keyer's output is suggested
        // as 24 again.
        if (!m_overlay.Create(graph, 1, m_presence.overlayTransitions ? 0 : -1, width, height, 32))
            return 0;
        m_overlay.SetSampleDuration(duration);
        m_sources.push_back(&m_overlay);
        overlayOutput = &m_overlay;
    }
    if (m_presence.overlayTransitions) {
        if (!m_overlayB.Create(graph, 1, 1, width, height, 32))
            return 0;
        m_overlayB.SetSampleDuration(duration);
        m_sources.push_back(&m_overlayB);
        if (!m_overlayMixer.Create(graph, 1, width, height, 32))
            return 0;
        m_overlayMixer.SetSuggestedMediaType(&rgb32);
        m_sources.push_back(&m_overlayMixer);
        // Transitions need the base overlay as input 0: with the transitions flag set and no
        // overlay the build fails here.
        if (!overlayOutput || !overlayOutput->Connect(m_overlayMixer, 0, 0, FALSE) ||
            !m_overlayB.Connect(m_overlayMixer, 0, 1, FALSE))
            return 0;
        overlayOutput = &m_overlayMixer;
    }

    EFilter* videoOutput = mainOutput ? mainOutput : overlayOutput;
    if (mainOutput && overlayOutput) {
        if (!m_keyer.Create(graph))
            return 0;
        m_keyer.SetSuggestedMediaType(&rgb24);
        m_sources.push_back(&m_keyer);
        if (!mainOutput->Connect(m_keyer, 0, 0, FALSE) || !overlayOutput->Connect(m_keyer, 0, 1, FALSE))
            return 0;
        videoOutput = &m_keyer;
    }
    // No picture is not a failure: a list with sound alone still builds, and videoEnd stays empty.
    if (!videoOutput)
        return 1;
    if (m_nMode == modeFile) {
        // The file takes a constant frame rate; the writing end is joined later.
        videoEnd = *videoOutput;
        if (m_options.timeResampler) {
            ETimeResampler resampler;
            if (!resampler.Create(graph))
                return 0;
            resampler.SetSampleDuration(duration);
            if (!videoOutput->Connect(resampler, 0, 0, FALSE))
                return 0;
            // The filter is handed to videoEnd because the local wrapper ends with this block.
            videoEnd = resampler;
        }
        return 1;
    }
    // A video chain that cannot be rendered fails the whole build, unlike the sound in BuildAudio.
    if (!videoOutput->Render(0, FALSE)) {
        videoOutput->DumpChain();
        return 0;
    }
    if (m_options.videoFifo) {
        // The fifo can go in only after Render, since its place is found by looking downstream
        // from the output.
        EFilter last = videoOutput->DownstreamFilter();
        if (!m_videoFifo.Create(graph) || !m_videoFifo.InsertBefore(last))
            return 0;
    }
    (m_presence.video ? static_cast<EFilter&>(m_aRoll) : *videoOutput).DumpChain();
    return 1;
}

int PlayerWnd::BuildAudio(EFilter& audioEnd) {
    EGraphBuilder& graph = GetGraphBuilder();
    OwnedType pcm;
    SetAudioMediaType(&pcm, m_format.m_nAudioRate, m_format.m_nAudioBits, m_format.m_nAudioChannels);
    const int rollA = m_presence.bVideo || m_presence.bStills ? 0 : -1;
    const BOOL audioSource = m_options.audioSource;

    EFilter* audioOutput = nullptr;
    if (m_presence.primaryAudio) {
        if (!m_primaryAudio.Create(graph, audioSource, &pcm, rollA, 0, m_sources))
            return 0;
        m_sources.push_back(&m_primaryAudio);
        audioOutput = &m_primaryAudio;
    }
    // Each further track joins the mixer on a new input.
    auto join = [&](ECutManager& cuts) {
        m_audioMixer.AddPin();
        // The new pin is the last one: with two inputs present AddPin makes three, and the track
        // connects to index 2.
        return cuts.Connect(m_audioMixer, 0, m_audioMixer.CountInputPins() - 1, FALSE);
    };
    // Primary audio alone skips the mixer and goes straight on. With any other track present it
    // becomes the mixer's first connection, and the others follow in table order.
    if (m_presence.bAudio || m_presence.effects || m_presence.music) {
        if (!m_audioMixer.Create(graph))
            return 0;
        m_sources.push_back(&m_audioMixer);
        audioOutput = &m_audioMixer;
        if (m_presence.primaryAudio && !join(m_primaryAudio))
            return 0;
    }
    struct Track {
        BOOL present;
        ECutManager& cuts;
        int roll;
        int track;
    } tracks[] = {{m_presence.bAudio, m_bAudio, 1, 0},
                  {m_presence.effects, m_effects, -1, 3},
                  {m_presence.music, m_music, -1, 4}};
    for (Track& t : tracks) {
        if (!t.present)
            continue;
        if (!t.cuts.Create(graph, audioSource, &pcm, t.roll, t.track, m_sources))
            return 0;
        m_sources.push_back(&t.cuts);
        if (!join(t.cuts))
            return 0;
    }
    // In file mode the end is handed back unrendered, for BuildFileGraph to join to the writer.
    if (audioOutput && m_nMode == modeFile) {
        audioEnd = *audioOutput;
    } else if (audioOutput) {
        // A failed render does not fail the build: the user is told once, and the graph goes on to
        // 1 without this sound.
        if (!audioOutput->Render(0, FALSE)) {
            if (!g_audioRenderWarningShown) {
                g_audioRenderWarningShown = true;
                AfxMessageBox(LoadResString(50844), MB_OK);
            }
        } else {
            if (m_options.audioFifo) {
                EFilter last = audioOutput->DownstreamFilter();
                if (!m_audioFifo.Create(graph) || !m_audioFifo.InsertBefore(last))
                    return 0;
            }
            audioOutput->DumpChain();
        }
    }
    return 1;
}

// Adds what runs beside the mixed sound: MIDI with a renderer of its own, the CD and the tape
// line. A MIDI chain that cannot be rendered does fail the build.
int PlayerWnd::BuildOtherAudio() {
    EGraphBuilder& graph = GetGraphBuilder();
    if (m_presence.midi) {
        OwnedType midi;
        SetMidiMediaType(&midi);
        if (!m_midi.Create(graph, FALSE, &midi, -1, 4, m_sources))
            return 0;
        m_sources.push_back(&m_midi);
        if (!m_midi.Render(0, FALSE))
            return 0;
        m_midi.DumpChain();
        if (m_options.volumeControl) {
            if (!m_midiVolume.Create(graph, nullptr, &m_midi, 4))
                return 0;
            // Volume filters join m_sources too, so Reload gives them the mode and the clips like
            // the sources they control.
            m_sources.push_back(&m_midiVolume);
        }
    }
    // The CD filter is left out of a file being made, even when the list has CD clips.
    if (m_presence.cd && m_nMode != modeFile) {
        if (!m_cd.Create(graph))
            return 0;
        m_sources.push_back(&m_cd);
        if (m_options.volumeControl) {
            if (!m_cdVolume.Create(graph, nullptr, &m_cd, 4))
                return 0;
            m_sources.push_back(&m_cdVolume);
        }
    }
    if (m_presence.audioOnly && !BuildTapeAudio())
        return 0;
    return 1;
}

int PlayerWnd::BuildTapeAudio() {
    // Each build opens the card's mixer anew: the previous line object went with the teardown.
    if (!m_pTapeAudio) {
        m_pTapeAudio = new MciBasicAudio(nullptr, nullptr, kCamcorderLine);
        // This reference is held until TearDown releases it.
        m_pTapeAudio->AddRef();
    }
    if (!m_tapeVolume.Create(GetGraphBuilder(), m_pTapeAudio, nullptr, 0))
        return 0;
    m_tapeVolume.SetTapeOutput(TRUE);
    m_sources.push_back(&m_tapeVolume);
    return 1;
}

// ---- play list and reload ------------------------------------------------------------------------

void PlayerWnd::Unsubscribe() {
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    // Cleared so that a second call, such as the destructor's after SetClipList(NULL), does
    // nothing.
    m_pNotifier = nullptr;
}

void PlayerWnd::SetClipList(ClipList* list) {
    CSingleLock lock(GetGraphLock(), TRUE);
    // The old list is let go before the pointer to it may be the last thing keeping it.
    Unsubscribe();
    m_reload.OnSetClipList();
    m_playList = RefPtr<ClipList>(list);
    if (!list)
        return;
    Settings* settings = GetSettings();
    PlayList::Preparation how;
    // Preparation depends on the mode, the options and the picture size, so these must be set
    // before the list is.
    how.mode = m_nMode;
    how.audioSource = m_options.audioSource;
    how.midi = m_options.midi;
    how.makeTapeConstraints = settings ? settings->GetMakeTapeConstraints() : FALSE;
    how.width = m_format.m_nVideoWidth;
    how.height = m_format.m_nVideoHeight;
    how.silentWave = m_silentWave;
    how.silentMidi = m_silentMidi;
    m_duration = PlayList::Prepare(*list, how).GetValue();
    // Subscribing after Prepare keeps changes made during the preparation from coming back through
    // Update.
    list->Subscribe(this);
    m_pNotifier = list;
}

// Nothing is rebuilt here. The work waits for the next seek, rate change or Play, so a run of
// edits does not rebuild the graph at each one.
void PlayerWnd::Update(Notifier*) { m_reload.OnUpdate(m_nMode); }

void PlayerWnd::NotifierDeleted(Notifier* notifier) {
    // The pointer is dropped without unsubscribing, as the notifier is going away; any other
    // notifier is ignored.
    if (notifier == m_pNotifier)
        m_pNotifier = nullptr;
}

int PlayerWnd::Reload(Timecode position) {
    CSingleLock lock(GetGraphLock(), TRUE);
    // With nothing pending this succeeds at once, and the position is not applied.
    if (!m_reload.IsPending())
        return 1;
    BOOL rebuild = m_reload.Take();
    if (!m_playList)
        return 0;
    BOOL picture = HasPicture(*m_playList);
    // Hidden before the rebuild, so the old picture does not stay up for a list without one.
    if (!picture)
        HideVideoWindow();
    // Even when no rebuild was asked for, the graph is checked against the changed list. Build
    // runs only if one of the two calls for it.
    if ((rebuild || !IsGraphCorrect()) && !Build())
        return 0;
    Timecode duration = m_playList->GetLength();
    m_duration = duration.GetValue();
    // A reload clips the position silently: only a seek asked for past the end is reported.
    position = PlayListReload::ClipPosition(position, duration, FALSE);
    // The filters get the mode and clips before the seek below, which would otherwise run on the
    // old clips.
    for (EFilter* source : m_sources) {
        source->SetMode(m_nMode);
        source->LoadClips(m_playList);
    }
    // A file graph is told where the movie ends instead of being moved; StartFileGraph does the
    // initial seek.
    if (m_nMode == modeFile)
        m_fileGraph.SetMovieEnd(duration);
    else
        QuartzWnd::SetMediaPosition(position);
    QuartzWnd::Pause();
    if (picture)
        ShowVideoWindow();
    else
        HideVideoWindow();
    return 1;
}

void PlayerWnd::SetPosition(Timecode position) {
    CSingleLock lock(GetGraphLock(), TRUE);
    if (m_reload.IsPending()) {
        // Reload makes the seek itself, after loading the new clips. It takes the graph lock again
        // on this thread, so the lock must allow nesting.
        Reload(position);
        return;
    }
    QuartzWnd::SetMediaPosition(PlayListReload::ClipPosition(position, Timecode(m_duration.load())));
}

void PlayerWnd::SetRate(double rate) {
    // Reloading at the cached position keeps the place while the list is brought up to date.
    if (m_reload.IsPending())
        Reload(GetCachedPosition());
    QuartzWnd::SetRate(rate);
}

void PlayerWnd::Play() {
    if (m_reload.IsPending())
        Reload(GetCachedPosition());
    QuartzWnd::Play();
}

void PlayerWnd::SetMode(int mode) {
    if (m_reload.OnSetMode(m_nMode, mode))
        Reload(GetCachedPosition());
}

// Reaches the filters of the present graph; with none built the list is empty and nothing happens.
void PlayerWnd::SetVolumeList(VolumeList* list, int track) {
    for (EFilter* source : m_sources)
        source->SetVolumeList(list, track);
}

// ---- making a file -------------------------------------------------------------------------------

int PlayerWnd::MakeFile(const MovieFormat& format, ClipList* list) {
    m_format = format;
    FileGraph::DeleteOldOutput(m_format);
    // The file is always made by a graph of its own: whatever was built before goes.
    TearDown();
    // The mode is set before the list because the preparation in SetClipList reads it, as it reads
    // the size from m_format.
    SetMode(modeFile);
    SetClipList(list);
    // Builds and pauses the graph at the start; writing begins with StartFileGraph.
    return Reload(Timecode(0));
}

int PlayerWnd::BuildFileGraph(EFilter* video, EFilter* audio) {
    return m_fileGraph.Build(GetGraphBuilder(), m_format, video, audio);
}

int PlayerWnd::StartFileGraph() {
    CSingleLock lock(GetGraphLock(), TRUE);
    for (EFilter* source : m_sources) {
        source->SetMode(m_nMode);
        // Follows SetMode and comes before Play, so the sources stand at their start when the
        // graph begins to run.
        source->InitialSeek();
    }
    if (m_reload.IsPending())
        Reload(GetCachedPosition());
    QuartzWnd::Play();
    // Success is judged by whether the graph is running after Play.
    return IsRunning() ? 1 : 0;
}

Timecode PlayerWnd::GetFileGraphPosition() { return m_fileGraph.GetPosition(GetCachedPosition()); }

LONGLONG PlayerWnd::GetFileGraphBytePosition() { return m_fileGraph.GetBytePosition(); }
