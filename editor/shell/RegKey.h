// A registry key held open for a group of reads and writes. Reads can write the default back, so a
// missing value appears in the registry with the value the program used.
#pragma once
#include <afx.h>
#include <windows.h>

class RegKey {
public:
    RegKey() : m_hKey(NULL) {}
    ~RegKey() { Close(); }

    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // create: create the key when missing (non-volatile, all access); otherwise open an existing
    // key for reading and writing. The handle stays null on failure.
    BOOL Open(HKEY root, LPCTSTR subkey, BOOL create);
    void Close();
    HKEY IsOpen() const { return m_hKey; }

    // The stored 32-bit number, or the default (written back when asked) when the value is missing
    // or of another type.
    int GetInt(LPCTSTR name, int nDefault, BOOL writeBack);
    BOOL SetInt(LPCTSTR name, int value);
    // The stored string, whatever its length, or the default (written back when asked) when the
    // value is missing or of another type.
    CString GetString(LPCTSTR name, LPCTSTR lpszDefault, BOOL writeBack);
    BOOL SetString(LPCTSTR name, LPCTSTR value);
    BOOL DeleteValue(LPCTSTR name);
    // The name of the sub-key at index; FALSE (and out empty) after the last.
    BOOL EnumSubKey(int index, CString& out);

private:
    HKEY m_hKey;
};
