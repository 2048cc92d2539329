// Shell registration: the templates' file types under HKEY_CLASSES_ROOT, the DDE atoms of shell
// open, and removing the application's registry entries.
#include <cstring>

#include "AppInternal.h"

namespace plat::mfc {

// Writes and removes registry keys for the program's document types, and finds the module path and
// DDE names that go with them. The application's register and unregister calls pass to the
// document manager, if there is one, which walks its template list. Registration sends each value
// through SetClassesKey; when a required write fails, that template is given up, what was already
// written stays, and the next template follows. Removal goes through DeleteKeyTree, for the file
// types as well as for the application's own profile keys.
bool SetClassesKey(LPCTSTR lpszKey, LPCTSTR lpszValue, LPCTSTR lpszValueName) {
    HKEY hKey = NULL;
    DWORD dwDisposition = 0;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, lpszKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                          NULL, &hKey, &dwDisposition) != ERROR_SUCCESS)
        return false;
    // REG_SZ data is counted with its terminating zero, hence the + 1: "Word" is stored as 5
    // bytes.
    LONG lResult = ::RegSetValueExA(hKey, lpszValueName, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(lpszValue),
                                    static_cast<DWORD>(std::strlen(lpszValue) + 1));
    ::RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS;
}

// Deletes a key with everything below it, depth first, by calling itself for each sub-key. The
// result is that of deleting the key itself.
LONG DeleteKeyTree(HKEY hParent, LPCTSTR lpszKey) {
    // An empty name must be refused: opening it would yield hParent itself, and the loop below
    // would then delete all of the parent's sub-keys.
    if (!lpszKey || !*lpszKey)
        return ERROR_INVALID_PARAMETER;
    HKEY hKey = NULL;
    LONG lResult = ::RegOpenKeyExA(hParent, lpszKey, 0, KEY_ALL_ACCESS, &hKey);
    if (lResult != ERROR_SUCCESS)
        return lResult;
    // Sub-keys first: the platform refuses to delete a key that still has some.
    char szSubKey[_MAX_PATH + 1];
    // Asks for index 0 each time, because every deletion moves the remaining sub-keys down; a
    // rising index would skip some.
    while (::RegEnumKeyA(hKey, 0, szSubKey, sizeof szSubKey) == ERROR_SUCCESS) {
        // A sub-key that cannot be deleted would come back at index 0 for ever, so the loop must
        // end here.
        if (DeleteKeyTree(hKey, szSubKey) != ERROR_SUCCESS)
            break;
    }
    ::RegCloseKey(hKey);
    // If the loop gave up early, sub-keys remain and this call fails as well, which is how the
    // caller learns of it.
    return ::RegDeleteKeyA(hParent, lpszKey);
}

CString ModuleCommandPath(HINSTANCE hInst) {
    CString path;
    AfxGetModuleShortFileName(hInst, path);
    // Names are never shortened here, so a path with a blank is quoted to stay one argument.
    if (path.Find(' ') >= 0)
        path = "\"" + path + "\"";
    return path;
}

}  // namespace plat::mfc

void AFXAPI AfxGetModuleShortFileName(HINSTANCE hInst, CString& strShortName) {
    char szLong[_MAX_PATH] = "";
    DWORD n = ::GetModuleFileNameA(hInst, szLong, _MAX_PATH);
    // A return value equal to the buffer size means the path was cut off; an empty result is given
    // rather than a partial path.
    if (n == 0 || n >= _MAX_PATH) {
        strShortName.Empty();
        return;
    }
    char szShort[_MAX_PATH];
    n = ::GetShortPathNameA(szLong, szShort, _MAX_PATH);
    // GetShortPathNameA returns 0 on failure and the needed size when the buffer is too small; in
    // both cases the long path is used.
    strShortName = (n > 0 && n < _MAX_PATH) ? szShort : szLong;
}

LONG PASCAL CWinApp::DelRegTree(HKEY hParentKey, const CString& strKeyName) {
    return plat::mfc::DeleteKeyTree(hParentKey, strKeyName);
}

