// Threads of the framework: CWinThread over the platform's threads, AfxBeginThread for worker
// threads (a function and its parameter) and for threads of a CWinThread class.
//
// A thread of a class runs InitInstance, then Run, then ExitInstance. Run is the message loop: the
// window half of the framework supplies it (AFX_WND_HOOKS::pfnRun); without it Run ends the thread
// at once with ExitInstance's code.
#pragma once
#include "afxcmd.h"

struct tagMSG;
typedef struct tagMSG MSG;
typedef MSG* LPMSG;

class CWnd;

// A worker thread's function: its result is the thread's exit code.
typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    // A thread object for CreateThread; the thread runs the object's InitInstance and Run.
    CWinThread();
    // A worker thread object: the thread runs pfnThreadProc(pParam).
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    virtual ~CWinThread();

    // Starts the thread (CREATE_SUSPENDED leaves it waiting for ResumeThread). FALSE on failure.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0,
                      LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);

    CWnd* m_pMainWnd;     // the thread's main window (the window half sets it)
    CWnd* m_pActiveWnd;
    BOOL m_bAutoDelete;   // the object deletes itself when its thread ends (default TRUE)

    HANDLE m_hThread;     // NULL until started
    operator HANDLE() const { return m_hThread; }
    DWORD m_nThreadID;

    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    DWORD SuspendThread();
    DWORD ResumeThread();

    virtual CWnd* GetMainWnd();

    // Overridables of a thread of a class.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    // Idle time: lCount counts calls since the last message. TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual int ExitInstance();
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
    virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);
    // Deletes the object when m_bAutoDelete is set.
    virtual void Delete();

    // ---- implementation -------------------------------------------------------------------------
    LPVOID m_pThreadParams;
    AFX_THREADPROC m_pfnThreadProc;
    // The exit code ExitInstance answers (set by the message loop when it ends).
    int m_nExitCode;

    void CommonConstruct();
};

// Starts a worker thread: pfnThreadProc(pParam) at nPriority. The object deletes itself when the
// thread ends unless m_bAutoDelete is cleared (start it with CREATE_SUSPENDED to clear it safely).
// NULL on failure.
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                  int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// Starts a thread of a CWinThread class (created by its run-time class).
CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass,
                                  int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
// Ends the calling thread (from inside it); its object is deleted when bDelete and m_bAutoDelete.
[[noreturn]] void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

// The calling thread's CWinThread: the object a framework thread runs, else the application.
CWinThread* AFXAPI AfxGetThread();
