/*
 * Runs a tape capture from a dialog panel: buttons send commands to the source deck, and a 100 ms
 * timer polls the deck and moves one atomic capture state forward. StartCapture takes a deck with
 * timecode straight to stateAtStart, or rewinds it through stateRewinding and stateSeeking first.
 * A seek thread then waits for the start position, and the next tick starts the capturer.
 * FinishCapture is the common way out, for a cancel, a failure or a normal end. The seek thread
 * shares just the state, a failure flag and a locked status text with the user interface thread,
 * and setting the state to stateIdle is what makes it give up.
 */
#include "capture/Camcorder.h"

#include <algorithm>
#include <cmath>

#include "capture/CaptureDlg.h"
#include "capture/CaptureGraph.h"
#include "capture/Capturer.h"
#include "capture/Diskometer.h"
#include "capture/HardwareManager.h"
#include "capture/SourceTape.h"
#include "capture/TapeAlbum.h"
#include "content/Library.h"
#include "media/Player.h"
#include "output/Deck.h"
#include "output/IRDeck.h"
#include "output/SmallCamcorder.h"
#include "output/TapeDialogs.h"
#include "output/TapeSync.h"
#include "shell/FileUtil.h"
#include "shell/Fonts.h"
#include "shell/MessageBoxes.h"
#include "shell/MessageLog.h"
#include "shell/PathUtil.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"
#include "views/TopBar.h"

namespace {

// Set by the constructor and cleared by the destructor. SeekCancelled needs it because a plain
// function gets no object pointer.
Camcorder* g_pCamcorder = NULL;

// Counts IsDiskLow's calls for the whole program: the disk is looked at on every 50th.
int g_nDiskChecks = 0;

// IsDiskLow reports a low disk, and so ends a running capture, once less than this is free.
constexpr long kLowDiskKb = 10000;

// Ties a control id to the layout method that gives its rectangle, so the place is asked of the
// current layout when the dialog is set up.
struct ButtonPlace {
    UINT id;
    const RECT* (ScreenLayout::*place)() const;
};

// Entry i describes m_buttons[i]; DoDataExchange, GetButton and OnInitDialog all rely on that
// shared index. A new button needs an entry here together with a larger kButtonCount, or the last
// rows hold a null getter.
const ButtonPlace kPlaces[Camcorder::kButtonCount] = {
    {Camcorder::idPlay, &ScreenLayout::GetCamcorderControl1215Rect},
    {Camcorder::idPause, &ScreenLayout::GetCamcorderControl1216Rect},
    {Camcorder::idFastForward, &ScreenLayout::GetCamcorderControl1217Rect},
    {Camcorder::idRewind, &ScreenLayout::GetCamcorderControl1218Rect},
    {Camcorder::idCommand16, &ScreenLayout::GetCamcorderControl1219Rect},
    {Camcorder::idCommand14, &ScreenLayout::GetCamcorderRect1},
    {Camcorder::idCommand21, &ScreenLayout::GetCamcorderControl1221Rect},
    {Camcorder::idRecord, &ScreenLayout::GetCamcorderControl1222Rect},
    {Camcorder::idStopCapture, &ScreenLayout::GetCamcorderControl1222Rect},  // record's place
    {Camcorder::idDeckStop, &ScreenLayout::GetCamcorderControl1224Rect},
};

// The codes are also the deck states that UpdateTransportButtons compares with, so a command sent
// can stand in for the state shown. Record and stop capture give 0, which OnTransport takes as
// nothing to send.
int CommandOf(UINT id) {
    switch (id) {
    case Camcorder::idPlay: return 2;
    case Camcorder::idPause: return 3;
    case Camcorder::idFastForward: return 5;
    case Camcorder::idRewind: return 4;
    case Camcorder::idCommand16: return 16;
    case Camcorder::idCommand14: return 14;
    case Camcorder::idCommand21: return 21;
    case Camcorder::idDeckStop: return 1;
    default: return 0;
    }
}

// The seek's give-up test: the capture was cancelled.
int SeekCancelled(int, int) {
    // SeekThread hands this to SeekTo. With no camcorder object the answer is "not cancelled".
    Camcorder* camcorder = g_pCamcorder;
    return camcorder && camcorder->GetCaptureState() == Camcorder::stateIdle;
}

}  // namespace

// The ids from idPlay to idCommand21 must stay one run of numbers, since a single range entry
// sends them to OnTransport. The deck's stop, record and stop capture have entries of their own.
BEGIN_MESSAGE_MAP(Camcorder, TDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_COMMAND_RANGE(Camcorder::idPlay, Camcorder::idCommand21, Camcorder::OnTransport)
    ON_BN_CLICKED(Camcorder::idDeckStop, Camcorder::OnDeckStop)
    ON_BN_CLICKED(Camcorder::idRecord, Camcorder::OnRecordButton)
    ON_BN_CLICKED(Camcorder::idStopCapture, Camcorder::OnStopButton)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, Camcorder::OnToolTipText)
END_MESSAGE_MAP()

Camcorder::Camcorder(CWnd* parent)
    : TDialog(IDD, parent),
      m_pCapturer(new Capturer(TRUE)),
      m_tapeStartOffset(5 * Timecode::GetFramesPerSecond()) {
    // Set before Create, which runs OnInitDialog, so that code reached from there already finds
    // this object.
    g_pCamcorder = this;
    m_background.LoadResource("CAPTURE_CAM_BGD");
    Create(IDD, parent);
}

