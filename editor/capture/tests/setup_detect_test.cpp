// The cable set-up and the two port searches against the bench: the cable on COM2, no cable, a
// port another program holds; the box found on its printer port.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "../../output/tests/deck_kit.h"
#include "capture/EzContinueWizard.h"
#include "capture/HardwareManager.h"
#include "capture/TimedProbe.h"
#include "capture/VornicDlg.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/Devices.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/StringUtil.h"

using deck_kit::HardwareTest;

namespace {

// A port that opens and then never answers: its first read (or, for a printer port, its opening)
// moves the held clock past the probe's time limit and waits until the test lets it go.
class HangingPort : public plat::PortDevice {
public:
    explicit HangingPort(bool hangOnOpen) : m_hangOnOpen(hangOnOpen) {}
    // Only the printer port case hangs here. For a serial port the opening succeeds and the first
    // read hangs instead.
    void Opened() override {
        if (m_hangOnOpen)
            Hang();
    }
    // Once let go, the read succeeds with 0 bytes, so the port counts as one that says nothing
    // rather than as one that failed.
    uint32_t Read(void*, uint32_t, uint32_t* done) override {
        Hang();
        *done = 0;
        return 0;
    }
    void Release() {
        // The flag changes under the mutex, so Hang cannot miss the wake-up between testing it and
        // starting to wait. It stays set: later opens and reads of the same port return at once.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    // Runs on the thread that probes the port and blocks it there. After Release it returns before
    // touching the clock, so a second search of the same port uses up no time limit.
    void Hang() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_released)
            return;
        // The clock is moved before the wait, because this thread can do nothing more once it
        // sleeps and the time limit has to run out while it is stuck.
        plat::Clock::Advance(10000);
        // The predicate keeps a spurious wake-up from ending the hang early.
        m_wake.wait(lock, [this] { return m_released; });
    }
    bool m_hangOnOpen;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

class SetupDetectTest : public HardwareTest {
protected:
    // Runs a dialog whose action does the dialog's timer work and then presses the button.
    template <class Dialog>
    INT_PTR RunWithTimer(Dialog& dialog, int timer, int button, const char* shot,
                         std::function<void(HWND)> more = nullptr) {
        // The answer has to be queued before DoModal, which does not return until the dialog is
        // closed.
        plat::dialogs::ScriptedAnswer answer;
        answer.kind = plat::dialogs::DialogKind::Dialog;
        answer.button = button;
        // Captured by copy, since the answer is stored away from this frame. What a caller's own
        // lambda captures by reference stays valid, because DoModal returns before the caller's
        // locals go.
        answer.action = [=](HWND window) {
            // Timer 0 means the dialog has no timer work. The message is sent, not posted, so its
            // handler has returned before the next line runs.
            if (timer)
                ::SendMessageA(window, WM_TIMER, timer, 0);
            // Queued messages are handled first, so that the caller's look at the controls and the
            // picture both see the settled window.
            plat::user::PumpUntilIdle();
            if (more)
                more(window);
            if (shot) {
                RECT rect;
                ::GetWindowRect(window, &rect);
                plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(shot), &rect);
            }
        };
        plat::dialogs::PushAnswer(answer);
        return dialog.DoModal();
    }
};

