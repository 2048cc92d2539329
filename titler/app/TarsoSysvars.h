// The application's K objects (preferences, settings, debug options) live in system variables.
// These reach a variable's stored object directly, without its default or setter, and make an
// object from its command's default text.
#pragma once
#include "lang/KOBJ.h"
#include "lang/SYSVAR_DESC.h"

// The variable's row (name without '@'); found once per call site through a static.
SYSVAR_DESC* tarso_sysvar_row(const char* name);
// What the row's storage holds now (null when nothing or no storage).
KOBJ* tarso_sysvar_object(SYSVAR_DESC* row);
// Stores the object as the variable's value and makes the variable its owner, as assigning
// would, without the row's setter.
void tarso_sysvar_store(SYSVAR_DESC* row, KOBJ* object);
// The object the K text makes once the language runs; null before that or when it makes none.
// The caller holds the answer.
KOBJ* tarso_make_object(const char* text);
// The same for a default that may be missing: an error of the text gives none.
KOBJ* tarso_make_default_object(const char* text);
template <class T>
T* tarso_make_default(const char* text) {
    return dynamic_cast<T*>(tarso_make_default_object(text));
}
// Whether the command registry is built (the language has started).
BOOL tarso_language_ready();
