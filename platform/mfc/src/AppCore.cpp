// The application object: construction and names, start-up and shut-down, documents through the
// document manager, message boxes, the wait cursor, idle time and the shell command.
#include <cstdlib>
#include <cstring>

#include "AppInternal.h"
#include "afxdisp.h"
#include "afxole.h"

// Runs the application object from construction to exit. The constructor enters the object in its
// module state, where AfxGetApp looks for it; AfxWinMain then calls AfxWinInit for the handles and
// names, InitInstance, and either Run or ExitInstance. Document commands pass to m_pDocManager,
// which stays NULL until the first template is added. The object owns its name strings, its
// document manager, its recent file list and the saved command info, and the destructor releases
// them.
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
END_MESSAGE_MAP()

namespace {

// The name members hold heap copies made by _strdup, because FreeName and SetRegistryKey release
// them with free. Storing a literal or a new[] string in one of them would break that.
LPTSTR Dup(LPCTSTR psz) { return psz ? _strdup(psz) : NULL; }

// Takes the pointer by reference so that the member is NULL afterwards. Freeing a name that was
// not set does nothing.
void FreeName(LPCTSTR& psz) {
    std::free(const_cast<LPTSTR>(psz));
    psz = NULL;
}

}  // namespace

// The module state may be NULL; the object then registers only as the thread's object. Without a
// name given here, m_pszAppName stays NULL until SetCurrentHandles picks one.
CWinApp::CWinApp(LPCTSTR lpszAppName, AFX_MODULE_STATE* pModuleState)
    : m_pszAppName(Dup(lpszAppName)),
      m_hInstance(NULL),
      m_hPrevInstance(NULL),
      m_lpCmdLine(NULL),
      m_nCmdShow(SW_SHOWNORMAL),
      m_pszExeName(NULL),
      m_pszHelpFilePath(NULL),
      m_pszProfileName(NULL),
      m_pszRegistryKey(NULL),
      m_bHelpMode(FALSE),
      m_dwPromptContext(0),
      m_nWaitCursorCount(0),
      m_hcurWaitCursorRestore(NULL),
      m_pRecentFileList(NULL),
      m_pDocManager(NULL),
      m_pCmdInfo(NULL),
      m_atomApp(0),
      m_atomSystemTopic(0),
      m_nNumPreviewPages(0),
      m_hDevMode(NULL),
      m_hDevNames(NULL),
      m_pModuleState(pModuleState) {
    // The constructing thread is the application's thread.
    m_hThread = ::GetCurrentThread();
    m_nThreadID = ::GetCurrentThreadId();
    // The thread code must not delete this object when its thread ends, since an application
    // object is normally a static one.
    m_bAutoDelete = FALSE;
    // A library's own application object does not take over the program's thread.
    if (!m_pModuleState || !m_pModuleState->m_bDLL || !plat::mfc::CurrentThreadObject())
        plat::mfc::SetCurrentThreadObject(this);
    if (m_pModuleState) {
        m_pModuleState->m_pCurrentWinApp = this;
        if (m_pszAppName)
            m_pModuleState->m_lpszCurrentAppName = m_pszAppName;
    }
}

CWinApp::~CWinApp() {
    delete m_pDocManager;
    m_pDocManager = NULL;
    delete m_pRecentFileList;
    m_pRecentFileList = NULL;
    delete m_pCmdInfo;
    m_pCmdInfo = NULL;
    if (m_atomApp)
        ::GlobalDeleteAtom(m_atomApp);
    if (m_atomSystemTopic)
        ::GlobalDeleteAtom(m_atomSystemTopic);
    // The module state holds borrowed pointers, so they are cleared before the names are freed,
    // and only if they still refer to this object. Another application object may have replaced
    // them since.
    if (m_pModuleState) {
        if (m_pModuleState->m_lpszCurrentAppName == m_pszAppName)
            m_pModuleState->m_lpszCurrentAppName = NULL;
        if (m_pModuleState->m_pCurrentWinApp == this)
            m_pModuleState->m_pCurrentWinApp = NULL;
    }
    FreeName(m_pszAppName);
    FreeName(m_pszExeName);
    FreeName(m_pszHelpFilePath);
    FreeName(m_pszProfileName);
    FreeName(m_pszRegistryKey);
    if (plat::mfc::CurrentThreadObject() == this)
        plat::mfc::SetCurrentThreadObject(NULL);
    m_hThread = NULL;  // a pseudo handle: nothing to close
}

