// SHAPE_GLYPH_DESC: the glyph of a shape layer (a rectangle or an ellipse) for one raster, made
// from a private copy of the shape: its outline painted with the details of its look.
#pragma once
#include <memory>

#include "scene/DNODE_GLYPH_DESC.h"
#include "scene/DNODE_RENDER.h"

class SHAPE;

// The render state of a shape: outline, look and metrics from the shape.
class SHAPE_RENDER : public DNODE_RENDER {
public:
    SHAPE_RENDER(GLYPH_DESC* owner, const D4MATRIX& matrix, SHAPE* shape);

    LOOK* GetLook() override;
    POLYDATA* GetOutline() override;
    double GetLineHeight() override;
    double GetAscent() override;
    double GetDescent() override;
    double GetCapHeight() override;
    double GetUnderlineSize() override;
    double GetUnderlinePosition() override;
    double GetEmWidth() override;
    SHAPE* GetShape() const { return m_shape; }

private:
    SHAPE* m_shape;  // the descriptor's owner holds it
};

class SHAPE_GLYPH_DESC : public DNODE_GLYPH_DESC {
    DECLARE_SERIAL(SHAPE_GLYPH_DESC)
    DECLARE_KCLASS(SHAPE_GLYPH_DESC)
public:
    // For loading.
    SHAPE_GLYPH_DESC();
    SHAPE_GLYPH_DESC(GLYPH_DESC_LIST* list, const D4MATRIX& matrix, const RASTER& raster, int mode);
    ~SHAPE_GLYPH_DESC() override;

    // Schema 1: the node descriptor part.
    void Serialize(CArchive& ar) override;
    // Another shape descriptor of the same owner, raster and mode, with matrices equal within
    // 0.00001.
    BOOL Matches(const GLYPH_DESC* other) const override;
    int ReleaseRenderState() override;
    BOOL IsRendering() const override { return m_render != nullptr; }
    void Dump() const override;
    DNODE_RENDER* GetRender() override { return m_render.get(); }
    void PrepareRender() override;
    // The owner when it is a shape.
    SHAPE* GetShape() const;

private:
    std::unique_ptr<SHAPE_RENDER> m_render;
};