TEST_F(SetupDetectTest, CableSearchStopsAtThePortThatAnswers) {
    // The port found counts from 0, so 1 is COM2 and -1 is none. In the first case COM1 gives 1
    // (no answer), COM2 gives 4, and COM3 and COM4 keep 0 because the search stopped before them.
    // A held port gives 5 and the search goes on to the rest.
    struct Case {
        const char* name;
        const char* bench;
        const char* held;
        int found;
        int results[4];
    } cases[] = {
        {"cable on COM2", "[Ports]\r\nLPT1=box\r\nCOM1=\r\nCOM2=deckcable\r\n[Deck cable]\r\nType=1\r\n"
                          "[Source deck]\r\nProtocol=LANC\r\nTape=sample\r\n", nullptr, 1, {1, 4, 0, 0}},
        {"no cable", "[Ports]\r\nLPT1=box\r\nCOM1=\r\nCOM2=\r\n", nullptr, -1, {1, 1, 1, 1}},
        {"busy port", "[Ports]\r\nLPT1=box\r\nCOM1=\r\nCOM2=\r\n", "COM1", -1, {5, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hardware.DisconnectDecks();
        Bench(c.bench);
        // Share mode 0 makes this handle exclusive, so the dialog's own attempt to open the port
        // fails. It must be held until the search is over.
        HANDLE held = c.held ? CreateFileA(c.held, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL)
                             : INVALID_HANDLE_VALUE;
        DetectVornicDlg dialog;
        RunWithTimer(dialog, DetectVornicDlg::timerDetect, IDOK, c.found >= 0 ? "setup_cable_search" : nullptr);
        EXPECT_EQ(dialog.GetDetectedPort(), c.found);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(dialog.m_results[p], c.results[p]) << "COM" << p + 1;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
}

// Result 4 picks its text by protocol, and with protocol 1 it gives the same text as result 1.
// Result 3 has one text, and only the flag tells protocol 3 from 2. An unknown result such as 9
// gets the text of result 0.
TEST_F(SetupDetectTest, AnswerTextsByProtocol) {
    struct Case {
        int result, protocol;
        UINT text;
        BOOL flag;
    } cases[] = {{1, 2, 50360, FALSE}, {2, 2, 50361, FALSE}, {3, 2, 50362, FALSE}, {3, 3, 50362, TRUE},
                 {4, 2, 50363, TRUE},  {4, 3, 50364, TRUE},  {4, 1, 50360, FALSE}, {5, 1, 50365, FALSE},
                 {0, 2, 50366, FALSE}, {9, 2, 50366, FALSE}};
    for (const Case& c : cases) {
        // Set back for each case, so that a TRUE from the case before cannot pass for this one's
        // answer.
        BOOL flag = FALSE;
        EXPECT_EQ(DetectVornicDlg::TextForResult(c.result, c.protocol, &flag), c.text) << c.result;
        EXPECT_EQ(flag, c.flag) << c.result << "/" << c.protocol;
    }
    EXPECT_EQ(DetectVornicDlg::ProtocolForDeckType(1), 2);
    EXPECT_EQ(DetectVornicDlg::ProtocolForDeckType(2), 3);
    EXPECT_EQ(DetectVornicDlg::ProtocolForDeckType(3), 1);
    // An unknown deck type falls back to the protocol of type 1.
    EXPECT_EQ(DetectVornicDlg::ProtocolForDeckType(7), 2);
}

TEST_F(SetupDetectTest, CableDialogOffersFreePortsAndStoresTheChoice) {
    // Cable types 1, 4 and 7 all show the plain cable.
    for (int type : {1, 4, 7})
        EXPECT_EQ(VornicDlg::EntryForCableType(type), 1) << type;
    for (int type : {0, 2, 3})
        EXPECT_EQ(VornicDlg::EntryForCableType(type), type);

    // The stored port is held by another program: it is not offered, and no port is chosen.
    settings->SetVornicPort(1);
    settings->SetCableType(1);
    Bench("[Ports]\r\nLPT1=box\r\nCOM1=deckcable\r\nCOM2=\r\n");
    // The deck manager is there before the dialog opens, since m_bDecksClosed is checked
    // afterwards.
    ASSERT_NE(hardware.GetDeckManager(FALSE), nullptr);
    HANDLE held = CreateFileA("COM2", GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Both start with values the checks below refuse, so the test also fails if the action never
    // runs.
    BOOL com2Enabled = TRUE;
    int entry = -1;
    VornicDlg dialog;
    RunWithTimer(dialog, 0, IDCANCEL, "setup_cable", [&](HWND window) {
        // The port buttons have consecutive ids, so idCom1 + 1 is the one for COM2.
        com2Enabled = ::IsWindowEnabled(::GetDlgItem(window, VornicDlg::idCom1 + 1));
        entry = static_cast<int>(::SendDlgItemMessageA(window, VornicDlg::idCableType, CB_GETCURSEL, 0, 0));
    });
    CloseHandle(held);
    EXPECT_FALSE(com2Enabled);
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(dialog.m_port, -1);
    EXPECT_TRUE(dialog.m_bDecksClosed) << "the driver's channels let go of the port";
    EXPECT_EQ(settings->GetVornicPort(), 1) << "cancel stores nothing";

    // The dialog shows the stored number as it is, where the settings read 4 and 7 as cable 2.
    const struct {
        int stored, entry;
    } stored[] = {{1, 1}, {4, 1}, {7, 1}, {0, 0}, {2, 2}, {3, 3}};
    // Stored 4 must select entry 1. Had the dialog taken the number as the settings read it, 4
    // would have become 2 and entry 2 would show.
    for (const auto& c : stored) {
        // As the settings hold it after a start that read the number.
        settings->SetCableType(c.stored);
        settings->SetRegInt(HKEY_LOCAL_MACHINE, "Vornic", "Cable type", c.stored);
        int shown = -1;
        VornicDlg again;
        RunWithTimer(again, 0, IDCANCEL, nullptr, [&](HWND window) {
            shown = static_cast<int>(::SendDlgItemMessageA(window, VornicDlg::idCableType, CB_GETCURSEL, 0, 0));
        });
        EXPECT_EQ(shown, c.entry) << c.stored;
    }
    // The loop leaves type 3 behind, and the search below is to start from the plain cable.
    settings->SetCableType(1);

    // Search, then OK: the port where the cable answered and the cable type are stored.
    VornicDlg search;
    RunWithTimer(search, 0, IDOK, nullptr, [&](HWND window) {
        // The search dialog opens inside the WM_COMMAND below, which returns only when that dialog
        // has closed. Its answer therefore has to be queued before the command is sent.
        plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog,
                                   [](HWND detect) { ::SendMessageA(detect, WM_TIMER, DetectVornicDlg::timerDetect, 0); },
                                   IDOK});
        ::SendMessageA(window, WM_COMMAND, VornicDlg::idDetect, 0);
        plat::user::PumpUntilIdle();
    });
    EXPECT_TRUE(search.m_bDetected);
    // The stored port moves from 1 to 0, as the bench has its cable on COM1.
    EXPECT_EQ(settings->GetVornicPort(), 0);
    EXPECT_EQ(settings->GetCableType(), 1);
}

// The set-up lets go of the driver's channels while it runs. Closed with Cancel, or with OK after
// a search, the decks open again where they are next asked for and answer: the source deck plays.
TEST_F(SetupDetectTest, TheDecksAnswerAgainAfterTheCableSetUp) {
    settings->SetVornicPort(0);
    settings->SetCableType(1);
    for (const int button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button == IDOK ? "OK after a search" : "Cancel");
        // Both decks are connected before the dialog opens, so there are channels to let go of. In
        // the second round this also shows that the first round left them usable.
        ASSERT_NE(hardware.GetSourceDeck(TRUE, TRUE), nullptr);
        ASSERT_NE(hardware.GetRecordDeck(TRUE, TRUE), nullptr);
        // The first round ends with the deck playing. Another command comes first in each round,
        // so that the state 2 checked below is owed to the command sent after the dialog.
        hardware.SourceCommand(1);
        plat::Clock::Advance(500);
        VornicDlg dialog;
        RunWithTimer(dialog, 0, button, nullptr, [&](HWND window) {
            // The Cancel round closes the set-up without a search.
            if (button != IDOK)
                return;
            plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog,
                                       [](HWND detect) { ::SendMessageA(detect, WM_TIMER, DetectVornicDlg::timerDetect, 0); },
                                       IDOK});
            ::SendMessageA(window, WM_COMMAND, VornicDlg::idDetect, 0);
            plat::user::PumpUntilIdle();
        });
        ASSERT_TRUE(dialog.m_bDecksClosed);
        ASSERT_NE(hardware.GetSourceDeck(TRUE, TRUE), nullptr);
        EXPECT_EQ(hardware.SourceCommand(2), 1);
        // The deck's time is the test's clock, so the tape gets a second to run before its
        // position is read.
        plat::Clock::Advance(1000);
        int position = 0, state = 0;
        ASSERT_TRUE(hardware.GetSourceStatus(&position, &state));
        EXPECT_EQ(state, 2) << "playing";
        EXPECT_GT(position, -60) << "the tape moved";
        ASSERT_NE(hardware.GetRecordDeck(TRUE, TRUE), nullptr);
        EXPECT_EQ(hardware.RecordCommand(1), 1) << "the record deck takes a command";
    }
}

