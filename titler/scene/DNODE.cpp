#include "scene/DNODE.h"

#include "app/TarsoSerializeSchema.h"
#include "lang/CHECKPOINT_ITEMS.h"
#include "lang/KClass.h"
#include "lang/UNDOER.h"
#include "render/KGEN_DOC.h"
#include "render/SHADER.h"
#include "scene/FIELD.h"

IMPLEMENT_SERIAL(DNODE, KNODE, 1)
IMPLEMENT_KCLASS(DNODE, "dnod")
IMPLEMENT_SERIAL(ROOT, DNODE, 1)
IMPLEMENT_KCLASS(ROOT, "root")

DNODE::DNODE() : KNODE(KCLASS_RECORD(DNODE)), m_number(0), m_relation('h'), m_selected(FALSE), m_setting(0) {}

DNODE::DNODE(const KCLASS_REC* record)
    : KNODE(record), m_number(0), m_relation('h'), m_selected(FALSE), m_setting(0) {}

void DNODE::Serialize(CArchive& ar) {
    KNODE::Serialize(ar);
    TarsoSerializeSchema(ar, this, 1);
    if (ar.IsStoring()) {
        ar << m_number << static_cast<BYTE>(m_relation) << m_selected << m_setting;
    } else {
        BYTE relation = 0;
        ar >> m_number >> relation >> m_selected >> m_setting;
        m_relation = static_cast<char>(relation);
    }
}

KOBJ* DNODE::Dup() const {
    auto* copy = static_cast<DNODE*>(GetRuntimeClass()->CreateObject());
    copy->m_number = m_number;
    copy->m_relation = m_relation;
    copy->m_selected = m_selected;
    copy->m_setting = m_setting;
    return copy;
}

BOOL DNODE::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const DNODE&>(other);
    return m_setting == o.m_setting && m_selected == o.m_selected;
}

KGEN_DOC* DNODE::GetDoc() const {
    const KNODE* top = this;
    while (top->GetParent())
        top = top->GetParent();
    auto* root = dynamic_cast<const ROOT*>(top);
    return root ? root->m_doc : nullptr;
}

int DNODE::GetTreeIndex() const {
    const KNODE* top = this;
    while (top->GetParent())
        top = top->GetParent();
    if (!dynamic_cast<const ROOT*>(top))
        return -1;
    return top->IndexOf(this);
}

void DNODE::SetSelected(BOOL selected) {
    if (KGEN_DOC* doc = GetDoc())
        record_doc_modified(doc);
    m_selected = selected;
}

void DNODE::SetSetting(int setting) {
    Checkpoint();
    m_setting = setting;
    Changed();
}

void DNODE::CopySettings(const DNODE& other) {
    m_setting = other.m_setting;
    m_selected = other.m_selected;
}

void DNODE::Checkpoint() {
    if (UNDOER* undoer = get_undoer())
        undoer->SaveNode(this);
}

KNODE* DNODE::AttachChild(DNODE* node, int code) {
    if (UNDOER* undoer = get_undoer()) {
        undoer->FlushPendingItem2();
        undoer->FlushPendingItem();
    }
    KNODE* attached = Attach(node, code);
    record_deleted_nodes(node);
    return attached;
}

void DNODE::DetachFromDoc(int option) {
    if (UNDOER* undoer = get_undoer()) {
        undoer->FlushPendingItem();
        undoer->SaveNodes(this, option);
    }
    Detach();
}

ROOT::ROOT() : DNODE(KCLASS_RECORD(ROOT)) {}

KOBJ* ROOT::Dup() const {
    auto* copy = new ROOT;
    copy->m_setting = m_setting;
    return copy;
}

void register_scene_kclasses() {
    register_kclass(KCLASS_RECORD(DNODE));
    register_kclass(KCLASS_RECORD(ROOT));
    register_kclass(KCLASS_RECORD(FIELD));
    register_kclass(KCLASS_RECORD(TABLIST));
    register_kclass(KCLASS_RECORD(SHADER));
}