// Fills in only what is still unset, so names chosen earlier survive. For C:\Dir\Tool.exe the file
// name is Tool.exe and the program name Tool, which give C:\Dir\Tool.HLP for help and Tool.INI for
// the profile.
void CWinApp::SetCurrentHandles() {
    if (!m_hInstance)
        m_hInstance = m_pModuleState ? m_pModuleState->m_hCurrentInstanceHandle
                                     : AfxGetInstanceHandle();
    char szPath[_MAX_PATH] = "";
    DWORD n = ::GetModuleFileNameA(m_hInstance, szPath, _MAX_PATH);
    // A return value equal to the buffer size means the path was cut short. It is dropped whole,
    // so no name is built from part of a path.
    if (n == 0 || n >= _MAX_PATH)
        szPath[0] = '\0';
    CString path(szPath);
    int nSlash = path.ReverseFind('\\');
    CString fileName = nSlash >= 0 ? path.Mid(nSlash + 1) : path;
    int nDot = fileName.ReverseFind('.');
    CString exeName = nDot >= 0 ? fileName.Left(nDot) : fileName;
    // Cuts only the extension's length off the end: 15 characters less the 4 of ".exe" leave
    // C:\Dir\Tool. A dot in a folder name does no harm, because nDot was searched for in the file
    // name alone.
    CString pathNoExt = path.Left(path.GetLength() - (fileName.GetLength() - exeName.GetLength()));

    if (!m_pszAppName) {
        CString title;
        if (title.LoadString(AFX_IDS_APP_TITLE) && !title.IsEmpty())
            m_pszAppName = Dup(title);
        else
            m_pszAppName = Dup(exeName);
    }
    // The state shares this string and does not own it, so code that replaces m_pszAppName must
    // update the state as well.
    if (m_pModuleState)
        m_pModuleState->m_lpszCurrentAppName = m_pszAppName;
    if (!m_pszExeName)
        m_pszExeName = Dup(exeName);
    if (!m_pszHelpFilePath)
        m_pszHelpFilePath = Dup(pathNoExt + ".HLP");
    if (!m_pszProfileName)
        m_pszProfileName = Dup(exeName + ".INI");
}

// ---- start-up and shut-down ---------------------------------------------------------------------

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    // An application the user controls ends when its main window closes; one that never made a
    // main window has nothing to wait for and quits at once.
    if (m_pMainWnd == NULL && AfxOleGetUserCtrl() && AfxGetWndHooks()->pfnRun)
        ::PostQuitMessage(0);
    return CWinThread::Run();
}

int CWinApp::ExitInstance() {
    // An unregistering run leaves no profile behind; a library's application has none of its own.
    BOOL bUnregistering =
        m_pCmdInfo && m_pCmdInfo->m_nShellCommand == CCommandLineInfo::AppUnregister;
    if (!bUnregistering && !(m_pModuleState && m_pModuleState->m_bDLL))
        SaveStdProfileSettings();
    return m_nExitCode;
}

// Call 0 does the base idle work and gives each document template its turn, then returns TRUE to
// ask for another call. Call 1 does the base work again and returns FALSE, which ends the idle
// round.
BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWinThread::OnIdle(lCount);
        if (m_pDocManager) {
            POSITION pos = m_pDocManager->GetFirstDocTemplatePosition();
            while (pos)
                m_pDocManager->GetNextDocTemplate(pos)->OnIdle();
        }
    } else if (lCount == 1) {
        CWinThread::OnIdle(lCount);
    }
    return lCount < 1;
}