TEST_F(SetupDetectTest, BoxSearchFindsItsPrinterPort) {
    // The three results differ by the bench: LPT1 exists with nothing on it, LPT2 has the box, and
    // address 0 means there is no LPT3. The port found counts from 0, so LPT2 is 1.
    Bench("[Ports]\r\nLPT1=\r\nLPT2=box\r\n[Port addresses]\r\nLPT3=0\r\nLPT4=0\r\n");
    DetectKavloMixerDlg dialog;
    RunWithTimer(dialog, DetectKavloMixerDlg::timerDetect, IDOK, "setup_box_search");
    EXPECT_EQ(dialog.m_results[0], DetectKavloMixerDlg::resultNoAnswer);
    EXPECT_EQ(dialog.m_results[1], DetectKavloMixerDlg::resultFound);
    EXPECT_EQ(dialog.m_results[2], DetectKavloMixerDlg::resultNoPort);
    EXPECT_EQ(dialog.GetFoundPort(), 1);
}

TEST_F(SetupDetectTest, ContinueWizardGoesOnOnlyByItsBackButton) {
    struct Case {
        int button;
        BOOL result;
    } cases[] = {{TWizard::idBack, TRUE}, {IDCANCEL, FALSE}};
    for (const Case& c : cases) {
        // Each starts as the opposite of what is expected, so a sheet that never appeared would
        // fail all four checks.
        BOOL next = TRUE, help = TRUE, back = FALSE, cancel = FALSE;
        plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog,
                                   [&](HWND sheet) {
                                       auto enabled = [sheet](int id) { return ::IsWindowEnabled(::GetDlgItem(sheet, id)); };
                                       next = enabled(TWizard::idNext);
                                       help = enabled(TWizard::idHelp);
                                       back = enabled(TWizard::idBack);
                                       cancel = enabled(IDCANCEL);
                                       // One picture is enough, as the sheet is the same in both
                                       // cases.
                                       if (c.button == TWizard::idBack) {
                                           RECT rect;
                                           ::GetWindowRect(sheet, &rect);
                                           plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("setup_continue"), &rect);
                                       }
                                   },
                                   c.button});
        EXPECT_EQ(ShowEzContinueWizard(), c.result) << c.button;
        EXPECT_FALSE(next);
        EXPECT_FALSE(help);
        EXPECT_TRUE(back);
        EXPECT_TRUE(cancel);
    }
    // Both can be made by their class names.
    for (CRuntimeClass* kind : {RUNTIME_CLASS(EzContinueWizard), RUNTIME_CLASS(EzSetupContinuePg)}) {
        // CreateObject hands over an object the caller must delete, and CObject's virtual
        // destructor lets it go through the base pointer.
        std::unique_ptr<CObject> made(kind->CreateObject());
        EXPECT_NE(made, nullptr) << kind->m_lpszClassName;
    }
}

