// SHAPE: a layer that is a plain shape filling its box, painted with the node's look like a letter.
// Its unit space (em space) has (0, 0) at the box's bottom-left corner, y up and one unit the box's
// height; outlines are built in font units (2048 per unit). A shape renders through its own glyph
// descriptor and takes a new serial id when the canvas scale changes, so that glyphs rendered at the
// old scale are not reused. RECTANGLE and ELLIPSE are the kinds.
#pragma once
#include "render/GLYPH_DESC_LIST.h"
#include "render/RESOLUTION_LISTENER.h"
#include "scene/LAYER.h"

class SHAPE : public LAYER, public OWNED_GLYPH_DESC_LIST<SHAPE>, public RESOLUTION_LISTENER {
    DECLARE_DYNAMIC(SHAPE)
    DECLARE_KCLASS(SHAPE)
public:
    // Schema 2 when the same-priority or locked byte is set (the layer part), else 1 (only the
    // node part); the stored scale is applied; a loaded glyph descriptor is relinked.
    void Serialize(CArchive& ar) override;
    // The shape is rendered again.
    void Apply(KOBJ* replacement) override { Invalidate(); }
    void* GetData() override { return static_cast<RESOLUTION_LISTENER*>(this); }
    // A shape of the same kind with the layer's values (an empty descriptor list of its own).
    KOBJ* Dup() const override { return LAYER::Dup(); }
    // The shape's glyph descriptor for the renderer becomes its glyph.
    void RenderSelf(KGEN_RENDERER* renderer) override;

    double GetLineHeight() const override { return 1.4; }
    double GetAscent() const override { return 1.0; }
    double GetDescent() const override { return 0.0; }
    double GetCapHeight() const override { return 1.0; }
    double GetEmWidth() const override;
    // Whether the look paints a texture (its flag 0x10): such a shape is never rotated or skewed.
    BOOL IsTexturedShape() const override;
    double GetUnderlineSize() const override { return 0.1; }
    double GetUnderlinePosition() const override { return -0.1; }
    // The box mapping (scale by the box's height, move to its bottom-left corner) times the
    // transform's matrix, made afresh on every request.
    const D4MATRIX& GetMatrix() override;

    GLYPH_DESC_LIST* GetGlyphDescList() { return this; }
    // A loaded glyph descriptor without disk source renders from a copy of the shape; one that
    // holds a glyph (or a stored one) is exchanged for the glyph manager's.
    void RelinkStoredGlyph();

    // A change of the canvas scale: a fresh serial id, so that old glyphs go stale.
    void OnScale(double factor) override;

protected:
    // For loading.
    explicit SHAPE(const KCLASS_REC* record);
    SHAPE(const KCLASS_REC* record, FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority, BYTE show,
          BYTE locked);
    // The command's re-creating action: box, look, transform, same priority, show, attach (when
    // it has a parent and no object's action is being made), add 0, lock.
    ACTION* MakeShapeAction(const void* routine);
    void ListDump() const override;

private:
    D4MATRIX m_shapeMatrix;
};

// The rectangle and ellipse commands: a shape of the kind that, with attach and a current title,
// becomes its last layer (centred origin, with undo), and with add the current one at the front.
// "Too many layers!" when the title takes no more.
class RECTANGLE;
class ELLIPSE;
RECTANGLE* cmd_rectangle(FBOX* box, LOOK* look, TFORM* xform, int samePriority, int show, int attach, int add,
                         int lock);
ELLIPSE* cmd_ellipse(FBOX* box, LOOK* look, TFORM* xform, int samePriority, int show, int attach, int add,
                     int lock);
void register_shape_kclasses();
void register_shape_commands();