// The order matters: stateIdle makes the seek thread give up, so the join does not wait for a
// whole seek, and the timer is killed before the capturer goes because OnTimerTick uses it.
Camcorder::~Camcorder() {
    m_nCaptureState = stateIdle;
    JoinSeekThread();
    if (m_nTimer && GetSafeHwnd())
        KillTimer(m_nTimer);
    if (m_pCapturer->IsPreviewing())
        m_pCapturer->Stop();
    delete m_pCapturer;
    m_pCapturer = NULL;
    // Cleared just when it still points here, so that a camcorder made later keeps its entry.
    if (g_pCamcorder == this)
        g_pCamcorder = NULL;
    if (GetSafeHwnd())
        DestroyWindow();
}

Camcorder* Camcorder::GetExisting() { return g_pCamcorder; }

// Unlike GetExisting, this makes the capture window on first use. The pointer is read again
// afterwards because the constructor sets it as a side effect.
Camcorder* GetCamcorder() {
    if (!g_pCamcorder)
        ::GetCapturer();  // makes the capture window with its camcorder
    return g_pCamcorder;
}

// Binds m_buttons[i] to the control with the id in kPlaces[i]. Until this exchange has run the
// button objects have no window, which is why other methods test GetSafeHwnd.
void Camcorder::DoDataExchange(CDataExchange* dx) {
    TDialog::DoDataExchange(dx);
    for (int i = 0; i < kButtonCount; i++)
        DDX_Control(dx, kPlaces[i].id, m_buttons[i]);
}

// An id that is not in the table gives the first entry, the play button, so the result is always a
// real button; pass ids from kPlaces.
DibButton& Camcorder::GetButton(UINT id) {
    for (int i = 0; i < kButtonCount; i++)
        if (kPlaces[i].id == id)
            return m_buttons[i];
    return m_buttons[0];
}

