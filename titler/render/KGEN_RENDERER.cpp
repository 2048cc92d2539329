#include "render/KGEN_RENDERER.h"

KGEN_RENDERER::KGEN_RENDERER(int mode) : m_mode(mode), m_raster(RASTER::Current()), m_stamp(next_kobj_id()) {}

void KGEN_RENDERER::SetRasterMatrix(const D4MATRIX& matrix) {
    m_rasterMatrix = matrix;
    m_stamp = next_kobj_id();
}

void KGEN_RENDERER::FindQueued(KGEN_RENDERER* renderer, GLYPH_DESC* desc) {
    if (!renderer || !desc)
        return;
    for (const KPTR<GLYPH_DESC>& queued : renderer->m_queue)
        if (queued == desc)
            return;
    renderer->m_queue.emplace_back(desc);
}