LRESULT CWinApp::ProcessWndProcException(CException* e, const MSG* pMsg) {
    return CWinThread::ProcessWndProcException(e, pMsg);
}

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                       int nCmdShow) {
    AFX_MODULE_STATE* pModuleState = AfxGetModuleState();
    // A null instance keeps the handles that the module state recorded when the module was loaded.
    if (hInstance) {
        pModuleState->m_hCurrentInstanceHandle = hInstance;
        pModuleState->m_hCurrentResourceHandle = hInstance;
    }
    if (CWinApp* pApp = AfxGetApp()) {
        pApp->m_hInstance = hInstance ? hInstance : pModuleState->m_hCurrentInstanceHandle;
        pApp->m_hPrevInstance = hPrevInstance;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;
        // Must follow the assignment of m_hInstance, which this call uses to find the module's
        // path.
        pApp->SetCurrentHandles();
    }
    return TRUE;
}

void AFXAPI AfxWinTerm() { AfxOleTerm(FALSE); }

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                      int nCmdShow) {
    // Stays the result when there is no thread object or when InitApplication fails, as neither
    // InitInstance nor Run is reached then.
    int nReturnCode = -1;
    CWinThread* pThread = AfxGetThread();
    CWinApp* pApp = AfxGetApp();
    if (pThread && AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) &&
        (!pApp || pApp->InitApplication())) {
        // When InitInstance refuses, the message loop is skipped, but ExitInstance still runs and
        // supplies the exit code. This is also the normal way out after a print or register
        // command, if InitInstance passes on the FALSE from ProcessShellCommand.
        if (!pThread->InitInstance())
            nReturnCode = pThread->ExitInstance();
        else
            nReturnCode = pThread->Run();
    }
    AfxWinTerm();
    return nReturnCode;
}

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

// Falls back to the application's own name when the state has none, and returns NULL without an
// application object. The string belongs to the application object, so callers must not free it.
LPCTSTR AFXAPI AfxGetAppName() {
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    if (pState->m_lpszCurrentAppName)
        return pState->m_lpszCurrentAppName;
    return pState->m_pCurrentWinApp ? pState->m_pCurrentWinApp->m_pszAppName : NULL;
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinThread* pThread = AfxGetThread();
    return pThread ? pThread->GetMainWnd() : NULL;
}

// ---- documents ----------------------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    // Created on first use. A program without templates keeps a NULL manager, and the forwarding
    // methods below then give neutral answers: no template, no document, a count of 0.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : NULL;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(pos) : NULL;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(lpszFileName) : NULL;
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
    if (m_pRecentFileList)
        m_pRecentFileList->Add(lpszPathName);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                               BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
    if (m_pDocManager)
        return m_pDocManager->DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog,
                                               pTemplate);
    CDocManager manager;  // no templates: the all-files filter only
    return manager.DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate);
}

// Without a manager there is nothing to save, so TRUE lets the caller go on closing.
BOOL CWinApp::SaveAllModified() { return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE; }

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(bEndSession);
}

int CWinApp::GetOpenDocumentCount() {
    return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0;
}

