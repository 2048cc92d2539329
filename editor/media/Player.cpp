/*
 * Runs the playback panel: it draws the panel and its controls, turns clicks, counter entries and
 * slider moves into commands or seeks, and drives the graph window that plays the clips. A change
 * in the playee's clip list just sets m_bDirty; Reload later copies that list into play lists for
 * the graph, before a seek, a play or at a stop. Times come in two scales: the playee's position
 * is in the full list, while the graph, slider and counter count along what is played.
 * GetSelectedPosition and GetUnselectedPosition convert between them. Work on the playee, the
 * lists and the graph is done under the lock from GetSyncObject.
 */
#include "media/Player.h"

#include <map>

#include <initializer_list>
#include <climits>
#include <cstdint>

#include "capture/Scene.h"
#include "capture/SourceTape.h"
#include "content/MediaFile.h"
#include "media/Playee.h"
#include "media/PlayerCommands.h"
#include "media/PlayerWnd.h"
#include "model/ClipIterator.h"
#include "model/Movie.h"
#include "model/MovieFormat.h"
#include "shell/Fonts.h"
#include "shell/MessageLog.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

namespace {
// Each rebuild of the play lists takes the next number for its playee.
int g_nGeneration = 0;
}  // namespace

Player::Player(CWnd*) {}

// Detach may have run already from Close or OnDestroy; it nulls what it deletes, so running it
// again frees nothing twice. The own list outlives Detach, because PlayMediaFile can use it again
// after Close, and is let go here.
Player::~Player() {
    Detach();
    m_ownList = nullptr;
}

// One handler serves the range from idToStart to idFastReverse, so the ids of the four transport
// buttons must stay inside that range. Messages 3029 and 3028 arrive here as the position tick and
// the end of play.
BEGIN_MESSAGE_MAP(Player, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_COMMAND_RANGE(Player::idToStart, Player::idFastReverse, Player::OnTransport)
    ON_COMMAND(32790, Player::OnPlayCommand)
    ON_COMMAND(32807, Player::OnIgnoredCommand)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, Player::OnToolTipText)
    ON_MESSAGE(WM_TIME_CHANGED, Player::OnCounterTime)
    ON_MESSAGE(WM_TIME_EDIT_DONE, Player::OnCounterReapply)
    ON_MESSAGE(WM_TIME_EDIT_FOCUS, Player::OnCounterEditStart)
    ON_MESSAGE(3029, Player::OnPositionTick)
    ON_MESSAGE(WM_STEP_BUTTON, Player::OnStepButton)
    ON_MESSAGE(WM_RANGE_POSITION, Player::OnSliderPosition)
    ON_MESSAGE(3028, Player::OnPlayEnded)
END_MESSAGE_MAP()

void Player::MakeGraphWindow() {
    ScreenLayout* layout = GetScreenLayout();
    // The graph window lies over the video area, topmost, hidden until a graph shows a picture.
    CRect video = layout ? CRect(*layout->GetVideoPreviewRect()) : CRect(0, 0, 320, 240);
    // The panel owns this window and deletes it in Detach. Until then m_pPlayerWnd may still be
    // NULL, which is why its users test it.
    m_pPlayerWnd = new PlayerWnd(WS_CHILD | WS_CLIPSIBLINGS, WS_EX_TOPMOST, video, this);
    // Lists made before the graph window existed have not reached a graph yet.
    m_bDirty = TRUE;
}

// Clipping the children keeps the panel's background from being painted over the controls and the
// picture.
BOOL Player::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

// Builds the graph window first and then the controls. A control that cannot be created does not
// fail the panel: the other methods test each one's window before they use it.
int Player::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetWindowText("Player");
    m_background.LoadResource("PLAYER_BGD");
    m_counterBackground.LoadResource("PLAYER_COUNTER_BGD");
    m_separator.LoadResource("PLAYER_SEPARATOR");
    ScreenLayout* layout = GetScreenLayout();
    MakeGraphWindow();
    // Without a layout there are no places for the controls, but the graph window exists by now
    // and the panel can still play.
    if (!layout)
        return 0;
    PrepareCapturedTimeBackground();
    const RECT* counter = layout->GetPlayerTimecodeRect();
    const RECT* field = layout->GetPlayerTimecodeFieldRect();
    // The digits' place is given in panel coordinates; the counter wants it in its own.
    CRect edit(*field);
    // With the counter at 100, 50 in the panel and the digits at 110, 55, the digits land at 10, 5
    // inside the counter.
    edit.OffsetRect(-counter->left, -counter->top);
    if (m_counter.Create(idCounter, this, *counter, FALSE, TRUE, 0, &m_counterBackground, CPoint(0, 0), edit,
                         layout->GetPlayerColor2(), layout->GetPlayerColor3(), layout->GetPlayerColor4(),
                         layout->GetPlayerColor5())) {
        m_counter.SetMinimumFrames(0);
        // The step buttons sit beside the counter, so they live in the panel; their steps go on
        // to the counter (OnStepButton).
        m_counter.CreateStepButton(TRUE, *layout->GetPlayerTimecodePlusRect(), "PLAYER_PLUS_");
        m_counter.CreateStepButton(FALSE, *layout->GetPlayerTimecodeMinusRect(), "PLAYER_MINUS_");
        for (BOOL up : {TRUE, FALSE}) {
            StepButton& step = m_counter.GetStepButton(up);
            if (step.GetSafeHwnd())
                step.SetParent(this);
        }
    }
    const struct {
        DibButton* button;
        UINT id;
        const char* images;
        const RECT* place;
    } buttons[] = {
        {&m_toStart, idToStart, "PLAYER_TO_START_", layout->GetPlayerControl1292Rect()},
        {&m_fastReverse, idFastReverse, "PLAYER_FAST_REVERSE_", layout->GetPlayerControl1821Rect()},
        {&m_play, idPlay, "PLAYER_PLAY_", layout->GetPlayerControl1293Rect()},
        {&m_fastForward, idFastForward, "PLAYER_FAST_FORWARD_", layout->GetPlayerControl1295Rect()},
    };
    for (const auto& b : buttons) {
        // The layout gives just the top left corner here; the window starts one pixel wide and
        // high. It is created hidden, and ShowControls shows it with bit 4 of the mask.
        CRect place(b.place->left, b.place->top, b.place->left + 1, b.place->top + 1);
        if (b.button->Create(b.images, WS_CHILD | BS_OWNERDRAW, place, this, b.id))
            b.button->Initialize(DibButton::styleCheck, DibButton::kindNamed);
    }
    if (m_slider.Create(NULL, "", WS_CHILD, *layout->GetPlayerControl1291Rect(), this, idSlider))
        m_slider.Initialize("PLAYER_SLIDER_BGD", "PLAYER_SLIDER_THUMB", FALSE, FALSE, TRUE);
    const struct {
        DibProgress* bar;
        const RECT* place;
        const char* background;
        const char* fill;
    } bars[] = {
        {&m_clipProgress, layout->GetPlayerClipProgressRect(), "PLAYER_PROGRESS_CLIP_BGD", "PLAYER_PROGRESS_CLIP_FGD"},
        {&m_movieProgress, layout->GetPlayerMovieProgressRect(), "PLAYER_PROGRESS_MOVIE_BGD",
         "PLAYER_PROGRESS_MOVIE_FGD"},
    };
    for (const auto& b : bars) {
        if (b.bar->Create(WS_CHILD | WS_VISIBLE, *b.place, this, 0))
            b.bar->Initialize(b.background, b.fill, 0, 0, layout->GetPlayerProgressSmoothing());
        // The bars are created visible and hidden again once they are set up; they appear with bit
        // 8 of the mask in ShowControls.
        if (b.bar->GetSafeHwnd())
            b.bar->ShowWindow(SW_HIDE);
    }
    if (m_statusText.Create("", WS_CHILD, *layout->GetPlayerStatusTextRect(), this, idStatusText)) {
        if (Fonts* fonts = GetFonts())
            m_statusText.m_pFont = fonts->GetArial16();
        m_statusText.m_textColor = layout->GetPlayerColor4();
        m_statusText.m_backColor = layout->GetCamcorderColor2();
        m_statusText.SetTextOffset(0, 2);
        m_statusText.m_textFlags = DT_CENTER | DT_VCENTER;
    }
    // Tool tips ask OnToolHitTest for the control under the mouse and OnToolTipText for its words.
    EnableToolTips(TRUE);
    UpdateControls();
    return 0;
}

