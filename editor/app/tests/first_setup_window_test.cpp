// The first-time set-up in the running editor: on a machine where it is not done, start-up offers
// each step; the walk through the box's port check, the stream and the source-deck wizard on a
// private X server with every page kept as a screenshot; skipped steps stay offered, Cancel puts
// the rest off, and the record deck's step is offered only when a command handles it.
#include <string>
#include <vector>

#include "app_kit.h"
#include "capture/HardwareManager.h"
#include "kavlo/HeldClock.h"
#include "output/EzSourceWizard.h"
#include "output/VaZazivDlg.h"
#include "shell/FirstTimeSetup.h"
#include "shell/MessageBoxes.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorView.h"

using namespace app_kit;

namespace {

// Keeps the texts of the set-up's offers in the order they came up. A test queues its answers
// first and then starts the editor or runs the set-up, as the dialogs open and close inside that
// call; the results are compared once it returns.
class FirstSetupTest : public AppTest {
protected:
    // Writes zeros straight into the registry, so it has to run before Start() for start-up to
    // find the steps not done. With the editor running, the second test uses the setters instead.
    void ClearFlags(std::initializer_list<const char*> names) {
        for (const char* name : names)
            PutDword(HKEY_LOCAL_MACHINE, KeyPath("First-Time Setup"), name, 0);
    }
    static void Shot(HWND window, const std::string& name) {
        RECT rect;
        ::GetWindowRect(window, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &rect);
    }
    // The answer to one offer, keeping its text.
    void AnswerOffer(int button, const char* shot = nullptr) {
        plat::dialogs::ScriptedAnswer answer;
        answer.kind = plat::dialogs::DialogKind::Dialog;
        answer.button = button;
        // The action runs long after this method has returned, so the pointer is captured by value
        // and the name passed in must outlive the dialog; the callers pass string literals.
        answer.action = [this, shot](HWND window) {
            // A window that is not a TMessageBox, or has no permanent CWnd, gives null here. It is
            // recorded as a marker, so an answer taken by the wrong dialog shows up when the lists
            // are compared.
            if (auto* box = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(window)))
                offers.push_back(static_cast<LPCTSTR>(box->m_text));
            else
                offers.push_back("<not an offer>");
            if (shot)
                Shot(window, shot);
        };
        plat::dialogs::PushAnswer(answer);
    }
    // The expected text comes from the same string resource, so the tests check which step was
    // offered and not its wording.
    static std::string Offer(FirstTimeSetup::Step step) {
        return static_cast<LPCTSTR>(LoadResString(FirstTimeSetup::OfferTextId(step)));
    }
    bool RecordDeckCommandHandled() {
        // With a handler info passed in, OnCmdMsg only looks the handler up and does not run it,
        // so asking does not open the wizard.
        AFX_CMDHANDLERINFO info = {NULL, NULL};
        return app->m_pMainWnd->OnCmdMsg(FirstTimeSetup::idRecordDeckWizard, CN_COMMAND, NULL, &info);
    }

    std::vector<std::string> offers;
};

TEST_F(FirstSetupTest, StartUpWalksTheStepsNotDoneAndMarksWhatWasDone) {
    if (!OpenScreen())
        GTEST_SKIP() << "Xvfb is not installed";
    kavlo::test::HeldClock clock;
    // The record deck stays done: its wizard is another command's walk.
    ClearFlags({"Mixer", "Video stream", "Source Deck", "Auto-Calibration"});

    AnswerOffer(IDYES, "first_setup_1_offer_box");
    // The yes before this opens the connection dialog, which takes this second answer. Its check
    // timer is sent by hand, so the picture shows the state after a check without waiting for the
    // timer to fall due.
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog,
                               [](HWND window) {
                                   ::SendMessageA(window, WM_TIMER, VaZazivDlg::timerCheck, 0);
                                   plat::user::PumpUntilIdle();
                                   Shot(window, "first_setup_2_box_connection");
                               },
                               IDOK});
    // No dialog is scripted between this yes and the next offer: a box opened by the stream step
    // would take the source deck's answer and leave the marker in the list.
    AnswerOffer(IDYES, "first_setup_3_offer_stream");
    AnswerOffer(IDYES, "first_setup_4_offer_source_deck");
    // Stays -1 if the wizard's action never runs or its assertion fails, since that assertion
    // leaves only the lambda; the comparison with pageEnd then fails.
    int finishedOn = -1;
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog,
                               [&](HWND sheet) {
                                   auto* wizard = dynamic_cast<EzSourceWizard*>(CWnd::FromHandlePermanent(sheet));
                                   ASSERT_NE(wizard, nullptr);
                                   auto press = [sheet](int id) {
                                       ::SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                                      reinterpret_cast<LPARAM>(::GetDlgItem(sheet, id)));
                                       plat::user::PumpUntilIdle();
                                   };
                                   // The active page is looked up at each call, because every Next
                                   // may change which page must get the timer message.
                                   auto timer = [wizard](int id) {
                                       ::SendMessageA(wizard->GetActivePage()->GetSafeHwnd(), WM_TIMER, id, 0);
                                       plat::user::PumpUntilIdle();
                                   };
                                   plat::user::PumpUntilIdle();
                                   Shot(sheet, "first_setup_5_source_0_diagram");
                                   press(TWizard::idNext);
                                   Shot(sheet, "first_setup_5_source_1_kind");
                                   press(TWizard::idNext);
                                   timer(EzSetupSourcePg2::timerSearch);
                                   Shot(sheet, "first_setup_5_source_2_search");
                                   press(TWizard::idNext);
                                   timer(EzSetupSourcePg3a::timerTest);
                                   Shot(sheet, "first_setup_5_source_3_lanc_test");
                                   press(TWizard::idNext);
                                   Shot(sheet, "first_setup_5_source_6_end");
                                   // Read before Finish is pressed, while the sheet still has its
                                   // last page active.
                                   finishedOn = wizard->GetActiveIndex();
                                   press(TWizard::idFinish);
                               },
                               0});
    AnswerOffer(IDNO, "first_setup_6_offer_calibration");
    ASSERT_TRUE(Start());

    EXPECT_EQ(finishedOn, EzSourceWizard::pageEnd);
    // The whole list is compared, so a record deck offer, a repeated one or a changed order fails
    // too.
    EXPECT_EQ(offers, (std::vector<std::string>{Offer(FirstTimeSetup::stepBoxPort), Offer(FirstTimeSetup::stepStream),
                                                Offer(FirstTimeSetup::stepSourceDeck),
                                                Offer(FirstTimeSetup::stepCalibration)}));
    // Six answers were queued, four for offers and two for the dialogs behind them; none left
    // means each was taken.
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 0u);
    EXPECT_TRUE(GetMixerSetupDone());
    EXPECT_TRUE(GetSettings()->GetSetupVideoStream());
    EXPECT_TRUE(GetSourceDeckSetupDone());
    EXPECT_FALSE(GetAutoCalibrationDone()) << "skipped, so offered again next time";
    EXPECT_FALSE(FirstTimeSetup::IsDone());
    CRect whole;
    app->GetMainFrame()->GetWindowRect(&whole);
    EXPECT_TRUE(plat::display::SaveScreenshot(kavlo::test::ScreenshotPath("first_setup_7_editor"), &whole));
    plat::display::StopPresenting();
}

