#include "scene/DNODE_RENDER.h"

#include "app/GLYPH_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "render/GLYPH_DESC.h"
#include "scene/NODE_LOOK_ACCESS.h"

DNODE_RENDER::DETAIL_STEP DNODE_RENDER::s_detailStep = nullptr;

DNODE_RENDER::DNODE_RENDER(GLYPH_DESC* o, const D4MATRIX& matrix) : owner(o) {
    // Outline units (1/2048 em) to pixels.
    D4MATRIX scale;
    scale.SetScale(1.0 / 2048, 1.0 / 2048, 1);
    scale.Product(glyph_matrix, matrix);
}

DNODE_RENDER::~DNODE_RENDER() { ReleaseWork(); }

void DNODE_RENDER::SetState(int state) {
    if (state > 5)
        ThrowGlyphException("glyph: invalid state");
    if (state == 2) {
        point_count = 0;
        points[0].clear();
        points[0].shrink_to_fit();
        points[1].clear();
        points[1].shrink_to_fit();
    } else if (state == 3) {
        blur_pass = 1;
        blur_line = 0;
        blur_buffer.clear();
    }
    m_state = state;
}

void DNODE_RENDER::ReleaseWork() {
    owner = nullptr;
    for (int i = 0; i < 8; i++)
        shells[i] = nullptr;
    blur_buffer.clear();
    direct_refs[0] = direct_refs[1] = nullptr;
}

void DNODE_RENDER::Finish() {
    if (owner && owner->GetGlyph())
        owner->GetGlyph()->m_complete = 1;
    ReleaseWork();
}

void DNODE_RENDER::Abort() {
    m_state = 5;
    ReleaseWork();
}

BOOL DNODE_RENDER::IsSliceOver() const { return static_cast<int32_t>(GetTickCount() - deadline) >= 0; }

const RASTER* DNODE_RENDER::GetOwnerBox() const { return owner ? &owner->m_raster : nullptr; }

void DNODE_RENDER::RenderNextDetail() {
    if (detail_index >= look_detail_count(GetLook())) {
        SetState(5);
        return;
    }
    if (!s_detailStep)
        ThrowGlyphException("glyph: invalid detail type");
    s_detailStep(this);
}

int DNODE_RENDER::RunSlice(int unlimited) {
    deadline = GetTickCount() + 50;
    try {
        while (m_state != 5) {
            if (!unlimited && IsSliceOver())
                return 1;
            RenderNextDetail();
        }
    } catch (GLYPH_EXCEPTION* e) {
        m_state = 5;
        ReleaseWork();
        TarsoBeep();
        StatusSetText(e->m_text);
        e->Delete();
        return 0;
    } catch (...) {
        m_state = 5;
        ReleaseWork();
        throw;
    }
    Finish();
    return 1;
}