// Sizes the panel and places the buttons from the screen layout. The base call comes first because
// it attaches the buttons used below.
BOOL Camcorder::OnInitDialog() {
    TDialog::OnInitDialog();
    SetWindowText("Camcorder");
    EnableToolTips(TRUE);
    if (ScreenLayout* layout = GetScreenLayout()) {
        const RECT* r = layout->GetCamcorderRect();
        // The layout rectangle gives just the size here; SWP_NOMOVE leaves the position to the
        // owner of the panel.
        SetWindowPos(NULL, 0, 0, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
        for (int i = 0; i < kButtonCount; i++) {
            const UINT id = kPlaces[i].id;
            const BOOL big = id == idRecord || id == idStopCapture;
            const BOOL extra = id == idCommand16 || id == idCommand14;
            // The buttons whose check UpdateTransportButtons sets get styleCheck; record, stop
            // capture and commands 14 and 16 get style 1.
            m_buttons[i].Initialize(big || extra ? 1 : DibButton::styleCheck,
                                    big ? DibButton::kindBigDialog : DibButton::kindNamed);
            // The row is taken once: the sanitizer build's compiler loses the index of a table row
            // read again inside a call through its member pointer.
            const ButtonPlace& row = kPlaces[i];
            const RECT* place = (layout->*row.place)();
            // Just the top left corner of the rectangle is used, as SWP_NOSIZE keeps the button's
            // own size.
            m_buttons[i].SetWindowPos(NULL, place->left, place->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        GetButton(idRecord).DrawCaption(LoadResString(50458));
        GetButton(idStopCapture).DrawCaption(LoadResString(50459));
    }
    // Record and stop capture lie on the same spot, so one of them must be hidden from the start.
    ShowCaptureControls(FALSE);
    return TRUE;
}

// ---- the deck ---------------------------------------------------------------------------------

Deck* Camcorder::SourceDeck(BOOL create) {
    // Returns NULL without a hardware manager or a deck, so callers must test it. Polling and
    // drawing pass FALSE, and StartCapture passes TRUE.
    HardwareManager* hardware = GetHardwareManager();
    return hardware ? hardware->GetSourceDeck(create, create) : NULL;
}

// The deck object decides when there is one; before a deck exists the type chosen in the settings
// answers instead.
BOOL Camcorder::IsInfraredSource(Deck* deck) const {
    if (deck)
        return dynamic_cast<IRSourceDeck*>(deck) != NULL;
    Settings* settings = GetSettings();
    return settings && settings->GetSourceDeckType() == Deck::typeIrSource;
}

// Gives 0 for a missing deck, a failed status or an unknown position, so a caller cannot tell
// these from a true position of 0.
int Camcorder::DeckPosition() {
    HardwareManager* hardware = GetHardwareManager();
    int position = 0, state = 0;
    if (!hardware || !SourceDeck(FALSE) || !hardware->GetSourceStatus(&position, &state) ||
        position == Deck::kNoPosition)
        return 0;
    return position;
}

// Shows the command as the deck's state at once, before the deck has answered. A deck that reports
// its state then has the shown state set to 0: after play, a poll that returns 2 differs from 0
// and is drawn, where a stored 2 would count as already shown.
void Camcorder::SendCommand(int command) {
    HardwareManager* hardware = GetHardwareManager();
    if (!hardware)
        return;
    m_nShownDeckState = command;
    UpdateTransportButtons();
    hardware->SourceCommand(command);
    if (Deck* deck = SourceDeck(FALSE))
        if (deck->HasFacilityBit1())
            m_nShownDeckState = 0;  // the next poll draws the real state
}

// Brings the preview into line with the button first and sends the deck command last. An id
// without a command leaves both alone.
void Camcorder::OnTransport(UINT id) {
    const int command = CommandOf(id);
    if (!command)
        return;
    // Play builds a new preview just from idle or finished. While a preview is paused the state is
    // still statePreviewing, so play falls through to the resume below.
    if (id == idPlay) {
        if (m_nCaptureState == stateIdle || m_nCaptureState == stateFinished)
            StartPreview();
    }
    // The deck's stop ends a running preview; a capture has the stop-capture button for that.
    if (id == idDeckStop && m_nCaptureState == statePreviewing) {
        m_pCapturer->Stop();
        m_bPreviewPaused = FALSE;
        m_nCaptureState = stateIdle;
    }
    if (id == idPause && m_pCapturer->IsPreviewing()) {
        m_pCapturer->PauseGraph();
        m_bPreviewPaused = TRUE;
    }
    // Each of these commands moves the tape, so a picture frozen by pause has to run again.
    if ((id == idPlay || id == idFastForward || id == idRewind || id == idCommand16 || id == idCommand14) &&
        m_bPreviewPaused) {
        m_pCapturer->ResumeGraph();
        m_bPreviewPaused = FALSE;
    }
    SendCommand(command);
}

// Draws state, counter and timecode flag and returns the state. A deck that cannot report gives 0,
// which the tick takes neither as a stop nor as the end of a rewind.
int Camcorder::PollDeck() {
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = SourceDeck(FALSE);
    int position = 0, state = 0;
    if (!hardware || !deck || !deck->HasFacilityBit1() || !hardware->GetSourceStatus(&position, &state))
        return 0;
    DrawDeckState(state);
    DrawCounter(position);
    DrawTimecodeFlag();
    return state;
}

// ---- the start --------------------------------------------------------------------------------

void Camcorder::StartPreview() {
    // The player lets go of its graph before the capturer is set up with the player and the
    // preview rectangle.
    CWaitCursor wait;
    Player* player = GetPlayer();
    if (player)
        player->ReleaseGraph();
    ScreenLayout* layout = GetScreenLayout();
    m_pCapturer->Init(player, layout ? layout->GetVideoPreviewRect() : NULL);
    m_pCapturer->StartPreview();
    m_nCaptureState = statePreviewing;
}

// Showing the panel starts a preview again just when nothing runs and the deck was last shown as
// playing (2). Hiding it stops a preview but leaves a capture running.
void Camcorder::Show(BOOL show) {
    if (show) {
        if (m_nCaptureState == stateIdle && m_nShownDeckState == 2)
            StartPreview();
    } else if (m_nCaptureState == statePreviewing) {
        m_pCapturer->Stop();
        m_nCaptureState = stateIdle;
    }
}

// BeginDiskSpace and EndDiskSpace enclose both branches, so a path added here must still reach the
// end. With no capture time left the user is told the drive and no dialog opens.
void Camcorder::OnRecord() {
    BeginDiskSpace();
    if (GetCaptureTimeLeft() == 0) {
        Settings* settings = GetSettings();
        CString text;
        text.Format(LoadResString(50744),
                    static_cast<LPCTSTR>(PathToDrive(settings ? settings->GetCapturedVideoFile() : CString()).Left(1)));
        ShowMessageBox(text, LoadResString(0xE000), MB_OK | MB_ICONEXCLAMATION, this);
    } else {
        CaptureDlg dialog(this);
        if (dialog.DoModal() == IDOK) {
            m_captureFileName = dialog.GetFileName();
            // Start choice 0 means from the start of the tape; another choice captures from where
            // the deck stands now.
            StartCapture(dialog.m_nStartChoice == 0);
        }
    }
    DibButton& record = GetButton(idRecord);
    if (record.GetSafeHwnd())
        record.SetCheck(FALSE);
    EndDiskSpace();
}

// Swaps record for stop capture and locks the transport buttons, the library and the top bar while
// a capture runs. When called with FALSE the state must already have left the capture states, or
// UpdateTransportButtons returns without doing anything.
void Camcorder::ShowCaptureControls(BOOL capturing) {
    if (!GetSafeHwnd())
        return;
    DibButton& record = GetButton(idRecord);
    DibButton& stop = GetButton(idStopCapture);
    record.ShowWindow(capturing ? SW_HIDE : SW_SHOW);
    stop.ShowWindow(capturing ? SW_SHOW : SW_HIDE);
    // Raised to the top because the record button occupies the same place.
    if (capturing)
        stop.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (UINT id : {idPlay, idPause, idFastForward, idRewind, idCommand16, idCommand14, idCommand21, idDeckStop})
        GetButton(id).EnableWindow(!capturing);
    if (ZandorView* view = ZandorView::Get()) {
        if (view->m_pLibrary && view->m_pLibrary->GetSafeHwnd())
            view->m_pLibrary->EnableWindow(!capturing);
        if (view->m_pTopBar && view->m_pTopBar->GetSafeHwnd())
            view->m_pTopBar->EnableWindow(!capturing);
    }
    // The loop above enabled all transport buttons; this disables commands 14 and 16 again for a
    // deck that lacks them.
    if (!capturing)
        UpdateTransportButtons();
}

// Runs on the user interface thread and blocks it with its waits. It finds out whether the deck
// uses timecode, then either starts where the tape is or begins a rewind, and leaves the rest to
// OnTimerTick.
void Camcorder::StartCapture(BOOL fromTapeStart) {
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = SourceDeck(TRUE);
    if (!hardware || !deck)
        return;
    m_nCaptureState = stateStarting;
    ShowCaptureControls(TRUE);
    Player* player = GetPlayer();
    if (player) {
        player->SetCapturedTime(Timecode(0));
        player->ReleaseGraph();
    }
    m_bFromTapeStart = fromTapeStart;
    // From the tape's start this is five seconds of frames, 125 at 25 frames a second. Otherwise
    // it is the counter as it reads now, which OnTimerTick converts after the rewind if the deck
    // has no timecode.
    m_captureStart = fromTapeStart ? m_tapeStartOffset : Timecode(DeckPosition());
    LogMessage("Camcorder::StartCapture(): _capture_start=%s\n", static_cast<LPCTSTR>(m_captureStart.FormatShort()));

    CWaitCursor wait;
    hardware->SourceCommand(1);
    Sleep(300);
    m_bUsingTimecode = FALSE;
    Settings* settings = GetSettings();
    // The deck is asked about timecode after two seconds of play. An infrared source skips the
    // test and counts as having none.
    if (!settings || settings->GetSourceDeckType() != Deck::typeIrSource) {
        hardware->SourceCommand(2);
        Sleep(2000);
        if (deck->IsUsingTimecode()) {
            LogMessage("Camcorder::StartCapture(): Lanc Deck is using timecode\n");
            m_bUsingTimecode = TRUE;
        }
    }
    if (settings)
        settings->SetSourceDeckTimeCode(m_bUsingTimecode);

    // The deck is still playing from the test above and is not stopped, so tape is already running
    // when the next tick sees stateAtStart and starts the capturer.
    if (!fromTapeStart && m_bUsingTimecode) {
        Sleep(1000);
        BeginCaptureFile();
        m_nCaptureState = stateAtStart;
        GetButton(idStopCapture).EnableWindow(TRUE);
    } else {
        // Without timecode the counter alone does not tell where the tape is, so a rewind gives a
        // known starting point. A capture from the tape's start comes this way too.
        hardware->SourceCommand(1);
        if (player)
            player->SetStatusTextId(m_bUsingTimecode ? 50840 : 50837);
        Sleep(500);
        hardware->SourceCommand(4);
        if (IsInfraredSource(deck)) {
            m_nCaptureState = stateRewinding;
            RewindIrDlg dialog(this);
            // The dialog's message loop lets timer ticks through. This flag keeps OnTimerTick from
            // taking the infrared deck's rewind as finished while the user has not yet confirmed
            // it.
            m_bRewindConfirming = TRUE;
            const INT_PTR answer = dialog.DoModal();
            m_bRewindConfirming = FALSE;
            // Leaves before the screen saver is touched; FinishCapture sets the state back to idle
            // and shows the normal controls again.
            if (answer != IDOK) {
                FinishCapture();
                return;
            }
            hardware->SourceCommand(1);
        } else {
            // The loop below handles no messages, so the button is disabled while it runs.
            GetButton(idStopCapture).EnableWindow(FALSE);
            BOOL rewinding = FALSE;
            // Waits up to about 3 seconds, 30 polls with 100 ms between them, for the deck to
            // report rewind (4). If stateRewinding were set while the deck still reported its
            // earlier stop, the next tick would take the rewind as done.
            for (int i = 0; i < 30 && !rewinding; i++) {
                int position = 0, state = 0;
                if (hardware->GetSourceStatus(&position, &state)) {
                    DrawDeckState(state);
                    DrawCounter(position);
                    DrawTimecodeFlag();
                    if (state == 4) {
                        m_nCaptureState = stateRewinding;
                        rewinding = TRUE;
                    }
                }
                if (!rewinding)
                    Sleep(100);
            }
            GetButton(idStopCapture).EnableWindow(TRUE);
            // The same state is set when no rewind was seen: a tape already at its start reports
            // stop, and the tick then goes on to the seek.
            if (!rewinding) {
                LogMessage("Camcorder::StartCapture(): Did not detect REWIND; assuming tape is rewound.\n");
                m_nCaptureState = stateRewinding;
            }
        }
    }
    // The screen saver's setting is kept for RestoreScreenSaver, and the saver stays off until
    // FinishCapture.
    BOOL active = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    m_nSavedScreenSaver = active ? 1 : 0;
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, NULL, SPIF_SENDCHANGE);
}

// Builds the capture graph and prepares the album before the state can reach stateAtStart, so that
// the tick there just has to start the capture.
void Camcorder::BeginCaptureFile() {
    m_pCapturer->SetFileName(m_captureFileName);
    {
        CWaitCursor wait;
        m_pCapturer->EnsureGraph();
    }
    // The name is read back from the capturer, so that the album, the scene file and the messages
    // use the one it really holds.
    m_captureFileName = m_pCapturer->GetFileName();
    if (TapeAlbum* album = GetTapeAlbum()) {
        album->PrepareForCapture(m_captureFileName);
        album->SetHasTimecode(m_bUsingTimecode);
    }
    // The old scene file goes only once the capture really starts (OnTimerTick, state 7).
}

// ---- the seek thread --------------------------------------------------------------------------

void Camcorder::SetStatus(const CString& text) {
    // The seek thread leaves its text here and OnTimerTick passes it to the player. A second text
    // set before the next tick replaces the first.
    std::lock_guard<std::mutex> lock(m_statusLock);
    m_pendingStatus = text;
    m_bStatusPending = TRUE;
}

CString Camcorder::TakePendingStatus(BOOL* has) {
    std::lock_guard<std::mutex> lock(m_statusLock);
    *has = m_bStatusPending;
    // Clearing the flag gives each text to the player once. An empty text is a real message that
    // clears the status line, so callers must go by the flag and not by the text.
    m_bStatusPending = FALSE;
    return m_pendingStatus;
}

// Repeated calls do no harm because of the joinable test. It must not be called from the seek
// thread itself, which would wait for its own end.
void Camcorder::JoinSeekThread() {
    if (m_seekThread.joinable())
        m_seekThread.join();
}

// The seek thread's body. It gets the tape to the capture start in one of three ways, chosen by
// what the deck can report and where the capture begins, and leaves the result in the state or in
// m_bSeekFailed.
void Camcorder::SeekThread() {
    CString text;
    text.Format(LoadResString(50838), static_cast<LPCTSTR>(m_captureStart.FormatShort()));
    SetStatus(text);
    HardwareManager* hardware = GetHardwareManager();
    Deck* deck = hardware ? hardware->GetSourceDeck(FALSE, FALSE) : NULL;
    BOOL ok = deck != NULL;
    if (ok && !deck->HasFacilityBit1()) {
        // A deck that reports no position (an infrared source deck) was rewound and stopped, as
        // the user confirmed: it plays from the start and the start position is waited for.
        hardware->SourceCommand(2);
        Sleep(1000);
        // A start at 5000 ms is reached by the one second slept above and 4000 ms here, in steps
        // of 10 ms so that a cancel is seen quickly. The max keeps a start before 1000 ms from
        // turning into a huge unsigned wait.
        for (DWORD waited = 0, wanted = DWORD(std::max(0, Timecode::FramesToMilliseconds(m_captureStart.GetValue()) - 1000));
             ok && waited < wanted; waited += 10) {
            if (m_nCaptureState == stateIdle)
                ok = FALSE;
            else
                Sleep(10);
        }
    } else if (ok && m_bFromTapeStart) {
        hardware->SourceCommand(2);
        // Gives the deck time to get from stop into play; a state of 1 in the loop below counts as
        // a failure.
        Sleep(1000);
        if (m_captureStart > 0) {
            for (;;) {
                int position = 0, state = 0;
                // Gives up on a cancel, on a failed status or when the deck stops. An unknown
                // position is no failure, the loop just asks again.
                if (m_nCaptureState == stateIdle || !hardware->GetSourceStatus(&position, &state) || state == 1) {
                    ok = FALSE;
                    break;
                }
                if (position != Deck::kNoPosition && position >= m_captureStart.GetValue())
                    break;
                Sleep(1);
            }
        }
    } else if (ok) {
        // The state is looked at once more after the seek, since a cancel can arrive just as the
        // seek succeeds.
        ok = deck->SeekTo(m_captureStart.GetValue(), 1, &SeekCancelled) != 0 &&
             m_nCaptureState != stateIdle;
    }
    SetStatus(CString());
    if (ok) {
        LogMessage("Camcorder::SeekThread(): Seek completed successfully.\n");
        int expected = stateSeeking;
        // Moves on just from stateSeeking. If FinishCapture has set stateIdle meanwhile, the
        // exchange fails and the cancel stands.
        m_nCaptureState.compare_exchange_strong(expected, stateAtStart);
    } else {
        LogMessage("Camcorder::SeekThread(): Seek failed.\n");
        // The UI thread finishes the capture at its next tick.
        m_bSeekFailed = 1;
    }
}

// ---- the timer --------------------------------------------------------------------------------

void Camcorder::OnTimer(UINT id) {
    if (id == kTimer)
        OnTimerTick();
}

// A tape without a sample count has no limit here; otherwise it is full once as many samples are
// recorded as it has room for.
BOOL Camcorder::CounterDataFull() {
    TapeAlbum* album = GetTapeAlbum();
    SourceTape* tape = album ? album->GetCurrentTape() : NULL;
    TapeSync* sync = tape ? tape->GetTapeSync() : NULL;
    return sync && sync->GetSampleCount() > 0 && sync->GetRecordedCount() >= sync->GetSampleCount();
}

void Camcorder::OnTimerTick() {
    // The seek thread's text reaches the player here, on the user interface thread. After that
    // come a failed seek, the deck poll and the step for the current state.
    BOOL hasStatus = FALSE;
    const CString status = TakePendingStatus(&hasStatus);
    Player* player = GetPlayer();
    if (hasStatus && player)
        player->SetStatusText(status);
    // Reading and clearing in one step means a failed seek is finished once.
    if (m_bSeekFailed.exchange(0)) {
        JoinSeekThread();
        FinishCapture();
    }

    const int state = PollDeck();
    const DWORD now = timeGetTime();
    BOOL stopped = FALSE;
    // States 1 and 21 count as a stop when they last more than 5 seconds without a break: first
    // seen at 1000 ms, the first tick after 6000 ms sets the flag. Any other state, also the 0 of
    // a deck that cannot report, starts the count over.
    if (state == 1 || state == 21) {
        if (m_nStopCount++ == 0)
            m_dwStopSince = now;
        else if (now - m_dwStopSince > 5000)
            stopped = TRUE;
    } else {
        m_nStopCount = 0;
    }
    Deck* deck = SourceDeck(FALSE);
    // The reels of an infrared source are left alone outside a capture, because its real state is
    // unknown.
    if (!(IsInfraredSource(deck) && m_nCaptureState != stateCapturing))
        AnimateReels(SmallCamcorder::ReelSpeed(state));

    switch (m_nCaptureState.load()) {
    case stateCapturing: {
        long captured = 0, dropped = 0;
        m_pCapturer->GetDroppedFrames(&captured, &dropped);
        // The count is in samples, so it is scaled to frames: at 2 frames a sample, 50 samples
        // show as frame 100.
        if (player)
            player->SetCapturedTime(Timecode(static_cast<int>(captured) * Timecode::GetFramesPerSample()));
        m_pCapturer->DrainEvents();
        Settings* settings = GetSettings();
        const UINT minutes = settings ? static_cast<UINT>(settings->GetCaptureMinutes()) : 0;
        CaptureGraph* graph = m_pCapturer->GetGraph();
        if (graph && graph->HasAborted()) {
            // The file takes no more (a full drive): the capture ends now, keeping what was
            // written and the scenes so far, and the user hears why.
            const CString file = graph->GetFileName();
            // Name and disk state are taken before FinishCapture stops the capturer that owns the
            // graph.
            const BOOL full = IsDriveOfFileFull(file);
            LogMessage("Camcorder::OnTimer(): Stopping capture: %s could not be written on%s\n",
                       static_cast<LPCTSTR>(file), full ? ": the disk is full" : "");
            FinishCapture();
            ShowFileWriteFailure(file, full, MB_OK | MB_ICONEXCLAMATION, this);
        } else if (minutes != 0 && now - m_dwCaptureStartTime > minutes * 60000u) {
            LogMessage("Camcorder::OnTimer(): Stopping capture after %u minutes max time\n", minutes);
            FinishCapture();
        } else if (stopped) {
            LogMessage("Camcorder::OnTimer(): Stopping capture due to camcorder STOP mode\n");
            FinishCapture();
        } else if (IsDiskLow()) {
            LogMessage("Camcorder::OnTimer(): Stopping capture due to low disk space\n");
            FinishCapture();
        } else if (CounterDataFull()) {
            LogMessage("Camcorder::OnTimer(): Stopping capture: the counter data is full\n");
            FinishCapture();
        }
        break;
    }
    case stateRewinding:
        // An infrared source deck cannot say that it stopped; its rewind and stop were confirmed.
        if (state == 1 || (IsInfraredSource(deck) && !m_bRewindConfirming)) {
            if (IsInfraredSource(deck)) {
                m_captureStart = m_tapeStartOffset;
            } else if (!m_bFromTapeStart) {
                // Turns the counter reading from before the rewind into a distance from the
                // rewound position, less two seconds of run-in. At 25 frames a second, a start of
                // 5000 with the counter now at -1000 gives 6000, then 5950.
                m_captureStart -= DeckPosition();
                m_captureStart -= 2 * Timecode::GetFramesPerSecond();
                if (m_captureStart < m_tapeStartOffset)
                    m_captureStart = m_tapeStartOffset;
            }
            // Must be set before the thread starts, as the thread moves the state on just from
            // stateSeeking. The two waits below hold up this thread for about 5 seconds.
            m_nCaptureState = stateSeeking;
            Sleep(5000);
            if (HardwareManager* hardware = GetHardwareManager())
                hardware->SourceCommand(24);
            Sleep(100);
            BeginCaptureFile();
            // Assigning to a std::thread that is still joinable ends the program, so an earlier
            // one is joined first.
            JoinSeekThread();
            m_seekThread = std::thread([this] { SeekThread(); });
        }
        break;
    case stateAtStart: {
        JoinSeekThread();
        // Read before the decks may be disconnected just below, after which the deck can no longer
        // be asked.
        int position = DeckPosition();
        Settings* settings = GetSettings();
        if (settings && settings->GetSourceDeckType() == Deck::typeControlM) {
            if (HardwareManager* hardware = GetHardwareManager())
                hardware->DisconnectDecks();
            Invalidate(FALSE);
        }
        const DWORD t0 = timeGetTime();
        if (!m_pCapturer->StartCaptureWithCounterData()) {
            // A capture that did not start ends here, with its graph and a word to the user.
            LogMessage("Camcorder::OnTimer(): capture did not start\n");
            m_pCapturer->ReleaseGraph();
            // With the state already idle, FinishCapture skips the capturer and just stops the
            // deck and restores the controls.
            m_nCaptureState = stateIdle;
            FinishCapture();
            CString text;
            text.Format(LoadResString(50791), static_cast<LPCTSTR>(m_captureFileName));
            ShowMessageBox(text, CString(), MB_OK | MB_ICONEXCLAMATION, this);
            break;
        }
        m_nCaptureState = stateCapturing;
        // Only now does the tape's old scene file go.
        CString sceneFile = m_captureFileName;
        ReplaceExtension(sceneFile, LoadResString(50450));
        ::DeleteFile(sceneFile);
        long captured = 0, dropped = 0;
        m_pCapturer->GetDroppedFrames(&captured, &dropped);
        // The tape went on while the capturer started, so that time is added and the frames
        // already counted are taken off. A position of 1000 and 400 ms at 25 frames a second give
        // 1010; with 4 frames counted the capture began at 1006.
        position += Timecode::MillisecondsToFrames(static_cast<int>(timeGetTime() - t0));
        LogMessage("Camcorder::OnTimer: capture started, pos=%d, frames=%d, dropped=%d\n", position,
                   static_cast<int>(captured), static_cast<int>(dropped));
        if (TapeAlbum* album = GetTapeAlbum())
            album->SetCaptureTapeStart(Timecode(position - static_cast<int>(captured + dropped)));
        m_dwCaptureStartTime = timeGetTime();
        break;
    }
    default:
        break;
    }
}

// With a tick every 100 ms, a look at every 50th call comes to about one in 5 seconds; the calls
// between answer FALSE.
BOOL Camcorder::IsDiskLow() {
    if (++g_nDiskChecks % 50 != 0)
        return FALSE;
    // The cap keeps a free space above the range of long from turning negative and passing for a
    // full disk.
    return static_cast<long>(std::min<DWORD>(GetCaptureDiskFree(), 0x7FFFFFFF)) < kLowDiskKb;
}

// Speed 1 moves the reels by one image in 100 ms, and a negative speed turns them back.
void Camcorder::AnimateReels(double speed) {
    const DWORD now = timeGetTime();
    m_dReelPosition += (now - m_dwReelClock) * speed * 0.01;
    m_dwReelClock = now;
    // fmod keeps the sign, so going back from image 0 gives a small negative value that is lifted
    // by one full turn.
    m_dReelPosition = std::fmod(m_dReelPosition, static_cast<double>(kReelImages));
    if (m_dReelPosition < 0)
        m_dReelPosition += kReelImages;
    // A tiny negative value plus kReelImages can round to kReelImages itself, one past the last
    // image; the min keeps the index in range.
    const int frame = std::min(static_cast<int>(m_dReelPosition), kReelImages - 1);
    if (frame == m_nShownReelFrame)
        return;
    m_nShownReelFrame = frame;
    if (!m_bReelsLoaded) {
        // Set before loading, so the images are loaded once, when the first one is needed, and a
        // missing one is not tried again at every tick.
        m_bReelsLoaded = TRUE;
        for (int i = 0; i < kReelImages; i++) {
            CString name;
            name.Format("CAPTURE_REELS_%02d", i + 1);
            m_reels[i].LoadResource(name);
        }
    }
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !GetSafeHwnd() || m_reels[frame].IsEmpty())
        return;
    CClientDC dc(this);
    m_reels[frame].Draw(&dc, layout->GetCamcorderRect2());
}

// ---- the end ----------------------------------------------------------------------------------

void Camcorder::FinishCapture() {
    // Ends whatever stage the capture is in, and can be called when nothing runs. In each case it
    // then stops an open deck, brings back the normal controls and restores the screen saver.
    Player* player = GetPlayer();
    if (player)
        player->SetStatusText(CString());
    const int state = m_nCaptureState.load();
    Settings* settings = GetSettings();
    const BOOL controlM = settings && settings->GetSourceDeckType() == Deck::typeControlM;
    HardwareManager* hardware = GetHardwareManager();
    if (state == stateRewinding || state == stateSeeking || state == stateStarting || state == stateAtStart) {
        // The state goes idle before the join because that is what the seek thread watches; the
        // other way round, the join would wait for the seek to run its course.
        m_nCaptureState = stateIdle;
        JoinSeekThread();
    } else if (state == statePreviewing || state == stateCapturing) {
        if (m_pCapturer->IsCapturing()) {
            if (m_pCapturer->StopCaptureWithCounterData()) {
                m_nCaptureState = stateFinished;
                TapeAlbum* album = GetTapeAlbum();
                if (controlM && hardware) {
                    // A deck of this type was disconnected when the capture started, so it is
                    // opened again to read where the tape is now. The position is stored with the
                    // current time, and just while the deck still plays.
                    Deck* deck = hardware->GetSourceDeck(TRUE, FALSE);
                    int position = 0, deckState = 0;
                    if (deck && hardware->GetSourceStatus(&position, &deckState) && deckState == 2 && album)
                        m_pCapturer->StoreCounterData(album->GetTapeStart(), Timecode(position), timeGetTime());
                }
                if (album)
                    album->FinishCapture();
            }
        } else {
            if (m_pCapturer->IsPreviewing())
                m_pCapturer->Stop();
            // An engine that is not capturing ends a capture state all the same.
            if (state == stateCapturing)
                m_nCaptureState = stateFinished;
        }
    }
    if (controlM && hardware)
        hardware->GetSourceDeck(TRUE, FALSE);
    if (hardware && SourceDeck(FALSE))
        hardware->SourceCommand(1);
    // Comes after the state change, because the transport buttons are not updated in a capture
    // state.
    ShowCaptureControls(FALSE);
    RestoreScreenSaver();
}

void Camcorder::RestoreScreenSaver() {
    // A negative value means nothing is saved, so a second call does not touch the system's
    // setting.
    if (m_nSavedScreenSaver < 0)
        return;
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, m_nSavedScreenSaver, NULL, SPIF_SENDCHANGE);
    m_nSavedScreenSaver = -1;
}

