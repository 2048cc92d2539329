// The box connection check over benches with the box on other ports, busy ports and none; its
// texts; the standard it sets reaching the decks; and the version rows.
#include <cstdio>
#include <fstream>

#include "Kestor.h"
#include "capture/HardwareManager.h"
#include "deck_kit.h"
#include "output/Deck.h"
#include "output/DeckManager.h"
#include "output/VaZazivDlg.h"
#include "output/VersionDlg.h"
#include "capture/DeckNotes.h"
#include "capture/DiagramDlg.h"
#include "kavlo/TempRoot.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "shell/StringUtil.h"

using deck_kit::DeckTest;

namespace {

// Drives the setup dialogs and their static helpers against a simulated bench, using a hardware
// manager that the fixture owns and lends to the app. A test describes the bench in ini text,
// prepares the settings, then calls a helper directly or queues a ScriptedAnswer and runs DoModal.
// The answer's action runs while the window is open and copies what it sees into locals, which are
// checked once the dialog has closed. Code under test that asks the app for its hardware reaches
// the fixture's manager, so the tests can inspect the same object afterwards.
class SetupDialogsTest : public DeckTest {
protected:
    SetupDialogsTest() { app.m_pHardwareManager = &hardware; }
    ~SetupDialogsTest() override {
        // This body runs before the member hardware is destroyed, so the app's pointer is cleared
        // while the manager still exists and never refers to a dead object.
        hardware.DeleteKestor();
        app.m_pHardwareManager = NULL;
    }
    HardwareManager hardware;
};

TEST_F(SetupDialogsTest, PortCheckFindsTheBoxOrNamesTheFirstFailingPort) {
    // Ports count from 0, so LPT2 is 1. A found box gives 5100 and its port goes into the setting;
    // the other results leave the setting at 3. With LPT1 and LPT2 empty and LPT3 held, the answer
    // is 5101 for port 0: the first failing port wins over the later busy one. 5111 comes when the
    // busy port is the sole candidate, and 5112 with port -1 when all four addresses are 0.
    struct Case {
        const char* name;
        const char* bench;
        const char* held;  // a port another program holds
        int result, port, portSetting;
    } cases[] = {
        {"box on LPT1", "[Ports]\r\nLPT1=box\r\n", nullptr, 5100, 0, 0},
        {"box on LPT2", "[Ports]\r\nLPT1=\r\nLPT2=box\r\n", nullptr, 5100, 1, 1},
        {"no port has an address",
         "[Ports]\r\nLPT1=box\r\n[Port addresses]\r\nLPT1=0\r\nLPT2=0\r\nLPT3=0\r\nLPT4=0\r\n", nullptr, 5112, -1, 3},
        {"two fail, then a busy one",
         "[Ports]\r\nLPT1=\r\nLPT2=\r\nLPT3=box\r\n[Port addresses]\r\nLPT3=0x3BC\r\nLPT4=0\r\n", "LPT3", 5101, 0,
         3},
        {"only a busy one",
         "[Ports]\r\nLPT1=box\r\n[Port addresses]\r\nLPT1=0x378\r\nLPT2=0\r\nLPT3=0\r\nLPT4=0\r\n", "LPT1", 5111, 0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hardware.DeleteKestor();
        Bench(c.bench);
        // No row finds the box on port 3, so a stored port can be told from a setting that was put
        // back.
        settings->SetMixerPort(3);
        HANDLE held = INVALID_HANDLE_VALUE;
        // Share mode 0 makes the handle exclusive, so a second open of the port fails for as long
        // as it is held.
        if (c.held)
            held = CreateFileA(c.held, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        // 99 is not an expected port in any row, so CheckPorts has to write the port on failure
        // too.
        int port = 99;
        EXPECT_EQ(VaZazivDlg::CheckPorts(&port), c.result);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(settings->GetMixerPort(), c.portSetting) << "kept when found, else put back";
        EXPECT_FALSE(hardware.m_bKestorOpen) << "the box is left closed";
        // EXPECT failures do not leave the loop body, so the port is released before the next row
        // sets up its bench.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
}

TEST_F(SetupDialogsTest, PortTextsAndHelpByResult) {
    // AfxFormatString1 puts the number in place of %1 in the string resource, so the expected
    // texts follow the resource's wording instead of repeating it.
    auto format = [](UINT id, const char* number) {
        CString text;
        AfxFormatString1(text, id, number);
        return text;
    };
    // The port counts from 0 but the text counts from 1: port 2 is shown as "3". With stateTwo
    // FALSE, byte and ECP share one pair of texts. KR_NOT_OPEN leaves both strings as they came
    // in, yet still sets the help to 2. The three failures share a status and differ in the
    // detail.
    struct Case {
        int result, port, type;
        BOOL stateTwo;
        CString status, detail;
        int help;
    } cases[] = {
        {5100, 1, KR_NIBBLE, TRUE, format(50705, "2"), LoadResString(50706), 2},
        {5100, 0, KR_BYTE, TRUE, format(50675, "1"), LoadResString(50676), 2},
        {5100, 0, KR_BYTE, FALSE, format(50682, "1"), LoadResString(50683), 2},
        {5100, 2, KR_ECP, TRUE, format(50673, "3"), LoadResString(50674), 2},
        {5100, 2, KR_ECP, FALSE, format(50682, "3"), LoadResString(50683), 2},
        {5100, 0, KR_NOT_OPEN, TRUE, "before", "before", 2},
        {5101, 0, 0, FALSE, LoadResString(50415), format(50680, "1"), 12},
        {5111, 3, 0, FALSE, LoadResString(50415), format(50678, "4"), 12},
        {5112, -1, 0, FALSE, LoadResString(50415), LoadResString(50679), 12},
    };
    for (const Case& c : cases) {
        // Result and type are packed into one number to name the row: 5101 with type 0 reads
        // 51010.
        SCOPED_TRACE(c.result * 10 + c.type);
        // The "before" marker lets the KR_NOT_OPEN row prove that the texts were left alone.
        CString status = "before", detail = "before";
        int help = 0;
        VaZazivDlg::DescribeResult(c.result, c.port, c.type, c.stateTwo, &status, &detail, &help);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(help, c.help);
        // Expected and actual status can come from the same resource, so an empty string would
        // match itself; this rules that out.
        EXPECT_NE(status, "");
    }
}

TEST_F(SetupDialogsTest, VersionRowsShowQuestionMarksWithoutAVersionBlock) {
    VersionDlg::Row rows[10];
    CString resourceName, titlerName;
    const int count = VersionDlg::GetRows(rows, 10, &resourceName, &titlerName);
    // The checks below read rows[4], so too short a list has to end the test here.
    ASSERT_GE(count, 8);
    EXPECT_EQ(resourceName, "K400Res" + settings->GetLanguage() + ".dll");
    EXPECT_EQ(titlerName, "V400Res" + settings->GetLanguage() + ".dll");
    EXPECT_EQ(rows[4].productId, 2045);
    EXPECT_NE(rows[4].path.Find("\\Drivers\\LANC"), -1);
    // A file that is not there, and one without a version block, both show "???".
    EXPECT_EQ(VersionDlg::ReadVersion("C:\\nothing.dll", "FileVersion"), "???");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // ReadVersion opens it.
    std::ofstream(root.Linux("drive_c/plain.dll")) << "no version here";
    EXPECT_EQ(VersionDlg::ReadVersion("C:\\plain.dll", "ProductVersion"), "???");
}

CString ItemText(HWND dialog, int id) {
    // The zeroed buffer yields an empty string when nothing is copied; longer texts are cut at 511
    // characters.
    char text[512] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void Screenshot(HWND window, const char* name) {
    RECT rect;
    ::GetWindowRect(window, &rect);
    // The rectangle is in screen coordinates, so the picture is cut from the whole display and
    // would include anything lying over the window.
    plat::display::SaveScreenshot(kavlo::test::ScreenshotPath(name), &rect);
}

TEST_F(SetupDialogsTest, ConnectionDialogChecksThePortsAndTakesTheChoices) {
    settings->SetVideoFormat(FALSE);
    CString status, detail;
    // Both start as the opposite of what the first run expects, so a script that never ran would
    // fail the checks.
    BOOL okEnabled = FALSE, standardShown = TRUE;
    const char* shot = "setup_box_connection_found";
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = IDOK;
    // WM_TIMER is sent by hand, so the port check runs at once instead of waiting for the dialog's
    // timer. The controls are read after the messages have settled and before the answer's button
    // closes the window. Everything is captured by reference, shot included, so the second run can
    // reuse the action under another picture name.
    answer.action = [&](HWND dialog) {
        ::SendMessageA(dialog, WM_TIMER, VaZazivDlg::timerCheck, 0);
        plat::user::PumpUntilIdle();
        status = ItemText(dialog, VaZazivDlg::idStatus);
        detail = ItemText(dialog, VaZazivDlg::idDetail);
        okEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, IDOK));
        standardShown = ::IsWindowVisible(::GetDlgItem(dialog, VaZazivDlg::idPal));
        Screenshot(dialog, shot);
        ::CheckRadioButton(dialog, VaZazivDlg::idFormat0, VaZazivDlg::idFormat1, VaZazivDlg::idFormat1);
    };
    plat::dialogs::PushAnswer(answer);
    VaZazivDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetResult(), VaZazivDlg::portFound);
    EXPECT_NE(status.Find("LPT1"), -1) << status;
    EXPECT_FALSE(detail.IsEmpty());
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(standardShown) << "no type library registered here";
    EXPECT_TRUE(settings->GetVideoFormat()) << "the new input is stored";

    // No box anywhere: OK stays disabled and the help turns to the trouble page.
    hardware.DeleteKestor();
    // LPT1 is the one port whose address is not zeroed, and it has no box, so the check fails
    // there instead of reporting that no port has an address.
    Bench("[Ports]\r\nLPT1=\r\n[Port addresses]\r\nLPT2=0\r\nLPT3=0\r\nLPT4=0\r\n");
    answer.button = IDCANCEL;
    shot = "setup_box_connection_missing";
    plat::dialogs::PushAnswer(answer);
    VaZazivDlg missing;
    EXPECT_EQ(missing.DoModal(), IDCANCEL);
    EXPECT_EQ(missing.GetResult(), VaZazivDlg::portFailed);
    EXPECT_EQ(missing.GetHelpContext(), 12);
    // The first run left this TRUE, so FALSE shows that the second script really read the button.
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(status, LoadResString(50415));
}

// The standard chosen in the dialog reaches the decks: the one already open runs again at the new
// rate, and one opened afterwards opens at it; and back again.
TEST_F(SetupDialogsTest, AChangedStandardOpensTheDecksAtItsRate) {
    // The previous test expects the choice of standard to be hidden where no type library is
    // registered; creating the key makes it available here.
    HKEY typeLibrary = NULL;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CLASSES_ROOT, ZandorApp::GetTypeLibraryKey(), 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                                &typeLibrary, NULL),
              ERROR_SUCCESS);
    ::RegCloseKey(typeLibrary);
    settings->SetVideoStandard(0);
    settings->SetSourceDeckType(Deck::typeLanc);
    ASSERT_NE(hardware.GetSourceDeck(TRUE, FALSE), nullptr);
    {
        // The simulated deck is read under the cable's lock, and the block gives the lock back
        // before any dialog runs.
        auto guard = cable->Lock();
        ASSERT_EQ(Sim(0).FramesPerSecond(), 30);
    }

