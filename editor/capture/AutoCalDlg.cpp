/*
 * Leads the user through measuring a record deck's delays, in steps 0 to 4: old values offered,
 * two pages of preparation, the run, the outcome. The button handlers and the timer do the work
 * and ShowStep only dresses the dialog for the step reached. The measurement runs beside the
 * dialog in AutoCalibrate; a timer polls its result, and it is joined before the box is touched
 * again. DoModal turns the box's input off for the dialog's time and sets it up again after, and
 * RunRecordDeckCalibration stores what was measured.
 */
#include "capture/AutoCalDlg.h"

#include "Kestor.h"
#include "capture/Calibrator.h"
#include "capture/DiagramDlg.h"
#include "capture/HardwareManager.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "timeapi.h"

namespace {

const UINT kUsePrevious = 50601, kDiagram = 50600, kNext = 50615, kFinish = 50616, kTitleSuffix = 50599;

CString Format2(UINT id, const CString& a, const CString& b) {
    CString text;
    AfxFormatString2(text, id, a, b);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(AutoCalDlg, TDialog)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

AutoCalDlg::AutoCalDlg(AutoCalibrate* calibration, CWnd* parent) : TDialog(IDD, parent), m_pCalibration(calibration) {
    Settings* settings = GetSettings();
    // Decides whether step 0 exists at all; without settings there is nothing old to offer.
    m_bUpgrade = settings && settings->GetKavlo200Upgrade() != 0;
}

void AutoCalDlg::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    DDX_Control(dx, idHelp, m_help);
    DDX_Control(dx, idExtra, m_extra);
    DDX_Control(dx, idBack, m_back);
    DDX_Control(dx, idNext, m_next);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

void AutoCalDlg::ProductTexts(CString* first, CString* second) const {
    *first = LoadResString(m_bUpgrade ? 50596 : 50595);
    *second = LoadResString(m_bUpgrade ? 50598 : 50597);
}

BOOL AutoCalDlg::OnInitDialog() {
    TDialog::OnInitDialog();
    for (DibButton* button : {&m_help, &m_extra, &m_back, &m_next, &m_cancel})
        button->Initialize(1, DibButton::kindDialog);
    if (m_bTitleSuffix) {
        CString title;
        GetWindowText(title);
        SetWindowText(title + LoadResString(kTitleSuffix));
    }
    ShowStep(m_bUpgrade ? 0 : 1);
    return TRUE;
}

// Sets texts, visibility and buttons for a step. Deck commands and the start of the run belong to
// OnNext, so calling this alone moves no tape.
void AutoCalDlg::ShowStep(int step) {
    m_step = step;
    Settings* settings = GetSettings();
    CString first, second;
    ProductTexts(&first, &second);
    auto show = [this](int id, BOOL visible) {
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    };
    // During the run the progress bar takes the place of the detail text, and Extra and Help are
    // out of reach.
    show(idProgress, step == 3);
    show(idDetail, step != 3);
    show(idExtra, step != 3);
    m_help.EnableWindow(step != 3);
    switch (step) {
    case 0: {
        CString record, pause;
        // 45 and 3 are shown only when there are no settings to read the old delays from.
        record.Format("%d", settings ? settings->GetKavlo200RecordDelay() : 45);
        pause.Format("%d", settings ? settings->GetKavlo200PauseDelay() : 3);
        SetItemText(idText, LoadResString(50602));
        SetItemText(idDetail, Format2(50603, record, pause));
        m_extra.SetWindowText(LoadResString(kUsePrevious));
        m_next.SetWindowText(LoadResString(kNext));
        m_back.EnableWindow(FALSE);
        break;
    }
    case 1:
        SetItemText(idText, LoadResString(50604));
        SetItemText(idDetail, Format2(50605, first, second));
        m_extra.SetWindowText(LoadResString(kDiagram));
        m_next.SetWindowText(LoadResString(kNext));
        // Only an upgrade has a step 0 to go back to.
        m_back.EnableWindow(m_bUpgrade);
        break;
    case 2:
        SetItemText(idText, LoadResString(50606));
        SetItemText(idDetail, LoadResString(50607));
        m_extra.SetWindowText(LoadResString(kDiagram));
        m_back.EnableWindow(TRUE);
        break;
    case 3:
        SetItemText(idText, LoadResString(50608));
        m_next.SetWindowText(LoadResString(kNext));
        m_back.EnableWindow(FALSE);
        m_next.EnableWindow(FALSE);
        break;
    default:
        SetItemText(idText, LoadResString(m_bUsedPrevious ? 50610 : 50609));
        SetItemText(idDetail, Format2(50613, first, second));
        m_extra.SetWindowText(LoadResString(kDiagram));
        m_next.SetWindowText(LoadResString(kFinish));
        m_next.EnableWindow(TRUE);
        m_back.EnableWindow(FALSE);
        break;
    }
    // The bar is drawn by OnPaint according to m_step, so a change of step needs a repaint.
    Invalidate();
}

void AutoCalDlg::OnNext() {
    if (m_step == 4) {
        if (m_pCalibration)
            m_pCalibration->Cancel();
        // IDCANCEL is 2, so DoModal does not take reused values for a measurement;
        // UsedPreviousValues tells the caller about them instead.
        EndDialog(m_bUsedPrevious ? IDCANCEL : (m_pCalibration ? m_pCalibration->GetResult() : 0));
        return;
    }
    const int step = m_step + 1;
    HardwareManager* hardware = GetHardwareManager();
    if (step == 2 && hardware) {
        // The test records from the tape's start.
        hardware->RecordCommand(Calibrator::cmdStop);
        const DWORD start = ::timeGetTime();
        // The deck gets a second between stop and rewind. The loop handles no messages, so the
        // dialog stands still meanwhile. The unsigned difference survives the timer's wrap: from
        // 0xFFFFFF00 to 0x100 is 512 ms.
        while (::timeGetTime() - start < 1000) {
        }
        hardware->RecordCommand(Calibrator::cmdRewind);
    }
    if (step == 3) {
        // Taken before Start, so the bar counts the start-up as part of the run.
        m_startTime = ::timeGetTime();
        if (!m_pCalibration || !m_pCalibration->Start()) {
            // 3 is neither 1 nor negative: DoModal reports no measurement and sends the deck no
            // stop command.
            EndDialog(3);
            return;
        }
        SetTimer(timerPoll, 300, NULL);
        m_bStarted = TRUE;
    }
    ShowStep(step);
}

// After a run Back skips step 2 and goes to 1, so the way forward passes through OnNext's stop and
// rewind again.
void AutoCalDlg::OnBack() { ShowStep(m_step == 3 ? 1 : m_step - 1); }

void AutoCalDlg::OnExtra() {
    if (m_step == 0) {
        if (Settings* settings = GetSettings()) {
            // The old delays become the current ones at once, and the dialog goes to the last step
            // without a run.
            settings->SetRecordDelay(settings->GetKavlo200RecordDelay());
            settings->SetPauseDelay(settings->GetKavlo200PauseDelay());
        }
        m_bUsedPrevious = TRUE;
        ShowStep(4);
        return;
    }
    // Steps 1 and 2 show the wiring for the test, step 4 the one for afterwards; step 0 has
    // returned above and step 3 hides the button.
    const BOOL before = m_step <= 2;
    DiagramDlg diagram(before ? 50749 : 50750, before ? "SETUP_VCR_PRETEST" : "SETUP_VCR_POSTTEST", this);
    diagram.DoModal();
}

BOOL AutoCalDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case idNext:
        OnNext();
        return TRUE;
    case idBack:
        OnBack();
        return TRUE;
    case idExtra:
        OnExtra();
        return TRUE;
    case idHelp:
    case 33050:
        if (ZandorApp* app = GetApp())
            app->ShowHelp(HELP_CONTEXT,
                          m_pCalibration && m_pCalibration->GetResult() == AutoCalibrate::resultFailed ? 13 : 3);
        return TRUE;
    default:
        return TDialog::OnCommand(wParam, lParam);
    }
}

