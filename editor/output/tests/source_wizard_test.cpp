// The source-deck wizard page by page on the bench: the search of the serial ports for the cable
// and its trouble boxes, the LANC test, the Panasonic device type, the infrared remote file, and the
// way back from the kind's page and from the end.
#include <cstring>
#include <functional>
#include <memory>

#include "capture/HardwareManager.h"
#include "deck_kit.h"
#include "output/Deck.h"
#include "output/EzSourceWizard.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/MessageBoxes.h"
#include "shell/StringUtil.h"

using deck_kit::HardwareTest;

namespace {

// Walks the source-deck wizard as a user would, on a simulated bench, and checks the page reached,
// the stored settings and the deck that is opened. Run queues an answer whose action calls the
// test's script inside DoModal; the script moves with Press, fires the pages' timer work with
// Timer or Search, and copies results into the test's locals. The bench text decides what the port
// search finds, so it has to be set before Run. This bench, a LANC deck on COM1, is shared by
// several tests.
const char kLancOnCom1[] = "[Ports]\r\nLPT1=box\r\nCOM1=deckcable\r\n[Deck cable]\r\nType=1\r\n"
                           "[Source deck]\r\nProtocol=LANC\r\nTape=sample\r\n";

// The helpers act on sheet and wizard, which Run fills in, so they are meant to be called from
// inside a script.
class SourceWizardTest : public HardwareTest {
protected:

    // Runs the wizard with the script acting on its window; what the script leaves open is cancelled.
    INT_PTR Run(std::function<void()> script) {
        plat::dialogs::ScriptedAnswer answer;
        answer.kind = plat::dialogs::DialogKind::Dialog;
        // 0 names no button, so closing the wizard is left to the script and to the cancel that
        // follows it.
        answer.button = 0;
        answer.action = [&](HWND window) {
            // Set before the script starts because Press, Enabled and Shot all go through it.
            sheet = window;
            plat::user::PumpUntilIdle();
            script();
            // A failed ASSERT in the script returns from the script alone, so the wizard may still
            // be open here and would keep DoModal from returning. After Finish, m_nResult is
            // already set and a cancel must not follow.
            if (::IsWindow(sheet) && ::IsWindowVisible(sheet) && wizard->m_nResult == 0)
                Press(IDCANCEL);
        };
        plat::dialogs::PushAnswer(answer);
        // The wizard stays alive after DoModal returns; a later Run constructs its new one before
        // the old one is destroyed.
        wizard = std::make_unique<EzSourceWizard>();
        return wizard->DoModal();
    }
    // The message goes straight to the sheet, as a click's notification would, and a disabled
    // button does not stop it. Whether a user could press the button has to be checked separately
    // with Enabled.
    void Press(int id) {
        ::SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(sheet, id)));
        plat::user::PumpUntilIdle();
    }
    // The page's timer work, as its timer would do it.
    void Timer(int id) {
        ::SendMessageA(wizard->GetActivePage()->GetSafeHwnd(), WM_TIMER, id, 0);
        plat::user::PumpUntilIdle();
    }
    // Next, with the trouble box that it may show answered and its text kept.
    void NextPastBox() {
        // The answer is queued before Next is pressed, because a modal box keeps Press from
        // returning until it is closed. If no box comes up, the answer is not used by one.
        plat::dialogs::ScriptedAnswer box;
        box.kind = plat::dialogs::DialogKind::Dialog;
        box.button = IDYES;
        // FromHandlePermanent returns only windows that already have a CWnd object, and the cast
        // passes over dialogs of other types; boxText then keeps its value.
        box.action = [this](HWND window) {
            if (auto* shown = dynamic_cast<TMessageBox*>(CWnd::FromHandlePermanent(window)))
                boxText = static_cast<LPCTSTR>(shown->m_text);
        };
        plat::dialogs::PushAnswer(box);
        Press(TWizard::idNext);
    }
    void Search() {
        // A failed ASSERT leaves Search alone; the calling script carries on.
        ASSERT_EQ(wizard->GetActiveIndex(), EzSourceWizard::pageSearch);
        Timer(EzSetupSourcePg2::timerSearch);
    }
    // The cast is unchecked, so it relies on the search page staying at index 2.
    EzSetupSourcePg2& SearchPage() { return *static_cast<EzSetupSourcePg2*>(wizard->GetPage(2)); }
    // A hidden button counts as not enabled, which lets one check cover pages that hide a button
    // and pages that grey it.
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(sheet, id)) && ::IsWindowVisible(::GetDlgItem(sheet, id)); }
    void Shot(const char* name) {
        RECT rect;
        ::GetWindowRect(sheet, &rect);
        plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &rect);
    }
    // Reads a control of the active page; the page's controls are not children of the sheet
    // itself.
    CString PageText(int id) {
        char text[256] = {};
        ::GetDlgItemTextA(wizard->GetActivePage()->GetSafeHwnd(), id, text, sizeof text);
        return text;
    }

    std::unique_ptr<EzSourceWizard> wizard;
    HWND sheet = NULL;
    std::string boxText;
};

