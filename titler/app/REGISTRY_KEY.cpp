/*
 * Opens one registry key and serves single reads and writes through its handle. A failed open
 * leaves the handle null, which the other methods test before use, so reads still give their
 * defaults.
 */
#include "app/REGISTRY_KEY.h"

#include <algorithm>

REGISTRY_KEY::REGISTRY_KEY(HKEY hive, const char* subKey, BOOL create) {
    HKEY key = nullptr;
    LSTATUS status;
    if (create) {
        DWORD disposition = 0;
        status = RegCreateKeyEx(hive, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                &disposition);
    } else {
        // Writing through a key opened this way fails, so writeDefault has no effect on it.
        status = RegOpenKeyEx(hive, subKey, 0, KEY_READ, &key);
    }
    m_key = status == ERROR_SUCCESS ? key : nullptr;
}

void REGISTRY_KEY::Close() {
    if (m_key)
        RegCloseKey(m_key);
    // Clearing the handle lets the destructor call Close again without closing the key twice.
    m_key = nullptr;
}

CString REGISTRY_KEY::ReadString(const char* name, const char* defaultValue, BOOL writeDefault) {
    char text[260] = "";
    // One byte is held back because a stored string may lack its terminator. Text that does not
    // fit makes the query fail and gives the default.
    DWORD size = sizeof text - 1, type = 0;
    if (m_key && RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        text[std::min<DWORD>(size, sizeof text - 1)] = 0;
        return text;
    }
    if (writeDefault)
        WriteString(name, defaultValue);
    return defaultValue ? defaultValue : "";
}

DWORD REGISTRY_KEY::ReadDword(const char* name, DWORD defaultValue, BOOL writeDefault) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (m_key && RegQueryValueEx(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
        return value;
    if (writeDefault)
        WriteDword(name, defaultValue);
    return defaultValue;
}

BOOL REGISTRY_KEY::WriteString(const char* name, const char* value) {
    const char* text = value ? value : "";
    // The terminator is part of the stored size, as REG_SZ expects.
    return m_key && RegSetValueEx(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(strlen(text) + 1)) == ERROR_SUCCESS;
}

BOOL REGISTRY_KEY::WriteDword(const char* name, DWORD value) {
    return m_key && RegSetValueEx(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                        ERROR_SUCCESS;
}

BOOL REGISTRY_KEY::DeleteValue(const char* name) { return m_key && RegDeleteValue(m_key, name) == ERROR_SUCCESS; }

// Counting up from 0 until the result is empty lists the sub-keys.
CString REGISTRY_KEY::GetSubKeyName(DWORD index) {
    char name[256] = "";
    // The size includes the terminator, and key names have at most 255 characters.
    DWORD size = sizeof name;
    if (!m_key || RegEnumKeyEx(m_key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return CString();
    return name;
}
