/*
 * Guides the user to an infrared profile for the record deck: a brand's code set is picked and
 * tested, or an own profile is named and trained command by command. The pages share one
 * IRRecordDeck and the wizard's m_profileName, m_codeSet and m_bCreateNew; DoModal makes the deck
 * before the dialog runs and drops it afterwards. On Next the wizard first lets the active page
 * store its choice, then reads those members to decide which page follows. An existing profile
 * goes from its test straight to the question of what ends a record pause, while a new one is
 * trained first.
 */
#include "output/EzRecordWizard.h"

#include <algorithm>
#include <climits>

#include "capture/HardwareManager.h"
#include "output/IRDeck.h"
#include "shell/Fonts.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"

namespace {

// String resource ids. The kCodeSets text takes two inserts, the profile name and the number of
// its sets.
enum { kTrained = 50669, kNotTrainedYet = 50670, kTrainedBefore = 50671, kNewProfileName = 50672,
       kCodeSets = 50666, kTitle = 50667 };
// Between the tests that leave the deck recording before the record-pause page.
const DWORD kTestPauseMs = 1000;

// A leading '!' marks a profile made by the user, as opposed to a brand's. The name page adds the
// mark when it is missing, and the delete button works on marked names alone.
BOOL IsOwnProfile(const CString& name) { return !name.IsEmpty() && name[0] == '!'; }

// "Brand" and 3 give "Brand 3", the form in which the driver's profiles name a brand's sets and
// which ReadTrailingNumber takes apart again.
CString WithNumber(const CString& name, int number) {
    CString text;
    text.Format("%s %d", static_cast<const char*>(name), number);
    return text;
}

}  // namespace

// ---- the page base ------------------------------------------------------------------------------

int EzRecordWizPage::TestCommand(int command) { return m_pWizard->m_irDeck->TestCommand(command); }

// A successful training updates the status text, where the page has one, and then calls OnTrained
// so that the page can react. After a failure the page stays as it was, and the caller sees the 0.
int EzRecordWizPage::TrainCommand(int command) {
    const int trained = m_pWizard->m_irDeck->TrainCommand(command);
    if (trained) {
        if (GetDlgItem(idStatus))
            SetItemTextId(idStatus, kTrained);
        OnTrained();
    }
    return trained;
}

int EzRecordWizPage::CloseProfile(int save) { return m_pWizard->m_irDeck->CloseProfile(save); }

BOOL EzRecordWizPage::OnInitDialog() {
    BOOL result = TPropertyPage::OnInitDialog();
    const std::vector<int> centred = CentredButtons();
    for (int id : ImageButtons()) {
        auto button = std::make_unique<DibButton>();
        // An id the dialog lacks is passed over and its button object dropped.
        if (!button->SubclassDlgItem(id, this))
            continue;
        button->Initialize(1, DibButton::kindDialog);
        for (int c : centred)
            if (c == id)
                PlaceButtonInRow(button.get(), 0);
        // The page has to own the object for as long as the control is subclassed, because the
        // control's messages run through it.
        m_buttons.push_back(std::move(button));
    }
    return result;
}

