/*
 * Shows and hides a window while moving its hot key in and out of m_savedHotKey. The derived class
 * looks its control up first and then uses the same path.
 */
#include "app/WINDOW_VISIBILITY.h"

void WINDOW_VISIBILITY::Show(bool show) {
    if (show)
        ShowKeepingHotKey();
    else
        HideSavingHotKey();
}

void WINDOW_VISIBILITY::ShowKeepingHotKey() {
    if (!m_owner || !m_owner->GetSafeHwnd())
        return;
    m_owner->ShowWindow(SW_SHOW);
    RestoreHotKey();
}

void WINDOW_VISIBILITY::HideSavingHotKey() {
    if (!m_owner || !m_owner->GetSafeHwnd())
        return;
    SaveHotKey();
    m_owner->ShowWindow(SW_HIDE);
}

void WINDOW_VISIBILITY::SaveHotKey() {
    if (!m_owner || !m_owner->GetSafeHwnd())
        return;
    const int key = static_cast<int>(m_owner->SendMessage(WM_GETHOTKEY));
    // A second hide finds no key on the window, and this test keeps it from overwriting the saved
    // key with 0.
    if (key) {
        m_savedHotKey = key;
        m_owner->SendMessage(WM_SETHOTKEY, 0);
    }
}

void WINDOW_VISIBILITY::RestoreHotKey() {
    if (m_savedHotKey && m_owner && m_owner->GetSafeHwnd())
        m_owner->SendMessage(WM_SETHOTKEY, static_cast<WPARAM>(m_savedHotKey));
}

CWnd* DLGITEM_VISIBILITY::Lookup() {
    return m_parent && m_parent->GetSafeHwnd() ? m_parent->GetDlgItem(m_id) : nullptr;
}

void DLGITEM_VISIBILITY::Show(bool show) {
    if (CWnd* item = Lookup()) {
        // Attach clears the saved hot key, so attaching the same pointer again before a show would
        // lose the key that hiding had put away.
        if (item != m_owner)
            WINDOW_VISIBILITY::Attach(item);
        WINDOW_VISIBILITY::Show(show);
    }
}

void DLGITEM_VISIBILITY::SetText(const char* text) {
    if (CWnd* item = Lookup())
        item->SetWindowText(text ? text : "");
}