void AutoCalDlg::OnTimer(UINT id) {
    if (id != timerPoll) {
        TDialog::OnTimer(id);
        return;
    }
    // Each poll repaints the dialog, without erasing, which is what moves the bar on.
    InvalidateRect(NULL, FALSE);
    const int result = m_pCalibration ? m_pCalibration->GetResult() : AutoCalibrate::resultFailed;
    if (result == AutoCalibrate::resultRunning)
        return;
    // The timer stops before the join and the possible end of the dialog, so a finished run is
    // handled once.
    KillTimer(timerPoll);
    if (m_pCalibration)
        m_pCalibration->Join();
    if (result == AutoCalibrate::resultCancelled) {
        EndDialog(-1);
        return;
    }
    if (result == AutoCalibrate::resultSuccess) {
        // Only a success opens Next, and with it step 4; a failure leaves it disabled as step 3
        // set it.
        m_next.EnableWindow(TRUE);
        SetItemText(idText, LoadResString(50611));
    } else {
        ::MessageBeep(MB_ICONWARNING);
        SetItemText(idText, LoadResString(50612));
    }
    m_back.EnableWindow(TRUE);
    m_help.EnableWindow(TRUE);
    Invalidate();
}

void AutoCalDlg::OnPaint() {
    // Made before the early return, because a paint message that is not validated would keep
    // coming back.
    CPaintDC dc(this);
    CWnd* bar = GetDlgItem(idProgress);
    if (m_step != 3 || !m_bStarted || !bar)
        return;
    CRect r;
    bar->GetWindowRect(&r);
    ScreenToClient(&r);
    r.DeflateRect(2, 2);
    const int result = m_pCalibration ? m_pCalibration->GetResult() : AutoCalibrate::resultFailed;
    COLORREF colour = RGB(0, 0, 128);
    if (result == AutoCalibrate::resultRunning) {
        const DWORD elapsed = ::timeGetTime() - m_startTime;
        // The product is taken in 64 bits so that a long run cannot overflow it. With half of
        // kRunMs gone, a bar 300 wide is filled to 150; a run that takes longer stays at the full
        // width.
        const LONGLONG width = static_cast<LONGLONG>(elapsed) * r.Width() / kRunMs;
        r.right = r.left + static_cast<int>(width < r.Width() ? width : r.Width());
    } else if (result != AutoCalibrate::resultSuccess) {
        // A failed or cancelled run paints the whole bar in the button colour, which blanks it; a
        // success leaves it full and blue.
        colour = ::GetSysColor(COLOR_BTNFACE);
    }
    dc.FillSolidRect(&r, colour);
}

