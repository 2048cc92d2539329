// The application's profile: the registry under HKCU "Software\<key>\<application>\<section>"
// once SetRegistryKey was called, else the program's INI file in the Windows folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AppInternal.h"

namespace {

// Stores and loads the application's settings, choosing on each call between the registry, when
// m_pszRegistryKey is set, and the INI file. Registry access goes through GetSectionKey, which
// builds on GetAppRegistryKey, and each user closes the key it gets. SetRegistryKey has to run
// before LoadStdProfileSettings, or the recent files and the preview setting are read from the INI
// file. SaveStdProfileSettings writes the same two back when ExitInstance calls it.
constexpr char kRecentSection[] = "Recent File List";
constexpr char kRecentEntry[] = "File%d";
constexpr char kPreviewSection[] = "Settings";
constexpr char kPreviewEntry[] = "PreviewPages";
// Limits what one INI read returns to 4095 characters and the terminator. Binary values take two
// letters per byte, so at most 2047 bytes come back that way.
constexpr DWORD kIniStringSize = 4096;

// Opens the key or creates it if missing, so even a read leaves its section key behind. The caller
// closes the handle; NULL reports failure.
HKEY CreateKey(HKEY hParent, LPCTSTR lpszName) {
    HKEY hKey = NULL;
    DWORD dwDisposition = 0;
    if (::RegCreateKeyExA(hParent, lpszName, 0, NULL, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE, NULL, &hKey, &dwDisposition) != ERROR_SUCCESS)
        return NULL;
    return hKey;
}

}  // namespace

// Switches the profile to the registry. The profile name changes its meaning along with it, from
// an INI file name to the last key of the application's path, so m_pszAppName should be settled
// before this call.
void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    std::free(const_cast<LPTSTR>(m_pszRegistryKey));
    m_pszRegistryKey = lpszRegistryKey ? _strdup(lpszRegistryKey) : NULL;
    // The application's key is named after the application.
    std::free(const_cast<LPTSTR>(m_pszProfileName));
    m_pszProfileName = m_pszAppName ? _strdup(m_pszAppName) : NULL;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString key;
    AfxLoadFrameworkString(key, nIDRegistryKey);
    SetRegistryKey(key);
}

HKEY CWinApp::GetAppRegistryKey() {
    // An empty profile name is refused too, since settings would otherwise not get a key of the
    // application's own.
    if (!m_pszRegistryKey || !m_pszProfileName || !*m_pszProfileName)
        return NULL;
    HKEY hSoftKey = CreateKey(HKEY_CURRENT_USER, "Software");
    if (!hSoftKey)
        return NULL;
    HKEY hAppKey = NULL;
    // Each parent key is closed once its child is open; the child's handle stays valid without it.
    // The caller closes the returned key.
    if (HKEY hCompanyKey = CreateKey(hSoftKey, m_pszRegistryKey)) {
        hAppKey = CreateKey(hCompanyKey, m_pszProfileName);
        ::RegCloseKey(hCompanyKey);
    }
    ::RegCloseKey(hSoftKey);
    return hAppKey;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
    if (!lpszSection)
        return NULL;
    HKEY hAppKey = GetAppRegistryKey();
    if (!hAppKey)
        return NULL;
    HKEY hSectionKey = CreateKey(hAppKey, lpszSection);
    ::RegCloseKey(hAppKey);
    return hSectionKey;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    if (!m_pszRegistryKey)
        return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (!hSecKey)
        return static_cast<UINT>(nDefault);
    DWORD dwValue = 0;
    DWORD dwType = 0;
    DWORD dwCount = sizeof(dwValue);
    LONG lResult = ::RegQueryValueExA(hSecKey, lpszEntry, NULL, &dwType,
                                      reinterpret_cast<LPBYTE>(&dwValue), &dwCount);
    ::RegCloseKey(hSecKey);
    // A value of another type or size counts as missing and yields the default. Negative numbers
    // survive the unsigned type: -1 is stored as 0xFFFFFFFF and becomes -1 again when cast to int.
    if (lResult == ERROR_SUCCESS && dwType == REG_DWORD && dwCount == sizeof(dwValue))
        return dwValue;
    return static_cast<UINT>(nDefault);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    if (!lpszDefault)
        lpszDefault = "";
    if (!m_pszRegistryKey) {
        CString value;
        ::GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault,
                                   value.GetBuffer(kIniStringSize), kIniStringSize,
                                   m_pszProfileName);
        value.ReleaseBuffer();
        return value;
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (!hSecKey)
        return lpszDefault;
    CString value;
    DWORD dwType = 0;
    DWORD dwCount = 0;
    // The first query fetches only type and size, so that the buffer below can be made to fit.
    LONG lResult = ::RegQueryValueExA(hSecKey, lpszEntry, NULL, &dwType, NULL, &dwCount);
    if (lResult == ERROR_SUCCESS && (dwType == REG_SZ || dwType == REG_EXPAND_SZ)) {
        // The registry does not guarantee a terminator on stored strings. The extra zero byte ends
        // the text even when the data fills all of dwCount.
        std::vector<char> buf(dwCount + 1, '\0');
        lResult = ::RegQueryValueExA(hSecKey, lpszEntry, NULL, &dwType,
                                     reinterpret_cast<LPBYTE>(buf.data()), &dwCount);
        if (lResult == ERROR_SUCCESS)
            value = buf.data();
    } else {
        // Turns a successful query of the wrong type into a failure, so the default is returned
        // below.
        lResult = ERROR_FILE_NOT_FOUND;
    }
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS ? value : CString(lpszDefault);
}