void Player::SetStatusText(CString text) {
    if (!m_statusText.GetSafeHwnd())
        return;
    // An empty text hides the line. The area it covered is then repainted at once, and nothing is
    // repainted if the line was hidden already.
    if (text.IsEmpty()) {
        if (m_statusText.IsWindowVisible()) {
            m_statusText.ShowWindow(SW_HIDE);
            // The class name is needed: Player has an Invalidate of its own, which marks the play
            // lists dirty and paints nothing.
            CWnd::Invalidate();
            UpdateWindow();
        }
        return;
    }
    // Raised above its sibling windows, since the graph window or the still view may cover the
    // place where the text stands.
    m_statusText.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_statusText.SetWindowText(text);
    m_statusText.ShowWindow(SW_SHOW);
    m_statusText.UpdateWindow();
}

void Player::SetStatusTextId(UINT id) { SetStatusText(LoadResString(id)); }

// The progress setters may be called before the bars exist or after their creation failed; the
// call then has no effect.
void Player::SetClipProgressRange(int minimum, int maximum) {
    if (m_clipProgress.GetSafeHwnd())
        m_clipProgress.SetRange(minimum, maximum);
}

void Player::SetClipProgress(int position) {
    if (m_clipProgress.GetSafeHwnd())
        m_clipProgress.SetPos(position);
}

void Player::SetMovieProgressRange(int minimum, int maximum) {
    if (m_movieProgress.GetSafeHwnd())
        m_movieProgress.SetRange(minimum, maximum);
}

void Player::SetMovieProgress(int position) {
    if (m_movieProgress.GetSafeHwnd())
        m_movieProgress.SetPos(position);
}

void Player::OnPaint() {
    CPaintDC dc(this);
    m_background.Draw(&dc);
    ScreenLayout* layout = GetScreenLayout();
    // The separator belongs to the transport controls and follows their bit. It takes its corner
    // from the layout and its size from the bitmap.
    if ((m_nControlsMask & 4) && layout && !m_separator.IsEmpty()) {
        const RECT* area = layout->GetPlayerRect1();
        CRect place(area->left, area->top, area->left + m_separator.Width(),
                    area->top + m_separator.Height());
        m_separator.Draw(&dc, &place);
    }
    if (m_nControlsMask & 16)
        DrawCapturedTime(&dc);
}

// The mask has one bit for each group: 1 the counter, 2 its step buttons, 4 the slider and
// transport buttons with the separator, 8 the progress bars, 16 the captured time.
void Player::ShowControls(int mask) {
    if (mask == m_nControlsMask)
        return;
    // Only groups whose bit differs are touched. Going from 5 to 12 gives 9: the counter is
    // hidden, the progress bars are shown, and the transport controls, set in both, do not
    // flicker.
    int changed = mask ^ m_nControlsMask;
    m_nControlsMask = mask;
    if (!GetSafeHwnd())
        return;
    if ((changed & 1) && m_counter.GetSafeHwnd())
        m_counter.ShowWindow(mask & 1 ? SW_SHOW : SW_HIDE);
    if ((changed & 2) && m_counter.GetSafeHwnd())
        m_counter.ShowStepButtons(mask & 2 ? SW_SHOW : SW_HIDE);
    if (changed & 4) {
        // The separator is no window but part of what OnPaint draws, so showing or hiding it means
        // repainting its area. The captured time below works the same way.
        if (ScreenLayout* layout = GetScreenLayout())
            InvalidateRect(layout->GetPlayerRect1());
        for (CWnd* control : std::initializer_list<CWnd*>{&m_slider, &m_toStart, &m_fastReverse, &m_play, &m_fastForward})
            if (control->GetSafeHwnd())
                control->ShowWindow(mask & 4 ? SW_SHOW : SW_HIDE);
    }
    if (changed & 8)
        for (DibProgress* bar : {&m_clipProgress, &m_movieProgress})
            if (bar->GetSafeHwnd())
                bar->ShowWindow(mask & 8 ? SW_SHOW : SW_HIDE);
    if (changed & 16)
        if (ScreenLayout* layout = GetScreenLayout())
            InvalidateRect(layout->GetPlayerRect2());
    UpdateWindow();
}

