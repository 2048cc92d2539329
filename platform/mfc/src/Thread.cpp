// Framework threads over the platform's threads.
#include "AppInternal.h"
#include "afxwin.h"
#include "plat/Trace.h"

// Ties CWinThread objects to platform threads. AfxBeginThread builds or receives an object,
// CreateThread starts ThreadEntry with that object as its argument, and ThreadEntry runs either
// the stored procedure or the InitInstance, Run and ExitInstance sequence before disposing of the
// object. A thread-local pointer, set at entry and cleared before deletion, lets AfxGetThread find
// the object of the calling thread. Message handling is passed to the window hooks when they are
// installed; otherwise simple defaults answer, so threads also work without windows.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace {

// The CWinThread the calling thread runs (the application's thread sets it on construction).
thread_local CWinThread* t_pCurrentThread = nullptr;

DWORD WINAPI ThreadEntry(LPVOID pParam) {
    CWinThread* pThread = static_cast<CWinThread*>(pParam);
    t_pCurrentThread = pThread;
    UINT nResult = 0;
    try {
        // A stored procedure takes precedence over the virtual methods. Without one, a FALSE from
        // InitInstance skips Run, and ExitInstance still supplies the exit code.
        if (pThread->m_pfnThreadProc) {
            nResult = pThread->m_pfnThreadProc(pThread->m_pThreadParams);
        } else if (!pThread->InitInstance()) {
            nResult = static_cast<UINT>(pThread->ExitInstance());
        } else {
            nResult = static_cast<UINT>(pThread->Run());
        }
    } catch (CException* e) {
        // A framework exception nobody caught ends only this thread.
        plat::Trace("framework thread %u ended by an uncaught exception\n",
                    static_cast<unsigned>(GetCurrentThreadId()));
        e->Delete();
        nResult = static_cast<UINT>(-1);
    }
    // Cleared before Delete so that AfxGetThread no longer returns an object under destruction.
    // The result is already held in a local, because pThread may not exist after the next line.
    t_pCurrentThread = nullptr;
    pThread->Delete();
    return nResult;
}

}  // namespace

void CWinThread::CommonConstruct() {
    m_pMainWnd = NULL;
    m_pActiveWnd = NULL;
    m_bAutoDelete = TRUE;
    m_hThread = NULL;
    m_nThreadID = 0;
    m_pThreadParams = NULL;
    m_pfnThreadProc = NULL;
    m_nExitCode = 0;
}

CWinThread::CWinThread() { CommonConstruct(); }

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam) {
    CommonConstruct();
    m_pfnThreadProc = pfnThreadProc;
    m_pThreadParams = pParam;
}

CWinThread::~CWinThread() {
    // The pseudo handle of the application's own thread is not closed.
    if (m_hThread && m_hThread != ::GetCurrentThread())
        ::CloseHandle(m_hThread);
    // The pointer is thread-local, so this clears it only when the destroying thread is the one
    // bound to the object.
    if (t_pCurrentThread == this)
        t_pCurrentThread = nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize,
                              LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // An object starts at most one thread: m_hThread stays set after the thread has ended.
    if (m_hThread)
        return FALSE;  // started already
    DWORD nThreadID = 0;
    // Started suspended so that the handle and id are in place before the thread looks at them.
    HANDLE hThread = ::CreateThread(lpSecurityAttrs, nStackSize, &ThreadEntry, this,
                                    dwCreateFlags | CREATE_SUSPENDED, &nThreadID);
    if (!hThread)
        return FALSE;
    m_hThread = hThread;
    m_nThreadID = nThreadID;
    // From here the new thread may finish and delete this object, so no member is touched after
    // the resume.
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        ::ResumeThread(hThread);
    return TRUE;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

BOOL CWinThread::SetThreadPriority(int nPriority) {
    return ::SetThreadPriority(m_hThread, nPriority);
}

DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
    if (auto pfnRun = AfxGetWndHooks()->pfnRun)
        return pfnRun(this);
    // No message loop without windows: the thread is done.
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    if (auto pfn = AfxGetWndHooks()->pfnPreTranslateMessage)
        return pfn(this, pMsg);
    return FALSE;
}

BOOL CWinThread::PumpMessage() {
    if (auto pfn = AfxGetWndHooks()->pfnPumpMessage)
        return pfn(this);
    return FALSE;  // as if WM_QUIT had come
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        if (auto pfn = AfxGetWndHooks()->pfnIdleUpdateCmdUI)
            pfn(this);
    }
    // Only a negative count asks for more idle time: OnIdle(-1) updates the UI and returns TRUE,
    // OnIdle(0) updates it and returns FALSE, and OnIdle(1) does nothing and returns FALSE.
    return lCount < 0;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (auto pfn = AfxGetWndHooks()->pfnIsIdleMessage)
        return pfn(this, pMsg);
    return TRUE;
}

int CWinThread::ExitInstance() { return m_nExitCode; }

// A CUserException stays silent and a null e is tolerated. The exception is not deleted here, so
// it remains the caller's to dispose of.
LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG*) {
    // Reported like any framework failure; the window half adds message-specific answers.
    if (e && !e->IsKindOf(RUNTIME_CLASS(CUserException)))
        e->ReportError(MB_ICONEXCLAMATION, AFX_IDP_INTERNAL_FAILURE);
    return 0;
}

BOOL CWinThread::ProcessMessageFilter(int, LPMSG) { return FALSE; }

// With m_bAutoDelete FALSE the object outlives its thread, and whoever cleared the flag must
// delete it.
void CWinThread::Delete() {
    if (m_bAutoDelete)
        delete this;
}

// ---- starting and ending threads ----------------------------------------------------------------

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority,
                                  UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (!pfnThreadProc)
        return NULL;
    CWinThread* pThread = new CWinThread(pfnThreadProc, pParam);
    // Always created suspended, even if the caller wants it running, so that the priority is set
    // before the first instruction of the procedure.
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        pThread->Delete();
        return NULL;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    // A running thread with m_bAutoDelete still TRUE may delete the object at any moment. A caller
    // that needs the pointer later passes CREATE_SUSPENDED, clears the flag and then resumes.
    return pThread;
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    // The class must derive from CWinThread, since the created object is downcast below without a
    // further check.
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return NULL;
    CObject* pObject = pThreadClass->CreateObject();
    if (!pObject)
        return NULL;
    CWinThread* pThread = static_cast<CWinThread*>(pObject);
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        pThread->Delete();
        return NULL;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete) {
    CWinThread* pThread = t_pCurrentThread;
    if (pThread) {
        // Mirrors the end of ThreadEntry: unbind first, then delete. With bDelete FALSE the object
        // is left to its owner.
        t_pCurrentThread = nullptr;
        if (bDelete)
            pThread->Delete();
    }
    // The platform unwinds the thread's stack to its start.
    ::ExitThread(nExitCode);
    __builtin_unreachable();
}

CWinThread* AFXAPI AfxGetThread() {
    if (t_pCurrentThread)
        return t_pCurrentThread;
    return AfxGetApp();
}

namespace plat::mfc {

// The application object makes the thread that constructs it its thread.
void SetCurrentThreadObject(CWinThread* pThread) { t_pCurrentThread = pThread; }
CWinThread* CurrentThreadObject() { return t_pCurrentThread; }

}  // namespace plat::mfc
