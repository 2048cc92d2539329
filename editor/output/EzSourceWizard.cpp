/*
 * Runs the wizard as a sheet that handles the Next and Back buttons before the base class does,
 * choosing the following page itself where the route branches by kind of deck. The pages do their
 * work when they become active and when they are left. The deck type travels mainly through the
 * settings: the kind page stores it, and the search and test pages read it back, so it must be
 * stored before they open. Work that takes time, the port search and the LANC test, is started by
 * a short timer. The decks are disconnected around the search, and later pages ask the hardware
 * manager for the source deck again.
 */
#include "output/EzSourceWizard.h"

#include "capture/DiagramDlg.h"
#include "capture/HardwareManager.h"
#include "capture/VornicDlg.h"
#include "output/Deck.h"
#include "output/DeckManager.h"
#include "output/IRDeck.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

const DWORD kNoCableHelp = 7, kNoDeckHelp = 8;

// Does nothing when the page's parent is not a property sheet, because the downcast then gives
// NULL.
void SetButtons(CWnd* page, DWORD buttons) {
    if (CPropertySheet* sheet = DYNAMIC_DOWNCAST(CPropertySheet, page->GetParent()))
        sheet->SetWizardButtons(buttons);
}

// The kind of deck: 1 LANC, 2 Panasonic 5-pin, 3 infrared. Without settings it counts as LANC.
int SourceDeckType() {
    Settings* settings = GetSettings();
    return settings ? settings->GetSourceDeckType() : 1;
}

}  // namespace

// ---- page 0: the connection diagram -------------------------------------------------------------

BOOL EzSetupSourcePg0::OnInitDialog() {
    TPropertyPage::OnInitDialog();
    if (GetDlgItem(idDiagram)) {
        m_diagram.SubclassDlgItem(idDiagram, this);
        m_diagram.Initialize(1, DibButton::kindBigDialog);
        PlaceButtonInRow(&m_diagram, 0);
    }
    return TRUE;
}

BOOL EzSetupSourcePg0::OnSetActive() {
    BOOL result = TPropertyPage::OnSetActive();
    SetButtons(this, PSWIZB_NEXT);
    return result;
}

BOOL EzSetupSourcePg0::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != idDiagram)
        return TPropertyPage::OnCommand(wParam, lParam);
    DiagramDlg diagram(kDiagramTitle, "SETUP_CAMCORDER", this);
    diagram.DoModal();
    return TRUE;
}

// ---- page 1: the kind of deck -------------------------------------------------------------------

BOOL EzSetupSourcePg1::OnInitDialog() {
    TPropertyPage::OnInitDialog();
    const int type = SourceDeckType();
    // A stored type other than 2 or 3 selects LANC, so the group starts with one button checked.
    CheckDlgButton(type == 2 ? idPan5 : type == 3 ? idInfrared : idLanc, BST_CHECKED);
    return TRUE;
}

BOOL EzSetupSourcePg1::OnSetActive() {
    BOOL result = TPropertyPage::OnSetActive();
    SetButtons(this, PSWIZB_BACK | PSWIZB_NEXT);
    return result;
}

BOOL EzSetupSourcePg1::OnKillActive() {
    // Runs on Back as well as Next. The type goes to two places: the settings, which the search
    // page reads when it picks the protocol, and chosenType, from which the wizard's Next() works
    // out the branch.
    chosenType = IsDlgButtonChecked(idPan5) == BST_CHECKED        ? 2
                 : IsDlgButtonChecked(idInfrared) == BST_CHECKED ? 3
                                                                  : 1;
    if (Settings* settings = GetSettings())
        settings->SetSourceDeckType(chosenType);
    return TPropertyPage::OnKillActive();
}

// ---- page 2: the cable search -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(EzSetupSourcePg2, TPropertyPage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

EzSetupSourcePg2::EzSetupSourcePg2() : TPropertyPage(IDD) {
    Settings* settings = GetSettings();
    cableType = settings ? settings->GetCableType() : 1;
}

int EzSetupSourcePg2::ProtocolForDeckType(int deckType) { return deckType == 1 ? 2 : deckType == 2 ? 3 : 1; }

BOOL EzSetupSourcePg2::OnSetActive() {
    BOOL result = TPropertyPage::OnSetActive();
    // Hides the label and text pairs of the four ports, so that a second visit starts clean;
    // DetectPort shows a port's label again when its turn comes.
    for (int id = idFirstLabel; id < idFirstLabel + 8; ++id)
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(SW_HIDE);
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->DisconnectDecks();
    lastOutcome = 0;
    // The search starts once the page is drawn.
    searchTimer = static_cast<int>(SetTimer(timerSearch, 100, NULL));
    return result;
}

