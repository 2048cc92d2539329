/*
 * Filters typed characters for one control and samples the visible item range of the other. Both
 * work by message handlers that do their own step and then let the standard control carry on with
 * the same message. The range is read before the list reacts, so the stored indexes show where it
 * stood until then.
 */
#include "app/SMALL_CONTROLS.h"

#include <commctrl.h>

#include <cctype>

IMPLEMENT_DYNAMIC(DIGIT_EDIT, CEdit)
IMPLEMENT_DYNAMIC(TRACKING_LIST_CTRL, CListCtrl)

BEGIN_MESSAGE_MAP(DIGIT_EDIT, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

BOOL DIGIT_EDIT::Accepts(UINT ch) {
    if (ch == '\b' || ch == '\t')
        return TRUE;
    // The range test comes first because the cast keeps just the low byte: 0x0131 would turn into
    // 0x31, the digit 1.
    return ch < 256 && ::IsCharAlphaNumericA(static_cast<char>(ch)) && !::IsCharAlphaA(static_cast<char>(ch));
}

void DIGIT_EDIT::OnChar(UINT ch, UINT, UINT) {
    if (Accepts(ch))
        Default();
    else
        ::MessageBeep(MB_ICONINFORMATION);
}

BEGIN_MESSAGE_MAP(TRACKING_LIST_CTRL, CListCtrl)
ON_WM_VSCROLL()
ON_WM_KEYUP()
ON_WM_CHAR()
END_MESSAGE_MAP()

namespace {

int NearestItem(HWND list, POINT point, UINT direction) {
    LVFINDINFOA find{};
    find.flags = LVFI_NEARESTXY;
    find.pt = point;
    find.vkDirection = direction;
    return static_cast<int>(::SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(&find)));
}

}  // namespace

void TRACKING_LIST_CTRL::UpdateFirstVisible() {
    m_firstVisible = NearestItem(m_hWnd, POINT{0, 0}, VK_RIGHT);
    // A find of 5 is stored as 4; 0 and the -1 of a failed search stay as they are.
    if (m_firstVisible > 0)
        m_firstVisible--;
}

void TRACKING_LIST_CTRL::UpdateLastVisible() {
    CRect client;
    GetClientRect(&client);
    m_lastVisible = NearestItem(m_hWnd, POINT{client.right, client.bottom}, VK_LEFT);
}

void TRACKING_LIST_CTRL::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    UpdateFirstVisible();
    UpdateLastVisible();
    CListCtrl::OnVScroll(code, pos, bar);
}

void TRACKING_LIST_CTRL::OnKeyUp(UINT key, UINT, UINT) {
    if (key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN) {
        UpdateFirstVisible();
        UpdateLastVisible();
    }
    // Default passes the original message on, so the list still handles keys that were not
    // sampled.
    Default();
}

void TRACKING_LIST_CTRL::OnChar(UINT ch, UINT, UINT) {
    if (ch < 256 && ::IsCharAlphaA(static_cast<char>(ch))) {
        UpdateFirstVisible();
        UpdateLastVisible();
    }
    Default();
}
