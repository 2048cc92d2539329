/*
 * Decides which chains a playback graph gets and whether an existing graph still fits the list.
 * AnalyseClips walks the clips, collecting file names in the cut managers and raising presence
 * flags, then adjusts both for the mode and copies the A files to the B side. IsGraphCorrect walks
 * a list against such flags and files and answers 0 at the first need they do not meet. The two
 * must judge clips alike, which is why they share PlayedType and NoteTransition.
 */
#include "media/PlaybackGraph.h"

#include "media/CutManager.h"
#include "model/Asset.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/MessageLog.h"

namespace {

void AddName(ECutManager& cuts, const Clip& clip) {
    CString name = clip.GetDisplayFileName();
    cuts.AddFile(static_cast<LPCTSTR>(name));
}

// The kind the clip plays as: a MIDI or CD clip with a rendered file of its own plays as a wave.
int PlayedType(const Clip& clip) {
    const int type = clip.GetAssetType();
    if ((type == Asset::typeMidi || type == Asset::typeCd) && !clip.GetMediaFileName().IsEmpty())
        return Asset::typeWave;
    return type;
}

// Notes a transition on the main or the overlay track.
void NoteTransition(const Clip& clip, BOOL& mainTransitions, BOOL& overlayTransitions) {
    if (clip.GetTrack() == 0)
        mainTransitions = TRUE;
    else if (clip.GetTrack() == 1)
        overlayTransitions = TRUE;
}

}  // namespace

int PlaybackGraph::AnalyseClips(ClipList& list, int mode, const PlaybackOptions& options, BOOL formatHasVideo,
                                BOOL formatHasAudio, Asset* silentWave, PlaybackCuts& cuts,
                                TrackPresence& presence) {
    // The walk below only raises flags, so any other flag left set from an earlier look would
    // count as found. This one is reset here because the walk never touches it and only mode 4
    // sets it.
    presence.audioOnly = FALSE;
    BOOL mainTransitions = FALSE;
    BOOL overlayTransitions = FALSE;
    // Modes 5 to 7 leave out MIDI and CD clips, except those that PlayedType turns into waves
    // because they have a rendered file.
    const BOOL recording = mode >= 5 && mode <= 7;
    const BOOL voiceOver = mode == 6 || mode == 7;
    ClipPtrList& clips = list.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        Clip* clip = clips.GetNext(pos);
        switch (PlayedType(*clip)) {
        case Asset::typeTransition:
            NoteTransition(*clip, mainTransitions, overlayTransitions);
            break;
        case Asset::typeScene:
            if (!options.video)
                break;
            AddName(cuts.aRoll, *clip);
            presence.video = TRUE;
            if (options.primaryAudio && clip->HasAudio()) {
                AddName(cuts.primaryAudio, *clip);
                presence.primaryAudio = TRUE;
            }
            break;
        case Asset::typeGraphic:
            if (clip->GetTrack() == 0 && options.stills)
                presence.stills = TRUE;
            else if (clip->GetTrack() == 1 && options.overlay)
                presence.overlay = TRUE;
            break;
        case Asset::typeMidi:
            if (!recording && options.midi) {
                AddName(cuts.midi, *clip);
                presence.midi = TRUE;
            }
            break;
        case Asset::typeCd:
            if (!recording && options.cd)
                presence.cd = TRUE;
            break;
        case Asset::typeWave:
        case Asset::typeSonic:
            if (voiceOver)
                break;
            if (clip->GetTrack() == 0) {
                if (options.primaryAudio) {
                    AddName(cuts.primaryAudio, *clip);
                    presence.primaryAudio = TRUE;
                }
            } else if (options.effectsAndMusic) {
                if (clip->GetTrack() == 3) {
                    AddName(cuts.effects, *clip);
                    presence.effects = TRUE;
                } else if (clip->GetTrack() == 4) {
                    AddName(cuts.music, *clip);
                    presence.music = TRUE;
                }
            }
            break;
        default:
            break;
        }
    }

    // A transition needs both rolls at once, so each main-track chain in use gets a B counterpart.
    if (mainTransitions) {
        presence.bVideo = presence.video;
        presence.bStills = presence.stills;
        presence.bAudio = presence.primaryAudio;
    }
    if (overlayTransitions)
        presence.overlayTransitions = presence.overlay;

    auto clearAudio = [&presence] {
        presence.primaryAudio = presence.bAudio = presence.effects = FALSE;
        presence.music = presence.midi = presence.cd = FALSE;
    };
    switch (mode) {
    case 2:
        // Silence is listed ahead of need, so that fillers laid after a later edit find their file
        // in the built graph.
        if (presence.primaryAudio && silentWave && silentWave->GetDuration() > Timecode(0))
            cuts.primaryAudio.AddFile(static_cast<LPCTSTR>(silentWave->GetFileName()));
        // Mode 2 builds the permitted still and overlay chains even when no clip uses them yet;
        // IsGraphCorrect can then accept the first such picture added later without a rebuild.
        if (options.stills)
            presence.stills = presence.bStills = TRUE;
        if (options.overlay)
            presence.overlay = presence.overlayTransitions = TRUE;
        if (options.effectsAndMusic && options.audioSource)
            presence.effects = presence.music = TRUE;
        if (options.primaryAudio && options.audioSource)
            presence.primaryAudio = TRUE;
        // In this mode the B rolls do not wait for a transition either, so one added later finds
        // them in place.
        presence.bVideo = presence.video;
        presence.bAudio = presence.primaryAudio;
        break;
    case 4:
        presence.video = presence.bVideo = presence.stills = presence.bStills = FALSE;
        presence.primaryAudio = presence.bAudio = presence.overlay = presence.overlayTransitions = FALSE;
        // This flag alone makes AnythingToPlay true, so mode 4 returns 1 even for an empty list.
        presence.audioOnly = TRUE;
        break;
    case 5:
        if (!formatHasVideo)
            presence.video = presence.bVideo = presence.stills = presence.bStills = presence.overlay =
                presence.overlayTransitions = FALSE;
        if (!formatHasAudio)
            clearAudio();
        break;
    case 6:
    case 7:
        // The walk skips wave clips in voice-over but still notes the sound of scenes, which is
        // dropped here.
        clearAudio();
        break;
    default:
        break;
    }

    // Copied only after the mode has settled the flags. With the same files on both sides, a clip
    // can play on whichever roll AssignRolls gave it.
    if (presence.bVideo)
        cuts.bRoll.CopyFiles(cuts.aRoll);
    if (presence.bAudio)
        cuts.bAudio.CopyFiles(cuts.primaryAudio);
    return presence.AnythingToPlay() ? 1 : 0;
}

