/*
 * Exercises the window manager's message layer: posting, sending, retrieval order, timeouts,
 * hooks, registered names, modal loops and traffic between threads and processes. The test body
 * plays the window thread, while std::thread workers and child processes play the other side.
 * Windows come mostly from Make, which ties them to a Recorder whose handler can answer messages
 * on the window thread. A message sent from another thread runs when the window thread next
 * retrieves messages, so tests that expect an answer pump until a flag is set and join the worker
 * afterwards; joining first would leave both sides waiting.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "UserTestKit.h"

namespace {

using usertest::Recorder;
using usertest::UserTest;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class MessageTest : public UserTest {};

TEST_F(MessageTest, RetrievalOrderFiltersAndQuit) {
    const char* cls = Class("MsgOrder");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    // Drains whatever creating and showing the window queued, including its first paint, so the
    // exact order checked below is made up of the messages posted next.
    plat::user::PumpUntilIdle();
    PostMessageA(w, WM_USER + 1, 1, 0);
    PostMessageA(w, WM_USER + 2, 2, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 3, 0);
    InvalidateRect(w, nullptr, TRUE);
    // The quit request is made after the window is invalidated and is still retrieved before the
    // paint, because WM_PAINT is produced when nothing else is waiting.
    PostQuitMessage(7);

    MSG m;
    // A range picks the second message; no removal leaves it in place.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    // A window handle of -1 selects messages that belong to no window, so this takes WM_USER + 3
    // past the two window messages queued ahead of it.
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
    EXPECT_EQ(m.hwnd, nullptr);
    // Posted messages first, in order; then the quit request; the paint after that.
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    // GetMessage returns 0 for WM_QUIT but still fills in the MSG, with the exit code 7 in wParam.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    // Removing WM_PAINT from the queue does not validate the window; handling it does. Without
    // this dispatch the next peek would find the same paint again.
    DispatchMessageA(&m);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

// What was posted to a window and not yet taken goes with it: a window made later may get the
// same handle, and must not receive it.
TEST_F(MessageTest, MessagesPostedToAWindowGoWithIt) {
    const char* cls = Class("MsgGone");
    Recorder r;
    HWND gone = Make(&r, cls, WS_POPUP, 0, 0, 50, 50);
    HWND kept = Make(&r, cls, WS_POPUP, 0, 0, 50, 50);
    plat::user::PumpUntilIdle();
    PostMessageA(gone, WM_USER + 1, 1, 0);
    PostMessageA(kept, WM_USER + 2, 2, 0);
    PostThreadMessageA(GetCurrentThreadId(), WM_USER + 3, 3, 0);
    // Destroying the window must discard WM_USER + 1 while leaving the other window's message and
    // the thread message in their original order.
    ASSERT_TRUE(DestroyWindow(gone));
    MSG m;
    std::vector<UINT> taken;
    // The number range keeps out unrelated system messages, while the null window filter still
    // lets through both window messages and the thread message, whose hwnd is null.
    while (PeekMessageA(&m, nullptr, WM_USER, WM_USER + 10, PM_REMOVE)) {
        EXPECT_NE(m.hwnd, gone);
        taken.push_back(m.message);
    }
    EXPECT_EQ(taken, (std::vector<UINT>{WM_USER + 2, WM_USER + 3}));
}

TEST_F(MessageTest, SendFromAWorkerRunsOnTheWindowThread) {
    const char* cls = Class("MsgCross");
    Recorder r;
    DWORD uiThread = GetCurrentThreadId();
    std::atomic<DWORD> handledOn{0};
    std::atomic<bool> inSend{false};
    // Claims WM_USER + 5 alone. For other messages handled stays unset, so the 0 is not an answer;
    // as a real answer to WM_NCCREATE it would cancel the window's creation.
    r.handler = [&](HWND, UINT m, WPARAM wp, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_USER + 5)
            return 0;
        *handled = true;
        handledOn = GetCurrentThreadId();
        // InSendMessage is true just while a message sent by another thread is being handled,
        // which is why the same call is expected to be false at the end of the test.
        inSend = InSendMessage() != FALSE;
        return static_cast<LRESULT>(wp * 2);
    };
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Blocks the worker until the handler has returned on the window thread: 21 goes in as
        // wParam and 21 * 2 = 42 comes back.
        answer = SendMessageA(w, WM_USER + 5, 21, 0);
        done = true;
    });
    MSG m;
    // The sent message is handled inside PeekMessageA and is not returned by it, so
    // DispatchMessageA is not what runs the handler. Setting done puts nothing in the queue, so
    // the wait is capped at 10 ms to let the loop notice it.
    while (!done) {
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(handledOn.load(), uiThread);
    EXPECT_TRUE(inSend.load());
    EXPECT_FALSE(InSendMessage());
}

TEST_F(MessageTest, WaitingSendersHandleWhatIsSentToThem) {
    // The window thread answers by sending back to the waiting sender's own window: no deadlock.
    const char* cls = Class("MsgBack");
    HWND uiWindow = nullptr;
    std::atomic<HWND> workerWindow{nullptr};
    std::atomic<bool> ready{false}, done{false};
    std::atomic<LRESULT> result{0};
    Recorder r;
    r.handler = [&](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_USER + 7)
            return 0;
        *handled = true;
        // Runs on the window thread while the worker is still blocked in its own SendMessageA. The
        // worker has to serve this nested send while it waits; it answers 100, and adding 1 gives
        // the 101 checked at the end.
        return SendMessageA(workerWindow.load(), WM_USER + 8, 0, 0) + 1;
    };
    // Assigned before the worker starts, so the worker can read the plain HWND without an atomic.
    // The worker's own window travels the other way during the run and does need one.
    uiWindow = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    std::thread worker([&] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            return m == WM_USER + 8 ? 100 : DefWindowProcA(h, m, wp, lp);
        };
        wc.lpszClassName = "MsgBackWorker";
        RegisterClassA(&wc);
        workerWindow = CreateWindowExA(0, "MsgBackWorker", "", WS_POPUP, 0, 0, 1, 1, nullptr,
                                       nullptr, nullptr, nullptr);
        ready = true;
        result = SendMessageA(uiWindow, WM_USER + 7, 0, 0);
        // A window can be destroyed only by the thread that created it, and its class can be
        // unregistered only once no window uses it, so both happen here in this order.
        DestroyWindow(workerWindow);
        UnregisterClassA("MsgBackWorker", nullptr);
        done = true;
    });
    while (!done) {
        plat::user::PumpUntilIdle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    worker.join();
    EXPECT_EQ(result.load(), 101);
}

TEST_F(MessageTest, TimeoutsRepliesAndNotifications) {
    const char* cls = Class("MsgTimeout");
    Recorder r;
    std::atomic<int> seen{0};
    r.handler = [&](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_USER + 9) {
            *handled = true;
            // The sender receives 5 from here; the 6 returned below comes too late to reach it.
            ReplyMessage(5);  // the sender goes on at once
            seen++;
            return 6;
        }
        if (m == WM_USER + 10)
            seen += 10;
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    DWORD_PTR out = 0;
    LRESULT ok = 1;
    // Joining at once keeps this thread from pumping, so the 50 ms run out and the call returns 0.
    // The message stays pending and is handled later, when the loop below starts to pump.
    std::thread([&] {
        ok = SendMessageTimeoutA(w, WM_USER + 9, 0, 0, SMTO_NORMAL, 50, &out);
    }).join();
    EXPECT_EQ(ok, 0);  // nobody pumped in time
    std::atomic<bool> done{false};
    std::thread worker([&] {
        ok = SendMessageTimeoutA(w, WM_USER + 9, 0, 0, SMTO_NORMAL, 5000, &out);
        // Returns without waiting for the handler when the window belongs to another thread, so
        // done can become true before this message has been handled.
        SendNotifyMessageA(w, WM_USER + 10, 0, 0);
        done = true;
    });
    // Waits for the count as well as the flag: 1 for the message that timed out, 1 for the one
    // answered in time and 10 for the notification make 12.
    while (!done || seen < 12) {
        plat::user::PumpUntilIdle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    worker.join();
    // ok and out are plain variables written by the worker, so they are read only after the join.
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(out, 5u);
    EXPECT_EQ(seen.load(), 12);  // the timed-out message still arrived, and the notification
}

TEST_F(MessageTest, ThreadMessagesNeedAQueue) {
    std::atomic<DWORD> tid{0};
    std::atomic<bool> go{false};
    std::atomic<UINT> got{0};
    std::thread t([&] {
        tid = GetCurrentThreadId();
        // The thread makes no window manager call while it spins, so it has no message queue yet
        // and the first post to it must fail. The flag go works in both directions: the test sets
        // it to let the thread make its queue, and the thread clears it to report that the queue
        // exists.
        while (!go)
            std::this_thread::yield();
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
        go = false;
        if (GetMessageA(&m, nullptr, 0, 0))
            got = m.message;
    });
    // A thread id is never 0, so 0 means the thread has not stored its id yet.
    while (!tid)
        std::this_thread::yield();
    EXPECT_FALSE(PostThreadMessageA(tid, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    go = true;
    while (go)
        std::this_thread::yield();
    EXPECT_TRUE(PostThreadMessageA(tid, WM_USER + 1, 0, 0));
    t.join();
    EXPECT_EQ(got.load(), static_cast<UINT>(WM_USER + 1));
}

TEST_F(MessageTest, WaitsJoinKernelObjectsAndTheQueue) {
    // The event is manual-reset, so it stays signalled after a successful wait until ResetEvent;
    // otherwise it would also satisfy the queue wait further down.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT),
              static_cast<DWORD>(WAIT_TIMEOUT));
    std::thread([&] { SetEvent(event); }).join();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
    ResetEvent(event);
    DWORD me = GetCurrentThreadId();
    std::thread([&] { PostThreadMessageA(me, WM_USER, 0, 0); }).join();
    // The queue counts as one more object after the handles, so with one handle it is reported as
    // WAIT_OBJECT_0 + 1.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 1000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    // Only new input wakes a wait: what was already seen does not.
    EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE) >> 16, static_cast<DWORD>(QS_POSTMESSAGE));
    // The message is still queued, but the GetQueueStatus call has marked it as seen, so this wait
    // times out.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_POSTMESSAGE),
              static_cast<DWORD>(WAIT_TIMEOUT));
    // MWMO_INPUTAVAILABLE also accepts input that was seen but not removed. With no handles the
    // queue has index 0, hence plain WAIT_OBJECT_0.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_POSTMESSAGE, MWMO_INPUTAVAILABLE),
              WAIT_OBJECT_0);
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    CloseHandle(event);
}

TEST_F(MessageTest, HooksSeeCreationCallsAndRetrieval) {
    // Hook procedures are plain function pointers, so these lambdas cannot capture and reach the
    // lists and hook handles through statics. Statics outlive the test body, so the lists are
    // cleared before use.
    static std::vector<int> cbt;
    static std::vector<UINT> calls, gets;
    cbt.clear(), calls.clear(), gets.clear();
    static HHOOK hc, hw, hg;
    hc = SetWindowsHookExA(
        WH_CBT,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            cbt.push_back(code);
            return CallNextHookEx(hc, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    hw = SetWindowsHookExA(
        WH_CALLWNDPROC,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            calls.push_back(reinterpret_cast<CWPSTRUCT*>(lp)->message);
            return CallNextHookEx(hw, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    hg = SetWindowsHookExA(
        WH_GETMESSAGE,
        [](int code, WPARAM wp, LPARAM lp) -> LRESULT {
            auto* m = reinterpret_cast<MSG*>(lp);
            // Recorded before the change below, so gets ends with WM_USER + 1 while the caller of
            // GetMessageA sees WM_USER + 2.
            gets.push_back(m->message);
            if (m->message == WM_USER + 1)
                m->message = WM_USER + 2;  // the hook may change what the loop gets
            return CallNextHookEx(hg, code, wp, lp);
        },
        nullptr, GetCurrentThreadId());
    const char* cls = Class("MsgHooks");
    Recorder r;
    HWND w = Make(&r, cls, WS_POPUP, 0, 0, 10, 10);
    // front() on an empty vector is undefined, so the test stops here if the hook saw nothing.
    ASSERT_FALSE(cbt.empty());
    EXPECT_EQ(cbt.front(), HCBT_CREATEWND);
    EXPECT_EQ(calls.front(), static_cast<UINT>(WM_NCCREATE));
    PostMessageA(w, WM_USER + 1, 0, 0);
    MSG m;
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_EQ(gets.back(), static_cast<UINT>(WM_USER + 1));
    DestroyWindow(w);
    EXPECT_EQ(cbt.back(), HCBT_DESTROYWND);
    EXPECT_TRUE(UnhookWindowsHookEx(hc));
    EXPECT_TRUE(UnhookWindowsHookEx(hw));
    EXPECT_TRUE(UnhookWindowsHookEx(hg));
    // The hook was already removed, so its handle is no longer valid and a second removal must
    // fail.
    EXPECT_FALSE(UnhookWindowsHookEx(hg));
}

TEST_F(MessageTest, RegisteredMessagesAreSharedByName) {
    UINT a = RegisterWindowMessageA("KavloTestMessage");
    // Registered messages get numbers from 0xC000 up, and names that differ only in letter case
    // share one number.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("kavlotestmessage"), a);
    EXPECT_NE(RegisterWindowMessageA("AnotherOne"), a);
    // The child registers the name itself and compares the result with the parent's number,
    // reporting a match as exit code 0.
    int child = kavlo::test::RunInChildProcess(
        [&] { return RegisterWindowMessageA("KavloTestMessage") == a ? 0 : 1; });
    EXPECT_EQ(child, 0);
}

TEST_F(MessageTest, AnotherProcessFindsTheWindowAndPostsToIt) {
    const char* cls = Class("KavloFrameClass");
    Recorder r;
    HWND w = Make(&r, cls, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, 0, 0, "Main Frame");
    // Start-up of a second instance: find the frame, check it, hand over a file name in an atom.
    int child = kavlo::test::RunInChildProcess([] {
        HWND frame = FindWindowA("KavloFrameClass", nullptr);
        if (!frame)
            return 1;
        char title[32];
        if (!GetWindowTextA(frame, title, sizeof title) || std::string(title) != "Main Frame")
            return 2;
        if (GetLastActivePopup(frame) != frame || IsIconic(frame))
            return 3;
        // A pointer to the file name would mean nothing in the receiving process. A global atom is
        // a number both processes can look up, and it fits in lParam.
        ATOM atom = GlobalAddAtomA("C:\\MOVIES\\HOLIDAY.MOV");
        return PostMessageA(frame, 3043, 0, atom) ? 0 : 4;
    });
    ASSERT_EQ(child, 0);
    MSG m{};
    bool got = false;
    // Waits up to about two seconds, 200 rounds of 10 ms. Leaving the inner loop at the match
    // keeps m intact for the checks after it.
    for (int i = 0; i < 200 && !got; ++i) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == 3043) {
                got = true;
                break;
            }
            DispatchMessageA(&m);
        }
        if (!got)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(m.hwnd, w);
    char name[MAX_PATH];
    GlobalGetAtomNameA(static_cast<ATOM>(m.lParam), name, sizeof name);
    EXPECT_STREQ(name, "C:\\MOVIES\\HOLIDAY.MOV");
}

// What the receiver takes from another process: messages for published top-level windows whose
// parameters are plain values. Messages whose parameters would be the sender's pointers (text,
// structures, a control's buffers), and anything for a window inside another, are refused.
TEST_F(MessageTest, AnotherProcessCannotPostPointersOrReachChildWindows) {
    const char* cls = Class("RemoteTarget");
    Recorder r, child;
    HWND frame = Make(&r, cls, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100);
    // The text "kept" is read back at the end to show that the refused messages did not alter the
    // control.
    HWND edit = CreateWindowExA(0, "EDIT", "kept", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, frame,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND tip = CreateWindowExA(0, "tooltips_class32", nullptr, WS_POPUP, 0, 0, 0, 0, frame, nullptr,
                               nullptr, nullptr);
    HWND dialog = CreateWindowExA(0, "#32770", "dlg", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_TRUE(edit && tip && dialog);
    const UINT registered = RegisterWindowMessageA("KavloRemoteTest");
    // The verdict depends on both target and number: WM_USER + 5 is taken for the frame but
    // refused for the edit control, and the tool tip refuses WM_USER + 4 yet takes WM_CLOSE.
    const struct {
        HWND to;
        UINT msg;
        bool taken;
    } cases[] = {
        {frame, WM_USER + 5, true},
        {frame, 3043, true},
        {frame, registered, true},
        {frame, WM_CLOSE, true},
        {frame, WM_COMMAND, true},
        {frame, WM_SETTEXT, false},
        {frame, WM_GETTEXT, false},
        {frame, WM_COPYDATA, false},
        {frame, WM_WINDOWPOSCHANGED, false},
        {frame, WM_NOTIFY, false},
        {frame, EM_REPLACESEL, false},
        {frame, LB_ADDSTRING, false},
        {frame, CB_GETLBTEXT, false},
        {edit, WM_USER + 5, false},
        {edit, WM_CLOSE, false},
        {tip, WM_USER + 4, false},  // a tool tip's own messages carry structures
        {tip, WM_CLOSE, true},
        {dialog, WM_USER + 1, true},
        {nullptr, WM_USER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        // Building the packet and receiving it in the same process tests the receiver's rules
        // without starting a child for each case.
        const std::string packet = plat::user::RemotePacket(c.to, c.msg, 0x1234, 0x5678);
        EXPECT_EQ(plat::user::ReceiveRemotePacket(packet.data(), packet.size()), c.taken);
        MSG m{};
        // A refusal must show twice, as a false return and as nothing queued. Filtering on the
        // exact number ignores unrelated messages, and removing a match keeps it from affecting
        // later cases.
        bool queued = PeekMessageA(&m, c.to, c.msg, c.msg, PM_REMOVE);
        EXPECT_EQ(queued, c.taken);
        if (queued) {
            EXPECT_EQ(m.wParam, 0x1234u);
            EXPECT_EQ(m.lParam, 0x5678);
        }
    }
    // Datagrams that are not whole packets of this window manager.
    std::string packet = plat::user::RemotePacket(frame, WM_USER, 0, 0);
    EXPECT_FALSE(plat::user::ReceiveRemotePacket(packet.data(), packet.size() - 1));
    // The length is right again here, but one flipped bit in the first byte must be enough for a
    // refusal.
    packet[0] ^= 1;
    EXPECT_FALSE(plat::user::ReceiveRemotePacket(packet.data(), packet.size()));
    char text[8] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "kept");
    // The dialog has no owner, so unlike the edit control and the tool tip it would not be
    // destroyed along with the frame.
    DestroyWindow(dialog);
}

TEST_F(MessageTest, AnotherProcessRestoresAndRaisesTheFrame) {
    const char* cls = Class("KavloIconFrame");
    Recorder r, other;
    HWND w =
        Make(&r, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, 0, "Iconic");
    // A second window takes over activation when the first is minimized, so the later check on
    // GetActiveWindow proves a real change.
    HWND x =
        Make(&other, cls, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0, 0, "Other");
    ShowWindow(w, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(w));
    ASSERT_EQ(GetActiveWindow(), x);
    int child = kavlo::test::RunInChildProcess([] {
        // Both windows share the class, so the title is needed to find the right one.
        HWND frame = FindWindowA("KavloIconFrame", "Iconic");
        if (!frame || !IsIconic(frame))
            return 1;
        ShowWindow(frame, SW_RESTORE);
        return SetForegroundWindow(frame) ? 0 : 2;
    });
    ASSERT_EQ(child, 0);
    // The child's success does not mean this process has already applied its requests, so the loop
    // pumps until the window is both restored and active, or gives up after 200 rounds.
    for (int i = 0; i < 200 && (IsIconic(w) || GetActiveWindow() != w); ++i) {
        plat::user::PumpUntilIdle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    EXPECT_FALSE(IsIconic(w));
    EXPECT_EQ(GetActiveWindow(), w);
}

TEST_F(MessageTest, ModalLoopsRunUntilDoneAndAnswerToTheIdleHook) {
    const char* cls = Class("MsgModal");
    Recorder r;
    bool ended = false;
    r.handler = [&](HWND, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        if (m == WM_USER + 20)
            ended = true;
        return 0;
    };
    HWND w = Make(&r, cls, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    int idles = 0;
    // The first idle call posts WM_USER + 21, which changes nothing; the second posts WM_USER +
    // 20, which sets ended. The loop then stops before going idle a third time, so idles is 2.
    plat::user::SetModalIdleHook([&](plat::user::ModalKind kind, HWND window) {
        EXPECT_EQ(kind, plat::user::ModalKind::Dialog);
        EXPECT_EQ(window, w);
        EXPECT_EQ(plat::user::ModalDepth(), 1);
        // Each time the loop runs dry: first something else, then the dialog's button.
        PostMessageA(w, ++idles == 2 ? WM_USER + 20 : WM_USER + 21, 0, 0);
    });
    // Returns true when the condition ends the loop and false when WM_QUIT does, as the second run
    // shows.
    EXPECT_TRUE(plat::user::RunModalLoop(w, plat::user::ModalKind::Dialog, MSGF_DIALOGBOX,
                                         [&] { return ended; }));
    EXPECT_EQ(idles, 2);
    EXPECT_EQ(plat::user::ModalDepth(), 0);

    // WM_QUIT ends it and stays for the outer loop.
    ended = false;
    plat::user::SetModalIdleHook([](plat::user::ModalKind, HWND) { PostQuitMessage(3); });
    EXPECT_FALSE(plat::user::RunModalLoop(w, plat::user::ModalKind::Dialog, MSGF_DIALOGBOX,
                                          [&] { return ended; }));
    // If left in place, the hook would post another quit request whenever a later modal loop went
    // idle.
    plat::user::SetModalIdleHook(nullptr);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);

    plat::user::ClearRecordedMessageBoxes();
    // With no answerer set the result is 0, which is not the id of any button.
    EXPECT_EQ(plat::user::AskMessageBoxAnswerer(w, "Sure?", "Kavlo", MB_OK), 0);
    plat::user::SetMessageBoxAnswerer([](HWND, const std::string& text, const std::string&, UINT) {
        return text == "Sure?" ? IDYES : IDNO;
    });
    EXPECT_EQ(plat::user::AskMessageBoxAnswerer(w, "Sure?", "Kavlo", 4), IDYES);
    plat::user::SetMessageBoxAnswerer(nullptr);
}

TEST_F(MessageTest, AThreadsWindowsEndWithIt) {
    const char* cls = Class("MsgThreadEnd");
    std::atomic<HWND> made{nullptr};
    // The thread ends without destroying its window. The stored handle stays non-null, but it must
    // no longer name a window, and since this test makes no other window the total count must be
    // 0.
    std::thread([&] {
        made = CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    }).join();
    ASSERT_TRUE(made.load());
    EXPECT_FALSE(IsWindow(made.load()));
    EXPECT_EQ(plat::user::WindowCount(), 0);
}

}  // namespace
