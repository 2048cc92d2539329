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
class VAR;
class KNODE;
class KVAL;

// ---- parameter values ------------------------------------------------------------------------------------
int kparam_value_type(uint32_t flags);
void kparam_default_value(KPARAM* parameter, KVAL* value);
// The same rule as the binding of a K function call uses it.
void kparam_set_default(KPARAM* parameter, KVAL* value);
// A default named by the definition's text: "@text" run as K text when it holds ':' or '[',
// else the system variable or variable of that name; a choice name becomes its value.
void kparam_named_default(KPARAM* parameter, KVAL* value);
void kparam_value_or_default(KPARAM* parameter, KVAL* value);
void kparam_convert(KPARAM* parameter, const KVAL* supplied, KVAL* value);
int kparam_validate(KPARAM* parameter, KVAL* value);
void kparam_check_value(KPARAM* parameter, KVAL* value);
int kparam_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
CString kparam_fail_text();
int kparam_enum_value(const CHOICE_DESC* choices, KVAL* value);
void kframe_bind_params(ACTION* action);
// A frame's block of count variables ("Frame variables already allocated!!" when the block is
// there already), and its release (the block pointer cleared).
void kframe_alloc_vars(VAR*& block, int count, KNODE* first);
void kframe_free_vars(VAR*& block, int count);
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
// The object's creating action as an OBJ value (the frame's built action cleared); the value is
// left empty and null answered when the object has none.
KVAL* kobj_action_value(KOBJ* object, KVAL* value);
KOBJ* run_creating_action(ACTION* action);
