#include "lang/KPARAM.h"

#include "lang/KCOMMAND.h"

IMPLEMENT_DYNCREATE(KPARAM, KNODE)
IMPLEMENT_KCLASS(KPARAM, "parm")

KPARAM::KPARAM() : KNODE(KCLASS_RECORD(KPARAM)), m_desc(nullptr) {}

KPARAM::KPARAM(const PARAM_DESC* row) : KNODE(KCLASS_RECORD(KPARAM)), m_desc(row) {}

CString KPARAM::GetName() const { return CString(m_desc && m_desc->name ? m_desc->name : ""); }

KCOMMAND* KPARAM::GetCommand() const { return dynamic_cast<KCOMMAND*>(GetParent()); }
