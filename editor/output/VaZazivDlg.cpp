/*
 * Drives the connection check and the choices that depend on it. OnInitDialog loads the current
 * choices and starts a one-shot timer, whose tick calls RunCheck; the check-again button calls it
 * too. RunCheck locks the controls, lets CheckPorts try the ports, has DescribeResult turn the
 * code into texts, and unlocks the choices only when a port was found. OnOK then compares the
 * radio buttons with the values read at the start and passes on just what changed.
 */
#include "output/VaZazivDlg.h"

#include "Kestor.h"
#include "capture/DiagramDlg.h"
#include "capture/HardwareManager.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

const UINT kChecking = 50681, kNotFound = 50415, kFailedDetail = 50680, kBusyDetail = 50678,
           kMissingDetail = 50679, kDiagramTitle = 50747;

// Ports count from 0 in the code and from 1 in the texts, so port 0 is shown as 1.
CString FormatPort(UINT id, int port) {
    CString number;
    number.Format("%d", port + 1);
    CString text;
    AfxFormatString1(text, id, number);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(VaZazivDlg, TDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

VaZazivDlg::VaZazivDlg(CWnd* parent) : TDialog(IDD, parent) {}

void VaZazivDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, idHelp, m_help);
    DDX_Control(dx, idCheckAgain, m_checkAgain);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, idDiagram, m_diagram);
}

// The port pointer may be NULL when only the code matters; otherwise it gets a number from 0 to 3,
// or -1 when no port answered, failed or was busy. For example, LPT1 busy, LPT2 failing and the
// rest missing gives portFailed with port 1, because failing ranks above busy whatever the order.
int VaZazivDlg::CheckPorts(int* port) {
    HardwareManager* hardware = GetHardwareManager();
    Settings* settings = GetSettings();
    if (port)
        *port = -1;
    if (!hardware || !settings)
        return portMissing;
    const int remembered = settings->GetMixerPort();
    int code = portMissing, failing = -1, busy = -1;
    for (int p = 0; p < 4; ++p) {
        CString name;
        name.Format("LPT%1d", p + 1);
        if (!hardware->EnsureKestor()->GetParallelPortAddress(name)) {
            code = portMissing;
        } else {
            // The box is opened on the port itself, so the code says how it answered there.
            hardware->CloseKestor();
            // OpenKestorPort takes no port number, so each try is first written to the settings;
            // this is why the remembered port has to be restored after the loop.
            settings->SetMixerPort(p);
            hardware->TouchKestor();
            hardware->OpenKestorPort(TRUE);
            code = hardware->m_bProbeHung ? portFailed : hardware->EnsureKestor()->GetErrorCode();
            hardware->CloseKestor();
        }
        LogMessage("VaZazivDlg::CheckPorts(): Port=%d, kestor err=%d\n", p, code);
        if (code == portFound) {
            if (port)
                *port = p;
            return portFound;
        }
        if (code == portBusy) {
            if (busy < 0)
                busy = p;
        } else if (code != portMissing) {
            // Any other error code counts as a failure. The log line above has already recorded
            // the raw code, which is lost here.
            code = portFailed;
            if (failing < 0)
                failing = p;
        }
    }
    if (failing >= 0) {
        code = portFailed;
        if (port)
            *port = failing;
    } else if (busy >= 0) {
        code = portBusy;
        if (port)
            *port = busy;
    }
    settings->SetMixerPort(remembered);
    return code;
}

void VaZazivDlg::DescribeResult(int result, int port, int portType, BOOL portStateTwo, CString* status,
                                CString* detail, int* helpContext) {
    switch (result) {
    case portFound: {
        UINT first = 0, second = 0;
        if (portType == KR_NIBBLE) {
            first = 50705, second = 50706;
        } else if (portType == KR_BYTE || portType == KR_ECP) {
            if (portStateTwo)
                first = portType == KR_BYTE ? 50675 : 50673, second = portType == KR_BYTE ? 50676 : 50674;
            else
                first = 50682, second = 50683;
        }
        // Other port types leave first at 0, and then both texts stay as the caller passed them,
        // empty in RunCheck's case. The state matters only for byte and ECP ports: KR_ECP in state
        // two gives 50673 and 50674.
        if (first) {
            *status = FormatPort(first, port);
            *detail = LoadResString(second);
        }
        *helpContext = 2;
        break;
    }
    case portFailed:
        *status = LoadResString(kNotFound);
        *detail = FormatPort(kFailedDetail, port);
        *helpContext = 12;
        break;
    case portBusy:
        *status = LoadResString(kNotFound);
        *detail = FormatPort(kBusyDetail, port);
        *helpContext = 12;
        break;
    case portMissing:
        *status = LoadResString(kNotFound);
        *detail = LoadResString(kMissingDetail);
        *helpContext = 12;
        break;
    default:
        break;
    }
}

