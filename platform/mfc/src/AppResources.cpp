// The application's cursors, icons and help: resources come through the module chain, help goes
// to the main window.
#include "WndInternal.h"

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_GROUP_CURSOR);
    return ::LoadCursorA(hInst, lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const {
    return LoadCursor(MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const {
    return ::LoadCursorA(NULL, lpszCursorName);
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON);
    return ::LoadIconA(hInst, lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const {
    return ::LoadIconA(NULL, lpszIconName);
}

void CWinApp::WinHelp(DWORD dwData, UINT nCmd) {
    // Through the main window, so that a frame's own help handling applies.
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->WinHelp(dwData, nCmd);
    else
        ::WinHelpA(NULL, m_pszHelpFilePath, nCmd, dwData);
}
