/*
 * Sizes a deck panel from its layout rectangles, places its buttons and runs its poll timer.
 * TakeBounds has to come before PlaceButton and Local, since both subtract the origin it stores.
 * While the timer runs, its ticks reach the derived panel through OnPoll.
 */
#include "output/DeckPanel.h"

IMPLEMENT_DYNAMIC(DeckPanel, ToolTipDlg)

BEGIN_MESSAGE_MAP(DeckPanel, ToolTipDlg)
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, DeckPanel::OnToolTipText)
END_MESSAGE_MAP()

CRect DeckPanel::Bounds(std::initializer_list<const RECT*> areas, std::initializer_list<const RECT*> buttons) {
    // UnionRect ignores empty rectangles, so this zero start does not stretch the bounds to 0,0,
    // and a button whose picture failed to load adds nothing.
    CRect bounds(0, 0, 0, 0);
    for (const RECT* r : areas)
        bounds.UnionRect(bounds, r);
    Dib up;
    const BOOL loaded = up.LoadResource("DECK_STOP_U");
    const int width = loaded ? up.Width() : 0, height = loaded ? up.Height() : 0;
    for (const RECT* r : buttons)
        bounds.UnionRect(bounds, CRect(r->left, r->top, r->left + width, r->top + height));
    return bounds;
}

void DeckPanel::TakeBounds(const CRect& bounds) {
    m_origin = bounds.TopLeft();
    // Only the size changes here; the window stays where it is.
    SetWindowPos(NULL, 0, 0, bounds.Width(), bounds.Height(), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void DeckPanel::PlaceButton(DibButton& button, int style, const RECT* place) {
    button.Initialize(style, DibButton::kindNamed);
    const CRect r = Local(place);
    button.SetWindowPos(NULL, r.left, r.top, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

CRect DeckPanel::Local(const RECT* layoutRect) const {
    CRect r(*layoutRect);
    // With the origin at 100,40 a place at 130,60 lands at 30,20.
    r.OffsetRect(-m_origin.x, -m_origin.y);
    return r;
}

POINT DeckPanel::OriginInParent() const {
    CRect window;
    GetWindowRect(&window);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&window);
    // Without a parent these stay screen coordinates.
    return {window.left, window.top};
}

void DeckPanel::SetPollTimer(BOOL on) {
    if (!GetSafeHwnd())
        return;
    if (on) {
        // A running timer is kept, so repeated calls do not restart its interval.
        if (!m_pollTimer)
            m_pollTimer = SetTimer(kPollTimer, kPollMs, NULL);
    } else {
        if (m_pollTimer)
            KillTimer(m_pollTimer);
        m_pollTimer = 0;
    }
}

void DeckPanel::Close() {
    SetPollTimer(FALSE);
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL DeckPanel::OnEraseBkgnd(CDC*) { return TRUE; }

void DeckPanel::OnTimer(UINT id) {
    if (id == kPollTimer)
        OnPoll();
}

BOOL DeckPanel::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    *result = 0;
    return DialogToolTipText(header);
}