// Next is withheld until the command is trained, so a page that calls this cannot be left forwards
// with its command missing.
void EzRecordWizPage::ShowTrainedState(int command) {
    const BOOL trained = m_pWizard->m_irDeck->IsCommandTrained(command) != 0;
    SetItemTextId(idStatus, trained ? kTrainedBefore : kNotTrainedYet);
    SetButtons(trained ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

// ---- page 1: brands and own profiles ------------------------------------------------------------

BEGIN_MESSAGE_MAP(EzSetupRecordPg1, EzRecordWizPage)
    ON_WM_CHAR()
END_MESSAGE_MAP()

BOOL EzSetupRecordPg1::OnInitDialog() {
    BOOL result = EzRecordWizPage::OnInitDialog();
    CWaitCursor wait;
    CListBox* list = static_cast<CListBox*>(GetDlgItem(idList));
    for (const CString& entry : EzRecordWizard::ListedProfiles(m_pWizard->m_irDeck.get()))
        list->AddString(entry);
    return result;
}

BOOL EzSetupRecordPg1::OnSetActive() {
    CListBox* list = static_cast<CListBox*>(GetDlgItem(idList));
    // The stored profile is looked up on the first activation alone; later visits keep the user's
    // own selection.
    if (!m_bActivated) {
        m_bActivated = TRUE;
        m_selection = 0;
        Settings* settings = GetSettings();
        CString current = settings ? settings->GetInfraredRemoteFile() : CString();
        if (!current.IsEmpty()) {
            // This call also cuts the number off the name, so it has to come before the
            // comparison: a stored "Brand 3" becomes "Brand", which is how the list shows it, and
            // the 3 is handed on so that the code set page starts at that set.
            const int number = EzRecordWizard::ReadTrailingNumber(current);
            for (int i = 0; i < list->GetCount(); i++) {
                CString entry;
                list->GetText(i, entry);
                if (entry == current) {
                    m_selection = i;
                    if (number > 0)
                        m_pWizard->m_codeSet = number;
                    break;
                }
            }
        }
    }
    CString first;
    if (list->GetCount() > 0)
        list->GetText(0, first);
    // Whether the delete button shows at all is judged by the first entry, which relies on own
    // profiles standing ahead of the brands in the list.
    GetDlgItem(idDelete)->ShowWindow(IsOwnProfile(first) ? SW_SHOW : SW_HIDE);
    list->SetCurSel(m_selection);
    // Read back because the list may refuse the index; an empty list leaves LB_ERR here.
    m_selection = list->GetCurSel();
    UpdateDeleteButton();
    return EzRecordWizPage::OnSetActive();
}

BOOL EzSetupRecordPg1::OnKillActive() {
    // Next has already stored the page through the wizard's OnNext. Storing again covers the other
    // ways of leaving and sets the same name and flag.
    StorePageData();
    return EzRecordWizPage::OnKillActive();
}

CString EzSetupRecordPg1::SelectedEntry() {
    CListBox* list = static_cast<CListBox*>(GetDlgItem(idList));
    CString entry;
    const int selected = list->GetCurSel();
    if (selected != LB_ERR)
        list->GetText(selected, entry);
    return entry;
}

// Without a selection the entry is empty, which does not count as an own profile, so the button is
// disabled.
void EzSetupRecordPg1::UpdateDeleteButton() { GetDlgItem(idDelete)->EnableWindow(IsOwnProfile(SelectedEntry())); }

void EzSetupRecordPg1::DeleteSelected() {
    CListBox* list = static_cast<CListBox*>(GetDlgItem(idList));
    const int selected = list->GetCurSel();
    const CString name = SelectedEntry();
    if (!IsOwnProfile(name))
        return;
    // The list keeps a profile the driver would not delete.
    if (!m_pWizard->m_irDeck->DeleteName(name))
        return;
    list->DeleteString(selected);
    const int count = list->GetCount();
    // The entry that moved up into the gap is selected, or the new last one if the end was
    // deleted: removing index 4 of five leaves a count of 4, so index 3 is taken. An emptied list
    // gets -1, which clears the selection.
    list->SetCurSel(selected < count ? selected : count - 1);
    m_selection = list->GetCurSel();
    UpdateDeleteButton();
}

BOOL EzSetupRecordPg1::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == idList && code == LBN_SELCHANGE) {
        m_selection = static_cast<CListBox*>(GetDlgItem(idList))->GetCurSel();
        UpdateDeleteButton();
        return TRUE;
    }
    if (id == idNew && code == BN_CLICKED) {
        // The disabled list keeps its selection, which is why StorePageData has to look at this
        // box as well.
        GetDlgItem(idList)->EnableWindow(!IsChecked(idNew));
        return TRUE;
    }
    if (id == idDelete && code == BN_CLICKED) {
        DeleteSelected();
        return TRUE;
    }
    return EzRecordWizPage::OnCommand(wParam, lParam);
}

int EzSetupRecordPg1::StorePageData() {
    const CString entry = SelectedEntry();
    // The box for a new profile wins over a selected entry. The empty name stored here makes
    // CountCodeSets return 0, and that sends OnNext to the name page.
    if (entry.IsEmpty() || IsChecked(idNew)) {
        m_pWizard->m_profileName = "";
        m_pWizard->m_bCreateNew = TRUE;
    } else {
        m_pWizard->m_profileName = entry;
        m_pWizard->m_bCreateNew = FALSE;
    }
    return 0;
}

