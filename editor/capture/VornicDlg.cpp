/*
 * Sets up the deck cable and searches the ports for it and for the mixer box. The set-up dialog
 * first closes the deck channels, then offers the COM ports that can be opened and stores cable
 * type and port on OK. Both search dialogs start from a short timer and probe their ports in turn,
 * showing a text for each port tried. The cable search stops at the first hit, whose port goes
 * back to the set-up dialog; the box search tries all four.
 */
#include "capture/VornicDlg.h"

#include "Kestor.h"
#include "capture/HardwareManager.h"
#include "output/DeckManager.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

const UINT kCableTypeTexts[4] = {50845, 50355, 50356, 50357};
const UINT kProbing = 50366;

void ShowAndSet(TDialog* dialog, int indicator, int text, UINT stringId) {
    if (CWnd* w = dialog->GetDlgItem(indicator))
        w->ShowWindow(SW_SHOW);
    // Repaints what the old text covered, so texts do not pile up on the skin.
    dialog->SetItemText(text, LoadResString(stringId));
}

}  // namespace

// ---- the cable set-up ---------------------------------------------------------------------------------

VornicDlg::VornicDlg(CWnd* parent) : TDialog(IDD, parent) {}

// Entries and cable types share the numbers 0 to 3, and any other type falls back to 1: a stored 4
// or 7 is shown as entry 1.
int VornicDlg::EntryForCableType(int cableType) {
    return cableType == 0 || cableType == 2 || cableType == 3 ? cableType : 1;
}

int VornicDlg::CableTypeForEntry(int entry) { return entry == 0 || entry == 2 || entry == 3 ? entry : 1; }

BOOL VornicDlg::IsPortFree(int port) {
    CString name;
    name.Format("COM%1d", port + 1);
    // Port 0 is COM1. The share mode of 0 asks for the port alone, so the open fails for a port in
    // use, by this program too, as well as for one that does not exist.
    HANDLE h = ::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    ::CloseHandle(h);
    return TRUE;
}

void VornicDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, idHelp, m_help);
    DDX_Control(dx, idDetect, m_detect);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDOK, m_ok);
    int entry = EntryForCableType(m_cableType);
    DDX_CBIndex(dx, idCableType, entry);
    if (dx->m_bSaveAndValidate) {
        m_cableType = CableTypeForEntry(entry);
        // Stays -1 when no button is checked, which means no port.
        m_port = -1;
        for (int p = 0; p < 4; ++p)
            if (IsDlgButtonChecked(idCom1 + p) == BST_CHECKED)
                m_port = p;
    } else {
        for (int p = 0; p < 4; ++p)
            CheckDlgButton(idCom1 + p, p == m_port ? BST_CHECKED : BST_UNCHECKED);
    }
}

BOOL VornicDlg::OnInitDialog() {
    // The list, the cable type and the port must be ready before TDialog::OnInitDialog, whose data
    // exchange selects the entry and checks the button.
    if (CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(idCableType)))
        for (UINT id : kCableTypeTexts)
            combo->AddString(LoadResString(id));
    Settings* settings = GetSettings();
    if (settings) {
        // The stored number itself: the settings read 4 or 7 as cable 2, the dialog shows them as 1.
        m_cableType = settings->GetRegInt(HKEY_LOCAL_MACHINE, "Vornic", "Cable type", settings->GetCableType());
        m_port = settings->GetVornicPort();
    }
    HardwareManager* hardware = GetHardwareManager();
    // Has to come before the port test below: a port held by a deck channel would fail it and be
    // disabled, although it is the one in use.
    if (hardware && hardware->m_pDeckManager) {
        // The driver's channels hold the port; they let go of it while the cable is set up.
        hardware->m_pDeckManager->CloseAll();
        m_bDecksClosed = TRUE;
    }
    for (int p = 0; p < 4; ++p) {
        if (IsPortFree(p))
            continue;
        if (CWnd* radio = GetDlgItem(idCom1 + p))
            radio->EnableWindow(FALSE);
        // A stored port that cannot be opened is dropped, so no disabled button ends up checked.
        if (m_port == p)
            m_port = -1;
    }
    TDialog::OnInitDialog();
    for (DibButton* button : {&m_help, &m_detect, &m_cancel, &m_ok})
        button->Initialize(1, DibButton::kindDialog);
    return TRUE;
}

void VornicDlg::Detect() {
    // Fetches the cable type chosen on screen, which the search needs, and the checked port, which
    // stays selected if nothing is found.
    UpdateData(TRUE);
    if (HardwareManager* hardware = GetHardwareManager())
        if (DeckManager* decks = hardware->GetDeckManager(TRUE))
            decks->CloseAll();
    DetectVornicDlg detect(this);
    detect.m_cableType = m_cableType;
    if (detect.DoModal() == IDOK && detect.GetDetectedPort() >= 0) {
        m_port = detect.GetDetectedPort();
        UpdateData(FALSE);
    }
    m_bDetected = TRUE;
}

BOOL VornicDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case idDetect:
        Detect();
        return TRUE;
    case idHelp:
    case 33050:
        if (ZandorApp* app = GetApp())
            app->ShowHelp(HELP_CONTEXT, 1);
        return TRUE;
    default:
        return TDialog::OnCommand(wParam, lParam);
    }
}

void VornicDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // Stored before the hardware manager is told, so that the settings already hold the new port
    // by then.
    if (Settings* settings = GetSettings()) {
        settings->SetCableType(m_cableType);
        settings->SetVornicPort(m_port);
    }
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->OnVornicDlgCommand();
    EndDialog(IDOK);
}

