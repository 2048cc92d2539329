// The record-deck calibration on the bench: it reads the delays the tape maker counts from its commands,
// and fails with its status for each thing that can go wrong.
#include <algorithm>
#include <fstream>
#include <vector>

#include "../../output/tests/deck_kit.h"
#include "KestorPlus.h"
#include "capture/AutoCalDlg.h"
#include "capture/Calibrator.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "capture/HardwareManager.h"
#include "output/DeckManager.h"
#include "output/TapeMaker.h"
#include "plat/Clock.h"
#include "shell/StringUtil.h"

using deck_kit::DeckTest;

namespace {

std::string BenchWithLatencies(int record, int pause, const std::string& tape = "blank") {
    return "[Ports]\r\nLPT1=box\r\nCOM1=deckcable\r\n[Box]\r\nPort=LPT1\r\n[Deck cable]\r\nType=1\r\n"
           "[Source deck]\r\nProtocol=LANC\r\nTape=sample\r\n"
           "[Record deck]\r\nProtocol=Infrared\r\nTape=" +
           tape + "\r\nCodeSet=Aldana 2\r\nRecordLatency=" + std::to_string(record) +
           "\r\nPauseLatency=" + std::to_string(pause) + "\r\n";
}

class CalibrationTest : public DeckTest {
protected:
    CalibrationTest() {
        app.m_pHardwareManager = &hardware;
        // The bench's box counts its fields from the clock's zero: starting on a moment where the
        // fields of both video standards begin (16683 us NTSC fields, 40 ms PAL frames) makes every
        // run see the same field edges, so a run gives the same readings each time.
        const uint64_t fieldsOfBothStandards = 16683ull * 40;
        plat::Clock::Advance(fieldsOfBothStandards - plat::Clock::PeekMs() % fieldsOfBothStandards);
    }
    ~CalibrationTest() override {
        hardware.DisconnectDecks();
        hardware.DeleteKestor();
        app.m_pHardwareManager = NULL;
    }
    // Presses a button of the calibration dialog; the step it shows then.
    static int Press(HWND window, int id) {
        ::SendMessageA(window, WM_COMMAND, id, 0);
        plat::user::PumpUntilIdle();
        return static_cast<AutoCalDlg*>(CWnd::FromHandlePermanent(window))->GetStep();
    }
    HardwareManager hardware;
};

// The calibration reads the delays the tape maker counts from its commands: the record deck's
// latencies and the frames its remote takes to send a code (1 to 15 bursts), on both video
// standards. Each bench's blank tape stands where it was put in, after its leader, as the default
// bench's does: the run rewinds it before recording. The 4-second wipes (W frames) show a record
// delay up to 0.95 W - 34 frames and a pause delay up to 0.95 W - 59, and the playback finds the
// first wipe in its 16 seconds while twice the pause latency's excess over the record latency,
// with the send, is at most W - 60 frames; a deck the settings accept beyond these fails with the
// status the measurement ends with and leaves no delays. On the held clock the run is the same
// every time, however busy the machine; one repetition shows the readings (the dialog's test runs
// three).
class CalibrationBenches : public CalibrationTest {};

TEST_F(CalibrationBenches, TheCalibrationReadsTheDelaysTheTapeMakerCounts) {
    struct Case {
        int record, pause, bursts;
        bool pal;
        int status;  // statusOk: read
    } cases[] = {
        // NTSC: W = 120.
        {45, 3, 3, false, Calibrator::statusOk},
        {20, 9, 3, false, Calibrator::statusOk},
        {60, 0, 1, false, Calibrator::statusOk},
        {30, 12, 5, false, Calibrator::statusOk},
        {10, 1, 2, false, Calibrator::statusOk},
        {74, 49, 3, false, Calibrator::statusOk},   // the latest record (80) and pause (55) delays
        {0, 15, 15, false, Calibrator::statusOk},   // the pause's latest excess, at the most bursts
        {76, 0, 3, false, Calibrator::statusInconsistent},  // record 82: its sample read 81
        {40, 52, 3, false, Calibrator::statusInconsistent},  // pause 58: its frame read 59
        {1000, 1000, 15, false, Calibrator::statusNoPictureChange},
        // PAL: W = 100.
        {45, 3, 3, true, Calibrator::statusOk},
        {30, 5, 5, true, Calibrator::statusOk},
        {20, 9, 3, true, Calibrator::statusOk},
        {56, 31, 3, true, Calibrator::statusOk},    // the latest record (61) and pause (36) delays
        {0, 19, 1, true, Calibrator::statusOk},     // the pause's latest excess, at the fewest bursts
        {0, 7, 15, true, Calibrator::statusOk},     // and at the most
        {58, 0, 3, true, Calibrator::statusInconsistent},  // record 63: its sample read 62
        {0, 20, 1, true, Calibrator::statusNoPictureChange},  // the first wipe after the 16 seconds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.record << "/" << c.pause << ", " << c.bursts << " bursts"
                                        << (c.pal ? ", PAL" : ""));
        hardware.DisconnectDecks();
        hardware.DeleteKestor();
        // Each bench records on a blank tape of its own.
        const std::string tape = "blank" + std::to_string(&c - cases);
        std::ofstream(root.Linux("tapes/" + tape + ".tape"), std::ios::trunc)
            << "[Tape]\nId=" << 10 + (&c - cases) << "\nLeader=60\nLength=108000\nTimecode=1\n";
        Bench(BenchWithLatencies(c.record, c.pause, tape));
        // The box and the decks run in the standard, the decks opened in it by the deck manager.
        settings->SetVideoStandard(c.pal ? 1 : 0);
        if (DeckManager* decks = hardware.GetDeckManager(FALSE))
            decks->SetVideoStandard(c.pal ? 1 : 0);
        ASSERT_TRUE(hardware.OpenKestorPort());
        AutoCalibrate calibration;
        ASSERT_EQ(calibration.Init(), 1);
        // The remote's send time, set as the options set it once the record deck is there.
        settings->SetInfraredBursts(c.bursts);
        hardware.ApplyIrRecordSettings();
        const int send = TapeMaker::MsToFrames(c.bursts * deckwire::kBurstMs);
        calibration.m_repetitions = 1;
        const int ok = calibration.Run();
        EXPECT_EQ(calibration.m_status, c.status);
        if (c.status == Calibrator::statusOk) {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(calibration.m_recordResult, c.record + send);
            EXPECT_EQ(calibration.m_pauseResult, c.pause + send);
        } else {
            EXPECT_EQ(ok, 0);
            EXPECT_EQ(calibration.m_recordResult, 0);
            EXPECT_EQ(calibration.m_pauseResult, 0);
        }
        // The recording goes with its bench.
        hardware.DisconnectDecks();
        cable->Flush();
        auto guard = cable->Lock();
        if (std::shared_ptr<devices::Tape> recorded = cable->FindTape(tape))
            recorded->Erase();
    }
}