// Creates the atoms for the DDE application and topic names. Without m_pszExeName, the application
// name is the module's file name without folder and extension: "C:\Apps\Edit.exe" gives "Edit".
void CWinApp::EnableShellOpen() {
    if (m_atomApp || m_atomSystemTopic)
        return;  // once
    CString name = m_pszExeName ? m_pszExeName : "";
    if (name.IsEmpty()) {
        CString path;
        AfxGetModuleShortFileName(m_hInstance ? m_hInstance : AfxGetInstanceHandle(), path);
        int nSlash = path.ReverseFind('\\');
        // Without a backslash nSlash is -1, so Mid(0) keeps the whole text.
        name = path.Mid(nSlash + 1);
        int nDot = name.ReverseFind('.');
        if (nDot >= 0)
            name = name.Left(nDot);
    }
    m_atomApp = ::GlobalAddAtomA(name);
    m_atomSystemTopic = ::GlobalAddAtomA("system");
}

void CWinApp::RegisterShellFileTypes(BOOL bCompat) {
    if (m_pDocManager)
        m_pDocManager->RegisterShellFileTypes(bCompat);
}

void CWinApp::UnregisterShellFileTypes() {
    if (m_pDocManager)
        m_pDocManager->UnregisterShellFileTypes();
}

BOOL CWinApp::Unregister() {
    if (!m_pszRegistryKey || !m_pszProfileName)
        return TRUE;  // nothing of the profile is in the registry
    CString strKey = CString("Software\\") + m_pszRegistryKey;
    CString strSubKey = strKey + "\\" + m_pszProfileName;
    LONG lResult = DelRegTree(HKEY_CURRENT_USER, strSubKey);
    // A key that was not there counts as removed, so calling this twice still returns TRUE.
    BOOL bRet = lResult == ERROR_SUCCESS || lResult == ERROR_FILE_NOT_FOUND;
    // The company key goes too when nothing else is left in it.
    HKEY hKey = NULL;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, strKey, 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
        char szBuf[_MAX_PATH + 1];
        // Index 0 already reporting no more items means that the key has no sub-keys.
        BOOL bEmpty = ::RegEnumKeyA(hKey, 0, szBuf, sizeof szBuf) == ERROR_NO_MORE_ITEMS;
        ::RegCloseKey(hKey);
        if (bEmpty)
            DelRegTree(HKEY_CURRENT_USER, strKey);
    }
    // Tells only about the profile's own key; whether the key above it could be removed does not
    // matter here.
    return bRet;
}

// ---- the document manager's file types ----------------------------------------------------------

