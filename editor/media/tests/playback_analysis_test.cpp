/*
 * Checks the analysis that decides which chains a playback graph needs and which files they play.
 * A clip list, a mode and the options go in; presence flags come out, and the cut managers are
 * filled with file names. The tests compare the flags as text and look files up in the managers. A
 * second group asks whether a graph built from earlier flags still suits a changed list or another
 * mode, and the last test covers frame durations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../model/tests/cliplist_kit.h"
#include "media/CutManager.h"
#include "media/PlaybackGraph.h"

using namespace model_kit;

namespace {

// The presence flags as a word, in the order of the structure: easy to compare and to read back.
std::string Flags(const TrackPresence& p) {
    const std::pair<const char*, BOOL> flags[] = {
        {"video", p.video},       {"bVideo", p.bVideo},   {"stills", p.stills},
        {"bStills", p.bStills},   {"overlay", p.overlay}, {"overlayTransitions", p.overlayTransitions},
        {"primaryAudio", p.primaryAudio}, {"bAudio", p.bAudio}, {"effects", p.effects},
        {"music", p.music},       {"midi", p.midi},       {"cd", p.cd},
        {"audioOnly", p.audioOnly}};
    std::string out;
    // A word is written for each set flag with single spaces between, so no flags at all give an
    // empty string.
    for (const auto& [name, on] : flags)
        if (on)
            out += (out.empty() ? "" : " ") + std::string(name);
    return out;
}

class PlaybackAnalysis : public ModelTest {
protected:
    RefPtr<ClipList> ListOf(std::initializer_list<RefPtr<Clip>> clips) {
        RefPtr<ClipList> list(new ClipList());
        for (const RefPtr<Clip>& clip : clips)
            list->InsertSorted(clip);
        list->LinkClips();
        return list;
    }
    // The flags are reset first, so that a second analysis in the same test does not inherit
    // chains from the first. The result is 0 when there is nothing to build and 1 otherwise.
    int Analyse(ClipList& list, int mode, BOOL formatVideo = TRUE, BOOL formatAudio = TRUE) {
        presence = TrackPresence();
        return PlaybackGraph::AnalyseClips(list, mode, options, formatVideo, formatAudio, silence, cuts, presence);
    }
    RefPtr<Clip> Wave(const char* name, int track, int start, int duration) {
        // Each call makes a new asset, so two clips with one name share a file but not an object.
        // The asset's 3000 frames leave room for the short clips used here.
        RefPtr<Asset> wave(new WaveAsset(CString(name), 0, 3000));
        return MakeClip(wave, track, start, duration);
    }

    RefPtr<SourceTape> tape = Tape("Tape 1");
    RefPtr<Asset> silence{new WaveAsset(CString("C:\\prog\\silent.wav"), 0, 100)};
    PlaybackOptions options;
    ECutManager aRoll, bRoll, primaryAudio, bAudio, effects, music, midi;
    // The tests read the managers by name after the analysis has filled them through this
    // structure. It is declared after them because members are initialised in order of
    // declaration.
    PlaybackCuts cuts{aRoll, bRoll, primaryAudio, bAudio, effects, music, midi};
    TrackPresence presence;
};

TEST_F(PlaybackAnalysis, PreviewModeBuildsEveryChainTheOptionsAllowEvenForAnEmptyList) {
    RefPtr<ClipList> empty = ListOf({});
    EXPECT_EQ(Analyse(*empty, 2), 1);
    // Video is absent, since no scene asks for it, and so are MIDI and CD, which are off in the
    // default options.
    EXPECT_EQ(Flags(presence), "stills bStills overlay overlayTransitions primaryAudio bAudio effects music");
}

TEST_F(PlaybackAnalysis, VoiceOverModesFindNothingInAnEmptyListAndNeverBuildAudio) {
    for (int mode : {6, 7}) {
        RefPtr<ClipList> empty = ListOf({});
        EXPECT_EQ(Analyse(*empty, mode), 0) << mode;
        // The transition on track 0 is what brings in the second video chain, and the still on
        // track 1 the overlay. The two wave clips leave no trace in the flags or in the managers.
        RefPtr<ClipList> list = ListOf({SceneClip(tape, 0, 0, 30), TransitionClip(1, 0, 30, 10),
                                        SceneClip(tape, 0, 30, 30), GraphicClip(1, 0, 30),
                                        Wave("C:\\snd\\fx.wav", 3, 0, 30), Wave("C:\\snd\\m.wav", 4, 0, 30)});
        EXPECT_EQ(Analyse(*list, mode), 1) << mode;
        EXPECT_EQ(Flags(presence), "video bVideo overlay") << mode;
        EXPECT_EQ(effects.FileCount(), 0);
        EXPECT_EQ(music.FileCount(), 0);
    }
}

TEST_F(PlaybackAnalysis, VoiceOverModeBuildsOnlyWhatTheListHolds) {
    // Two scenes in a row manage with one chain; a transition adds the second because two pictures
    // are then needed at once. The second argument of TransitionClip is the track, which sends the
    // last case to the overlay.
    struct Case {
        const char* name;
        RefPtr<ClipList> list;
        const char* flags;
    } cases[] = {
        {"title only", ListOf({GraphicClip(1, 0, 30)}), "overlay"},
        {"stills under a transition", ListOf({GraphicClip(0, 0, 30), TransitionClip(1, 0, 30, 10), GraphicClip(0, 30, 30)}),
         "stills bStills"},
        {"scenes without transition", ListOf({SceneClip(tape, 0, 0, 30), SceneClip(tape, 0, 30, 30)}), "video"},
        {"overlay transition", ListOf({GraphicClip(1, 0, 30), TransitionClip(1, 1, 30, 10), GraphicClip(1, 30, 30)}),
         "overlay overlayTransitions"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Analyse(*c.list, 6), 1) << c.name;
        EXPECT_EQ(Flags(presence), c.flags) << c.name;
    }
}

TEST_F(PlaybackAnalysis, CutManagersLearnTheFilesOfTheirTracks) {
    RefPtr<ClipList> list = ListOf({SceneClip(tape, 0, 0, 30), TransitionClip(1, 0, 30, 10),
                                    SceneClip(tape, 0, 30, 30), Wave("C:\\snd\\fx.wav", 3, 0, 30),
                                    Wave("C:\\snd\\m.wav", 4, 0, 30), Wave("C:\\snd\\m.wav", 4, 40, 30)});
    EXPECT_EQ(Analyse(*list, 2), 1);
    // File indexes start at 1. The music track has two clips but one file name, so its manager
    // counts one file.
    EXPECT_EQ(effects.GetFileIndex("C:\\snd\\fx.wav"), 1);
    EXPECT_EQ(music.FileCount(), 1);
    EXPECT_EQ(aRoll.FileCount(), 1);  // both scenes come from the one tape
    // The B roll plays the same files as the A roll.
    EXPECT_EQ(bRoll.FileCount(), aRoll.FileCount());
    EXPECT_EQ(bRoll.GetFileIndex(static_cast<LPCTSTR>(list->GetAt(0)->GetDisplayFileName())), 1);
}

TEST_F(PlaybackAnalysis, SoundOnTheVideoTrackGoesToThePrimaryAudioWithTheSilence) {
    RefPtr<ClipList> list = ListOf({Wave("C:\\snd\\voice.wav", 0, 0, 30)});
    EXPECT_EQ(Analyse(*list, 2), 1);
    EXPECT_EQ(primaryAudio.GetFileIndex("C:\\snd\\voice.wav"), 1);
    // The silence is registered behind the track's own file, so fillers put into the gaps later
    // find their file known. The second audio chain gets the same two files.
    EXPECT_EQ(primaryAudio.GetFileIndex("C:\\prog\\silent.wav"), 2);
    EXPECT_EQ(bAudio.FileCount(), 2);
}

TEST_F(PlaybackAnalysis, MidiAndCdNeedTheirOptionsAndAreNeverRecorded) {
    RefPtr<Asset> song(new MidiAsset());
    song->SetFileName("C:\\snd\\song.mid");
    RefPtr<ClipList> list = ListOf({MakeClip(song, 4, 0, 30)});
    Analyse(*list, 2);
    // The clip alone is not enough while the option is off.
    EXPECT_FALSE(presence.midi);
    options.midi = TRUE;
    Analyse(*list, 2);
    EXPECT_TRUE(presence.midi);
    EXPECT_EQ(midi.GetFileIndex("C:\\snd\\song.mid"), 1);
    // The option is still on here, so it is mode 7 that keeps MIDI out.
    Analyse(*list, 7);
    EXPECT_FALSE(presence.midi);
}

TEST_F(PlaybackAnalysis, AGraphBuiltForAListStaysCorrectUntilTheListNeedsANewChain) {
    RefPtr<ClipList> list = ListOf({SceneClip(tape, 0, 0, 30), SceneClip(tape, 0, 30, 30)});
    ASSERT_EQ(Analyse(*list, 6), 1);
    // The flags are copied because they must describe the graph as it was built, whatever a later
    // analysis writes into the member.
    const TrackPresence built = presence;
    EXPECT_EQ(PlaybackGraph::IsGraphCorrect(*list, 6, options, built, cuts, silence, FALSE), 1);

    struct Case {
        const char* name;
        RefPtr<Clip> added;
    } cases[] = {
        {"scene of another tape", SceneClip(Tape("Tape 2"), 0, 60, 30)},
        {"transition without a B roll", TransitionClip(Transition::typePatternWipe, 0, 30, 10)},
        {"title without an overlay chain", GraphicClip(1, 0, 30)},
    };
    for (Case& c : cases) {
        // Working on a copy keeps the added clips from piling up from one case to the next.
        RefPtr<ClipList> changed(new ClipList(*list));
        changed->InsertSorted(c.added);
        changed->LinkClips();
        EXPECT_EQ(PlaybackGraph::IsGraphCorrect(*changed, 6, options, built, cuts, silence, FALSE), 0) << c.name;
    }
}

TEST_F(PlaybackAnalysis, AudioChainsMakeAVoiceOverGraphWrongAndSoundOnTheVideoTrackIsOnlyTraced) {
    RefPtr<ClipList> list = ListOf({Wave("C:\\snd\\voice.wav", 0, 0, 30)});
    ASSERT_EQ(Analyse(*list, 2), 1);
    const TrackPresence built = presence;
    EXPECT_EQ(PlaybackGraph::IsGraphCorrect(*list, 2, options, built, cuts, silence, FALSE), 1);
    // Sound on track 0 leaves a message but does not make the graph wrong; the answer above is
    // still 1.
    EXPECT_TRUE(Traced("PlayerWnd::IsGraphCorrect: sound on video track\n"));
    // The flags come from mode 2 and include audio chains, which mode 7 does not allow, so the
    // same list now needs another graph.
    EXPECT_EQ(PlaybackGraph::IsGraphCorrect(*list, 7, options, built, cuts, silence, FALSE), 0);
    // Mode 4 needs its tape-output audio.
    EXPECT_EQ(PlaybackGraph::IsGraphCorrect(*list, 4, options, built, cuts, silence, FALSE), 0);
    EXPECT_EQ(PlaybackGraph::IsGraphCorrect(*list, 4, options, built, cuts, silence, TRUE), 1);
}

TEST(PlaybackSampleDuration, IsWholeMillisecondsPerFrame) {
    struct Case {
        double rate, scale;
        // Durations are in units of 100 ns and are cut down to whole milliseconds, not rounded: 15
        // frames a second give 66.67 ms, then 66 ms, 660000. A scale of 2 at rate 30 leads to the
        // same value. A rate of 0 gives one second instead of a division by zero.
        LONGLONG want;
    } cases[] = {{15, 1, 660000}, {25, 1, 400000}, {30, 1, 330000}, {30, 2, 660000}, {0, 1, 10000000}};
    for (const Case& c : cases)
        EXPECT_EQ(PlaybackGraph::GetSampleDuration(c.rate, c.scale), c.want) << c.rate;
}

}  // namespace
