/*
 * Paints a ramp into a glyph in small steps, so that a caller can spread the work over several
 * calls. CreateGlyph must come first: it makes the empty glyph and the render state that
 * RenderStep then drives through Step until state 5. The gradient and the highlight go into one
 * frame buffer, which becomes the glyph's pixel array at the end. A render state exists only while
 * painting is under way, so success and failure both drop it. Matching rests on the corners and
 * not on the offset, so equal shapes at different places can match.
 */
#include "render/RAMP_GLYPH_DESC.h"

#include <algorithm>
#include <cmath>

#include "app/DITHER_RAMP_PAINTER.h"
#include "app/DocCommands.h"
#include "app/GLYPH_EXCEPTION.h"
#include "app/TarsoSerializeSchema.h"
#include "app/TarsoStatus.h"
#include "imaging/FBUF.h"
#include "imaging/PIXARR.h"
#include "lang/KStrings.h"
#include "render/RAMP.h"
#include "render/RAMP_PAINTER.h"

IMPLEMENT_SERIAL(RAMP_GLYPH_DESC, GLYPH_DESC, 1)
IMPLEMENT_KCLASS(RAMP_GLYPH_DESC, "rgd ")

// The painting of one ramp glyph: 0 set up, 1 gradient, 2 set up the highlight, 3 highlight,
// 4 store the pixels, 5 done.
struct RAMP_GLYPH_DESC::RENDER_STATE {
    // Set afresh by each RenderStep call, so the 50 milliseconds count per call and not for the
    // whole painting.
    uint32_t deadline = 0;
    DITHER_RAMP_PAINTER gradient;
    RAMP_PAINTER highlight;
    KPTR<FBUF> fbuf;
    BYTE state = 0;
    POINT corners[4] = {};
    RECT bounds = {0, 0, 0, 0};
};

RAMP_GLYPH_DESC::RAMP_GLYPH_DESC() : GLYPH_DESC(KCLASS_RECORD(RAMP_GLYPH_DESC), nullptr, RASTER(), 2) {}

RAMP_GLYPH_DESC::RAMP_GLYPH_DESC(GLYPH_DESC_LIST* list, const IQUAD& corners, POINT offset, const RASTER& raster)
    : GLYPH_DESC(KCLASS_RECORD(RAMP_GLYPH_DESC), list, raster, 2), m_corners(corners), m_offset(offset) {}

// Defined here because the unique_ptr member can delete a RENDER_STATE only where that type is
// complete.
RAMP_GLYPH_DESC::~RAMP_GLYPH_DESC() { ReleaseRenderState(); }

// Null when there is no owner or it is no ramp; Step then uses clear corners and leaves out the
// highlight.
RAMP* RAMP_GLYPH_DESC::GetRamp() const { return dynamic_cast<RAMP*>(m_owner.Get()); }

BOOL RAMP_GLYPH_DESC::Matches(const GLYPH_DESC* other) const {
    auto* o = dynamic_cast<const RAMP_GLYPH_DESC*>(other);
    return o && GLYPH_DESC::Matches(other) && quad_equal(m_corners, o->m_corners);
}

// Must agree with Matches: descriptors that match have to give equal keys. The corners are
// therefore mixed in, while the offset, which Matches ignores, stays out.
uint64_t RAMP_GLYPH_DESC::GetMatchKey() const {
    uint64_t key = GLYPH_DESC::GetMatchKey();
    for (int i = 0; i < 4; i++) {
        key = key * 1000003u + static_cast<uint32_t>(m_corners.Corner(i).x);
        key = key * 1000003u + static_cast<uint32_t>(m_corners.Corner(i).y);
    }
    return key;
}

void RAMP_GLYPH_DESC::Serialize(CArchive& ar) {
    const int schema = TarsoSerializeSchema(ar, this, 4);
    GLYPH_DESC::Serialize(ar);
    if (ar.IsStoring()) {
        quad_serialize(m_corners, ar);
        return;
    }
    if (schema <= 2) {
        // Older glyphs were painted into a rectangle the corners no longer describe.
        DetachGlyph();
        m_sourcePath.Empty();
        m_sourceOffset = 0;
        int32_t rect[4];
        ar >> rect[0] >> rect[1] >> rect[2] >> rect[3];
    } else {
        quad_serialize(m_corners, ar);
    }
    // Schema 2 has these bytes after its rectangle, schema 3 after its corners. They must be
    // consumed, or whatever follows in the archive would be read from the wrong place.
    if (schema == 2 || schema == 3) {
        BYTE skipped[8];
        if (ar.Read(skipped, 8) != 8)
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }
}

void RAMP_GLYPH_DESC::CreateGlyph() {
    SetGlyph(new GLYPH);
    m_state = std::make_unique<RENDER_STATE>();
}

int RAMP_GLYPH_DESC::ReleaseRenderState() {
    m_state.reset();
    return 1;
}

