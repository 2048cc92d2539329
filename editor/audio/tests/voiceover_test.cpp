// The voice-over's parts that need no running player: the lamp for each state and blink phase, a
// level dragged on the slider as one undo step (the settings' level with it), and a preparation
// that finds no microphone leaving the recorder idle.
#include "../../model/tests/command_kit.h"
#include "audio/AudioMixer.h"
#include "audio/VoiceoverRecorder.h"
#include "audio/VoiceoverRecorderTool.h"
#include "audio/VoiceoverVolumeCommand.h"
#include "devices/SoundCard.h"

using namespace model_kit;

namespace {

TEST(VoiceoverLamp, BlinksOnForFourteenOfEverySixteenTenthsInStandbyAndWhileRecording) {
    using Tool = VoiceoverRecorderTool;
    // A lamp is on while the tick modulo 1600 is below 1400, so the rows sit on both sides of each
    // edge: 1399 is on, 1400 off, 1600 on again. 3100 leaves 1500 and is off, and so does 17500,
    // while 16000 leaves 0 and is on. Busy shares the standby lamp, and idle shows the recording
    // lamp's off picture at any phase.
    const struct {
        int state;
        DWORD tick;
        int lamp;
    } cases[] = {
        {VoiceoverRecorder::stateIdle, 0, Tool::lampRecordingOff},
        {VoiceoverRecorder::stateIdle, 1500, Tool::lampRecordingOff},
        {VoiceoverRecorder::stateStandby, 0, Tool::lampStandbyOn},
        {VoiceoverRecorder::stateStandby, 1399, Tool::lampStandbyOn},
        {VoiceoverRecorder::stateStandby, 1400, Tool::lampStandbyOff},
        {VoiceoverRecorder::stateStandby, 1599, Tool::lampStandbyOff},
        {VoiceoverRecorder::stateStandby, 1600, Tool::lampStandbyOn},
        {VoiceoverRecorder::stateBusy, 3100, Tool::lampStandbyOff},
        {VoiceoverRecorder::stateRecording, 16000, Tool::lampRecordingOn},
        {VoiceoverRecorder::stateRecording, 17500, Tool::lampRecordingOff},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tool::LampFor(c.state, c.tick), c.lamp) << c.state << " at " << c.tick;
}

class VoiceoverTest : public CommandTest {
protected:
    VoiceoverTest() : CommandTest(true) {
        // The commands are given only a level, no recorder, so the test's recorder has to be in
        // the view before one of them runs. The fixture keeps a second pointer to look at it and
        // never deletes it.
        view->m_pVoiceoverRecorder = new VoiceoverRecorder;
        recorder = view->m_pVoiceoverRecorder;
    }
    VoiceoverRecorder* recorder = NULL;
};

TEST_F(VoiceoverTest, ASliderDragIsOneStepWhoseUndoBringsBackTheLevelFromBefore) {
    EXPECT_EQ(recorder->GetVoiceoverLevel(), 1000) << "the settings' microphone level of 100, times ten";
    const int steps = undoer.GetUndoCount();
    // The four executes stand for the slider's moves in one drag. They must fold into the first
    // step, which keeps 1000 as its old level; otherwise the undo below would stop at 600.
    for (int level : {900, 750, 600, 420})
        VoiceoverVolumeCommand(level).Execute(TRUE);
    EXPECT_EQ(undoer.GetUndoCount(), steps + 1);
    EXPECT_EQ(recorder->GetVoiceoverLevel(), 420);
    EXPECT_EQ(settings->GetMicrophoneRecordLevel(), 42);
    AudioMixer mixer;
    // Starts outside the percent range, so a read that sets nothing cannot pass for 42.
    int recorded = -1;
    mixer.GetRecordLineVolume(AudioMixer::lineMic, &recorded);
    // One percent of slack allows for rounding on the mixer's own scale.
    EXPECT_NEAR(recorded, 42, 1);
    undoer.Undo();
    EXPECT_EQ(recorder->GetVoiceoverLevel(), 1000);
    EXPECT_EQ(settings->GetMicrophoneRecordLevel(), 100);
    undoer.Redo();
    EXPECT_EQ(recorder->GetVoiceoverLevel(), 420);
    // Its stored form: the level.
    VoiceoverVolumeCommand fresh;
    EXPECT_EQ(fresh.m_nLevel, 500);
    std::vector<BYTE> bytes = Store([&](CArchive& ar) { VoiceoverVolumeCommand(420).Serialize(ar); });
    // 420 is 0x1A4, written as four bytes with the low byte first.
    EXPECT_EQ(bytes, (std::vector<BYTE>{0xA4, 0x01, 0, 0}));
}

TEST_F(VoiceoverTest, WithoutAMicrophoneThePreparationFailsAndLeavesTheRecorderIdle) {
    std::dynamic_pointer_cast<devices::SoundCard>(plat::CurrentSoundCard())->SetPresent(false);
    EXPECT_FALSE(recorder->Prepare());
    EXPECT_EQ(recorder->GetState(), VoiceoverRecorder::stateIdle);
    // The failed preparation must not leave a half-built engine behind either.
    EXPECT_EQ(recorder->GetEngine(), nullptr);
    // Recording after a failed preparation starts nothing.
    recorder->BeginRecording();
    EXPECT_EQ(recorder->GetState(), VoiceoverRecorder::stateIdle);
}

}  // namespace
