// A storyboard transition slot: the transition between two cells, drawn over the left edge of the
// following cell, framed while it is shown selected. A press selects and drags it like a cell.
#pragma once
#include "views/Snapshot.h"

class TransitionSnapshot : public Snapshot {
public:
    TransitionSnapshot() = default;

    // The picture is current only for the shown state it was drawn in.
    BOOL IsPictureValid() override { return m_bPictureValid && IsShownSelected() == m_nDrawnShownState; }
    // The slot's frame with the transition's picture, and the selection frame when shown selected.
    void ComposeFrame();

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int m_nDrawnShownState = -1;
};
