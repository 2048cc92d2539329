/*
 * Shows progress by uncovering a bar bitmap over a background bitmap, from the left or from the
 * bottom up. SetPos stores the position and asks for a repaint; OnPaint then composes both
 * pictures on an off-screen surface and draws that in one go. Initialize must have loaded the
 * bitmaps before anything is shown.
 */
#include "shell/DibProgress.h"

#include <algorithm>
#include <cstdlib>

IMPLEMENT_DYNAMIC(DibProgress, CWnd)

BEGIN_MESSAGE_MAP(DibProgress, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

DibProgress::DibProgress() : m_minimum(0), m_maximum(100), m_position(0), m_inset(0), m_vertical(0), m_smoothing(0) {}

BOOL DibProgress::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The window class is registered on first use and its name shared by all later bars.
    static CString className;
    if (className.IsEmpty())
        className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    return CWnd::Create(className, "ZandorProgress", style, rect, parent, id);
}

BOOL DibProgress::Initialize(LPCTSTR backgroundName, LPCTSTR barName, int inset, int vertical, int smoothing) {
    m_minimum = 0;
    m_maximum = 100;
    if (m_position) {
        m_position = 0;
        if (GetSafeHwnd())
            Invalidate(TRUE);
    }
    m_inset = inset;
    m_vertical = vertical;
    m_smoothing = smoothing;
    m_background.LoadResource(backgroundName);
    m_bar.LoadResource(barName);
    // The surface is drawn into: it needs bits of its own.
    m_surface.LoadResource(barName, TRUE);
    return TRUE;
}

void DibProgress::SetRange(int minimum, int maximum) {
    // Neither repaints nor adjusts the position; the new range shows at the next paint.
    m_minimum = minimum;
    m_maximum = maximum;
}

void DibProgress::SetPos(int position, BOOL smooth) {
    // Smoothing takes a weighted mean with the old position. With a smoothing of 3, going from 20
    // towards 60 gives (60 + 3 * 20) / 4 = 30.
    if (smooth && m_smoothing > 0)
        position = (position + m_smoothing * m_position) / (m_smoothing + 1);
    if (position == m_position)
        return;
    m_position = std::min(position, m_maximum);
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

CRect DibProgress::GetFilledRect() const {
    int width = m_surface.Width();
    int height = std::abs(m_surface.Height());
    // An empty or reversed range counts as no progress, which also avoids dividing by zero.
    double f = m_maximum > m_minimum ? double(m_position - m_minimum) / double(m_maximum - m_minimum) : 0.0;
    // A position below the minimum shows an empty bar.
    if (m_vertical) {
        // The inset is the part filled even at the minimum. For a height of 100, an inset of 10
        // and half progress, top is 100 - 45 - 10 = 45.
        int top = height - static_cast<int>(f * (height - m_inset)) - m_inset;
        return CRect(0, std::clamp(top, 0, height), width, height);
    }
    int right = m_inset + static_cast<int>(f * (width - m_inset));
    return CRect(0, 0, std::clamp(right, 0, width), height);
}

void DibProgress::OnPaint() {
    CPaintDC dc(this);
    if (m_surface.IsEmpty())
        return;
    // The background goes first to wipe the previous bar, as the surface keeps its pixels between
    // paints.
    m_surface.Copy(m_background);
    CRect filled = GetFilledRect();
    if (!filled.IsRectEmpty()) {
        // Source and target share the same corner, so the bar picture is uncovered in place, not
        // shifted or stretched.
        POINT from = filled.TopLeft();
        m_surface.Copy(m_bar, &filled, &from);
    }
    m_surface.Draw(&dc);
}

BOOL DibProgress::OnEraseBkgnd(CDC*) { return TRUE; }
