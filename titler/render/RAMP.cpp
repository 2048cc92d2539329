/*
 * Paints a detail with a four-corner colour ramp and an optional highlight band. PaintDetail works
 * out the frame the ramp is spread over, from one letter, a stretch of nodes or the whole canvas,
 * and keeps it in m_frame. GetGlyphDesc turns that frame into device corners and asks the glyph
 * manager for the picture, passing it to the renderer when it is not rendered yet, so the frame
 * has to be set first. Paint draws a preview that needs neither. cmd_ramp builds a ramp from
 * command arguments, and MakeAction writes those arguments out again.
 */
#include "render/RAMP.h"

#include <algorithm>
#include <cmath>

#include "app/DITHER_RAMP_PAINTER.h"
#include "app/PREFERENCE.h"
#include "app/TarsoSerializeSchema.h"
#include "imaging/FBUF.h"
#include "lang/ARCHIVE.h"
#include "lang/IQUAD.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KPlayer.h"
#include "lang/KStrings.h"
#include "lang/KUtil.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/CANVAS.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_RENDERER.h"
#include "render/RAMP_GLYPH_DESC.h"
#include "render/RAMP_PAINTER.h"
#include "scene/DNODE.h"
#include "scene/NODE_BOUNDS.h"
#include "scene/SHADOW.h"

IMPLEMENT_SERIAL(RAMP, SHADER, 1)
IMPLEMENT_KCLASS(RAMP, "rmps")

#define ROUTINE(f) reinterpret_cast<const void*>(&(f))

RAMP::RAMP() : SHADER(KCLASS_RECORD(RAMP), SHADER_GROUP_LETTER) {}

RAMP::RAMP(KCOLOR* topLeft, KCOLOR* topRight, KCOLOR* bottomLeft, KCOLOR* bottomRight, double opacity,
           double hscale, double vscale, int hilightOn, double hilightHoffset, double hilightVoffset,
           double hilightDirection, double hilightThickness, KCOLOR* hilightColor, int group)
    : SHADER(KCLASS_RECORD(RAMP), group),
      m_opacity(opacity),
      m_hscale(hscale),
      m_vscale(vscale),
      m_hilightOn(static_cast<BYTE>(hilightOn ? 1 : 0)),
      m_hilightHoffset(hilightHoffset),
      m_hilightVoffset(hilightVoffset),
      m_hilightDirection(hilightDirection),
      m_hilightThickness(hilightThickness),
      m_hilightColor(hilightColor) {
    // The colours are kept in reading order, while the frame's corners run round from the bottom
    // left; code that pairs the two has to reorder them, as Paint does.
    m_corners[0] = topLeft;
    m_corners[1] = topRight;
    m_corners[2] = bottomLeft;
    m_corners[3] = bottomRight;
}

RAMP::RAMP(const RAMP& other)
    : SHADER(other),
      OWNED_GLYPH_DESC_LIST<RAMP>(other),
      m_opacity(other.m_opacity),
      m_hscale(other.m_hscale),
      m_vscale(other.m_vscale),
      m_hilightOn(other.m_hilightOn),
      m_hilightHoffset(other.m_hilightHoffset),
      m_hilightVoffset(other.m_hilightVoffset),
      m_hilightDirection(other.m_hilightDirection),
      m_hilightThickness(other.m_hilightThickness),
      m_desc(other.m_desc) {
    // The colours are duplicated so that the copy does not share them, but the rendered descriptor
    // is shared. The frame, origin and stamp are not carried over.
    for (int i = 0; i < 4; i++)
        m_corners[i] = static_cast<KCOLOR*>(KOBJ::CallDup(other.m_corners[i]));
    m_hilightColor = static_cast<KCOLOR*>(KOBJ::CallDup(other.m_hilightColor));
}

uint32_t RAMP::GetCornerPacked(int corner) const {
    // A corner outside 0-3 or without a colour gives 0, which Paint blends as fully transparent.
    const KCOLOR* colour = corner >= 0 && corner < 4 ? m_corners[corner].Get() : nullptr;
    return colour ? colour->GetPacked() : 0;
}

// ---- equality and copies ----------------------------------------------------------------------------