TEST_F(CalibrationTest, FailuresEndWithTheirStatus) {
    // Without Init there is no box; with a box but no deck manager, status 1.
    AutoCalibrate noInit;
    EXPECT_EQ(noInit.RunOnce(), AutoCalibrate::resultFailed);
    EXPECT_EQ(noInit.m_status, Calibrator::statusNoKestor);
    Calibrator noDecks;
    noDecks.m_pKestor = static_cast<KestorPlus*>(hardware.GetKestor());
    EXPECT_EQ(noDecks.Measure(), 0);
    EXPECT_EQ(noDecks.m_status, Calibrator::statusNoDeckManager);

    // A blank tape played back shows no picture change within 16 seconds.
    ASSERT_TRUE(hardware.OpenKestorPort());
    AutoCalibrate blank;
    ASSERT_EQ(blank.Init(), 1);
    blank.m_skipRecording = 1;
    EXPECT_EQ(blank.RunOnce(), AutoCalibrate::resultFailed);
    EXPECT_EQ(blank.m_status, Calibrator::statusNoPictureChange);

    // A cancel on the worker ends the run with "cancelled"; a second cancel after the end does nothing.
    AutoCalibrate cancelled;
    ASSERT_EQ(cancelled.Init(), 1);
    ASSERT_EQ(cancelled.Start(), 1);
    EXPECT_EQ(cancelled.GetResult(), AutoCalibrate::resultRunning);
    EXPECT_EQ(cancelled.Cancel(), 1);
    cancelled.Join();
    EXPECT_EQ(cancelled.GetResult(), AutoCalibrate::resultCancelled);
    EXPECT_EQ(cancelled.m_status, Calibrator::statusCancelled);
    EXPECT_EQ(cancelled.Cancel(), 0);
}

