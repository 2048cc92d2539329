// The toolbox's tool for a transition clip (template 1076): the last frame of the clip before, the
// first frame of the clip after and the transition itself; the duration within the transition's
// longest allowed length, the reverse box of pattern wipes, and a preview that plays two frames of
// the first clip, the transition and two frames of the second.
#pragma once
#include "shell/DibButton.h"
#include "shell/SmallDialogs.h"
#include "views/MediaTool.h"

class TransitionTool : public MediaTool {
    DECLARE_DYNAMIC(TransitionTool)
public:
    enum { IDD = 1076, idReverse = 1959, idBefore = 1870, idAfter = 1871, idTransition = 1873 };

    explicit TransitionTool(CWnd* parent = NULL);

    int GetToolType() override { return 1; }
    // The views, the duration counter and the reverse box from the edited clip.
    void UpdateControls() override;
    // The tool's own list around the transition.
    void BuildToolList() override;
    // Where play and preview start: the position while it lies inside the transition, else the
    // transition's start. Every clip of the list plays.
    Timecode SelectPlayPart() override;
    Timecode SelectPreviewPart() override { return SelectPlayPart(); }
    // The duration typed into the counter, as an undoable transition duration change.
    void TrimEnd(Timecode duration) override;

    PiconWnd& GetBeforeView() { return m_before; }
    PiconWnd& GetAfterView() { return m_after; }
    PiconWnd& GetTransitionView() { return m_transition; }
    XButton& GetReverseBox() { return m_reverse; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnReverse();
    // The reverse box lies on the skin: its face shows through.
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg LRESULT OnTransitionTimeChanged(WPARAM id, LPARAM time);
    DECLARE_MESSAGE_MAP()

    XButton m_reverse;
    PiconWnd m_after;
    PiconWnd m_before;
    PiconWnd m_transition;
};
