// The record-deck wizard page by page on the bench's infrared record deck (code set "Aldana 2"):
// a brand's code sets tested one by one, a profile of one's own trained command by command with
// the two-deck cable's extra pages, deleting own profiles, and cancel.
#include <functional>

#include "DeckCableWire.h"
#include "capture/HardwareManager.h"
#include "deck_kit.h"
#include "kavlo/TempRoot.h"
#include "output/EzRecordWizard.h"
#include "output/IRDeck.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/StringUtil.h"

using deck_kit::DeckTest;

namespace {

// Each test hands Run a script that drives the modal sheet from inside DoModal by window messages.
// The script copies what it sees into locals, and the test checks them after the dialog has
// closed. The helpers work on the sheet stored by Run, so they are of use only while a script is
// running.
class RecordWizardTest : public DeckTest {
protected:
    RecordWizardTest() { app.m_pHardwareManager = &hardware; }
    // This body runs before the member hardware and the base fixture are torn down, so the deck is
    // deleted while its manager still exists, and app keeps no pointer to a manager that is about
    // to go.
    ~RecordWizardTest() override {
        hardware.DeleteKestor();
        app.m_pHardwareManager = NULL;
    }

    // Runs the wizard with the script; its result.
    int Run(EzRecordWizard& wizard, std::function<void(HWND)> script) {
        plat::dialogs::ScriptedAnswer answer;
        answer.kind = plat::dialogs::DialogKind::Dialog;
        answer.button = IDCANCEL;
        // Capturing by reference holds because DoModal runs the script before this frame is left.
        // The parameter hides the member of the same name, hence the this->; the member has to be
        // set first, as the helpers called by the script read it.
        answer.action = [&](HWND sheet) {
            this->sheet = sheet;
            script(sheet);
        };
        // The answer is queued before DoModal, which does not return until the sheet has closed.
        plat::dialogs::PushAnswer(answer);
        return wizard.DoModal();
    }
    // Asked afresh on each use, because Press can change the page. A handle kept across a Press
    // may belong to a page no longer shown.
    HWND Page() { return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
    void Press(int button) {
        ::SendMessageA(sheet, PSM_PRESSBUTTON, button, 0);
        // Pumping lets messages posted by the page change be handled before the script reads the
        // new page.
        plat::user::PumpUntilIdle();
    }
    // Sends the page what a control would send its parent: the id in the low word, the
    // notification code in the high word and the control's handle in lParam. It only notifies; a
    // selection or a check mark has to be set beforehand.
    void Click(int id, int code = BN_CLICKED) {
        ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(Page(), id)));
        plat::user::PumpUntilIdle();
    }
    // CheckDlgButton changes the mark without a BN_CLICKED, so the mark is set first and Click
    // then lets the page's handler find it set.
    void Check(int id) {
        ::CheckDlgButton(Page(), id, BST_CHECKED);
        Click(id);
    }
    // first and last bound the radio group: every button in that id range is cleared except id,
    // which is checked. The page is told of it afterwards.
    void Choose(int first, int last, int id) {
        ::CheckRadioButton(Page(), first, last, id);
        Click(id);
    }
    // The zeroed buffer yields an empty string if the control is not there; text beyond 511
    // characters is cut off.
    CString Text(int id) {
        char text[512] = {};
        ::GetDlgItemTextA(Page(), id, text, sizeof text);
        return text;
    }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(Page(), id)); }
    bool Shown(int id) { return ::IsWindowVisible(::GetDlgItem(Page(), id)); }
    bool Checked(int id) { return ::IsDlgButtonChecked(Page(), id) == BST_CHECKED; }
    // Back, Next and Finish are children of the sheet, not of the page, so they are looked up
    // there.
    bool SheetButtonEnabled(int id) { return ::IsWindowEnabled(::GetDlgItem(sheet, id)); }
    void Shot(const char* name) {
        RECT rect;
        ::GetWindowRect(sheet, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &rect);
    }
    // The commands the record deck acted on since the last look, with the clock brought on so
    // that the last send is over.
    std::vector<int> RecordDeckActions() {
        ::Sleep(1000);
        cable->Advance();
        // The log is read by reference, so the lock is held until the new entries are copied and
        // seen is moved on.
        auto guard = cable->Lock();
        std::vector<int> commands;
        const auto& log = Sim(1).Log();
        // seen is the index of the first entry not yet reported. After a log of three entries it
        // is 3, and the next call starts at the fourth. The first call reports everything from the
        // start, which is why tests call this once and drop the result before an action they want
        // to look at alone.
        for (size_t i = seen; i < log.size(); i++)
            commands.push_back(log[i].command);
        seen = log.size();
        return commands;
    }
    // Unlike RecordDeckActions this gives the whole history on channel 1 at each call, so callers
    // look at the end of the list.
    std::vector<uint32_t> IrCodesSent() {
        std::vector<uint32_t> codes;
        for (const auto& send : cable->IrSends())
            if (send.channel == 1)
                codes.push_back(send.code);
        return codes;
    }

    HardwareManager hardware;
    HWND sheet = NULL;
    size_t seen = 0;
};

