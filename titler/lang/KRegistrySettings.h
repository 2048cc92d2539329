// Settings objects in the registry: one string value per parameter of the object's creating
// command, holding the K text of that value. Read back, each value is parsed as literal values of
// its parameter and applied with edit; it is never run as free K text.
#pragma once
#include <afx.h>
#include <afxcoll.h>
#include <windows.h>
#include <cstdint>

class KOBJ;

int kobj_registry_save(KOBJ* object, const char* section, const char* filter, HKEY hive);
int kobj_registry_save_by_name(const char* name, HKEY hive);
int kobj_registry_save_var(const char* name, const char* filter, HKEY hive);
int kobj_registry_read(KOBJ* object, const char* section, HKEY hive);
int kobj_registry_load(const char* name, HKEY hive);
int kobj_registry_collect(KOBJ* object, CStringArray& strings, const char* section, HKEY hive);
int kobj_registry_values_text(KOBJ* object, CString& out, const char* section, HKEY hive);
int kobj_param_strings(KOBJ* object, CStringArray& strings, uint32_t mask);
// Whether a stored "name=value" text holds only literal values (numbers, texts, names, system
// variables): no statement separators, brackets, operators or program variables.
BOOL registry_value_is_literal(const char* text);