void AutoCalDlg::OnCancel() {
    // With no run going the dialog can end at once; -1 makes DoModal treat it as cancelled.
    if (!m_pCalibration || m_pCalibration->GetResult() != AutoCalibrate::resultRunning) {
        EndDialog(-1);
        return;
    }
    // The run ends at its next wait; the dialog ends when the poll sees it.
    m_pCalibration->Cancel();
    m_cancel.EnableWindow(FALSE);
    // Join blocks the dialog's thread until the run has ended, so no timer message is handled
    // before this returns.
    CWaitCursor wait;
    m_pCalibration->Join();
}

void AutoCalDlg::OnDestroy() {
    KillTimer(timerPoll);
    TDialog::OnDestroy();
}

BOOL AutoCalDlg::DoModal() {
    HardwareManager* hardware = GetHardwareManager();
    Kestor* box = hardware ? hardware->GetKestor() : NULL;
    if (box)
        box->SetVideoFormat(KR_INPUT_OFF);
    const INT_PTR result = TDialog::DoModal();
    // The run has to be over before the box it uses is closed or reconfigured below.
    if (m_pCalibration)
        m_pCalibration->Join();
    m_endResult = static_cast<int>(result);
    if (m_bStarted && box) {
        // Opened again through the manager, which sets video mode 0 and keeps its board-open flag.
        hardware->CloseKestor();
        hardware->OpenKestorPort();
        // Negative results come from a cancel, which may leave the deck recording or winding.
        if (result < 0)
            hardware->RecordCommand(Calibrator::cmdStop);
    } else if (box) {
        // No run was started, so the box was not disturbed and only the input turned off above is
        // set again.
        Settings* settings = GetSettings();
        box->SetVideoFormat(settings && settings->GetVideoFormat() ? KR_INPUT_2 : KR_INPUT_1);
    }
    // Only 1 counts as measured; -1 (cancelled), 2 (old values reused) and 3 (the run could not
    // start) all answer FALSE.
    return result == 1;
}

BOOL RunRecordDeckCalibration(CWnd* parent) {
    // The measurement shows its pictures on the box: it is opened on the configured port first.
    if (HardwareManager* hardware = GetHardwareManager())
        hardware->GetKestorForPanel();
    AutoCalibrate calibration;
    if (!calibration.Init()) {
        // Without the box or a record deck the manager has told the user why.
        return FALSE;
    }
    // The dialog keeps a pointer to the calibration, which is declared first and so outlives it.
    AutoCalDlg dialog(&calibration, parent);
    const BOOL measured = dialog.DoModal();
    Settings* settings = GetSettings();
    // Reused values were already stored by OnExtra, so only measured ones are written here.
    if (measured && settings) {
        settings->SetRecordDelay(calibration.m_recordResult);
        settings->SetPauseDelay(calibration.m_pauseResult);
    }
    // Taking over the old values settles the matter as well as a measurement does, so both mark
    // the calibration as done.
    const BOOL done = measured || dialog.UsedPreviousValues();
    if (done)
        SetAutoCalibrationDone(TRUE);
    return done;
}