void Camcorder::OnStop() {
    DibButton& stop = GetButton(idStopCapture);
    if (stop.GetSafeHwnd())
        stop.SetCheck(TRUE);
    FinishCapture();
    if (SourceDeck(FALSE)) {
        // FinishCapture leaves statePreviewing as it is, so the preview's state is ended here.
        if (m_nCaptureState == statePreviewing) {
            m_pCapturer->Stop();
            m_nCaptureState = stateIdle;
        }
        m_nShownDeckState = 1;
        UpdateTransportButtons();
        if (HardwareManager* hardware = GetHardwareManager())
            hardware->SourceCommand(1);
    }
    if (stop.GetSafeHwnd())
        stop.SetCheck(FALSE);
}

void Camcorder::Activate(BOOL show) {
    if (show) {
        if (TapeAlbum* album = GetTapeAlbum())
            album->PrepareForCapture(CString());
        // A source deck that was set up is opened as the panel shows, so that its state and
        // counter show and the transport buttons drive it before any capture opens it.
        HardwareManager* hardware = GetHardwareManager();
        if (hardware && GetSourceDeckSetupDone())
            hardware->GetSourceDeck(TRUE, FALSE);
        // The test keeps a second call from starting another timer.
        if (!m_nTimer && GetSafeHwnd())
            m_nTimer = SetTimer(kTimer, 100, NULL);
        // Restarted so that the time the panel was hidden does not turn the reels in one jump.
        m_dwReelClock = timeGetTime();
        m_pCapturer->OnShow();
        return;
    }
    // A capture or preview is finished before its graph is released below.
    if (m_nCaptureState != stateIdle && m_nCaptureState != stateFinished)
        FinishCapture();
    m_pCapturer->ReleaseGraph();
    if (m_nTimer && GetSafeHwnd())
        KillTimer(m_nTimer);
    m_nTimer = 0;
    if (TapeAlbum* album = GetTapeAlbum())
        album->RestoreAfterCapture();
}