int CodeSetByte(const char* name) { return deckwire::CodeSetByName(name); }

TEST_F(RecordWizardTest, NamesAndCodeSetsComeFromTheDriversProfileList) {
    struct Number {
        const char* name;
        int number;
        // What is left in the name after the call. "Estoril 4  " loses its number and the blanks
        // around it, and "Set 2b" gives 2 and loses the whole last word. "Set x2" and "Corvo 0"
        // give 0 and stay as they were, and a number too large for an int is held at INT_MAX.
        const char* rest;
    } numbers[] = {
        {"Aldana 2", 2, "Aldana"},   {"Brevik", 0, "Brevik"},   {"Corvo 0", 0, "Corvo 0"},
        {"Estoril 4  ", 4, "Estoril"}, {"Set 2b", 2, "Set"},    {"Set x2", 0, "Set x2"},
        {"A 99999999999", INT_MAX, "A"}, {"", 0, ""},
    };
    for (const Number& n : numbers) {
        SCOPED_TRACE(n.name);
        // ReadTrailingNumber cuts the name in place, so it works on a copy and the table entry
        // stays whole.
        CString name = n.name;
        EXPECT_EQ(EzRecordWizard::ReadTrailingNumber(name), n.number);
        EXPECT_EQ(name, n.rest);
    }

    EzRecordWizard wizard;
    // The wizard is not run in this test, so the deck its methods ask is put in place by hand.
    wizard.m_irDeck = std::make_unique<IRRecordDeck>();
    // Own profiles and names of other brands kept in the driver's store, each brand listed once
    // ("Y 1a" lies between "Y 1" and "Y 2" in the driver's order).
    for (const char* name : {"!Den", "X", "X 1", "Y 1", "Y 1a", "Y 2"})
        ASSERT_TRUE(wizard.m_irDeck->AddName(name)) << name;
    // The stored names come first, then the driver's brands. "X 1" folds into "X", and "Y 1", "Y
    // 1a" and "Y 2" fold into one "Y".
    EXPECT_EQ(EzRecordWizard::ListedProfiles(wizard.m_irDeck.get()),
              (std::vector<CString>{"!Den", "X", "Y", "Aldana", "Brevik", "Corvo", "Delmar", "Estoril",
                                    "Fenwyck"}));
    // A name beginning with "!" counts as one set even when no such profile is stored, as
    // "!Anything" shows, while an unknown brand counts as none.
    struct Count {
        const char* name;
        int count;
    } counts[] = {
        {"", 0}, {"!Den", 1}, {"!Anything", 1}, {"Aldana", 3}, {"Estoril", 4}, {"Brevik", 1},
        {"Nobody", 0}, {"X", 1} /* meets "X" before "X 1" */, {"Y", 1} /* stops at "Y 1a" */,
    };
    for (const Count& c : counts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wizard.CountCodeSets(c.name), c.count);
    }
    // A profile that cannot be added is traced, nothing else happens.
    EXPECT_FALSE(wizard.CreateNewProfile("!Den"));
    // Creating a profile also makes it the driver's current one, as the ini entry shows.
    EXPECT_TRUE(wizard.CreateNewProfile("!New"));
    EXPECT_EQ(DriverIni("Infrared", "Remote File"), "!New");
}

