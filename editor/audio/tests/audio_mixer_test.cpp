// The sound card's record-line selection over each kind of card the bench offers: a multiplexer
// that records one line, a mixer list that records several, per-line record switches, lines known
// only by their kind's names, and no card at all; and the counted use of the card.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioMixer.h"
#include "devices/SoundCard.h"
#include "kavlo/TempRoot.h"
#include "mmsystem.h"

namespace {

// The recording lines of the bench's card, in the order its recording list shows them.
enum { recCd, recLine, recMic, recMidi };

// Drives AudioMixer against the bench's simulated card and reads the outcome from the card itself,
// not from what the mixer reports.
class AudioMixerTest : public ::testing::Test {
protected:
    // Chooses the card's variant before its first use.
    void Bench(const std::string& lines) {
        // Appended after an empty line, so the section starts on a line of its own whatever the
        // file ends with.
        std::ofstream(root_.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\n" << lines << "\n";
    }
    // The cast reaches Snapshot, ControlId and SetPresent, which the tests need from the simulated
    // card; it gives null if another kind of card is attached.
    std::shared_ptr<devices::SoundCard> Card() {
        return std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard());
    }
    // The recording list's item states (multiplexer or mixer list).
    std::vector<int32_t> ListStates(uint32_t type) {
        // One value for each recording line, in the order of the enum above: {1, 0, 0, 0} means
        // that only the CD is selected.
        auto card = Card();
        return card->Snapshot()[card->ControlId("Recording", "", type)];
    }
    // Whether each recording line's own record switch is on (mute off).
    std::vector<int32_t> Recorded() {
        auto card = Card();
        std::vector<int32_t> on;
        for (const char* line : {"CD", "Line", "Micro", "MIDI"}) {
            uint32_t id = card->ControlId("Recording", line, MIXERCONTROL_CONTROLTYPE_MUTE);
            // A line without a switch gives -1, so that it cannot pass for one that is switched
            // off.
            on.push_back(id ? !card->Snapshot()[id][0] : -1);
        }
        return on;
    }

    kavlo::test::TempRoot root_;
};

// A multiplexer holds one line at a time, so selecting MIDI has to clear the CD without a call to
// deselect it.
TEST_F(AudioMixerTest, AMultiplexerRecordsTheLastLineSelectedAndALineItLacksChangesNothing) {
    AudioMixer mixer;
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{1, 0, 0, 0}));
    // This card records no wave output: neither "Wave" nor "wav" is among its recording lines.
    EXPECT_FALSE(mixer.SelectRecordLine(AudioMixer::lineWave, TRUE));
    // The line asked for is remembered even though selecting it failed; only the card's own state
    // stays as it was.
    EXPECT_EQ(AudioMixer::GetCurrentRecordLine(), AudioMixer::lineWave);
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{0, 0, 0, 1}));
}

TEST_F(AudioMixerTest, AMixerListAddsAndRemovesLinesLeavingTheOthers) {
    // The variant has to be written before the mixer is constructed, since that already uses the
    // card.
    Bench("Recording=mixer");
    AudioMixer mixer;
    // The line input starts selected on this card.
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MIXER), (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE));
    // The line input is still on beside the two added lines: a mixer list changes only the entry
    // it is asked to change.
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MIXER), (std::vector<int32_t>{1, 1, 0, 1}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineLineIn, FALSE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MIXER), (std::vector<int32_t>{1, 0, 0, 1}));
}

// The same selections as on the mixer list, but read from a separate mute switch on each line. A
// line is recorded when its mute is off, so Recorded turns the values round.
TEST_F(AudioMixerTest, WithoutAListEachLineHasItsOwnRecordSwitch) {
    Bench("Recording=mute");
    AudioMixer mixer;
    EXPECT_EQ(Recorded(), (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE));
    EXPECT_FALSE(mixer.SelectRecordLine(AudioMixer::lineWave, TRUE));
    EXPECT_EQ(Recorded(), (std::vector<int32_t>{1, 1, 0, 1}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineLineIn, FALSE));
    EXPECT_EQ(Recorded(), (std::vector<int32_t>{1, 0, 0, 1}));
}