// ---- drawing ----------------------------------------------------------------------------------

void Camcorder::UpdateTransportButtons() {
    const int state = m_nCaptureState.load();
    // During a capture ShowCaptureControls has the buttons disabled, and returning here keeps
    // commands 14 and 16 from being enabled again.
    if (state == stateStarting || state == stateCapturing || state == stateRewinding || state == stateSeeking ||
        state == stateAtStart || !GetSafeHwnd())
        return;
    Deck* deck = SourceDeck(FALSE);
    // An infrared source reports no state, so the checks are not set from one. Otherwise several
    // states can light one button, as 4 and 7 do for rewind.
    if (!IsInfraredSource(deck)) {
        const int s = m_nShownDeckState;
        GetButton(idDeckStop).SetCheck(s == 1);
        GetButton(idPause).SetCheck(s == 3 || s == 23);
        GetButton(idRewind).SetCheck(s == 4 || s == 7);
        GetButton(idPlay).SetCheck(s == 2 || s == 13);
        GetButton(idFastForward).SetCheck(s == 5 || s == 6);
        GetButton(idCommand21).SetCheck(s == 21);
    }
    GetButton(idCommand14).EnableWindow(deck && deck->HasCommand(14) && deck->SupportsCommand(14));
    GetButton(idCommand16).EnableWindow(deck && deck->HasCommand(16) && deck->SupportsCommand(16));
}

