/*
 * Implements the layer node of a document and the commands that select, move and delete layers.
 * Layers are found by stepping through the document's tree, and their numbers count from 1 in that
 * order, with 0 standing for no layer. The current layer is not stored: it is the nearest layer at
 * or above the document's current object, so selecting a layer works by making it that object. The
 * position and delete commands act on that layer, so a selection has to come first.
 */
#include "scene/LAYER.h"

#include "app/TarsoSerializeSchema.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KBindings.h"
#include "lang/KError.h"
#include "lang/KStrings.h"
#include "lang/KVAL.h"
#include "lang/KValues.h"
#include "render/KGEN_DOC.h"
#include "scene/FIELD.h"
#include "scene/MARKER_SET.h"
#include "scene/MA_HANDLE.h"
#include "scene/MA_MARKED.h"
#include "app/STYLE_DOC.h"

IMPLEMENT_DYNAMIC(LAYER, DNODE)
IMPLEMENT_KCLASS(LAYER, "layr")

LAYER::LAYER(const KCLASS_REC* record) : DNODE(record) {}

LAYER::LAYER(const KCLASS_REC* record, FBOX* box, LOOK* look, TFORM* tform, BYTE samePriority,
             BYTE show, BYTE locked)
    : DNODE(record, box, look, tform, show), m_samePriority(samePriority), m_locked(locked) {
    GetBox(TRUE);
    GetTform(TRUE);
}

void LAYER::Serialize(CArchive& ar) {
    // Loading accepts both schemas.
    const int schema = TarsoSerializeSchema(ar, this, ar.IsStoring() && !m_locked ? 1 : 2);
    DNODE::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_samePriority;
        if (m_locked)
            ar << m_locked;
    } else {
        ar >> m_samePriority;
        // Schema 1 data has no lock byte, so the flag is cleared rather than left at its former
        // value.
        m_locked = 0;
        if (schema >= 2)
            ar >> m_locked;
    }
}

void LAYER::TakeContents(KOBJ* source) {
    auto* o = dynamic_cast<LAYER*>(source);
    if (!o)
        return;
    // The checkpoint comes before the first assignment, while the old contents are still in place.
    Checkpoint();
    // The selection is the document's, not a value of the command.
    const BOOL selected = m_selected;
    CopySettings(*o);
    m_selected = selected;
    m_samePriority = o->m_samePriority;
    m_locked = o->m_locked;
    SetGlyph(o->GetGlyphDesc());
    Invalidate();
}

KOBJ* LAYER::Dup() const {
    auto* copy = static_cast<LAYER*>(DNODE::Dup());
    // The two flags belong to LAYER, so the base class's copy has to be completed here.
    copy->m_samePriority = m_samePriority;
    copy->m_locked = m_locked;
    return copy;
}

// Nothing is copied from the replacement; a differing priority flag only causes a redraw.
void LAYER::Apply(KOBJ* replacement) {
    auto* other = dynamic_cast<LAYER*>(replacement);
    if (other && other->m_samePriority != m_samePriority)
        Invalidate();
}

BOOL LAYER::Equals(const KOBJ* other) const {
    auto* o = dynamic_cast<const LAYER*>(other);
    if (!o)
        return FALSE;
    if (o == this)
        return TRUE;
    if (GetClassRecord() != o->GetClassRecord())
        return FALSE;
    // Only the size and the look count, not the position or the flags: a 100 by 50 box at the
    // origin equals one of the same size elsewhere. IsEqualData is the comparison that includes
    // the flags.
    const WRECT a = GetBoxRect(), b = o->GetBoxRect();
    if (a.top - a.bottom != b.top - b.bottom || a.right - a.left != b.right - b.left)
        return FALSE;
    LOOK* lookA = GetLook();
    LOOK* lookB = o->GetLook();
    return lookA == lookB || (lookA && lookB && lookA->Equals(lookB));
}

void LAYER::OnSelect() {
    KGEN_DOC* doc = GetDoc();
    STYLE_DOC* style = GetStyleDoc(0);
    // A layer without a look of its own has none to give.
    if (doc && doc == FindCurrentKgenDoc() && style && GetLook())
        style->SetLook(GetLook());
}

// Outside selection mode 0 the other objects keep their marks, so that several layers can stay
// selected together.
void LAYER::OnDeselect() {
    KGEN_DOC* doc = GetDoc();
    if (doc && doc->m_selectionMode == 0)
        doc->SelectAll(0);
}

