// KGEN_RENDERER: the renderer of a title document. So far the least form the nodes need: its
// world-to-pixel matrix with the stamp of its last change, its no-texture flag, its mode, its raster
// and its work list of glyph descriptions waiting to be rendered.
#pragma once
#include <vector>

#include "imaging/D4MATRIX.h"
#include "lang/KPTR.h"
#include "render/GLYPH_DESC.h"

class KGEN_DOC;

class KGEN_RENDERER {
public:
    explicit KGEN_RENDERER(int mode = 0);
    // Replaces the world-to-pixel matrix and takes a new stamp.
    void SetRasterMatrix(const D4MATRIX& matrix);
    const D4MATRIX& GetRasterMatrix() const { return m_rasterMatrix; }
    uint32_t GetStamp() const { return m_stamp; }
    // Appends the description to the work list unless it is there already.
    static void FindQueued(KGEN_RENDERER* renderer, GLYPH_DESC* desc);
    const std::vector<KPTR<GLYPH_DESC>>& GetQueue() const { return m_queue; }
    // The raster the renderer renders for: the output raster when it was made.
    const RASTER& GetRaster() const { return m_raster; }
    void SetRaster(const RASTER& raster) { m_raster = raster; }

    int m_mode;
    int m_noTexture = 0;
    // The document rendered, which hears of pictures that could not be read (null: the current).
    KGEN_DOC* m_doc = nullptr;

private:
    RASTER m_raster;
    D4MATRIX m_rasterMatrix;
    uint32_t m_stamp;
    std::vector<KPTR<GLYPH_DESC>> m_queue;
};