namespace {
// Two missing colours count as the same; a missing one never equals a present one.
BOOL SameColour(const KCOLOR* a, const KCOLOR* b) { return a == b || (a && b && a->IsEqual(b)); }
}  // namespace

BOOL RAMP::IsEqualData(const KOBJ& other) const {
    // The cast is unchecked: the caller must pass a RAMP.
    const auto& o = static_cast<const RAMP&>(other);
    if (!SHADER::IsEqualData(other))
        return FALSE;
    for (int i = 0; i < 4; i++)
        if (!SameColour(m_corners[i], o.m_corners[i]))
            return FALSE;
    // The numbers are compared exactly, without a tolerance. Ramps made by cmd_ramp have theirs
    // rounded to steps of 0.01, so equal settings do compare equal. The frame and descriptor are
    // results and not settings, and are left out here.
    return SameColour(m_hilightColor, o.m_hilightColor) && m_opacity == o.m_opacity && m_hscale == o.m_hscale &&
           m_vscale == o.m_vscale && m_hilightOn == o.m_hilightOn && m_hilightHoffset == o.m_hilightHoffset &&
           m_hilightVoffset == o.m_hilightVoffset && m_hilightDirection == o.m_hilightDirection &&
           m_hilightThickness == o.m_hilightThickness;
}

GLYPH_DESC_LIST* RAMP::ListDup() const {
    auto* copy = new RAMP(*this);
    // Serialize gives this copy to the loaded descriptor as its source; a copy that kept m_desc
    // would point back at that same descriptor.
    copy->m_desc = nullptr;
    return copy->GetGlyphDescList();
}

void RAMP::ListDump() const {
    debug_printf(" RAMP (0x0%x)   Opac: %f   Hz scale: %f   Vt scale: %f\n",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), m_opacity, m_hscale, m_vscale);
    debug_printf("        Hilite?: %d   Hilite dir: %f   Thickness: %f   Hz offset: %f   Vt offset: %f\n",
                 m_hilightOn, m_hilightDirection, m_hilightThickness, m_hilightHoffset, m_hilightVoffset);
}

BOOL RAMP::IsShareable(TARSO_DOC* document) const {
    auto* title = dynamic_cast<KGEN_DOC*>(document);
    return title && title->m_storedOptions == 1;
}

// ---- stored form --------------------------------------------------------------------------------------

void RAMP::Serialize(CArchive& ar) {
    // The five colours come first in both directions, before the branch, so the order here is the
    // order in the file.
    const int schema = TarsoSerializeSchema(ar, this, 2);
    for (KPTR<KCOLOR>& corner : m_corners)
        corner.Serialize(ar);
    m_hilightColor.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_opacity << m_hscale << m_vscale << m_hilightOn << m_hilightHoffset << m_hilightVoffset
           << m_hilightDirection << m_hilightThickness << m_group << static_cast<BYTE>(0);
        // A descriptor is always written, if only an empty one, because loading always reads one.
        // It stays empty without a title document, or when the document's stored options are 1,
        // the same value IsShareable asks for.
        KPTR<GLYPH_DESC> desc;
        KGEN_DOC* title = ARCHIVE::GetKgenDoc(ar);
        if (m_desc && title && title->m_storedOptions != 1) {
            desc = GetGlyphMgr()->GetGlyph(m_desc);
            // A picture not yet rendered gets its glyph and a render step before it is stored; one
            // that has failed is not tried again.
            if (desc && !GLYPH_DESC::IsRendered(desc) && !desc->m_failed) {
                if (!desc->GetGlyph())
                    desc->CreateGlyph();
                desc->RenderStep(1);
            }
        }
        desc.Serialize(ar);
        return;
    }
    BYTE spare = 0;
    ar >> m_opacity >> m_hscale >> m_vscale;
    // Schema 1 has no highlight flag. Taking it as on leaves the thickness to decide, since Paint
    // draws no band at thickness 0.
    if (schema >= 2)
        ar >> m_hilightOn;
    else
        m_hilightOn = 1;
    ar >> m_hilightHoffset >> m_hilightVoffset >> m_hilightDirection >> m_hilightThickness >> m_group >> spare;
    m_desc.Serialize(ar);
    // The frame and stamp are not in the file, so whatever this object held before loading is
    // dropped.
    m_frame.Clear();
    m_stamp = 0;
    // A descriptor that came with the file renders from a private copy of this ramp.
    if (m_desc && !m_desc->m_list) {
        // ListDup duplicates the colours as well, so a later change to this ramp does not reach
        // the source of the loaded picture.
        m_desc->SetDiskSource(ListDup());
        // Only a descriptor that has its glyph, or comes from a style file, is exchanged for the
        // manager's one.
        if (m_desc->GetGlyph() || m_desc->IsFromStyleFile())
            m_desc = GlyphMgrGetGlyph(GetGlyphMgr(), m_desc);
        KOBJ::AddToReferenceList(this);
    }
}