// On this card the lines carry names such as "Compact Disc" and "Synth", so a search for "CD" or
// "MIDI" finds nothing and the mixer has to fall back on the name of the kind.
TEST_F(AudioMixerTest, LinesKnownOnlyByTheirKindAreFoundByTheKindsNames) {
    for (const char* recording : {"mux", "mute"}) {
        SCOPED_TRACE(recording);
        // Lets go of the card of the round before, so that each round starts with its own.
        plat::AttachSoundCard(nullptr);
        devices::SoundCard::Options options;
        options.typeNames = true;
        options.recording = std::string(recording) == "mux" ? devices::SoundCard::Recording::Mux
                                                             : devices::SoundCard::Recording::Mutes;
        auto card = std::make_shared<devices::SoundCard>(options);
        plat::AttachSoundCard(card);
        AudioMixer mixer;
        EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
        EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE));
        EXPECT_FALSE(mixer.SelectRecordLine(AudioMixer::lineWave, TRUE));
        // The multiplexer keeps only the last line selected, MIDI, while separate switches keep
        // both the CD and the synthesizer on; a mute of 0 means recorded.
        if (options.recording == devices::SoundCard::Recording::Mux) {
            uint32_t mux = card->ControlId("Capture", "", MIXERCONTROL_CONTROLTYPE_MUX);
            EXPECT_EQ(card->Snapshot()[mux], (std::vector<int32_t>{0, 0, 0, 1}));
        } else {
            uint32_t cd = card->ControlId("Capture", "Compact Disc", MIXERCONTROL_CONTROLTYPE_MUTE);
            uint32_t synth = card->ControlId("Capture", "Synth", MIXERCONTROL_CONTROLTYPE_MUTE);
            EXPECT_EQ(card->Snapshot()[cd][0], 0);
            EXPECT_EQ(card->Snapshot()[synth][0], 0);
        }
    }
    // The attached card would otherwise stay in place for the tests that follow.
    plat::AttachSoundCard(nullptr);
}

// The card goes and comes back while the mixer object lives on, so the object must cope with both
// without being opened again.
TEST_F(AudioMixerTest, ACardThatIsGoneSelectsNothingAndOneThatCameBackIsFoundAgain) {
    AudioMixer mixer;
    Card()->SetPresent(false);
    EXPECT_FALSE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    Card()->SetPresent(true);
    // The line input is still selected as at the start, which shows that the failed call left
    // nothing behind on the card.
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{1, 0, 0, 0}));
}

// The count is shared by all mixer objects, but each adds at most one to it: a second Close, the
// destruction of a closed object and an Open on an open one all leave it alone. The test compares
// with the count found at its start, not with zero.
TEST_F(AudioMixerTest, EachObjectHoldsOneCountHoweverOftenItIsClosed) {
    const int before = AudioMixer::GetOpenCount();
    {
        AudioMixer first;
        auto second = std::make_unique<AudioMixer>();
        EXPECT_EQ(AudioMixer::GetOpenCount(), before + 2);
        second->Close();
        second->Close();
        EXPECT_EQ(AudioMixer::GetOpenCount(), before + 1);
        second.reset();
        EXPECT_EQ(AudioMixer::GetOpenCount(), before + 1);
        first.Open();
        EXPECT_EQ(AudioMixer::GetOpenCount(), before + 1);
    }
    EXPECT_EQ(AudioMixer::GetOpenCount(), before);
}

// Both tables are in the order of the mixer's line numbers, from 0 for the CD to 4 for wave
// output.
TEST_F(AudioMixerTest, TheLineTableNamesEachLineAndItsKind) {
    const char* names[] = {"CD", "Line", "Mic", "MIDI", "Wave"};
    const char* kinds[] = {"Compact Disc", "Aux", "Mike", "Synth", "wav"};
    for (int line = 0; line < AudioMixer::lineCount; ++line) {
        EXPECT_EQ(AudioMixer::GetLineName(line), CString(names[line]));
        EXPECT_EQ(AudioMixer::GetLineTypeName(line), CString(kinds[line]));
    }
    // 5 and -1 lie just outside the table at either end and must give a name, not read past it.
    EXPECT_EQ(AudioMixer::GetLineName(5), CString("Unknown"));
    EXPECT_EQ(AudioMixer::GetLineTypeName(-1), CString("Unknown"));
}

}  // namespace

