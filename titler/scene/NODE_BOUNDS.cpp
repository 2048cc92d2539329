#include "scene/NODE_BOUNDS.h"

#include "lang/KOBJ.h"
#include "scene/DNODE.h"
#include "scene/NODE_LOOK_ACCESS.h"

NODE_BOUNDS::NODE_BOUNDS(DNODE* n, int, const void* noOffset) : node(n), no_shadow_offset(noOffset) {}

WRECT NODE_BOUNDS::GetImportBox(int import) {
    const WRECT& box = import == 1 ? face_box : import == 2 ? underline_box : import == 3 ? frame_box
                                                                                       : exported_box;
    if (!box.IsEmpty())
        return box;
    const NODE_LOOK_ACCESS& a = GetNodeLookAccess();
    if (a.MeasureDefaultFace)
        a.MeasureDefaultFace(*this);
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

WRECT NODE_BOUNDS::Compute(DNODE* n, int, KOBJ* detail, int allDirections, const void* noOffset) {
    node = n;
    all_directions = allDirections;
    no_shadow_offset = noOffset;
    extend_to_line = 0;
    result_box = WRECT();
    if (!node || !node->GetOutline())
        return result_box;
    detail_box = exported_box = face_box = frame_box = underline_box = WRECT();

    const NODE_LOOK_ACCESS& a = GetNodeLookAccess();
    KOBJ* look = node->GetLook();
    const int count = look_detail_count(look);
    int last = count - 1;
    if (detail) {
        // The first detail of the look alike in class, priority and shader.
        last = -1;
        for (int i = 0; i < count && last < 0; i++) {
            KOBJ* d = look_detail(look, i);
            if (!d || !KOBJ::IsOfClass(d, detail))
                continue;
            if (a.GetPriority && a.GetPriority(d) != a.GetPriority(detail))
                continue;
            KOBJ* s1 = a.GetShader ? a.GetShader(d) : nullptr;
            KOBJ* s2 = a.GetShader ? a.GetShader(detail) : nullptr;
            if (s1 == s2 || (s1 && s1->IsEqual(s2)))
                last = i;
        }
    }
    for (int i = 0; i <= last; i++) {
        KOBJ* d = look_detail(look, i);
        if (!d)
            continue;
        if (a.BoundingRect)
            a.BoundingRect(d, *this);
        // The shape handed on is taken before the blur grows it.
        ApplyExport(a.GetExport ? a.GetExport(d) : 0);
        if (!detail_box.IsEmpty())
            GrowDetailBox(a.GetBlur ? a.GetBlur(d) : 0.0);
        if (!(a.IsHidden && a.IsHidden(d))) {
            if (detail)
                result_box = detail_box;
            else
                result_box.Union(detail_box);
        }
    }
    return result_box;
}
