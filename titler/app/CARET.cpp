/*
 * Keeps a caret's shape, size and position and puts them on the screen through the system caret.
 * The position can change while nothing is shown; Create applies the stored values but does
 * nothing unless the owner has the focus, so it has to be called again when the focus returns.
 */
#include "app/CARET.h"

CARET::CARET(CWnd* owner, int width, int height, int kind)
    : m_owner(owner), m_kind(kind), m_width(width), m_height(height) {
    Create();
}

CARET::CARET(CWnd* owner, HBITMAP bitmap) : m_owner(owner), m_bitmap(bitmap) {
    BITMAP info{};
    if (bitmap && ::GetObjectA(bitmap, sizeof info, &info)) {
        m_width = info.bmWidth;
        m_height = info.bmHeight;
    }
    Create();
}

void CARET::Create() {
    if (!m_owner || !m_owner->GetSafeHwnd() || ::GetFocus() != m_owner->m_hWnd)
        return;
    m_shown = 1;
    HBITMAP shape = m_bitmap ? m_bitmap : m_kind == KIND_GREY ? reinterpret_cast<HBITMAP>(1) : nullptr;
    ::CreateCaret(m_owner->m_hWnd, shape, m_bitmap ? 0 : m_width, m_bitmap ? 0 : m_height);
    ::SetCaretPos(m_x, m_y);
    ::ShowCaret(m_owner->m_hWnd);
}

void CARET::SetPosition(int x, int y) {
    if (m_bitmap) {
        // A bitmap of 8 by 16 placed at 100, 50 is stored as 92, 34.
        x -= m_width;
        y -= m_height;
    }
    m_x = x;
    m_y = y;
    if (m_shown)
        ::SetCaretPos(m_x, m_y);
}

void CARET::SetSize(int width, int height) {
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    if (m_shown) {
        // The system caret's size is fixed when it is created, so a new size needs a new caret.
        Destroy();
        Create();
    }
}

int CARET::Destroy() {
    const int was = m_shown;
    if (m_shown) {
        ::DestroyCaret();
        m_shown = 0;
    }
    return was;
}