void VornicDlg::OnCancel() {
    // Only needed when OnInitDialog closed the decks; the settings are unchanged.
    if (m_bDecksClosed)
        if (HardwareManager* hardware = GetHardwareManager())
            hardware->OnVornicDlgCommand();
    EndDialog(IDCANCEL);
}

// ---- the cable search -----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(DetectVornicDlg, TDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

DetectVornicDlg::DetectVornicDlg(CWnd* parent) : TDialog(IDD, parent) {
    Settings* settings = GetSettings();
    m_cableType = settings ? settings->GetCableType() : 1;
}

int DetectVornicDlg::ProtocolForDeckType(int deckType) {
    return deckType == 2 ? 3 : deckType == 3 ? 1 : 2;
}

// Sets the flag but never clears it, so the caller has to. Result 3 sets it for protocol 3 only;
// result 4 sets it for 2 and 3 with a text for each, and otherwise reads like result 1. An
// unlisted result, such as the 0 given without a deck manager, leaves the probing text.
UINT DetectVornicDlg::TextForResult(int result, int protocol, BOOL* flag) {
    switch (result) {
    case 1:
        return 50360;
    case 2:
        return 50361;
    case 3:
        if (protocol == 3)
            *flag = TRUE;
        return 50362;
    case 4:
        if (protocol == 2 || protocol == 3) {
            *flag = TRUE;
            return protocol == 2 ? 50363 : 50364;
        }
        return 50360;
    case 5:
        return 50365;
    default:
        return kProbing;
    }
}

BOOL DetectVornicDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    for (int id = idFirstIndicator; id < idFirstIndicator + 8; ++id)
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    // The probes run on this thread and block it, so they wait for a timer that lets the dialog
    // appear first.
    SetTimer(timerDetect, 100, NULL);
    return TRUE;
}

int DetectVornicDlg::ProbePort(int port) {
    // Each port has two consecutive controls: port 2 uses the first indicator's number plus 4 and
    // plus 5.
    const int indicator = idFirstIndicator + 2 * port, text = indicator + 1;
    ShowAndSet(this, indicator, text, kProbing);
    Settings* settings = GetSettings();
    const int protocol = ProtocolForDeckType(settings ? settings->GetSourceDeckType() : 1);
    m_bFlag = FALSE;
    HardwareManager* hardware = GetHardwareManager();
    DeckManager* decks = hardware ? hardware->EnsureDeckManager() : NULL;
    const int result = decks ? decks->DetectCable(port, m_cableType, protocol, 0) : 0;
    ShowAndSet(this, indicator, text, TextForResult(result, protocol, &m_bFlag));
    return result;
}

// Results 3 and 4 count as a hit. Ports after the hit are not probed and get 0: if COM1 gives 1
// and COM2 gives 3, the results are 1, 3, 0, 0 and the return value is 1. Without a hit it is -1.
int SearchCablePorts(int results[4], const std::function<int(int port)>& probe) {
    int found = -1;
    for (int p = 0; p < 4; ++p) {
        results[p] = found >= 0 ? 0 : probe(p);
        if (found < 0 && (results[p] == 3 || results[p] == 4))
            found = p;
    }
    return found;
}

void DetectVornicDlg::DetectPorts() {
    CWaitCursor wait;
    m_detectedPort = SearchCablePorts(m_results, [this](int port) { return ProbePort(port); });
}

void DetectVornicDlg::OnTimer(UINT id) {
    if (id != timerDetect) {
        TDialog::OnTimer(id);
        return;
    }
    // The timer would go on firing and start the search again; one run is wanted.
    KillTimer(timerDetect);
    DetectPorts();
}

// ---- the box search ----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(DetectKavloMixerDlg, TDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// Indicator and text of LPT1 to LPT4.
const int kMixerPortControls[4][2] = {{1237, 1238}, {1239, 1244}, {1240, 1241}, {1242, 1243}};

}  // namespace

DetectKavloMixerDlg::DetectKavloMixerDlg(CWnd* parent) : TDialog(IDD, parent) {}

// With boxes on several ports, the lowest one wins.
int DetectKavloMixerDlg::GetFoundPort() const {
    for (int p = 0; p < 4; ++p)
        if (m_results[p] == resultFound)
            return p;
    return -1;
}

BOOL DetectKavloMixerDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    for (const auto& pair : kMixerPortControls)
        for (int id : pair)
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
    SetTimer(timerDetect, 100, NULL);
    return TRUE;
}

void DetectKavloMixerDlg::DetectPorts() {
    CWaitCursor wait;
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware)
        return;
    // Closes the box before it is pointed at one port after another.
    hardware->CloseKestor();
    for (int p = 0; p < 4; ++p) {
        const int indicator = kMixerPortControls[p][0], text = kMixerPortControls[p][1];
        ShowAndSet(this, indicator, text, kProbing);
        CString name;
        name.Format("LPT%1d", p + 1);
        Kestor* box = hardware->GetKestor();
        // An address of 0 means there is no such port, so nothing is probed there.
        const int address = box->GetParallelPortAddress(name);
        if (!address) {
            m_results[p] = resultNoPort;
            ShowAndSet(this, indicator, text, 50360);
            continue;
        }
        box->SetParallelPort(static_cast<unsigned short>(address), name);
        if (hardware->ProbeKestorOpen(box)) {
            // Closed again at once, so the next port is tried with a closed box and the search
            // leaves none open.
            box->Close();
            m_results[p] = resultFound;
            ShowAndSet(this, indicator, text, 50416);
        } else {
            m_results[p] = resultNoAnswer;
            ShowAndSet(this, indicator, text, 50415);
        }
    }
}

void DetectKavloMixerDlg::OnTimer(UINT id) {
    if (id != timerDetect) {
        TDialog::OnTimer(id);
        return;
    }
    KillTimer(timerDetect);
    DetectPorts();
}
