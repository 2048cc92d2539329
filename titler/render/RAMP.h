// RAMP: the gradient shader. Four corner colours blended across a frame, with an opacity, a
// horizontal and a vertical scale and an optional highlight band. The frame follows the letter,
// word, row or page the group names and is computed again only when one of those nodes moved; the
// rendered gradient is a glyph that the glyph manager caches. A ramp also paints itself flat into
// a frame buffer for the ramp button.
#pragma once
#include "imaging/DQUAD.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC_LIST.h"
#include "render/KCOLOR.h"
#include "render/SHADER.h"

class FBUF;
struct WRECT;

class RAMP : public SHADER, public OWNED_GLYPH_DESC_LIST<RAMP> {
    DECLARE_SERIAL(RAMP)
    DECLARE_KCLASS(RAMP)
public:
    // Group letter, no colours, zero values, no descriptor (for loading).
    RAMP();
    RAMP(KCOLOR* topLeft, KCOLOR* topRight, KCOLOR* bottomLeft, KCOLOR* bottomRight, double opacity,
         double hscale, double vscale, int hilightOn, double hilightHoffset, double hilightVoffset,
         double hilightDirection, double hilightThickness, KCOLOR* hilightColor, int group);
    // The same colours (each duplicated), values, group and descriptor; the frame is cleared and
    // the stamp 0, so that the copy computes its frame on first use.
    RAMP(const RAMP& other);

    // Schema 2: the four corner colours, the highlight colour, opacity, the scales, the highlight
    // switch (schema 1 has none and loads it on), offsets, direction, thickness, group, a spare
    // byte and the descriptor. The descriptor goes only into a title whose stored option word is
    // not 1, exchanged for the glyph manager's and rendered to the end first.
    void Serialize(CArchive& ar) override;
    // Only in a title whose stored option word is 1.
    BOOL IsShareable(TARSO_DOC* document) const override;
    ACTION* MakeAction() override;
    // edit: the values the creating command gives, from the object it made.
    void TakeContents(KOBJ* source) override;
    KOBJ* Dup() const override { return new RAMP(*this); }

    // The current descriptor made again for the renderer; the glyph manager's copy of it, queued
    // on the renderer while it is not rendered; none when it failed.
    GLYPH_DESC* GetGlyphDesc(KGEN_RENDERER* renderer) override;
    // The frame for the node and detail, computed again when one of the nodes it spreads over
    // moved; a changed frame redraws the node.
    void PaintDetail(DNODE* node, DETAIL* detail) override;
    GLYPH_DESC_LIST* GetGlyphDescList() { return this; }
    // A new descriptor of the frame in the renderer's pixels (origin at its bounding rectangle's
    // top-left corner) becomes the ramp's.
    GLYPH_DESC* MapCorners(KGEN_RENDERER* renderer);
    // The flat preview over the whole frame buffer: the colours at the opacity made opaque over
    // the window colour, and the highlight at once.
    void Paint(FBUF* fbuf);

    // The packed colours of the four corners (clear for a missing one), in the ramp's order.
    uint32_t GetCornerPacked(int corner) const;
    const DQUAD& GetFrame() const { return m_frame; }
    // Where the top-left corner of the ramp's pixels stands on the raster, from the last mapping.
    // The descriptor is the glyph manager's and may be shared with an equal ramp of the same shape
    // elsewhere (its offset pair is that ramp's place), so the place painted is always this one.
    POINT GetOrigin() const { return m_origin; }
    // A title that takes the ramp as its background sets the frame to the canvas box.
    void SetFrame(const DQUAD& frame) { m_frame = frame; }
    GLYPH_DESC* GetDesc() const { return m_desc; }

    // The corners: top-left, top-right, bottom-left, bottom-right.
    KPTR<KCOLOR> m_corners[4];
    double m_opacity = 0;
    double m_hscale = 0;
    double m_vscale = 0;
    BYTE m_hilightOn = 0;
    double m_hilightHoffset = 0;
    double m_hilightVoffset = 0;
    double m_hilightDirection = 0;
    double m_hilightThickness = 0;
    KPTR<KCOLOR> m_hilightColor;

protected:
    // Equal colours (the same, or both present and equal) and equal values.
    BOOL IsEqualData(const KOBJ& other) const override;
    // A copy without descriptor.
    GLYPH_DESC_LIST* ListDup() const override;
    void ListDump() const override;

private:
    DQUAD m_frame;
    POINT m_origin = {0, 0};
    KPTR<GLYPH_DESC> m_desc;
};

// The box of one node for one detail (a shadow's where its shape stands) and, for a shadow, its
// offset in world units: the displacement of the box's first corner for a drop shadow, of the
// corner that moves farthest for a deep one, scaled by the node's matrix.
void ComputeRampGeometry(DNODE* node, DETAIL* detail, WRECT* box, D2POINT* offset);
// A shadow detail's frame moved by the offset (drop) or widened to take it in (deep).
void MapRampPoint(DETAIL* detail, DQUAD& quad, const D2POINT& offset);

// The ramp command: reals rounded to hundredths, the direction to 0..360, a missing top-right
// colour takes the top-left one and a missing bottom-right the bottom-left one.
RAMP* cmd_ramp(KCOLOR* topLeft, KCOLOR* topRight, KCOLOR* bottomLeft, KCOLOR* bottomRight, double opacity,
               double vscale, double hscale, int hilightOn, double hilightHoffset, double hilightVoffset,
               double hilightDirection, double hilightThickness, KCOLOR* hilightColor, int group);
void register_ramp_commands();
