// A storyboard transition slot: the transition between two cells, drawn over the left edge of the
// following cell.
#pragma once
#include "views/Snapshot.h"

class TransitionSnapshot : public Snapshot {
public:
    TransitionSnapshot() = default;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()
};
