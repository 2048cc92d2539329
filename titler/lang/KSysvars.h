// The K system variables: the table, lookup with subscripts, reading and setting, and the
// values that belong to the language itself (@random, @epsilon ...).
#pragma once
#include <afx.h>
#include <cstdint>

#include "lang/CMD_DESC.h"
#include "lang/SYSVAR_DESC.h"

class KOBJ;
class KVAL;

// ---- system variables -----------------------------------------------------------------------------------------
#define K_SYSVAR_COUNT 68
SYSVAR_DESC* sysvar_table();
void sysvar_install();
SYSVAR_DESC* find_sysvar_entry(const char* name);
SYSVAR_DESC* find_named_value(const char* name, int subscript);
void sysvar_get(SYSVAR_DESC* row, KVAL* value);
void get_sysvar_val(const char* name, KVAL* value);
// The object the variable holds; null when it holds a number, a text or nothing.
KOBJ* find_sysvar(const char* name);
void set_sysvar_val(const char* name, KVAL* value);
void set_sysvar_object(const char* name, KOBJ* object);
int sysvar_subscript(KVAL* value, SYSVAR_DESC* row);
[[noreturn]] void sysvar_bad_assignment(const char* name, KVAL* value);
int sysvar_set_choice(KVAL* value, SYSVAR_DESC* row);
void* sysvar_storage(SYSVAR_DESC* row);
int sysvar_index(SYSVAR_DESC* row);
void sysvar_store_ref(KOBJ* object, SYSVAR_DESC* row);
void sysvar_release_row(SYSVAR_DESC* row);
void sysvar_reset_indexes();
int kval_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Gives a system variable owned by another subsystem its getter (and setter); until then it
// answers "not available yet". Answers 0 for an unknown name.
int k_plug_sysvar(const char* name, SYSVAR_ROUTINE getter, SYSVAR_ROUTINE setter,
                  SYSVAR_ROUTINE defaultRoutine);
// The getter another subsystem plugged into the named system variable; null while none is plugged
// in (or for an unknown name).
SYSVAR_ROUTINE k_plugged_sysvar_getter(const char* name);
// The matrix tolerance beside the K epsilon.
extern double k_matrix_tolerance;
// Random numbers of @random.
double k_random_next();
void k_random_seed(double x);
uint32_t ticker_now();
// Today's date in the user's short date format (at most 90 characters; empty on failure).
void k_short_date(KVAL* value);