BOOL VaZazivDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_help.Initialize(1, DibButton::kindDialog);
    m_checkAgain.Initialize(1, DibButton::kindDialog);
    m_cancel.Initialize(1, DibButton::kindDialog);
    m_ok.Initialize(1, DibButton::kindDialog);
    m_diagram.Initialize(1, DibButton::kindDialog);

    LOGFONT font = {};
    if (CFont* dialogFont = GetFont()) {
        dialogFont->GetLogFont(&font);
        font.lfWeight = FW_BOLD;
        // The control keeps only the font's handle, so the font is a member that lives as long as
        // the dialog.
        if (m_boldFont.CreateFontIndirect(&font))
            GetDlgItem(idStatus)->SetFont(&m_boldFont);
    }

    Settings* settings = GetSettings();
    // Reduced to 0 or 1 to match what OnOK reads from the radio buttons.
    m_format = settings && settings->GetVideoFormat() ? 1 : 0;
    CheckRadioButton(idFormat0, idFormat1, m_format ? idFormat1 : idFormat0);
    m_bStandardOffered = ZandorApp::IsTypeLibraryRegistered();
    m_standard = settings && settings->GetVideoStandard() ? 1 : 0;
    if (m_bStandardOffered) {
        CheckRadioButton(idPal, idNtsc, m_standard ? idPal : idNtsc);
    } else {
        // No standard to choose: the window ends where the standard's group began.
        CRect group, window;
        // Both rectangles are in screen coordinates, so their tops subtract to the new height: a
        // group at 340 in a window at 100 leaves 240.
        GetDlgItem(idStandardGroup)->GetWindowRect(&group);
        GetWindowRect(&window);
        SetWindowPos(NULL, 0, 0, window.Width(), group.top - window.top, SWP_NOMOVE | SWP_NOZORDER);
        CenterWindow(m_pParent);
        for (int id : {int(idStandardGroup), int(idPal), int(idNtsc)})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    // The check holds up this thread while it tries the ports, so it waits for a timer; run here,
    // it would delay the dialog's first appearance.
    SetTimer(timerCheck, 300, NULL);
    return TRUE;
}

void VaZazivDlg::EnableChoices(BOOL enable) {
    for (int id : {int(idFormat0), int(idFormat1), int(idFormatGroup), int(idPal), int(idNtsc),
                   int(idStandardGroup), int(IDOK)})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable);
}

void VaZazivDlg::RunCheck() {
    CWaitCursor wait;
    SetDlgItemText(idStatus, LoadResString(kChecking));
    SetDlgItemText(idDetail, "");
    EnableChoices(FALSE);
    for (int id : {int(IDCANCEL), int(idCheckAgain), int(idDiagram)})
        GetDlgItem(id)->EnableWindow(FALSE);
    // Paints the checking text before CheckPorts takes over the thread.
    UpdateWindow();

    m_result = CheckPorts(&m_port);
    HardwareManager* hardware = GetHardwareManager();
    int portType = KR_NOT_OPEN;
    BOOL stateTwo = FALSE;
    if (m_result == portFound && hardware) {
        portType = hardware->GetPortType();
        stateTwo = hardware->IsPortStateTwo();
    }
    CString status, detail;
    DescribeResult(m_result, m_port, portType, stateTwo, &status, &detail, &m_helpContext);
    SetDlgItemText(idStatus, status);
    SetDlgItemText(idDetail, detail);

    EnableChoices(m_result == portFound);
    // EnableChoices may just have enabled the standard's controls; where they are hidden they must
    // stay disabled.
    if (!m_bStandardOffered)
        for (int id : {int(idStandardGroup), int(idPal), int(idNtsc)})
            GetDlgItem(id)->EnableWindow(FALSE);
    for (int id : {int(IDCANCEL), int(idCheckAgain), int(idDiagram)})
        GetDlgItem(id)->EnableWindow(TRUE);
    // Comes last because a disabled control cannot take the focus: OK is enabled only after a port
    // was found, Cancel in either case.
    GetDlgItem(m_result == portFound ? IDOK : IDCANCEL)->SetFocus();
}

void VaZazivDlg::OnTimer(UINT id) {
    if (id != timerCheck) {
        TDialog::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed, so stopping it first keeps the check from running
    // again every 300 ms.
    KillTimer(timerCheck);
    RunCheck();
}

void VaZazivDlg::OnDestroy() {
    KillTimer(timerCheck);
    TDialog::OnDestroy();
}

BOOL VaZazivDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case idCheckAgain:
        RunCheck();
        return TRUE;
    case idHelp:
    case 33050:
        if (ZandorApp* app = GetApp())
            app->ShowHelp(HELP_CONTEXT, m_helpContext);
        return TRUE;
    case idDiagram: {
        DiagramDlg diagram(kDiagramTitle, "SETUP_MIXER", this);
        diagram.DoModal();
        return TRUE;
    }
    default:
        return TDialog::OnCommand(wParam, lParam);
    }
}

void VaZazivDlg::OnOK() {
    Settings* settings = GetSettings();
    HardwareManager* hardware = GetHardwareManager();
    const int format = IsDlgButtonChecked(idFormat1) ? 1 : 0;
    if (settings && format != m_format) {
        settings->SetVideoFormat(format);
        if (hardware)
            hardware->EnsureKestor()->SetVideoFormat(format ? KR_INPUT_2 : KR_INPUT_1);
    }
    const int standard = IsDlgButtonChecked(idPal) ? 1 : 0;
    // When no standard is offered, OnInitDialog sets neither radio button, so the value read above
    // says nothing; the offered test keeps it from replacing the stored standard.
    if (settings && m_bStandardOffered && standard != m_standard) {
        settings->SetVideoStandard(standard);
        if (hardware) {
            hardware->EnsureKestor()->SetVideoStandard(standard ? KR_PAL : KR_NTSC);
            // The decks run at the standard's rate too; left alone they would keep the old one.
            hardware->SetDeckVideoStandard(standard);
        }
    }
    TDialog::OnOK();
}
