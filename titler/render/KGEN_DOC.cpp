#include "render/KGEN_DOC.h"

#include <cmath>

#include "app/DOC_MANAGER.h"
#include "app/STYLE_DOC.h"
#include "app/TarsoSerializeSchema.h"
#include "lang/ARCHIVE.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "render/SHADER.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"
#include "scene/LETTER.h"
#include "scene/ROOT.h"

IMPLEMENT_SERIAL(KGEN_DOC, TARSO_DOC, 1)

namespace {
KGEN_DOC* g_current = nullptr;
}  // namespace

KGEN_DOC::KGEN_DOC() : m_rollInfo(this) {
    m_docType = 1;
    m_root = new ROOT;
    m_root->m_doc = this;
}

KGEN_DOC::~KGEN_DOC() {
    if (m_root)
        m_root->m_doc = nullptr;
}

int KGEN_DOC::SetCurrentObject(KNODE* node) {
    if (!node)
        return 0;
    // Set again, the same object is told both, which brings its markers and panels up to date.
    KPTR<KNODE> before = m_currentObject;
    m_currentObject = node;
    if (auto* old = dynamic_cast<DNODE*>(before.Get()))
        old->OnDeselect();
    if (auto* now = dynamic_cast<DNODE*>(node))
        now->OnSelect();
    return 1;
}

void KGEN_DOC::SelectAll(int on) {
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n); node && !dynamic_cast<ROOT*>(n))
            node->m_selected = on ? TRUE : FALSE;
    if (!on) {
        m_selectedCount = 0;
        m_selectionMode = 0;
        m_layoutPending = TRUE;
    } else {
        RecountSelected();
    }
    SetRedrawLevel(1);
}

void KGEN_DOC::SetModified(KGEN_DOC* doc, BOOL modified) {
    if (!doc)
        return;
    doc->SetModifiedFlag(modified);
    if (modified)
        ROLLINFO::Reset(&doc->m_rollInfo);
}

void KGEN_DOC::AddChangedBox(KGEN_DOC* doc, const WRECT& box) {
    if (doc)
        doc->m_changedArea.Union(box);
}

namespace {
// A node other than the given one whose look has a shader found by the look's query. Fields and
// the root never paint with such shaders (a field's look only follows its letters).
BOOL AnyOtherUses(KGEN_DOC* doc, const DNODE* node, SHADER* (LOOK::*find)() const) {
    if (!doc)
        return FALSE;
    for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE)) {
        auto* other = dynamic_cast<DNODE*>(n);
        if (!other || other == node || dynamic_cast<FIELD*>(other) || dynamic_cast<ROOT*>(other))
            continue;
        if (other->GetLook() && (other->GetLook()->*find)())
            return TRUE;
    }
    return FALSE;
}
}  // namespace

BOOL KGEN_DOC::UsesClipShader(KGEN_DOC* doc, const DNODE* node) {
    return AnyOtherUses(doc, node, &LOOK::FindClipShader);
}

BOOL KGEN_DOC::UsesVideoShader(KGEN_DOC* doc, const DNODE* node) {
    return AnyOtherUses(doc, node, &LOOK::FindVideoShader);
}

FIELD* KGEN_DOC::GetField(int n) const {
    int i = 1;
    for (KNODE* k = m_root; k; k = k->Step('n', FALSE)) {
        if (auto* field = dynamic_cast<FIELD*>(k)) {
            if (i >= n)
                return field;
            i++;
        }
    }
    return nullptr;
}

void KGEN_DOC::GetSelectionBounds(WRECT& box) const {
    box = WRECT();
    for (KNODE* k = m_root; k; k = k->Step('n', FALSE)) {
        if (auto* field = dynamic_cast<FIELD*>(k)) {
            WRECT b = field->GetBoxRect();
            D4MATRIX world;
            field->GetWorldMatrix(world);
            b.Transform(world);
            box.Union(b);
        }
    }
}

ROOT* KGEN_DOC::GetRoot() const { return m_root; }

