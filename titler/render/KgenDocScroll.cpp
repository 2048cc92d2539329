// KGEN_DOC: rolling and crawling titles, the area they scroll over and its size in the view.
#include <algorithm>
#include <cmath>

#include "app/PREFERENCE.h"
#include "imaging/FBOX.h"
#include "lang/KOBJ.h"
#include "lang/KRect.h"
#include "render/CANVAS.h"
#include "render/KGEN_DATA_CHECKPOINT_ITEM.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "render/RASTER.h"
#include "scene/FIELD.h"
#include "scene/Justify.h"
#include "scene/LETTER.h"

// Switches rolling (bit 1) and crawling (bit 2) in m_scrollFlags, calling record_kgen_data before
// the change and giving m_rollStamp a new id after it. SetScroll applies both directions to the
// current title and then rejustifies its fields. GetScrollExtent measures fields and letters in
// world coordinates, and GetScrollSize turns that extent into pixels through the view's canvas
// matrix.
void KGEN_DOC::SetVerticalScroll(BOOL on) {
    record_kgen_data();
    m_scrollFlags = on ? (m_scrollFlags | 1) : (m_scrollFlags & ~1u);
    m_rollStamp = next_kobj_id();
}

void KGEN_DOC::SetHorizontalScroll(BOOL on) {
    record_kgen_data();
    m_scrollFlags = on ? (m_scrollFlags | 2) : (m_scrollFlags & ~2u);
    m_rollStamp = next_kobj_id();
}

void KGEN_DOC::SetScroll(int horizontal, int vertical) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return;
    // For either argument 2 leaves the direction as it is, 1 turns it on and other values turn it
    // off.
    if (horizontal != 2)
        doc->SetHorizontalScroll(horizontal == 1);
    if (vertical != 2)
        doc->SetVerticalScroll(vertical == 1);
    // Justification is dropped only in a direction that was named in this call and is now
    // scrolling; otherwise it is kept.
    const int justifyH = horizontal == 2 ? JUST_KEEP : doc->IsHorizontalScroll() ? JUST_OFF : JUST_KEEP;
    const int justifyV = vertical == 2 ? JUST_KEEP : doc->IsVerticalScroll() ? JUST_OFF : JUST_KEEP;
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
        if (auto* field = dynamic_cast<FIELD*>(n)) {
            field->Justify(justifyH, justifyV);
            if (doc->IsHorizontalScroll())
                field->SetWordWrap(0);
        }
    doc->UpdateAllViews(nullptr, 0, doc->m_activeView);
}

WRECT KGEN_DOC::GetScrollExtent() {
    UpdateNodes();
    const WRECT& canvas = CANVAS::Current();
    // The extent starts as the canvas and can only grow from it, so a short title still covers one
    // full canvas.
    WRECT extent = canvas;
    if (IsVerticalScroll()) {
        double low = canvas.top;
        // A field's bottom edge: its box or its lowest letter, whichever is lower.
        for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE))
            if (dynamic_cast<FIELD*>(n) || dynamic_cast<LETTER*>(n)) {
                WRECT box;
                static_cast<DNODE*>(n)->GetWorldLayoutBox(box);
                if (!box.IsEmpty())
                    low = std::min(low, std::min(box.bottom, box.top));
            }
        double safeBottom = canvas.bottom;
        if (FBOX* safe = ::GetSafeTitleBox())
            safeBottom = safe->m_box.bottom;
        // Leaves the safe-title margin under the lowest text. With the canvas bottom at -10, the
        // safe bottom at -9 and the lowest edge at -25, the extent ends at -26. Without a safe box
        // it ends at the lowest edge itself.
        extent.bottom = std::min(extent.bottom, canvas.bottom - safeBottom + low);
    }
    if (IsHorizontalScroll()) {
        double left = 0, right = 0;
        BOOL any = FALSE;
        auto take = [&](const WRECT& box) {
            if (box.right < box.left)
                return;
            left = any ? std::min(left, box.left) : box.left;
            right = any ? std::max(right, box.right) : box.right;
            any = TRUE;
        };
        // Asked on every keystroke of a long crawl: the class record tells letters and fields
        // apart without a cast.
        for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE)) {
            if (!n->IsKindOf(RUNTIME_CLASS(LETTER)) && !n->IsKindOf(RUNTIME_CLASS(FIELD)))
                continue;
            WRECT box;
            static_cast<DNODE*>(n)->GetWorldLayoutBox(box);
            take(box);
        }
        if (any && canvas.Width() > 0) {
            // Whole canvas widths, at least one: text 40 wide on a canvas of 16 gives 3 widths, or
            // 48. The view's visible right edge can push the extent further.
            const double widths = std::ceil((right - left) / canvas.Width() - 1e-9);
            extent.right = extent.left + std::max(1.0, widths) * canvas.Width();
            if (KGEN_VIEW* view = GetKgenView(this))
                extent.right = std::max(extent.right, view->GetVisibleBox().right);
        }
    }
    return extent;
}

SIZE KGEN_DOC::GetScrollSize() {
    SIZE size = {0, 0};
    KGEN_VIEW* view = GetKgenView(this);
    if (!view)
        return size;
    const RECT client = view->GetClientRect();
    size.cx = client.right - client.left;
    size.cy = client.bottom - client.top;
    if (!IsScrolling())
        return size;
    WRECT extent = GetScrollExtent();
    const WRECT& canvas = CANVAS::Current();
    extent.bottom = std::min(extent.bottom, -canvas.Height());
    extent.right = std::max(extent.right, canvas.Width());
    RECT pixels;
    rect_from_drect_xform(pixels, extent, view->GetCanvasMatrix());
    // A direction that doesn't scroll keeps the client area's size.
    if (IsHorizontalScroll())
        size.cx = pixels.right - pixels.left;
    if (IsVerticalScroll())
        size.cy = pixels.bottom - pixels.top;
    return size;
}