void EzSetupRecordPg1::OnChar(UINT nChar, UINT repeat, UINT flags) {
    LogMessage("EzSetupRecordPg1::OnChar(): nChar=%04x\n", nChar);
    EzRecordWizPage::OnChar(nChar, repeat, flags);
}

// ---- pages 2 and 3: testing the code sets ------------------------------------------------------

BOOL EzSetupRecordPg2::OnInitDialog() {
    BOOL result = EzRecordWizPage::OnInitDialog();
    // Kept as the pattern for ShowTestNumber, which overwrites the button's text whenever another
    // set is chosen.
    if (CWnd* test = GetDlgItem(idTest))
        test->GetWindowText(m_testCaption);
    return result;
}

int EzSetupRecordPg2::SetCount() {
    CComboBox* sets = static_cast<CComboBox*>(GetDlgItem(idSets));
    return sets ? sets->GetCount() : 0;
}

// The class serves two dialog templates, so an item is looked up and checked before it is used.
void EzSetupRecordPg2::EnableItem(int id, BOOL enable) {
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(enable);
}

void EzSetupRecordPg2::ShowTestNumber(int number) {
    CWnd* test = GetDlgItem(idTest);
    if (!test)
        return;
    // The caption names the set by its place; the caption itself is never used as a format.
    CString digits, caption = m_testCaption;
    digits.Format("%02d", number);
    // Set 3 turns "Test %02d" into "Test 03"; a caption without the placeholder gets " 03" at its
    // end.
    if (caption.Replace("%02d", digits) == 0)
        caption += " " + digits;
    m_shownTestCaption = caption;
    test->SetWindowText(caption);
}

BOOL EzSetupRecordPg2::OnSetActive() {
    BOOL result = EzRecordWizPage::OnSetActive();
    const CString& name = m_pWizard->m_profileName;
    const int n = m_pWizard->CountCodeSets(name);
    CString count, text;
    count.Format("%d", n);
    AfxFormatString2(text, kCodeSets, name, count);
    SetItemText(idText, text);
    CComboBox* sets = static_cast<CComboBox*>(GetDlgItem(idSets));
    // With one set or none there is nothing to choose, so the page tests the profile by its plain
    // name and stores set 0.
    if (n <= 1 || !sets) {
        m_bSingleSet = TRUE;
    } else {
        m_bSingleSet = FALSE;
        sets->ResetContent();
        for (int i = 1; i <= n; i++) {
            CString entry;
            entry.Format("%02d", i);
            sets->AddString(entry);
        }
        // Set numbers count from 1 and combo indexes from 0: set 3 is index 2.
        if (m_pWizard->m_codeSet > 0)
            m_codeSetIndex = m_pWizard->m_codeSet - 1;
        // An index left from a brand with more sets falls back to the first.
        if (m_codeSetIndex >= n)
            m_codeSetIndex = 0;
        sets->SetCurSel(m_codeSetIndex);
        ShowTestNumber(m_codeSetIndex + 1);
        // At the first set the button for the next one stays off until the set has been tested;
        // the test handler in OnCommand then turns it on.
        EnableItem(idTryNext, m_codeSetIndex != 0);
    }
    if (CWnd* test = GetDlgItem(idTest))
        test->SetFocus();
    return result;
}

// The set number k counts from 1; 0 stands for the profile name without a number. The profile has
// to be selected and opened before the command goes out, and if either fails nothing is sent and 0
// comes back. Command 2 is the one behind the play test buttons of the later pages.
int EzSetupRecordPg2::TestCodeSet(int k) {
    const CString name = k > 0 ? WithNumber(m_pWizard->m_profileName, k) : m_pWizard->m_profileName;
    IRRecordDeck* deck = m_pWizard->m_irDeck.get();
    if (!deck->SelectName(name) || !deck->OpenCurrentProfile())
        return 0;
    return TestCommand(2);
}