void RAMP::TakeContents(KOBJ* source) {
    auto* o = static_cast<RAMP*>(source);
    m_group = o->m_group;
    m_stamp = 0;
    // The colour objects are shared with the source here, not duplicated as in the copy
    // constructor.
    for (int i = 0; i < 4; i++)
        m_corners[i] = o->m_corners[i];
    m_opacity = o->m_opacity;
    m_hscale = o->m_hscale;
    m_vscale = o->m_vscale;
    m_hilightOn = o->m_hilightOn;
    m_hilightHoffset = o->m_hilightHoffset;
    m_hilightVoffset = o->m_hilightVoffset;
    m_hilightDirection = o->m_hilightDirection;
    m_hilightThickness = o->m_hilightThickness;
    m_hilightColor = o->m_hilightColor;
    // The frame and the rendered descriptor belong to the old values: made again when asked.
    m_frame = o->m_frame;
    // Frame, origin and descriptor come over together, so they still belong to one another and to
    // the settings taken above; only the stamp starts again at 0.
    m_origin = o->m_origin;
    m_desc = o->m_desc;
}

ACTION* RAMP::MakeAction() {
    // The slots follow the parameters of cmd_ramp, where the vertical scale (5) comes before the
    // horizontal one (6). The constructor takes those two the other way round.
    KVAL v[14];
    for (int i = 0; i < 4; i++)
        kval_set_object(m_corners[i], &v[i]);
    kval_set_double(m_opacity, &v[4]);
    kval_set_double(m_vscale, &v[5]);
    kval_set_double(m_hscale, &v[6]);
    kval_set_int(m_hilightOn, &v[7]);
    kval_set_double(m_hilightHoffset, &v[8]);
    kval_set_double(m_hilightVoffset, &v[9]);
    kval_set_double(m_hilightDirection, &v[10]);
    kval_set_double(m_hilightThickness, &v[11]);
    kval_set_object(m_hilightColor, &v[12]);
    kval_set_int(m_group, &v[13]);
    return make_action(ROUTINE(cmd_ramp), v, 14);
}

// ---- the glyph ----------------------------------------------------------------------------------------

GLYPH_DESC* RAMP::MapCorners(KGEN_RENDERER* renderer) {
    if (!renderer)
        return nullptr;
    DQUAD frame = m_frame;
    frame.Transform(renderer->GetRasterMatrix());
    // A frame far outside any picture (or none at all, from a broken file) makes no glyph.
    constexpr double kFar = 1 << 24;
    // The comparison is written so that a NaN coordinate fails it too. On this return m_desc and
    // m_origin keep their earlier values.
    for (int i = 0; i < 4; i++)
        if (!(std::fabs(frame.Corner(i).x) < kFar && std::fabs(frame.Corner(i).y) < kFar))
            return nullptr;
    IQUAD corners;
    quad_snap_to_rect(corners, frame);
    RECT bounds;
    quad_bounds(corners, bounds);
    // The corners are made relative to the top left of their bounds, and the position is kept
    // apart in the origin. Bounds from (100, 50) to (300, 90) give the origin (100, 50) and
    // corners within 0-200 and 0-40.
    const POINT origin{bounds.left, bounds.top};
    m_origin = origin;
    for (int i = 0; i < 4; i++) {
        corners.Corner(i).x -= origin.x;
        corners.Corner(i).y -= origin.y;
    }
    m_desc = new RAMP_GLYPH_DESC(GetGlyphDescList(), corners, origin, renderer->GetRaster());
    return m_desc;
}