    // The port check comes first and the radio button is set after it, so the choice is the last
    // thing to change before OK is pressed.
    auto choose = [&](int standardId) {
        plat::dialogs::ScriptedAnswer answer;
        answer.kind = plat::dialogs::DialogKind::Dialog;
        answer.button = IDOK;
        answer.action = [standardId](HWND dialog) {
            ::SendMessageA(dialog, WM_TIMER, VaZazivDlg::timerCheck, 0);
            plat::user::PumpUntilIdle();
            ::CheckRadioButton(dialog, VaZazivDlg::idPal, VaZazivDlg::idNtsc, standardId);
        };
        plat::dialogs::PushAnswer(answer);
        VaZazivDlg dialog;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetResult(), VaZazivDlg::portFound);
    };
    // The test starts at standard 0, so the first row is a real change from 30 to 25 frames and
    // the second changes back.
    struct Case {
        int id, standard, fps;
    } cases[] = {{VaZazivDlg::idPal, 1, 25}, {VaZazivDlg::idNtsc, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standard);
        // The first row leaves a record deck open. Closing it makes the GetRecordDeck call below
        // open a new one, which is what the "opened afterwards" check needs.
        hardware.CloseRecordDeck(FALSE);
        choose(c.id);
        EXPECT_EQ(settings->GetVideoStandard() ? 1 : 0, c.standard);
        ASSERT_NE(hardware.m_pDeckManager, nullptr);
        EXPECT_EQ(hardware.m_pDeckManager->GetVideoStandard(), c.standard);
        EXPECT_EQ(Timecode::GetFramesPerSecond(), c.fps);
        ASSERT_NE(hardware.GetSourceDeck(FALSE, FALSE), nullptr) << "the open deck stays open";
        ASSERT_NE(hardware.GetRecordDeck(TRUE, FALSE), nullptr);
        // Taken after both decks have been fetched and released at the end of the row, before the
        // next dialog runs.
        auto guard = cable->Lock();
        EXPECT_EQ(Sim(0).FramesPerSecond(), c.fps) << "the deck that was open";
        EXPECT_EQ(Sim(1).FramesPerSecond(), c.fps) << "a deck opened afterwards";
    }
}