// ---- the card as the editor finds it and leaves it -----------------------------------------------

#include "../../model/tests/cliplist_kit.h"
#include "audio/MainVolumeMixerLine.h"
#include "audio/MixerDevice.h"
#include "audio/SrcMixerLine.h"

namespace {

using devices::SoundCard;

// Every control of the card with the line it is on, destinations first, then their sources.
template <class F>
void ForEachControl(plat::SoundCard& card, F visit) {
    for (uint32_t d = 0; d < card.DestinationCount(); ++d) {
        plat::SoundCard::Line dest;
        // A source of -1 asks for the destination line itself. ASSERT_EQ needs a function that
        // returns void, and a failure here ends only this walk, not the test that called it.
        ASSERT_EQ(card.GetLine(d, -1, &dest), 0u);
        for (const auto& c : dest.controls)
            visit(dest, c);
        for (uint32_t s = 0; s < dest.connections; ++s) {
            plat::SoundCard::Line src;
            ASSERT_EQ(card.GetLine(d, int32_t(s), &src), 0u);
            for (const auto& c : src.controls)
                visit(src, c);
        }
    }
}

// A card whose line input plays through a fader without a range.
class FlatFaderCard : public SoundCard {
public:
    using SoundCard::SoundCard;
    // Both ways to look up a line are overridden, so the fader has no range whichever of them the
    // mixer takes.
    uint32_t GetLine(uint32_t destination, int32_t source, Line* out) override {
        return Flatten(SoundCard::GetLine(destination, source, out), out);
    }
    uint32_t FindLine(uint32_t lineId, Line* out) override { return Flatten(SoundCard::FindLine(lineId, out), out); }

private:
    static uint32_t Flatten(uint32_t result, Line* line) {
        // Only a line that was really found is changed, and only the line input's playback side;
        // its recording side keeps its range.
        if (result == 0 && line->isSource && line->destination == 0 && line->name == "Line In")
            for (Control& c : line->controls)
                if (c.type == MIXERCONTROL_CONTROLTYPE_VOLUME)
                    c.maximum = c.minimum;
        return result;
    }
};

// Each test attaches a card with the options it needs and compares the card's controls before,
// during and after the use of the mixer.
class MixerStateTest : public model_kit::ModelTest {
protected:
    // Detaches the card, so that the next test does not find this one's settings.
    ~MixerStateTest() override { plat::AttachSoundCard(nullptr); }