void CWinApp::OnFileNew() {
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen() {
    if (m_pDocManager)
        m_pDocManager->OnFileOpen();
}

void CWinApp::OnAppExit() {
    if (auto pfn = AfxGetWndHooks()->pfnCloseMainWindow)
        pfn(this);
}

// The command id gives the list index: ID_FILE_MRU_FILE1 + 2 is index 2, the third entry. FALSE
// means the command was not handled and may be routed further. The path is copied out of the list
// before opening, so changes to the list meanwhile do not affect it.
BOOL CWinApp::OnOpenRecentFile(UINT nID) {
    if (!m_pRecentFileList)
        return FALSE;
    int nIndex = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    if (nIndex < 0 || nIndex >= m_pRecentFileList->GetSize() ||
        (*m_pRecentFileList)[nIndex].IsEmpty())
        return FALSE;
    // A file that no longer opens leaves the list.
    CString path = (*m_pRecentFileList)[nIndex];
    // A failed open still counts as a handled command, so TRUE is returned below either way.
    if (OpenDocumentFile(path) == NULL)
        m_pRecentFileList->Remove(nIndex);
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
    if (!m_pRecentFileList)
        pCmdUI->Enable(FALSE);
    else
        m_pRecentFileList->UpdateMenu(pCmdUI);
}

BOOL CWinApp::OnDDECommand(LPTSTR lpszCommand) {
    return m_pDocManager ? m_pDocManager->OnDDECommand(lpszCommand) : FALSE;
}

// ---- the shell command --------------------------------------------------------------------------

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    CStringArray args;
    // Relies on AfxWinInit having stored m_lpCmdLine. While that is NULL the array stays empty and
    // rCmdInfo is left as it was.
    AfxSplitCommandLine(m_lpCmdLine, args);
    for (int i = 0; i < args.GetSize(); ++i) {
        CString param = args[i];
        BOOL bFlag = FALSE;
        BOOL bLast = i == args.GetSize() - 1;
        // Removes one switch character only, so "--p" arrives as "-p" and matches no flag. A lone
        // "/" becomes an empty flag, which is ignored as well.
        if (!param.IsEmpty() && (param[0] == '-' || param[0] == '/')) {
            bFlag = TRUE;
            param = param.Mid(1);
        }
        rCmdInfo.ParseParam(param, bFlag, bLast);
    }
}

// Whether some document template opens its documents in frames of the window half.
static BOOL AnyTemplateMakesFrames(CWinApp* pApp) {
    // Without the hook no frame can be created, whatever frame classes the templates name.
    if (!pApp->m_pDocManager || !AfxGetWndHooks()->pfnCreateNewFrame)
        return FALSE;
    POSITION pos = pApp->m_pDocManager->GetFirstDocTemplatePosition();
    while (pos) {
        if (pApp->m_pDocManager->GetNextDocTemplate(pos)->m_pFrameClass)
            return TRUE;
    }
    return FALSE;
}

// TRUE tells the caller to go on into the message loop, FALSE to end the program. FALSE therefore
// covers finished one-shot jobs, such as printing and registering, as well as a New or Open that
// failed.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    BOOL bResult = TRUE;
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // Sending the command first lets a message map entry for ID_FILE_NEW replace the default.
        // OnFileNew runs only if nobody handled it.
        if (!OnCmdMsg(ID_FILE_NEW, 0, NULL, NULL))
            OnFileNew();
        // A program whose documents have frames cannot go on without a main window after New;
        // one whose templates make no frames (documents without windows) needs the document.
        bResult = m_pMainWnd != NULL || (GetOpenDocumentCount() > 0 && !AnyTemplateMakesFrames(this));
        break;
    case CCommandLineInfo::FileOpen:
        if (!OpenDocumentFile(rCmdInfo.m_strFileName))
            bResult = FALSE;
        break;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Printing belongs to the window half; the document is opened and the program ends.
        m_nCmdShow = SW_HIDE;
        OpenDocumentFile(rCmdInfo.m_strFileName);
        bResult = FALSE;
        break;
    case CCommandLineInfo::FileDDE:
        // The shell's DDE request follows; stay hidden until it comes.
        m_nCmdShow = SW_HIDE;
        break;
    case CCommandLineInfo::AppRegister:
        COleObjectFactory::UpdateRegistryAll(TRUE);
        RegisterShellFileTypes(TRUE);
        bResult = FALSE;
        break;
    case CCommandLineInfo::AppUnregister: {
        UnregisterShellFileTypes();
        BOOL bUnregistered = Unregister();
        // An embedded run is started by another program, with no user waiting for an answer, so it
        // stays silent.
        if (!rCmdInfo.m_bRunEmbedded)
            AfxMessageBox(bUnregistered ? AFX_IDP_UNREG_DONE : AFX_IDP_UNREG_FAILURE);
        bResult = FALSE;
        // ExitInstance must not write the profile back.
        if (!m_pCmdInfo) {
            // Owned by the application object from here on; its destructor deletes it.
            m_pCmdInfo = new CCommandLineInfo;
            m_pCmdInfo->m_nShellCommand = CCommandLineInfo::AppUnregister;
        }
        break;
    }
    case CCommandLineInfo::FileNothing:
        break;
    }
    return bResult;
}