// Probes one port and shows its progress: the probing text stands while DetectCable runs and is
// then replaced by the text for the outcome. Without a hardware or deck manager the outcome is 0,
// which does not count as a find.
int EzSetupSourcePg2::DetectPort(int port) {
    // The controls are numbered in pairs from 1229. Port 2, for example, has its label at 1229 + 4
    // = 1233 and its text at 1234.
    const int label = idFirstLabel + 2 * port, text = label + 1;
    if (CWnd* w = GetDlgItem(label))
        w->ShowWindow(SW_SHOW);
    SetItemTextId(text, kProbing);
    const int protocol = ProtocolForDeckType(SourceDeckType());
    HardwareManager* hardware = GetHardwareManager();
    DeckManager* decks = hardware ? hardware->EnsureDeckManager() : NULL;
    const int outcome = decks ? decks->DetectCable(port, cableType, protocol, 0) : 0;
    BOOL deckTrouble = FALSE;  // the search dialog's flag; the wizard asks on Next instead
    SetItemTextId(text, DetectVornicDlg::TextForResult(outcome, protocol, &deckTrouble));
    return outcome;
}

void EzSetupSourcePg2::Search() {
    CWaitCursor wait;
    foundPort = -1;
    SetItemTextId(idStatus, kSearching);
    foundPort = SearchCablePorts(portResults, [this](int port) { return DetectPort(port); });
    SetItemTextId(idStatus, kSearched);
    // With no port found foundPort is -1 and must not be used as an index, so lastOutcome stays 0
    // from OnSetActive.
    if (foundPort >= 0)
        lastOutcome = portResults[foundPort];
}

void EzSetupSourcePg2::OnTimer(UINT id) {
    if (id != timerSearch) {
        TPropertyPage::OnTimer(id);
        return;
    }
    // A Windows timer repeats until it is killed, so it is stopped before the search to give one
    // search per visit.
    KillTimer(timerSearch);
    searchTimer = 0;
    Search();
}

// The result follows the rule in EzSourceWizard::Next: 0 goes on, a negative value stays, and a
// positive value is a page number counted from 1. Both troubles return 2, which leads to index 1,
// the kind of deck.
int EzSetupSourcePg2::CheckBeforeNext() {
    if (foundPort < 0) {
        ShowTroubleBoxId(kNoCable, kNoCableHelp, GetParent());
        return 2;
    }
    const int type = SourceDeckType();
    // Outcome 3 means a cable without a deck answering. It stops LANC and Panasonic decks, while
    // an infrared deck goes on with it.
    if ((type == 1 || type == 2) && lastOutcome == 3) {
        CString port;
        // Ports count from 0 here but from 1 in their names: foundPort 0 is shown as Com1.
        port.Format("Com%d", foundPort + 1);
        CString text;
        text.Format(LoadResString(kNoDeck), static_cast<LPCTSTR>(port));
        ShowTroubleBox(text, CString(), kNoDeckHelp, GetParent());
        return 2;
    }
    return 0;
}

BOOL EzSetupSourcePg2::OnKillActive() {
    // If the page is left within the first 100 ms, the pending timer is dropped; otherwise the
    // search would start behind another page.
    if (searchTimer) {
        KillTimer(timerSearch);
        searchTimer = 0;
    }
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->DisconnectDecks();
    // The port is stored counted from 0, or as -1 when no cable was found.
    if (Settings* settings = GetSettings())
        settings->SetVornicPort(foundPort);
    return TPropertyPage::OnKillActive();
}

// ---- page 3: the LANC test ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(EzSetupSourcePg3a, TPropertyPage)
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL EzSetupSourcePg3a::OnSetActive() {
    HardwareManager* hardware = GetHardwareManager();
    // Returning FALSE refuses the page. The wizard's Next() notices that another page is active
    // and goes back to the kind of deck.
    if (!hardware || !hardware->GetSourceDeck(TRUE, TRUE))
        return FALSE;
    BOOL result = TPropertyPage::OnSetActive();
    if (CWnd* text = GetDlgItem(idText))
        text->ShowWindow(SW_SHOW);
    if (SourceDeckType() == 1) {
        // Both buttons stay off until RunTest has finished, so the user cannot move on in the
        // middle of the test.
        SetButtons(this, 0);
        SetTimer(timerTest, 100, NULL);
    }
    return result;
}

