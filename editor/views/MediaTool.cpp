/*
 * Drives a trimming panel for one clip: buttons, counters and a caliper show a position, an in
 * point and an out point, all counted from m_sourceStart. Counters and caliper report by message;
 * a new position goes to ShowInPlayer, a new edge to TrimStart or TrimEnd, which change the
 * alternate clip directly if there is one and otherwise run a command on the movie. UpdateControls
 * carries the member values back into the controls. During a marker drag a track trimmer moves the
 * edge live, and it is cancelled before the final trim.
 */
#include "views/MediaTool.h"

#include "media/Playee.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/Movie.h"
#include "model/TrimEndCommand.h"
#include "model/TrimStartCommand.h"
#include "shell/ScreenLayout.h"
#include "shell/Settings.h"
#include "shell/StringUtil.h"
#include "shell/ZandorApp.h"
#include "views/Timeline.h"
#include "views/Track.h"
#include "views/Trimmer.h"

namespace {

enum { playStatePlaying = 1, playStatePreview = 4 };

// Without a player the result is 0, which matches neither state above.
int PlayState() {
    Player* player = GetPlayer();
    return player ? player->GetPlayState() : 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(MediaTool, TrimmerTool)

BEGIN_MESSAGE_MAP(MediaTool, TrimmerTool)
    ON_COMMAND(1846, MediaTool::OnToStartEnd)
    ON_COMMAND(1847, MediaTool::OnInOut)
    ON_COMMAND(1848, MediaTool::OnPlay)
    ON_COMMAND(1849, MediaTool::OnPreview)
    ON_COMMAND(1865, MediaTool::OnSetIn)
    ON_COMMAND(1866, MediaTool::OnSetOut)
    ON_MESSAGE(WM_TIME_CHANGED, MediaTool::OnMediaTimeChanged)
    ON_MESSAGE(WM_RANGE_POSITION, MediaTool::OnCaliper)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, MediaTool::OnMediaToolTip)
END_MESSAGE_MAP()

MediaTool::MediaTool(UINT templateId, CWnd* parent)
    : TrimmerTool(templateId, parent), m_bShowPositionCounter(0), m_bTrimBothEnds(1), m_pActiveTrimmer(NULL) {}

DibButton& MediaTool::GetButton(UINT id) {
    switch (id) {
    case idSetIn:
        return m_setIn;
    case idSetOut:
        return m_setOut;
    case idInOut:
        return m_inOut;
    case idPlay:
        return m_play;
    case idPreview:
        return m_preview;
    // A reference must always be returned, so any other id ends up at this button.
    default:
        return m_toStartEnd;
    }
}

void MediaTool::DoDataExchange(CDataExchange* dx) {
    TrimmerTool::DoDataExchange(dx);
    DDX_Control(dx, idInOut, m_inOut);
    DDX_Control(dx, idPlay, m_play);
    DDX_Control(dx, idPreview, m_preview);
    DDX_Control(dx, idToStartEnd, m_toStartEnd);
    // DDX_Control fails for an id missing from the template, so the set buttons are bound only
    // when both ends can be trimmed. The flag must therefore have its value before the dialog is
    // created.
    if (m_bTrimBothEnds) {
        DDX_Control(dx, idSetIn, m_setIn);
        DDX_Control(dx, idSetOut, m_setOut);
    }
}

BOOL MediaTool::OnInitDialog() {
    TrimmerTool::OnInitDialog();
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return TRUE;
    for (DibButton* button : {&m_toStartEnd, &m_inOut, &m_play, &m_preview})
        button->Initialize(2, 0);
    // The maximum of 59 seconds, 1475 frames at 25 frames a second, is only a starting value;
    // UpdateControls puts in the clip's own limits.
    const int fps = Timecode::GetFramesPerSecond();
    auto counter = [&](TimecodeCtrl& ctrl, UINT id, const RECT* r, const RECT* digits, Timecode maximum,
                       const RECT* plus, const RECT* minus, LPCTSTR plusName, LPCTSTR minusName) {
        CreateCounter(ctrl, id, *r, *digits, maximum, *plus, *minus, plusName, minusName);
    };
    counter(m_positionCounter, idPositionCounter, layout->GetMediaToolTimecodeRect5(),
            layout->GetMediaToolTimecodeRect6(), Timecode(59 * fps), layout->GetMediaToolTimecodeButtonRect5(),
            layout->GetMediaToolTimecodeButtonRect6(), "TRIMMER_FLAT_PLUS_", "TRIMMER_FLAT_MINUS_");
    // Zero is allowed because the position, like the in point below, may be the first frame.
    m_positionCounter.SetMinimumFrames(0);
    if (m_bTrimBothEnds) {
        m_setIn.Initialize(1, 0);
        counter(m_inCounter, idInCounter, layout->GetMediaToolTimecodeRect(), layout->GetMediaToolTimecodeRect2(),
                Timecode(59 * fps), layout->GetMediaToolTimecodeButtonRect(), layout->GetMediaToolTimecodeButtonRect2(),
                "TRIMMER_HILITE_PLUS_", "TRIMMER_HILITE_MINUS_");
        m_inCounter.SetMinimumFrames(0);
        m_setOut.Initialize(1, 0);
        // The out counter keeps the counter's minimum of one frame.
        counter(m_outCounter, idOutCounter, layout->GetMediaToolTimecodeRect3(), layout->GetMediaToolTimecodeRect4(),
                Timecode(59 * fps), layout->GetMediaToolTimecodeButtonRect3(),
                layout->GetMediaToolTimecodeButtonRect4(), "TRIMMER_HILITE_PLUS_", "TRIMMER_HILITE_MINUS_");
    }
    m_caliper.Create(*layout->GetMediaToolRect7(), this, idCaliper);
    m_caliper.LoadBitmaps();
    if (!m_bTrimBothEnds)
        m_caliper.ShowMarkers(FALSE);
    auto moveTo = [](CWnd& control, const RECT* r) {
        control.SetWindowPos(NULL, r->left, r->top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    };
    moveTo(m_toStartEnd, layout->GetMediaToolRect3());
    moveTo(m_inOut, layout->GetMediaToolRect4());
    moveTo(m_play, layout->GetMediaToolRect5());
    moveTo(m_preview, layout->GetMediaToolRect6());
    if (m_bTrimBothEnds) {
        moveTo(m_setIn, layout->GetMediaToolRect1());
        moveTo(m_setOut, layout->GetMediaToolRect2());
    }
    return TRUE;
}

void MediaTool::Activate(bool activate, bool animated) {
    TrimmerTool::Activate(activate, animated);
    if (activate) {
        Player* player = GetPlayer();
        Movie* movie = Movie::GetCurrent();
        if (animated && player && movie && player->GetPlayee() == movie->GetPlayee())
            return;  // a tool that slides open leaves the player on the movie
        // The position is read after Refresh, so a change made there reaches the player.
        Refresh();
        ShowInPlayer(m_position, FALSE);
    } else {
        ReleasePlayer();
    }
}

void MediaTool::Refresh() {
    // During a caliper drag the base class's refresh is left out and only the controls are brought
    // up to date.
    if (m_caliper.GetSafeHwnd() && m_caliper.IsDragging()) {
        UpdateControls();
        return;
    }
    TrimmerTool::Refresh();
}

Clip* MediaTool::GetClip() {
    Timeline* timeline = GetTimeline();
    // While the timeline is trimming, the panel holds on to its clip instead of looking it up
    // again, so a moving edge cannot switch it to another one.
    if (timeline && timeline->IsTrimming() && m_clip)
        return m_clip;
    return TrimmerTool::GetClip();
}

void MediaTool::UpdateControls() {
    TrimmerTool::UpdateControls();
    const BOOL has = m_clip.Get() != NULL;
    EnableTransport(has);
    if (m_positionCounter.GetSafeHwnd()) {
        if (!m_bShowPositionCounter)
            m_positionCounter.ShowWindow(SW_HIDE);
        else
            m_positionCounter.EnableWindow(has);
    }
    if (m_bTrimBothEnds) {
        for (CWnd* control : {static_cast<CWnd*>(&m_setIn), static_cast<CWnd*>(&m_setOut)})
            if (control->GetSafeHwnd())
                control->EnableWindow(has);
        if (m_inCounter.GetSafeHwnd())
            m_inCounter.EnableWindow(has);
        if (m_outCounter.GetSafeHwnd())
            m_outCounter.EnableWindow(has);
    }
    if (m_caliper.GetSafeHwnd())
        m_caliper.EnableWindow(has);
    // Without a clip the controls are disabled but keep their last values.
    if (!has)
        return;
    if (m_positionCounter.GetSafeHwnd()) {
        m_positionCounter.SetMaximum(m_sourceDuration);
        m_positionCounter.SetTime(m_position);
    }
    if (m_bTrimBothEnds) {
        if (m_inCounter.GetSafeHwnd()) {
            // The in counter is limited by the out point and the out counter by the source's
            // length; TrimStart and TrimEnd test the exact limits again.
            m_inCounter.SetMaximum(m_outPoint);
            m_inCounter.SetTime(m_inPoint);
        }
        if (m_outCounter.GetSafeHwnd()) {
            m_outCounter.SetMaximum(m_sourceDuration);
            m_outCounter.SetTime(m_outPoint);
        }
    }
    // The range and the markers are left alone while the user holds one of them; the thumb is
    // still set by UpdatePlayButtons.
    if (m_caliper.GetSafeHwnd() && !m_caliper.IsDragging()) {
        m_caliper.SetRange(0, m_sourceDuration);
        m_caliper.SetThumbPos(m_position);
        m_caliper.SetStartPos(m_inPoint);
        m_caliper.SetEndPos(m_outPoint);
    }
    UpdatePlayButtons();
}

void MediaTool::EnableTransport(BOOL enable) {
    for (DibButton* button : {&m_toStartEnd, &m_inOut, &m_play, &m_preview})
        if (button->GetSafeHwnd())
            button->EnableWindow(enable);
}

void MediaTool::UpdatePlayButtons() {
    // A button shows as pressed only if this tool owns the player, so playback started elsewhere
    // leaves both up.
    const BOOL owns = OwnsPlayer();
    const int state = PlayState();
    if (m_play.GetSafeHwnd())
        m_play.SetCheck(owns && state == playStatePlaying);
    if (m_preview.GetSafeHwnd())
        m_preview.SetCheck(owns && state == playStatePreview);
    if (m_positionCounter.GetSafeHwnd())
        m_positionCounter.SetTime(m_position);
    if (m_caliper.GetSafeHwnd())
        m_caliper.SetThumbPos(m_position);
}

void MediaTool::TrimStart(Timecode t) {
    if (!m_clip)
        return;
    // At least two frames must remain: with the out point at 100, 98 is the last time accepted. An
    // unchanged in point is dropped here, so it creates no command.
    if (t < 0 || t >= m_outPoint - 1 || t == m_inPoint)
        return;
    if (m_alternateClip) {
        if (Player* player = GetPlayer())
            player->Stop();
        // Start and duration change together to hold the out point: with source start 500, t 20
        // and out point 100, the clip starts at 520 and lasts 80.
        m_alternateClip->SetTrimStart(m_sourceStart + t);
        m_alternateClip->SetDuration(m_outPoint - t, 0);
        Refresh();
        return;
    }
    // The command takes a shift, not a position: moving the in point from 10 to 25 passes 15. The
    // clip is identified by its start and track.
    TrimStartCommand command(m_clip->GetStart(), t - m_inPoint, m_clip->GetTrack());
    if (command.CanDo())
        command.Execute(TRUE);
}

void MediaTool::TrimEnd(Timecode t) {
    if (!m_clip)
        return;
    // One frame may remain here, and the out point may go right up to the source's end.
    if (t <= m_inPoint || t > m_sourceDuration || t == m_outPoint)
        return;
    if (m_alternateClip) {
        if (Player* player = GetPlayer())
            player->Stop();
        m_alternateClip->SetDuration(t - m_inPoint, 0);
        Refresh();
        return;
    }
    // The shift is negative when the clip gets shorter; this time the clip is found by its end.
    TrimEndCommand command(m_clip->GetEnd(), t - m_outPoint, m_clip->GetTrack());
    if (command.CanDo())
        command.Execute(TRUE);
}

// Picks the starting time and selects the part that holds it. One frame before the in or out point
// the start moves onto that point, and at the end of the source it returns to 0: with in 20, out
// 80 and length 100, 19 becomes 20, 79 becomes 80 and 99 becomes 0.
Timecode MediaTool::SelectPlayPart() {
    Timecode s = m_position;
    if (s == m_inPoint - 1)
        s = m_inPoint;
    else if (s == m_outPoint - 1)
        s = m_outPoint;
    else if (s >= m_sourceDuration - 1)
        s = 0;
    if (m_toolList) {
        for (POSITION pos = m_toolList->GetClips().GetHeadPosition(); pos;) {
            Clip* part = m_toolList->GetClips().GetNext(pos);
            // The end is exclusive, so a time on the border between two parts selects only the
            // later one.
            part->SetSelected(part->GetStart() <= s && s < part->GetEnd());
        }
        m_toolList->HighlightSelection();
    }
    return s;
}

Timecode MediaTool::SelectPreviewPart() {
    Timecode s = m_position;
    // A preview runs between the in and out points; a position outside them, the out point
    // included, begins at the in point.
    if (s < m_inPoint || s >= m_outPoint)
        s = m_inPoint;
    if (m_toolList) {
        for (POSITION pos = m_toolList->GetClips().GetHeadPosition(); pos;) {
            Clip* part = m_toolList->GetClips().GetNext(pos);
            part->SetSelected(part->GetStart() <= s && s < part->GetEnd());
        }
    }
    return s;
}

void MediaTool::OnToStartEnd() {
    // Toggles: from frame 0 to the last frame, which is the duration minus one, and from anywhere
    // else to 0.
    if (m_position == 0)
        ShowInPlayer(m_sourceDuration - 1, FALSE);
    else
        ShowInPlayer(0, FALSE);
}

void MediaTool::OnInOut() {
    // Toggles in the same way: from the in point to the out point, and from anywhere else to the
    // in point.
    if (m_position == m_inPoint)
        ShowInPlayer(m_outPoint, FALSE);
    else
        ShowInPlayer(m_inPoint, FALSE);
}

void MediaTool::OnPlay() {
    Player* player = GetPlayer();
    if (!player)
        return;
    if (player->GetPlayState() == playStatePlaying) {
        player->Stop();
        UpdatePlayButtons();
        return;
    }
    // The part is selected and the start shown before Play is called, so playback begins from the
    // adjusted time and not from the old position.
    Timecode s = SelectPlayPart();
    ShowInPlayer(s, TRUE);
    player->Play();
}

void MediaTool::OnPreview() {
    Player* player = GetPlayer();
    if (!player)
        return;
    if (player->GetPlayState() == playStatePreview) {
        player->Stop();
    } else {
        Timecode s = SelectPreviewPart();
        ShowInPlayer(s, TRUE);
        player->PlayPreview();
    }
    UpdatePlayButtons();
}

void MediaTool::OnSetIn() { TrimStart(m_position); }

void MediaTool::OnSetOut() { TrimEnd(m_position); }

// Returns 1 for this panel's own three counters and hands other ids to the base class.
LRESULT MediaTool::OnMediaTimeChanged(WPARAM id, LPARAM time) {
    const Timecode t(static_cast<int>(time));
    switch (id) {
    case idInCounter:
        TrimStart(t);
        return 1;
    case idOutCounter:
        TrimEnd(t);
        return 1;
    case idPositionCounter:
        ShowInPlayer(t, FALSE);
        return 1;
    default:
        return OnTimeChanged(id, time);
    }
}

// Serves two phases: while the caliper is dragging it only moves the edge through a trimmer, and
// the first call after the drag makes the lasting change.
void MediaTool::MarkerDragged(BOOL in, Timecode t) {
    if (m_caliper.IsDragging()) {
        // An alternate clip gets no live trimming; it changes only on release.
        if (m_alternateClip)
            return;
        // The first call of a drag fetches the trimmer from the clip's track, and later calls go
        // on using it until the release clears it.
        if (!m_pActiveTrimmer && m_clip) {
            Timeline* timeline = GetTimeline();
            Track* track = timeline ? timeline->GetTrack(m_clip->GetTrack()) : NULL;
            if (track) {
                m_pActiveTrimmer = track->GetTrimmer();
                m_pActiveTrimmer->BeginEdge(m_clip, in ? FALSE : TRUE);
            }
        }
        if (!m_pActiveTrimmer)
            return;
        // The marker's offset from the stored point is added to the edge time: with in point 20,
        // edge time 300 and t 25, the edge moves to 305. Times out of range are ignored, which
        // leaves the edge at its last accepted place.
        if (in) {
            if (!(t < 0 || t >= m_outPoint - 1))
                m_pActiveTrimmer->MoveTo(m_pActiveTrimmer->GetEdgeTime() + (t - m_inPoint));
        } else if (!(t <= m_inPoint || t >= m_sourceDuration)) {
            m_pActiveTrimmer->MoveTo(m_pActiveTrimmer->GetEdgeTime() + (t - m_outPoint));
        }
        return;
    }
    // The live trimming is cancelled first, so the change comes from TrimStart or TrimEnd alone
    // and is not applied on top of the drag.
    if (m_pActiveTrimmer) {
        m_pActiveTrimmer->Cancel();
        m_pActiveTrimmer = NULL;
    }
    if (in)
        TrimStart(t);
    else
        TrimEnd(t);
}

LRESULT MediaTool::OnCaliper(WPARAM part, LPARAM time) {
    const Timecode t(static_cast<int>(time));
    // Parts 0 and 1 move the position, 2 is the in marker and 3 the out marker. The controls are
    // updated in every case, so a refused trim puts the marker back.
    if (part == 0 || part == 1)
        ShowInPlayer(t, FALSE);
    else if (part == 2)
        MarkerDragged(TRUE, t);
    else if (part == 3)
        MarkerDragged(FALSE, t);
    UpdateControls();
    return 1;
}

BOOL MediaTool::OnMediaToolTip(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    TOOLTIPTEXTA* tip = reinterpret_cast<TOOLTIPTEXTA*>(header);
    Settings* settings = GetSettings();
    // Only with TTF_IDISHWND does idFrom hold a window handle, which the control id lookup below
    // depends on.
    if ((settings && !settings->GetToolTips()) || !(tip->uFlags & TTF_IDISHWND))
        return FALSE;
    const UINT id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    const UINT textId = id == idSetIn ? 50691 : id == idSetOut ? 50692 : 0;
    if (textId) {
        CString text = LoadResString(textId);
        // An empty string is not shown; the request then falls through to the general lookup.
        if (!text.IsEmpty()) {
            // The request's buffer holds 79 characters and the end.
            lstrcpyn(tip->szText, text, 80);
            return TRUE;
        }
    }
    return ToolTipFromControlId(header);
}
