// What a movie's playback graph needs: the options the builder may use, the chains the last look
// at the play list found, and the files each cut manager must be able to play.
#pragma once
#include <afx.h>

class Asset;
class ClipList;
class ECutManager;

// What the builder may use; fixed when the player window is made.
struct PlaybackOptions {
    BOOL video = TRUE;
    BOOL stills = TRUE;
    BOOL overlay = TRUE;
    BOOL primaryAudio = TRUE;
    BOOL videoFifo = TRUE;
    BOOL audioFifo = TRUE;
    BOOL effectsAndMusic = TRUE;
    BOOL midi = FALSE;
    BOOL cd = TRUE;
    BOOL volumeControl = TRUE;
    BOOL audioSource = TRUE;
    BOOL timeResampler = TRUE;
};

// The chains a graph is built with.
struct TrackPresence {
    BOOL video = FALSE;
    BOOL bVideo = FALSE;
    BOOL stills = FALSE;
    BOOL bStills = FALSE;
    BOOL overlay = FALSE;
    BOOL overlayTransitions = FALSE;
    BOOL primaryAudio = FALSE;
    BOOL bAudio = FALSE;
    BOOL effects = FALSE;
    BOOL music = FALSE;
    BOOL midi = FALSE;
    BOOL cd = FALSE;
    BOOL audioOnly = FALSE;

    // Everything but the audio-only flag is cleared.
    void ClearKeepingAudioOnly() {
        BOOL keep = audioOnly;
        *this = TrackPresence();
        audioOnly = keep;
    }
    BOOL AnythingToPlay() const {
        return video || stills || overlay || primaryAudio || effects || music || midi || cd || audioOnly;
    }
};

// The cut managers whose file maps the analysis fills.
struct PlaybackCuts {
    ECutManager& aRoll;
    ECutManager& bRoll;
    ECutManager& primaryAudio;
    ECutManager& bAudio;
    ECutManager& effects;
    ECutManager& music;
    ECutManager& midi;
};

class PlaybackGraph {
public:
    // Looks at every clip of `list` and decides the chains for `mode`; in the file-making mode the
    // output format's picture and sound flags say what may be written. 1 when there is something
    // to play.
    static int AnalyseClips(ClipList& list, int mode, const PlaybackOptions& options, BOOL formatHasVideo,
                            BOOL formatHasAudio, Asset* silentWave, PlaybackCuts& cuts, TrackPresence& presence);
    // Whether a built graph, whose chains are `built`, can play `list` in `mode` without being
    // built again. `tapeAudio`: the tape-output audio exists.
    static int IsGraphCorrect(ClipList& list, int mode, const PlaybackOptions& options, const TrackPresence& built,
                              const PlaybackCuts& cuts, Asset* silentWave, BOOL tapeAudio);
    // Whole milliseconds per frame at `rate` frames per `scale` seconds, in 100-ns units.
    static LONGLONG GetSampleDuration(double rate, double scale);
};
