// The selection of a title document: the select codes, the scopes the node commands work on, and
// the selected text.
#include <vector>

#include "app/STYLE_DOC.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KStrings.h"
#include "lang/KNODE.h"
#include "render/KGEN_DOC.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"
#include "scene/Selection.h"

namespace {

template <class F>
void ForEachNode(const KGEN_DOC* doc, F f) {
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n))
            f(node);
}

// Clears every bit from the root, whatever the mode.
void ClearAll(KGEN_DOC* doc) {
    if (doc->GetFirstSelected())
        doc->SelectAll(0);
}

void SetRange(DNODE* from, DNODE* to, BOOL on) {
    for (KNODE* n = from; n; n = n->GetNext()) {
        if (auto* node = dynamic_cast<DNODE*>(n))
            node->SetSelected(on);
        if (n == to)
            break;
    }
}

// The scope's nodes selected (the present selection is scope 31) and the document put in the
// adding mode for a walk over them; the mode it had.
int BeginScopeWalk(KGEN_DOC* doc, int scope) {
    if (scope != 31) {
        ClearAll(doc);
        doc->Select(scope);
    }
    const int savedMode = doc->m_selectionMode;
    doc->m_selectionMode = 1;
    return savedMode;
}

// The mode back as it was and, for a scope other than the present selection, nothing selected.
void EndScopeWalk(KGEN_DOC* doc, int scope, int savedMode) {
    doc->m_selectionMode = savedMode;
    if (scope != 31)
        ClearAll(doc);
}

BOOL Follows(const KNODE* from, const KNODE* to) {
    for (const KNODE* n = from; n; n = n->GetNext())
        if (n == to)
            return TRUE;
    return FALSE;
}

}  // namespace

LETTER* RowStartLetter(LETTER* letter) { return LETTER::GetRowStart(letter); }

LETTER* RowEndLetter(LETTER* letter, int skipBreaks) {
    LETTER* end = LETTER::GetRowEnd(letter, skipBreaks ? TRUE : FALSE);
    // The row's own newline or wrap break is not part of the text to its end.
    if (skipBreaks && end && end != letter && end->Is(LF_NEWLINE | LF_WRAP_BREAK))
        end = end->Prev();
    return end;
}

void SelectSiblingRange(DNODE* from, DNODE* to, int on) { SetRange(from, to, on ? TRUE : FALSE); }

DNODE* KGEN_DOC::GetFocusObject() const { return dynamic_cast<DNODE*>(m_focusObject.Get()); }

void KGEN_DOC::SetFocusObject(DNODE* node) { m_focusObject = node; }

void KGEN_DOC::CarryOutPendingDeselection() {
    if (!m_deselectPending || m_deselecting)
        return;
    m_deselecting = TRUE;
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n))
            node->m_selected = FALSE;
    m_selectedCount = 0;
    m_deselectPending = FALSE;
    m_deselecting = FALSE;
    SetLayoutPending();
    SetRedrawLevel(1);
}

DNODE* KGEN_DOC::GetFirstSelected() const {
    for (KNODE* n = GetRoot(); n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n); node && node->IsSelected())
            return node;
    return nullptr;
}

DNODE* KGEN_DOC::GetLastSelected() const {
    DNODE* last = nullptr;
    ForEachNode(this, [&](DNODE* node) {
        if (node->IsSelected())
            last = node;
    });
    return last;
}

void KGEN_DOC::ClearSelection() {
    if (m_selectionMode == 0 && GetFirstSelected())
        SelectAll(0);
}

void KGEN_DOC::ToggleRange(DNODE* from, DNODE* to) {
    if (!from)
        return;
    BOOL on = FALSE;
    for (KNODE* n = from; n; n = n->GetNext()) {
        if (auto* node = dynamic_cast<DNODE*>(n); node && !node->IsSelected())
            on = TRUE;
        if (n == to)
            break;
    }
    SetRange(from, to, on);
}

void KGEN_DOC::SelectBetweenCarets(DNODE* a, int afterA, DNODE* b, int afterB) {
    if (!a || !b || (a == b && afterA == afterB))
        return;
    if (!Follows(a, b)) {
        if (!Follows(b, a)) {
            debug_printf("Can't select non-sibling nodes\n");
            return;
        }
        std::swap(a, b);
        std::swap(afterA, afterB);
    }
    DNODE* from = a;
    DNODE* to = b;
    if (a != b) {
        if (afterA)
            from = dynamic_cast<DNODE*>(a->GetNext());
        if (!afterB)
            to = dynamic_cast<DNODE*>(b->GetPrev());
        if (!from || !to || (from != to && !Follows(from, to)))
            return;
    }
    ToggleRange(from, to);
}

