#include "render/KGEN_DOC.h"

#include "lang/CHECKPOINT_ITEMS.h"
#include "render/SHADER.h"
#include "scene/DNODE.h"
#include "scene/FIELD.h"
#include "scene/LAYER.h"

IMPLEMENT_SERIAL(KGEN_DOC, TARSO_DOC, 1)

namespace {
KGEN_DOC* g_current = nullptr;
}  // namespace

KGEN_DOC::KGEN_DOC() {
    m_docType = 1;
    m_root = new ROOT;
    m_root->m_doc = this;
}

int KGEN_DOC::SetCurrentObject(KNODE* node) {
    if (!node)
        return 0;
    m_currentObject = node;
    return 1;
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
    layer->Changed();
    if (current) {
        m_currentObject = current;
        if (currentNode)
            currentNode->m_selected = selected;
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
    if (ar.IsStoring()) {
        m_root.Serialize(ar);
        ar << m_selectionMode << m_backgroundMode;
        m_backgroundShader.Serialize(ar);
        return;
    }
    KPTR<ROOT> loaded;
    loaded.Serialize(ar);
    ar >> m_selectionMode >> m_backgroundMode;
    m_backgroundShader.Serialize(ar);
    if (!loaded)
        loaded = new ROOT;
    if (m_root)
        m_root->m_doc = nullptr;
    m_root = loaded;
    m_root->m_doc = this;
    m_currentObject = nullptr;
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
    for (KNODE* n = m_root; n; n = n->Step('n', FALSE))
        if (auto* node = dynamic_cast<DNODE*>(n))
            if (node->m_selected)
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