BOOL EzSetupRecordPg2::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    CComboBox* sets = static_cast<CComboBox*>(GetDlgItem(idSets));
    if (id == idTest && code == BN_CLICKED) {
        if (m_bSingleSet) {
            TestCodeSet(0);
        } else if (sets) {
            const int selected = sets->GetCurSel();
            TestCodeSet(selected + 1);
            // There is no next set to offer after the last one.
            EnableItem(idTryNext, selected != sets->GetCount() - 1);
        }
        return TRUE;
    }
    if (id == idTryNext && code == BN_CLICKED && sets) {
        // The next set has index p + 1 and therefore number p + 2. With five sets and p = 1, index
        // 2 is selected, set 3 is tested and the caption shows 03. At p = 3 the number reaches 5,
        // the count, and the button goes off.
        const int p = sets->GetCurSel();
        if (p + 1 >= sets->GetCount())
            return TRUE;
        sets->SetCurSel(p + 1);
        EnableItem(idTest, TRUE);
        {
            CWaitCursor wait;
            TestCodeSet(p + 2);
        }
        if (p + 2 >= sets->GetCount())
            EnableItem(idTryNext, FALSE);
        ShowTestNumber(p + 2);
        return TRUE;
    }
    if (id == idSets && code == CBN_SELCHANGE && sets) {
        const int selected = sets->GetCurSel(), count = sets->GetCount();
        // The first set again has to be tested before the next one is offered, as when the page
        // opens, and the last set has no next.
        EnableItem(idTryNext, !(selected == count - 1 || (count > 1 && selected == 0)));
        ShowTestNumber(selected + 1);
        return TRUE;
    }
    return EzRecordWizPage::OnCommand(wParam, lParam);
}

// Leaves the chosen profile selected and open in the deck, so that the commands OnNext and the
// later pages send go to it. The number is added to a local copy: m_profileName keeps the bare
// brand, which CountCodeSets needs if the user goes back and comes forward again.
int EzSetupRecordPg2::StorePageData() {
    m_pWizard->m_bCreateNew = IsChecked(idNone);
    CString name = m_pWizard->m_profileName;
    CComboBox* sets = static_cast<CComboBox*>(GetDlgItem(idSets));
    if (m_bSingleSet) {
        // Set 0 means that the name carries no number.
        m_pWizard->m_codeSet = 0;
    } else if (sets && sets->GetCurSel() != CB_ERR) {
        m_codeSetIndex = sets->GetCurSel();
        m_pWizard->m_codeSet = m_codeSetIndex + 1;
        name = WithNumber(name, m_pWizard->m_codeSet);
    }
    IRRecordDeck* deck = m_pWizard->m_irDeck.get();
    if (deck->SelectName(name))
        deck->OpenCurrentProfile();
    return 0;
}

// ---- page 4: the end ------------------------------------------------------------------------------

LRESULT EzSetupRecordPg3::OnWizardNext() {
    m_pWizard->EndDialog(0);
    // A result of -1 keeps the sheet from moving to another page while the dialog is ending. The
    // dialog ends with 0, not with IDCANCEL, the value that makes DoModal close the profile
    // without saving.
    return -1;
}

// ---- page 5: the new profile's name -------------------------------------------------------------

BOOL EzSetupRecordPg4::OnSetActive() {
    CEdit* edit = static_cast<CEdit*>(GetDlgItem(idName));
    CString text;
    edit->GetWindowText(text);
    // The field is filled only while empty, so a name typed earlier survives a trip to another
    // page. An own profile chosen in the list is proposed for further training, otherwise the
    // default name.
    if (text.IsEmpty()) {
        const CString& chosen = m_pWizard->m_profileName;
        edit->SetWindowText(IsOwnProfile(chosen) ? chosen : LoadResString(kNewProfileName));
        // All of the text is selected, so typing replaces the proposal.
        edit->SetSel(0, -1);
        edit->SetFocus();
    }
    return EzRecordWizPage::OnSetActive();
}

BOOL EzSetupRecordPg4::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == idName && HIWORD(wParam) == EN_CHANGE) {
        // Next needs a name, because StorePageData creates nothing from an empty one.
        SetButtons(GetDlgItem(idName)->GetWindowTextLength() > 0 ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
        return TRUE;
    }
    return EzRecordWizPage::OnCommand(wParam, lParam);
}