void KGEN_DOC::SelectCursorWord() {
    if (!GetCursorLetter(this))
        return;
    // The cursor goes to the word's start and then stays at its end; the word is the letters
    // between.
    CursorWordBegin();
    LETTER* w0 = GetCursorLetter(this);
    CursorWordEnd();
    LETTER* end = GetCursorLetter(this);
    LETTER* w1 = end ? end->Prev() : nullptr;
    if (w0 && w1 && (w1 == w0 || Follows(w0, w1)))
        SetRange(w0, w1, TRUE);
}

void KGEN_DOC::ToggleCursorRow() {
    if (LETTER* cursor = GetCursorLetter(this))
        ToggleRange(RowStartLetter(cursor), RowEndLetter(cursor, 0));
}

void KGEN_DOC::ToggleRowEnd() {
    if (LETTER* cursor = GetCursorLetter(this))
        ToggleRange(cursor, RowEndLetter(cursor, 1));
}

void KGEN_DOC::ToggleTabEnd() {
    LETTER* cursor = GetCursorLetter(this);
    if (!cursor)
        return;
    LETTER* q = cursor;
    while (!q->Is(LF_NEWLINE | LF_WRAPPED_TAB | LF_WRAP_BREAK) && q->Next() && !q->Next()->Is(LF_TABLIKE))
        q = q->Next();
    ToggleRange(cursor, q);
}

void KGEN_DOC::ToggleField() {
    // The field is made when there is none and takes the text cursor.
    if (FIELD* field = GetCurrentField(4))
        ToggleRange(field->GetFirstLetter(TRUE), field->GetLastLetter(TRUE));
}

void KGEN_DOC::SelectAllLetters() {
    ForEachNode(this, [](DNODE* node) {
        if (auto* l = dynamic_cast<LETTER*>(node))
            l->SetSelected(TRUE);
    });
}

void KGEN_DOC::SelectAllLayers() {
    for (LAYER* layer = GetFirstLayer(this); layer; layer = layer->NextLayer(FALSE))
        layer->SetSelected(TRUE);
}

void KGEN_DOC::Select(int code) {
    record_doc_modified(this);
    LETTER* cursor = GetCursorLetter(this);
    STYLE_DOC* style = GetStyleDoc(0);
    auto letters = [&](auto match) {
        ForEachNode(this, [&](DNODE* node) {
            if (auto* l = dynamic_cast<LETTER*>(node); l && match(l))
                l->SetSelected(TRUE);
        });
    };
    auto sameFont = [&](LETTER* l) {
        FONT* f = style ? style->GetFont() : nullptr;
        return f && l->GetFont() && f->IsEqual(l->GetFont());
    };
    auto sameLook = [&](LETTER* l) {
        LOOK* k = style ? style->GetLook() : nullptr;
        return k && l->GetLook() && k->IsEqual(l->GetLook());
    };
    switch (code) {
    case 10: ToggleRowEnd(); break;
    case 21:
    case 22:
        if (auto* node = dynamic_cast<DNODE*>(GetCurrentObject()))
            node->SetSelected(TRUE);
        break;
    case 23: SelectCursorWord(); break;
    case 24: ToggleCursorRow(); break;
    case 25: ToggleField(); break;
    case 26:
        ForEachNode(this, [](DNODE* node) { node->SetSelected(TRUE); });
        break;
    case 27: m_selectionMode = 0; break;
    case 28: m_selectionMode = 1; break;
    case 29: SelectAll(0); break;
    case 33: ToggleTabEnd(); break;
    case 34: letters(sameFont); break;
    case 35: letters(sameLook); break;
    case 36: letters([&](LETTER* l) { return sameFont(l) && sameLook(l); }); break;
    case 37: SelectAllLetters(); break;
    case 38:
        if (cursor)
            cursor->SetSelected(TRUE);
        break;
    case 43: SelectAllLayers(); break;
    default: break;
    }
    SetRedrawLevel(1);
}

void KGEN_DOC::ForEachInScope(int scope, const std::function<void(DNODE*)>& operation) {
    const int savedMode = BeginScopeWalk(this, scope);
    std::vector<KPTR<DNODE>> list;
    ForEachNode(this, [&](DNODE* node) {
        if (node->IsSelected())
            list.emplace_back(node);
    });
    for (DNODE* node : list)
        operation(node);
    if (!list.empty() && GetCurrentObject())
        SetCurrentObject(GetCurrentObject());
    EndScopeWalk(this, scope, savedMode);
}