// The dialog walked step by step: introduction, tape, the measurement started and cancelled.
TEST_F(CalibrationTest, DialogStepsAndCancel) {
    ASSERT_TRUE(hardware.OpenKestorPort());
    std::vector<int> steps;
    BOOL nextDuringRun = TRUE, backAtStep2 = FALSE;
    auto shot = [](HWND dialog, const char* name) {
        RECT rect;
        ::GetWindowRect(dialog, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &rect);
    };
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = IDCANCEL;
    answer.action = [&](HWND window) {
        auto* dialog = static_cast<AutoCalDlg*>(CWnd::FromHandlePermanent(window));
        auto press = [&](int id) { steps.push_back(Press(window, id)); };
        steps.push_back(dialog->GetStep());
        shot(window, "calibration_step1");
        press(AutoCalDlg::idNext);
        backAtStep2 = ::IsWindowEnabled(::GetDlgItem(window, AutoCalDlg::idBack));
        shot(window, "calibration_step2");
        press(AutoCalDlg::idBack);
        press(AutoCalDlg::idNext);
        press(AutoCalDlg::idNext);
        nextDuringRun = ::IsWindowEnabled(::GetDlgItem(window, AutoCalDlg::idNext));
        shot(window, "calibration_step3");
    };
    plat::dialogs::PushAnswer(answer);
    AutoCalibrate calibration;
    ASSERT_EQ(calibration.Init(), 1);
    AutoCalDlg dialog(&calibration);
    EXPECT_FALSE(dialog.DoModal()) << "cancelled";
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 1, 2, 3}));
    EXPECT_TRUE(backAtStep2);
    EXPECT_FALSE(nextDuringRun) << "next waits for the measurement";
    EXPECT_EQ(calibration.GetResult(), AutoCalibrate::resultCancelled);
}

// A whole run through the dialog: the measurement on its worker (the dialog's thread waits for it,
// so that only the worker moves the held clock), the result shown, and the delays stored. The
// dialog starts the run later than the latency test does, at a moment where a record run once
// began right on a frame edge of the recorder and left blank frames on the tape.
TEST_F(CalibrationTest, DialogRunsTheMeasurementAndStoresTheDelays) {
    Bench(BenchWithLatencies(30, 5));
    ASSERT_TRUE(hardware.OpenKestorPort());
    settings->SetRecordDelay(0);
    settings->SetPauseDelay(0);
    SetAutoCalibrationDone(FALSE);
    std::vector<int> steps;
    CString doneText;
    BOOL nextWhenDone = FALSE;
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = 0;
    answer.action = [&](HWND window) {
        auto* dialog = static_cast<AutoCalDlg*>(CWnd::FromHandlePermanent(window));
        auto press = [&](int id) { steps.push_back(Press(window, id)); };
        press(AutoCalDlg::idNext);
        press(AutoCalDlg::idNext);
        ASSERT_EQ(dialog->GetStep(), 3);
        dialog->GetCalibration()->Join();
        ::SendMessageA(window, WM_TIMER, AutoCalDlg::timerPoll, 0);
        plat::user::PumpUntilIdle();
        char text[256] = {};
        ::GetDlgItemTextA(window, AutoCalDlg::idText, text, sizeof text);
        doneText = text;
        nextWhenDone = ::IsWindowEnabled(::GetDlgItem(window, AutoCalDlg::idNext));
        RECT rect;
        ::GetWindowRect(window, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("calibration_done"), &rect);
        press(AutoCalDlg::idNext);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("calibration_step4"), &rect);
        press(AutoCalDlg::idNext);
    };
    plat::dialogs::PushAnswer(answer);
    EXPECT_TRUE(RunRecordDeckCalibration());
    EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 4}));
    EXPECT_EQ(doneText, LoadResString(50611));
    EXPECT_TRUE(nextWhenDone);
    // The deck's latencies and the six frames of its remote's send.
    EXPECT_EQ(settings->GetRecordDelay(), 30 + 6);
    EXPECT_EQ(settings->GetPauseDelay(), 5 + 6);
    EXPECT_TRUE(GetAutoCalibrationDone());
}

