/*
 * Works out which of five base classes a record's run-time class derives from and stores the
 * answer as bits in the record, for kobj_kinds to read later.
 */
#include "lang/KKinds.h"

#include <atomic>

uint32_t kclass_kinds_fill(KCLASS_REC* record) {
    // KKIND_KNOWN keeps the result nonzero, since kobj_kinds takes zero as not yet filled.
    uint32_t kinds = KKIND_KNOWN;
    if (const CRuntimeClass* rc = record->runtimeClass) {
        if (rc->IsDerivedFrom(RUNTIME_CLASS(VAR)))
            kinds |= KKIND_VAR;
        if (rc->IsDerivedFrom(RUNTIME_CLASS(KSYM)))
            kinds |= KKIND_KSYM;
        if (rc->IsDerivedFrom(RUNTIME_CLASS(KPARAM)))
            kinds |= KKIND_KPARAM;
        if (rc->IsDerivedFrom(RUNTIME_CLASS(ACTION)))
            kinds |= KKIND_ACTION;
        if (rc->IsDerivedFrom(RUNTIME_CLASS(KNODE)))
            kinds |= KKIND_KNODE;
    }
    // Threads may fill a record at once; they all store the same bits.
    std::atomic_ref<uint32_t>(record->kinds).store(kinds, std::memory_order_relaxed);
    return kinds;
}