int EzSetupRecordPg4::StorePageData() {
    CString name;
    GetDlgItem(idName)->GetWindowText(name);
    if (name.IsEmpty())
        return 0;
    IRRecordDeck* deck = m_pWizard->m_irDeck.get();
    // A marked name that the driver can select and open is continued instead of being created
    // anew.
    if (IsOwnProfile(name) && deck->SelectName(name) && deck->OpenCurrentProfile())
        return 0;
    // "Camera" becomes "!Camera", which puts it among the own profiles in the list.
    if (!IsOwnProfile(name))
        name = "!" + name;
    m_pWizard->CreateNewProfile(name);
    return 0;
}

// ---- the training and test pages ----------------------------------------------------------------

BOOL EzTrainingPage::OnSetActive() {
    BOOL result = EzRecordWizPage::OnSetActive();
    // Comes after the base call, so that these button states are the last ones set on activation.
    ShowTrainedState(m_command);
    return result;
}

BOOL EzSetupRecordPg5::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == idTrain && HIWORD(wParam) == BN_CLICKED) {
        TrainCommand(2);
        return TRUE;
    }
    return EzTrainingPage::OnCommand(wParam, lParam);
}

BOOL EzSetupRecordPg6::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == idTest && HIWORD(wParam) == BN_CLICKED) {
        TestCommand(2);
        return TRUE;
    }
    return EzRecordWizPage::OnCommand(wParam, lParam);
}

BOOL EzSetupRecordPg7::OnSetActive() {
    BOOL result = EzTrainingPage::OnSetActive();
    // The choice starts at pause on each visit, so an earlier answer of play has to be given
    // again.
    CheckOne(idPause, idPlay, idPause);
    return result;
}

BOOL EzSetupRecordPg7::OnKillActive() {
    // Tells the deck which command resumes playing after a pause: 2 for play, or 3 for a second
    // pause.
    m_pWizard->m_irDeck->SetPlayUnpause(IsChecked(idPlay) ? 2 : 3);
    return EzTrainingPage::OnKillActive();
}

BOOL EzSetupRecordPg7::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case idTrain:
            TrainCommand(3);
            return TRUE;
        case idTestPause:
            TestCommand(3);
            return TRUE;
        case idTestPlay:
            TestCommand(2);
            return TRUE;
        }
    }
    return EzTrainingPage::OnCommand(wParam, lParam);
}

// Serves pages that need just one train and one test button: the button ids and the command are
// members, so such a page needs no handler of its own.
BOOL EzTrainAndTestPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == m_trainId) {
        TrainCommand(m_command);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == m_testId) {
        TestCommand(m_command);
        return TRUE;
    }
    return EzTrainingPage::OnCommand(wParam, lParam);
}

// ---- what ends a record pause -------------------------------------------------------------------

BOOL EzSetupRecordPg10::OnSetActive() {
    BOOL result = EzRecordWizPage::OnSetActive();
    // Sends pause to a deck that should be recording by now, so that the user can try which button
    // ends the record pause. On the way from the code set pages OnNext has just started the
    // recording.
    TestCommand(3);
    CheckOne(idPause, idPlay, idPause);
    return result;
}

int EzSetupRecordPg10::StorePageData() {
    // The stored value is the command that resumes recording: 22 for record, 2 for play, and 3 for
    // pause when neither of the others is checked.
    m_pWizard->m_irDeck->SetRecUnpause(IsChecked(idRecord) ? 22 : IsChecked(idPlay) ? 2 : 3);
    return 0;
}

BOOL EzSetupRecordPg10::OnKillActive() {
    StorePageData();
    return EzRecordWizPage::OnKillActive();
}

BOOL EzSetupRecordPg10::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        // A test also checks the radio button that belongs to it, so the last button tried becomes
        // the answer. The commands here have to agree with the values in StorePageData.
        const struct {
            int button, command, radio;
        } tests[] = {{idTestPause, 3, idPause}, {idTestRecord, 22, idRecord}, {idTestPlay, 2, idPlay}};
        for (const auto& t : tests)
            if (LOWORD(wParam) == t.button) {
                TestCommand(t.command);
                CheckOne(idPause, idPlay, t.radio);
                return TRUE;
            }
    }
    return EzRecordWizPage::OnCommand(wParam, lParam);
}