GLYPH_DESC* RAMP::GetGlyphDesc(KGEN_RENDERER* renderer) {
    // MapCorners overwrites m_desc, so the earlier descriptor has to be held first to be compared
    // with the new one.
    KPTR<GLYPH_DESC> held = m_desc;
    if (!MapCorners(renderer))
        return nullptr;
    // The picture the ramp still holds serves again for the same frame at the same place and raster,
    // also after the glyph manager let go of it (a flush): it goes back to the manager unpainted.
    auto* kept = dynamic_cast<RAMP_GLYPH_DESC*>(held.Get());
    auto* made = static_cast<RAMP_GLYPH_DESC*>(m_desc.Get());
    // The offsets are compared besides Matches, because the corners are relative and the same
    // shape at another place has equal ones.
    if (kept && GLYPH_DESC::IsRendered(kept) && kept->Matches(made) && kept->m_offset.x == made->m_offset.x &&
        kept->m_offset.y == made->m_offset.y) {
        m_desc = GetGlyphMgr()->ObtainGlyph(kept);
        if (GLYPH_DESC::IsRendered(m_desc))
            return m_desc;
    }
    if (GLYPH_DESC::IsRendered(m_desc))
        return m_desc;
    // The manager may answer with another descriptor than the one passed in, so its answer
    // replaces m_desc before the state is tested again.
    m_desc = GetGlyphMgr()->ObtainGlyph(m_desc);
    if (GLYPH_DESC::IsRendered(m_desc))
        return m_desc;
    if (!m_desc || m_desc->m_failed)
        return nullptr;
    // The descriptor is returned although its picture is not finished; the caller has to expect
    // one that is not rendered yet.
    KGEN_RENDERER::FindQueued(renderer, m_desc);
    return m_desc;
}

// ---- the frame ----------------------------------------------------------------------------------------

namespace {

// The unit vector from P0 to P1; along x when the two coincide.
D2POINT Direction(const DQUAD& q) {
    // An edge from (0, 0) to (3, 4) gives (0.6, 0.8), the cosine and sine of its angle.
    D2POINT u{q.p1.x - q.p0.x, q.p1.y - q.p0.y};
    if (u.Normalize() == 0)
        u = D2POINT{1, 0};
    return u;
}

// The rectangle of a quadrilateral turned about the pivot into the direction's axes.
WRECT AlignedBounds(DQUAD q, const D2POINT& pivot, const D2POINT& u) {
    // The sine is negated to turn the direction back onto the x axis; Unaligned passes it
    // unnegated to undo this. Rectangles may be united only when they were made with the same
    // pivot and direction.
    q.Rotate(-u.y, u.x, pivot);
    WRECT r;
    q.GetBounds(r);
    return r;
}

// The rectangle as a quadrilateral turned back out of the direction's axes.
DQUAD Unaligned(const WRECT& r, const D2POINT& pivot, const D2POINT& u) {
    DQUAD q;
    q.SetFromRect(r);
    q.Rotate(u.y, u.x, pivot);
    return q;
}

bool OnCanvas(const WRECT& canvas, const D2POINT& p) {
    // Vertical values grow upwards here, so top is the larger one; a point on an edge counts as on
    // the canvas.
    return p.x >= canvas.left && p.x <= canvas.right && p.y >= canvas.bottom && p.y <= canvas.top;
}

// Moves the pair along the step while either of them lies on the canvas.
void Extend(D2POINT& a, D2POINT& b, const D2POINT& step, const WRECT& canvas) {
    // A zero step would never leave the canvas and would only run the loop to its bound.
    if (step.x == 0 && step.y == 0)
        return;
    // A frame far larger than the canvas stops at once; the bound only guards broken geometry.
    for (int n = 0; n < 100000 && (OnCanvas(canvas, a) || OnCanvas(canvas, b)); n++) {
        a.x += step.x, a.y += step.y;
        b.x += step.x, b.y += step.y;
    }
}

void Move(D2POINT& p, const D2POINT& by, double sign) {
    p.x += sign * by.x;
    p.y += sign * by.y;
}

}  // namespace

