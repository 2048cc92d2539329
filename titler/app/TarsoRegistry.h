// The title designer's per-user registry keys: "Software\<maker>\<program>\<section>", the two
// parts from the language library (strings 2443 and 2446), the section without a leading "@".
#pragma once
#include <afx.h>
#include <windows.h>

CString MakeUserRegistryPath(const char* section);
// Creates or opens the key with all access; null on failure (traced).
HKEY CreateUserRegistryKey(HKEY hive, const char* section);
// Opens the key for querying values; null when it cannot be opened.
HKEY RegistryQueryValue(HKEY hive, const char* section);
// "HKEY_CURRENT_USER" and the other predefined hives; empty for any other value.
CString GetHiveName(HKEY hive);
