// Parameter values of a running K command: defaults, conversion and validation, the list
// parameter's values, and the edit and extract commands over an object's creating action.
#pragma once
#include <afx.h>
#include <cstdint>

#include "lang/CHOICE_DESC.h"

class ACTION;
class KCOMMAND;
class KOBJ;
class KPARAM;
class KVAL;

// ---- parameter values ------------------------------------------------------------------------------------
int kparam_value_type(uint32_t flags);
void kparam_default_value(KPARAM* parameter, KVAL* value);
void kparam_value_or_default(KPARAM* parameter, KVAL* value);
void kparam_convert(KPARAM* parameter, const KVAL* supplied, KVAL* value);
int kparam_validate(KPARAM* parameter, KVAL* value);
void kparam_check_value(KPARAM* parameter, KVAL* value);
int kparam_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString kparam_fail_text();
int kparam_enum_value(const CHOICE_DESC* choices, KVAL* value);
void kframe_bind_params(ACTION* action);
KVAL* list_next_value();
int list_next_int();
CString list_next_string();
void list_restart();
void list_rewind();
int list_count();
void kframe_set_list_values(KVAL* values, int count);
KPARAM* kcommand_list_param(KCOMMAND* command);
void kframe_set_result_object(KOBJ* object);

// ---- edit and extract ------------------------------------------------------------------------------------------
KOBJ* cmd_edit(KOBJ* object, int delete_, int thru, int insert, int relative, KOBJ* all,
               int conservative);
KVAL* cmd_extract(KOBJ* object, KVAL* name, int index);
void k_member_action(ACTION* action);
void kobj_become(KOBJ* object, KOBJ* other);
KOBJ* run_creating_action(ACTION* action);