TEST_F(FirstSetupTest, ClearedFlagsBringTheOffersBackAndCancelPutsTheRestOff) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(FirstTimeSetup::IsDone()) << "the bench's root starts straight in the editor";
    EXPECT_TRUE(Records(plat::dialogs::DialogKind::Dialog).empty());
    // The Setup menu's entry runs the source-deck wizard; cancelled, the step is not marked.
    SetSourceDeckSetupDone(FALSE);
    plat::dialogs::PushButton(plat::dialogs::DialogKind::Dialog, IDCANCEL);
    app->m_pMainWnd->SendMessage(WM_COMMAND, ZandorView::idSourceDeckWizard);
    // An assertion, not an expectation, because the next line indexes the first record.
    ASSERT_EQ(Records(plat::dialogs::DialogKind::Dialog).size(), 1u);
    EXPECT_EQ(Records(plat::dialogs::DialogKind::Dialog)[0].caption, "Source Deck Wizard");
    EXPECT_FALSE(GetSourceDeckSetupDone());

    Settings* settings = GetSettings();
    SetMixerSetupDone(FALSE);
    settings->SetSetupVideoStream(FALSE);
    SetSourceDeckSetupDone(FALSE);
    SetRecordDeckSetupDone(FALSE);
    SetAutoCalibrationDone(FALSE);
    // One object serves both runs below. The first run marks no step, so the second begins again
    // at the box's port.
    FirstTimeSetup setup(app->m_pMainWnd, ZandorView::Get());

    // Every step skipped: each offered once, the record deck's only with a command to run it.
    for (int i = 0; i < FirstTimeSetup::stepCount; ++i)
        AnswerOffer(IDNO);
    // Skipping every step still counts as a completed run; only the cancelled one below returns
    // false.
    EXPECT_TRUE(setup.Run());
    std::vector<std::string> expected = {Offer(FirstTimeSetup::stepBoxPort), Offer(FirstTimeSetup::stepStream),
                                         Offer(FirstTimeSetup::stepSourceDeck)};
    if (RecordDeckCommandHandled())
        expected.push_back(Offer(FirstTimeSetup::stepRecordDeck));
    expected.push_back(Offer(FirstTimeSetup::stepCalibration));
    EXPECT_EQ(offers, expected);
    for (int step = 0; step < FirstTimeSetup::stepCount; ++step)
        EXPECT_FALSE(FirstTimeSetup::IsStepDone(static_cast<FirstTimeSetup::Step>(step))) << step;
    // When the record deck is not offered, one No is left in the queue. It would answer the first
    // offer of the next run, ahead of the Cancel.
    plat::dialogs::ClearAnswers();

    // Cancel at the first offer: nothing more is asked.
    offers.clear();
    AnswerOffer(IDCANCEL);
    // This answer is there to be left over: a second offer would take it, and the count of 1 at
    // the end would drop to 0.
    AnswerOffer(IDNO);
    EXPECT_FALSE(setup.Run());
    EXPECT_EQ(offers, std::vector<std::string>{Offer(FirstTimeSetup::stepBoxPort)});
    EXPECT_EQ(plat::dialogs::PendingAnswers(), 1u);
}

}  // namespace