// The marker is cached between calls and dropped once its serial is older than the layer's or the
// world stamp. A selected layer that is not current shows an MA_MARKED, the current one an
// MA_HANDLE, and a cached marker of the wrong kind is replaced. An unselected layer adds none.
void LAYER::BuildMarkers(MARKER_SET* markers) {
    if (m_marker && (m_marker->GetSerial() < GetSerial() || m_marker->GetSerial() < GetWorldStamp()))
        m_marker = nullptr;
    if (!IsSelected())
        return;
    KGEN_DOC* doc = GetDoc();
    if (GetCurrentLayer(doc) != this) {
        if (m_marker && !dynamic_cast<MA_MARKED*>(m_marker.Get()))
            m_marker = nullptr;
        if (!m_marker) {
            auto* marked = new MA_MARKED(this);
            marked->m_layer = 1;
            m_marker = marked;
        }
    } else {
        // A pending layout also discards the handle, even one of the right kind, so it is built
        // anew.
        if ((doc && doc->IsLayoutPending()) || (m_marker && !dynamic_cast<MA_HANDLE*>(m_marker.Get())))
            m_marker = nullptr;
        if (!m_marker)
            m_marker = new MA_HANDLE(this);
    }
    // The set's answer replaces the cached marker, so the next call judges the marker the set
    // returned.
    if (markers)
        m_marker = markers->Add(m_marker);
}

BOOL LAYER::IsEqualData(const KOBJ& other) const {
    // The cast is unchecked: the caller must pass a LAYER.
    const auto& o = static_cast<const LAYER&>(other);
    return m_samePriority == o.m_samePriority && m_locked == o.m_locked && DNODE::IsEqualData(other);
}

LAYER* LAYER::NextLayer(BOOL wrap) const {
    return static_cast<LAYER*>(StepToClass('n', RUNTIME_CLASS(LAYER), wrap));
}

LAYER* LAYER::PrevLayer(BOOL wrap) const {
    return static_cast<LAYER*>(StepToClass('p', RUNTIME_CLASS(LAYER), wrap));
}

int LAYER::GetLayerNumber() const { return GetLayerNumberOf(GetDoc(), this); }

LAYER* GetFirstLayer(KGEN_DOC* doc) {
    ROOT* root = doc ? doc->GetRoot() : nullptr;
    return root ? static_cast<LAYER*>(root->StepToClass('n', RUNTIME_CLASS(LAYER), FALSE)) : nullptr;
}

LAYER* GetLayerByNumber(KGEN_DOC* doc, int number) {
    LAYER* layer = GetFirstLayer(doc);
    // Numbers below 1 give the first layer, as the loop does not run; with three layers, number 4
    // runs off the end and gives null.
    for (int n = 1; layer && n < number; n++)
        layer = layer->NextLayer(FALSE);
    return layer;
}

int CountLayers(KGEN_DOC* doc) {
    int count = 0;
    for (LAYER* layer = GetFirstLayer(doc); layer; layer = layer->NextLayer(FALSE))
        count++;
    return count;
}

// The walk goes up from the current object, so a field inside a layer yields that layer. Reaching
// the root, or having no document or current object, yields null.
LAYER* GetCurrentLayer(KGEN_DOC* doc) {
    for (KNODE* n = doc ? doc->GetCurrentObject() : nullptr; n && !dynamic_cast<ROOT*>(n);
         n = n->GetParent()) {
        if (auto* layer = dynamic_cast<LAYER*>(n))
            return layer;
    }
    return nullptr;
}

int GetCurrentLayerNumber(KGEN_DOC* doc) { return GetLayerNumberOf(doc, GetCurrentLayer(doc)); }

int GetLayerNumberOf(KGEN_DOC* doc, const LAYER* layer) {
    if (!layer)
        return 0;
    int n = 1;
    for (LAYER* l = GetFirstLayer(doc); l; l = l->NextLayer(FALSE), n++) {
        if (l == layer)
            return n;
    }
    return 0;
}

int cmd_layer_position(int command, int number) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    LAYER* layer = GetCurrentLayer(doc);
    // A null document also ends here, since it has no current layer; doc can be used freely below.
    if (!layer)
        return 0;
    record_selection();
    // The index counts from 0 while MoveLayer is given numbers from 1, so i is the place before
    // and i + 2 the place after. For layer 3, i is 2: command 6 asks for 2 and command 7 for 4. At
    // the ends this asks for 0 or for one more than the count, which MoveLayer has to cope with.
    const int i = GetLayerNumberOf(doc, layer) - 1;
    switch (command) {
    case 5: doc->MoveLayer(layer, number); break;
    case 6: doc->MoveLayer(layer, i); break;
    case 7: doc->MoveLayer(layer, i + 2); break;
    case 8: doc->MoveLayer(layer, 1); break;
    case 9: doc->MoveLayer(layer, CountLayers(doc)); break;
    default: break;
    }
    return 0;
}

