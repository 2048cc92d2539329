// KGEN_DOC: bringing its views up to date, its wire frame, its canvas box and the field keyboard
// editing works in.
#include <afxwin.h>

#include "app/TARSO_APP.h"
#include "lang/KOBJ.h"
#include "render/CANVAS.h"
#include "render/GLYPH_MGR.h"
#include "render/KGEN_DOC.h"
#include "render/KGEN_VIEW.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"

namespace {

// Views of other classes fail the cast and are passed over, so work gets a KGEN_VIEW that is not
// null.
template <class Work>
void ForEachView(const KGEN_DOC* doc, Work work) {
    VIEW_ITERATOR views(doc);
    while (CView* view = views.Next())
        if (auto* graphic = dynamic_cast<KGEN_VIEW*>(view))
            work(graphic);
}

void SetAppBusy(int state) {
    if (TARSO_APP* app = GetTarsoApp())
        app->SetBusy(state, FALSE);
}

}  // namespace

WRECT KGEN_DOC::GetCanvasBox() const {
    if (KGEN_VIEW* view = GetKgenView(this))
        return view->GetVisibleBox();
    return CANVAS::Current();
}

// Nodes come first, then the glyph limit, then the views, so the views are told once the details
// are current. With nothing to redraw it returns early and leaves the active view's index as it
// was.
void KGEN_DOC::UpdateNodesAndViews() {
    if (m_redrawLevel != 0)
        SetAppBusy(1);
    // Levels 2 and 3 refresh the details of each DNODE on the walk and then drop to level 1. The
    // member is set to 0 by hand first, so SetRedrawLevel(1) starts from 0 and not from the higher
    // level.
    if (m_redrawLevel == 2 || m_redrawLevel == 3) {
        for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE))
            if (auto* d = dynamic_cast<DNODE*>(n))
                d->UpdateDetails();
        m_redrawLevel = 0;
        SetRedrawLevel(1);
    }
    if (m_redrawLevel != 0)
        if (GLYPH_MGR* glyphs = GetGlyphMgr())
            glyphs->EnforceLimit();
    if (m_redrawLevel == 0 && m_changedArea.IsEmpty())
        return;
    // The level is cleared before the views are called, so a level raised during OnUpdate survives
    // for the next pass. The changed area is cleared after them and is still there while they run.
    m_redrawLevel = 0;
    if (!m_changedArea.IsEmpty())
        m_redrawStamp = next_kobj_id();
    ForEachView(this, [](KGEN_VIEW* view) { view->OnUpdate(nullptr, 0, nullptr); });
    m_changedArea = WRECT();
    // Where the active view stands among the views (0 when it is none of them).
    m_activeViewIndex = 0;
    int index = 0;
    for (POSITION pos = GetFirstViewPosition(); pos; index++)
        if (GetNextView(pos) == m_activeView) {
            m_activeViewIndex = index;
            break;
        }
}

// Does one step and returns TRUE while the view has idle work left. Without a view it returns
// FALSE, which ends the loops below. The busy state set in UpdateNodesAndViews lasts across steps
// until OnIdle returns 0.
BOOL KGEN_DOC::UpdateViews(int flag) {
    KGEN_VIEW* view = GetKgenView(this);
    if (!view) {
        UpdateNodes();
        return FALSE;
    }
    UpdateNodesAndViews();
    const BOOL more = view->OnIdle(flag) != 0;
    if (!more)
        SetAppBusy(0);
    return more;
}

void KGEN_DOC::UpdateViewsNow() {
    while (UpdateViews(0)) {
    }
}

BOOL KGEN_DOC::s_renderingAll = FALSE;

void KGEN_DOC::RenderAllNow() {
    struct Mark {
        // This initialiser runs before the constructor's body and so keeps the old value; a nested
        // call hands TRUE back to the outer one.
        BOOL before = s_renderingAll;
        Mark() { s_renderingAll = TRUE; }
        ~Mark() { s_renderingAll = before; }
    } mark;
    UpdateViewsNow();
}