void RAMP_GLYPH_DESC::Step() {
    RENDER_STATE& s = *m_state;
    switch (s.state) {
    case 0: {
        for (int i = 0; i < 4; i++)
            s.corners[i] = m_corners.Corner(i);
        quad_bounds(m_corners, s.bounds);
        // Widened to 64 bits before subtracting, so that extreme corners cannot overflow and slip
        // under the limits.
        const int64_t width = int64_t(s.bounds.right) - s.bounds.left, height = int64_t(s.bounds.bottom) - s.bounds.top;
        // An empty current raster would make the limit zero, so the descriptor's own raster takes
        // its place. With a current raster of 720 by 486 the limit is 1440 by 972 pixels.
        const RASTER& current = RASTER::Current().IsEmpty() ? m_raster : RASTER::Current();
        // Recording at high resolution lifts the limit of twice the picture, never the one of
        // what a frame buffer can be.
        if (width > kMaxSide || height > kMaxSide ||
            (!g_hiresRecord && (width > 2 * current.Width() || height > 2 * current.Height()))) {
            s.state = 5;
            ThrowGlyphError(2322);
        }
        s.fbuf = new FBUF(static_cast<int>(width), static_cast<int>(height));
        const RAMP* ramp = GetRamp();
        uint32_t c[4] = {0, 0, 0, 0};
        if (ramp)
            for (int i = 0; i < 4; i++)
                c[i] = ramp->GetCornerPacked(i);
        // P0 to P3 are the frame's bottom-left, bottom-right, top-right and top-left on screen.
        s.gradient.Setup(s.fbuf, s.corners, c[2], c[3], c[1], c[0], FALSE);
        s.state = 1;
        return;
    }
    case 1:
        if (!s.gradient.Step())
            s.state = 2;
        return;
    case 2: {
        const RAMP* ramp = GetRamp();
        // The negated comparison also turns away a thickness that is not a number.
        if (!ramp || !ramp->m_hilightOn || !(ramp->m_hilightThickness > 0)) {
            s.state = 4;
            return;
        }
        // The lengths of the left and top sides are the base for the percentages below. With h at
        // 100.5, a thickness of 20 gives 20.1 pixels, which the painter rounds to 20; with w at
        // 200.5, a horizontal offset of 10 moves the centre by 20.05 pixels.
        const double h = std::hypot(double(m_corners.p3.x - m_corners.p0.x), double(m_corners.p3.y - m_corners.p0.y)) + 0.5;
        const double w = std::hypot(double(m_corners.p2.x - m_corners.p3.x), double(m_corners.p2.y - m_corners.p3.y)) + 0.5;
        const RECT& r = s.bounds;
        const double x = (r.left + r.right) / 2 + ramp->m_hilightHoffset * w * 0.01;
        const double y = (r.top + r.bottom) / 2 + ramp->m_hilightVoffset * h * 0.01;
        const double aspect = m_raster.GetPixelAspect();
        s.highlight.Setup(s.fbuf, aspect, s.corners, x, y, ramp->m_hilightDirection, h * ramp->m_hilightThickness * 0.01,
                          ramp->m_hilightColor ? ramp->m_hilightColor->GetPacked() : 0, FALSE);
        s.state = 3;
        return;
    }
    case 3:
        if (!s.highlight.Step())
            s.state = 4;
        return;
    case 4:
        AddPixarr(new PIXARR(s.fbuf, &m_raster, nullptr));
        s.state = 5;
        return;
    default:
        return;
    }
}

int RAMP_GLYPH_DESC::RenderStep(int finish) {
    // Has to come before the next test: a finished painting has dropped its state, and a missing
    // state counts as a failure there.
    if (IsRendered(this))
        return 1;
    if (!m_state || !GetGlyph()) {
        m_failed = 1;
        ReleaseRenderState();
        return 0;
    }
    try {
        m_state->deadline = GetTickCount() + 50;
        while (m_state->state != 5) {
            // Running out of time also returns 1, so that result does not mean finished. The
            // signed difference stays right when the tick count wraps round to zero. The clock is
            // read only between steps, so a long step can overrun.
            if (!finish && static_cast<int32_t>(GetTickCount() - m_state->deadline) >= 0)
                return 1;
            Step();
        }
    } catch (GLYPH_EXCEPTION* e) {
        TarsoBeep();
        StatusSetText(e->m_text);
        e->Delete();
        m_failed = 1;
        ReleaseRenderState();
        return 0;
    } catch (...) {
        // This path leaves m_failed alone, but with the state gone a later call on the unrendered
        // glyph marks the failure.
        ReleaseRenderState();
        throw;
    }
    GetGlyph()->m_complete = 1;
    ReleaseRenderState();
    return 1;
}

void RAMP_GLYPH_DESC::Dump() const {
    if (IsRendering())
        debug_printf("   RENDERING");
    debug_printf("   Corners: ");
    for (int i = 0; i < 4; i++)
        debug_printf("(%3d,%3d) ", static_cast<int>(m_corners.Corner(i).x), static_cast<int>(m_corners.Corner(i).y));
}
