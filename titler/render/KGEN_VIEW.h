// The title window: KGEN_FRAME, its child frame, and KGEN_VIEW, the view that shows the title.
// This form paints the background and the outline of the safe-title area and makes its title the
// current one when activated; rendering, scrolling and editing with the mouse join with the
// graphic view.
#pragma once
#include <afxview.h>

#include "app/CHILD_FRAME.h"

class KGEN_DOC;

class KGEN_FRAME : public CHILD_FRAME {
    DECLARE_DYNCREATE(KGEN_FRAME)
public:
protected:
    DECLARE_MESSAGE_MAP()
};

class KGEN_VIEW : public CView {
    DECLARE_DYNCREATE(KGEN_VIEW)
public:
    KGEN_VIEW();
    void OnDraw(CDC* dc) override;
    void OnActivateView(BOOL activate, CView* activated, CView* deactivated) override;
    KGEN_DOC* GetTitle() const;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};