void RequireLayerRoom(KGEN_DOC* doc) {
    if (CanAddLayer(doc))
        return;
    CString text;
    load_string(text, 2375);
    // The text is passed as an argument, not as the format, so a percent sign in it does no harm.
    // The English wording is used when the string cannot be loaded.
    k_error("%s", text.IsEmpty() ? "Too many layers!" : static_cast<const char*>(text));
}

void AttachNewLayer(KGEN_DOC* doc, LAYER* layer, int add) {
    const WRECT r = layer->GetBoxRect();
    // The origin goes to the middle of the box: edges at 100 and 300 give 200.
    layer->SetOrigin((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0);
    doc->GetRoot()->AttachChild(layer, 'e');
    if (add) {
        // Selecting the last layer relies on the new one having just been attached at the end, and
        // it must come before the move to place 1, which acts on the current layer. Both commands
        // use the current document, so doc has to be that one when add is set.
        cmd_layer_select(4, 0);
        cmd_layer_position(8, 0);
    }
}

int cmd_layer_select(int which, int number) {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    if (!doc)
        return 0;
    LAYER* current = GetCurrentLayer(doc);
    record_selection();
    LAYER* chosen = nullptr;
    // Next and previous wrap around; without a current layer they start at the first and the last
    // layer.
    switch (which) {
    case 0: chosen = GetLayerByNumber(doc, number); break;
    case 1: chosen = current ? current->NextLayer(TRUE) : GetFirstLayer(doc); break;
    case 2: chosen = current ? current->PrevLayer(TRUE) : GetLayerByNumber(doc, CountLayers(doc)); break;
    case 3: chosen = GetFirstLayer(doc); break;
    case 4: chosen = GetLayerByNumber(doc, CountLayers(doc)); break;
    default: break;
    }
    if (!chosen)
        return 0;
    const BOOL markMore = doc->m_selectionMode == 1;
    // Leaving a layer in normal mode ends the whole selection.
    if (!markMore && current != chosen) {
        for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE)) {
            if (auto* node = dynamic_cast<DNODE*>(n); node && node->IsSelected())
                node->SetSelected(FALSE);
        }
    }
    doc->SetCurrentObject(chosen);
    // In mode 1, choosing a selected layer again unmarks it, although it still becomes the current
    // object.
    chosen->SetSelected(markMore ? !chosen->IsSelected() : TRUE);
    // The layer is selected as a whole, so its direct children lose their own marks.
    for (KNODE* n = chosen->GetFirstChild(); n; n = n->GetNext()) {
        if (auto* node = dynamic_cast<DNODE*>(n))
            node->SetSelected(FALSE);
    }
    // The count is refreshed last, after all the flags above are settled.
    doc->RecountSelected();
    return 0;
}

int cmd_layer_delete() {
    KGEN_DOC* doc = GetCurrentKgenDoc();
    LAYER* layer = GetCurrentLayer(doc);
    if (!layer)
        return 0;
    record_selection();
    layer->Changed();
    // The reference keeps the layer alive after the document lets go of it, since its children are
    // detached afterwards.
    KPTR<LAYER> hold(layer);
    // Saved with its letters before they are let go, so that undo brings the text back.
    layer->DetachFromDoc(1);
    KNODE::DetachChildren(layer);
    return 0;
}

namespace {
int cmd_layer_select_wrapper(KVAL* a, int) {
    cmd_layer_select(kval_int(&a[0]), kval_int(&a[1]));
    return 0;
}
int cmd_layer_position_wrapper(KVAL* a, int) {
    cmd_layer_position(kval_int(&a[0]), kval_int(&a[1]));
    return 0;
}
// The delete command takes no arguments and is bound directly, while the other two go through
// wrappers that unpack two integers. The row of nulls ends the table.
const K_BINDING kLayerBindings[] = {
    {"layer_delete", nullptr, nullptr, cmd_layer_delete},
    {"layer_select", cmd_layer_select_wrapper, reinterpret_cast<const void*>(&cmd_layer_select),
     nullptr},
    {"layer_position", cmd_layer_position_wrapper, reinterpret_cast<const void*>(&cmd_layer_position),
     nullptr},
    {nullptr, nullptr, nullptr, nullptr}};
}  // namespace

void register_layer_commands() { k_plug_commands(kLayerBindings); }