void KGEN_DOC::MoveLayer(LAYER* layer, int n) {
    if (!layer)
        return;
    KPTR<KNODE> current = m_currentObject;
    auto* currentNode = dynamic_cast<DNODE*>(current.Get());
    const BOOL selected = currentNode && currentNode->IsSelected();
    KPTR<LAYER> hold(layer);
    layer->DetachFromDoc(1);
    LAYER* at = n > 1 ? GetLayerByNumber(this, n) : nullptr;
    if (at)
        at->AttachChild(layer, 'l');
    else
        GetRoot()->AttachChild(layer, n > 1 ? 'e' : 'd');
    layer->Invalidate();
    if (current) {
        m_currentObject = current;
        if (currentNode)
            currentNode->m_selected = selected;
        RecountSelected();
    }
}

void KGEN_DOC::SetRoot(ROOT* root) {
    if (!root || root == m_root)
        return;
    KPTR<ROOT> keep(root);
    if (m_root)
        m_root->m_doc = nullptr;
    m_root = root;
    m_root->m_doc = this;
    m_currentObject = nullptr;
    RecountSelected();
}

void KGEN_DOC::Serialize(CArchive& ar) {
    TARSO_DOC::Serialize(ar);
    TarsoSerializeSchema(ar, this, 3);
    const BOOL memory = !ARCHIVE::IsFullSave(ar);
    if (ar.IsStoring()) {
        m_rollInfo.Serialize(ar);
        ar << static_cast<int32_t>(m_backgroundMode) << static_cast<BYTE>(m_scrollFlags)
           << m_storedOptions << m_pictureFlag << m_optionByte1 << m_optionByte2;
        m_root.Serialize(ar);
        KPTR<SHADER> background = m_backgroundMode == 0 ? m_backgroundShader.Get() : nullptr;
        background.Serialize(ar);
        if (memory) {
            KPTR<DNODE> current = dynamic_cast<DNODE*>(m_currentObject.Get());
            ar << static_cast<int32_t>(m_selectedCount);
            current.Serialize(ar);
            ar << 0.0 << 0.0;
        }
        return;
    }
    m_rollInfo.Serialize(ar);
    int32_t mode = 0;
    BYTE flags = 0;
    ar >> mode >> flags >> m_storedOptions >> m_pictureFlag >> m_optionByte1 >> m_optionByte2;
    m_backgroundMode = mode;
    m_scrollFlags = flags;
    KPTR<ROOT> loaded;
    loaded.Serialize(ar);
    m_backgroundShader.Serialize(ar);
    if (!loaded)
        loaded = new ROOT;
    if (m_root)
        m_root->m_doc = nullptr;
    m_root = loaded;
    m_root->m_doc = this;
    m_currentObject = nullptr;
    if (memory) {
        int32_t count = 0;
        KPTR<DNODE> current;
        double x = 0, y = 0;
        ar >> count;
        current.Serialize(ar);
        ar >> x >> y;
        if (current && m_root->Contains(current))
            m_currentObject = current.Get();
    }
    RecountSelected();
}

void KGEN_DOC::NumberNodes() {
    uint32_t number = 0;
    KNODE* previous = nullptr;
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE)) {
        if (auto* node = dynamic_cast<DNODE*>(n)) {
            node->m_number = number;
            node->m_relation = !previous ? 'h' : previous == n->GetParent() ? 'd'
                                              : previous == n->GetPrev()    ? 'r'
                                                                            : 't';
        }
        number++;
        previous = n;
    }
}

void KGEN_DOC::RecountSelected() {
    m_selectedCount = 0;
    // The class record tells the nodes apart without a cast (a title's every letter is asked).
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (n->IsKindOf(RUNTIME_CLASS(DNODE)) && static_cast<DNODE*>(n)->m_selected)
            m_selectedCount++;
}

FIELD* KGEN_DOC::GetCurrentField(BOOL) const {
    for (KNODE* n = m_currentObject; n; n = n->GetParent())
        if (auto* field = dynamic_cast<FIELD*>(n))
            return field;
    return nullptr;
}

void KGEN_DOC::SetBackgroundShader(KGEN_DOC* doc, SHADER* shader, int mode) {
    if (!doc)
        return;
    if (doc == GetCurrentKgenDoc())
        record_background_shader();
    doc->m_backgroundShader = shader;
    doc->m_backgroundMode = mode;
}

SHADER* KGEN_DOC::GetBackgroundShader() const { return m_backgroundShader; }

