/*
 * Draws a small symbol for each tab stop of a field along the bottom edge of its box. The
 * constructors give the marker a TABLIST object of its own, made by CopyOf, together with the
 * serial of the source list. Draw spreads the stops between the two bottom corners of the placed
 * quad, and IsEqualData compares the lists as well as the base data.
 */
#include "scene/MA_TABLIST.h"

#include "imaging/D2POINT.h"
#include "render/CANVAS.h"
#include "scene/FIELD.h"

IMPLEMENT_DYNCREATE(MA_TABLIST, MARKER)
IMPLEMENT_KCLASS(MA_TABLIST, "mtls")

namespace {

// Takes over the decimal character and the stops; a null list gives a null copy, which Draw and
// IsEqualData both allow for.
KPTR<TABLIST> CopyOf(const TABLIST* list) {
    if (!list)
        return nullptr;
    KPTR<TABLIST> copy(new TABLIST);
    copy->m_decimalChar = list->m_decimalChar;
    copy->m_stops = list->m_stops;
    return copy;
}

}  // namespace

MA_TABLIST::MA_TABLIST() : MARKER(KCLASS_RECORD(MA_TABLIST)) { m_reusable = 1; }

MA_TABLIST::MA_TABLIST(DNODE* node) : MARKER(KCLASS_RECORD(MA_TABLIST), node) {
    m_reusable = 1;
    auto* field = dynamic_cast<FIELD*>(node);
    // A null node or one that is not a field ends here without a list, so Draw shows nothing.
    if (!field)
        return;
    m_selected = field->IsSelected() ? 1 : 0;
    m_box = field->GetBoxRect();
    const CANVAS& canvas = CANVAS::Current();
    // The box becomes a strip on the field's bottom edge, a fiftieth of the canvas height: 10
    // units on a canvas 500 high. This height also sets the size of the symbols.
    m_box.top = m_box.bottom + (canvas.top - canvas.bottom) / 50;
    if (TABLIST* list = field->GetTablist()) {
        m_tablist = CopyOf(list);
        m_tablistSerial = static_cast<int>(list->GetSerial());
    }
}

MA_TABLIST::MA_TABLIST(const WRECT& box, const D4MATRIX& nodeMatrix, int selected, const TABLIST* tablist)
    : MARKER(KCLASS_RECORD(MA_TABLIST), box, nodeMatrix, selected) {
    m_reusable = 1;
    m_tablist = CopyOf(tablist);
    if (tablist)
        m_tablistSerial = static_cast<int>(tablist->GetSerial());
}

void MA_TABLIST::Draw(HDC dc, const RECT&) {
    if (!m_tablist || m_tablist->GetCount() == 0)
        return;
    const double h = m_box.top - m_box.bottom;
    D2POINT half, up;
    // The symbol's sides are transformed as vectors, so that they turn and scale with the view
    // matrix. If h comes to 20 pixels in an unrotated view, hv is 10 long, uv 20 long, d is 5 and
    // w is 0.
    D2POINT{h / 2, 0}.TransformVector(half, m_viewMatrix);
    D2POINT{0, h}.TransformVector(up, m_viewMatrix);
    const POINT hv{static_cast<LONG>(half.x), static_cast<LONG>(half.y)};
    const POINT uv{static_cast<LONG>(up.x), static_cast<LONG>(up.y)};
    const LONG d = hv.x / 2, w = hv.y / 2;
    const POINT c0 = m_quad.p0, c1 = m_quad.p1;
    HGDIOBJ old = MarkerSelectPen(dc, MarkerWhitePen());
    for (const TAB_STOP& stop : m_tablist->m_stops) {
        // The position is a percentage of the bottom edge, rounded to thousandths for integer
        // arithmetic. A stop at 25 gives t = 250; with c0.x = 100 and c1.x = 500, b.x is (125000 +
        // 75000) / 1000 = 200.
        const LONG t = static_cast<LONG>(stop.position * 10 + 0.5);
        const POINT b{(c1.x * t + c0.x * (1000 - t)) / 1000, (c1.y * t + c0.y * (1000 - t)) / 1000};
        const POINT u{b.x + uv.x, b.y + uv.y};
        switch (stop.kind) {
        // Two sides and a top bar, centered on the stop and open at the bottom.
        case TAB_CENTER:
            MarkerLine(dc, {u.x - d, u.y - w}, {b.x - d, b.y - w});
            MarkerLine(dc, {u.x + d, u.y + w}, {b.x + d, b.y + w});
            MarkerLine(dc, {u.x - d, u.y - w}, {u.x + d, u.y + w});
            break;
        // The bar at the top runs back from the stem, over the text that ends at the stop;
        // TAB_LEFT runs it forward.
        case TAB_RIGHT:
            MarkerLine(dc, b, u);
            MarkerLine(dc, {u.x - hv.x, u.y - hv.y}, u);
            break;
        case TAB_LEFT:
            MarkerLine(dc, b, u);
            MarkerLine(dc, u, {u.x + hv.x, u.y + hv.y});
            break;
        // A half-high frame open at the bottom, with a stem from its middle m up to u.
        case TAB_DECIMAL: {
            const POINT m = ipoint_weighted2(b, 1, u, 1);
            MarkerLine(dc, {m.x - d, m.y - w}, {b.x - d, b.y - w});
            MarkerLine(dc, u, m);
            MarkerLine(dc, {m.x + d, m.y + w}, {b.x + d, b.y + w});
            MarkerLine(dc, {m.x - d, m.y - w}, {m.x + d, m.y + w});
            break;
        }
        default:
            break;
        }
    }
    SelectObject(dc, old);
}

BOOL MA_TABLIST::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const MA_TABLIST&>(other);
    // The cast above is unchecked, so o is not read until the base comparison has passed.
    if (!MARKER::IsEqualData(other))
        return FALSE;
    // If either list is null, the markers are equal only when both are.
    if (!m_tablist || !o.m_tablist)
        return m_tablist.Get() == o.m_tablist.Get();
    return m_tablist->IsEqual(o.m_tablist);
}