// Takes a time in the full list and stores it in the playee before showing it. The slider gets the
// matching time in the selection, the counter that time plus the playee's offset. If 130 lies 30
// frames into the selection and the offset is 10, the slider stands at 30 and the counter reads
// 40.
void Player::ShowPosition(Timecode position) {
    if (m_pPlayee)
        m_pPlayee->m_position = position;
    Timecode selected = GetSelectedPosition(position);
    Timecode offset = m_pPlayee ? m_pPlayee->m_counterOffset : Timecode(0);
    if (m_counter.GetSafeHwnd())
        m_counter.SetMaximum(GetDuration() + offset);
    SetCounter(selected + offset);
    if (m_slider.GetSafeHwnd())
        m_slider.SetPos(selected.GetSamples());
    // The button stays checked while the position is the start of what is played, which in a
    // selection need not be the start of the full list.
    if (m_toStart.GetSafeHwnd())
        m_toStart.SetCheck(selected == 0);
    // The playee's owner hears of the new position by a direct send, so its handler has finished
    // before this returns. The own playee is made for this panel itself, and there is no other
    // view to tell.
    if (m_pPlayee && m_pPlayee != m_pOwnPlayee && m_pPlayee->GetOwner() && m_pPlayee->GetOwner()->GetSafeHwnd())
        m_pPlayee->GetOwner()->SendMessage(3029, 0, 0);
}

void Player::SetCounter(Timecode time) {
    if (!m_counter.GetSafeHwnd())
        return;
    m_counter.SetTime(time);
    m_counter.Invalidate();
    m_counter.UpdateWindow();
}

void Player::UpdateControls() {
    if (!GetSafeHwnd())
        return;
    // The transport buttons and the slider need a playee with a list that is not empty, and
    // playback that is not suspended. The counter below asks for a playee alone.
    BOOL canPlay = m_pPlayee != NULL && !m_bSuspended && m_pPlayee->GetClipList() &&
                   m_pPlayee->GetClipList()->GetLength() > 0;
    for (DibButton* button : {&m_toStart, &m_fastReverse, &m_play, &m_fastForward})
        if (button->GetSafeHwnd())
            button->EnableWindow(canPlay);
    // The checks are set from the play state, not from the click, so they also come right when
    // play starts or ends without the panel. A preview counts as playing.
    if (m_play.GetSafeHwnd())
        m_play.SetCheck(m_nPlayState == statePlaying || m_nPlayState == statePreviewing);
    if (m_fastForward.GetSafeHwnd())
        m_fastForward.SetCheck(m_nPlayState == stateFastForward);
    if (m_fastReverse.GetSafeHwnd())
        m_fastReverse.SetCheck(m_nPlayState == stateFastReverse);
    if (m_slider.GetSafeHwnd())
        m_slider.EnableWindow(canPlay);
    if (m_counter.GetSafeHwnd())
        m_counter.EnableWindow(m_pPlayee != NULL);
}

void Player::SetPlayState(int state) {
    m_nPlayState = state;
    UpdateControls();
}

// ---- transport from the panel -------------------------------------------------------------------

void Player::Seek(Timecode position) {
    if (m_pPlayee && m_pPlayee == m_pOwnPlayee)
        SetPosition(position);
    else
        SeekCommand(position, SeekCommand::kindPlaying).Execute(TRUE);
}

void Player::OnPlayCommand() { OnTransport(idPlay); }

// Each play button is a toggle: pressed in its own state it stops, otherwise it starts its kind of
// play. The controls and the position are then shown from the state that resulted.
void Player::OnTransport(UINT id) {
    const BOOL playing = m_nPlayState == statePlaying || m_nPlayState == statePreviewing;
    switch (id) {
    case idToStart:
        if (playing)
            StopCommand().Execute(TRUE);
        // Zero is a time in the selection here. If the first selected piece comes from frame 100
        // of the full list, the seek goes to 100.
        Seek(GetUnselectedPosition(0));
        if (m_toStart.GetSafeHwnd())
            m_toStart.SetCheck(TRUE);
        break;
    case idPlay:
        if (playing)
            StopCommand().Execute(TRUE);
        else
            PlayCommand().Execute(TRUE);
        break;
    case idFastForward:
        // With a duration of 50 frames the last position is 49, so a graph standing at 49 is not
        // started forward.
        if (m_nPlayState == stateFastForward) {
            StopCommand().Execute(TRUE);
        } else if (m_pPlayerWnd && m_pPlayerWnd->IsBuilt() &&
                   m_pPlayerWnd->GetCachedPosition() >= m_pPlayerWnd->GetCachedDuration() - 1) {
            // The graph holds positions at its last frame: there is nothing ahead to play.
            return;
        } else {
            FastPlayCommand().Execute(TRUE);
        }
        break;
    case idFastReverse:
        // The mirror of the forward case: a graph that already stands at 0 has nothing behind it
        // to play.
        if (m_nPlayState == stateFastReverse)
            StopCommand().Execute(TRUE);
        else if (m_pPlayerWnd && m_pPlayerWnd->IsBuilt() && m_pPlayerWnd->GetCachedPosition() == 0)
            return;
        else
            FastReverseCommand().Execute(TRUE);
        break;
    default:
        return;
    }
    UpdateControls();
    ShowPosition(GetPosition());
}

LRESULT Player::OnCounterTime(WPARAM, LPARAM time) {
    // A time typed into the counter or stepped there: a seek of the play list, less the counter's offset.
    Timecode offset = m_pPlayee ? m_pPlayee->m_counterOffset : Timecode(0);
    // With an offset of 10, an entry of 40 means frame 30 of what is played. An entry of 5 would
    // give -5 and is taken as 0.
    int frames = static_cast<int>(time) - static_cast<int>(offset);
    Seek(GetUnselectedPosition(Timecode(frames > 0 ? frames : 0)));
    UpdateControls();
    ShowPosition(GetPosition());
    return 0;
}

// Seeks to where the playee already stands and shows that time, so that whatever digits were left
// in the counter are replaced by the true position.
LRESULT Player::OnCounterReapply(WPARAM, LPARAM) {
    Seek(GetPosition());
    ShowPosition(GetPosition());
    return 0;
}

// Play ends before the digits are edited, because each tick would write its own time over them
// through ShowPosition.
LRESULT Player::OnCounterEditStart(WPARAM, LPARAM) {
    ExecuteStop();
    return 0;
}

