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

class AudioMixerTest : public ::testing::Test {
protected:
    // Chooses the card's variant before its first use.
    void Bench(const std::string& lines) {
        std::ofstream(root_.Linux("bench.ini"), std::ios::app) << "\n[Sound card]\n" << lines << "\n";
    }
    std::shared_ptr<devices::SoundCard> Card() {
        return std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard());
    }
    // The recording list's item states (multiplexer or mixer list).
    std::vector<int32_t> ListStates(uint32_t type) {
        auto card = Card();
        return card->Snapshot()[card->ControlId("Recording", "", type)];
    }
    // Whether each recording line's own record switch is on (mute off).
    std::vector<int32_t> Recorded() {
        auto card = Card();
        std::vector<int32_t> on;
        for (const char* line : {"CD", "Line", "Micro", "MIDI"}) {
            uint32_t id = card->ControlId("Recording", line, MIXERCONTROL_CONTROLTYPE_MUTE);
            on.push_back(id ? !card->Snapshot()[id][0] : -1);
        }
        return on;
    }

    kavlo::test::TempRoot root_;
};

TEST_F(AudioMixerTest, AMultiplexerRecordsTheLastLineSelectedAndALineItLacksChangesNothing) {
    AudioMixer mixer;
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{1, 0, 0, 0}));
    // This card records no wave output: neither "Wave" nor "wav" is among its recording lines.
    EXPECT_FALSE(mixer.SelectRecordLine(AudioMixer::lineWave, TRUE));
    EXPECT_EQ(AudioMixer::GetCurrentRecordLine(), AudioMixer::lineWave);
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{1, 0, 0, 0}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{0, 0, 0, 1}));
}

TEST_F(AudioMixerTest, AMixerListAddsAndRemovesLinesLeavingTheOthers) {
    Bench("Recording=mixer");
    AudioMixer mixer;
    // The line input starts selected on this card.
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MIXER), (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineMidi, TRUE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MIXER), (std::vector<int32_t>{1, 1, 0, 1}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineLineIn, FALSE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MIXER), (std::vector<int32_t>{1, 0, 0, 1}));
}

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

TEST_F(AudioMixerTest, LinesKnownOnlyByTheirKindAreFoundByTheKindsNames) {
    for (const char* recording : {"mux", "mute"}) {
        SCOPED_TRACE(recording);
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
    plat::AttachSoundCard(nullptr);
}

TEST_F(AudioMixerTest, ACardThatIsGoneSelectsNothingAndOneThatCameBackIsFoundAgain) {
    AudioMixer mixer;
    Card()->SetPresent(false);
    EXPECT_FALSE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    Card()->SetPresent(true);
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(mixer.SelectRecordLine(AudioMixer::lineCd, TRUE));
    EXPECT_EQ(ListStates(MIXERCONTROL_CONTROLTYPE_MUX), (std::vector<int32_t>{1, 0, 0, 0}));
}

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

TEST_F(AudioMixerTest, TheLineTableNamesEachLineAndItsKind) {
    const char* names[] = {"CD", "Line", "Mic", "MIDI", "Wave"};
    const char* kinds[] = {"Compact Disc", "Aux", "Mike", "Synth", "wav"};
    for (int line = 0; line < AudioMixer::lineCount; ++line) {
        EXPECT_EQ(AudioMixer::GetLineName(line), CString(names[line]));
        EXPECT_EQ(AudioMixer::GetLineTypeName(line), CString(kinds[line]));
    }
    EXPECT_EQ(AudioMixer::GetLineName(5), CString("Unknown"));
    EXPECT_EQ(AudioMixer::GetLineTypeName(-1), CString("Unknown"));
}

}  // namespace