void Camcorder::DrawDeckState(int state) {
    // An infrared source is shown without a state text.
    if (IsInfraredSource(SourceDeck(FALSE)))
        state = 0;
    if (state == m_nShownDeckState)
        return;
    // Stored first because UpdateTransportButtons reads it to set the checks.
    m_nShownDeckState = state;
    UpdateTransportButtons();
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !GetSafeHwnd() || m_background.IsEmpty())
        return;
    CClientDC dc(this);
    Fonts* fonts = GetFonts();
    CFont* old = fonts ? dc.SelectObject(fonts->GetArial16()) : NULL;
    // Drawing over the background image also wipes the previous text; state 0 draws an empty one
    // and so clears the field.
    XDC::From(&dc)->DrawTextOverImage(state ? HardwareManager::GetDeckCommandName(state) : CString(),
                                      *layout->GetCamcorderRect3(), layout->GetCamcorderColor2(), m_background,
                                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old)
        dc.SelectObject(old);
}

void Camcorder::DrawCounter(int position) {
    CString text;
    // A position outside the limits, or an infrared source, leaves the text empty, which blanks
    // the counter.
    if (position >= -kPositionLimit && position <= kPositionLimit && !IsInfraredSource(SourceDeck(FALSE)))
        text = Timecode(position).FormatShort();
    // Compared as text, so that polls that give the same digits draw nothing.
    if (text == m_lastCounterText)
        return;
    m_lastCounterText = text;
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !GetSafeHwnd() || m_background.IsEmpty())
        return;
    CClientDC dc(this);
    Fonts* fonts = GetFonts();
    CFont* font = NULL;
    if (fonts)
        font = GetSystemMetrics(SM_CXSCREEN) > 800 ? fonts->GetFixedFont() : fonts->GetCourier18();
    CFont* old = font ? dc.SelectObject(font) : NULL;
    const BOOL negative = !text.IsEmpty() && text[0] == '-';
    XDC::From(&dc)->DrawTextOverImage(text, *layout->GetCamcorderRect4(),
                                      negative ? layout->GetCamcorderColor1() : layout->GetCamcorderColor2(),
                                      m_background, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old)
        dc.SelectObject(old);
}

