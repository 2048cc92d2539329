/*
 * Gives K variables their value, their printed name and their storage. A variable holds no name of
 * its own: it asks its parent symbol first, then the symbol or parameter that m_symbol points to.
 * Frames keep their variables in one raw block, built by new_var_block and torn down by
 * free_var_block.
 */
#include "lang/VAR.h"

#include <new>

#include "lang/KPARAM.h"
#include "lang/KSYM.h"

IMPLEMENT_DYNCREATE(VAR, KNODE)
IMPLEMENT_KCLASS(VAR, "var")

VAR::VAR() : KNODE(KCLASS_RECORD(VAR)), m_element(0), m_symbol(nullptr) {}

VAR::~VAR() {
    // The owner is stored as a plain number, so an object that outlives this variable would keep a
    // dead address. An object owned by something else is left as it is.
    if (m_value.type == KV_OBJ && m_value.payload.object &&
        m_value.payload.object->GetOwner() == reinterpret_cast<uintptr_t>(this))
        m_value.payload.object->SetOwner(0);
}

CString VAR::GetName() const {
    CString name;
    if (KSYM* symbol = dynamic_cast<KSYM*>(GetParent()))
        name = symbol->m_name;
    else if (auto* symbol = dynamic_cast<KSYM*>(m_symbol))
        name = symbol->m_name;
    else if (auto* parameter = dynamic_cast<KPARAM*>(m_symbol))
        name = "$" + parameter->GetName();
    // Element 0 means no subscript. A name followed by element 3 ends in "[3]", while a nameless
    // variable stays nameless.
    if (m_element && !name.IsEmpty()) {
        CString index;
        index.Format("[%d]", m_element);
        name += index;
    }
    return name;
}

void VAR::TakeContents(KOBJ* source) {
    auto* other = static_cast<VAR*>(source);
    kval_take(&other->m_value, &m_value);
    m_element = other->m_element;
    other->m_element = 0;
}

BOOL VAR::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const VAR&>(other);
    return KNODE::IsEqualData(other) && m_element == o.m_element &&
           kval_identical(&m_value, &o.m_value);
}

VAR* new_var_block(int count) {
    if (count <= 0)
        return nullptr;
    void* memory = ::operator new(sizeof(VAR) * static_cast<size_t>(count));
    VAR* block = static_cast<VAR*>(memory);
    for (int i = 0; i < count; i++)
        new (&block[i]) VAR();
    return block;
}

void free_var_block(VAR* block, int count) {
    if (!block)
        return;
    // The block does not record its size, so count must be the one passed to new_var_block.
    for (int i = count - 1; i >= 0; i--)
        block[i].~VAR();
    ::operator delete(static_cast<void*>(block));
}
