/*
 * Runs the small dialogs of deck work. RewindDlg acts by itself: it sends the rewind on opening,
 * polls the source deck and closes on what it reads, while the others wait for the user's answer.
 * The two-button dialogs build on OkCancelDlg, whose OnInitDialog has to run first because it sets
 * up the buttons that RewindIrDlg then places. SourceDeckErrorDlg ends with IDOK for two of its
 * choices, so GetChoice is needed to tell them apart.
 */
#include "output/TapeDialogs.h"

#include "capture/HardwareManager.h"
#include "shell/ZandorApp.h"

// ---- RewindDlg -------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(RewindDlg, TDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

RewindDlg::RewindDlg(CWnd* parent) : TDialog(IDD, parent) {}

void RewindDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL RewindDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_cancel.Initialize(1, DibButton::kindDialog);
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->SourceCommand(4);
    // The first state is read 200 ms after the rewind command, not at once, when a deck still
    // reporting 1 would end the wait too early.
    m_timer = SetTimer(kTimerId, kTimerMs, NULL);
    return TRUE;
}

// State 4 waits on and state 1 ends with 1. Anything else, such as state 2 or a single failed
// read, ends with 3.
int RewindDlg::ResultForState(BOOL haveStatus, int state) {
    if (!haveStatus)
        return resultOther;
    if (state == 1)
        return resultStopped;
    return state == 4 ? 0 : resultOther;
}

void RewindDlg::OnTimer(UINT id) {
    if (id != kTimerId)
        return;
    HardwareManager* hardware = GetHardwareManager();
    int position = 0, state = 0;
    const BOOL have = hardware && hardware->GetSourceStatus(&position, &state);
    if (const int result = ResultForState(have, state))
        EndDialog(result);
}

void RewindDlg::OnCancel() {
    // Closing the dialog alone would leave the tape rewinding. The standard IDCANCEL is 2, a value
    // the results 1 and 3 leave free.
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->SourceCommand(1);
    TDialog::OnCancel();
}

// The timer is stopped here because every way of closing passes through the window's destruction.
void RewindDlg::OnDestroy() {
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    TDialog::OnDestroy();
}

// ---- OkCancelDlg ------------------------------------------------------------------------------------

void OkCancelDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL OkCancelDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_ok.Initialize(1, DibButton::kindDialog);
    m_cancel.Initialize(1, DibButton::kindDialog);
    return TRUE;
}

// ---- RewindIrDlg -----------------------------------------------------------------------------------

RewindIrDlg::RewindIrDlg(CWnd* parent) : OkCancelDlg(IDD, parent) {}

RewindIrDlg::RewindIrDlg(UINT templateId, const CString& title, CWnd* parent)
    : OkCancelDlg(templateId, parent), m_title(title) {}

BOOL RewindIrDlg::OnInitDialog() {
    OkCancelDlg::OnInitDialog();
    PlaceButtonInRow(&m_ok, 1);
    PlaceButtonInRow(&m_cancel, 2);
    // An empty title keeps the caption of the template.
    if (!m_title.IsEmpty())
        SetWindowText(m_title);
    return TRUE;
}

// ---- ChangeTapeDlg ---------------------------------------------------------------------------------

ChangeTapeDlg::ChangeTapeDlg(const CString& tapeName, CWnd* parent) : OkCancelDlg(IDD, parent), m_tapeName(tapeName) {}

BOOL ChangeTapeDlg::OnInitDialog() {
    OkCancelDlg::OnInitDialog();
    if (!m_tapeName.IsEmpty()) {
        CString format;
        GetDlgItemText(kTextId, format);
        // The template's text takes the name as its one argument, and nothing else.
        CString text;
        const int at = format.Find("%s");
        // The name is spliced in, not formatted, so a percent sign in it is harmless. "Insert %s
        // now" has the mark at 7, and the text from 9 on follows the name. A text without the mark
        // is shown unchanged.
        text = at < 0 ? format : format.Left(at) + m_tapeName + format.Mid(at + 2);
        SetDlgItemText(kTextId, text);
    }
    return TRUE;
}

// ---- SourceDeckErrorDlg ----------------------------------------------------------------------------

SourceDeckErrorDlg::SourceDeckErrorDlg(CWnd* parent) : TDialog(IDD, parent) {}

void SourceDeckErrorDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_ok);
    // Stores the zero-based index of the chosen radio button, counted from kFirstChoice, or -1 if
    // none is chosen. The initial 0 preselects the first.
    DDX_Radio(dx, kFirstChoice, m_choice);
}

BOOL SourceDeckErrorDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    m_ok.Initialize(1, DibButton::kindDialog);
    PlaceButtonInRow(&m_ok, 0);
    return TRUE;
}

void SourceDeckErrorDlg::OnOK() {
    UpdateData(TRUE);
    if (m_choice == 0) {
        // Try again, without another trouble box: stay open while the deck still does not answer.
        CWaitCursor wait;
        HardwareManager* hardware = GetHardwareManager();
        // The box closes only if the deck is now reached; otherwise the user can try again or
        // choose differently.
        if (hardware && hardware->GetSourceDeck(TRUE, FALSE))
            EndDialog(IDOK);
        return;
    }
    if (m_choice == 1) {
        ShowWindow(SW_HIDE);
        EndDialog(IDOK);
        return;
    }
    // Reached by the last choice, and also by -1 when no radio button is set.
    EndDialog(IDCANCEL);
}