void Camcorder::DrawTimecodeFlag() {
    Deck* deck = SourceDeck(FALSE);
    const int flag = deck && deck->IsUsingTimecode() ? 1 : 0;
    if (flag == m_bShownTimecodeFlag)
        return;
    m_bShownTimecodeFlag = flag;
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !GetSafeHwnd())
        return;
    const RECT* r = layout->GetCamcorderRect5();
    // Taking the flag away needs the background again, so the area is left to OnPaint, which also
    // resets the shown flag.
    if (!flag) {
        InvalidateRect(r, FALSE);
        return;
    }
    CClientDC dc(this);
    CBrush brush(layout->GetCamcorderColor2());
    dc.FillRect(r, &brush);
    Fonts* fonts = GetFonts();
    CFont* old = fonts ? dc.SelectObject(fonts->GetArial12()) : NULL;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(layout->GetCamcorderColor3());
    CRect text(*r);
    dc.DrawText(LoadResString(50767), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old)
        dc.SelectObject(old);
}

void Camcorder::OnPaint() {
    CPaintDC dc(this);
    if (!m_background.IsEmpty()) {
        CRect all(0, 0, m_background.Width(), m_background.Height());
        m_background.Draw(&dc, &all);
    }
    // The painted background holds no digits, so the counter is drawn again whatever it shows.
    m_lastCounterText = "-";
    // The painted background shows no flag: only a deck using timecode draws one.
    m_nShownDeckState = 0;
    m_bShownTimecodeFlag = 0;
    // The values reset above make this poll draw again what the background has just covered.
    Deck* deck = SourceDeck(FALSE);
    if (deck && deck->HasFacilityBit1())
        PollDeck();
    // AnimateReels draws just when the image changes, so the current one is put back here. A
    // negative index means none has been shown yet.
    if (m_nShownReelFrame >= 0 && !m_reels[m_nShownReelFrame].IsEmpty())
        if (ScreenLayout* layout = GetScreenLayout())
            m_reels[m_nShownReelFrame].Draw(&dc, layout->GetCamcorderRect2());
}

BOOL Camcorder::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return DialogToolTipText(header);
}
