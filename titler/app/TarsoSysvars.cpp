/*
 * Reaches the objects of system variables through their rows and makes new objects by evaluating K
 * text.
 */
#include "app/TarsoSysvars.h"

#include "lang/KPlayer.h"
#include "lang/KRegistry.h"
#include "lang/KSysvars.h"
#include "lang/KVAL.h"

SYSVAR_DESC* tarso_sysvar_row(const char* name) { return find_named_value(name, 0); }

KOBJ* tarso_sysvar_object(SYSVAR_DESC* row) {
    if (!row || !row->storage)
        return nullptr;
    // The storage is read as a KOBJ pointer, so the row must belong to an object variable.
    return *static_cast<KOBJ**>(row->storage);
}

void tarso_sysvar_store(SYSVAR_DESC* row, KOBJ* object) {
    if (!row || !row->storage)
        return;
    KVAL value;
    kval_set_object(object, &value);
    sysvar_object_set(&value, row);
}

BOOL tarso_language_ready() { return command_registry_count() > 0; }

KOBJ* tarso_make_object(const char* text) {
    if (!tarso_language_ready())
        return nullptr;
    KVAL* result = eval_command_text(text);
    return result ? result->Object() : nullptr;
}

// Only MFC exceptions become null here, and the handler must delete them since they are caught by
// pointer; anything else thrown passes on to the caller.
KOBJ* tarso_make_default_object(const char* text) {
    try {
        return tarso_make_object(text);
    } catch (CException* e) {
        e->Delete();
        return nullptr;
    }
}
