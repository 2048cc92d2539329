#include "media/Player.h"

#include <initializer_list>

#include "media/Playee.h"
#include "media/PlayerCommands.h"
#include "shell/Fonts.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/TDialog.h"
#include "model/Clip.h"
#include "model/ClipList.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "shell/ZandorView.h"

Player::Player(CWnd*) {}

BEGIN_MESSAGE_MAP(Player, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_COMMAND_RANGE(Player::idToStart, Player::idFastReverse, Player::OnTransport)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, Player::OnToolTipText)
    ON_MESSAGE(WM_TIME_CHANGED, Player::OnCounterTime)
    ON_MESSAGE(3029, Player::OnPositionTick)
    ON_MESSAGE(WM_STEP_BUTTON, Player::OnStepButton)
    ON_MESSAGE(WM_RANGE_POSITION, Player::OnSliderPosition)
    ON_MESSAGE(3028, Player::OnPlayEnded)
END_MESSAGE_MAP()

int Player::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1)
        return -1;
    SetWindowText("Player");
    m_background.LoadResource("PLAYER_BGD");
    m_counterBackground.LoadResource("PLAYER_COUNTER_BGD");
    m_separator.LoadResource("PLAYER_SEPARATOR");
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return 0;
    const RECT* counter = layout->GetPlayerTimecodeRect();
    const RECT* field = layout->GetPlayerTimecodeFieldRect();
    // The digits' place is given in panel coordinates; the counter wants it in its own.
    CRect edit(*field);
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
    EnableToolTips(TRUE);
    UpdateControls();
    return 0;
}

void Player::SetStatusText(CString text) {
    if (!m_statusText.GetSafeHwnd())
        return;
    if (text.IsEmpty()) {
        if (m_statusText.IsWindowVisible()) {
            m_statusText.ShowWindow(SW_HIDE);
            CWnd::Invalidate();
            UpdateWindow();
        }
        return;
    }
    m_statusText.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_statusText.SetWindowText(text);
    m_statusText.ShowWindow(SW_SHOW);
    m_statusText.UpdateWindow();
}

void Player::SetStatusTextId(UINT id) { SetStatusText(LoadResString(id)); }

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
    if ((m_nControlsMask & 4) && layout && !m_separator.IsEmpty()) {
        const RECT* area = layout->GetPlayerRect1();
        CRect place(area->left, area->top, area->left + m_separator.Width(),
                    area->top + m_separator.Height());
        m_separator.Draw(&dc, &place);
    }
}

