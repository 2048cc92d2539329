/*
 * Runs the recording of a movie to tape through the states idle, rendering, making and paused.
 * OnMake lays out a copy of the movie's clip list, then either renders CD audio first or goes
 * straight to StartMaking, which hands the list to the tape maker. A 100 ms timer carries the run
 * on: it renders audio step by step, starts making when that is done, shows progress while the
 * worker is busy and calls StopMaking once the worker has ended. StopMaking then gives the windows
 * and buttons back, and keeps the paused state if the run can be resumed.
 */
#include "output/TapeConformer.h"

#include "audio/AudioMixer.h"
#include "capture/HardwareManager.h"
#include "media/Player.h"
#include "model/Movie.h"
#include "output/AudioPreRender.h"
#include "output/Deck.h"
#include "output/SmallCamcorder.h"
#include "output/SmallVcr.h"
#include "output/TapeMaker.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/XDC.h"
#include "shell/ZandorApp.h"

namespace {
// The first panel constructed holds this pointer until it is destroyed; a later one neither
// replaces nor clears it.
TapeConformer* g_pTapeConformer = NULL;
// A tick that comes while a tick is being handled returns at once.
bool g_inTimer = false;
const UINT kCompleted = 50700;

}  // namespace

TapeConformer* GetTapeConformer() { return g_pTapeConformer; }

TapeConformer::TapeConformer() {
    if (!g_pTapeConformer)
        g_pTapeConformer = this;
}

TapeConformer::~TapeConformer() {
    // The tape maker goes first because its worker sends deck commands through the record panel.
    // Left to the members' own order, which is the reverse of their declaration, the panels would
    // be destroyed before it.
    m_pTapeMaker.reset();
    m_pSourcePanel.reset();
    m_pRecordPanel.reset();
    if (g_pTapeConformer == this)
        g_pTapeConformer = NULL;
}