LRESULT EzSetupRecordPg10::OnWizardNext() {
    // Sent on both routes, before the wizard ends or moves on, so the deck is not left in the
    // record pause that this page set up.
    TestCommand(1);
    // An existing profile needs no training, so the wizard ends here; a new one goes on to rewind
    // and fast forward.
    if (!m_pWizard->m_bCreateNew) {
        m_pWizard->EndDialog(0);
        return -1;
    }
    return EzRecordWizPage::OnWizardNext();
}

// ---- rewind, fast forward, command 24 ------------------------------------------------------------

void EzSetupRecordPg11::UpdateButtons() {
    IRRecordDeck* deck = m_pWizard->m_irDeck.get();
    // Rewind (4) and fast forward (5) are both required before the user can go on. Command 24 can
    // be trained on this page too but holds nothing back.
    const BOOL both = deck->IsCommandTrained(4) && deck->IsCommandTrained(5);
    // With one deck this is the last page and offers Finish, greyed until both commands are
    // trained. With two decks another page follows, so it offers Next.
    if (m_bLast)
        SetButtons(PSWIZB_BACK | (both ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH));
    else
        SetButtons(PSWIZB_BACK | (both ? PSWIZB_NEXT : 0));
}

BOOL EzSetupRecordPg11::OnSetActive() {
    BOOL result = EzRecordWizPage::OnSetActive();
    UpdateButtons();
    return result;
}

BOOL EzSetupRecordPg11::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        // Maps a button to its command and says whether it trains or tests; a further command on
        // this page needs two rows here.
        const struct {
            int button, command;
            bool train;
        } actions[] = {{idTrainRewind, 4, true},  {idTestRewind, 4, false}, {idTrainForward, 5, true},
                       {idTestForward, 5, false}, {idTrain24, 24, true},    {idTest24, 24, false}};
        for (const auto& a : actions)
            if (LOWORD(wParam) == a.button) {
                if (a.train)
                    TrainCommand(a.command);
                else
                    TestCommand(a.command);
                return TRUE;
            }
    }
    return EzRecordWizPage::OnCommand(wParam, lParam);
}

BOOL EzSetupRecordPg11b::OnSetActive() {
    BOOL result = EzRecordWizPage::OnSetActive();
    // The page closing the two-deck sequence asks for nothing before Finish.
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return result;
}

// ---- the wizard ----------------------------------------------------------------------------------

EzRecordWizard::EzRecordWizard() = default;

EzRecordWizard::~EzRecordWizard() = default;

// Splits a set number off the name in place: "Brand 12" becomes "Brand" and returns 12. A name
// with no blank, or with no positive number after its last blank, returns 0 and loses nothing but
// trailing blanks. Reading stops at the first character that is not a digit.
int EzRecordWizard::ReadTrailingNumber(CString& name) {
    name.TrimRight(" ");
    const int blank = name.ReverseFind(' ');
    if (blank < 0)
        return 0;
    long long number = 0;
    // The sum is formed in 64 bits and capped at INT_MAX in each round, so a long run of digits
    // cannot overflow it or the int returned.
    for (int i = blank + 1; i < name.GetLength() && name[i] >= '0' && name[i] <= '9'; i++)
        number = number * 10 + (name[i] - '0') > INT_MAX ? INT_MAX : number * 10 + (name[i] - '0');
    if (number <= 0)
        return 0;
    name = name.Left(blank);
    return static_cast<int>(number);
}

std::vector<CString> EzRecordWizard::ListedProfiles(IRDeck* deck) {
    std::vector<CString> entries;
    for (CString name = deck->GetFirstName(); !name.IsEmpty(); name = deck->GetNextName()) {
        // An own profile is listed under its full name, since a number at its end is part of what
        // the user typed.
        if (IsOwnProfile(name)) {
            entries.push_back(name);
            continue;
        }
        // A brand is listed once, at its first set.
        const int number = ReadTrailingNumber(name);
        // "Brand 1" and a plain "Brand" both give the entry "Brand", and the search keeps it from
        // appearing twice. "Brand 2" and higher are left out, so a brand without a first set is
        // not listed.
        if (number <= 1 && !name.IsEmpty() && std::find(entries.begin(), entries.end(), name) == entries.end())
            entries.push_back(name);
    }
    return entries;
}

