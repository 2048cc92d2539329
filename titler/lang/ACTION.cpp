#include "lang/ACTION.h"

IMPLEMENT_DYNCREATE(ACTION, KNODE)
IMPLEMENT_KCLASS(ACTION, "actn")

ACTION::ACTION() : ACTION(ACTION_NOP, 0) {}

ACTION::ACTION(int kind, int count)
    : KNODE(KCLASS_RECORD(ACTION)), m_kind(static_cast<BYTE>(kind)), m_expectedType(0),
      m_expectedClass(0), m_position(0), m_count(0), m_values(nullptr) {
    int needed = 0;
    switch (kind & ACTION_KIND_MASK) {
    case ACTION_BRANCH:
        needed = 2;
        break;
    case ACTION_KEYLIST:
        needed = 1;
        break;
    case ACTION_NOP:
    case ACTION_PADLIST:
    case ACTION_RETURN:
        needed = 0;
        break;
    default:
        needed = count;
        break;
    }
    if (count > needed)
        needed = count;
    if (needed > 0) {
        m_values = kval_array_new(needed);
        m_count = needed;
    }
}

ACTION::~ACTION() { kval_array_free(m_values); }

void rebind_action(ACTION*) {}

CString action_text(ACTION*, int) { return CString(); }