// Gives the detail's box and, for a shadow, how far the shadow is displaced. Either output may be
// null; for a detail that is not a shadow the offset is set to zero.
void ComputeRampGeometry(DNODE* node, DETAIL* detail, WRECT* box, D2POINT* offset) {
    NODE_BOUNDS bounds(node, 0, nullptr);
    auto* shadow = dynamic_cast<SHADOW*>(detail);
    static const int noOffset = 1;
    // A shadow's own box stands where its shape is; its offset (in its own direction) is handed
    // on separately.
    const WRECT own = bounds.Compute(node, 0, detail, 0, shadow ? &noOffset : nullptr);
    if (box)
        *box = own;
    if (!offset)
        return;
    *offset = D2POINT{};
    if (!shadow)
        return;
    NODE_BOUNDS moved(node, 0, nullptr);
    const WRECT with = moved.Compute(node, 0, detail, 0, nullptr);
    DQUAD a, b;
    a.SetFromRect(own);
    b.SetFromRect(with);
    D2POINT best{b.p0.x - a.p0.x, b.p0.y - a.p0.y};
    // For type 1 the first corner's movement is the offset. For the others the box can grow on
    // some sides only, so the corner that moved farthest is taken: a box of 0 to 100 both ways
    // that becomes 0 to 110 across and -10 to 100 up moves its bottom right corner by (10, -10),
    // the full offset, and its top left not at all.
    if (shadow->m_type != 1) {
        for (int i = 1; i < 4; i++) {
            const D2POINT d{b.Corner(i).x - a.Corner(i).x, b.Corner(i).y - a.Corner(i).y};
            if (d.x * d.x + d.y * d.y > best.x * best.x + best.y * best.y)
                best = d;
        }
    }
    double xscale = 1, yscale = 1;
    // The scale factors of the world matrix are applied to the offset, so a node shown at twice
    // its size gives twice the offset.
    node->GetCachedWorldMatrix().Decompose(1.0, &yscale, &xscale);
    *offset = D2POINT{best.x * xscale, best.y * yscale};
}

void MapRampPoint(DETAIL* detail, DQUAD& quad, const D2POINT& offset) {
    auto* shadow = dynamic_cast<SHADOW*>(detail);
    if (!shadow || (offset.x == 0 && offset.y == 0))
        return;
    DQUAD moved = quad;
    moved.Translate(offset);
    // A type 1 shadow takes the ramp along with it, and the frame keeps its shape.
    if (shadow->m_type == 1) {
        quad = moved;
        return;
    }
    // Other types get one upright rectangle over both places: 0 to 100 both ways with the offset
    // (10, -10) becomes 0 to 110 across and -10 to 100 up.
    WRECT a, b;
    quad.GetBounds(a);
    moved.GetBounds(b);
    a.Union(b);
    quad.SetFromRect(a);
}