LRESULT Player::OnSliderPosition(WPARAM id, LPARAM samples) {
    if (id != idSlider)
        return 0;
    // The slider counts in samples of what is played, as UpdateLastPosition sets its range, so the
    // value is turned into a timecode and then into a time of the full list. A negative value
    // counts as 0.
    Timecode target = 0;
    target.SetSamples(samples > 0 ? static_cast<int>(samples) : 0);
    Seek(GetUnselectedPosition(target));
    UpdateControls();
    ShowPosition(GetPosition());
    return 1;
}

LRESULT Player::OnStepButton(WPARAM id, LPARAM lParam) {
    return m_counter.GetSafeHwnd() ? m_counter.SendMessage(WM_STEP_BUTTON, id, lParam) : 0;
}

// A tick is also dropped while the lists are dirty: showing it can reach Reload through
// GetSelectedPosition, which would rebuild the lists in the middle of the tick.
LRESULT Player::OnPositionTick(WPARAM, LPARAM) {
    // The owner's views follow the tick synchronously; when their drawing lets another tick in,
    // that one is dropped rather than shown inside the first.
    if (m_bShowingTick || m_bDirty)
        return 1;
    m_bShowingTick = TRUE;
    ShowPosition(GetPosition());
    // A shown tick takes down any status text, such as the one ShowStillView puts up.
    SetStatusText(CString());
    m_bShowingTick = FALSE;
    return 1;
}

LRESULT Player::OnPlayEnded(WPARAM, LPARAM) {
    if (m_nPlayState == statePreviewing) {
        if (m_pPlayerWnd) {
            // A preview runs in a loop until it is stopped. This zero is the graph's own time, so
            // the loop starts at the head of the play list even when that is a selection, and the
            // play state does not change.
            m_pPlayerWnd->SetPosition(0);
            m_pPlayerWnd->Play();
        }
    } else if (m_nPlayState != stateStopped) {
        // A stop the user made before the end arrived has been recorded already.
        StopCommand().Execute(TRUE);
    }
    UpdateControls();
    return 1;
}

int Player::OnToolHitTest(CPoint point, TOOLINFO* info) const { return ChildToolHitTest(m_hWnd, point, info); }

BOOL Player::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    TOOLTIPTEXTA* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    Settings* settings = GetSettings();
    if ((settings && !settings->GetToolTips()) || !(tip->uFlags & TTF_IDISHWND))
        return FALSE;
    // The control's id is also the id of its tip in the string resources. A control without such a
    // string gets no tip.
    UINT id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    CString text = id ? LoadResString(id) : CString();
    if (text.IsEmpty())
        return FALSE;
    // The request's own buffer holds 80 characters; a longer tip is cut to fit.
    lstrcpyn(tip->szText, text, 80);
    return TRUE;
}

// ---- still view ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(StillView, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void StillView::OnPaint() {
    CPaintDC dc(this);
    m_picture.Draw(&dc);
}

// Makes the still view on first use, hidden, with a 24-bit picture the size of the video area.
// Returns NULL when the panel has no window or the view cannot be made.
StillView* Player::GetStillView() {
    if (!GetSafeHwnd())
        return NULL;
    if (!m_still.GetSafeHwnd()) {
        ScreenLayout* layout = GetScreenLayout();
        CRect rect = layout ? CRect(*layout->GetVideoPreviewRect()) : CRect(0, 0, 320, 240);
        if (!m_still.Create("PlayerStatic", WS_CHILD | SS_NOTIFY, rect, this))
            return NULL;
        m_still.m_picture.CreateDIBSection(rect.Width(), rect.Height(), 24);
    }
    return &m_still;
}

void Player::ShowStillView(BOOL on) {
    StillView* still = GetStillView();
    if (!still)
        return;
    ScreenLayout* layout = GetScreenLayout();
    CRect video = layout ? CRect(*layout->GetVideoPreviewRect()) : CRect(0, 0, 320, 240);
    if (on) {
        // The view ends where the status text begins, so that the text stays readable. With the
        // video from 0 to 240 and the text at 220 it is 220 high; a text placed at or above the
        // top of the video leaves the full height.
        int bottom = layout ? layout->GetPlayerStatusTextRect()->top : video.bottom;
        CRect place(video.left, video.top, video.right, bottom > video.top ? bottom : video.bottom);
        // Moved without repainting and hidden while its picture is made anew, so the half-made
        // state is not seen.
        still->MoveWindow(&place, FALSE);
        still->ShowWindow(SW_HIDE);
        // The panel's background under the view, so that nothing of an older picture shows.
        still->m_picture.CreateDIBSection(place.Width(), place.Height(), 24);
        if (!m_background.IsEmpty()) {
            // FromHandle gives a temporary wrapper that does not own the device context, so the
            // handle is deleted by hand below, after the bitmap has been selected out of it.
            CDC* dc = CDC::FromHandle(::CreateCompatibleDC(NULL));
            HGDIOBJ old = ::SelectObject(dc->GetSafeHdc(), still->m_picture.GetBitmap());
            // The background is shifted by the view's own corner. For a view at 20, 30 it is drawn
            // from -20, -30, and the part that lies behind the view lands at its origin.
            CRect whole(-place.left, -place.top, -place.left + m_background.Width(),
                        -place.top + m_background.Height());
            m_background.Draw(dc, &whole);
            ::SelectObject(dc->GetSafeHdc(), old);
            ::DeleteDC(dc->GetSafeHdc());
        }
        still->ShowWindow(SW_SHOW);
        SetStatusTextId(50839);
        // The graph window lies over the same area and would cover the still view.
        if (m_pPlayerWnd)
            m_pPlayerWnd->HideVideoWindow();
    } else {
        if (m_pPlayerWnd)
            m_pPlayerWnd->ShowVideoWindow();
        still->MoveWindow(&video, FALSE);
        still->ShowWindow(SW_HIDE);
        // The picture takes the whole video area again: the credits and the frame grabber draw into
        // it, and a picture still cut at the status line left a strip of an old frame under theirs.
        still->m_picture.CreateDIBSection(video.Width(), video.Height(), 24);
    }
}

// The position only picks the clip, from the current movie's list and not the playee's. The
// picture is the one at the clip's picon offset, so it is the same for every position within one
// clip. Where no clip is found the old picture stays.
void Player::ShowClipFrame(Timecode position) {
    StillView* still = GetStillView();
    if (!still)
        return;
    ClipList* clips = Movie::GetCurrentClipList();
    Clip* clip = clips ? clips->FindClipAt(position, 0, 7, 0) : NULL;
    if (clip && clip->GetAsset() && still->m_picture.GetBits()) {
        clip->GetAsset()->CreatePicon(still->m_picture, clip, clip->GetPiconOffset());
        still->Invalidate();
        still->UpdateWindow();
    }
    // Drawing the still view can cover the status text, so the text is raised and drawn again
    // after it.
    if (m_statusText.GetSafeHwnd()) {
        m_statusText.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_statusText.Invalidate();
        m_statusText.UpdateWindow();
    }
}

