// Framework threads: worker functions with their parameter, priority and suspension, ending a
// thread from inside, threads of a CWinThread class, and which thread object a thread sees.
#include <gtest/gtest.h>

#include <atomic>

#include "doc_kit.h"

namespace {

struct WorkerData {
    std::atomic<int> value{0};
    CWinThread* seen = nullptr;
    DWORD seenId = 0;
    bool afterEnd = false;
};

UINT AFX_CDECL Worker(LPVOID pParam) {
    auto* data = static_cast<WorkerData*>(pParam);
    data->seen = AfxGetThread();
    data->seenId = GetCurrentThreadId();
    data->value = 42;
    return 7;
}

UINT AFX_CDECL EndingWorker(LPVOID pParam) {
    auto* data = static_cast<WorkerData*>(pParam);
    AfxEndThread(9, FALSE);
    data->afterEnd = true;  // never reached
    return 0;
}

DWORD ExitCodeOf(CWinThread* pThread) {
    EXPECT_EQ(WaitForSingleObject(pThread->m_hThread, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(pThread->m_hThread, &code);
    return code;
}

TEST(AppThread, AWorkerRunsItsFunctionOnItsOwnThread) {
    WorkerData data;
    CWinThread* pThread =
        AfxBeginThread(Worker, &data, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(pThread, nullptr);
    pThread->m_bAutoDelete = FALSE;
    EXPECT_NE(pThread->m_hThread, nullptr);
    EXPECT_NE(pThread->m_nThreadID, 0u);
    EXPECT_EQ(pThread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    // Created suspended: a second suspension needs a second resume.
    EXPECT_EQ(pThread->SuspendThread(), 1u);
    EXPECT_EQ(pThread->ResumeThread(), 2u);
    Sleep(20);
    EXPECT_EQ(data.value, 0);
    EXPECT_EQ(pThread->ResumeThread(), 1u);
    EXPECT_EQ(ExitCodeOf(pThread), 7u);
    EXPECT_EQ(data.value, 42);
    EXPECT_EQ(data.seen, pThread);
    EXPECT_EQ(data.seenId, pThread->m_nThreadID);
    delete pThread;
}

TEST(AppThread, EndingFromInsideGivesTheExitCode) {
    WorkerData data;
    CWinThread* pThread = AfxBeginThread(EndingWorker, &data, THREAD_PRIORITY_NORMAL, 0,
                                         CREATE_SUSPENDED);
    ASSERT_NE(pThread, nullptr);
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    EXPECT_EQ(ExitCodeOf(pThread), 9u);
    EXPECT_FALSE(data.afterEnd);
    delete pThread;
}

// A thread of a class: InitInstance, then the message loop until WM_QUIT, then ExitInstance.
class CCountingThread : public CWinThread {
    DECLARE_DYNCREATE(CCountingThread)
public:
    static std::atomic<int> s_inits;
    static std::atomic<int> s_exits;
    static std::atomic<bool> s_allow;
    static HANDLE s_gone;
    BOOL InitInstance() override {
        ++s_inits;
        m_nExitCode = 5;
        // A thread without windows waits in its loop for messages: this one is told to end.
        if (s_allow)
            ::PostQuitMessage(5);
        return s_allow;
    }
    int ExitInstance() override {
        ++s_exits;
        return CWinThread::ExitInstance();
    }
    ~CCountingThread() override { SetEvent(s_gone); }
};
std::atomic<int> CCountingThread::s_inits{0};
std::atomic<int> CCountingThread::s_exits{0};
std::atomic<bool> CCountingThread::s_allow{true};
HANDLE CCountingThread::s_gone = NULL;
IMPLEMENT_DYNCREATE(CCountingThread, CWinThread)

TEST(AppThread, AThreadOfAClassRunsItsOverridablesAndDeletesItself) {
    CCountingThread::s_gone = CreateEventA(NULL, TRUE, FALSE, NULL);
    for (bool allow : {true, false}) {
        CCountingThread::s_allow = allow;
        CCountingThread::s_inits = 0;
        CCountingThread::s_exits = 0;
        ResetEvent(CCountingThread::s_gone);
        ASSERT_NE(AfxBeginThread(RUNTIME_CLASS(CCountingThread)), nullptr);
        ASSERT_EQ(WaitForSingleObject(CCountingThread::s_gone, 30000), WAIT_OBJECT_0);
        EXPECT_EQ(CCountingThread::s_inits, 1);
        EXPECT_EQ(CCountingThread::s_exits, 1);
    }
    CloseHandle(CCountingThread::s_gone);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CDocument)), nullptr);  // not a thread class
}

TEST(AppThread, TheApplicationIsTheThreadOfItsOwnThread) {
    EXPECT_EQ(AfxGetThread(), nullptr);
    {
        CTestApp app;
        EXPECT_EQ(AfxGetThread(), &app);
        EXPECT_EQ(app.m_nThreadID, GetCurrentThreadId());
        EXPECT_TRUE(app.OnIdle(0));
        EXPECT_FALSE(app.OnIdle(1));
        EXPECT_EQ(app.Run(), 0);  // no main window: the application quits at once
    }
    EXPECT_EQ(AfxGetThread(), nullptr);
}

}  // namespace
