/*
 * Shows and edits the transition clip held in m_clip. Dialog setup fits three picture windows and
 * the reverse box to the skin, and UpdateControls fills them from the clip and its neighbours. For
 * the preview, BuildToolList puts copies of the same clips into m_toolList and sets the play
 * points, from which SelectPlayPart picks the start. Edits do not change the clip here: the
 * counter's message reaches TrimEnd and a click on the box reaches OnReverse, and both hand the
 * change to a command.
 */
#include "content/TransitionTool.h"

#include "content/Transition.h"
#include "model/Clip.h"
#include "model/ReverseTransitionCommand.h"
#include "model/TransitionDurationCommand.h"
#include "shell/Fonts.h"
#include "shell/ScreenLayout.h"
#include "shell/ZandorApp.h"

IMPLEMENT_DYNAMIC(TransitionTool, MediaTool)

BEGIN_MESSAGE_MAP(TransitionTool, MediaTool)
    ON_BN_CLICKED(1959, TransitionTool::OnReverse)
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_TIME_CHANGED, TransitionTool::OnTransitionTimeChanged)
END_MESSAGE_MAP()

TransitionTool::TransitionTool(CWnd* parent) : MediaTool(IDD, parent) {
    // A transition has no in and out points of its own to set.
    m_bTrimBothEnds = 0;
}

void TransitionTool::DoDataExchange(CDataExchange* dx) {
    MediaTool::DoDataExchange(dx);
    // DDX_Control attaches the members to their windows in the first exchange. Before that
    // m_reverse has no window, which is why UpdateControls and OnReverse test its handle.
    DDX_Control(dx, idReverse, m_reverse);
    DDX_Control(dx, idAfter, m_after);
    DDX_Control(dx, idBefore, m_before);
    DDX_Control(dx, idTransition, m_transition);
}