TEST_F(RecordWizardTest, ABrandsCodeSetsAreTestedOneByOneAndTheRecordPauseIsFound) {
    EzRecordWizard wizard;
    const int aldana1 = CodeSetByte("Aldana 1"), aldana2 = CodeSetByte("Aldana 2");
    std::vector<CString> listed;
    CString selectedBrand, codeSetText, testCaption, firstCaption;
    // Each flag starts as the opposite of what is expected, so a script that stops early fails the
    // checks.
    bool deleteShown = true, tryNextAtFirst = true, tryNextAfterTest = false, backAtStart = true;
    std::vector<int> afterSet1, afterSet2, atRecordPause;
    std::vector<uint32_t> sentForSets;
    int page1Back = -1, pageAfterBrand = -1, backPage = -1, pausePage = -1, backFromPause = -1;
    bool recordChecked = false;
    const int result = Run(wizard, [&](HWND) {
        backAtStart = SheetButtonEnabled(TWizard::idBack);
        Shot("record_wizard_intro");
        Press(PSBTN_NEXT);
        // Page 1: each brand once, the driver's current profile "Aldana 2" chosen.
        CListBox* list = static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(Page(), EzSetupRecordPg1::idList)));
        for (int i = 0; i < list->GetCount(); i++) {
            CString entry;
            list->GetText(i, entry);
            listed.push_back(entry);
        }
        list->GetText(list->GetCurSel(), selectedBrand);
        deleteShown = Shown(EzSetupRecordPg1::idDelete);
        page1Back = SheetButtonEnabled(TWizard::idBack);
        Shot("record_wizard_brands");
        Press(PSBTN_NEXT);
        // Page 2: three sets, the second chosen.
        pageAfterBrand = wizard.GetActiveIndex();
        // The page that later pages return to. It is 2 here, where the brand has several sets, and
        // 3 for a single set; Back from the record-pause page relies on it.
        backPage = wizard.m_backPage;
        codeSetText = Text(EzSetupRecordPg2::idText);
        testCaption = wizard.m_pg2->m_shownTestCaption;
        Shot("record_wizard_code_sets");
        ::SendDlgItemMessageA(Page(), EzSetupRecordPg2::idSets, CB_SETCURSEL, 0, 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the page has to be told before its caption
        // follows the new choice.
        Click(EzSetupRecordPg2::idSets, CBN_SELCHANGE);
        firstCaption = wizard.m_pg2->m_shownTestCaption;
        tryNextAtFirst = Enabled(EzSetupRecordPg2::idTryNext);
        // Drops whatever the deck did so far, so that afterSet1 holds only its answer to the test.
        RecordDeckActions();
        Click(EzSetupRecordPg2::idTest);
        afterSet1 = RecordDeckActions();
        tryNextAfterTest = Enabled(EzSetupRecordPg2::idTryNext);
        // Moves on to set 2 and sends its play command at once; no click on Test is needed before
        // the deck reacts.
        Click(EzSetupRecordPg2::idTryNext);
        afterSet2 = RecordDeckActions();
        // Taken before Next sends stop and record, so the last two codes are still the ones for
        // set 1 and set 2.
        sentForSets = IrCodesSent();
        // Next: stop and record tested, then the record-pause page, which pauses the deck.
        Press(PSBTN_NEXT);
        pausePage = wizard.GetActiveIndex();
        // Holds both what Next sent on leaving the code set page (1 and 22) and the pause (23)
        // sent on reaching this one.
        atRecordPause = RecordDeckActions();
        Shot("record_wizard_record_pause");
        Click(EzSetupRecordPg10::idTestRecord);
        recordChecked = Checked(EzSetupRecordPg10::idRecord);
        Press(PSBTN_BACK);
        backFromPause = wizard.GetActiveIndex();
        Press(PSBTN_NEXT);
        Click(EzSetupRecordPg10::idTestRecord);
        // Next ends the wizard here: the user chose a code set of the driver.
        Press(PSBTN_NEXT);
    });
    EXPECT_FALSE(backAtStart) << "the wizard starts with Next only";
    EXPECT_TRUE(page1Back);
    EXPECT_EQ(listed, (std::vector<CString>{"Aldana", "Brevik", "Corvo", "Delmar", "Estoril", "Fenwyck"}));
    EXPECT_EQ(selectedBrand, "Aldana");
    EXPECT_FALSE(deleteShown) << "no own profile in the list";
    EXPECT_EQ(pageAfterBrand, 2);
    EXPECT_EQ(backPage, 2);
    EXPECT_NE(codeSetText.Find("Aldana"), -1) << codeSetText;
    EXPECT_NE(codeSetText.Find("3"), -1) << codeSetText;
    EXPECT_EQ(testCaption, "Test 02") << "the set the driver had";
    EXPECT_EQ(firstCaption, "Test 01");
    EXPECT_FALSE(tryNextAtFirst);
    EXPECT_TRUE(tryNextAfterTest);
    EXPECT_EQ(afterSet1, std::vector<int>{}) << "the deck does not answer set 1";
    EXPECT_EQ(afterSet2, std::vector<int>{2}) << "set 2 plays it";
    // Stops the test here if fewer than two codes were sent, since size() - 2 on an unsigned size
    // would wrap round to a huge index.
    ASSERT_GE(sentForSets.size(), 2u);
    EXPECT_EQ(sentForSets[sentForSets.size() - 2], deckwire::IrCode(aldana1, 2));
    EXPECT_EQ(sentForSets.back(), deckwire::IrCode(aldana2, 2));
    EXPECT_EQ(pausePage, 11);
    EXPECT_EQ(atRecordPause, (std::vector<int>{1, 22, 23})) << "stop, record, then paused on the page";
    EXPECT_TRUE(recordChecked);
    EXPECT_EQ(backFromPause, 2);
    // Ending by Next gives 0, whereas the Finish button of the longer run gives ID_WIZFINISH.
    EXPECT_EQ(result, 0);
    // Saved in the profile, and the record deck opened with it.
    EXPECT_EQ(DriverIni("Infrared", "Remote File"), "Aldana 2");
    // A fresh deck object knows only what was stored, so it shows that the choice reached the
    // profile. Testing with record made 22 the command that ends a record pause.
    IRRecordDeck check;
    EXPECT_EQ(check.GetRecUnpause(), 22);
    EXPECT_TRUE(dynamic_cast<IRRecordDeck*>(hardware.m_pRecordDeck));
}

