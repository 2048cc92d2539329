/*
 * Keeps one clip's times, title and source in members, mirrors them in the panel's controls and
 * offers the whole source to the shared player through a private clip list. Refresh picks the
 * clip, LoadClip copies its values and rebuilds the list, and UpdateControls shows them. Edits
 * come back as window messages and end in TrimEnd or SetComment, which run a command for a movie
 * clip but change an alternate clip directly. ShowInPlayer takes the player by giving it this
 * tool's playee; ReleasePlayer hands it back to the movie's.
 */
#include "views/TrimmerTool.h"

#include "media/Playee.h"
#include "media/Player.h"
#include "model/Clip.h"
#include "model/CommentClipCommand.h"
#include "model/Movie.h"
#include "model/TrimEndCommand.h"
#include "shell/Fonts.h"
#include "shell/MessageLog.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"
#include "views/Timeline.h"

IMPLEMENT_DYNAMIC(TrimmerTool, Tool)

BEGIN_MESSAGE_MAP(TrimmerTool, Tool)
    ON_MESSAGE(WM_XEDIT_DONE, TrimmerTool::OnCommentDone)
    ON_MESSAGE(WM_TIME_CHANGED, TrimmerTool::OnTimeChanged)
    ON_MESSAGE(3029, TrimmerTool::OnPlayerPosition)
END_MESSAGE_MAP()

TrimmerTool::TrimmerTool(UINT templateId, CWnd* parent)
    : Tool(templateId, parent),
      m_pPlayee(NULL),
      m_inPoint(0),
      m_outPoint(1),
      m_duration(1),
      m_sourceDuration(1),
      m_position(0),
      m_sourceStart(0) {}

TrimmerTool::~TrimmerTool() {
    // The player may still hold the raw playee pointer, so it has to drop it before the delete.
    if (Player* player = GetPlayer())
        if (player->GetPlayee() == m_pPlayee && m_pPlayee)
            player->ForgetPlayee(m_pPlayee);
    delete m_pPlayee;
}

BOOL TrimmerTool::Create(UINT templateId, CWnd* parent) {
    // The list comes first because the playee is built on it. When the window fails, both stay and
    // the destructor deletes the playee.
    m_toolList = new ClipList;
    m_pPlayee = new Playee(static_cast<int>(templateId), m_toolList, this);
    if (!Tool::Create(templateId, parent)) {
        LogMessage("TrimmerTool::Create failed\n");
        return 0;
    }
    return 1;
}

void TrimmerTool::DoDataExchange(CDataExchange* dx) {
    Tool::DoDataExchange(dx);
    DDX_Control(dx, idLabel1, m_label1);
    DDX_Control(dx, idComment, m_commentEdit);
    DDX_Control(dx, idLabel2, m_label2);
}

BOOL TrimmerTool::OnInitDialog() {
    // The base call comes first: dialog data exchange attaches the control members that are placed
    // below.
    Tool::OnInitDialog();
    ScreenLayout* layout = GetScreenLayout();
    Fonts* fonts = GetFonts();
    // Without a layout the counter is never created, so the other methods test its window handle
    // before using it.
    if (!layout)
        return TRUE;
    PlaceLabel(m_label1, layout->GetTrimmerToolControl1851Rect());
    PlaceControl(m_commentEdit, layout->GetTrimmerToolRect1());
    if (fonts)
        m_commentEdit.SetFont(fonts->GetSansSerif10(), TRUE);
    PlaceLabel(m_label2, layout->GetTrimmerToolControl1853Rect());
    CreateCounter(m_durationCtrl, idDuration, *layout->GetTrimmerToolTimecodeRect(),
                  *layout->GetTrimmerToolTimecodeRect2(), Timecode(1), *layout->GetTrimmerToolTimecodeButtonRect(),
                  *layout->GetTrimmerToolTimecodeButtonRect2(), "TRIMMER_FLAT_PLUS_", "TRIMMER_FLAT_MINUS_");
    return TRUE;
}

