// KGEN_VIEW: the window onto a rolling or crawling title's scroll area, and the text cursor and the
// visible area following each other.
#include <algorithm>

#include "render/CANVAS.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/MARKER_SET.h"
#include "scene/TextCursor.h"

namespace {

// text_cursor's direction that puts the cursor at the letter nearest a point.
constexpr int kCursorScroll = 41;

}  // namespace

// A point is a row vector here: x and y weigh the first two matrix rows and m30, m31 add the
// shift. Depth is left out.
D2POINT KGEN_VIEW::DeviceToCanvasRect(int x, int y) const {
    // The inverse canvas matrix has no rotation: the corners map one to one.
    const D4MATRIX& m = m_inverseCanvasMatrix;
    return D2POINT{x * m.m00 + y * m.m10 + m.m30, x * m.m01 + y * m.m11 + m.m31};
}

// The reverse of DeviceToCanvasRect. Adding 0.5 before the cast rounds a coordinate at or above
// zero to the nearest pixel: 10.6 becomes 11.1 and then 11.
POINT KGEN_VIEW::CanvasToDevice(const D2POINT& p) const {
    const D4MATRIX& m = m_canvasMatrix;
    return POINT{static_cast<LONG>(p.x * m.m00 + p.y * m.m10 + m.m30 + 0.5),
                 static_cast<LONG>(p.x * m.m01 + p.y * m.m11 + m.m31 + 0.5)};
}

void KGEN_VIEW::UpdateScrollSizes() {
    KGEN_DOC* doc = GetDocument();
    if (!doc || !GetSafeHwnd())
        return;
    // Setting the sizes may show or hide scroll bars, which changes the client size: twice.
    for (int pass = 0; pass < 2; pass++) {
        // The client rectangle is asked for only while it is empty; after that the call at the end
        // of the pass keeps it current.
        if (::IsRectEmpty(&m_clientRect))
            CWnd::GetClientRect(&m_clientRect);
        ComputeMatrices();
        const SIZE size = doc->GetScrollSize();
        // An unchanged size ends the work here, in the first pass or, when the new client size
        // made no difference, in the second.
        if (size.cx == m_totalLog.cx && size.cy == m_totalLog.cy)
            return;
        // One page is the whole client area, so a click beside the scroll box moves by a full
        // window.
        const SIZE page = {m_clientRect.right - m_clientRect.left, m_clientRect.bottom - m_clientRect.top};
        SetScrollSizes(MM_TEXT, size, page);
        CWnd::GetClientRect(&m_clientRect);
    }
}

// Records a new scroll position and all that follows from it: canvas origin, visible box, matrices
// and redraw. It does not move the scroll bars. An unchanged position returns FALSE and causes no
// redraw.
BOOL KGEN_VIEW::SetScrollOrigin(int x, int y) {
    if (x == m_scrollPosition.x && y == m_scrollPosition.y)
        return FALSE;
    m_scrollPosition = POINT{x, y};
    m_scrollOrigin = DeviceToCanvasRect(x, y);
    const WRECT& canvas = CANVAS::Current();
    // Canvas y runs upwards, so the bottom is the top less the canvas height.
    m_visibleBox.Set(m_scrollOrigin.x, m_scrollOrigin.y, m_scrollOrigin.x + canvas.Width(),
                     m_scrollOrigin.y - canvas.Height());
    ComputeMatrices();
    m_setupPending = 1;
    if (KGEN_DOC* doc = GetDocument()) {
        doc->SetRedrawLevel(2);
        KGEN_DOC::AddChangedBox(doc, m_visibleBox);
    }
    if (!(m_pressState == 1 && m_dragging))
        m_markers->DetachMarkers();
    return TRUE;
}

// Takes over the position CScrollView holds. The cursor is looked at only if that position really
// changed.
void KGEN_VIEW::SyncScroll() {
    const CPoint position = GetDeviceScrollPosition();
    if (SetScrollOrigin(position.x, position.y))
        BringCursorIntoView();
}

BOOL KGEN_VIEW::GetCursorBox(WRECT& box) const {
    KGEN_DOC* doc = GetTitle();
    LETTER* letter = doc ? GetCursorLetter(doc) : nullptr;
    if (!letter)
        return FALSE;
    if (!letter->Is(LF_NEWLINE | LF_CONTROL)) {
        letter->GetWorldLayoutBox(box);
        return TRUE;
    }
    // A letter that ends a row draws nothing and keeps no world place of its own: its layout box
    // at its row position, starting at the row end, through the field's world matrix.
    box = letter->GetLayoutBox();
    const double width = box.right - box.left;
    // Only the vertical part of this offset lasts, since left and right are both set anew from the
    // row end. The width was taken beforehand for that reason.
    box.Offset(letter->m_x, letter->m_y);
    box.left = letter->GetRowEndEdge();
    box.right = box.left + width;
    if (FIELD* field = letter->GetField()) {
        D4MATRIX world;
        field->GetWorldMatrix(world);
        box.Transform(world);
    }
    return TRUE;
}

