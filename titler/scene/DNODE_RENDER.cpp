#include "scene/DNODE_RENDER.h"

#include <cmath>

#include "app/GLYPH_EXCEPTION.h"
#include "app/TarsoStatus.h"
#include "render/GLYPH_DESC.h"
#include "render/LOOK.h"
#include "scene/EDGE.h"
#include "scene/FACE.h"
#include "scene/FRAME.h"
#include "scene/SHADOW.h"
#include "scene/UNDERLINE.h"

DNODE_RENDER::DNODE_RENDER(GLYPH_DESC* o, const D4MATRIX& matrix) : owner(o) {
    // Outline units (1/2048 em) to pixels.
    D4MATRIX s;
    s.SetScale(1.0 / 2048, 1.0 / 2048, 1);
    s.Product(glyph_matrix, matrix);
    // The em's height on the raster.
    scale = std::hypot(matrix.m10, matrix.m11);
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
    FreePassBuffers();
    direct_refs[0] = direct_refs[1] = nullptr;
}

void DNODE_RENDER::FreePassBuffers() {
    for (int i = SHELL_DETAIL; i <= SHELL_PASS_THIRD; i++)
        shells[i] = nullptr;
    points[0].clear();
    points[1].clear();
    point_count = 0;
    blur_buffer.clear();
    pass = 0;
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

// ---- the detail machines ----------------------------------------------------------------------------

void DNODE_RENDER::RenderNextDetail() {
    LOOK* look = GetLook();
    if (detail_index >= LOOK::GetDetailCount(look)) {
        SetState(5);
        FreePassBuffers();
        return;
    }
    DETAIL* detail = look->GetDetail(detail_index);
    if (auto* face = dynamic_cast<FACE*>(detail))
        RenderFace(face);
    else if (auto* edge = dynamic_cast<EDGE*>(detail))
        RenderEdge(edge);
    else if (auto* shadow = dynamic_cast<SHADOW*>(detail))
        RenderShadow(shadow);
    else if (auto* frame = dynamic_cast<FRAME*>(detail))
        RenderFrame(frame);
    else if (auto* underline = dynamic_cast<UNDERLINE*>(detail))
        RenderUnderline(underline);
    else
        ThrowGlyphException("glyph: invalid detail type");
}

PIXARR* DNODE_RENDER::MakePixarr(KOBJ*) { return new PIXARR(FALSE, 0, 0, owner ? owner->m_raster : RASTER()); }

void DNODE_RENDER::AttachPixarr(PIXARR* pixarr) {
    KPTR<PIXARR> held = pixarr;
    if (!pixarr)
        return;
    pixarr->pass = static_cast<BYTE>(pass);
    if (owner && owner->GetGlyph())
        owner->GetGlyph()->AddLastChild(pixarr);
}

void DNODE_RENDER::NextDetail() {
    detail_index++;
    SetState(detail_index < LOOK::GetDetailCount(GetLook()) ? 1 : 5);
    FreePassBuffers();
}

void DNODE_RENDER::EmptyDetail() {
    AttachPixarr(new PIXARR(FALSE, 0, 0, owner ? owner->m_raster : RASTER()));
    NextDetail();
}

KOBJ* DNODE_RENDER::GetPassShell(int import) const {
    switch (import) {
    case DETAIL_IMPORT_FACE:
        return shells[SHELL_FACE];
    case DETAIL_IMPORT_UNDERLINE:
        return shells[SHELL_UNDERLINE];
    case DETAIL_IMPORT_FRAME:
        return shells[SHELL_FRAME];
    default:
        return shells[SHELL_EXPORTED];
    }
}

void DNODE_RENDER::StoreDetailShell(DETAIL* detail, KOBJ* shell, int keptSlot) {
    shells[SHELL_DETAIL] = shell;
    if (keptSlot >= 0)
        shells[keptSlot] = shell;
    // Joining two shells comes with the shell operations; until then a merged export keeps the
    // shape handed on so far, or starts with this one.
    if (detail->m_export == DETAIL_EXPORT_THIS ||
        (detail->m_export == DETAIL_EXPORT_MERGED && !shells[SHELL_EXPORTED]))
        shells[SHELL_EXPORTED] = shell;
}

void DNODE_RENDER::ShellStages(DETAIL* detail, const char* invalidState) {
    const double blur = std::fabs(detail->m_blur * 0.01 * scale);
    // The shell of the pass in hand: the detail's own, then the first, third and second pass shell.
    static const int kPassSlot[4] = {SHELL_DETAIL, SHELL_PASS_FIRST, SHELL_PASS_THIRD, SHELL_PASS_SECOND};
    KOBJ* shell = shells[kPassSlot[pass >= 0 && pass <= 3 ? pass : 0]];
    switch (GetState()) {
    case 2:
        if (FilterPoints(shell, blur))
            SetState(3);
        return;
    case 3:
        if (BlurShell(shell, blur))
            SetState(4);
        return;
    case 4:
        AttachPixarr(MakePixarr(shell));
        if (pass != 0 && ++pass <= 3) {
            SetState(2);
            return;
        }
        NextDetail();
        return;
    default:
        ThrowGlyphException(invalidState);
    }
}

void DNODE_RENDER::RenderFace(FACE* face) {
    if (!GetOutline()) {
        EmptyDetail();
        return;
    }
    if (GetState() == 1) {
        KOBJ* shell = BuildDetailShell(face, shells[SHELL_BASE]);
        if (!shell) {
            EmptyDetail();
            return;
        }
        StoreDetailShell(face, shell, SHELL_FACE);
        SetState(2);
        return;
    }
    ShellStages(face, "glyph: gl_face: invalid state");
}

void DNODE_RENDER::RenderUnderline(UNDERLINE* underline) {
    if (GetCharCode() == 32 && !underline->m_spaces) {
        EmptyDetail();
        return;
    }
    if (GetState() == 1) {
        KOBJ* shell = BuildDetailShell(underline, nullptr);
        if (!shell) {
            EmptyDetail();
            return;
        }
        StoreDetailShell(underline, shell, SHELL_UNDERLINE);
        SetState(2);
        return;
    }
    ShellStages(underline, "glyph: Underline: invalid state");
}

void DNODE_RENDER::RenderFrame(FRAME* frame) {
    if (GetCharCode() == 32 && !frame->m_spaces) {
        EmptyDetail();
        return;
    }
    if (GetState() == 1) {
        KOBJ* shell = BuildDetailShell(frame, nullptr);
        if (!shell) {
            EmptyDetail();
            return;
        }
        StoreDetailShell(frame, shell, SHELL_FRAME);
        SetState(2);
        return;
    }
    ShellStages(frame, "DNODE_RENDER: Frame: invalid state");
}

void DNODE_RENDER::RenderEdge(EDGE* edge) {
    if (GetState() == 1) {
        KOBJ* source = GetPassShell(edge->m_import);
        KOBJ* shell = source ? BuildDetailShell(edge, source) : nullptr;
        if (!shell) {
            EmptyDetail();
            return;
        }
        StoreDetailShell(edge, shell, -1);
        SetState(2);
        return;
    }
    ShellStages(edge, "DNODE_RENDER: Edge: invalid state");
}

void DNODE_RENDER::RenderShadow(SHADOW* shadow) {
    if (GetState() == 1) {
        KOBJ* source = GetPassShell(shadow->m_import);
        if (!source) {
            EmptyDetail();
            return;
        }
        if (shadow->m_type != 1 && shadow->m_type != 2)
            ThrowGlyphException("DNODE_RENDER: invalid shadow type");
        KOBJ* shell = BuildDetailShell(shadow, source);
        if (!shell) {
            EmptyDetail();
            return;
        }
        StoreDetailShell(shadow, shell, -1);
        SetState(2);
        return;
    }
    ShellStages(shadow, "DNODE_RENDER: Shadow: invalid state");
}

// ---- the slice ------------------------------------------------------------------------------------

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
