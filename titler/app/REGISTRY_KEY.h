// REGISTRY_KEY: one open registry key (null when not open), for reading and writing single
// values. Every operation on a key that is not open answers its default or failure.
#pragma once
#include <afx.h>
#include <windows.h>

class REGISTRY_KEY {
public:
    // Created (or opened) with all access when create is set, else opened for reading.
    REGISTRY_KEY(HKEY hive, const char* subKey, BOOL create);
    ~REGISTRY_KEY() { Close(); }
    REGISTRY_KEY(const REGISTRY_KEY&) = delete;
    REGISTRY_KEY& operator=(const REGISTRY_KEY&) = delete;

    BOOL IsOpen() const { return m_key != nullptr; }
    void Close();
    // A missing value, or one of another type, gives the default, which is also written back when
    // writeDefault is set.
    CString ReadString(const char* name, const char* defaultValue, BOOL writeDefault = FALSE);
    DWORD ReadDword(const char* name, DWORD defaultValue, BOOL writeDefault = FALSE);
    BOOL WriteString(const char* name, const char* value);
    BOOL WriteDword(const char* name, DWORD value);
    BOOL DeleteValue(const char* name);
    // The name of the sub-key at the index; empty when there is none.
    CString GetSubKeyName(DWORD index);

private:
    HKEY m_key = nullptr;
};