TEST_F(SourceWizardTest, LancDeckIsFoundTestedAndOpened) {
    Bench(kLancOnCom1);
    settings->SetSourceDeckType(1);
    // Starts on COM4, so the 0 expected at the end must have been stored by the wizard.
    settings->SetVornicPort(3);
    int lancTests = 0, firstResult = 0;
    bool buttonsGoneDuringTest = false, nextAfterTest = false;
    CString tested;
    std::string diagramTitle;
    const INT_PTR result = Run([&] {
        EXPECT_TRUE(Enabled(TWizard::idNext));
        EXPECT_FALSE(Enabled(TWizard::idBack)) << "the first page shows Next only";
        Shot("source_wizard_0_diagram");
        // The diagram opens as a second modal dialog over the wizard. Its answer has to be queued
        // before the command is sent, since SendMessage returns only when the diagram has closed.
        plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog,
                                   [&](HWND window) {
                                       char text[128] = {};
                                       ::GetWindowTextA(window, text, sizeof text);
                                       diagramTitle = text;
                                   },
                                   IDOK});
        ::SendMessageA(wizard->GetActivePage()->GetSafeHwnd(), WM_COMMAND, EzSetupSourcePg0::idDiagram, 0);
        plat::user::PumpUntilIdle();
        Press(TWizard::idNext);
        EXPECT_EQ(::IsDlgButtonChecked(wizard->GetActivePage()->GetSafeHwnd(), EzSetupSourcePg1::idLanc), BST_CHECKED);
        Shot("source_wizard_1_kind");
        Press(TWizard::idNext);
        Search();
        // Read while the search page is still the current one; 4 stands for a cable with a deck
        // answering on COM1.
        firstResult = SearchPage().portResults[0];
        Shot("source_wizard_2_search");
        Press(TWizard::idNext);
        ASSERT_EQ(wizard->GetActiveIndex(), EzSourceWizard::pageLanc);
        // The test has not run yet at this point, and both buttons have to be out of reach until
        // it has.
        buttonsGoneDuringTest = !Enabled(TWizard::idNext) && !Enabled(TWizard::idBack);
        Timer(EzSetupSourcePg3a::timerTest);
        nextAfterTest = Enabled(TWizard::idNext) && Enabled(TWizard::idBack);
        tested = PageText(EzSetupSourcePg3a::idText);
        Shot("source_wizard_3_lanc_test");
        {
            // The count is taken before Next leads to the end page, so it covers the test page's
            // work; the block frees the cable before the wizard goes on.
            auto guard = cable->Lock();
            lancTests = Sim(0).LancTests();
        }
        Press(TWizard::idNext);
        ASSERT_EQ(wizard->GetActiveIndex(), EzSourceWizard::pageEnd);
        EXPECT_TRUE(Enabled(TWizard::idFinish));
        Shot("source_wizard_6_end");
        Press(TWizard::idFinish);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(diagramTitle, "Connecting the Source Deck");
    EXPECT_EQ(firstResult, 4);
    EXPECT_EQ(settings->GetVornicPort(), 0);
    EXPECT_EQ(settings->GetSourceDeckType(), 1);
    EXPECT_TRUE(buttonsGoneDuringTest);
    EXPECT_TRUE(nextAfterTest);
    EXPECT_EQ(tested, LoadResString(EzSetupSourcePg3a::kTested));
    EXPECT_EQ(lancTests, 1);
    // FALSE asks for the deck without opening one, so a result here was opened by the wizard; the
    // cast also proves its kind.
    EXPECT_TRUE(dynamic_cast<LancDeck*>(hardware.GetSourceDeck(FALSE, FALSE))) << "the end page opened the deck";
}

