// KGEN_FRAME: the child frame of a title's graphic view. Its style is fixed at creation; when it is
// shown normally or maximised and its size changes, the client area is fitted to the canvas
// aspect and the placement recorded; moves are recorded too. A left click in any of its child
// windows leaves an activation mark that the view reads to tell an activating click from an
// editing one.
#pragma once
#include "app/CHILD_FRAME.h"

class KGEN_FRAME : public CHILD_FRAME {
    DECLARE_DYNCREATE(KGEN_FRAME)
public:
    KGEN_FRAME();
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // 0 no click pending; 1 a left click in a child window was just announced; 2 that click
    // activated the frame.
    int32_t m_activationMark = 0;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnParentNotify(UINT message, LPARAM value);

protected:
    DECLARE_MESSAGE_MAP()
};
