#include "lang/KSYM.h"

IMPLEMENT_DYNCREATE(KSYM, KNODE)
IMPLEMENT_KCLASS(KSYM, "sym")

KSYM::KSYM() : KNODE(KCLASS_RECORD(KSYM)), m_index(0), m_kind(0) {}

KNODE* generated_symbol_list() {
    static KNODE list;
    return &list;
}