// ---- captured time ------------------------------------------------------------------------------

void Player::PrepareCapturedTimeBackground() {
    // If this stops early the surface has no bits, and DrawCapturedTime then draws nothing.
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !m_capturedTimeBackground.LoadResource("PLAYER_CAPTURED_TIME_BGD"))
        return;
    // A bitmap stored top down can report a negative height, so -24 is made 24 for the surface.
    int width = m_capturedTimeBackground.Width(), height = m_capturedTimeBackground.Height();
    // True colour like the background: an 8-bit surface would need the program palette realised in
    // it, and the figures came out black without one.
    m_capturedTimeSurface.CreateDIBSection(width, height < 0 ? -height : height, 24);
    // The label is drawn into the background once.
    HDC dc = ::CreateCompatibleDC(NULL);
    HGDIOBJ oldBitmap = ::SelectObject(dc, m_capturedTimeBackground.GetBitmap());
    Fonts* fonts = GetFonts();
    // A missing font leaves the context's default one in place, and the NULL kept here tells the
    // code below that there is nothing to put back.
    HGDIOBJ oldFont = fonts && fonts->GetArial15() ? ::SelectObject(dc, fonts->GetArial15()->GetSafeHandle()) : NULL;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, layout->GetDiskometerColor1());
    CString label = LoadResString(50686);
    const RECT* at = layout->GetPlayerCapturedTimeLabelRect();
    ::TextOutA(dc, at->left, at->top, label, label.GetLength());
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
}

// The picture is put together in memory and copied to the screen in one step, so the figures do
// not flicker when the time changes often.
void Player::DrawCapturedTime(CDC* dc) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout || !m_capturedTimeSurface.GetBits() || m_capturedTimeBackground.IsEmpty())
        return;
    // A fresh copy of the background with the time written over it.
    HDC memory = ::CreateCompatibleDC(NULL);
    HGDIOBJ oldBitmap = ::SelectObject(memory, m_capturedTimeSurface.GetBitmap());
    CDC* surface = CDC::FromHandle(memory);
    // The height comes from the surface, which was made with a positive one, because the
    // background's own may be negative.
    CRect whole(0, 0, m_capturedTimeBackground.Width(), m_capturedTimeSurface.Height());
    m_capturedTimeBackground.Draw(surface, &whole);
    Fonts* fonts = GetFonts();
    HGDIOBJ oldFont =
        fonts && fonts->GetLargeFixedFont() ? ::SelectObject(memory, fonts->GetLargeFixedFont()->GetSafeHandle()) : NULL;
    ::SetBkMode(memory, OPAQUE);
    ::SetTextColor(memory, layout->GetPlayerColor4());
    ::SetBkColor(memory, layout->GetPlayerColor5());
    CString text = m_capturedTime.FormatShort();
    const RECT* at = layout->GetPlayerRect3();
    ::TextOutA(memory, at->left, at->top, text, text.GetLength());
    if (oldFont)
        ::SelectObject(memory, oldFont);
    ::SelectObject(memory, oldBitmap);
    ::DeleteDC(memory);
    const RECT* area = layout->GetPlayerRect2();
    CRect place(area->left, area->top, area->left + m_capturedTimeSurface.Width(),
                area->top + m_capturedTimeSurface.Height());
    m_capturedTimeSurface.Draw(dc, &place);
}

// Draws straight to the panel instead of asking for a repaint, so a new time shows at once. While
// the captured time is hidden the value is just kept, and OnPaint draws it when bit 16 is set.
void Player::SetCapturedTime(Timecode time) {
    if (time == m_capturedTime)
        return;
    m_capturedTime = time;
    if (!GetSafeHwnd() || !(m_nControlsMask & 16))
        return;
    CClientDC dc(this);
    DrawCapturedTime(&dc);
}

// ---- the engine ---------------------------------------------------------------------------------

CSyncObject* Player::GetSyncObject() {
    // Without a graph window a lock of the panel's own stands in, so callers need no special case.
    // The same thread takes the lock again while it holds it, as when SetPlayee calls SetPosition
    // and that calls Reload, so both locks must allow this.
    return m_pPlayerWnd ? m_pPlayerWnd->GetGraphLock() : &m_detachedLock;
}

void Player::Update(Notifier*) { Invalidate(); }

// The list is going away by itself: forgetting it here keeps later code from unsubscribing from an
// object that is gone.
void Player::NotifierDeleted(Notifier* notifier) {
    if (notifier == m_pNotifier)
        m_pNotifier = NULL;
}

// Marks the play lists as out of date and leaves the rebuilding to Reload, so many changes in a
// row cost one rebuild. It also ends a suspension, which makes the transport buttons usable again.
void Player::Invalidate() {
    m_bDirty = TRUE;
    m_bSuspended = FALSE;
    UpdateControls();
}

// Moves the subscription over when the playee has been given another clip list. Without it the
// panel would go on hearing of changes in the former list.
void Player::FollowClipList() {
    if (!m_pPlayee)
        return;
    CSingleLock lock(GetSyncObject(), TRUE);
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    m_pNotifier = m_pPlayee->GetClipList();
    if (m_pNotifier)
        m_pNotifier->Subscribe(this);
    m_bDirty = TRUE;
}

// Stops before the flag is set. From then on SetPosition does nothing and the transport controls
// are disabled, until Invalidate or PlayMediaFile clears the flag.
void Player::Suspend() {
    Stop();
    m_bSuspended = TRUE;
    UpdateControls();
}

void Player::UpdateLastPosition() {
    // The last position is one less than the length: 50 frames end at 49. An empty list gives 0,
    // just as a list of one frame does.
    Timecode length = m_selectionList ? m_selectionList->GetLength() : Timecode(0);
    if (length > 0)
        length = length - 1;
    if (length == m_lastPosition)
        return;
    m_lastPosition = length;
    if (m_counter.GetSafeHwnd())
        m_counter.SetMaximum(length + (m_pPlayee ? m_pPlayee->m_counterOffset : Timecode(0)));
    if (m_slider.GetSafeHwnd())
        m_slider.SetRange(0, length.GetSamples());
}