TEST_F(SetupDialogsTest, DiagramIsSizedToItsPicture) {
    CRect client, picture, ok;
    plat::dialogs::ScriptedAnswer answer;
    answer.kind = plat::dialogs::DialogKind::Dialog;
    answer.button = IDOK;
    // GetWindowRect gives screen coordinates. A RECT is laid out as two POINTs, left/top and
    // right/bottom, so the corners are converted to client coordinates in place.
    answer.action = [&](HWND dialog) {
        ::GetClientRect(dialog, &client);
        ::GetWindowRect(::GetDlgItem(dialog, DiagramDlg::idPicture), &picture);
        ::GetWindowRect(::GetDlgItem(dialog, IDOK), &ok);
        ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&picture.left));
        ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&picture.right));
        ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&ok.left));
        ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&ok.right));
        Screenshot(dialog, "setup_diagram_mixer");
    };
    plat::dialogs::PushAnswer(answer);
    DiagramDlg diagram(50747, "SETUP_MIXER");
    EXPECT_EQ(diagram.DoModal(), IDOK);
    // An empty bitmap would make the size checks below hold trivially for a picture of zero size.
    ASSERT_GT(diagram.GetBitmap().Width(), 0) << "the skin has the diagram";
    // The margin is 20 on both sides: a picture 300 wide spans 20 to 320 in a client area 340
    // wide.
    EXPECT_EQ(picture, CRect(20, 20, 20 + diagram.GetBitmap().Width(), 20 + diagram.GetBitmap().Height()));
    EXPECT_EQ(client.Width(), picture.Width() + 40);
    EXPECT_GE(ok.top, picture.bottom) << "the button is below the picture";
    EXPECT_LE(ok.bottom, client.bottom);
    // Halving whole numbers may lose a pixel: in a 340 wide client a 75 wide button at 132 has its
    // middle at 169, not 170.
    EXPECT_NEAR(ok.left + ok.Width() / 2, client.Width() / 2, 1) << "centred";
}

