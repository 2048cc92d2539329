/*
 * Holds the common part of the markers drawn over the scene, together with their GDI drawing
 * helpers. A marker is built from a node or from a box and matrix, Place then projects its box
 * through the view, and HitTest reads the bounds that Place left, so placing must come first. The
 * helpers draw on a device context and also log their calls to a MARKER_RECORDER registered for
 * that context. Pens are created on first use and shared from then on.
 */
#include "scene/MARKER.h"

#include <map>

#include "lang/KClass.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/MA_BASELINE.h"
#include "scene/MA_FIELD.h"
#include "scene/MA_IBEAM.h"
#include "scene/MA_NEWLINE.h"
#include "scene/MA_QUAD.h"
#include "scene/MA_TAB.h"
#include "scene/MA_TABLIST.h"
#include "scene/LETTER.h"

IMPLEMENT_DYNAMIC(MARKER, KOBJ)
IMPLEMENT_KCLASS(MARKER, "makr")

MARKER::MARKER(const KCLASS_REC* record) : KOBJ(record) {
    m_nodeMatrix.SetIdentity();
    m_viewMatrix.SetIdentity();
}

// A null node leaves both matrices at identity.
MARKER::MARKER(const KCLASS_REC* record, DNODE* node) : MARKER(record) {
    m_node = node;
    if (!node)
        return;
    // A letter places itself in its field (row, glyph and fitting), not by a transform of its own.
    auto* letter = dynamic_cast<LETTER*>(node);
    FIELD* field = letter ? letter->GetField() : nullptr;
    if (field) {
        D4MATRIX fieldMatrix;
        field->GetWorldMatrix(fieldMatrix);
        // The letter's matrix is combined with its field's world matrix. A letter outside a field
        // falls back to its own world matrix below.
        letter->GetMatrix().Product(m_nodeMatrix, fieldMatrix);
    } else {
        node->GetWorldMatrix(m_nodeMatrix);
    }
}

MARKER::MARKER(const KCLASS_REC* record, const WRECT& box, const D4MATRIX& nodeMatrix, int selected)
    : MARKER(record) {
    m_box = box;
    m_nodeMatrix = nodeMatrix;
    m_selected = selected;
}

MARKER::~MARKER() = default;

// Markers cannot be duplicated through this method; callers get null.
KOBJ* MARKER::Dup() const {
    debug_printf("MARKER::Dup invoked!");
    return nullptr;
}

// Must run again whenever the view matrix changes, because the quad and bounds are kept from the
// last call. The placed box takes the node matrix alone, while the quad takes node and view
// together. Answers whether the quad is still an upright rectangle.
BOOL MARKER::Place(const D4MATRIX& viewMatrix) {
    m_placedBox = m_box;
    m_placedBox.Transform(m_nodeMatrix);
    m_nodeMatrix.Product(m_viewMatrix, viewMatrix);
    quad_from_drect(m_quad, m_box, m_viewMatrix);
    quad_bounds(m_quad, m_bounds);
    m_axisAligned = quad_is_rect(m_quad) ? 1 : 0;
    return m_axisAligned;
}

double MarkerLetterWidth(const LETTER* letter) {
    // The centre offset is taken off both sides: an advance of 10 with an offset of 1 gives 8.
    return letter ? letter->m_advance - 2 * letter->m_centerOffset : 0;
}

// Tests the bounding rectangle, so a rotated marker is also hit in the corners outside its quad.
// Rectangles that merely touch do not meet.
BOOL MARKER::HitTest(const RECT& rect) const {
    RECT meet;
    return IntersectRect(&meet, &rect, &m_bounds);
}

// Compares what the marker was made with, not its placement or node. The cast is unchecked, so
// other must be a MARKER.
BOOL MARKER::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const MARKER&>(other);
    return m_box.IsEqual(o.m_box) && m_selected == o.m_selected && m_nodeMatrix.IsEqual(o.m_nodeMatrix);
}

// ---- pens and drawing helpers ------------------------------------------------------------------

HPEN MarkerWhitePen() { return static_cast<HPEN>(GetStockObject(WHITE_PEN)); }

// The static handle is shared by all callers and must not be deleted by them; MarkerSelectPen also
// recognizes pens by comparing these handles.
HPEN MarkerDottedPen() {
    static HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 255, 255));
    return pen;
}

HPEN MarkerHatchPen() {
    static HPEN pen = [] {
        LOGBRUSH brush{BS_SOLID, RGB(255, 255, 255), 0};
        // The user style draws 1 unit and skips 3.
        const DWORD style[2] = {1, 3};
        return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &brush, 2, style);
    }();
    return pen;
}

HPEN MarkerRedDottedPen() {
    static HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    return pen;
}