void SetCurrentKgenDoc(KGEN_DOC* doc) { g_current = doc; }

KGEN_DOC* FindCurrentKgenDoc() { return g_current; }

KGEN_DOC* GetCurrentKgenDoc() { return FindCurrentKgenDoc(); }

void KGEN_DOC::UpdateNodes() {
    if (m_redrawLevel <= 1 || !GetRoot())
        return;
    // Depth first, parents before their children, whose world places build on them.
    KNODE* node = GetRoot();
    while (node) {
        if (auto* d = dynamic_cast<DNODE*>(node))
            d->UpdateGeometry();
        if (node->GetFirstChild()) {
            node = node->GetFirstChild();
            continue;
        }
        while (node && node != GetRoot() && !node->GetNext())
            node = node->GetParent();
        node = (node && node != GetRoot()) ? node->GetNext() : nullptr;
    }
}

BOOL KGEN_DOC::UpdateViews(int) {
    UpdateNodes();
    return FALSE;
}

void KGEN_DOC::UpdateViewsNow() {
    while (UpdateViews(0)) {
    }
}

BOOL KGEN_DOC::NeedsIdle() { return FALSE; }

void KGEN_DOC::InvalidateAllGraphics() {
    DOC_ITERATOR titles(1, 0, CHANNEL_ANY, FALSE, "");
    while (auto* doc = dynamic_cast<KGEN_DOC*>(titles.Next())) {
        AddChangedBox(doc, CANVAS::Current());
        doc->SetRedrawLevel(2);
    }
}

void KGEN_DOC::RefreshAllGraphics() {
    DOC_ITERATOR titles(1, 0, CHANNEL_ANY, FALSE, "");
    while (auto* doc = dynamic_cast<KGEN_DOC*>(titles.Next())) {
        if (!doc->GetRoot())
            doc->SetRoot(new ROOT);
        doc->SetRedrawLevel(3);
        doc->SetRedrawLevel(1);
        for (KNODE* n = doc->GetRoot(); n; n = n->Step('n', FALSE))
            if (auto* node = dynamic_cast<DNODE*>(n))
                node->ClearMarkers();
    }
}

BOOL KGEN_DOC::IsEmpty() const {
    if (!m_root)
        return TRUE;
    BOOL fieldSeen = FALSE, letterSeen = FALSE;
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE)) {
        if (dynamic_cast<ROOT*>(n))
            continue;
        if (dynamic_cast<FIELD*>(n)) {
            if (fieldSeen)
                return FALSE;
            fieldSeen = TRUE;
            continue;
        }
        auto* letter = dynamic_cast<LETTER*>(n);
        if (!letter || letter->GetRuntimeClass() != RUNTIME_CLASS(LETTER) || letter->GetCode() != 10 || letterSeen)
            return FALSE;
        letterSeen = TRUE;
        if (std::fabs(letter->m_ty) > 1e-6)
            return FALSE;
        FIELD* field = letter->GetField();
        if (letter->GetFont() && field && field->GetFont() &&
            std::fabs(letter->GetFont()->m_leading - field->GetFont()->m_leading) > 1e-6)
            return FALSE;
    }
    return TRUE;
}

void KGEN_DOC::ApplyStyle(KGEN_DOC* doc, FONT* font, LOOK* look) {
    if (!doc || doc != FindCurrentKgenDoc() || !doc->IsEmpty())
        return;
    FIELD* field = doc->GetCurrentField(FALSE);
    if (!field)
        return;
    if (!kobj_equal(field->GetFont(), font)) {
        field->Checkpoint();
        field->SetFont(font);
        field->Changed();
    }
    if (!kobj_equal(field->GetLook(), look)) {
        field->Checkpoint();
        field->AssignLook(look);
        field->Changed();
    }
    LETTER* letter = field->GetFirstLetter(FALSE);
    if (!letter)
        return;
    if (!kobj_equal(letter->GetFont(), font)) {
        letter->Checkpoint();
        letter->SetFont(font);
        letter->Changed();
    }
    if (!kobj_equal(letter->GetLook(), look)) {
        letter->Checkpoint();
        letter->AssignLook(look);
        letter->Changed();
    }
    if (STYLE_DOC* style = GetStyleDoc(0))
        style->SaveStyle();
}