// A port that hangs is given up after the time limit and reported as answering nothing; while it
// still hangs no other port of its kind is tried; once it lets go the search works again.
TEST_F(SetupDetectTest, AProbeOfAPortThatHangsEndsAfterItsTimeLimit) {
    struct Case {
        const char* name;
        const char* port;
        bool hangOnOpen;
        // A reference to the probe that the searches of this kind of port share, so the test sees
        // the state the search left behind.
        TimedProbe& probe;
        std::function<std::vector<int>()> search;
        // With COM1 hung, COM2 reports 1 although the cable is there, because it is not tried;
        // afterwards it gives 4 and the search stops. For printer ports 5101 is no answer, 5100
        // the box and 5107 no port, and the ports after the box still get their result.
        std::vector<int> whileHung, afterwards;
    } cases[] = {
        {"serial", "COM1", false, SerialProbe(),
         [] {
             DetectVornicDlg dialog;
             // Called directly, without showing the dialog, so neither a timer message nor a
             // scripted answer is needed.
             dialog.DetectPorts();
             return std::vector<int>(dialog.m_results, dialog.m_results + 4);
         },
         {1, 1, 1, 1}, {1, 4, 0, 0}},
        {"parallel", "LPT1", true, ParallelProbe(),
         [] {
             DetectKavloMixerDlg dialog;
             dialog.DetectPorts();
             return std::vector<int>(dialog.m_results, dialog.m_results + 4);
         },
         {5101, 5101, 5107, 5107}, {5101, 5100, 5107, 5107}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench("[Ports]\r\nLPT1=\r\nLPT2=box\r\nCOM1=\r\nCOM2=deckcable\r\n[Port addresses]\r\nLPT3=0\r\nLPT4=0\r\n"
              "[Deck cable]\r\nType=1\r\n[Source deck]\r\nProtocol=LANC\r\nTape=sample\r\n");
        settings->SetSourceDeckType(1);
        // The test keeps its own share of the port, as it must still reach it to let it go after
        // the first search.
        auto hanging = std::make_shared<HangingPort>(c.hangOnOpen);
        // Attached after the bench is laid out, to take the place of the bench's own port of that
        // name.
        plat::AttachPortDevice(c.port, hanging);
        EXPECT_EQ(c.search(), c.whileHung);
        EXPECT_TRUE(c.probe.IsHung());
        // The release has to come before the endless wait below, which would otherwise never
        // return. The wait in turn has to come before the second search, which would still skip
        // the other ports while the probe is stuck.
        hanging->Release();
        EXPECT_TRUE(c.probe.WaitForHung(INFINITE));
        EXPECT_EQ(c.search(), c.afterwards);
        // Taken off again, so the port does not stay in place for the next case.
        plat::AttachPortDevice(c.port, nullptr);
    }
}

}  // namespace