// Moves only CScrollView's own position. The caller must follow with SyncScroll or
// SetScrollOrigin, or the visible box stays behind.
void KGEN_VIEW::ScrollToDevice(POINT point) {
    point.x = std::max<LONG>(0, point.x);
    point.y = std::max<LONG>(0, point.y);
    ScrollToPosition(point);
}

// Moves the visible area to the cursor, where BringCursorIntoView moves the cursor to the visible
// area.
void KGEN_VIEW::KeepCursorVisible() {
    KGEN_DOC* doc = GetDocument();
    if (!doc || m_pressState == 1 || m_scrollPosition.x < 0 || !doc->IsScrolling())
        return;
    WRECT box;
    if (!GetCursorBox(box))
        return;
    const WRECT& v = m_visibleBox;
    if (box.left >= v.left && box.right <= v.right && box.top <= v.top && box.bottom >= v.bottom)
        return;
    const WRECT& canvas = CANVAS::Current();
    D2POINT corner{v.left, v.top};
    if (doc->IsHorizontalScroll()) {
        if (v.left <= box.left) {
            if (box.right <= v.right)
                return;
            // Past the right edge, the cursor lands three quarters across. With a canvas 8 wide
            // and the letter at 20, the view starts at 14 and ends at 22.
            corner.x = box.left - 0.75 * canvas.Width();
        } else {
            corner.x = box.left - 0.25 * canvas.Width();
        }
    } else {
        // The height shared by letter and view, negative when they are apart. A sixth of the view
        // is enough to leave things alone.
        const double inside = std::min(box.top, v.top) - std::max(box.bottom, v.bottom);
        if (inside >= v.Height() / 6)
            return;
        // A letter above the view gets a tenth of the canvas over its top; one below gets a tenth
        // under its bottom. With height 10 and a bottom of -30, the view runs from -21 to -31.
        corner.y = v.bottom < box.bottom ? box.top + 0.1 * canvas.Height() : box.bottom + 0.9 * canvas.Height();
    }
    const D4MATRIX& m = m_canvasMatrix;
    const POINT target = {static_cast<LONG>(corner.x * m.m00 + corner.y * m.m10 + m.m30),
                          static_cast<LONG>(corner.x * m.m01 + corner.y * m.m11 + m.m31)};
    ScrollToDevice(target);
    SyncScroll();
}

void KGEN_VIEW::BringCursorIntoView() {
    KGEN_DOC* doc = GetDocument();
    if (!doc || doc != FindCurrentKgenDoc() || doc->HasSelection() || m_pressState == 1 || !doc->IsScrolling())
        return;
    LETTER* letter = GetCursorLetter(doc);
    WRECT box;
    if (!letter || !GetCursorBox(box))
        return;
    const WRECT& v = m_visibleBox;
    if (doc->IsHorizontalScroll()) {
        // A cursor that still touches the visible area stays. One wholly outside goes to the
        // middle of the area, at the same height.
        if (box.right < v.left || box.left > v.right)
            cmd_text_cursor(kCursorScroll, (v.left + v.right) / 2, letter->m_y, 0, 0);
    } else {
        const double inside = std::min(box.top, v.top) - std::max(box.bottom, v.bottom);
        if (inside < v.Height() / 6)
            cmd_text_cursor(kCursorScroll, letter->m_x, (v.top + v.bottom) / 2, 0, 0);
    }
}

void KGEN_VIEW::ScrollToTop() {
    KGEN_DOC* doc = GetDocument();
    if (!GetSafeHwnd() || !doc || !doc->IsVerticalScroll())
        return;
    ScrollToPosition(CPoint(GetDeviceScrollPosition().x, 0));
    SyncScroll();
}

void KGEN_VIEW::ScrollToBottom() {
    KGEN_DOC* doc = GetDocument();
    if (!GetSafeHwnd() || !doc || !doc->IsVerticalScroll())
        return;
    // The last position that still fills the window: a total of 3000 in a window of 500 gives
    // 2500. A title shorter than the window gives 0.
    const int bottom = std::max<LONG>(0, m_totalDev.cy - (m_clientRect.bottom - m_clientRect.top));
    ScrollToPosition(CPoint(GetDeviceScrollPosition().x, bottom));
    SyncScroll();
}

void KGEN_VIEW::ScrollToCanvasPoint(const D2POINT& point) {
    const POINT device = CanvasToDevice(point);
    UpdateScrollSizes();
    ScrollToDevice(device);
    // The position is read back because CScrollView limits it to the scroll range. SetScrollOrigin
    // is called directly, so the text cursor is not moved as SyncScroll might do.
    const CPoint position = GetDeviceScrollPosition();
    SetScrollOrigin(position.x, position.y);
}

void KGEN_VIEW::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
    // The base class goes first, since SyncScroll reads the position it leaves.
    CScrollView::OnVScroll(code, position, bar);
    SyncScroll();
}

void KGEN_VIEW::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
    CScrollView::OnHScroll(code, position, bar);
    SyncScroll();
}