TEST_F(RecordWizardTest, AnOwnProfileIsTrainedCommandByCommandWithTheTwoDeckCablesPages) {
    settings->SetCableType(2);
    settings->SetSourceDeckType(2);
    Bench("[Ports]\nLPT1=box\nCOM1=deckcable\n[Source deck]\nProtocol=Pan5\nTape=sample\n"
          "[Record deck]\nProtocol=Infrared\nTape=blank\nCodeSet=Aldana 2\n");
    // The source deck has to be open before the wizard runs, since the run switches that deck's
    // Control-M mode on and off again.
    ASSERT_TRUE(hardware.OpenSourceDeckOfType(2, TRUE));
    EzRecordWizard wizard;
    int controlMDuring = -1, namePage = -1, backToList = -1, recordPausePage = -1;
    bool nextWithEmptyName = true, nextBeforeTraining = true, nextAfterFailedTraining = true,
         nextAfterTraining = false, finishShown = false, nextOnRewindPage = true, nextWhenBothTrained = false;
    CString defaultName, statusBefore, statusAfterFailure, statusAfter;
    std::vector<int> playTested;
    const int result = Run(wizard, [&](HWND) {
        {
            // The lock lasts only for this block and is released before the first Press lets the
            // wizard go on.
            auto guard = cable->Lock();
            controlMDuring = Sim(0).ControlMMode();
        }
        recordPausePage = wizard.m_recordPausePage;
        Press(PSBTN_NEXT);
        Check(EzSetupRecordPg1::idNew);
        Press(PSBTN_NEXT);
        namePage = wizard.GetActiveIndex();
        Press(PSBTN_BACK);
        // Back leads to page 1, not to a code set page, because the name page was reached straight
        // from the list.
        backToList = wizard.GetActiveIndex();
        Press(PSBTN_NEXT);
        defaultName = Text(EzSetupRecordPg4::idName);
        ::SetDlgItemTextA(Page(), EzSetupRecordPg4::idName, "");
        plat::user::PumpUntilIdle();
        nextWithEmptyName = SheetButtonEnabled(TWizard::idNext);
        ::SetDlgItemTextA(Page(), EzSetupRecordPg4::idName, "Lounge");
        plat::user::PumpUntilIdle();
        Shot("record_wizard_name");
        Press(PSBTN_NEXT);
        Shot("record_wizard_two_decks");
        Press(PSBTN_NEXT);
        // Train play: a remote the cable does not see leaves the page as it was.
        statusBefore = Text(EzSetupRecordPg5::idStatus);
        nextBeforeTraining = SheetButtonEnabled(TWizard::idNext);
        // The fault stays on until it is cleared, so the first training fails and the second, on
        // the same page, succeeds.
        cable->Faults().learnFails = true;
        Click(EzSetupRecordPg5::idTrain);
        statusAfterFailure = Text(EzSetupRecordPg5::idStatus);
        nextAfterFailedTraining = SheetButtonEnabled(TWizard::idNext);
        cable->Faults().learnFails = false;
        Click(EzSetupRecordPg5::idTrain);
        statusAfter = Text(EzSetupRecordPg5::idStatus);
        nextAfterTraining = SheetButtonEnabled(TWizard::idNext);
        Shot("record_wizard_train_play");
        Press(PSBTN_NEXT);
        // Drops what the deck did before, so playTested shows the test button's effect alone.
        RecordDeckActions();
        Click(EzSetupRecordPg6::idTest);
        playTested = RecordDeckActions();
        Shot("record_wizard_test_play");
        Press(PSBTN_NEXT);
        Click(EzSetupRecordPg7::idTrain);
        // Picks play as the command that ends a pause, which is why GetPlayUnpause later gives 2.
        Choose(EzSetupRecordPg7::idPause, EzSetupRecordPg7::idPlay, EzSetupRecordPg7::idPlay);
        Shot("record_wizard_train_pause");
        Press(PSBTN_NEXT);
        Click(1946);
        Shot("record_wizard_train_stop");
        Press(PSBTN_NEXT);
        Click(1948);
        Shot("record_wizard_train_record");
        Press(PSBTN_NEXT);
        // Testing with play instead of record makes 2 the record unpause command, against 22 in
        // the brand test.
        Click(EzSetupRecordPg10::idTestPlay);
        Press(PSBTN_NEXT);
        // Rewind and fast forward: not the last page with this cable, so Next once both are trained.
        nextOnRewindPage = SheetButtonEnabled(TWizard::idNext);
        Click(EzSetupRecordPg11::idTrainRewind);
        Click(EzSetupRecordPg11::idTrainForward);
        // Next must be visible as well as enabled, since a wizard sheet shows Finish in its place
        // on a last page.
        nextWhenBothTrained = SheetButtonEnabled(TWizard::idNext) && ::IsWindowVisible(::GetDlgItem(sheet, TWizard::idNext));
        Shot("record_wizard_wind");
        Press(PSBTN_NEXT);
        finishShown = ::IsWindowVisible(::GetDlgItem(sheet, TWizard::idFinish));
        Shot("record_wizard_done");
        Press(PSBTN_FINISH);
    });
    EXPECT_EQ(wizard.GetPageCount(), 15);
    // One more than the 11 of the brand test: the two-deck page shown after the name page moves
    // the later pages along.
    EXPECT_EQ(recordPausePage, 12);
    EXPECT_EQ(controlMDuring, 1) << "the Control-M source deck in special mode for the run";
    {
        auto guard = cable->Lock();
        EXPECT_EQ(Sim(0).ControlMMode(), 0) << "and out of it afterwards";
    }
    EXPECT_EQ(namePage, 5);
    EXPECT_EQ(backToList, 1);
    EXPECT_EQ(defaultName, LoadResString(50672));
    EXPECT_FALSE(nextWithEmptyName);
    EXPECT_EQ(statusBefore, LoadResString(50670));
    EXPECT_FALSE(nextBeforeTraining);
    EXPECT_EQ(statusAfterFailure, statusBefore);
    EXPECT_FALSE(nextAfterFailedTraining);
    EXPECT_EQ(statusAfter, LoadResString(50669));
    EXPECT_TRUE(nextAfterTraining);
    EXPECT_EQ(playTested, std::vector<int>{2}) << "the trained code plays the deck";
    EXPECT_FALSE(nextOnRewindPage);
    EXPECT_TRUE(nextWhenBothTrained);
    EXPECT_TRUE(finishShown);
    EXPECT_EQ(result, ID_WIZFINISH);
    // The new profile, saved with everything trained and both unpause commands.
    EXPECT_EQ(DriverIni("Infrared", "Remote File"), "!Lounge");
    IRRecordDeck check;
    ASSERT_TRUE(check.OpenCurrentProfile());
    // In the order trained: play, pause, stop, record and the two wind commands. Command 24 has no
    // training step in the script and must stay untrained.
    for (int command : {2, 3, 1, 22, 4, 5})
        EXPECT_TRUE(check.IsCommandTrained(command)) << command;
    EXPECT_FALSE(check.IsCommandTrained(24));
    EXPECT_EQ(check.GetPlayUnpause(), 2);
    EXPECT_EQ(check.GetRecUnpause(), 2);
    check.CloseProfile(0);
}

