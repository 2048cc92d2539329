/*
 * Builds and looks after a fixed-size block of K values taken from the running command's list
 * parameter. list_new walks those values twice, first to find out whether they are alike and then
 * to copy them, and calls list_restart before each walk so that both begin at the first value. The
 * list owns its block: Dup copies it value by value, TakeContents moves it from another list, and
 * the destructor frees it.
 */
#include "lang/LIST.h"

#include "lang/ACTION.h"
#include "lang/KCompiler.h"
#include "lang/KError.h"
#include "lang/KFRAME.h"
#include "lang/KPlayer.h"
#include "lang/KValues.h"

IMPLEMENT_DYNCREATE(LIST, KOBJ)
IMPLEMENT_KCLASS(LIST, "list")

LIST::LIST()
    : KOBJ(KCLASS_RECORD(LIST)), m_checkMode(0), m_uniform(0), m_sized(0), m_capacity(0),
      m_values(nullptr) {}

LIST::~LIST() { kval_array_free(m_values); }

KOBJ* LIST::Dup() const {
    auto* copy = new LIST;
    copy->m_checkMode = m_checkMode;
    copy->m_uniform = m_uniform;
    copy->m_sized = m_sized;
    copy->m_capacity = m_capacity;
    if (m_values) {
        copy->m_values = kval_array_new(m_capacity);
        for (int i = 0; i < m_capacity; i++)
            kval_copy(&m_values[i], &copy->m_values[i]);
    }
    return copy;
}

void LIST::TakeContents(KOBJ* source) {
    auto* o = static_cast<LIST*>(source);
    kval_array_free(m_values);
    m_checkMode = o->m_checkMode;
    m_uniform = o->m_uniform;
    m_sized = o->m_sized;
    m_capacity = o->m_capacity;
    m_values = o->m_values;
    // Two lists holding the same block would both free it in their destructors. The capacity drops
    // to 0 with the pointer, so loops over the source's places do not run.
    o->m_values = nullptr;
    o->m_capacity = 0;
}

BOOL LIST::IsEqualData(const KOBJ& other) const {
    const auto& o = static_cast<const LIST&>(other);
    // The capacities must match before the loop, which indexes both blocks with one count.
    if (m_capacity != o.m_capacity || m_checkMode != o.m_checkMode || m_sized != o.m_sized)
        return FALSE;
    for (int i = 0; i < m_capacity; i++)
        if (!kval_identical(&m_values[i], &o.m_values[i]))
            return FALSE;
    return TRUE;
}

namespace {
const void* CallingRoutine() {
    ACTION* action = kframe_current()->m_currentAction;
    KCOMMAND* command = action ? action->GetCommand() : nullptr;
    return command && command->GetDesc() ? command->GetDesc()->routine : nullptr;
}
uint32_t ObjectTag(const KVAL* v) {
    return v->type == KV_OBJ && v->payload.object ? v->payload.object->GetTag() : 0;
}
}  // namespace

// With count 3 and size 5 the list has 5 places, the last two left UNDEF; size 0 gives 3 places,
// and size 2 is reported as an error.
LIST* list_new(int count, int size, int mode) {
    const void* routine = CallingRoutine();
    if (count <= 0)
        k_param_error(routine, 0, "no list provided?");
    int capacity = size ? size : count;
    if (capacity < count)
        k_param_error(routine, 1, "more than 'size' items in list");
    list_restart();
    bool uniform = true;
    int firstType = -1;
    uint32_t firstTag = 0;
    for (int i = 0; i < count; i++) {
        KVAL* v = list_next_value();
        int type = v ? v->type : KV_UNDEF;
        if (i == 0) {
            firstType = type;
            firstTag = v ? ObjectTag(v) : 0;
            continue;
        }
        // Each item is compared with the first one only. Objects all share the kind KV_OBJ, so
        // their class tags decide; a difference is an error in mode 1 and otherwise just clears
        // the uniform mark.
        if (type != firstType) {
            if (mode == 1)
                k_param_error(routine, 0, "items in list are not all the same type");
            uniform = false;
        } else if (type == KV_OBJ && ObjectTag(v) != firstTag) {
            if (mode == 1)
                k_param_error(routine, 0, "items in list are not all %s K-objects",
                              static_cast<LPCSTR>(v->payload.object->GetClassName()));
            uniform = false;
        }
    }
    auto* list = new LIST;
    if (!list)
        k_param_error(routine, 0, "no room for list");
    list->m_values = kval_array_new(capacity);
    list->m_sized = size != 0;
    list->m_capacity = capacity;
    list->m_checkMode = static_cast<BYTE>(mode);
    list->m_uniform = uniform;
    list_restart();
    for (int i = 0; i < count; i++)
        kval_copy(list_next_value(), &list->m_values[i]);
    return list;
}