void RAMP::PaintDetail(DNODE* node, DETAIL* detail) {
    // NeedsNewFrame fills in the group and the first and last node of the stretch; when it says
    // no, the present frame stays.
    int group = 0;
    DNODE* first = node;
    DNODE* last = node;
    if (!node || !NeedsNewFrame(node, detail, &group, &first, &last))
        return;
    DQUAD frame;
    D2POINT offset;
    if (group == SHADER_GROUP_LETTER) {
        node->GetDetailQuad(detail, frame, &offset);
        // The letter's quadrilateral is squared up along its own bottom edge, so a turned letter
        // gets a ramp turned with it.
        const D2POINT u = Direction(frame);
        frame = Unaligned(AlignedBounds(frame, frame.p0, u), frame.p0, u);
    } else if (group == SHADER_GROUP_WORD || group == SHADER_GROUP_ROW) {
        D2POINT pivot, u;
        WRECT all;
        bool any = false;
        // The walk ends after the last node, or earlier when the stretch has no next one.
        for (DNODE* n = first; n; n = n == last ? nullptr : NextInStretch(n)) {
            WRECT box;
            ComputeRampGeometry(n, detail, &box, nullptr);
            if (box.IsEmpty())
                ComputeRampGeometry(n, detail, &box, nullptr);
            if (box.IsEmpty())
                continue;
            DQUAD q;
            D2POINT ignored;
            n->GetDetailQuad(detail, q, &ignored);
            // The first node with a box sets the pivot and direction, and later ones are measured
            // in those axes. A stretch on a slope thus gets one sloping frame.
            if (!any) {
                pivot = q.p0;
                u = Direction(q);
                all = AlignedBounds(q, pivot, u);
                any = true;
            } else {
                all.Union(AlignedBounds(q, pivot, u));
            }
        }
        // When no node in the stretch has a box, the canvas serves as the frame.
        if (any)
            frame = Unaligned(all, pivot, u);
        else
            frame.SetFromRect(CANVAS::Current());
        if (any && group == SHADER_GROUP_ROW) {
            const WRECT& canvas = CANVAS::Current();
            // A row's ramp is widened past both sides of the canvas in steps of a tenth of its
            // width. With a width of 200 the step is 20, and a left edge at 100 on a canvas
            // starting at 0 takes six steps to -20, because 0 still counts as on it.
            const D2POINT step{(frame.p2.x - frame.p3.x) * 0.1, (frame.p2.y - frame.p3.y) * 0.1};
            Extend(frame.p0, frame.p3, D2POINT{-step.x, -step.y}, canvas);
            Extend(frame.p1, frame.p2, step, canvas);
        }
    } else {
        frame.SetFromRect(CANVAS::Current());
    }
    // A letter already has its offset from GetDetailQuad. For the wider groups it is worked out
    // once from the painted node and applied to the whole frame.
    if (group != SHADER_GROUP_LETTER && dynamic_cast<SHADOW*>(detail))
        ComputeRampGeometry(node, detail, nullptr, &offset);
    MapRampPoint(detail, frame, offset);

    // Each side moves by half of the change, which keeps the centre in place. At 150 the factor is
    // 0.25, so a width of 200 grows by 50 on each side to 300; 100 changes nothing.
    const double h = (m_hscale - 100) * 0.005;
    const D2POINT e{h * (frame.p2.x - frame.p3.x), h * (frame.p2.y - frame.p3.y)};
    Move(frame.p0, e, -1);
    Move(frame.p3, e, -1);
    Move(frame.p1, e, 1);
    Move(frame.p2, e, 1);
    // The height is scaled the same way about the centre. The horizontal moves shifted P1 and P2
    // equally, so the edge measured here is still the unscaled one.
    const double v = (m_vscale - 100) * 0.005;
    const D2POINT f{v * (frame.p2.x - frame.p1.x), v * (frame.p2.y - frame.p1.y)};
    Move(frame.p0, f, -1);
    Move(frame.p1, f, -1);
    Move(frame.p2, f, 1);
    Move(frame.p3, f, 1);

    // An equal frame is left alone, so painting again without a change marks nothing for
    // redrawing.
    if (!frame.IsEqual(m_frame)) {
        m_frame = frame;
        KGEN_DOC::AddChangedBox(node->GetDoc(), node->GetScreenRect());
    }
}

// ---- the preview ----------------------------------------------------------------------------------