void KGEN_DOC::ForEachInScopeText(int scope, const std::function<void(DNODE*)>& operation) {
    const int savedMode = BeginScopeWalk(this, scope);
    // The walk holds the nodes it is about to visit: the steps may restructure nothing, but a
    // letter that lays its field out again must not lose the walk.
    std::vector<KPTR<DNODE>> list;
    ForEachNode(this, [&](DNODE* node) { list.emplace_back(node); });
    KNODE* skipUntil = nullptr;
    BOOL skipping = FALSE;
    std::vector<FIELD*> marked;
    for (DNODE* node : list) {
        // The letters of a selected field move with it: skipping ends where its subtree does,
        // so a selected layer after the field is still handled.
        if (skipping && node == skipUntil)
            skipping = FALSE;
        if (skipping)
            continue;
        auto* field = dynamic_cast<FIELD*>(node);
        // Each field's letters are handed the step in order; they keep what the field needs to
        // know between them (LETTER::Translate).
        if (field) {
            field->m_firstLetterMark = 1;
            field->m_tabMoved = 0;
            marked.push_back(field);
        }
        if (node->IsSelected() || dynamic_cast<LETTER*>(node)) {
            operation(node);
            if (field && node->IsSelected()) {
                skipping = TRUE;
                skipUntil = node->GetNext() ? node->GetNext() : node->NextOutside(FALSE);
                if (!skipUntil)
                    break;
            }
        }
    }
    // Nothing of the walk stays for a later edit of the letters.
    for (FIELD* field : marked) {
        field->m_firstLetterMark = 0;
        field->m_tabMoved = 0;
    }
    EndScopeWalk(this, scope, savedMode);
}

void KGEN_DOC::SyncFieldStyles() {
    ForEachNode(this, [](DNODE* node) {
        auto* field = dynamic_cast<FIELD*>(node);
        if (!field)
            return;
        LETTER* first = field->GetFirstLetter(FALSE);
        if (!first)
            return;
        for (LETTER* l = first; l; l = l->Next())
            if (!l->IsSelected())
                return;
        field->SetLook(first->GetFont(), first->GetLook(), 0);
    });
}

int KGEN_DOC::SetSelectedLook(KGEN_DOC* doc, FONT* font, LOOK* look, int flag) {
    if (!doc || (!font && !look) || !doc->HasSelection())
        return 0;
    doc->ForEachInScope(31, [&](DNODE* node) { node->SetLook(font, look, flag); });
    doc->SyncFieldStyles();
    return 1;
}

BOOL KGEN_DOC::IsLetterScope() const {
    auto* field = dynamic_cast<FIELD*>(GetCurrentLayer(const_cast<KGEN_DOC*>(this)));
    return field && !field->IsSelected();
}

void KGEN_DOC::GetScopeRect(WRECT& rect) const {
    rect = WRECT();
    LAYER* layer = GetCurrentLayer(const_cast<KGEN_DOC*>(this));
    if (!layer)
        return;
    auto* field = dynamic_cast<FIELD*>(layer);
    if (!field || field->IsSelected()) {
        rect = layer->GetBoxRect();
        return;
    }
    BOOL any = FALSE;
    for (LETTER* l = field->GetFirstLetter(FALSE); l; l = l->Next()) {
        if (!l->IsSelected())
            continue;
        WRECT box;
        l->GetLocalLayoutBox(box);
        if (!any)
            rect = box;
        else
            rect.Union(box);
        any = TRUE;
    }
}

std::wstring KGEN_DOC::GetSelectedText(DNODE** firstOut, DNODE** lastOut, int sameField) const {
    std::wstring text;
    if (firstOut)
        *firstOut = nullptr;
    if (lastOut)
        *lastOut = nullptr;
    auto* first = dynamic_cast<LETTER*>(GetFirstSelected());
    if (!first)
        return text;
    // Letters in document order from the first selected one, on into the following fields and
    // round to the start.
    std::vector<LETTER*> order;
    ForEachNode(this, [&](DNODE* node) {
        if (auto* l = dynamic_cast<LETTER*>(node))
            order.push_back(l);
    });
    size_t at = 0;
    while (order[at] != first)
        at++;
    LETTER* last = nullptr;
    for (size_t i = 0; i < order.size(); i++) {
        LETTER* l = order[(at + i) % order.size()];
        if (sameField && l->GetField() != first->GetField())
            break;
        if (!l->IsSelected())
            continue;
        unsigned code = l->GetCode();
        if (code == 1 || code == 2 || code == 3 || code == 5 || code == 9 || code == 11)
            code = 9;
        else if (code >= 1 && code <= 16 && code != 4 && code != 10 && code != 13)
            code = 32;
        text.push_back(static_cast<wchar_t>(code));
        last = l;
    }
    if (firstOut)
        *firstOut = first;
    if (lastOut)
        *lastOut = last;
    return text;
}
