/*
 * Keeps a command parameter's value and default beside the row that describes it. The row is
 * either lent by the caller or built inside m_own, and m_desc points at whichever applies, or is
 * null when there is none. The methods read the row through m_desc, and only a parameter with its
 * own row can be given an extension.
 */
#include "lang/KPARAM.h"

#include "lang/KCOMMAND.h"

IMPLEMENT_DYNCREATE(KPARAM, KNODE)
IMPLEMENT_KCLASS(KPARAM, "parm")

KPARAM::KPARAM() : KNODE(KCLASS_RECORD(KPARAM)), m_desc(nullptr) {}

KPARAM::KPARAM(const PARAM_DESC* row) : KNODE(KCLASS_RECORD(KPARAM)), m_desc(row) {}

KPARAM::KPARAM(const char* name, const char* secondName, uint32_t flags)
    : KNODE(KCLASS_RECORD(KPARAM)), m_own(new Declaration) {
    m_own->name = name ? name : "";
    m_own->secondName = secondName ? secondName : "";
    m_own->row = PARAM_DESC{};
    // The row points into the strings of the same Declaration, so changing those strings later
    // would leave it dangling. An empty second name becomes null in the row.
    m_own->row.name = m_own->name;
    m_own->row.secondName = m_own->secondName.IsEmpty() ? nullptr : static_cast<const char*>(m_own->secondName);
    m_own->row.flags = flags;
    m_desc = &m_own->row;
}

KPARAM::~KPARAM() {
    kval_clear(&m_value);
    kval_clear(&m_default);
}

CString KPARAM::GetName() const { return CString(m_desc && m_desc->name ? m_desc->name : ""); }

void KPARAM::ValueChanged(double resFactor) {
    if (!m_desc || !(m_desc->flags & PARAM_SCREEN_UNITS))
        return;
    if (m_value.type != KV_INT && m_value.type != KV_DOUBLE)
        return;
    // The index is kept inside the value itself, so it is saved and put back around the new
    // number. An integer turns into a real here: 10 at a factor of 1.5 becomes 15.0.
    BYTE index = m_value.paramIndex;
    double v = m_value.type == KV_INT ? m_value.payload.i : m_value.payload.d;
    kval_set_double(v * resFactor, &m_value);
    m_value.paramIndex = index;
}

void KPARAM::TakeContents(KOBJ* source) {
    auto* other = static_cast<KPARAM*>(source);
    m_desc = other->m_desc;
    // Only the owning pointer moves; the Declaration keeps its address, so m_desc and the text
    // pointers in the row remain valid.
    m_own = std::move(other->m_own);
    kval_take(&other->m_value, &m_value);
    kval_take(&other->m_default, &m_default);
    other->m_desc = nullptr;
}

BOOL KPARAM::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const KPARAM&>(other);
    // Rows are compared by address, so two parameters that own their rows differ even when the
    // texts in them are equal.
    return KNODE::IsEqualData(other) && m_desc == o.m_desc &&
           kval_identical(&m_value, &o.m_value) && kval_identical(&m_default, &o.m_default);
}

void KPARAM::SetExtension(KOBJ* first, KOBJ* second, const char* text) {
    if (!m_own)
        return;
    if (!m_own->extension)
        m_own->extension = std::make_unique<PARAM_EXTENSION>();
    m_own->extension->first = first;
    m_own->extension->second = second;
    m_own->extension->text = text ? text : "";
    m_own->row.extension = m_own->extension.get();
}

const PARAM_EXTENSION* KPARAM::GetExtension() const {
    return m_desc ? static_cast<const PARAM_EXTENSION*>(m_desc->extension) : nullptr;
}

KCOMMAND* KPARAM::GetCommand() const { return dynamic_cast<KCOMMAND*>(GetParent()); }
