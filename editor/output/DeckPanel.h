// What the two deck panels share: a skinned panel that covers the bounds of its screen-layout
// places over its host's picture (the layout places them in the host's terms, so the panel puts
// its controls relative to the bounds' top left), polls its deck on timer 3039 every 100 ms, paints
// nothing on background erase, and answers tool tips with the string of the control's id.
#pragma once
#include <afxwin.h>

#include <initializer_list>

#include "model/Dib.h"
#include "shell/DibButton.h"
#include "shell/TDialog.h"

class DeckPanel : public ToolTipDlg {
    DECLARE_DYNAMIC(DeckPanel)
public:
    enum { kPollTimer = 3039, kPollMs = 100 };

    void SetPollTimer(BOOL on);
    UINT_PTR GetPollTimer() const { return m_pollTimer; }

protected:
    DeckPanel(UINT templateId, CWnd* parent) : ToolTipDlg(templateId, parent) {}

    // The bounds of a panel's areas and of its buttons, whose places are their top left corners
    // and whose size is that of their pictures (the deck buttons' pictures are all of one size).
    static CRect Bounds(std::initializer_list<const RECT*> areas, std::initializer_list<const RECT*> buttons);
    // Takes the bounds: the window's size and the origin of the controls' places.
    void TakeBounds(const CRect& bounds);
    // An image button of the panel, set up and put at its layout place.
    void PlaceButton(DibButton& button, int style, const RECT* place);
    // A layout rectangle in the panel's client terms.
    CRect Local(const RECT* layoutRect) const;
    // The window's top left in its host's client terms: where the host's picture lies behind it.
    POINT OriginInParent() const;
    // Stops the timer and destroys the window; the panels call it while their controls still live.
    void Close();

    // Called on the poll timer.
    virtual void OnPoll() = 0;

    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT id);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    CPoint m_origin;  // the layout's point at the panel's top left
    UINT_PTR m_pollTimer = 0;
};