TEST_F(SetupDialogsTest, DeckNotesGiveTheirSummaryAndWhetherMoreFollows) {
    // The summary is the first two lines without the line break that ends them. More text is
    // signalled by the ">" at the end, not by the number of lines: the three-line row expects
    // false. The last row shows that a lone \r also ends a line.
    struct Case {
        const char* text;
        const char* summary;
        bool more;
    } cases[] = {
        {"One line only", "One line only", false},
        {"First\r\nSecond\r\nThird\r\n", "First\r\nSecond", false},
        {"First\r\nSecond >", "First\r\nSecond >", true},
        {"\r\r", "\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Binary mode keeps the \r and \n bytes exactly as the row gives them, which the GetText
        // comparison relies on.
        std::ofstream(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Vornic/drivers/LANC.txt"), std::ios::binary)
            << c.text;
        DeckNotes notes(1);
        CString summary, text;
        EXPECT_EQ(notes.GetSummary(summary), 1);
        EXPECT_EQ(summary, c.summary);
        EXPECT_EQ(notes.GetText(text), 1);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(notes.HasMoreText() != FALSE, c.more);
    }
    // The driver's own notes are there; a missing file or an empty one gives nothing.
    EXPECT_TRUE(DeckNotes(2).IsFound());
    std::remove(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Vornic/drivers/Pan5.txt").c_str());
    DeckNotes none(2);
    // Starting from "x" shows that a failed GetSummary empties the string instead of leaving the
    // old text.
    CString summary = "x";
    EXPECT_EQ(none.GetSummary(summary), 0);
    EXPECT_EQ(summary, "");
    std::ofstream(root.Linux("drive_c/PROGRAM FILES/KAVLO 400/Vornic/drivers/LANC.txt"), std::ios::trunc);
    EXPECT_FALSE(DeckNotes(1).IsFound());
}

}  // namespace