// Brings the play lists and the graph up to the playee's clip list. It returns at once when
// nothing is dirty, so callers use it freely before they rely on the lists.
void Player::Reload() {
    if (!m_bDirty || !m_pPlayee)
        return;
    CSingleLock lock(GetSyncObject(), TRUE);
    m_pPlayee->m_nGeneration = g_nGeneration++;
    MovieFormat format;
    format.SetDefaults22kStereo();
    // Without a graph window the default format set above supplies the size for the transition
    // pictures.
    if (m_pPlayerWnd)
        format = m_pPlayerWnd->GetMovieFormat();
    ClipList* full = m_pPlayee->GetClipList();
    if (full) {
        // Hardware transitions get their pictures at the graph's size now, not while it plays.
        ClipIterator clips(*full, -1);
        for (Clip* clip = clips.First(); clip; clip = clips.Next())
            clip->MakeTransitionPicture(format.m_nVideoWidth, format.m_nVideoHeight);
    }
    RefPtr<ClipList> play(new ClipList());
    // Playing a selection needs two lists. m_selectionList holds the copies by which times are
    // converted, and the graph gets a further copy of it. When the whole list plays, one copy
    // serves both purposes.
    if (m_pPlayee->GetPlaySelection() || m_pPlayee->m_bPlaysSelectionOnly) {
        RefPtr<ClipList> selection(new ClipList());
        if (full)
            selection->CopyFrom(*full, TRUE, FALSE);
        selection->FixTimes(NULL, 0, 0, 0);
        if (Movie* movie = Movie::GetCurrent())
            movie->ApplyVolumeLists(selection);
        play->CopyFrom(*selection, FALSE, TRUE);
        m_selectionList = selection;
    } else {
        if (full)
            play->CopyFrom(*full, FALSE, TRUE);
        m_selectionList = play;
    }
    m_playList = play;
    if (m_pPlayerWnd)
        m_pPlayerWnd->SetClipList(m_playList);
    m_selectionList->Notify();
    // Must be cleared before ShowPosition, which can come back here through GetSelectedPosition;
    // with the flag still set that would rebuild without end.
    m_bDirty = FALSE;
    UpdateLastPosition();
    ShowPosition(m_pPlayee->GetPosition());
}

// Answers in the full list's time. The graph's position is used when the lists are current and the
// graph can be relied on, and it is stored in the playee, so that the place is kept once the graph
// is torn down or dirty.
Timecode Player::GetPosition() {
    CSingleLock lock(GetSyncObject(), TRUE);
    // A graph that could not be built (a missing file), or was built with no frames (the movie's
    // captured files all missing), knows no position: the playee keeps its own.
    if (!m_bDirty && m_pPlayerWnd && m_pPlayerWnd->IsBuilt() && !m_pPlayerWnd->NeedsReload() &&
        m_pPlayerWnd->GetCachedDuration() > 0) {
        Timecode graph = m_pPlayerWnd->GetCachedPosition();
        Timecode position = GetUnselectedPosition(graph < 0 ? Timecode(0) : graph);
        if (m_pPlayee)
            m_pPlayee->m_position = position;
        return position;
    }
    return m_pPlayee ? m_pPlayee->m_position : Timecode(0);
}

void Player::SetPosition(Timecode position) {
    if (m_bSuspended)
        return;
    // A seek ends play. This comes before the new position is stored, because stopping shows the
    // old position and so writes that one into the playee.
    if (m_nPlayState != stateStopped)
        Stop();
    CSingleLock lock(GetSyncObject(), TRUE);
    // Stored ahead of Reload, which shows the playee's position when it rebuilds.
    if (m_pPlayee)
        m_pPlayee->m_position = position;
    Reload();
    // The graph is left alone if it already stands there and needs no reload. GetPosition may
    // write the graph's old place into the playee, and the closing ShowPosition puts the new one
    // back.
    if (m_pPlayerWnd && (GetPosition() != position || m_pPlayerWnd->NeedsReload()))
        m_pPlayerWnd->SetPosition(GetSelectedPosition(position));
    // A paused graph sends no tick: the panel and the owner's views are told here.
    ShowPosition(position);
}

// The selection list's copies keep the index of the clip each was copied from. A selected
// transition brings the pieces of its neighbours that it overlaps, which are not selected
// themselves: every copy maps its own stretch of time, selected or not.
Timecode Player::GetSelectedPosition(Timecode position) {
    // Turns a time of the full list into one of the selection. Unless a selection is played the
    // two are the same; a time that cannot be converted comes back unchanged.
    if (!m_pPlayee || !m_pPlayee->GetPlaySelection())
        return position;
    ClipList* full = m_pPlayee->GetClipList();
    if (!full || full->GetClips().IsEmpty())
        return position;
    Reload();
    // A time that no selected clip covers has no place in the selection.
    if (!full->FindClipAt(position, -1, 0, 2)) {
        LogMessage("Player::GetSelectedPosition: unselected clip not found\n");
        return position;
    }
    if (m_selectionList) {
        // Finds the original of a copy by its index. If two clips shared an index the first would
        // be kept, which is also the one GetUnselectedPosition finds.
        std::map<int, Clip*> byIndex;
        const ClipPtrList& clips = full->GetClips();
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            Clip* clip = clips.GetNext(pos);
            byIndex.emplace(clip->GetIndex(), clip);
        }
        // Pictures and sounds first: a transition lies over the cut differently in the two lists.
        const ClipPtrList& copies = m_selectionList->GetClips();
        for (int transitions = 0; transitions < 2; transitions++)
            for (POSITION pos = copies.GetHeadPosition(); pos;) {
                Clip* copy = copies.GetNext(pos);
                auto found = byIndex.find(copy->GetSourceIndex());
                // The first pass skips transitions and the second skips everything else. A copy
                // whose original has left the full list is skipped in both.
                if (found == byIndex.end() || (copy->GetAssetType() == Asset::typeTransition) != (transitions == 1))
                    continue;
                // The copy's stretch of its clip, in the full list's time.
                const Clip* clip = found->second;
                // Take a clip that starts at 100 with a trim start of 10, and a copy of it with a
                // trim start of 15, a start of 0 and a duration of 20. The copy covers 105 to 124
                // of the full list, and position 112 becomes 7.
                const Timecode from = clip->GetStart() + (copy->GetTrimStart() - clip->GetTrimStart());
                if (position >= from && position < from + copy->GetDuration())
                    return copy->GetStart() + (position - from);
            }
    }
    LogMessage("Player::GetSelectedPosition: selected pos: %d not found\n", position.GetValue());
    return position;
}