void Player::ShowControls(int mask) {
    if (mask == m_nControlsMask)
        return;
    int changed = mask ^ m_nControlsMask;
    m_nControlsMask = mask;
    if (!GetSafeHwnd())
        return;
    if ((changed & 1) && m_counter.GetSafeHwnd())
        m_counter.ShowWindow(mask & 1 ? SW_SHOW : SW_HIDE);
    if ((changed & 2) && m_counter.GetSafeHwnd())
        m_counter.ShowStepButtons(mask & 2 ? SW_SHOW : SW_HIDE);
    if (changed & 4) {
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
    if (m_toStart.GetSafeHwnd())
        m_toStart.SetCheck(selected == 0);
    if (m_pPlayee && m_pPlayee->m_nId != 828 && m_pPlayee->GetOwner() && m_pPlayee->GetOwner()->GetSafeHwnd())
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
    BOOL canPlay = m_pPlayee != NULL && !m_bSuspended && GetDuration() > 0;
    for (DibButton* button : {&m_toStart, &m_fastReverse, &m_play, &m_fastForward})
        if (button->GetSafeHwnd())
            button->EnableWindow(canPlay);
    if (m_play.GetSafeHwnd())
        m_play.SetCheck(m_bPlaying && m_dRate == 1.0);
    if (m_fastForward.GetSafeHwnd())
        m_fastForward.SetCheck(m_bPlaying && m_dRate > 1.0);
    if (m_fastReverse.GetSafeHwnd())
        m_fastReverse.SetCheck(m_bPlaying && m_dRate < 0.0);
    if (m_slider.GetSafeHwnd()) {
        m_slider.SetRange(0, GetDuration().GetSamples());
        m_slider.EnableWindow(canPlay);
    }
    if (m_counter.GetSafeHwnd()) {
        m_counter.EnableWindow(m_pPlayee != NULL);
        m_counter.SetMaximum(GetDuration());
    }
}

void Player::OnTransport(UINT id) {
    switch (id) {
    case idToStart:
        SeekCommand(GetUnselectedPosition(0), SeekCommand::kindPlaying).Execute(TRUE);
        break;
    case idPlay:
        if (m_bPlaying)
            StopCommand().Execute(TRUE);
        else
            PlayCommand().Execute(TRUE);
        break;
    case idFastForward:
        if (m_bPlaying && m_dRate > 1.0)
            StopCommand().Execute(TRUE);
        else
            FastPlayCommand().Execute(TRUE);
        break;
    case idFastReverse:
        if (m_bPlaying && m_dRate < 0.0)
            StopCommand().Execute(TRUE);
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
    int frames = static_cast<int>(time) - static_cast<int>(offset);
    Timecode target = frames > 0 ? Timecode(frames) : Timecode(0);
    SeekCommand(GetUnselectedPosition(target), SeekCommand::kindPlaying).Execute(TRUE);
    UpdateControls();
    ShowPosition(GetPosition());
    return 0;
}

LRESULT Player::OnSliderPosition(WPARAM id, LPARAM samples) {
    if (id != idSlider)
        return 0;
    Timecode target = 0;
    target.SetSamples(samples > 0 ? static_cast<int>(samples) : 0);
    SeekCommand(GetUnselectedPosition(target), SeekCommand::kindPlaying).Execute(TRUE);
    UpdateControls();
    ShowPosition(GetPosition());
    return 0;
}

LRESULT Player::OnStepButton(WPARAM id, LPARAM lParam) {
    return m_counter.GetSafeHwnd() ? m_counter.SendMessage(WM_STEP_BUTTON, id, lParam) : 0;
}

LRESULT Player::OnPositionTick(WPARAM, LPARAM frame) {
    // The graph reports play-list time; the panel shows it and the owner follows the full list.
    if (m_pPlayee && !m_bSuspended && m_bPlaying) {
        CSingleLock lock(&m_sync, TRUE);
        m_position = GetUnselectedPosition(Timecode(static_cast<int>(frame)));
    }
    ShowPosition(GetPosition());
    SetStatusText(CString());
    return 1;
}

LRESULT Player::OnPlayEnded(WPARAM, LPARAM) {
    if (m_bPlaying)
        StopCommand().Execute(TRUE);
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
    UINT id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    CString text = id ? LoadResString(id) : CString();
    if (text.IsEmpty())
        return FALSE;
    // The request's own buffer holds 80 characters; a longer tip is cut to fit.
    lstrcpyn(tip->szText, text, 80);
    return TRUE;
}

BEGIN_MESSAGE_MAP(StillView, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void StillView::OnPaint() {
    CPaintDC dc(this);
    m_picture.Draw(&dc);
}

StillView* Player::GetStillView() {
    if (!GetSafeHwnd())
        return NULL;
    if (!m_still.GetSafeHwnd()) {
        ScreenLayout* layout = GetScreenLayout();
        CRect rect = layout ? CRect(*layout->GetVideoPreviewRect()) : CRect(0, 0, 320, 240);
        if (!m_still.Create("", WS_CHILD | SS_NOTIFY, rect, this))
            return NULL;
        m_still.m_picture.CreateDIBSection(rect.Width(), rect.Height(), 24);
    }
    return &m_still;
}

void Player::Activate(BOOL active) {
    if (!active)
        Stop();
}

void Player::Close() {
    Stop();
    m_pPlayee = NULL;
    m_nCloses++;
    UpdateControls();
}

void Player::Stop() {
    m_bPlaying = FALSE;
    m_nStops++;
    UpdateControls();
}

void Player::ExecuteStop() {
    if (m_bPlaying)
        Stop();
}

void Player::Suspend() {
    m_bPlaying = FALSE;
    m_bSuspended = TRUE;
    UpdateControls();
}

void Player::Invalidate() {
    m_bSuspended = FALSE;
    m_nInvalidates++;
    UpdateControls();
}

Timecode Player::GetPosition() const { return m_pPlayee ? m_position : Timecode(0); }

void Player::SetPlayee(Playee* playee) {
    CSingleLock lock(&m_sync, TRUE);
    m_pPlayee = playee;
    m_position = playee ? playee->m_position : Timecode(0);
    lock.Unlock();
    UpdateControls();
}

void Player::ForgetPlayee(Playee* playee) {
    if (!playee || playee != m_pPlayee)
        return;
    CSingleLock lock(&m_sync, TRUE);
    // Let go first: the dying playee's list may already be gone when the controls are updated.
    m_pPlayee = NULL;
    m_position = 0;
    if (m_bPlaying)
        Stop();
    else
        UpdateControls();
}

void Player::SetPlayeeById(int id) { SetPlayee(Playee::Find(id)); }

void Player::SetPosition(Timecode position) {
    if (m_bSuspended || !m_pPlayee)
        return;
    if (m_bPlaying)
        Stop();
    CSingleLock lock(&m_sync, TRUE);
    m_position = position;
    m_pPlayee->m_position = position;
}

namespace {
// Calls f(start, duration) for each selected video clip in list order.
template <class F>
void ForSelectedVideo(const ClipList* clips, F f) {
    if (!clips)
        return;
    const ClipPtrList& list = clips->GetClips();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const Clip* clip = list.GetNext(pos);
        if (clip->IsSelected() && clip->GetTrack() == 0)
            f(clip->GetStart(), clip->GetDuration());
    }
}
}  // namespace

Timecode Player::GetDuration() const {
    if (!m_pPlayee || !m_pPlayee->GetClipList())
        return 0;
    ClipList* clips = m_pPlayee->GetClipList();
    if (!m_pPlayee->GetPlaySelection() && !m_pPlayee->m_bPlaysSelectionOnly)
        return clips->GetLength();
    Timecode total = 0;
    ForSelectedVideo(clips, [&](Timecode, Timecode duration) { total = total + duration; });
    return total;
}

Timecode Player::GetSelectedPosition(Timecode position) const {
    if (!m_pPlayee || !m_pPlayee->GetPlaySelection())
        return position;
    Timecode before = 0;
    Timecode mapped = 0;
    bool found = false;
    ForSelectedVideo(m_pPlayee->GetClipList(), [&](Timecode start, Timecode duration) {
        if (found)
            return;
        if (position < start + duration) {
            mapped = before + (start < position ? position - start : Timecode(0));
            found = true;
            return;
        }
        before = before + duration;
    });
    return found ? mapped : before;
}

Timecode Player::GetUnselectedPosition(Timecode position) const {
    if (!m_pPlayee || !m_pPlayee->GetPlaySelection())
        return position;
    Timecode before = 0;
    Timecode mapped = 0;
    Timecode last = 0;
    bool found = false;
    ForSelectedVideo(m_pPlayee->GetClipList(), [&](Timecode start, Timecode duration) {
        last = start + duration;
        if (found)
            return;
        if (position < before + duration) {
            mapped = start + (position - before);
            found = true;
        }
        before = before + duration;
    });
    return found ? mapped : last;
}

Player* GetPlayer() {
    ZandorView* view = ZandorView::Get();
    return view ? view->m_pPlayer : NULL;
}
