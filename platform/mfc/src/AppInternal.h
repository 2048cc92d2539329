// Framework internals shared by the application, document and thread sources.
#pragma once
#include <string>

#include "afxwin.h"

namespace plat::mfc {

// The CWinThread object of the calling thread (the application's thread sets it on construction).
void SetCurrentThreadObject(CWinThread* pThread);
CWinThread* CurrentThreadObject();

// The framework's built-in English text of one of its own string ids, or NULL.
LPCTSTR FrameworkText(UINT nID);

// The answer a message box gives when nobody answers it: its default button.
int DefaultButtonOf(UINT nType);
// Whether nAnswer is one of the buttons of a box of type nType.
bool IsButtonOf(UINT nType, int nAnswer);

// Registry helpers: sets HKCR key (and value name) to a string; deletes a key and its sub-keys.
bool SetClassesKey(LPCTSTR lpszKey, LPCTSTR lpszValue, LPCTSTR lpszValueName = NULL);
LONG DeleteKeyTree(HKEY hParent, LPCTSTR lpszKey);

// The program's Windows path as a shell command wants it (quoted when it holds a blank).
CString ModuleCommandPath(HINSTANCE hInst);

}  // namespace plat::mfc