// Counts a brand's sets in the driver's order of names. For "Brand 1", "Brand 2", "Brand 3",
// "Other 1" the candidate moves up with each match and the walk stops at "Other 1" with 3. The
// sets have to follow each other without a gap, since the first name that does not match ends the
// count. An exact match without a number is a single set, and an unknown name gives 0, which
// OnNext treats like a new profile.
int EzRecordWizard::CountCodeSets(const CString& name) {
    if (name.IsEmpty())
        return 0;
    if (IsOwnProfile(name))
        return 1;
    int count = 0;
    CString candidate = WithNumber(name, 1);
    for (CString profile = m_irDeck->GetFirstName(); !profile.IsEmpty(); profile = m_irDeck->GetNextName()) {
        if (profile == name)
            return 1;
        if (profile == candidate) {
            count++;
            candidate = WithNumber(name, count + 1);
        } else if (count > 0) {
            break;
        }
    }
    return count;
}

// The order is fixed: the name has to exist before it can be selected, and be selected before it
// can be opened. On success the new profile is the open one, ready for the training pages.
int EzRecordWizard::CreateNewProfile(const CString& name) {
    if (!m_irDeck->AddName(name)) {
        LogMessage("EzRecordWizard::CreateNewProfile() AddNewProfile(%s) failed\n", static_cast<const char*>(name));
        return 0;
    }
    if (!m_irDeck->SelectName(name)) {
        LogMessage("EzRecordWizard::CreateNewProfile() SetProfile(%s) failed\n", static_cast<const char*>(name));
        return 0;
    }
    if (!m_irDeck->OpenCurrentProfile()) {
        LogMessage("EzRecordWizard::CreateNewProfile() OpenProfile() failed\n");
        return 0;
    }
    return 1;
}

// The order of adding is part of the navigation, since OnNext and OnBack use fixed indexes: 1 is
// the list, 2 and 3 are the code set pages with and without a choice, and 5 is the name page. They
// do not match the numbers in the class names. A page put in before index 5 means changing both
// methods.
void EzRecordWizard::BuildPages(int cableType) {
    const BOOL twoDecks = cableType == 2;
    m_pg0 = std::make_unique<EzSetupRecordPg0>(this);
    m_pg1 = std::make_unique<EzSetupRecordPg1>(this);
    m_pg2 = std::make_unique<EzSetupRecordPg2>(this, 1096);
    m_pg2Single = std::make_unique<EzSetupRecordPg2>(this, 1097);
    m_pg3 = std::make_unique<EzSetupRecordPg3>(this);
    m_pg4 = std::make_unique<EzSetupRecordPg4>(this);
    if (twoDecks)
        m_pg4b = std::make_unique<EzSetupRecordPg4b>(this);
    m_pg5 = std::make_unique<EzSetupRecordPg5>(this);
    m_pg6 = std::make_unique<EzSetupRecordPg6>(this);
    m_pg7 = std::make_unique<EzSetupRecordPg7>(this);
    m_pg8 = std::make_unique<EzSetupRecordPg8>(this);
    m_pg9 = std::make_unique<EzSetupRecordPg9>(this);
    m_pg10 = std::make_unique<EzSetupRecordPg10>(this);
    m_pg11 = std::make_unique<EzSetupRecordPg11>(this, !twoDecks);
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{m_pg0.get(), m_pg1.get(), m_pg2.get(),
                                                                      m_pg2Single.get(), m_pg3.get(), m_pg4.get()})
        AddPage(page);
    if (twoDecks)
        AddPage(m_pg4b.get());
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{m_pg5.get(), m_pg6.get(), m_pg7.get(),
                                                                      m_pg8.get(), m_pg9.get(), m_pg10.get(),
                                                                      m_pg11.get()})
        AddPage(page);
    // Looked up because the extra page for two decks moves it: index 11 without that page, 12 with
    // it.
    m_recordPausePage = GetPageIndex(m_pg10.get());
}

