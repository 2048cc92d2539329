/*
 * Wraps one registry key handle with typed reads and writes. Open must succeed first; without a
 * handle the other calls do nothing except return the caller's default or FALSE. Reads can also
 * store the default, so that a missing value exists afterwards.
 */
#include "shell/RegKey.h"

#include <vector>

BOOL RegKey::Open(HKEY root, LPCTSTR subkey, BOOL create) {
    // The previous key is released first, so after a failed Open the object holds no key at all.
    Close();
    HKEY hKey = NULL;
    LSTATUS status;
    if (create) {
        DWORD disposition = 0;
        // This call also opens a key that already exists, so create does not require a new one.
        status = RegCreateKeyEx(root, subkey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                NULL, &hKey, &disposition);
    } else {
        status = RegOpenKeyEx(root, subkey, 0, KEY_READ | KEY_WRITE, &hKey);
    }
    if (status != ERROR_SUCCESS)
        return FALSE;
    m_hKey = hKey;
    return TRUE;
}

void RegKey::Close() {
    if (m_hKey) {
        RegCloseKey(m_hKey);
        m_hKey = NULL;
    }
}

int RegKey::GetInt(LPCTSTR name, int nDefault, BOOL writeBack) {
    if (!m_hKey)
        return nDefault;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    // Type and size must both fit. A string stored under this name counts as missing, and with
    // writeBack it is replaced by the default.
    if (RegQueryValueEx(m_hKey, name, NULL, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(value))
        return static_cast<int>(value);
    if (writeBack)
        SetInt(name, nDefault);
    return nDefault;
}

BOOL RegKey::SetInt(LPCTSTR name, int value) {
    if (!m_hKey)
        return FALSE;
    // The bits are kept, so -1 is stored as 0xFFFFFFFF and GetInt returns -1 again.
    DWORD dw = static_cast<DWORD>(value);
    return RegSetValueEx(m_hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw),
                         sizeof(dw)) == ERROR_SUCCESS;
}

CString RegKey::GetString(LPCTSTR name, LPCTSTR lpszDefault, BOOL writeBack) {
    CString strDefault(lpszDefault ? lpszDefault : "");
    if (!m_hKey)
        return strDefault;
    // A value that does not fit a path-sized buffer (terminator included) counts as missing.
    BYTE buffer[MAX_PATH];
    DWORD type = 0;
    DWORD size = sizeof(buffer);
    LSTATUS status = RegQueryValueEx(m_hKey, name, NULL, &type, buffer, &size);
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        size_t length = 0;
        // Registry strings may be stored without a terminator, so the scan also stops at the
        // returned size. An expandable string is returned with its variables unexpanded.
        while (length < size && buffer[length] != 0)
            length++;
        if (length < sizeof(buffer))
            return CString(reinterpret_cast<LPCSTR>(buffer), static_cast<int>(length));
    }
    if (writeBack)
        SetString(name, strDefault);
    return strDefault;
}

BOOL RegKey::SetString(LPCTSTR name, LPCTSTR value) {
    if (!m_hKey)
        return FALSE;
    if (!value)
        value = "";
    // The size includes the terminator: "abc" is stored as 4 bytes.
    DWORD size = static_cast<DWORD>(strlen(value) + 1);
    return RegSetValueEx(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), size) ==
           ERROR_SUCCESS;
}

BOOL RegKey::DeleteValue(LPCTSTR name) {
    if (!m_hKey)
        return FALSE;
    return RegDeleteValue(m_hKey, name) == ERROR_SUCCESS;
}

// Callers count index up from 0 until FALSE comes back; out is empty whenever that happens.
BOOL RegKey::EnumSubKey(int index, CString& out) {
    out.Empty();
    if (!m_hKey || index < 0)
        return FALSE;
    char name[257];
    if (RegEnumKey(m_hKey, static_cast<DWORD>(index), name, sizeof(name)) != ERROR_SUCCESS)
        return FALSE;
    name[sizeof(name) - 1] = '\0';
    out = name;
    return TRUE;
}
