// The box connection check over benches with the box on other ports, busy ports and none; its
// texts; and the version rows.
#include <fstream>

#include "Kestor.h"
#include "capture/HardwareManager.h"
#include "deck_kit.h"
#include "output/VaZazivDlg.h"
#include "output/VersionDlg.h"
#include "shell/StringUtil.h"

using deck_kit::DeckTest;

namespace {

class SetupDialogsTest : public DeckTest {
protected:
    SetupDialogsTest() { app.m_pHardwareManager = &hardware; }
    ~SetupDialogsTest() override {
        hardware.DeleteKestor();
        app.m_pHardwareManager = NULL;
    }
    HardwareManager hardware;
};

TEST_F(SetupDialogsTest, PortCheckFindsTheBoxOrNamesTheFirstFailingPort) {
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
        settings->SetMixerPort(3);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.held)
            held = CreateFileA(c.held, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        int port = 99;
        EXPECT_EQ(VaZazivDlg::CheckPorts(&port), c.result);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(settings->GetMixerPort(), c.portSetting) << "kept when found, else put back";
        EXPECT_FALSE(hardware.m_bKestorOpen) << "the box is left closed";
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
    }
}

TEST_F(SetupDialogsTest, PortTextsAndHelpByResult) {
    auto format = [](UINT id, const char* number) {
        CString text;
        AfxFormatString1(text, id, number);
        return text;
    };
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
        SCOPED_TRACE(c.result * 10 + c.type);
        CString status = "before", detail = "before";
        int help = 0;
        VaZazivDlg::DescribeResult(c.result, c.port, c.type, c.stateTwo, &status, &detail, &help);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(help, c.help);
        EXPECT_NE(status, "");
    }
}

TEST_F(SetupDialogsTest, VersionRowsShowQuestionMarksWithoutAVersionBlock) {
    VersionDlg::Row rows[10];
    CString resourceName, titlerName;
    const int count = VersionDlg::GetRows(rows, 10, &resourceName, &titlerName);
    ASSERT_GE(count, 8);
    EXPECT_EQ(resourceName, "K400Res" + settings->GetLanguage() + ".dll");
    EXPECT_EQ(titlerName, "V400Res" + settings->GetLanguage() + ".dll");
    EXPECT_EQ(rows[4].productId, 2045);
    EXPECT_NE(rows[4].path.Find("\\Drivers\\LANC"), -1);
    // A file that is not there, and one without a version block, both show "???".
    EXPECT_EQ(VersionDlg::ReadVersion("C:\\nothing.dll", "FileVersion"), "???");
    std::ofstream(root.Linux("drive_c/plain.dll")) << "no version here";
    EXPECT_EQ(VersionDlg::ReadVersion("C:\\plain.dll", "ProductVersion"), "???");
}

}  // namespace