void EzSetupSourcePg3a::RunTest() {
    CWaitCursor wait;
    HardwareManager* hardware = GetHardwareManager();
    if (hardware) {
        hardware->SetVideoSync(TRUE);
        // The cast gives NULL for no deck or one of another kind; the commands are then skipped,
        // but the sync is still switched off and the buttons come back below.
        if (LancDeck* deck = dynamic_cast<LancDeck*>(hardware->GetSourceDeck(FALSE, FALSE))) {
            deck->SendSpecial1();
            deck->SendCommand(1);
        }
        ::Sleep(300);
        hardware->SetVideoSync(FALSE);
    }
    SetItemTextId(idText, kTested);
    SetButtons(this, PSWIZB_BACK | PSWIZB_NEXT);
}

void EzSetupSourcePg3a::OnTimer(UINT id) {
    if (id != timerTest) {
        TPropertyPage::OnTimer(id);
        return;
    }
    KillTimer(timerTest);
    RunTest();
}

// ---- page 4: the Panasonic device type ----------------------------------------------------------

BOOL EzSetupSourcePg3b::OnSetActive() {
    BOOL result = TPropertyPage::OnSetActive();
    ControlMDeck deck;
    const int type = deck.GetDeviceType();
    const int checked = type == 2 ? idVcr : type == 3 ? idEditingVcr : idCamcorder;
    // Sets the three buttons one by one, so a choice left from an earlier visit is cleared. A type
    // other than 2 or 3 shows as camcorder.
    for (int id : {idCamcorder, idVcr, idEditingVcr})
        CheckDlgButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
    SetButtons(this, PSWIZB_BACK | PSWIZB_NEXT);
    return result;
}

BOOL EzSetupSourcePg3b::OnKillActive() {
    ControlMDeck deck;
    deck.SetDeviceType(IsDlgButtonChecked(idVcr) == BST_CHECKED          ? 2
                       : IsDlgButtonChecked(idEditingVcr) == BST_CHECKED ? 3
                                                                          : 1);
    return TPropertyPage::OnKillActive();
}

// ---- page 5: the infrared remote file -----------------------------------------------------------

BOOL EzSetupSourcePg3c::OnInitDialog() {
    TPropertyPage::OnInitDialog();
    IRSourceDeck deck;
    // An empty name ends the enumeration.
    for (CString name = deck.GetFirstName(); !name.IsEmpty(); name = deck.GetNextName())
        SendDlgItemMessage(idList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(name)));
    return TRUE;
}

BOOL EzSetupSourcePg3c::OnSetActive() {
    BOOL result = TPropertyPage::OnSetActive();
    // The stored remote file is looked up on the first visit only; later visits keep the user's
    // selection. If the file is not in the list, the first entry stays selected.
    if (selection < 0) {
        selection = 0;
        Settings* settings = GetSettings();
        remoteFile = settings ? settings->GetInfraredSourceRemoteFile() : CString();
        const int count = static_cast<int>(SendDlgItemMessage(idList, LB_GETCOUNT));
        for (int i = 0; i < count; ++i) {
            char name[256] = {};
            // The length excludes the closing zero, so a name of 255 characters still fits the
            // buffer and one of 256 is skipped.
            if (SendDlgItemMessage(idList, LB_GETTEXTLEN, i) < static_cast<LRESULT>(sizeof name))
                SendDlgItemMessage(idList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
            if (remoteFile == name) {
                selection = i;
                break;
            }
        }
    }
    SendDlgItemMessage(idList, LB_SETCURSEL, selection);
    SetButtons(this, PSWIZB_BACK | PSWIZB_NEXT);
    return result;
}

BOOL EzSetupSourcePg3c::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == idList && HIWORD(wParam) == LBN_SELCHANGE) {
        selection = static_cast<int>(SendDlgItemMessage(idList, LB_GETCURSEL));
        return TRUE;
    }
    return TPropertyPage::OnCommand(wParam, lParam);
}

BOOL EzSetupSourcePg3c::OnKillActive() {
    char name[256] = {};
    // LB_GETCURSEL gives -1 when nothing is selected, and the list is then not asked for a text.
    const int chosen = static_cast<int>(SendDlgItemMessage(idList, LB_GETCURSEL));
    if (chosen >= 0 && SendDlgItemMessage(idList, LB_GETTEXTLEN, chosen) < static_cast<LRESULT>(sizeof name))
        SendDlgItemMessage(idList, LB_GETTEXT, chosen, reinterpret_cast<LPARAM>(name));
    IRSourceDeck deck;
    deck.SelectName(name);
    return TPropertyPage::OnKillActive();
}

// ---- page 6: the end ----------------------------------------------------------------------------

