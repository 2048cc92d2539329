// Preparing a clip list for the preview: still pictures standing in for transitions the box
// performs on tape, silence fillers in the gaps of the sound tracks and under silent scenes, and
// the A/B roll and stream times of every clip. Also the reload state a player window keeps between
// builds of its graph, and the clipping of seek positions to the list.
#pragma once
#include <afx.h>

#include "model/Timecode.h"

class Asset;
class Clip;
class ClipList;

class PlayList {
public:
    // The roll flag: the clip plays on roll B.
    static constexpr DWORD kRollB = 0x1000;

    // Inserts, in front of each transition between two scenes that the box performs on tape, a
    // still clip of its picture over the same time. Does nothing unless `constraints` is on.
    static void AddTransitionPictures(ClipList& list, int width, int height, BOOL constraints);
    // Fills the gaps before the clips of `assetType` on `track` with filler clips of `silence`.
    static void InsertSilenceInGaps(ClipList& list, int track, int assetType, Asset* silence);
    // Lays filler clips of `silence` under every clip of `track` that has no sound.
    static void OverlaySilence(ClipList& list, int track, Asset* silence);
    // Links the clips, sets their stream times and their rolls.
    static void AssignRolls(ClipList& list);
    static BOOL IsRollB(const Clip& clip);

    // Everything a new play list gets before it is played in `mode`: transition stills (with the
    // make-tape constraints), silence fillers when the tracks do not play through the program's
    // own audio source (none in the file-making mode 5, but always under silent scenes), MIDI
    // fillers with the MIDI option, and the rolls. Returns the list's length.
    struct Preparation {
        int mode = 2;
        BOOL audioSource = TRUE;
        BOOL midi = FALSE;
        BOOL makeTapeConstraints = FALSE;
        int width = 0;
        int height = 0;
        Asset* silentWave = nullptr;
        Asset* silentMidi = nullptr;
    };
    static Timecode Prepare(ClipList& list, const Preparation& how);
};

// What a player window must do before it next positions or plays its graph.
class PlayListReload {
public:
    enum { upToDate = 0, reload = 1, rebuild = 2 };

    int GetState() const { return m_nState; }
    BOOL IsPending() const { return m_nState != upToDate; }
    // A new list was given.
    void OnSetClipList() { Raise(reload); }
    // The list changed; during voice-over recording (mode 7) the graph is left alone.
    void OnUpdate(int mode) {
        if (mode != 7 && m_nState <= upToDate)
            m_nState = reload;
    }
    // Changes `mode` (3 means the default, 2). TRUE when the graph must be rebuilt at once.
    BOOL OnSetMode(int& mode, int newMode);
    // Takes a pending reload: returns whether the graph must be rebuilt whatever it looks like.
    BOOL Take() {
        BOOL rebuildNow = m_nState == rebuild;
        m_nState = upToDate;
        return rebuildNow;
    }
    // A seek position inside a list of `duration`: past the end the last frame, never negative.
    // With trace, a position at or past the end is reported in the log.
    static Timecode ClipPosition(Timecode position, Timecode duration, BOOL trace = TRUE);

private:
    void Raise(int state) {
        if (m_nState < state)
            m_nState = state;
    }
    int m_nState = upToDate;
};