// ---- message boxes and the wait cursor ----------------------------------------------------------

namespace plat::mfc {

namespace {

// Writes the buttons in their order on the box and returns how many there are. The caller's array
// needs room for three. An unlisted type counts as a plain OK box.
int ButtonsOf(UINT nType, int* pButtons) {
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL: pButtons[0] = IDOK; pButtons[1] = IDCANCEL; return 2;
    case MB_ABORTRETRYIGNORE:
        pButtons[0] = IDABORT; pButtons[1] = IDRETRY; pButtons[2] = IDIGNORE; return 3;
    case MB_YESNOCANCEL: pButtons[0] = IDYES; pButtons[1] = IDNO; pButtons[2] = IDCANCEL; return 3;
    case MB_YESNO: pButtons[0] = IDYES; pButtons[1] = IDNO; return 2;
    case MB_RETRYCANCEL: pButtons[0] = IDRETRY; pButtons[1] = IDCANCEL; return 2;
    default: pButtons[0] = IDOK; return 1;
    }
}

}  // namespace

int DefaultButtonOf(UINT nType) {
    int buttons[3];
    int n = ButtonsOf(nType, buttons);
    // The default-button bits count in steps of 0x100, so the shift turns them into an index.
    // MB_YESNO with MB_DEFBUTTON2 gives 1, which is IDNO. MB_OKCANCEL with MB_DEFBUTTON3 gives 2,
    // beyond the last button, and is limited to 1, IDCANCEL.
    int nDefault = static_cast<int>((nType & MB_DEFMASK) >> 8);
    return buttons[nDefault < n ? nDefault : n - 1];
}

bool IsButtonOf(UINT nType, int nAnswer) {
    int buttons[3];
    int n = ButtonsOf(nType, buttons);
    for (int i = 0; i < n; ++i)
        if (buttons[i] == nAnswer)
            return true;
    return false;
}

}  // namespace plat::mfc

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    int nResult = AfxReportMessage(lpszPrompt, nType, nIDPrompt);
    // A box nobody answers (no window system, or a handler that does not know the buttons) takes
    // its default button; 0 means the box could not be shown and stays.
    if (nResult != 0 && !plat::mfc::IsButtonOf(nType, nResult))
        nResult = plat::mfc::DefaultButtonOf(nType);
    return nResult;
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    if (CWinApp* pApp = AfxGetApp())
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    // With no application object there is no DoMessageBox to call, so its handling of unknown
    // answers is repeated here. The two must stay in step.
    int nResult = AfxReportMessage(lpszText, nType, nIDHelp);
    if (nResult != 0 && !plat::mfc::IsButtonOf(nType, nResult))
        nResult = plat::mfc::DefaultButtonOf(nType);
    return nResult;
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString prompt;
    AfxLoadFrameworkString(prompt, nIDPrompt);
    // The value -1 means that the caller gave no help id; the prompt's own id then serves as one.
    if (nIDHelp == (UINT)-1)
        nIDHelp = nIDPrompt;
    return AfxMessageBox(prompt, nType, nIDHelp);
}

void CWinApp::DoWaitCursor(int nCode) {
    m_nWaitCursorCount += nCode;
    // An end without a matching begin would leave the count at -1, and the next begin would then
    // reach only 0. The hook is called in either case and receives the code, not the count.
    if (m_nWaitCursorCount < 0)
        m_nWaitCursorCount = 0;
    if (auto pfn = AfxGetWndHooks()->pfnWaitCursor)
        pfn(nCode);
}

// Shows the wait cursor for the lifetime of the object: the destructor ends what the constructor
// began, also on an early return or an exception. Without an application object these methods do
// nothing.
CWaitCursor::CWaitCursor() {
    if (CWinApp* pApp = AfxGetApp())
        pApp->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    if (CWinApp* pApp = AfxGetApp())
        pApp->EndWaitCursor();
}

void CWaitCursor::Restore() {
    if (CWinApp* pApp = AfxGetApp())
        pApp->RestoreWaitCursor();
}
