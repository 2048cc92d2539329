/*
 * Keeps the class records in a list linked through the records themselves, newest first, and finds
 * them by tag. Registering a record again updates it in place, and the name and runtime class
 * lookups all go through find_kclass.
 */
#include "lang/KClass.h"

#include "lang/CHOICE_DESC.h"

namespace {
// Classes register during start-up before any thread exists, so the list needs no lock.
KCLASS_REC* g_classes = nullptr;
int g_classCount = 0;
// Remembers the last hit only; the tag is compared again on use, so a record registered anew under
// another tag is not returned for its old one.
KCLASS_REC* g_lastFound = nullptr;

bool IsLinked(const KCLASS_REC* record) {
    for (KCLASS_REC* r = g_classes; r; r = r->next)
        if (r == record)
            return true;
    return false;
}
}  // namespace

KCLASS_REC* register_kclass(KCLASS_REC* record, uint32_t tag, CRuntimeClass* runtimeClass) {
    if (!record)
        return nullptr;
    record->tag = tag;
    // Compared before the new class is stored: kinds set for another class must not survive the
    // change.
    if (record->runtimeClass != runtimeClass)
        record->kinds = 0;
    record->runtimeClass = runtimeClass;
    // Linking a record twice would overwrite its next pointer and corrupt the list.
    if (IsLinked(record))
        return record;
    if (g_classCount == 0)
        fill_value_type_choices();
    record->next = g_classes;
    g_classes = record;
    g_classCount++;
    return record;
}

KCLASS_REC* register_kclass(KCLASS_REC* record) {
    return record ? register_kclass(record, record->tag, record->runtimeClass) : nullptr;
}

KCLASS_REC* find_kclass(uint32_t tag) {
    // Tag 0 means no class, even if a record carries it.
    if (tag == 0)
        return nullptr;
    if (g_lastFound && g_lastFound->tag == tag)
        return g_lastFound;
    for (KCLASS_REC* r = g_classes; r; r = r->next) {
        if (r->tag == tag) {
            g_lastFound = r;
            return r;
        }
    }
    return nullptr;
}

CRuntimeClass* find_kclass_info(uint32_t tag) {
    KCLASS_REC* record = find_kclass(tag);
    return record ? record->runtimeClass : nullptr;
}

CString kclass_record_name(const KCLASS_REC* record) {
    if (!record || !record->runtimeClass)
        return CString();
    return CString(record->runtimeClass->m_lpszClassName);
}

CString kclass_name(uint32_t tag) { return kclass_record_name(find_kclass(tag)); }

KCLASS_REC* kclass_list() { return g_classes; }
int kclass_count() { return g_classCount; }