BOOL TapeConformer::Create(UINT templateId, CWnd* parent) {
    if (!Conformer::Create(templateId, parent))
        return FALSE;
    SetWindowText("TapeConformer");
    LoadBackground("MAKE_TAPE_BGD");
    m_pSourcePanel = std::make_unique<SmallCamcorder>(this);
    m_pRecordPanel = std::make_unique<SmallVcr>(this);
    // The source panel over the layout's make-tape rectangle, the record panel over its first one.
    if (ScreenLayout* layout = GetScreenLayout()) {
        const struct {
            CWnd* panel;
            const RECT* place;
        } places[] = {{m_pSourcePanel.get(), layout->GetTapeConformerMakeTapeRect()},
                      {m_pRecordPanel.get(), layout->GetTapeConformerRect1()}};
        for (const auto& p : places)
            if (p.panel->GetSafeHwnd())
                p.panel->SetWindowPos(NULL, p.place->left, p.place->top, p.place->right - p.place->left,
                                      p.place->bottom - p.place->top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    // Each deck panel shows the part of the panel's picture it lies over.
    if (m_pSourcePanel->GetSafeHwnd())
        m_pSourcePanel->PlaceOverParent(m_background);
    // This follows SetWindowPos because the panel copies the part of the picture at its present
    // place and size.
    if (m_pRecordPanel->GetSafeHwnd())
        m_pRecordPanel->PlaceOverParent(m_background);
    SetState(stateIdle);
    return TRUE;
}

void TapeConformer::Activate(bool show) {
    Conformer::Activate(show);
    if (!show && m_bCompletedShown) {
        // The completed run's line leaves the player with the panel (the file panel shown, the
        // make-movie window left), unless something else has taken the line since.
        m_bCompletedShown = FALSE;
        Player* player = GetPlayer();
        auto* status = player ? DYNAMIC_DOWNCAST(XStatic, player->GetDlgItem(Player::idStatusText)) : NULL;
        // The text is compared, not just the flag, so that a message put there by someone else is
        // left standing.
        if (status && status->IsWindowVisible() && status->m_text == LoadResString(kCompleted))
            player->SetStatusText(CString());
    }
    // The decks are polled only while this panel is shown.
    if (m_pSourcePanel && m_pSourcePanel->GetSafeHwnd())
        m_pSourcePanel->SetPollTimer(show);
    if (m_pRecordPanel && m_pRecordPanel->GetSafeHwnd())
        m_pRecordPanel->SetPollTimer(show);
}

// Without a record panel the command still reaches the deck, but nothing shows it.
void TapeConformer::RecordDeckCommand(int command) {
    if (m_pRecordPanel)
        m_pRecordPanel->SendCommand(command);
    else if (HardwareManager* hardware = GetHardwareManager())
        hardware->RecordCommand(command);
}

void TapeConformer::PrepareRecordCommand(int command) {
    if (m_pRecordPanel) {
        m_pRecordPanel->PrepareCommand(command);
    } else if (HardwareManager* hardware = GetHardwareManager()) {
        if (Deck* deck = hardware->GetRecordDeck(FALSE, TRUE))
            deck->PrepareCommand(command);
    }
}

void TapeConformer::EnableSourcePanel(BOOL enable) {
    if (m_pSourcePanel && m_pSourcePanel->GetSafeHwnd())
        m_pSourcePanel->EnableWindow(enable);
}

LRESULT TapeConformer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The progress tick is handled here and goes no further; other timers pass on to the base
    // class.
    if (message == WM_TIMER && wParam == kTimerId) {
        OnTimer(wParam);
        return 0;
    }
    return Conformer::WindowProc(message, wParam, lParam);
}

// Make both starts a run and resumes a paused one. The empty-movie check is for a fresh start
// only, and a press while rendering or making sets up the mixer input and then returns.
void TapeConformer::OnMake() {
    if (m_nState == stateIdle && RefuseEmptyMovie())
        return;
    AudioMixer mixer;
    mixer.SelectSettingsRecordLine();
    mixer.SwitchInput();
    // The line the camcorder's sound comes in on, as the settings name it.
    mixer.SetInputPlaybackVolume(50, FALSE);
    if (m_nState == stateMaking || m_nState == stateRendering)
        return;
    // Must be read before SetState overwrites the paused state, as StartMaking needs it to choose
    // the starting point.
    const BOOL resume = m_nState == statePaused;
    if (resume)
        SetState(stateMaking);

    CWaitCursor wait;
    Movie* movie = Movie::GetCurrent();
    ClipList* movieList = movie ? movie->GetClipList() : NULL;
    RefPtr<ClipList> combined(new ClipList);
    // Trimming and preparing are done on this list, not on the movie's own. With no current movie
    // it stays empty.
    if (movieList)
        combined->CopyFrom(*movieList, FALSE, FALSE);
    LogMessage("TapeConformer: combined\n");
    combined->Dump();
    combined->FixTimes(NULL, 1, 0, 1);
    LogMessage("TapeMaker: auto trim\n");
    combined->Dump();
    Prepare(combined, 0, combined->GetLength(), true, false);
    EnableMovieWindows(FALSE);
    if (Player* player = GetPlayer())
        player->ShowStillView(TRUE);

    Settings* settings = GetSettings();
    // Without settings the audio is still rendered if there is any to render, in the format
    // m_format already has.
    if ((!settings || settings->GetRenderCdAudio()) && m_nTotalToRender) {
        if (settings) {
            m_format.m_nAudioRate = settings->GetCdAudioRate();
            m_format.m_nAudioBits = settings->GetCdAudioBits();
            m_format.m_nAudioChannels = settings->GetCdAudioChannels();
        }
        // Nothing is rendered here: the timer's ticks do it and then call StartMaking.
        SetState(stateRendering);
    } else {
        StartMaking(resume);
    }
    if (m_stop.GetSafeHwnd())
        m_stop.EnableWindow(TRUE);
    FocusStop();
    if (GetSafeHwnd())
        m_timer = SetTimer(kTimerId, 100, NULL);
}

void TapeConformer::StartMaking(BOOL resume) {
    SetState(stateMaking);
    // The tape maker is kept from run to run, because a paused run's resume position is held in
    // it.
    if (!m_pTapeMaker) {
        HardwareManager* hardware = GetHardwareManager();
        m_pTapeMaker = std::make_unique<TapeMaker>(this, hardware ? hardware->GetKestor(TRUE) : NULL);
    }
    Settings* settings = GetSettings();
    Timecode start = 0;
    Player* player = GetPlayer();
    if (resume) {
        // The paused run's own point, in the made list: the player shows it in the movie, whose
        // scenes keep the frames the auto-trim takes off at each cut, and a player without the
        // captured files holds no position.
        start = m_pTapeMaker->GetResumePosition();
    } else if (player && settings && settings->GetStartFromCurrentPos()) {
        start = player->GetPosition();
    }
    Movie* movie = Movie::GetCurrent();
    // Gets both the movie's own list and the prepared one. The start is the resume point, else the
    // player's position if the settings ask for it, else 0.
    m_pTapeMaker->DoMakeTape(movie ? movie->GetClipList() : NULL, m_clipList, start,
                             movie ? movie->GetLength() : Timecode(0), resume);
    if (m_pause.GetSafeHwnd())
        m_pause.EnableWindow(TRUE);
}

void TapeConformer::OnTimer(UINT_PTR id) {
    if (id != kTimerId || g_inTimer)
        return;
    g_inTimer = true;
    if (m_nState == stateRendering) {
        // The state is tested again because a run stopped while audio was rendering must not go on
        // to the tape.
        if (!RenderNextAudio() && m_nState == stateRendering)
            StartMaking(FALSE);
    } else if ((m_nState == stateMaking || m_nState == statePaused) && m_pTapeMaker) {
        // A pause sets the paused state at once, while the worker goes on to put the record deck
        // in pause: the run is finished here when the worker has ended, as it is when making, and
        // keeps its paused state for the next Make to resume.
        if (m_pTapeMaker->IsBusy())
            UpdateProgress();
        else
            StopMaking();
    }
    // Every path past the flag's setting has to reach this line; a return in between would leave
    // all later ticks ignored.
    g_inTimer = false;
}

void TapeConformer::UpdateProgress() {
    if (!m_pTapeMaker || !m_pTapeMaker->IsRecording())
        return;
    if (!m_pTapeMaker->HasPrimary())
        return;
    const Timecode position = m_pTapeMaker->GetLastPosition();
    Player* player = GetPlayer();
    if (!player)
        return;
    // Rendered audio frames count as work already done: with 300 rendered and the tape at 120,
    // progress is 420. The movie's bar only moves forward, so a later 400 is dropped, while the
    // clip's bar follows the position alone and may go back.
    const int progress = position.GetValue() + m_nFramesRendered;
    if (progress > m_nProgress) {
        m_nProgress = progress;
        player->SetMovieProgress(progress);
    }
    player->SetClipProgressRange(m_pTapeMaker->GetSegmentStart().GetValue(), m_pTapeMaker->GetSegmentEnd().GetValue());
    player->SetClipProgress(position.GetValue());
}

void TapeConformer::OnPause() {
    LogMessage("TapeConformer::OnPause\n");
    if (!m_pTapeMaker)
        return;
    m_pTapeMaker->Pause();
    SetState(statePaused);
}

void TapeConformer::OnCancel() {
    if (m_pTapeMaker)
        m_pTapeMaker->Cancel();
    // While making, the cancel is only a request: the worker is still running, and the timer calls
    // StopMaking when it has ended. In the rendering and paused states the cleanup is done at
    // once.
    if (m_nState == stateMaking)
        return;
    StopMaking();
}

void TapeConformer::StopMaking() {
    if (m_nState == stateIdle)
        return;
    CWaitCursor wait;
    // All three buttons are off during the cleanup, so no press can start or pause a run while the
    // worker is being waited for.
    for (CButton* button : {&m_make, &m_pause, &m_stop})
        if (button->GetSafeHwnd())
            button->EnableWindow(FALSE);
    StopAudioRender();
    // The tape maker decides whether this is a pause or an end. A paused run gets the same
    // cleanup, but Make will then resume it.
    const BOOL paused = m_pTapeMaker && m_pTapeMaker->GetResume();
    if (!paused)
        SetState(stateIdle);
    else
        SetState(statePaused);
    if (m_timer && GetSafeHwnd())
        KillTimer(kTimerId);
    m_timer = 0;
    // UpdateProgress ignores anything not above this value, so a leftover would hold the next
    // run's bar still.
    m_nProgress = 0;
    EndProgress();
    const BOOL completed = m_pTapeMaker && m_pTapeMaker->IsCompleted();
    if (m_pTapeMaker) {
        // The worker has to be finished before the player is released, as it may still be using
        // it.
        m_pTapeMaker->WaitForWorker();
        m_pTapeMaker->ReleasePlayer();
    }
    EnableMovieWindows(TRUE);
    Player* player = GetPlayer();
    if (player)
        player->ShowStillView(FALSE);
    if (m_make.GetSafeHwnd())
        m_make.EnableWindow(TRUE);
    FocusMake();
    if (player)
        player->SetStatusText(completed ? LoadResString(kCompleted) : CString());
    // Set only if the text really went to a player; Activate relies on this to know that there is
    // a line to take away.
    m_bCompletedShown = player && completed;
    SetTitleBarText(CString());
}