    // The pointer returned is the same card that the platform now uses, so a test can read and
    // change it behind the mixer's back.
    std::shared_ptr<SoundCard> Attach(SoundCard::Options options) {
        auto card = std::make_shared<SoundCard>(options);
        plat::AttachSoundCard(card);
        return card;
    }
    // Every volume at a whole fifth of its range, which reads back as the same percent, and the
    // switches at telling values, so that whatever the card is left with can be compared.
    static void Distinct(SoundCard& card) {
        // A fifth is 13107, and the factors go round from 1 to 4, so neighbouring faders stand at
        // 20, 40, 60 and 80 percent and a value given back to the wrong fader is likely to show.
        int i = 0;
        ForEachControl(card, [&](const plat::SoundCard::Line&, const plat::SoundCard::Control& c) {
            if (c.type == MIXERCONTROL_CONTROLTYPE_VOLUME)
                card.SetValues(c.id, 1, {int32_t(65535 / 5 * (1 + i++ % 4))});
        });
    }
    // The stored values of every control but the meters.
    static std::map<uint32_t, std::vector<int32_t>> Settled(SoundCard& card) {
        auto all = card.Snapshot();
        ForEachControl(card, [&](const plat::SoundCard::Line&, const plat::SoundCard::Control& c) {
            if (c.type == MIXERCONTROL_CONTROLTYPE_PEAKMETER)
                all.erase(c.id);
        });
        return all;
    }
    // The division cuts off the fraction: 85 percent is stored as 55704, which reads back as 84.
    // Whole fifths come back unchanged.
    static int Percent(SoundCard& card, uint32_t id) { return card.Snapshot()[id][0] * 100 / 65535; }
};

// Takes a snapshot of the card, lets a first mixer open it and change volumes, switches and the
// record selection, and compares again once the last one is closed. Whatever the mixer changes has
// to be given back, apart from the exceptions entered in expected.
TEST_F(MixerStateTest, TheLastCloseGivesBackWhatTheFirstOpenFoundOnEveryKindOfCard) {
    struct Variant {
        const char* name;
        SoundCard::Recording recording;
        bool typeNames, linked;
    } variants[] = {{"multiplexer", SoundCard::Recording::Mux, false, false},
                    {"mixer list", SoundCard::Recording::MixerList, false, false},
                    {"record switches", SoundCard::Recording::Mutes, false, false},
                    {"kind names", SoundCard::Recording::Mux, true, false},
                    {"linked input", SoundCard::Recording::Mux, false, true}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        SoundCard::Options options;
        options.recording = v.recording;
        options.typeNames = v.typeNames;
        options.linkedInput = v.linked;
        auto card = Attach(options);
        Distinct(*card);
        const auto before = Settled(*card);
        // With kind names the same lines are called differently, so the names used to look up
        // controls change with the variant.
        const std::string play = v.typeNames ? "Speakers" : "Volume", rec = v.typeNames ? "Capture" : "Recording";
        const std::string wave = v.typeNames ? "wav" : "Wave", mic = v.typeNames ? "Mike" : "Micro";
        {
            AudioMixer mixer;
            EXPECT_EQ(AudioMixer::IsLinkedInput(), v.linked);
            // Prepared: the wave line at the settings' level, the microphone silent and not heard,
            // the recording level at 85, the monitor off for a line input.
            EXPECT_EQ(Percent(*card, card->ControlId(play, wave, MIXERCONTROL_CONTROLTYPE_VOLUME)), 20);
            EXPECT_EQ(Percent(*card, card->ControlId(play, mic, MIXERCONTROL_CONTROLTYPE_VOLUME)), 0);
            EXPECT_EQ(card->Snapshot()[card->ControlId(play, mic, MIXERCONTROL_CONTROLTYPE_MUTE)][0], 1);
            EXPECT_EQ(Percent(*card, card->ControlId(rec, "", MIXERCONTROL_CONTROLTYPE_VOLUME)), 84);
            // The monitor is found by the microphone's own name only.
            BOOL monitor = TRUE;
            // Where the monitor is found it reads as off; where it is not, the call fails and the
            // TRUE set beforehand stays.
            EXPECT_EQ(mixer.GetMonitor(&monitor), !v.typeNames);
            EXPECT_EQ(monitor, v.typeNames);
            // A second user only counts.
            AudioMixer other;
            other.SetMainVolume(60);
            // Closing the second object must not restore anything yet, since the first still uses
            // the card.
            other.Close();
            EXPECT_EQ(AudioMixer::GetOpenCount(), 1);
            // From here on each kind of control is moved away from its value, so that the
            // comparison after the scope has something to find.
            EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
            EXPECT_TRUE(mixer.SetPlaybackLineVolume(AudioMixer::lineCd, 40, FALSE, FALSE));
            EXPECT_TRUE(mixer.SetPlaybackLineEnabled(AudioMixer::lineMidi, FALSE));
            EXPECT_TRUE(mixer.SetRecordLineVolume(AudioMixer::lineMic, 40));
            EXPECT_EQ(mixer.SetMonitor(TRUE), !v.typeNames);
            EXPECT_TRUE(mixer.SetRecordLineVolume(AudioMixer::lineLineIn, 60));
        }
        // Both objects are gone here, and the first one's destructor has done the last close that
        // restores the card.
        EXPECT_EQ(AudioMixer::GetOpenCount(), 0);
        auto expected = before;
        // The recording level is not part of the snapshot.
        expected[card->ControlId(rec, "", MIXERCONTROL_CONTROLTYPE_VOLUME)] = {65535 * 85 / 100, 65535 * 85 / 100};
        // A card with one fader for the line input keeps the record volumes as they were left.
        if (v.linked)
            expected[card->ControlId(rec, mic, MIXERCONTROL_CONTROLTYPE_VOLUME)] = {65535 * 40 / 100};
        EXPECT_EQ(Settled(*card), expected);
    }
}

// A line held with the word 1 is protected in two ways: sets without force are refused, and the
// last close does not bring back its old volume.
TEST_F(MixerStateTest, AHeldLineKeepsItsVolumeThroughUnforcedSetsAndTheLastClose) {
    auto card = Attach({});
    Distinct(*card);
    const uint32_t cd = card->ControlId("Volume", "CD", MIXERCONTROL_CONTROLTYPE_VOLUME);
    const int start = Percent(*card, cd);
    {
        AudioMixer mixer;
        // The call answers the word that was there before, here 0 for a line not held.
        EXPECT_EQ(mixer.SwapSavedLineVolume(AudioMixer::lineCd, 1), 0);
        EXPECT_FALSE(mixer.SetPlaybackLineVolume(AudioMixer::lineCd, 0, FALSE, FALSE));
        EXPECT_EQ(Percent(*card, cd), start);
        // The last argument forces the change through in spite of the hold.
        EXPECT_TRUE(mixer.SetPlaybackLineVolume(AudioMixer::lineCd, 100, FALSE, TRUE));
        EXPECT_EQ(Percent(*card, cd), 100);
    }
    // Still 100 and not the starting volume: the close passed over the held line.
    EXPECT_EQ(Percent(*card, cd), 100);
    // The next first open clears the words.
    AudioMixer mixer;
    EXPECT_TRUE(mixer.SetPlaybackLineVolume(AudioMixer::lineCd, 0, FALSE, FALSE));
    EXPECT_EQ(mixer.SwapSavedLineVolume(AudioMixer::lineCd, 0), 0);
}

// The rows with separate faders fit level * 100 / 65, held at 100: 13 gives 20, 65 gives 100, and
// 80 would give 123. With a shared fader the level is used as it is, so 40 stays 40.
TEST_F(MixerStateTest, ARecordLevelScalesTheInputsPlaybackUnlessTheFaderIsShared) {
    struct Case {
        bool linked;
        int channels, level, playback;
        bool leftOnly;
    } cases[] = {{false, 2, 65, 100, false}, {false, 2, 80, 100, false}, {false, 2, 13, 20, false},
                 {false, 1, 13, 20, true},   {true, 2, 40, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.linked << " " << c.level << " " << c.channels);
        SoundCard::Options options;
        options.linkedInput = c.linked;
        auto card = Attach(options);
        settings->SetCaptureAudioChannels(c.channels);
        AudioMixer mixer;
        // Starts from the opposite state, the CD recorded and the line input not heard, so that
        // the checks below show what SetRecordLevel itself changed.
        mixer.SelectRecordLine(AudioMixer::lineCd, TRUE);
        mixer.SetPlaybackLineEnabled(AudioMixer::lineLineIn, FALSE);
        EXPECT_TRUE(mixer.SetRecordLevel(c.level));
        const auto values = card->Snapshot()[card->ControlId("Volume", "Line", MIXERCONTROL_CONTROLTYPE_VOLUME)];
        EXPECT_EQ(values[0], 65535 * c.playback / 100);
        // With one capture channel only the left side is heard, so the right value is 0; otherwise
        // both sides are equal.
        EXPECT_EQ(values[1], c.leftOnly ? 0 : values[0]);
        // The input is recorded and heard, the microphone is not heard.
        EXPECT_TRUE(mixer.IsRecordLineSelected(AudioMixer::lineLineIn));
        EXPECT_FALSE(mixer.IsRecordLineSelected(AudioMixer::lineCd));
        EXPECT_TRUE(mixer.IsPlaybackLineEnabled(AudioMixer::lineLineIn));
        EXPECT_FALSE(mixer.IsPlaybackLineEnabled(AudioMixer::lineMic));
        EXPECT_EQ(AudioMixer::GetCurrentRecordLine(), AudioMixer::lineLineIn);
    }
}

// From 100 a silent meter gives 80 and then 64. A reading of half then takes a fifth of the 14
// between, to 61.2, read as 61. The last row shows that a negative reading counts by its size.
TEST_F(MixerStateTest, TheRecordPeakRisesAtOnceAndFallsByAFifthOfTheDifference) {
    auto card = Attach({});
    AudioMixer mixer;
    mixer.SelectRecordLine(AudioMixer::lineLineIn, TRUE);
    const uint32_t meter = card->ControlId("Recording", "Line", MIXERCONTROL_CONTROLTYPE_PEAKMETER);
    struct Step {
        int32_t reading;
        int peak;
    } steps[] = {{32767, 100}, {0, 80}, {0, 64}, {16383, 61}, {32767, 100}, {-32768, 100}};
    for (const Step& s : steps) {
        card->SetReading(meter, s.reading);
        // Each call takes one step of the fall, so it is made exactly once for each row.
        int peak = -1;
        EXPECT_TRUE(mixer.GetRecordPeak(&peak));
        EXPECT_EQ(peak, s.peak) << s.reading;
    }
    double line = -1;
    // The peak of a single line is not smoothed: 16384 of 32768 reads as 0.5 at once, although the
    // record peak stood at 100 just before.
    card->SetReading(meter, -16384);
    EXPECT_TRUE(mixer.GetLinePeak(AudioMixer::lineLineIn, &line));
    EXPECT_DOUBLE_EQ(line, 0.5);
}

// Without a card there is no meter: the reading is the middle one and the call fails.
TEST_F(MixerStateTest, WithoutACardThePeakReadsHalf) {
    auto card = Attach({});
    AudioMixer mixer;
    card->SetPresent(false);
    // Starts at -1, so that the 0.5 is seen to be written by the call although it fails.
    double peak = -1;
    EXPECT_FALSE(mixer.GetLinePeak(AudioMixer::lineLineIn, &peak));
    EXPECT_DOUBLE_EQ(peak, 0.5);
    int percent = -1;
    EXPECT_FALSE(mixer.GetRecordPeak(&percent));
    EXPECT_EQ(percent, 50);
    // The card is back before the mixer's destructor runs, so the last close finds it present.
    card->SetPresent(true);
}

// Mode 0 keeps the present volume of 40 and sets the 80 of the settings; mode 1 gives the 40 back.
TEST_F(MixerStateTest, TapeOutputSetsTheMasterVolumeAndGivesTheOldOneBack) {
    Attach({});
    settings->SetMasterVolume(80);
    AudioMixer mixer;
    EXPECT_TRUE(mixer.SetMainVolume(40));
    mixer.SetRecordingMode(0);
    int main = -1;
    mixer.GetMainVolume(&main);
    EXPECT_EQ(main, 80);
    mixer.SetRecordingMode(1);
    mixer.GetMainVolume(&main);
    EXPECT_EQ(main, 40);
    // Ending twice gives nothing back the second time.
    mixer.SetMainVolume(60);
    mixer.SetRecordingMode(1);
    mixer.GetMainVolume(&main);
    EXPECT_EQ(main, 60);
    EXPECT_EQ(AudioMixer::GetRecordingMode(), 1);
}

TEST_F(MixerStateTest, SwitchingToTheMicrophoneSilencesTheLineInputAndTurnsTheMonitorOn) {
    auto card = Attach({});
    // Set before the mixer is constructed, because the first open already reads it to decide on
    // the monitor.
    settings->SetCamcorderAudioIn(TRUE);
    AudioMixer mixer;
    BOOL monitor = FALSE;
    ASSERT_TRUE(mixer.GetMonitor(&monitor));
    EXPECT_TRUE(monitor);  // the first open already sets it for a microphone input
    // Turned off by hand, so that the monitor found on afterwards is the work of SwitchInput.
    mixer.SetMonitor(FALSE);
    EXPECT_TRUE(mixer.SwitchInput());
    EXPECT_TRUE(mixer.GetMonitor(&monitor) && monitor);
    EXPECT_TRUE(mixer.IsPlaybackLineEnabled(AudioMixer::lineMic));
    EXPECT_FALSE(mixer.IsPlaybackLineEnabled(AudioMixer::lineLineIn));
    // With the camcorder setting on, the line chosen from the settings is the microphone.
    EXPECT_TRUE(mixer.SelectSettingsRecordLine());
    EXPECT_TRUE(mixer.IsRecordLineSelected(AudioMixer::lineMic));
    EXPECT_TRUE(mixer.SetBoost(TRUE));
    BOOL boost = FALSE;
    EXPECT_TRUE(mixer.GetBoost(&boost) && boost);
}

TEST_F(MixerStateTest, AFaderWithoutARangeReadsFiftyAndALongControlListIsReadWhole) {
    SoundCard::Options options;
    options.waveExtras = true;
    auto card = std::make_shared<FlatFaderCard>(options);
    plat::AttachSoundCard(card);
    AudioMixer mixer;
    int percent = -1;
    // With the largest value equal to the smallest no percentage can be worked out, so the call
    // fails and still writes 50.
    EXPECT_FALSE(mixer.GetPlaybackLineVolume(AudioMixer::lineLineIn, &percent));
    EXPECT_EQ(percent, 50);
    // The CD's fader has a range, so reading it works on the same card.
    EXPECT_TRUE(mixer.GetPlaybackLineVolume(AudioMixer::lineCd, &percent));

    // The device, the playback destination and the wave source are built in this order, because
    // each is given the one before it.
    MixerDevice device;
    MainVolumeMixerLine playback(device);
    SrcMixerLine wave(playback, "Wave");
    ASSERT_TRUE(wave.IsFound());
    EXPECT_EQ(wave.GetTypeName(), CString("Source"));
    EXPECT_EQ(playback.GetTypeName(), CString("Destination"));
    std::vector<MixerControl> controls;
    ASSERT_TRUE(wave.GetControls(&controls));
    // All 9 controls must arrive, the extra ones included, and not just the first few.
    EXPECT_EQ(controls.size(), 9u);
    MixerControl treble;
    EXPECT_TRUE(wave.FindControlByName("Treble", &treble));
    MixerControl meter;
    // The search goes by the class of meters, and the control found carries the narrower type of a
    // peak meter.
    EXPECT_TRUE(wave.FindControlByClass(MIXERCONTROL_CT_CLASS_METER, &meter));
    EXPECT_EQ(meter.dwControlType, static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_PEAKMETER));
}

TEST_F(MixerStateTest, AFailingCallDuringTheFirstOpenDoesNotStopTheLaterSteps) {
    auto card = Attach({});
    // Only the very next call to the card fails, so it has to be set up before the mixer's
    // constructor makes that call.
    card->FailNextCall(MMSYSERR_ERROR);
    AudioMixer mixer;
    // The later steps still ran: the driver is logged, the wave line stands at its level of 20
    // percent and the microphone is muted, just as after an open without a failure.
    EXPECT_TRUE(Traced("AudioMixer: Kavlo Sound Mixer, driver version 0x402\n"));
    EXPECT_EQ(Percent(*card, card->ControlId("Volume", "Wave", MIXERCONTROL_CONTROLTYPE_VOLUME)), 20);
    EXPECT_EQ(card->Snapshot()[card->ControlId("Volume", "Micro", MIXERCONTROL_CONTROLTYPE_MUTE)][0], 1);
}

}  // namespace