// The set-up's calibration opens the box through the manager when nothing opened it yet, and
// leaves it open through the manager after the run.
TEST_F(CalibrationTest, TheCalibrationOpensTheBoxThroughTheManager) {
    Bench(BenchWithLatencies(30, 5));
    hardware.CloseKestor();
    settings->SetPauseDelay(0);
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = 0;
    answer.action = [&](HWND window) {
        auto* dialog = static_cast<AutoCalDlg*>(CWnd::FromHandlePermanent(window));
        Press(window, AutoCalDlg::idNext);
        Press(window, AutoCalDlg::idNext);
        dialog->GetCalibration()->Join();
        ::SendMessageA(window, WM_TIMER, AutoCalDlg::timerPoll, 0);
        plat::user::PumpUntilIdle();
        Press(window, AutoCalDlg::idNext);
        Press(window, AutoCalDlg::idNext);
    };
    plat::dialogs::PushAnswer(answer);
    EXPECT_TRUE(RunRecordDeckCalibration());
    EXPECT_EQ(settings->GetPauseDelay(), 5 + 6);
    EXPECT_TRUE(hardware.m_bKestorOpen.load());
}

// After an upgrade the earlier product's delays are offered first; taking them ends the set-up.
TEST_F(CalibrationTest, PreviousValuesAfterAnUpgrade) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmora Systems\\Kavlo 400\\Install", 0, NULL, 0,
                              KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    const DWORD one = 1, record = 52, pause = 5;
    RegSetValueExA(key, "Kavlo200 Upgrade", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExA(key, "Kavlo200 record delay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&record), 4);
    RegSetValueExA(key, "Kavlo200 pause delay", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pause), 4);
    RegCloseKey(key);
    ASSERT_TRUE(hardware.OpenKestorPort());
    std::vector<int> steps;
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = 0;
    answer.action = [&](HWND window) {
        auto* dialog = static_cast<AutoCalDlg*>(CWnd::FromHandlePermanent(window));
        steps.push_back(dialog->GetStep());
        ::SendMessageA(window, WM_COMMAND, AutoCalDlg::idExtra, 0);
        steps.push_back(dialog->GetStep());
        RECT rect;
        ::GetWindowRect(window, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("calibration_previous"), &rect);
        ::SendMessageA(window, WM_COMMAND, AutoCalDlg::idNext, 0);
    };
    plat::dialogs::PushAnswer(answer);
    EXPECT_TRUE(RunRecordDeckCalibration());
    EXPECT_EQ(steps, (std::vector<int>{0, 4}));
    EXPECT_EQ(settings->GetRecordDelay(), 52);
    EXPECT_EQ(settings->GetPauseDelay(), 5);
    EXPECT_TRUE(GetAutoCalibrationDone());
}

TEST(Calibrator, AveragesRoundHalfAwayFromZero) {
    struct Case {
        int sum, count, average;
    } cases[] = {{-5, 3, -2}, {5, 3, 2}, {4, 3, 1}, {-4, 3, -1}, {0, 3, 0}, {7, 2, 4}, {-7, 2, -4}, {9, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Calibrator::RoundedAverage(c.sum, c.count), c.average) << c.sum << "/" << c.count;
}

TEST(Calibrator, LevelChangeIsTheFirstDarkLineFromLineFive) {
    const int samples = 4, lines = 12;
    std::vector<unsigned char> buffer(samples * lines, 255);
    EXPECT_EQ(Calibrator::FindLevelChange(buffer.data(), samples, lines), lines) << "all white";
    for (int i = 0; i < 3 * samples; ++i)
        buffer[i] = 0;  // dark lines above line 5 do not count
    EXPECT_EQ(Calibrator::FindLevelChange(buffer.data(), samples, lines), lines);
    // Exactly half of white is not dark; one level below is.
    std::fill(buffer.begin() + 7 * samples, buffer.begin() + 8 * samples, 128);
    EXPECT_EQ(Calibrator::FindLevelChange(buffer.data(), samples, lines), lines);
    buffer[7 * samples] = 127;
    EXPECT_EQ(Calibrator::FindLevelChange(buffer.data(), samples, lines), 7);
    EXPECT_EQ(Calibrator::FindLevelChange(nullptr, samples, lines), lines);
}

}  // namespace