void TrimmerTool::PlaceControl(CWnd& control, const RECT* r) {
    control.SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TrimmerTool::PlaceLabel(XStatic& control, const RECT* r) {
    PlaceControl(control, r);
    control.SetBackground(*r, &m_background);
    if (Fonts* fonts = GetFonts())
        control.m_pFont = fonts->GetArial16();
}

BOOL TrimmerTool::CreateCounter(TimecodeCtrl& counter, UINT id, const RECT& place, const RECT& digits,
                                Timecode maximum, const RECT& plus, const RECT& minus, LPCTSTR plusName,
                                LPCTSTR minusName) {
    ScreenLayout* layout = GetScreenLayout();
    if (!layout)
        return FALSE;
    // The step buttons are the counter's children: the counter covers them too, and paints the
    // panel's skin behind all three.
    const int buttonWidth = 20, buttonHeight = 14;
    // Only the left and top of the button rectangles count here; the size is fixed. With the
    // counter at (100,50)-(160,70), plus at (165,50) and minus at (165,64), the whole becomes
    // (100,50)-(185,78).
    CRect whole(place);
    whole.UnionRect(whole, CRect(plus.left, plus.top, plus.left + buttonWidth, plus.top + buttonHeight));
    whole.UnionRect(whole, CRect(minus.left, minus.top, minus.left + buttonWidth, minus.top + buttonHeight));
    CRect ownDigits(digits);
    ownDigits.OffsetRect(-whole.left, -whole.top);
    if (!counter.Create(id, this, whole, FALSE, FALSE, maximum, &m_background, whole.TopLeft(), ownDigits,
                        layout->GetMediaToolColor2(), layout->GetMediaToolColor1(), layout->GetMediaToolColor3(),
                        layout->GetMediaToolColor4()))
        return FALSE;
    // Child windows are placed relative to their parent, so the panel's coordinates are shifted by
    // the counter's corner: plus at (165,50) in a counter at (100,50) goes to (65,0).
    CRect ownPlus(plus), ownMinus(minus);
    ownPlus.OffsetRect(-whole.left, -whole.top);
    ownMinus.OffsetRect(-whole.left, -whole.top);
    counter.CreateStepButton(TRUE, ownPlus, plusName);
    counter.CreateStepButton(FALSE, ownMinus, minusName);
    return TRUE;
}

Clip* TrimmerTool::GetClip() {
    Movie* movie = Movie::GetCurrent();
    ClipList* clips = movie ? movie->GetClipList() : NULL;
    return clips ? clips->FindClipAt(movie->GetPlayerTime(), -1, GetToolType(), 3) : NULL;
}

// Resets the data only; the controls keep their contents until UpdateControls runs. The durations
// of 1 keep the out point equal to in point plus duration, and give ShowInPlayer a valid position
// 0.
void TrimmerTool::Clear() {
    m_clip = NULL;
    if (m_toolList)
        m_toolList->RemoveAll();
    m_title.Empty();
    m_sourceStart = 0;
    m_duration = 1;
    m_sourceDuration = 1;
    m_inPoint = 0;
    m_outPoint = 1;
    m_asset = NULL;
    m_position = 0;
}

void TrimmerTool::Refresh() {
    // LoadClip and the edit methods read this member to tell the two kinds of clip apart, so it is
    // settled before either load. A movie clip wins over an alternate one.
    m_alternateClip = NULL;
    if (Clip* clip = GetClip()) {
        LoadClip(clip);
    } else if (Clip* alternate = GetAlternateClip()) {
        m_alternateClip = alternate;
        LoadClip(alternate);
    } else {
        Clear();
    }
    UpdateControls();
    Player* player = GetPlayer();
    if (player && !OwnsPlayer())
        player->ShowControls(7);
}

void TrimmerTool::LoadClip(Clip* clip) {
    // Holds the clip through the whole call, while m_clip is replaced and the old list is emptied.
    RefPtr<Clip> keep(clip);
    m_clip = clip;
    m_title = clip->GetTitle();
    m_duration = clip->GetDuration();
    m_sourceDuration = clip->GetSourceDuration();
    m_sourceStart = clip->GetSourceStart();
    // In and out points count from the start of the source, not of the movie. Source start 100,
    // trim start 130 and duration 50 give in point 30 and out point 80.
    m_inPoint = clip->GetTrimStart() - m_sourceStart;
    m_outPoint = m_inPoint + m_duration;
    // Reloading the same asset while this tool has the player keeps the position, so an edit does
    // not make the picture jump. Otherwise it follows the movie: in point 30, clip start 500 and
    // movie time 510 give 40. The result may lie outside the source; ShowInPlayer clamps it.
    if (!(clip->GetAsset() == m_asset && OwnsPlayer())) {
        m_asset = clip->GetAsset();
        Movie* movie = Movie::GetCurrent();
        Timecode p = !m_alternateClip && movie ? movie->GetPlayerTime() : Timecode(0);
        m_position = m_inPoint + (p - clip->GetStart());
    }
    if (m_toolList) {
        // BuildToolList only appends, so the list is emptied first, and the times are fixed once
        // all parts are in.
        m_toolList->RemoveAll();
        BuildToolList();
        m_toolList->FixTimes(NULL, 0, 0, 0);
    }
}

void TrimmerTool::BuildToolList() {
    if (!m_clip || !m_toolList)
        return;
    // Works on clones, so the movie's clip keeps its trim. For the selected part the two times are
    // ignored and the clone keeps its own.
    auto part = [&](Timecode trimStart, Timecode duration, BOOL selected) {
        RefPtr<Clip> copy(m_clip->Clone());
        copy->SetFreeStanding(FALSE);
        copy->SetSelected(selected);
        if (!selected) {
            copy->SetTrimStart(trimStart);
            copy->SetDuration(duration, 0);
        }
        m_toolList->AddTail(copy);
    };
    // Empty parts are left out, giving one to three clips. With source start 100, source duration
    // 200, in point 30 and out point 80, the parts last 30, 50 and 120, the last starting at 180.
    if (m_inPoint != 0)
        part(m_sourceStart, m_inPoint, FALSE);
    part(0, 0, TRUE);
    if (m_sourceDuration - m_outPoint != 0)
        part(m_sourceStart + m_outPoint, m_sourceDuration - m_outPoint, FALSE);
}

void TrimmerTool::UpdateControls() {
    EnableControls(m_clip.Get() != NULL);
    if (!m_clip)
        return;
    if (m_durationCtrl.GetSafeHwnd()) {
        m_durationCtrl.SetMaximum(m_sourceDuration);
        m_durationCtrl.SetTime(m_duration);
    }
    if (m_commentEdit.GetSafeHwnd()) {
        CString shown;
        m_commentEdit.GetWindowText(shown);
        // Setting the text resets the caret and selection, so it is done only when the text
        // differs.
        if (shown != m_title)
            m_commentEdit.SetWindowText(m_title);
    }
}

void TrimmerTool::EnableControls(BOOL enable) {
    if (m_commentEdit.GetSafeHwnd())
        m_commentEdit.EnableWindow(enable);
    if (m_durationCtrl.GetSafeHwnd())
        m_durationCtrl.EnableWindow(enable);
}

// Changes the counter and the members, not the clip. A maximum of zero or less leaves the current
// one in force.
void TrimmerTool::SetDuration(Timecode duration, Timecode maximum) {
    if (m_durationCtrl.GetSafeHwnd()) {
        if (maximum > 0)
            m_durationCtrl.SetMaximum(maximum);
        m_durationCtrl.EnableWindow(TRUE);
        m_durationCtrl.SetTime(duration);
    }
    m_duration = duration;
    if (maximum > 0)
        m_sourceDuration = maximum;
}

// With no clip loaded the value is just remembered. Otherwise zero, negative and unchanged
// durations are ignored, as are those that reach the source's full length.
void TrimmerTool::TrimEnd(Timecode duration) {
    if (!m_clip) {
        m_duration = duration;
        return;
    }
    if (duration <= 0 || duration >= m_sourceDuration || duration == m_duration)
        return;
    // An alternate clip is changed in place, with no command, so Refresh must reload the members
    // here.
    if (m_alternateClip) {
        if (Player* player = GetPlayer())
            player->Stop();
        m_alternateClip->SetDuration(duration, 0);
        Refresh();
        return;
    }
    // The command takes the clip's present end and the signed change: an end of 550 with the
    // duration going from 50 to 40 passes 550 and -10.
    TrimEndCommand(m_clip->GetEnd(), duration - m_duration, m_clip->GetTrack()).Execute(TRUE);
}

void TrimmerTool::SetComment(CString text) {
    // The edit reports on every loss of focus; the title it was given is no new comment.
    if (!m_clip || text == m_title)
        return;
    if (m_alternateClip) {
        if (Player* player = GetPlayer())
            player->Stop();
        m_alternateClip->SetComment(text);
        Refresh();
        return;
    }
    CommentClipCommand(text).Execute(TRUE);
}

// Asked of the player each time instead of stored, so it stays right when another playee is set.
BOOL TrimmerTool::OwnsPlayer() {
    Player* player = GetPlayer();
    return player && m_pPlayee && player->GetPlayee() == m_pPlayee;
}

void TrimmerTool::RefreshAndSeek() {
    Refresh();
    ShowInPlayer(m_position, FALSE);
}

// Records the position without moving the player, so the player's own position messages can use it
// too.
void TrimmerTool::SetPosition(Timecode position) {
    m_position = position;
    UpdatePlayButtons();
}

void TrimmerTool::ShowInPlayer(Timecode position, BOOL playSelection) {
    // The upper bound is applied first, so a source duration of 0 ends at 0 and not at -1.
    if (position > m_sourceDuration - 1)
        position = m_sourceDuration - 1;
    if (position < 0)
        position = 0;
    Player* player = GetPlayer();
    // Read before SetPlayee, after which OwnsPlayer would be true; the scrubber is reset only when
    // the player changes hands.
    const BOOL wasOwner = OwnsPlayer();
    if (player && !wasOwner)
        player->ShowControls(0);
    SetPosition(position);
    if (player && m_pPlayee) {
        player->Suspend();
        m_pPlayee->SetPlaySelection(playSelection);
        m_pPlayee->SetPosition(position);
        player->Invalidate();
        player->SetPlayee(m_pPlayee);
    }
    if (!wasOwner)
        if (Timeline* timeline = GetTimeline())
            timeline->SetScrubberPosition(-1);
    Movie* movie = Movie::GetCurrent();
    if (m_clip && !m_alternateClip && movie) {
        // Positions outside the clip map to its first or last time. With the clip at 500 to 550,
        // in point 30 and out point 80, position 10 gives 500, 40 gives 510 and 120 gives 549.
        // Staying inside the clip lets GetClip, which searches at the movie's time, find it again.
        Timecode moviePosition = m_clip->GetStart();
        if (position >= m_outPoint)
            moviePosition = m_clip->GetEnd() - 1;
        else if (position >= m_inPoint)
            moviePosition = m_clip->GetStart() + (position - m_inPoint);
        movie->SetPlayerTime(moviePosition);
    }
}

// Does nothing when another playee is showing, so it cannot take the player from its present user.
void TrimmerTool::ReleasePlayer() {
    Player* player = GetPlayer();
    if (!player || !OwnsPlayer())
        return;
    Movie* movie = Movie::GetCurrent();
    player->SetPlayee(movie ? movie->GetPlayee() : NULL);
    player->ShowControls(7);
}

LRESULT TrimmerTool::OnCommentDone(WPARAM, LPARAM) {
    CString text;
    if (m_commentEdit.GetSafeHwnd())
        m_commentEdit.GetWindowText(text);
    SetComment(text);
    return 1;
}

// The qualified call bypasses overrides of the virtual TrimEnd in derived tools.
LRESULT TrimmerTool::OnTimeChanged(WPARAM id, LPARAM time) {
    if (id == idDuration)
        TrimmerTool::TrimEnd(Timecode(static_cast<int>(time)));  // a duration, whatever the kind
    return 0;
}

// The message's parameters are ignored; the position is read from the player.
LRESULT TrimmerTool::OnPlayerPosition(WPARAM, LPARAM) {
    if (Player* player = GetPlayer())
        SetPosition(player->GetPosition());
    return 1;
}
