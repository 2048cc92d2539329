// A tape made with the delays a calibration stored is the movie, frame for frame: the calibration
// reads the record deck's delays as the tape maker counts them.
#include <fstream>
#include <string>

#include "content/Transition.h"
#include "../../output/tests/tape_kit.h"
#include "capture/AutoCalDlg.h"
#include "capture/Calibrator.h"
#include "plat/Dialogs.h"
#include "plat/User.h"

namespace {

class CalibratedTape : public tape_kit::TapeRunTest {
protected:
    // Walks the calibration dialog through its run to its end.
    static void AnswerCalibrationDialog() {
        plat::dialogs::ScriptedAnswer answer;
        answer.kind = plat::dialogs::DialogKind::Dialog;
        answer.button = 0;
        answer.action = [](HWND window) {
            auto* dialog = static_cast<AutoCalDlg*>(CWnd::FromHandlePermanent(window));
            auto press = [window](int id) {
                ::SendMessageA(window, WM_COMMAND, id, 0);
                plat::user::PumpUntilIdle();
            };
            press(AutoCalDlg::idNext);
            press(AutoCalDlg::idNext);
            dialog->GetCalibration()->Join();
            ::SendMessageA(window, WM_TIMER, AutoCalDlg::timerPoll, 0);
            plat::user::PumpUntilIdle();
            press(AutoCalDlg::idNext);
            press(AutoCalDlg::idNext);
        };
        plat::dialogs::PushAnswer(answer);
    }
};

// A record deck of other latencies than the defaults' (45 and 3 frames): the stored delays are its
// latencies and the six frames of its remote's send, and a movie of cuts, transitions, a still and
// a title made on a fresh tape with them is on it frame for frame.
TEST_F(CalibratedTape, AMovieMadeAfterACalibrationIsOnTheTapeFrameForFrame) {
    Bench("[Ports]\r\nLPT1=box\r\nCOM1=deckcable\r\n[Box]\r\nPort=LPT1\r\n[Deck cable]\r\nType=1\r\n"
          "[Source deck]\r\nProtocol=LANC\r\nTape=sample\r\n"
          "[Record deck]\r\nProtocol=Infrared\r\nTape=blank\r\nCodeSet=Aldana 2\r\nRecordLatency=30\r\n"
          "PauseLatency=5\r\n");
    AnswerCalibrationDialog();
    ASSERT_TRUE(RunRecordDeckCalibration());
    EXPECT_EQ(settings->GetRecordDelay(), 30 + 6);
    EXPECT_EQ(settings->GetPauseDelay(), 5 + 6);

    // A new tape in the record deck for the movie.
    std::ofstream(root.Linux("tapes/fresh.tape"), std::ios::trunc)
        << "[Tape]\nId=7\nLeader=60\nLength=108000\nTimecode=1\n";
    {
        auto guard = cable->Lock();
        devices::DeckOptions options = cable->GetOptions().decks[1];
        options.tape = "fresh";
        cable->SetDeck(1, options);
    }
    RefPtr<ClipList> movie(new ClipList);
    RefPtr<SourceTape> a = Tape("a");
    Add(*movie, Transition::TransitionOfType(Transition::typeDissolve, 0), 0, 0, 15);
    AddScene(*movie, a, 0, 300, 90);
    AddScene(*movie, a, 90, 1000, 60);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0x00FF8000)), 0, 150, 60);
    AddScene(*movie, a, 210, 600, 90);
    Add(*movie, Transition::TransitionOfType(Transition::typeFade, 0), 0, 285, 15);
    CRect titleBox(20, 20, 140, 100);
    Add(*movie, GraphicAsset::GraphicAssetOfDib(Picture(0xFFFFFFFF, &titleBox)), 1, 100, 30);
    movie->LinkClips();

    InsertTapeOnAnswer("sample");
    tape_kit::StepMaker maker;
    Run(maker, movie);
    EXPECT_TRUE(maker.IsCompleted()) << log_kit::TracesAfterHeader("C:\\deck.log");
    cable->Flush();
    devices::Tape& record = *cable->FindTape("fresh");
    ASSERT_FALSE(record.RecordedPositions().empty());
    EXPECT_EQ(tape_kit::CompareMovie(record, Finder(), *movie, [](const Clip&) { return std::string("sample"); },
                                     record.RecordedPositions().front()),
              "");
}

}  // namespace
