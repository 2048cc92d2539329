// The calibration's variant that tries both video inputs: a tape that shows nothing on either input
// is played on input 1, then on input 2, and the run fails with "playback failed"; the box is left
// open on the input it had.
#include <vector>

#include "../../output/tests/deck_kit.h"
#include "KestorPlus.h"
#include "capture/Calibrator.h"
#include "capture/HardwareManager.h"

using deck_kit::HardwareTest;

namespace {

// Keeps the tape blank (the record commands go nowhere) and notes the box's input at each play.
class BlankTapeCalibration : public AutoCalibrate {
public:
    int RecordDeckCommand(int command) override {
        if (command == cmdRecord || command == cmdRecordPause)
            return 1;
        if (command == cmdPlay)
            inputsPlayed.push_back(m_pKestor->GetVideoFormat());
        return AutoCalibrate::RecordDeckCommand(command);
    }
    std::vector<KR_VIDEO_FORMAT> inputsPlayed;
};

class CalibrationFormatsTest : public HardwareTest {};

TEST_F(CalibrationFormatsTest, ABlankTapeIsPlayedOnBothInputsAndTheBoxIsPutBack) {
    ASSERT_TRUE(hardware.OpenKestorPort());
    BlankTapeCalibration calibration;
    ASSERT_EQ(calibration.Init(), 1);
    calibration.m_repetitions = 1;
    Kestor* box = hardware.GetKestor();
    box->SetVideoFormat(KR_INPUT_1);
    EXPECT_EQ(calibration.MeasureBothFormats(), 0);
    EXPECT_EQ(calibration.m_status, Calibrator::statusPlaybackFailed);
    EXPECT_EQ(calibration.inputsPlayed, (std::vector<KR_VIDEO_FORMAT>{KR_INPUT_1, KR_INPUT_2}));
    EXPECT_EQ(box->GetVideoFormat(), KR_INPUT_1);
    EXPECT_EQ(box->GetErrorCode(), KR_ERR_NONE) << "opened again";
}

TEST_F(CalibrationFormatsTest, WithoutABoxOrADeckManagerNothingIsTried) {
    BlankTapeCalibration noBox;
    EXPECT_EQ(noBox.MeasureBothFormats(), 0);
    EXPECT_EQ(noBox.m_status, Calibrator::statusNoKestor);
    BlankTapeCalibration noDecks;
    noDecks.m_pKestor = static_cast<KestorPlus*>(hardware.GetKestor());
    EXPECT_EQ(noDecks.MeasureBothFormats(), 0);
    EXPECT_EQ(noDecks.m_status, Calibrator::statusNoDeckManager);
    EXPECT_TRUE(noDecks.inputsPlayed.empty());
}

}  // namespace