int EzRecordWizard::DoModal() {
    HardwareManager* hardware = GetHardwareManager();
    if (hardware)
        hardware->EnsureDeckManager();
    // The pages reach the deck through the wizard as soon as they are shown, so it has to exist
    // before the dialog runs.
    m_irDeck = std::make_unique<IRRecordDeck>();
    Settings* settings = GetSettings();
    // Without settings the wizard takes cable type 1, the sequence for one deck.
    const int cableType = settings ? settings->GetCableType() : 1;
    BuildPages(cableType);
    SetTitle(LoadResString(kTitle));
    if (cableType == 2) {
        if (hardware)
            hardware->ControlMSpecial13();
        m_pg11b = std::make_unique<EzSetupRecordPg11b>(this);
        // Added after BuildPages, so it stands last and the indexes of the other pages do not
        // move.
        AddPage(m_pg11b.get());
    }
    const int result = TWizard::DoModal();
    // Cancelling closes the profile without saving; any other result saves it.
    m_irDeck->CloseProfile(result != IDCANCEL);
    // The wizard's deck is given up before the record deck is opened again below, so the two do
    // not exist side by side.
    m_irDeck.reset();
    if (hardware) {
        hardware->ControlMSpecial14();
        hardware->OpenRecordDeckOfType(4, TRUE);
    }
    return result;
}

BOOL EzRecordWizard::OnInitDialog() {
    BOOL result = TWizard::OnInitDialog();
    if (Fonts* fonts = GetFonts())
        if (CFont* font = fonts->GetArial16())
            SetFont(font);
    SetWizardButtons(PSWIZB_NEXT);
    return result;
}

void EzRecordWizard::OnNext() {
    // Both buttons are switched on first, because the page that comes up may restrict them in its
    // OnSetActive; done later, this would undo that.
    SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    TPropertyPage* page = static_cast<TPropertyPage*>(GetActivePage());
    // Has to run before the branches below, which read the name and the new-profile flag it
    // stores.
    if (page)
        page->StorePageData();
    const int index = GetActiveIndex();
    if (index == 1) {
        const int n = CountCodeSets(m_profileName);
        // No sets leads to the name page, one set to the page without a choice, and four sets to
        // the page with the combo.
        const int target = n == 0 ? 5 : n == 1 ? 3 : 2;
        // Remembers where Back leads from a page reached by a jump. For a new profile that is the
        // list; otherwise it is the code set page just chosen.
        m_backPage = n == 0 ? 1 : target;
        SetActivePage(target);
        return;
    }
    if (index == 2 || index == 3) {
        // The user reported that none of the sets works, so an own profile is made instead.
        if (m_bCreateNew) {
            SetActivePage(5);
            return;
        }
        {
            // The deck records, so that the next page can find out what ends its record pause.
            CWaitCursor wait;
            m_irDeck->TestCommand(1);
            ::Sleep(kTestPauseMs);
            m_irDeck->TestCommand(22);
            ::Sleep(kTestPauseMs);
        }
        // Jumps over the name and training pages, which an existing profile does not need.
        SetActivePage(m_recordPausePage);
        return;
    }
    // The remaining pages follow in order, so the click goes on to the base class.
    TWizard::OnCommand(MAKEWPARAM(idNext, BN_CLICKED), 0);
}

// Undoes the jumps of OnNext, where the page before in order is not the one the user came from.
// From index 3 the ordinary step would land on the combo page at 2, so it goes to the list. For a
// brand with a single set, Back from the record-pause page leads to 3 and then to 1.
void EzRecordWizard::OnBack() {
    const int index = GetActiveIndex();
    if (index == 3)
        SetActivePage(1);
    else if (index == 4 || index == 5 || (index == m_recordPausePage && !m_bCreateNew))
        SetActivePage(m_backPage);
    else
        TWizard::OnCommand(MAKEWPARAM(idBack, BN_CLICKED), 0);
}

BOOL EzRecordWizard::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Both buttons are caught here before the base class sees them; otherwise it would step to the
    // neighbouring page and bypass the routes above.
    if (id == idNext || id == idBack) {
        // A disabled button takes no command.
        CWnd* button = GetDlgItem(id);
        if (button && !button->IsWindowEnabled())
            return TRUE;
        if (id == idNext)
            OnNext();
        else
            OnBack();
        return TRUE;
    }
    if (id == idHelp || id == idHelpCommand) {
        if (ZandorApp* app = GetApp())
            app->ShowHelp(HELP_CONTEXT, helpContext);
        return TRUE;
    }
    return TWizard::OnCommand(wParam, lParam);
}