TEST_F(SourceWizardTest, SearchStopsAtTheCableAndSendsTroubleBackToTheKindPage) {
    // In results, 1 is a port without a cable, 3 a cable whose deck is silent, 4 a cable with a
    // deck answering, and 0 a port the search did not reach. With the cable on COM2 this gives 1,
    // 4, 0, 0. The stored port counts from 0, so COM3 is 2, and -1 means no cable was found.
    struct Case {
        const char* name;
        const char* bench;
        int deckType;
        int results[4];
        int port;           // "Port" after leaving the search page
        int nextPage;       // where Next goes
        const char* inBox;  // text of the trouble box, null for none
    } cases[] = {
        {"LANC cable on COM2", "[Ports]\r\nLPT1=box\r\nCOM1=\r\nCOM2=deckcable\r\n[Deck cable]\r\nType=1\r\n"
                               "[Source deck]\r\nProtocol=LANC\r\nTape=sample\r\n",
         1, {1, 4, 0, 0}, 1, EzSourceWizard::pageLanc, nullptr},
        {"no cable", "[Ports]\r\nLPT1=box\r\nCOM1=\r\nCOM2=\r\n", 1, {1, 1, 1, 1}, -1, 1, "not found on any"},
        {"silent Panasonic deck on COM3", "[Ports]\r\nLPT1=box\r\nCOM1=\r\nCOM2=\r\nCOM3=deckcable\r\n"
                                          "[Deck cable]\r\nType=1\r\n[Source deck]\r\nProtocol=Pan5\r\nSilent=1\r\n",
         2, {1, 1, 3, 0}, 2, 1, "found on Com3, but"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench(c.bench);
        settings->SetSourceDeckType(c.deckType);
        // The fixture lives through all rows, so a text from the row before would otherwise look
        // like this row's box.
        boxText.clear();
        int page = -1;
        int results[4] = {-1, -1, -1, -1};
        Run([&] {
            // Two steps lead past the diagram page and the kind page to the search.
            Press(TWizard::idNext);
            Press(TWizard::idNext);
            Search();
            std::memcpy(results, SearchPage().portResults, sizeof results);
            if (!c.inBox)
                Shot("source_wizard_2_search_com2");
            NextPastBox();
            page = wizard->GetActiveIndex();
        });
        EXPECT_EQ(page, c.nextPage);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(results[p], c.results[p]) << "COM" << p + 1;
        // Run cancels the wizard after the script, so this also shows that leaving the search page
        // is enough to store the port.
        EXPECT_EQ(settings->GetVornicPort(), c.port);
        if (c.inBox)
            EXPECT_NE(boxText.find(c.inBox), std::string::npos) << boxText;
        else
            EXPECT_TRUE(boxText.empty()) << boxText;
        // A row without a trouble box leaves its queued answer behind, and the next row's wizard
        // could pick it up.
        plat::dialogs::ClearAnswers();
    }
}

TEST_F(SourceWizardTest, InfraredDeckChoosesItsRemoteFileAndComesBackTheShortWay) {
    // The cable answers for an infrared deck without a deck: found, and no trouble for this kind.
    Bench(kLancOnCom1);
    settings->SetSourceDeckType(3);
    WritePrivateProfileStringA("Infrared Source", "Remote File", "Delmar VCR",
                               "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    std::vector<int> pages;
    int firstSelection = -1;
    Run([&] {
        Press(TWizard::idNext);
        EXPECT_EQ(::IsDlgButtonChecked(wizard->GetActivePage()->GetSafeHwnd(), EzSetupSourcePg1::idInfrared),
                  BST_CHECKED);
        Press(TWizard::idNext);
        Search();
        NextPastBox();
        pages.push_back(wizard->GetActiveIndex());
        HWND list = ::GetDlgItem(wizard->GetActivePage()->GetSafeHwnd(), EzSetupSourcePg3c::idList);
        // Read before the script changes the selection, so it shows what the page took from
        // driver.ini.
        firstSelection = static_cast<int>(::SendMessageA(list, LB_GETCURSEL, 0, 0));
        Shot("source_wizard_5_remote");
        // The user picks the second remote.
        ::SendMessageA(list, LB_SETCURSEL, 1, 0);
        ::SendMessageA(wizard->GetActivePage()->GetSafeHwnd(), WM_COMMAND,
                       MAKEWPARAM(EzSetupSourcePg3c::idList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        // LB_SETCURSEL does not notify the parent, which is why LBN_SELCHANGE was sent by hand for
        // the page to see the choice.
        Press(TWizard::idNext);
        pages.push_back(wizard->GetActiveIndex());
        Press(TWizard::idBack);
        pages.push_back(wizard->GetActiveIndex());
        Press(TWizard::idBack);
        pages.push_back(wizard->GetActiveIndex());
    });
    // Back from the end returns to the remote page, and Back from there goes to the kind page at
    // index 1, passing over the search.
    EXPECT_EQ(pages, (std::vector<int>{EzSourceWizard::pageRemote, EzSourceWizard::pageEnd,
                                       EzSourceWizard::pageRemote, 1}));
    EXPECT_EQ(firstSelection, 2) << "the settings' remote file";
    EXPECT_EQ(DriverIni("Infrared Source", "Remote File"), "Corvo Camcorder");
    EXPECT_EQ(settings->GetSourceDeckType(), 3);

    // A remote file that irsrc.ini does not hold: the first entry.
    WritePrivateProfileStringA("Infrared Source", "Remote File", "Gone VCR",
                               "C:\\PROGRAM FILES\\KAVLO 400\\Vornic\\drivers\\driver.ini");
    // A separate wizard, run without the fixture's Run, so that the script can jump straight to
    // the remote page.
    EzSourceWizard again;
    int selection = -1;
    plat::dialogs::PushAnswer({plat::dialogs::DialogKind::Dialog,
                               [&](HWND window) {
                                   again.SetActivePage(EzSourceWizard::pageRemote);
                                   // The page's own member is read, and -1 beforehand shows that
                                   // the page was really filled.
                                   selection = static_cast<EzSetupSourcePg3c*>(again.GetPage(5))->selection;
                                   (void)window;
                               },
                               IDCANCEL});
    again.DoModal();
    EXPECT_EQ(selection, 0);
}

TEST_F(SourceWizardTest, PanasonicDeviceTypeIsReadAndWritten) {
    Bench("[Ports]\r\nLPT1=box\r\nCOM1=deckcable\r\n[Deck cable]\r\nType=1\r\n"
          "[Source deck]\r\nProtocol=Pan5\r\nTape=sample\r\nDeviceType=2\r\n");  // an editing VCR
    settings->SetSourceDeckType(2);
    // Set through one temporary deck object and read back through another at the end, so the type
    // is kept outside the object.
    ControlMDeck().SetDeviceType(2);
    int shown = 0;
    INT_PTR result = Run([&] {
        Press(TWizard::idNext);
        Press(TWizard::idNext);
        Search();
        Press(TWizard::idNext);
        ASSERT_EQ(wizard->GetActiveIndex(), EzSourceWizard::pagePan5);
        HWND page = wizard->GetActivePage()->GetSafeHwnd();
        // 2 is recorded only if the plain VCR button is checked, matching the type set above.
        shown = ::IsDlgButtonChecked(page, EzSetupSourcePg3b::idVcr) == BST_CHECKED ? 2 : 0;
        Shot("source_wizard_4_panasonic");
        ::CheckDlgButton(page, EzSetupSourcePg3b::idVcr, BST_UNCHECKED);
        ::CheckDlgButton(page, EzSetupSourcePg3b::idEditingVcr, BST_CHECKED);
        // CheckDlgButton changes one button and leaves its neighbours alone, so the old choice was
        // cleared by hand. No click is sent either, so the page has to read the buttons when it is
        // left.
        Press(TWizard::idNext);
        Press(TWizard::idFinish);
    });
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(ControlMDeck().GetDeviceType(), 3);
    EXPECT_TRUE(dynamic_cast<ControlMDeck*>(hardware.GetSourceDeck(FALSE, FALSE)));
}

TEST_F(SourceWizardTest, ALancDeckThatWillNotOpenSendsTheUserBackToTheKindPage) {
    Bench(kLancOnCom1);
    settings->SetSourceDeckType(1);
    // The cable says a deck answers, but the deck does not open.
    cable->Faults().detectOutcome = 4;
    // A silent deck would normally give 3 in the search and stop there. Forcing the outcome to 4
    // lets the search succeed, so the failure comes when the deck is opened.
    cable->GetOptions().silentDeck[0] = true;
    int page = -1;
    Run([&] {
        Press(TWizard::idNext);
        Press(TWizard::idNext);
        Search();
        NextPastBox();  // the source deck's error box
        page = wizard->GetActiveIndex();
    });
    // Index 1 is the kind page: the failed opening sends the user past the search, back to the
    // choice of deck.
    EXPECT_EQ(page, 1);
    EXPECT_FALSE(boxText.empty()) << "the deck's trouble was reported";
}

}  // namespace