namespace {

std::map<HDC, MARKER_RECORDER*>& MarkerRecorders() {
    static std::map<HDC, MARKER_RECORDER*> recorders;
    return recorders;
}

void MarkerRecord(HDC dc, const std::string& call) {
    auto& recorders = MarkerRecorders();
    // With no recorder registered, drawing skips the lookup.
    if (recorders.empty())
        return;
    auto at = recorders.find(dc);
    if (at != recorders.end())
        at->second->calls.push_back(call);
}

std::string MarkerText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace

// Each device context has one entry, so a later recorder on the same context takes over. The
// destructor removes the entry, which keeps the map from pointing at a destroyed recorder.
MARKER_RECORDER::MARKER_RECORDER(HDC dc) : m_dc(dc) { MarkerRecorders()[dc] = this; }

MARKER_RECORDER::~MARKER_RECORDER() { MarkerRecorders().erase(m_dc); }

// Answers the object selected before, which the caller needs to restore the context.
HGDIOBJ MarkerSelectPen(HDC dc, HPEN pen) {
    const char* name = pen == MarkerWhitePen()    ? "white"
                       : pen == MarkerDottedPen() ? "dotted"
                       : pen == MarkerHatchPen()  ? "hatch"
                       : pen == MarkerRedDottedPen() ? "red dotted"
                                                     : "other";
    MarkerRecord(dc, std::string("pen ") + name);
    return SelectObject(dc, pen);
}

int MarkerSetRop(HDC dc, int rop) {
    MarkerRecord(dc, "rop " + std::to_string(rop));
    return SetROP2(dc, rop);
}

void MarkerInvert(HDC dc, const RECT& r) {
    MarkerRecord(dc, "invert " + MarkerText(r));
    // PATINVERT combines the current brush with the pixels by XOR, so the same call made twice
    // restores them.
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATINVERT);
}

void MarkerEllipse(HDC dc, const RECT& r) {
    MarkerRecord(dc, "ellipse " + MarkerText(r));
    Ellipse(dc, r.left, r.top, r.right, r.bottom);
}

void MarkerLine(HDC dc, POINT a, POINT b) {
    MarkerRecord(dc, "line " + std::to_string(a.x) + "," + std::to_string(a.y) + "-" + std::to_string(b.x) + "," +
                   std::to_string(b.y));
    MoveToEx(dc, a.x, a.y, nullptr);
    // LineTo leaves out the end point, so with thin pens the joined edges of a polygon do not draw
    // a corner twice, which would show under an inverting mode.
    LineTo(dc, b.x, b.y);
}

void MarkerPolygon(HDC dc, const POINT* points, int count) {
    for (int i = 0; i < count; i++)
        MarkerLine(dc, points[i], points[(i + 1) % count]);
}

BOOL MarkerFrameHit(const RECT& rect, const RECT& sides, const RECT& span) {
    const RECT& b = sides;
    const RECT& v = span;
    // Builds a strip 2 units thick for each side: sides says where the edges lie and span how far
    // they run. With both at 10,10,50,30 the left strip is 10,10,12,32, and a small rectangle in
    // the middle misses all four.
    const RECT strips[4] = {{b.left, v.top, b.left + 2, v.bottom + 2},
                            {v.left, b.top, v.right + 2, b.top + 2},
                            {b.right, v.top, b.right + 2, v.bottom + 2},
                            {v.left, b.bottom, v.right + 2, b.bottom + 2}};
    for (const RECT& strip : strips) {
        RECT meet;
        if (IntersectRect(&meet, &rect, &strip))
            return TRUE;
    }
    return FALSE;
}

void MarkerHatch(HDC dc, const RECT& bounds, const RECT& visible) {
    RECT r;
    if (!IntersectRect(&r, &bounds, &visible))
        return;
    HGDIOBJ old = MarkerSelectPen(dc, MarkerHatchPen());
    // Rounds the top up to a multiple of 12, so a top of 5 starts at 12 and a top of 24 at 24.
    // Lines stay on one grid however the visible part is cut.
    for (LONG y = (r.top + 11) / 12 * 12; y < r.bottom; y += 12)
        MarkerLine(dc, POINT{r.left, y}, POINT{r.right, y});
    SelectObject(dc, old);
}

void register_marker_kclasses() {
    register_kclass(KCLASS_RECORD(MA_QUAD));
    register_kclass(KCLASS_RECORD(MA_IBEAM));
    register_kclass(KCLASS_RECORD(MA_NEWLINE));
    register_kclass(KCLASS_RECORD(MA_TAB));
    register_kclass(KCLASS_RECORD(MA_TABLIST));
    register_kclass(KCLASS_RECORD(MA_FIELD));
    register_kclass(KCLASS_RECORD(MA_BASELINE));
}
