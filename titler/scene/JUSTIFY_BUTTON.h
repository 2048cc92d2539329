// JUSTIFY_BUTTON: a picture button of the justification windows. It clicks like a plain button:
// its mouse and key messages go straight to the button's own handling, so the window it sits in
// hears of the click and keeps the focus.
#pragma once
#include "app/BITMAP_BUTTON.h"

class JUSTIFY_BUTTON : public BITMAP_BUTTON {
public:
    JUSTIFY_BUTTON() = default;
    // Takes over the item of that id in a justification window, with the picture its text
    // names, checked when its state says so.
    BOOL Bind(int id, CWnd* parent) { return CreateFromText(id, parent, ODB_CHECK_STATE); }

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
};