// On success the caller owns *ppData and frees it with delete[]. On failure, once both pointers
// have been accepted, it finds NULL and a size of 0.
BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData,
                               UINT* pBytes) {
    if (!ppData || !pBytes)
        return FALSE;
    *ppData = NULL;
    *pBytes = 0;
    if (!m_pszRegistryKey) {
        // Two letters per byte, 'A' + the low half then 'A' + the high half.
        CString text = GetProfileString(lpszSection, lpszEntry, NULL);
        if (text.IsEmpty())
            return FALSE;
        // An odd last letter is ignored: three letters make one byte. At least one byte is
        // allocated, so success always comes with a real array.
        UINT nBytes = static_cast<UINT>(text.GetLength()) / 2;
        *ppData = new BYTE[nBytes ? nBytes : 1];
        for (UINT i = 0; i < nBytes; ++i) {
            // Reverses WriteProfileBinary: "PC" gives 15 for the low half and 2 for the high half,
            // hence 0x2F. The mask keeps any other character within four bits.
            BYTE low = static_cast<BYTE>((text[static_cast<int>(2 * i)] - 'A') & 0x0F);
            BYTE high = static_cast<BYTE>((text[static_cast<int>(2 * i + 1)] - 'A') & 0x0F);
            (*ppData)[i] = static_cast<BYTE>((high << 4) | low);
        }
        *pBytes = nBytes;
        return TRUE;
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (!hSecKey)
        return FALSE;
    DWORD dwType = 0;
    DWORD dwCount = 0;
    LONG lResult = ::RegQueryValueExA(hSecKey, lpszEntry, NULL, &dwType, NULL, &dwCount);
    if (lResult == ERROR_SUCCESS && dwType == REG_BINARY) {
        *ppData = new BYTE[dwCount ? dwCount : 1];
        lResult = ::RegQueryValueExA(hSecKey, lpszEntry, NULL, &dwType, *ppData, &dwCount);
        if (lResult == ERROR_SUCCESS) {
            *pBytes = dwCount;
        } else {
            // Nothing may be left for the caller to free after a failed read.
            delete[] *ppData;
            *ppData = NULL;
        }
    } else {
        lResult = ERROR_FILE_NOT_FOUND;
    }
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    if (!m_pszRegistryKey) {
        // Room enough for the longest int, "-2147483648", which takes 11 characters and the
        // terminator.
        char szValue[16];
        std::snprintf(szValue, sizeof szValue, "%d", nValue);
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, szValue, m_pszProfileName);
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (!hSecKey)
        return FALSE;
    DWORD dwValue = static_cast<DWORD>(nValue);
    LONG lResult = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

// A NULL entry deletes the whole section, a NULL value deletes the one entry, and otherwise the
// text is stored. The registry branch follows the rules that WritePrivateProfileString applies to
// the INI file.
BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    if (!m_pszRegistryKey)
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
    LONG lResult;
    if (!lpszEntry) {
        // The whole section, with anything below it.
        HKEY hAppKey = GetAppRegistryKey();
        if (!hAppKey)
            return FALSE;
        lResult = plat::mfc::DeleteKeyTree(hAppKey, lpszSection);
        ::RegCloseKey(hAppKey);
    } else if (!lpszValue) {
        HKEY hSecKey = GetSectionKey(lpszSection);
        if (!hSecKey)
            return FALSE;
        lResult = ::RegDeleteValueA(hSecKey, lpszEntry);
        ::RegCloseKey(hSecKey);
    } else {
        HKEY hSecKey = GetSectionKey(lpszSection);
        if (!hSecKey)
            return FALSE;
        // The size includes the terminator, as REG_SZ data should: "ab" is stored as 3 bytes.
        lResult = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(lpszValue),
                                   static_cast<DWORD>(std::strlen(lpszValue) + 1));
        ::RegCloseKey(hSecKey);
    }
    return lResult == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData,
                                 UINT nBytes) {
    if (!m_pszRegistryKey) {
        CString text;
        LPTSTR p = text.GetBuffer(static_cast<int>(nBytes * 2));
        for (UINT i = 0; i < nBytes; ++i) {
            // The low half goes first, so 0x2F becomes "PC". GetProfileBinary depends on this
            // order.
            p[2 * i] = static_cast<char>('A' + (pData[i] & 0x0F));
            p[2 * i + 1] = static_cast<char>('A' + ((pData[i] >> 4) & 0x0F));
        }
        // The length is passed explicitly because the loop writes no terminator.
        text.ReleaseBuffer(static_cast<int>(nBytes * 2));
        return WriteProfileString(lpszSection, lpszEntry, text);
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (!hSecKey)
        return FALSE;
    LONG lResult = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_BINARY, pData, nBytes);
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    // Dropping the old list first allows a second call. With a maximum of 0 no list is made, and
    // the recent file commands then find NULL and stay disabled.
    delete m_pRecentFileList;
    m_pRecentFileList = NULL;
    if (nMaxMRU != 0) {
        if (nMaxMRU > _AFX_MRU_MAX_COUNT)
            nMaxMRU = _AFX_MRU_MAX_COUNT;
        m_pRecentFileList = new CRecentFileList(0, kRecentSection, kRecentEntry,
                                                static_cast<int>(nMaxMRU));
        m_pRecentFileList->ReadList();
    }
    m_nNumPreviewPages = GetProfileInt(kPreviewSection, kPreviewEntry, 0);
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    // Zero is also the default on loading, so it is not written.
    if (m_nNumPreviewPages != 0)
        WriteProfileInt(kPreviewSection, kPreviewEntry, static_cast<int>(m_nNumPreviewPages));
}