int PlaybackGraph::IsGraphCorrect(ClipList& list, int mode, const PlaybackOptions& options,
                                  const TrackPresence& built, const PlaybackCuts& cuts, Asset* silentWave,
                                  BOOL tapeAudio) {
    BOOL mainTransitions = FALSE;
    BOOL overlayTransitions = FALSE;
    const BOOL recording = mode >= 5 && mode <= 7;
    const BOOL voiceOver = mode == 6 || mode == 7;
    const CString silentName = silentWave ? silentWave->GetFileName() : CString();
    ClipPtrList& clips = list.GetClips();
    for (POSITION pos = clips.GetHeadPosition(); pos;) {
        Clip* clip = clips.GetNext(pos);
        const CString name = clip->GetDisplayFileName();
        const char* file = static_cast<LPCTSTR>(name);
        switch (PlayedType(*clip)) {
        case Asset::typeTransition:
            NoteTransition(*clip, mainTransitions, overlayTransitions);
            break;
        case Asset::typeScene:
            // Checking the A side is enough, since the B side holds a copy of its files when it is
            // in use.
            if (options.video && !cuts.aRoll.HasFile(file))
                return 0;
            if (options.primaryAudio && clip->HasAudio() && !cuts.primaryAudio.HasFile(file))
                return 0;
            break;
        case Asset::typeGraphic:
            if (clip->GetTrack() == 0 && options.stills && !built.stills)
                return 0;
            if (clip->GetTrack() == 1 && options.overlay && !built.overlay)
                return 0;
            break;
        case Asset::typeMidi:
            if (!name.IsEmpty() && !recording && options.midi && !cuts.midi.HasFile(file))
                return 0;
            break;
        case Asset::typeCd:
            // A CD clip needs only the chain, as no cut manager lists files for it; a clip without
            // a name asks for nothing.
            if (!name.IsEmpty() && !recording && options.cd && !built.cd)
                return 0;
            break;
        case Asset::typeWave:
        case Asset::typeSonic:
            if (voiceOver)
                break;
            if (clip->GetTrack() == 0) {
                if (silentName.IsEmpty() || name != silentName)
                    LogMessage("PlayerWnd::IsGraphCorrect: sound on video track\n");
                else if (options.primaryAudio && !cuts.primaryAudio.HasFile(file))
                    return 0;
            } else if (options.effectsAndMusic) {
                if (clip->GetTrack() == 3 && !cuts.effects.HasFile(file))
                    return 0;
                if (clip->GetTrack() == 4 && !cuts.music.HasFile(file))
                    return 0;
            }
            break;
        default:
            break;
        }
    }
    // Only missing chains count here: B chains that no transition uses do not make the graph
    // wrong.
    if (mainTransitions && ((built.video && !built.bVideo) || (built.stills && !built.bStills)))
        return 0;
    if (overlayTransitions && built.overlay && !built.overlayTransitions)
        return 0;
    if (mode == 4 && !tapeAudio)
        return 0;
    // Here a surplus chain does matter: AnalyseClips gives modes 6 and 7 no sound, so a graph
    // built with some does not fit them.
    if (voiceOver && (built.primaryAudio || built.effects || built.music || built.midi || built.cd))
        return 0;
    return 1;
}

LONGLONG PlaybackGraph::GetSampleDuration(double rate, double scale) {
    // Avoids a division by zero; the frame then lasts `scale` whole seconds.
    if (rate == 0.0) {
        LogMessage("PlayerWnd::GetSampleDuration, rate = 0\n");
        rate = 1.0;
    }
    // The cast cuts to whole milliseconds before the change to 100-ns units: with scale 1, rate 25
    // gives 40 ms or 400000, and rate 30 gives 33 ms or 330000.
    return static_cast<LONGLONG>(scale * 1000.0 / rate) * 10000;
}
