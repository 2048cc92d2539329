#include "scene/NODE_BOUNDS.h"

#include "render/LOOK.h"
#include "scene/DETAIL.h"
#include "scene/DNODE.h"
#include "scene/FACE.h"
#include "scene/FONT.h"
#include "scene/LETTER.h"
#include "scene/TYPEFACE.h"

NODE_BOUNDS::NODE_BOUNDS(DNODE* n, int, const void* noOffset) : node(n), no_shadow_offset(noOffset) {}

WRECT NODE_BOUNDS::GetImportBox(int import) {
    const WRECT& box = import == 1 ? face_box : import == 2 ? underline_box : import == 3 ? frame_box
                                                                                       : exported_box;
    if (!box.IsEmpty())
        return box;
    // Nothing of that shape yet: a default face stands in.
    KPTR<FACE> face = new FACE;
    face->BoundingRect(*this);
    return face_box;
}

void NODE_BOUNDS::GrowDetailBox(double blur) {
    const double grow = blur * 0.01 * 1.2;
    detail_box.Inflate(grow, grow);
}

void NODE_BOUNDS::ApplyExport(int exportCode) {
    if (exportCode == 1)
        exported_box = detail_box;
    else if (exportCode == 2)
        exported_box.Union(detail_box);
}

WRECT NODE_BOUNDS::Compute(DNODE* n, int extendValue, DETAIL* detail, int allDirections, const void* noOffset) {
    node = n;
    all_directions = allDirections;
    no_shadow_offset = noOffset;
    extend_to_line = 0;
    // A letter of an installed face may have its face stretched to the line; the characters of a
    // face file keep their own boxes.
    if (auto* letter = dynamic_cast<LETTER*>(node))
        if (FONT* font = letter->GetFont())
            if (TYPEFACE* face = font->GetFace(); face && !face->m_fromFile)
                extend_to_line = extendValue;
    result_box = WRECT();
    if (!node || !node->GetOutline())
        return result_box;
    detail_box = exported_box = face_box = frame_box = underline_box = WRECT();

    LOOK* look = node->GetLook();
    const int count = LOOK::GetDetailCount(look);
    int last = count - 1;
    if (detail) {
        // The first detail of the look alike in class, priority and shader.
        last = -1;
        for (int i = 0; i < count && last < 0; i++) {
            DETAIL* d = look->GetDetail(i);
            if (!d || !KOBJ::IsOfClass(d, detail) || d->m_priority != detail->m_priority)
                continue;
            const SHADER* s1 = d->GetShader();
            const SHADER* s2 = detail->GetShader();
            if (s1 == s2 || (s1 && s1->IsEqual(s2)))
                last = i;
        }
    }
    for (int i = 0; i <= last; i++) {
        DETAIL* d = look->GetDetail(i);
        if (!d)
            continue;
        d->BoundingRect(*this);
        // The shape handed on is taken before the blur grows it.
        ApplyExport(d->m_export);
        if (!detail_box.IsEmpty())
            GrowDetailBox(d->m_blur);
        if (!d->m_hide) {
            if (detail)
                result_box = detail_box;
            else
                result_box.Union(detail_box);
        }
    }
    return result_box;
}