BOOL EzSetupSourcePg4::OnSetActive() {
    BOOL result = TPropertyPage::OnSetActive();
    SetButtons(this, PSWIZB_BACK | PSWIZB_FINISH);
    // The deck is requested here because the type, the port and the kind's own settings have been
    // written by now. The result is not checked, so the page appears even without a deck.
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->GetSourceDeck(TRUE, FALSE);
    return result;
}

BOOL EzSetupSourcePg4::OnKillActive() {
    // The buttons belong to the sheet, so Finish has to be turned back into Next for the page that
    // follows.
    SetButtons(this, PSWIZB_BACK | PSWIZB_NEXT);
    return TPropertyPage::OnKillActive();
}

// ---- the wizard ---------------------------------------------------------------------------------

EzSourceWizard::EzSourceWizard(CWnd* parent) {
    m_pParentWnd = parent;
    SetTitle(LoadResString(kTitle));
}

int EzSourceWizard::DoModal() {
    // The pages live on this stack frame while the sheet holds pointers to them. The order of
    // adding must match the page indices of the enum, and Next() casts page 1 to EzSetupSourcePg1.
    EzSetupSourcePg0 page0;
    EzSetupSourcePg1 page1;
    EzSetupSourcePg2 page2;
    EzSetupSourcePg3a page3;
    EzSetupSourcePg3b page4;
    EzSetupSourcePg3c page5;
    EzSetupSourcePg4 page6;
    for (TPropertyPage* page : {static_cast<TPropertyPage*>(&page0), static_cast<TPropertyPage*>(&page1),
                                static_cast<TPropertyPage*>(&page2), static_cast<TPropertyPage*>(&page3),
                                static_cast<TPropertyPage*>(&page4), static_cast<TPropertyPage*>(&page5),
                                static_cast<TPropertyPage*>(&page6)})
        AddPage(page);
    const int result = TWizard::DoModal();
    // Takes the pages out of the sheet before they are destroyed at the end of this function.
    while (GetPageCount() > 0)
        RemovePage(0);
    return result;
}

// Returns TRUE when the click has been dealt with, even if the page stays, and FALSE to let the
// base class make the ordinary step to the next page. StorePageData is called only once the page's
// check has returned 0.
BOOL EzSourceWizard::Next() {
    TPropertyPage* page = static_cast<TPropertyPage*>(GetActivePage());
    if (!page)
        return FALSE;
    const int check = page->CheckBeforeNext();
    if (check < 0)
        return TRUE;
    if (check > 0) {
        SetActivePage(check - 1);
        return TRUE;
    }
    page->StorePageData();
    const int index = GetActiveIndex();
    if (index == pageSearch) {
        const auto* kinds = static_cast<EzSetupSourcePg1*>(GetPage(1));
        // The types follow the search page in order: infrared, type 3, gives 2 + 3 = 5, the remote
        // file page. The index is kept in typePage for the way back from the end.
        typePage = kinds->chosenType >= 1 && kinds->chosenType <= 3 ? pageSearch + kinds->chosenType : pageEnd;
        SetActivePage(typePage);
        if (GetActiveIndex() != typePage) {
            LogMessage("SetActivePage(_page3) bombed.\n");
            SetActivePage(1);
        }
        return TRUE;
    }
    // The three kind pages stand side by side, so an ordinary step from the LANC page would land
    // on the Panasonic one; they go straight to the end instead.
    if (index >= pageLanc && index <= pageRemote) {
        SetActivePage(pageEnd);
        return TRUE;
    }
    return FALSE;
}

// Mirrors the branch in Next(): the end returns to the kind page that was shown, and a kind page
// returns to the choice of deck. Other pages take the ordinary step back.
BOOL EzSourceWizard::Back() {
    const int index = GetActiveIndex();
    if (index == pageEnd) {
        SetActivePage(typePage);
        return TRUE;
    }
    if (index >= pageLanc && index <= pageRemote) {
        // The search is not run again on the way back.
        SetActivePage(1);
        return TRUE;
    }
    return FALSE;
}

// Catches Next and Back before TWizard does; when Next() or Back() returns FALSE, the command goes
// on to the base class at the bottom.
BOOL EzSourceWizard::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id == idNext || id == idBack)
        if (CWnd* button = GetDlgItem(id))
            if (!button->IsWindowEnabled())
                return TRUE;  // a page took the button away
    switch (id) {
    case idNext:
        if (Next())
            return TRUE;
        break;
    case idBack:
        if (Back())
            return TRUE;
        break;
    case idHelp:
    case 33050:
        if (ZandorApp* app = GetApp())
            app->ShowHelp(HELP_CONTEXT, 0);
        return TRUE;
    default:
        break;
    }
    return TWizard::OnCommand(wParam, lParam);
}