BOOL TransitionTool::OnInitDialog() {
    m_background.LoadResource("TOOL_TRANSITION_BGD");
    MediaTool::OnInitDialog();
    ScreenLayout* layout = GetScreenLayout();
    // Without a layout the dialog still opens, but the views get no surface and nothing is moved.
    if (!layout)
        return TRUE;
    // The skin's three picture wells: before and after side by side, the transition below them.
    const RECT* before = layout->GetTransitionToolControl1959Rect();
    const RECT* after = layout->GetTransitionToolControl1959Rect2();
    const RECT* transition = layout->GetTransitionToolControl1959Rect3();
    const std::pair<PiconWnd*, const RECT*> views[] = {{&m_before, before}, {&m_after, after}, {&m_transition, transition}};
    for (auto [view, r] : views)
        view->CreateSurface(*r);
    // The reverse box under the transition, as wide as the two wells above.
    const int gap = (after->left - before->right) * 2;
    // The gap is twice the space between the upper wells, and the height a third of the
    // transition's well: wells 4 apart and a transition well 90 high give a box 30 high, 8 below
    // it.
    const CRect box(before->left, transition->bottom + gap, after->right,
                    transition->bottom + gap + (transition->bottom - transition->top) / 3);
    if (Fonts* fonts = GetFonts())
        m_reverse.SetFont(fonts->GetArial14());
    m_reverse.SetWindowPos(NULL, box.left, box.top, box.Width(), box.Height(),
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_reverse.SetImage(box, m_background);
    for (auto [view, r] : views)
        view->SetWindowPos(NULL, r->left, r->top, r->right - r->left, r->bottom - r->top,
                           SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return TRUE;
}

void TransitionTool::UpdateControls() {
    MediaTool::UpdateControls();
    Clip* clip = m_clip;
    // The clip before as it is where the transition starts.
    Clip* before = clip && !clip->IsFreeStanding() ? clip->GetPrev() : NULL;
    // The frame shown is the transition's first moment, held to the last frame of the clip before.
    // If that clip runs from 0 to 100, a transition starting at 90 shows frame 90, and one
    // starting at 100 shows frame 99.
    if (before) {
        Timecode position = before->GetEnd() - 1;
        if (clip->GetStart() < position)
            position = clip->GetStart();
        m_before.SetClip(before, position - before->GetStart());
    } else {
        m_before.SetClip(NULL, 0);
    }
    // The clip after as it is where the transition ends.
    Clip* after = clip ? clip->GetNext() : NULL;
    // A neighbour that starts beyond the transition's end is separated from it by a gap and takes
    // no part in it.
    if (after && after->GetStart() > clip->GetEnd())
        after = NULL;
    if (after)
        m_after.SetClip(after, clip->GetEnd() - 1 - after->GetStart());
    else
        m_after.SetClip(NULL, 0);
    m_transition.SetClip(clip, clip && clip->IsReversed() ? 1 : 0);

    Transition* transition = clip ? clip->GetTransition() : NULL;
    if (transition) {
        // The counter stops at the longest length; the preview list keeps its end.
        const Timecode end = m_sourceDuration;
        SetDuration(m_duration, transition->GetMaxDuration(clip));
        m_sourceDuration = end;
    }
    if (m_reverse.GetSafeHwnd()) {
        m_reverse.SetCheck(clip && clip->IsReversed() ? BST_CHECKED : BST_UNCHECKED);
        // Without a transition, or with one that is no pattern wipe, the box is greyed but still
        // shows the clip's state.
        m_reverse.EnableWindow(transition && transition->IsPatternWipe());
    }
}

void TransitionTool::BuildToolList() {
    Clip* clip = m_clip;
    if (!clip || !m_toolList)
        return;
    Timecode start = 0;
    // The list gets clones, so the selection, trimming and flags set below stay off the movie's
    // own clips.
    auto add = [&](Clip* source, BOOL selected) {
        RefPtr<Clip> copy(source->Clone());
        copy->SetSelected(selected);
        copy->SetFreeStanding(FALSE);
        copy->SetStart(start);
        m_toolList->AddTail(copy);
        return copy;
    };
    // Two frames of the clip before, from its end.
    Clip* before = clip->GetPrev();
    if (before && before->GetEnd() >= clip->GetStart()) {
        // The overlap with the transition plus two frames of lead-in: a clip ending at 100 under a
        // transition starting at 90 gives 12. Moving the trim start by the clip's duration less 12
        // keeps the copy ending on the same source frame.
        const Timecode length = before->GetEnd() - clip->GetStart() + 2;
        RefPtr<Clip> copy = add(before, FALSE);
        copy->SetTrimStart(before->GetTrimStart() + before->GetDuration() - length);
        copy->SetDuration(length);
        copy->SetFlag20(TRUE);
        start += length;
    }
    add(clip, TRUE);
    // Two frames of the clip after, from its start.
    Clip* after = clip->GetNext();
    if (after && after->GetStart() <= clip->GetEnd()) {
        RefPtr<Clip> copy = add(after, FALSE);
        copy->SetDuration(clip->GetEnd() - after->GetStart() + 2);
        copy->SetFlag21(TRUE);
    }
    // A transition of 10 frames gives the points 2 and 12; with m_duration also 10, the whole
    // length is 14.
    m_inPoint = 2;
    m_outPoint = 2 + clip->GetDuration();
    m_sourceDuration = m_duration + 4;
}

Timecode TransitionTool::SelectPlayPart() {
    Timecode s = m_position;
    // The transition's last frame counts as outside: with points 2 and 12, positions 2 to 10 are
    // kept and 11 goes back to 2.
    if (!(s >= m_inPoint && s < m_outPoint - 1))
        s = m_inPoint;
    if (m_toolList)
        for (POSITION pos = m_toolList->GetClips().GetHeadPosition(); pos;)
            m_toolList->GetClips().GetNext(pos)->SetSelected(TRUE);
    return s;
}

void TransitionTool::TrimEnd(Timecode duration) {
    if (!m_clip)
        return;
    // The command takes a change, not a length: 15 typed for a clip of 10 frames gives +5. Zero or
    // less is held to one frame, so 0 typed there gives -9.
    if (duration <= 0)
        duration = 1;
    // The clip's own length again is a change of 0, recorded all the same.
    TransitionDurationCommand(m_clip->GetStart(), duration - m_clip->GetDuration(), m_clip->GetTrack()).Execute(TRUE);
}

void TransitionTool::OnReverse() {
    if (!m_clip || !m_reverse.GetSafeHwnd())
        return;
    // The box's new state is passed on as the wanted direction, not as a request to toggle.
    ReverseTransitionCommand(m_reverse.GetCheck() == BST_CHECKED).Execute(TRUE);
}

HBRUSH TransitionTool::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // Handles are compared because MFC may pass a temporary CWnd for the control, whose address
    // would not match m_reverse. The null brush leaves the background unpainted, and as a stock
    // object it needs no deleting.
    if (control && control->GetSafeHwnd() == m_reverse.GetSafeHwnd()) {
        dc->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return MediaTool::OnCtlColor(dc, control, kind);
}

LRESULT TransitionTool::OnTransitionTimeChanged(WPARAM id, LPARAM time) {
    // Only the duration counter is handled here; the other counters' times go on to MediaTool.
    if (id == idDuration) {
        TrimEnd(Timecode(static_cast<int>(time)));
        return 1;
    }
    return OnMediaTimeChanged(id, time);
}