TEST_F(RecordWizardTest, OwnProfilesAreDeletedTestedByNameAndCancelKeepsTheTrainingUnsaved) {
    {
        // The block ends this deck's life before the wizard opens the driver's profiles itself.
        IRRecordDeck deck;
        ASSERT_TRUE(deck.AddName("!Attic"));
        ASSERT_TRUE(deck.AddName("!Den"));
    }
    EzRecordWizard wizard;
    std::vector<CString> before, after;
    bool deleteEnabledOnBrand = true, deleteEnabledOnOwn = false;
    int singlePage = -1, backPage = -1, namePage = -1, backFromName = -1;
    CString nameShown;
    // Finds the list again on each call, so it works only while page 1 is showing.
    auto entries = [&] {
        std::vector<CString> out;
        CListBox* list = static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(Page(), EzSetupRecordPg1::idList)));
        for (int i = 0; i < list->GetCount(); i++) {
            CString entry;
            list->GetText(i, entry);
            out.push_back(entry);
        }
        return out;
    };
    // LB_SETCURSEL sends no LBN_SELCHANGE, so Click sends it and the page can update its Delete
    // button.
    auto select = [&](int index) {
        ::SendDlgItemMessageA(Page(), EzSetupRecordPg1::idList, LB_SETCURSEL, index, 0);
        Click(EzSetupRecordPg1::idList, LBN_SELCHANGE);
    };
    const int result = Run(wizard, [&](HWND) {
        Press(PSBTN_NEXT);
        before = entries();
        // Entry 2 is "Aldana", a brand of the driver, and entry 0 is "!Attic". Choosing the brand
        // first shows Delete going from disabled to enabled.
        select(2);
        deleteEnabledOnBrand = Enabled(EzSetupRecordPg1::idDelete);
        select(0);
        deleteEnabledOnOwn = Enabled(EzSetupRecordPg1::idDelete);
        Click(EzSetupRecordPg1::idDelete);
        after = entries();
        Shot("record_wizard_own_profiles");
        // "!Den" now first and selected: one set, its own.
        Press(PSBTN_NEXT);
        singlePage = wizard.GetActiveIndex();
        backPage = wizard.m_backPage;
        Shot("record_wizard_single_set");
        // The page for a single set answers to the same control id as the page for several.
        // Checking it leads on to the name page instead of accepting the set.
        Check(EzSetupRecordPg2::idNone);
        Press(PSBTN_NEXT);
        namePage = wizard.GetActiveIndex();
        nameShown = Text(EzSetupRecordPg4::idName);
        Press(PSBTN_NEXT);
        Click(EzSetupRecordPg5::idTrain);
        Press(PSBTN_BACK);
        // The first Back leaves the training page for the name page, the second leaves that for
        // page 3, the one kept in m_backPage.
        Press(PSBTN_BACK);
        backFromName = wizard.GetActiveIndex();
        Press(PSBTN_CANCEL);
    });
    EXPECT_EQ(before, (std::vector<CString>{"!Attic", "!Den", "Aldana", "Brevik", "Corvo", "Delmar", "Estoril",
                                            "Fenwyck"}));
    EXPECT_FALSE(deleteEnabledOnBrand);
    EXPECT_TRUE(deleteEnabledOnOwn);
    // Only the first entry, "!Attic", is gone; the others keep their order.
    EXPECT_EQ(after, (std::vector<CString>(before.begin() + 1, before.end())));
    EXPECT_EQ(singlePage, 3);
    EXPECT_EQ(backPage, 3);
    EXPECT_EQ(namePage, 5);
    EXPECT_EQ(nameShown, "!Den") << "the own profile's name is offered";
    EXPECT_EQ(backFromName, 3);
    EXPECT_EQ(result, IDCANCEL);
    // "!Attic" went from the driver; "!Den" stays, its training not saved.
    IRRecordDeck check;
    std::vector<CString> names;
    // The driver hands out names one at a time, and an empty name marks the end.
    for (CString name = check.GetFirstName(); !name.IsEmpty(); name = check.GetNextName())
        names.push_back(name);
    EXPECT_EQ(std::count(names.begin(), names.end(), CString("!Attic")), 0);
    EXPECT_EQ(DriverIni("Infrared", "Remote File"), "!Den");
    EXPECT_FALSE(check.IsCommandTrained(2));
    EXPECT_TRUE(dynamic_cast<IRRecordDeck*>(hardware.m_pRecordDeck)) << "the record deck is opened after cancel too";
}

}  // namespace
