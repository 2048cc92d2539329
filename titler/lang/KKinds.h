// The run-time kinds of K objects that the language's hot paths tell apart (variables, symbols,
// parameters, actions), read from the class record instead of a cast. A class answers the kinds of
// its record's class, so a derived class without a record of its own is of its base's kinds.
#pragma once
#include <atomic>

#include "lang/ACTION.h"
#include "lang/KPARAM.h"
#include "lang/KSYM.h"
#include "lang/VAR.h"

#define KKIND_KNOWN 0x01u
#define KKIND_VAR 0x02u
#define KKIND_KSYM 0x04u
#define KKIND_KPARAM 0x08u
#define KKIND_ACTION 0x10u
#define KKIND_KNODE 0x20u

// Fills the record's kinds from its run-time class (once) and answers them.
uint32_t kclass_kinds_fill(KCLASS_REC* record);

inline uint32_t kobj_kinds(const KOBJ* object) {
    KCLASS_REC* record = object->GetClassRecord();
    uint32_t kinds = std::atomic_ref<uint32_t>(record->kinds).load(std::memory_order_relaxed);
    return kinds ? kinds : kclass_kinds_fill(record);
}

inline bool kobj_is(const KOBJ* object, uint32_t kind) { return object && (kobj_kinds(object) & kind); }

inline VAR* kobj_as_var(KOBJ* object) {
    return kobj_is(object, KKIND_VAR) ? static_cast<VAR*>(object) : nullptr;
}
inline KSYM* kobj_as_sym(KOBJ* object) {
    return kobj_is(object, KKIND_KSYM) ? static_cast<KSYM*>(object) : nullptr;
}
inline KPARAM* kobj_as_param(KOBJ* object) {
    return kobj_is(object, KKIND_KPARAM) ? static_cast<KPARAM*>(object) : nullptr;
}
inline ACTION* kobj_as_action(KOBJ* object) {
    return kobj_is(object, KKIND_ACTION) ? static_cast<ACTION*>(object) : nullptr;
}
