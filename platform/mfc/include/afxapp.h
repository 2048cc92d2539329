// The application object, the part that needs no window: names, the profile (registry or INI
// file), the recent-file list, documents through the document manager, the command line, shell
// registration, message boxes and the wait cursor.
//
// One CWinApp object per module; AfxGetApp answers the one of the current module state (the
// executable's unless a library switched it).
#pragma once
#include "afxadv.h"
#include "afxdoc.h"
#include "afxhooks.h"
#include "afxthread.h"

// Message-box styles, answers and show commands come from the window layer (windows.h).

// Recent-file list length LoadStdProfileSettings takes by default.
#define _AFX_MRU_COUNT 4
#define _AFX_MRU_MAX_COUNT 16

// ---- the command line ---------------------------------------------------------------------------
class CCommandLineInfo : public CObject {
public:
    CCommandLineInfo();
    virtual ~CCommandLineInfo();

    // One argument: bFlag when it began with '/' or '-' (taken off), bLast for the last argument.
    // Flags: "p", "pt", "dde" (exact case); "Embedding", "Automation", "RegServer"/"Register",
    // "Unregister"/"Unregserver" (any case). The first other argument is the file name; with /pt
    // the next three are printer, driver and port.
    virtual void ParseParam(const TCHAR* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash;
    BOOL m_bRunEmbedded;
    BOOL m_bRunAutomated;
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    } m_nShellCommand;

    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(const char* pszParam);
    void ParseParamNotFlag(const TCHAR* pszParam);
    void ParseLast(BOOL bLast);
};

// Splits a command line into arguments as the C runtime does (blanks separate; quotes group;
// backslashes escape quotes only).
void AFXAPI AfxSplitCommandLine(LPCTSTR lpszCmdLine, CStringArray& rArgs);

// ---- CWinApp ------------------------------------------------------------------------------------
class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The application object of the module that constructs it. lpszAppName NULL: the name comes
    // from string AFX_IDS_APP_TITLE, else from the program's file name (see AfxWinInit).
    explicit CWinApp(LPCTSTR lpszAppName = NULL)
        : CWinApp(lpszAppName, AfxGetStaticModuleState()) {}
    virtual ~CWinApp();

    // Names and handles (strings from malloc: a program may free and replace them).
    LPCTSTR m_pszAppName;
    HINSTANCE m_hInstance;
    HINSTANCE m_hPrevInstance;
    LPTSTR m_lpCmdLine;
    int m_nCmdShow;
    LPCTSTR m_pszExeName;       // the program's file name without extension
    LPCTSTR m_pszHelpFilePath;  // the program's path with ".HLP"
    LPCTSTR m_pszProfileName;   // the INI file, or (with a registry key) the application's key
    LPCTSTR m_pszRegistryKey;   // company key under HKCU\Software; NULL: INI file

    BOOL m_bHelpMode;
    DWORD m_dwPromptContext;
    int m_nWaitCursorCount;
    HCURSOR m_hcurWaitCursorRestore;
    CRecentFileList* m_pRecentFileList;
    CDocManager* m_pDocManager;
    CCommandLineInfo* m_pCmdInfo;
    ATOM m_atomApp;
    ATOM m_atomSystemTopic;
    UINT m_nNumPreviewPages;
    HGLOBAL m_hDevMode;
    HGLOBAL m_hDevNames;

    // ---- profile --------------------------------------------------------------------------------
    // From now on the profile lives in HKCU "Software\<key>\<application name>\<section>".
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    // HKCU\Software\<key>\<application name> (created); NULL without a registry key.
    HKEY GetAppRegistryKey();
    // Its sub-key of a section (created); the caller closes it.
    HKEY GetSectionKey(LPCTSTR lpszSection);

    // Values of the profile: a registry value of the section key (REG_DWORD, REG_SZ, REG_BINARY),
    // or an entry of the INI file (binary as two letters per byte). Missing or of another type:
    // the default.
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = NULL);
    // lpszEntry NULL removes the section, lpszValue NULL the entry.
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // *ppData from new[] (the caller deletes it); FALSE when missing.
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // The recent-file list of nMaxMRU entries, read from the profile (and the print preview page
    // count); SaveStdProfileSettings writes them back (ExitInstance does).
    void LoadStdProfileSettings(UINT nMaxMRU = _AFX_MRU_COUNT);
    void SaveStdProfileSettings();

    // ---- documents ----------------------------------------------------------------------------
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate);
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    int GetOpenDocumentCount();

    // ---- shell ----------------------------------------------------------------------------------
    // Starts answering the shell's DDE open requests (atoms of the program name and "system").
    void EnableShellOpen();
    // The document manager's registration of the templates' file types.
    void RegisterShellFileTypes(BOOL bCompat = FALSE);
    void UnregisterShellFileTypes();
    // Removes the application's profile key (with its sub-keys). /Unregister runs it.
    virtual BOOL Unregister();

    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // Carries out the command line: FileNew (ID_FILE_NEW through the application's map, else
    // OnFileNew), FileOpen, AppRegister/AppUnregister. FALSE when the program should end.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // ---- overridables ---------------------------------------------------------------------------
    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    // Count 0: window updates and the templates' idle work; answers whether more idle calls help.
    virtual BOOL OnIdle(LONG lCount);
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
    // All message boxes of the framework go here: the window half's box (AfxSetMessageBoxHandler);
    // without one, the box answers its default button. nIDPrompt: help context.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    // 1: begin, -1: end, 0: restore the wait cursor; counted.
    virtual void DoWaitCursor(int nCode);
    virtual BOOL OnDDECommand(LPTSTR lpszCommand);
    BOOL Enable3dControls() { return TRUE; }

    // Cursors and icons from the resource chain (AfxFindResourceHandle), or the system's.
    HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
    HCURSOR LoadCursor(UINT nIDResource) const;
    HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
    HICON LoadIcon(LPCTSTR lpszResourceName) const;
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
    // Help on the main window with the application's help file.
    virtual void WinHelp(DWORD dwData, UINT nCmd = HELP_CONTEXT);

    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnAppExit();
    afx_msg BOOL OnOpenRecentFile(UINT nID);
    afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);

    // ---- implementation -------------------------------------------------------------------------
    // Fills in the names from the module's file (AfxWinInit calls it).
    void SetCurrentHandles();
    // Deletes a key and all its sub-keys.
    static LONG PASCAL DelRegTree(HKEY hParentKey, const CString& strKeyName);

protected:
    CWinApp(LPCTSTR lpszAppName, AFX_MODULE_STATE* pModuleState);
    AFX_MODULE_STATE* m_pModuleState;

    DECLARE_MESSAGE_MAP()
};

// ---- globals ------------------------------------------------------------------------------------
CWinApp* AFXAPI AfxGetApp();
LPCTSTR AFXAPI AfxGetAppName();
CWnd* AFXAPI AfxGetMainWnd();

// Message boxes through the application (or the framework's box without one). The id form loads
// the prompt (the framework's own texts are built in) and uses it as help context.
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// The framework's texts: the string resource, else the framework's built-in English text of its
// own ids (AFX_IDS_..., AFX_IDP_...). FALSE (and empty) when neither exists.
BOOL AFXAPI AfxLoadFrameworkString(CString& rString, UINT nID);

// Start-up and shut-down of the application object: handles, names, the command line.
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                       int nCmdShow);
void AFXAPI AfxWinTerm();
// InitApplication, InitInstance, then Run (or ExitInstance when InitInstance failed).
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                      int nCmdShow);

// The wait cursor for a scope.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    void Restore();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