void CDocManager::RegisterShellFileTypes(BOOL bCompat) {
    HINSTANCE hInst = AfxGetInstanceHandle();
    CString strProgram = plat::mfc::ModuleCommandPath(hInst);
    CString strIconPath;
    AfxGetModuleShortFileName(hInst, strIconPath);
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        CString strFileTypeId, strFileTypeName, strTemp;
        if (!pTemplate->GetDocString(strFileTypeId, CDocTemplate::regFileTypeId) ||
            strFileTypeId.IsEmpty())
            continue;  // not a registered file type
        if (!pTemplate->GetDocString(strFileTypeName, CDocTemplate::regFileTypeName) ||
            strFileTypeName.IsEmpty())
            strFileTypeName = strFileTypeId;
        // The default value of the type's key is the description; a template without one uses its
        // type id.
        if (!plat::mfc::SetClassesKey(strFileTypeId, strFileTypeName))
            continue;

        if (bCompat) {
            // The program's first icon stands for its documents.
            if (!plat::mfc::SetClassesKey(strFileTypeId + "\\DefaultIcon", strIconPath + ",0"))
                continue;
        }

        // All three command lines start as the bare program path and get their arguments below,
        // depending on how the program takes its files.
        CString strOpen = strProgram, strPrint = strProgram, strPrintTo = strProgram;
        CString strWindowTitle;
        // An empty window title is taken as the sign of a program with several documents; a
        // template with a title gets plain command lines instead.
        if (!pTemplate->GetDocString(strWindowTitle, CDocTemplate::windowTitle) ||
            strWindowTitle.IsEmpty()) {
            // Several documents at once: the shell opens files through DDE.
            if (!plat::mfc::SetClassesKey(strFileTypeId + "\\shell\\open\\ddeexec",
                                          "[open(\"%1\")]"))
                continue;
            if (bCompat) {
                if (!plat::mfc::SetClassesKey(strFileTypeId + "\\shell\\print\\ddeexec",
                                              "[print(\"%1\")]") ||
                    !plat::mfc::SetClassesKey(strFileTypeId + "\\shell\\printto\\ddeexec",
                                              "[printto(\"%1\",\"%2\",\"%3\",\"%4\")]"))
                    continue;
                // The file name is left out here, because the shell sends it in the ddeexec
                // command once the program runs.
                strOpen += " /dde";
                strPrint += " /dde";
                strPrintTo += " /dde";
            } else {
                strOpen += " \"%1\"";
            }
        } else {
            strOpen += " \"%1\"";
            if (bCompat) {
                strPrint += " /p \"%1\"";
                // The shell replaces %1 with the file and %2 to %4 with the printer, its driver
                // and its port.
                strPrintTo += " /pt \"%1\" \"%2\" \"%3\" \"%4\"";
            }
        }
        if (!plat::mfc::SetClassesKey(strFileTypeId + "\\shell\\open\\command", strOpen))
            continue;
        if (bCompat) {
            if (!plat::mfc::SetClassesKey(strFileTypeId + "\\shell\\print\\command", strPrint) ||
                !plat::mfc::SetClassesKey(strFileTypeId + "\\shell\\printto\\command", strPrintTo))
                continue;
        }

        // The extension names the type unless another program's type holds it.
        CString strFilterExt;
        if (pTemplate->GetDocString(strFilterExt, CDocTemplate::filterExt) &&
            !strFilterExt.IsEmpty()) {
            char szCurrent[_MAX_PATH * 2] = "";
            LONG lSize = sizeof szCurrent;
            LONG lResult = ::RegQueryValueA(HKEY_CLASSES_ROOT, strFilterExt, szCurrent, &lSize);
            // The extension is taken when it has no key, when its default value is empty, or when
            // it already names this type, so registering again changes nothing.
            if (lResult != ERROR_SUCCESS || szCurrent[0] == '\0' || strFileTypeId == szCurrent) {
                if (!plat::mfc::SetClassesKey(strFilterExt, strFileTypeId))
                    continue;
                // An empty NullFile value makes the shell's New menu offer an empty file of this
                // type. Nothing depends on the result, so it is not checked.
                if (bCompat)
                    plat::mfc::SetClassesKey(strFilterExt + "\\ShellNew", "", "NullFile");
            }
        }
    }
}

void CDocManager::UnregisterShellFileTypes() {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos) {
        CDocTemplate* pTemplate = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        CString strFileTypeId;
        if (!pTemplate->GetDocString(strFileTypeId, CDocTemplate::regFileTypeId) ||
            strFileTypeId.IsEmpty())
            continue;
        plat::mfc::DeleteKeyTree(HKEY_CLASSES_ROOT, strFileTypeId);
        CString strFilterExt;
        if (pTemplate->GetDocString(strFilterExt, CDocTemplate::filterExt) &&
            !strFilterExt.IsEmpty()) {
            // The extension's key goes only while it still names this type; if another program has
            // claimed the extension since, its entry stays.
            char szCurrent[_MAX_PATH * 2] = "";
            LONG lSize = sizeof szCurrent;
            if (::RegQueryValueA(HKEY_CLASSES_ROOT, strFilterExt, szCurrent, &lSize) ==
                    ERROR_SUCCESS &&
                strFileTypeId == szCurrent)
                plat::mfc::DeleteKeyTree(HKEY_CLASSES_ROOT, strFilterExt);
        }
    }
}