// The way back, from a time of the selection to one of the full list, also returning the time
// unchanged when no clip fits.
Timecode Player::GetUnselectedPosition(Timecode position) {
    if (!m_pPlayee || !m_pPlayee->GetPlaySelection())
        return position;
    Reload();
    Clip* copy = NULL;
    if (m_selectionList) {
        const ClipPtrList& copies = m_selectionList->GetClips();
        for (POSITION pos = copies.GetHeadPosition(); pos && !copy;) {
            Clip* c = copies.GetNext(pos);
            // Pictures and sounds are preferred to transitions, as in the other direction. A
            // clip's end is not part of it, so a time on a cut belongs to the clip that begins
            // there. FindClipAt below is asked only when this search finds nothing.
            if (c->GetAssetType() != Asset::typeTransition && c->GetStart() <= position && position < c->GetEnd())
                copy = c;
        }
        if (!copy)
            copy = m_selectionList->FindClipAt(position, -1, 0, 0);
    }
    if (!copy) {
        LogMessage("Player::GetUnselectedPosition: selected clip not found\n");
        return position;
    }
    Timecode offset = position - copy->GetStart();
    if (ClipList* full = m_pPlayee->GetClipList()) {
        const ClipPtrList& clips = full->GetClips();
        for (POSITION pos = clips.GetHeadPosition(); pos;) {
            Clip* clip = clips.GetNext(pos);
            // With the clip and copy of the example above, position 7 gives 100 + (15 - 10) + 7 =
            // 112.
            if (clip->GetIndex() == copy->GetSourceIndex())
                return clip->GetStart() + (copy->GetTrimStart() - clip->GetTrimStart()) + offset;
        }
    }
    LogMessage("Player::GetUnselectedPosition: unselected clip not found\n");
    return position;
}

void Player::SetPlayee(Playee* playee) {
    // After Close the panel has no graph window to play through.
    if (GetSafeHwnd() && !m_pPlayerWnd) {
        LogMessage("SetPlayee::No _player_wnd\n");
        return;
    }
    // The same playee is taken up again only if its selection mode has changed since or the lists
    // are dirty.
    if (playee && playee == m_pPlayee && playee->GetPlaySelection() == m_bPlaySelection && !m_bDirty)
        return;
    CSingleLock lock(GetSyncObject(), TRUE);
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    m_pNotifier = NULL;
    m_pPlayee = playee;
    if (playee && playee->GetClipList()) {
        m_pNotifier = playee->GetClipList();
        m_pNotifier->Subscribe(this);
    }
    // Remembered so that the test at the top can notice a mode that was changed in the playee
    // alone, as SetPlaySelection does.
    m_bPlaySelection = playee ? playee->GetPlaySelection() : FALSE;
    // The graph still holds the former playee's lists. With the flag set, GetPosition answers with
    // the new playee's own position and not with the graph's.
    if (!m_bSuspended)
        m_bDirty = TRUE;
    if (playee) {
        // Playback takes up at the position the playee kept from its last use.
        SetPosition(playee->m_position);
    } else {
        if (m_nPlayState != stateStopped)
            Stop();
        m_selectionList = nullptr;
        m_playList = nullptr;
        UpdateLastPosition();
    }
    UpdateControls();
}

void Player::SetPlayeeById(int id) {
    Playee* playee = Playee::Find(id);
    if (!playee) {
        LogMessage("Player::SetPlayee: playee not found\n");
        return;
    }
    SetPlayee(playee);
}

// For a playee that is going away. It does nothing unless that playee is the current one.
void Player::ForgetPlayee(Playee* playee) {
    if (!playee || playee != m_pPlayee)
        return;
    CSingleLock lock(GetSyncObject(), TRUE);
    // Let go first: the dying playee's list may already be gone when the controls are updated.
    m_pPlayee = NULL;
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    m_pNotifier = NULL;
    // The qualified name calls the base class's Pause directly, whatever PlayerWnd may define
    // itself.
    if (m_nPlayState != stateStopped && m_pPlayerWnd)
        m_pPlayerWnd->QuartzWnd::Pause();
    m_nPlayState = stateStopped;
    m_dRate = 1.0;
    m_selectionList = nullptr;
    m_playList = nullptr;
    if (m_pPlayerWnd)
        m_pPlayerWnd->SetClipList(NULL);
    UpdateLastPosition();
    UpdateControls();
}

void Player::Stop() {
    if (m_nPlayState == stateStopped)
        return;
    CSingleLock lock(GetSyncObject(), TRUE);
    StopInline();
    // Changes made to the clips during play reach the graph now. Reload shows the position and so
    // sends a message to the owner; should its handler have started play again, the test below
    // stops once more.
    Reload();
    if (m_nPlayState != stateStopped)
        Stop();
    // StopInline resets just m_dRate, so the graph itself is put back to normal speed here.
    if (m_pPlayerWnd)
        m_pPlayerWnd->SetRate(1.0);
    UpdateControls();
}

// The short form of a stop: it pauses the graph without rebuilding the lists. PlayMediaFile uses
// it because the old lists are about to be replaced.
void Player::StopInline() {
    if (m_nPlayState == stateStopped)
        return;
    CSingleLock lock(GetSyncObject(), TRUE);
    if (m_pPlayerWnd)
        m_pPlayerWnd->QuartzWnd::Pause();
    // Read after the pause, so that the position shown is the one where the graph came to rest.
    ShowPosition(GetPosition());
    SetPlayState(stateStopped);
    m_dRate = 1.0;
}

void Player::ExecuteStop() {
    if (m_nPlayState != stateStopped)
        StopCommand().Execute(TRUE);
}

void Player::SetRate(double rate) {
    Reload();
    if (m_nPlayState != stateStopped)
        Stop();
    // Kept after Stop, which would set it back to 1.0. Play later derives the play state from it.
    m_dRate = rate;
    if (m_pPlayerWnd)
        m_pPlayerWnd->SetRate(rate);
}

// A rate of -2.0 counts as fast reverse and 2.0 as fast forward; 1.0 and anything between 0 and
// 1.0 count as plain play.
void Player::PlayStateFromRate() {
    if (m_dRate < 0.0)
        SetPlayState(stateFastReverse);
    else if (m_dRate > 1.0)
        SetPlayState(stateFastForward);
    else
        SetPlayState(statePlaying);
}