void RAMP::Paint(FBUF* fbuf) {
    if (!fbuf || !fbuf->HasPixels())
        return;
    const RECT& r = fbuf->Bounds();
    // P0 bottom-left, P1 bottom-right, P2 top-right, P3 top-left of the buffer.
    const POINT corners[4] = {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}, {r.left, r.top}};
    const RGBA window = RGBA::FromValue(GetPreference()->GetWindowColor());
    // An opacity from a damaged file is held within its range.
    const double opacity = m_opacity == m_opacity ? std::clamp(m_opacity, 0.0, 100.0) : 100.0;
    uint32_t colours[4];
    for (int i = 0; i < 4; i++) {
        RGBA c = RGBA::FromValue(GetCornerPacked(i));
        // Scaling lowers the colour together with its alpha, and the window colour fills the rest.
        // With alpha 128 and a window channel of 200, a is 127 and (127 * 200 + 128) >> 8 adds 99.
        // The cap at 255 keeps the sum from wrapping in a byte.
        c.Scale(opacity * 0.01);
        const int a = 255 - c.alpha;
        c.red = static_cast<uint8_t>(std::min(255, c.red + ((a * window.red + 128) >> 8)));
        c.green = static_cast<uint8_t>(std::min(255, c.green + ((a * window.green + 128) >> 8)));
        c.blue = static_cast<uint8_t>(std::min(255, c.blue + ((a * window.blue + 128) >> 8)));
        c.alpha = 255;
        colours[i] = c.Value();
    }
    DITHER_RAMP_PAINTER painter;
    // The painter takes them bottom-left, bottom-right, top-right, top-left.
    painter.Setup(fbuf, corners, colours[2], colours[3], colours[1], colours[0], TRUE);
    painter.Reset();
    // The thickness test is written so that NaN also means no band.
    if (!m_hilightOn || !(m_hilightThickness > 0))
        return;
    const int h = r.bottom - r.top, w = r.right - r.left;
    // Offsets are percentages of the buffer's size from its centre: 25 in a buffer 200 wide puts
    // the band's centre at 100 + 50 = 150. A positive vertical offset moves it towards the bottom.
    const double x = (r.left + r.right) / 2 + w * m_hilightHoffset * 0.01;
    const double y = (r.top + r.bottom) / 2 + h * m_hilightVoffset * 0.01;
    // Constructing the object is all that is asked of it. The thickness is a percentage of the
    // height, so 10 in a buffer 40 high is 4 pixels.
    RAMP_PAINTER band(fbuf, 0.75, corners, x, y, m_hilightDirection, h * m_hilightThickness * 0.01,
                      m_hilightColor ? m_hilightColor->GetPacked() : 0, TRUE);
}

// ---- the command ----------------------------------------------------------------------------------

RAMP* cmd_ramp(KCOLOR* topLeft, KCOLOR* topRight, KCOLOR* bottomLeft, KCOLOR* bottomRight, double opacity,
               double vscale, double hscale, int hilightOn, double hilightHoffset, double hilightVoffset,
               double hilightDirection, double hilightThickness, KCOLOR* hilightColor, int group) {
    auto step = [](double v) { return round_to_step(v, 0.01); };
    // fmod keeps the sign of its argument, so 360 is added to a negative rest: -30 becomes 330,
    // and 725 becomes 5. An infinite direction gives NaN, which the last test turns into 0.
    double direction = std::fmod(step(hilightDirection), 360.0);
    if (direction < 0)
        direction += 360;
    if (!(direction == direction))
        direction = 0;
    // A missing right corner takes the colour to its left, so two colours make a plain vertical
    // ramp. A missing left corner is not filled in.
    auto* ramp = new RAMP(topLeft, topRight ? topRight : topLeft, bottomLeft, bottomRight ? bottomRight : bottomLeft,
                          step(opacity), step(hscale), step(vscale), hilightOn, step(hilightHoffset),
                          step(hilightVoffset), direction, step(hilightThickness), hilightColor, group);
    return ramp;
}

namespace {

// A colour argument: none for a missing one, a parameter error for another kind of object.
KCOLOR* ColourArg(const KVAL* value, int index) {
    KOBJ* object = k_object(value);
    if (!object)
        return nullptr;
    auto* colour = dynamic_cast<KCOLOR*>(object);
    if (!colour)
        k_param_error(ROUTINE(cmd_ramp), index, "Not a color");
    return colour;
}

int cmd_ramp_wrapper(KVAL* a, int) {
    RAMP* ramp = cmd_ramp(ColourArg(&a[0], 0), ColourArg(&a[1], 1), ColourArg(&a[2], 2), ColourArg(&a[3], 3),
                          kval_double(&a[4]), kval_double(&a[5]), kval_double(&a[6]), kval_int(&a[7]),
                          kval_double(&a[8]), kval_double(&a[9]), kval_double(&a[10]), kval_double(&a[11]),
                          ColourArg(&a[12], 12), kval_int(&a[13]));
    // The result takes the place of the first argument, so it is set only after the arguments have
    // been read.
    kval_set_object(ramp, &a[0]);
    return 0;
}

// The routine address is the same one that MakeAction and ColourArg pass, which ties recorded
// actions and parameter errors to this command. The row of nulls ends the table.
const K_BINDING kRampBindings[] = {{"ramp", cmd_ramp_wrapper, ROUTINE(cmd_ramp), nullptr},
                                   {nullptr, nullptr, nullptr, nullptr}};

}  // namespace

void register_ramp_commands() { k_plug_commands(kRampBindings); }
