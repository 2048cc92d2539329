// What the frame, view, bar, loop and data-transfer tests share: a fresh machine root, a known
// headless desktop, the tests' resource module as the framework's resource handle, a pump that
// goes through the thread's pre-translation, a log of who handled what, and a clean slate after
// each test.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxwin.h"
#include "frame_resources.h"
#include "kavlo/HeldClock.h"
#include "kavlo/TempRoot.h"
#include "plat/Clock.h"
#include "plat/Dialogs.h"
#include "plat/Display.h"
#include "plat/Menus.h"
#include "plat/User.h"
#include "window_kit.h"

namespace frametest {

// Who handled what, in order ("view:viewcmd", "doc:doccmd" ...).
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
inline void Note(const std::string& entry) { Log().push_back(entry); }
inline std::string Last() { return Log().empty() ? std::string() : Log().back(); }

// Runs the thread's messages as the application's loop would (the thread's PreTranslateMessage,
// then translation and dispatch) until none is left. WM_QUIT is put back.
inline int Pump(int maxMessages = 20000) {
    int n = 0;
    MSG msg;
    while (n < maxMessages && ::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        CWinThread* pThread = AfxGetThread();
        BOOL bTaken = pThread ? pThread->PreTranslateMessage(&msg)
                              : AfxInternalPreTranslateMessage(&msg);
        if (!bTaken) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        ++n;
    }
    return n;
}

// Drops a WM_QUIT that a closing main window left in the queue.
inline bool TakeQuit() {
    MSG msg;
    bool bQuit = false;
    while (::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        bQuit = true;
    return bQuit;
}

using mfctest::TextOf;

inline POINT CentreOf(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

// Screen rectangle of a child's item rectangle given in its client coordinates.
inline RECT ScreenRect(HWND hWnd, RECT rc) {
    ::MapWindowPoints(hWnd, NULL, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// The text of a menu item by command.
inline std::string MenuText(HMENU hMenu, UINT nID) {
    char buf[256] = {};
    ::GetMenuStringA(hMenu, nID, buf, sizeof buf, MF_BYCOMMAND);
    return buf;
}

// Answers message boxes with the given buttons in turn (the last one repeats).
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<int> answers) : m_answers(std::move(answers)) {
        plat::user::ClearRecordedMessageBoxes();
        plat::user::SetMessageBoxAnswerer([this](HWND, const std::string& text,
                                                 const std::string&, UINT) {
            m_texts.push_back(text);
            if (m_answers.empty())
                return IDCANCEL;
            int n = m_answers.front();
            if (m_answers.size() > 1)
                m_answers.erase(m_answers.begin());
            return n;
        });
    }
    ~BoxAnswers() { plat::user::SetMessageBoxAnswerer(nullptr); }
    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    std::vector<int> m_answers;
    std::vector<std::string> m_texts;
};

// Only the test moves the clock.
class FrameTest : public kavlo::test::HeldClockTest {
protected:
    void SetUp() override {
        plat::display::Configure(800, 600, 32);
        plat::user::ResetSystemSettings();
        // Window handles count from one again in each test's root: a click of an earlier test in
        // this process must not pair with this test's first into a double click.
        plat::Clock::Advance(GetDoubleClickTime() + 1);
        plat::user::RepaintDesktop();
        plat::user::ClearRecordedMessageBoxes();
        plat::dialogs::ResetDialogTesting();
        plat::menus::ResetMenuTesting();
        Log().clear();
        m_hResources = ::LoadLibraryA("MfcFrameTest.dll");
        ASSERT_NE(m_hResources, nullptr);
        m_hOldResources = AfxGetResourceHandle();
        AfxSetResourceHandle(m_hResources);
    }
    void TearDown() override {
        plat::user::SetModalIdleHook(nullptr);
        plat::user::SetMessageBoxAnswerer(nullptr);
        plat::dialogs::ResetDialogTesting();
        plat::menus::ResetMenuTesting();
        mfctest::DestroyThreadWindows();
        Pump();
        TakeQuit();
        AfxDeleteTempMaps();
        ::ReleaseCapture();
        AfxSetResourceHandle(m_hOldResources);
        if (m_hResources)
            ::FreeLibrary(m_hResources);
    }

    // A frame with one view of the class, showing the document, at the rectangle.
    CFrameWnd* MakeFrame(CRuntimeClass* pViewClass, CDocument* pDoc, CRect rect) {
        auto* pFrame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = pViewClass;
        context.m_pCurrentDoc = pDoc;
        if (!pFrame->Create(NULL, "View Test", WS_OVERLAPPEDWINDOW, rect, NULL, NULL, 0,
                            &context))
            return nullptr;
        pFrame->InitialUpdateFrame(pDoc, TRUE);
        Pump();
        return pFrame;
    }

    // The screen's pixel as a COLORREF.
    static COLORREF ScreenPixel(POINT pt) { return plat::display::Screen()->GetPixel(pt.x, pt.y); }

    // AfxWinInit makes the program its own resource module: the tests' module comes back.
    void StartApp(CWinApp* pApp, const char* lpszCmdLine = "") {
        (void)pApp;
        static char szCmdLine[256];
        ::lstrcpynA(szCmdLine, lpszCmdLine, sizeof szCmdLine);
        AfxWinInit(AfxGetInstanceHandle(), NULL, szCmdLine, SW_SHOWNORMAL);
        AfxSetResourceHandle(m_hResources);
    }

    kavlo::test::TempRoot root_;
    HINSTANCE m_hResources = NULL;
    HINSTANCE m_hOldResources = NULL;
};

}  // namespace frametest