void Player::Play() {
    if (!m_pPlayee)
        return;
    // The graph must have current lists before it starts, since ticks are dropped while they are
    // dirty.
    Reload();
    if (m_pPlayerWnd)
        m_pPlayerWnd->Play();
    PlayStateFromRate();
}

void Player::PlayPreview() {
    Stop();
    if (!m_pPlayee)
        return;
    Reload();
    if (m_pPlayerWnd)
        m_pPlayerWnd->Play();
    // Set directly and not derived from the rate, because OnPlayEnded repeats the play list in
    // this state alone.
    SetPlayState(statePreviewing);
}

// Losing activation stops play and then the graph as well, which Stop by itself leaves paused.
// Becoming active changes nothing.
void Player::Activate(BOOL active) {
    if (active)
        return;
    Stop();
    if (m_pPlayerWnd)
        m_pPlayerWnd->QuartzWnd::Stop();
}

// Changes the playee alone. The lists follow when SetPlayee is next called and sees the new mode.
void Player::SetPlaySelection(BOOL playSelection) {
    if (m_pPlayee)
        m_pPlayee->SetPlaySelection(playSelection);
}

void Player::SetGraphMode(int mode) {
    if (m_pPlayerWnd && m_pPlayerWnd->GetMode() != mode)
        m_pPlayerWnd->SetMode(mode);
}

void Player::ReleaseGraph() {
    if (!m_pPlayerWnd)
        return;
    Stop();
    // The graph goes but its window stays, so the same PlayerWnd can build another.
    m_pPlayerWnd->TearDown();
    // Without a graph the next use must build one again.
    m_bDirty = TRUE;
}

// Plays one file as a play list of a single clip. The refusals all come before the first change,
// so a result of FALSE leaves the panel with the playee it had.
BOOL Player::PlayMediaFile(const char* path) {
    RefPtr<MediaFile> file = MediaFile::Create(path ? path : "", MediaFile::streamVideo, 0);
    if (!file || !file->IsOpen() || file->GetLength() <= 0)
        return FALSE;
    // The whole file must have a time: its samples times the frames each will stand for (the rule
    // of Timecode::SetVideoRate, which keeps the old count for a rate it cannot take).
    const double rate = file->GetRate();
    // The half rounds to the nearest whole number. If movies ran at 30 frames a second, a file at
    // 15 would give 2.5, cut to 2, and 100 samples would last 200 frames. A file at 120 would give
    // 0.75, cut to 0, and the present count is used instead.
    const double quotient = rate > 0 ? Timecode::GetFramesPerSecond() / rate + 0.5 : 0;
    // Compared before it is converted: a very low rate gives a quotient that would not fit an
    // integer.
    int64_t framesPerSample = quotient < INT_MAX ? static_cast<int64_t>(quotient) : INT_MAX;
    if (framesPerSample == 0)
        framesPerSample = Timecode::GetFramesPerSample();
    const int64_t length = static_cast<int64_t>(file->GetLength()) * framesPerSample;
    if (length > INT_MAX) {
        LogMessage("Player::PlayMediaFile: %s lasts longer than a movie can\n", path);
        return FALSE;
    }
    // After Close the panel lost its graph window: a new one plays the file; without the panel
    // there is nothing to play it in.
    if (!m_pPlayerWnd) {
        if (!GetSafeHwnd()) {
            LogMessage("Player::PlayMediaFile: no player window to play %s in\n", path);
            return FALSE;
        }
        MakeGraphWindow();
    }
    // This changes the timecode's conversion for everyone who uses it, so it waits until the file
    // is known to be playable.
    Timecode::SetVideoRate(rate);
    file = nullptr;
    // The own list and playee are made once and used again for later files. After Close the list
    // is still there and just the playee is new.
    if (!m_ownList)
        m_ownList = new ClipList();
    if (!m_pOwnPlayee)
        m_pOwnPlayee = new Playee(ownPlayeeId, m_ownList, this);
    RefPtr<SourceTape> tape(SourceTape::SourceTapeNamed(path, 0));
    RefPtr<Asset> scene(Scene::SceneOfTape(tape, 0, static_cast<int>(length)));
    RefPtr<Clip> clip(new Clip(scene, 0, 0));
    clip->SetDuration(static_cast<int>(length));
    m_ownList->RemoveAll();
    m_ownList->AddTail(clip);
    m_ownList->LinkClips();
    StopInline();
    // While the list is exchanged, a SetPosition reached from there does nothing. The flag is
    // cleared before SetPlayee, whose own seek must take effect.
    m_bSuspended = TRUE;
    m_pOwnPlayee->SetClipList(m_ownList);
    // Without this SetPlayee could return at once, as the own playee may already be the current
    // one from an earlier file.
    m_bDirty = TRUE;
    m_bSuspended = FALSE;
    SetPlayee(m_pOwnPlayee);
    Reload();
    StopInline();
    // A rate left from fast play would otherwise carry over, and PlayStateFromRate would report
    // the file as fast play.
    m_dRate = 1.0;
    if (m_pPlayerWnd)
        m_pPlayerWnd->SetRate(1.0);
    Reload();
    if (m_pPlayerWnd)
        m_pPlayerWnd->Play();
    PlayStateFromRate();
    return TRUE;
}

// Members are cleared before the objects behind them are deleted, so a call that comes back during
// a deletion finds no playee and no graph, and GetSyncObject gives the panel's own lock.
void Player::Detach() {
    Playee* own = m_pOwnPlayee;
    m_pOwnPlayee = NULL;
    if (m_pNotifier)
        m_pNotifier->Unsubscribe(this);
    m_pNotifier = NULL;
    m_pPlayee = NULL;
    m_nPlayState = stateStopped;
    m_dRate = 1.0;
    delete own;
    PlayerWnd* graph = m_pPlayerWnd;
    m_pPlayerWnd = NULL;
    delete graph;
    m_playList = nullptr;
    m_selectionList = nullptr;
}

// The panel stays, but SetPlayee refuses to work without a graph window. PlayMediaFile makes a new
// one when it needs it.
void Player::Close() {
    Detach();
    UpdateControls();
}

void Player::OnDestroy() {
    Detach();
    CWnd::OnDestroy();
}

// Gives NULL while there is no view, so callers have to test the result.
Player* GetPlayer() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pPlayer : NULL;
}