void KGEN_DOC::UpdateViewsUntilMessage() {
    // The step comes before the test, so one step is done even when a message is already waiting.
    while (UpdateViews(0))
        if (TARSO_APP::HasPendingMessage())
            break;
}

BOOL KGEN_DOC::NeedsIdle() {
    KGEN_VIEW* view = GetKgenView(this);
    if (!view || view->m_dragging)
        return FALSE;
    return view->GetIdleState() != 0 || m_redrawLevel != 0 || !m_changedArea.IsEmpty();
}

void KGEN_DOC::DrawWireFrame(CDC* dc, const RECT& rect, const D4MATRIX& matrix, BOOL fillFirst) {
    CRgn clip;
    clip.CreateRectRgnIndirect(&rect);
    dc->SelectClipRgn(&clip);
    if (fillFirst) {
        const uint32_t colour = GetBackgroundColor();
        // The colour holds red in bits 16 to 23, while a COLORREF has it in the low byte, hence
        // the unpacking: 0xFF8000 becomes RGB(255, 128, 0).
        CBrush brush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
        dc->FillRect(&rect, &brush);
    }
    D4MATRIX inverse = matrix;
    WRECT area;
    // A matrix without an inverse leaves the area empty, and the test in the loop then draws the
    // nodes without culling.
    if (inverse.Invert()) {
        area.Set(rect.left, rect.top, rect.right, rect.bottom);
        area.Transform(inverse);
    }
    for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE)) {
        auto* node = dynamic_cast<DNODE*>(n);
        if (!node)
            continue;
        WRECT box;
        node->GetWorldLayoutBox(box);
        WRECT meet;
        if (dynamic_cast<ROOT*>(node) || box.IsEmpty() || area.IsEmpty() || meet.SetIntersection(box, area))
            node->DrawOutline(dc, matrix);
    }
    dc->SelectClipRgn(nullptr);
}

FIELD* KGEN_DOC::GetCurrentField(int flags) const {
    auto* self = const_cast<KGEN_DOC*>(this);
    DNODE* focus = GetFocusObject();
    // A focused letter's field is returned whatever the flags say, so flag 4 does not move the
    // cursor in that case.
    if (auto* letter = dynamic_cast<LETTER*>(focus); letter && letter->GetRuntimeClass() == RUNTIME_CLASS(LETTER))
        if (FIELD* field = letter->GetField())
            return field;
    // Making a field implies being allowed to, and placing the cursor implies making one.
    if (flags & 4)
        flags |= 1;
    // The order of these two tests makes the flags build up: 4 becomes 5 and then 7, and 1 becomes
    // 3.
    if (flags & 1)
        flags |= 2;
    if (!focus && (flags & 2))
        self->SetFocusObject(GetRoot());
    FIELD* field = nullptr;
    if (focus && focus->GetRuntimeClass() == RUNTIME_CLASS(FIELD))
        field = static_cast<FIELD*>(focus);
    // With no field in focus, the first field after the focus in walking order is taken, and
    // GetField(1) is asked when the walk finds none.
    for (KNODE* n = focus; !field && n; ) {
        n = n->Step('n', FALSE);
        field = dynamic_cast<FIELD*>(n);
    }
    if (!field)
        field = GetField(1);
    if (!field) {
        if (!(flags & 2))
            return nullptr;
        // No box, look, transform, font, baseline or tabs of its own; justification off; word
        // wrap as the preference says; shown and unlocked.
        field = new FIELD(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 1, 4.0,
                          static_cast<int>(0x80000000), 1, "", 0, 0.0, 0, 1, 0, 0);
        GetRoot()->AttachChild(field, 'd');
    }
    if (flags & 4) {
        LETTER* cursor = field->LtrCursor(TRUE);
        if (!cursor || cursor->GetField() != field)
            cursor = field->GetFirstLetter(TRUE);
        if (cursor)
            cursor->SetCursor(FALSE);
    }
    return field;
}
