/*
 * Holds a command call as a kind byte, a command and an owned array of values, and lets such
 * records be moved, compared, copied and shortened. The constructor sizes the array, the
 * destructor frees it, and m_count must match it at all times. Moving hands the array over and
 * empties the source, while copying duplicates the values and shares the command.
 */
#include "lang/ACTION.h"

IMPLEMENT_DYNCREATE(ACTION, KNODE)
IMPLEMENT_KCLASS(ACTION, "actn")

ACTION::ACTION() : ACTION(ACTION_NOP, 0) {}

ACTION::ACTION(int kind, int count)
    : KNODE(KCLASS_RECORD(ACTION)), m_kind(static_cast<BYTE>(kind)), m_expectedType(0),
      m_expectedClass(0), m_position(0), m_count(0), m_values(nullptr) {
    int needed = 0;
    // Flags are masked off for the choice but kept in m_kind: 0x85 is sized as a BRANCH.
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
    // The kind sets a minimum and count may exceed it: a BRANCH asked for 0 values gets 2, asked
    // for 5 gets 5.
    if (count > needed)
        needed = count;
    if (needed > 0) {
        m_values = kval_array_new(needed);
        m_count = needed;
    }
}

ACTION::~ACTION() { kval_array_free(m_values); }

// source must be a different ACTION, since this one's array is freed before the other's is taken.
void ACTION::TakeContents(KOBJ* source) {
    auto* other = static_cast<ACTION*>(source);
    kval_array_free(m_values);
    m_kind = other->m_kind;
    m_expectedType = other->m_expectedType;
    m_command = other->m_command;
    m_expectedClass = other->m_expectedClass;
    m_position = other->m_position;
    m_count = other->m_count;
    m_values = other->m_values;
    // The source gives up the array, or both destructors would free it.
    other->m_command = nullptr;
    other->m_count = 0;
    other->m_values = nullptr;
}

BOOL ACTION::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const ACTION&>(other);
    if (!KNODE::IsEqualData(other) || m_kind != o.m_kind || m_expectedType != o.m_expectedType ||
        m_command != o.m_command.Get() || m_expectedClass != o.m_expectedClass ||
        m_position != o.m_position || m_count != o.m_count)
        return FALSE;
    // The counts are known to be equal here, so the index fits both arrays.
    for (int i = 0; i < m_count; i++)
        if (!kval_identical(&m_values[i], &o.m_values[i]))
            return FALSE;
    return TRUE;
}

ACTION* ACTION::MakeAction() {
    // The whole byte is compared, so a flag rules the action out: 0x01 returns this, 0x81 returns
    // null. The caller gets the action itself, not a copy.
    return (m_kind == ACTION_COMMAND || m_kind == ACTION_KFUNC) ? this : nullptr;
}

KOBJ* ACTION::Dup() const { return action_copy(this); }

void action_truncate(ACTION* action, int count) {
    if (!action || count >= action->m_count)
        return;
    if (count <= 0) {
        kval_array_free(action->m_values);
        action->m_values = nullptr;
        action->m_count = 0;
        return;
    }
    // The array carries its own count, so a shorter one is built. Going from 5 to 2, values 0 and
    // 1 are moved over and 2 to 4 are freed with the old array.
    KVAL* values = kval_array_new(count);
    for (int i = 0; i < count; i++)
        kval_take(&action->m_values[i], &values[i]);
    kval_array_free(action->m_values);
    action->m_values = values;
    action->m_count = count;
}

int action_count_positional(const ACTION* action) {
    int n = 0;
    // A null action ends the loop at once and counts 0.
    for (int i = 0; action && i < action->m_count; i++)
        if (action->m_values[i].paramIndex == 0)
            n++;
    return n;
}

ACTION* action_copy(const ACTION* action) {
    if (!action)
        return nullptr;
    // The constructor allocates room for at least m_count values, which the copy loop relies on.
    auto* copy = new ACTION(action->m_kind, action->m_count);
    copy->m_kind = action->m_kind;
    copy->m_expectedType = action->m_expectedType;
    copy->m_expectedClass = action->m_expectedClass;
    copy->m_command = action->m_command;
    copy->m_position = action->m_position;
    for (int i = 0; i < action->m_count; i++)
        kval_copy(&action->m_values[i], &copy->m_values[i]);
    return copy;
}
