// Message queues: posting, sending within and across threads, retrieval in the platform's order
// (sent, posted, quit, input, paint, timers), waits that join kernel objects, and hooks.
#include <cstring>

#include "UserInternal.h"
#include "plat/Trace.h"
#include "w32kernel.h"

namespace plat::user {
namespace {

// ---- hooks --------------------------------------------------------------------------------------
struct Hook {
    // Identifies the hook to UnhookWindowsHookEx and marks the place in the chain from which
    // CallNextHookEx goes on.
    HHOOK handle;
    int id;
    HOOKPROC proc;
    uint32_t tid;  // 0: every thread
};
// Guards g_hooks and g_nextHook. It is released before a hook procedure runs, so that the
// procedure can itself install, remove or chain hooks.
std::mutex g_msgHookLock;
std::vector<Hook> g_hooks;  // newest first
// Follows the size of g_hooks so that message calls can skip the lock when no hook is installed.
std::atomic<int> g_hookCount{0};
uintptr_t g_nextHook = 0x6E000000;

// Two zeros mean no filter. When lo is above hi the range wraps: lo 0x200 with hi 0x100 accepts
// 0x250 and 0x50 but not 0x180.
bool InRange(UINT msg, UINT lo, UINT hi) {
    if (lo == 0 && hi == 0)
        return true;
    if (lo <= hi)
        return msg >= lo && msg <= hi;
    return msg >= lo || msg <= hi;
}

// A null filter accepts everything, -1 accepts only messages without a window, and a window
// accepts its own messages and those of its descendants. Handles are compared before any lookup,
// so a message for a window that is already gone still matches its own handle.
bool MatchWindow(HWND msgWnd, HWND filter) {
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return msgWnd == nullptr;
    if (msgWnd == filter)
        return true;
    Wnd* f = Find(filter);
    Wnd* w = Find(msgWnd);
    return f && w && IsDescendant(f, w);
}

// Cut to 32 bits to fit the time field of MSG, so it wraps after about 49.7 days.
DWORD Now() { return static_cast<DWORD>(plat::Clock::PeekMs()); }

// Carries out window operations posted to the owning thread as internal messages. PeekInternal
// calls it with the lock released and never hands these messages to the program.
void RunInternal(const MSG& m) {
    switch (m.message) {
    case kInternalShowWindow: ShowWindow(m.hwnd, static_cast<int>(m.wParam)); break;
    case kInternalSetForeground: SetForegroundWindow(m.hwnd); break;
    case kInternalDestroy: DestroyWindow(m.hwnd); break;
    case kInternalActivate: ActivateWindow(m.hwnd, static_cast<int>(m.wParam), true); break;
    }
}

// The first answer wins: after ReplyMessage has answered, the value the window procedure returns
// later is ignored. A message from SendNotifyMessageA has no sender, so its result is recorded and
// nobody is woken.
void Reply(const std::shared_ptr<SentMessage>& s, LRESULT result) {
    // Under the lock.
    if (s->replied || s->done)
        return;
    s->result = result;
    s->replied = true;
    if (auto sender = s->sender.lock()) {
        sender->replies.fetch_add(1);
        plat::KernelSignal();
    }
}

// Waits for the calling thread's queue to have something of mask (or an answer to a message it
// sent) within timeout milliseconds.
void WaitQueue(Queue& q, uint32_t mask, bool present, uint32_t timeout) {
    // These two settings tell the queue what may end the wait: which kinds count, and whether
    // messages already present count or only new ones. They are put back to the defaults at the
    // end.
    q.wakeMask.store(mask);
    q.inputAvailable.store(present);
    // UINT64_MAX means no timer is set. Otherwise the wait is shortened to the next due time: a
    // timer 30 ms away turns INFINITE into 30, and an overdue one gives 0. The cap keeps the value
    // from being taken for INFINITE.
    uint64_t next = q.nextTimer.load();
    if ((mask & QS_TIMER) && next != UINT64_MAX) {
        uint64_t now = plat::Clock::PeekMs();
        uint32_t until =
            next <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(next - now, 0x7FFFFFFF));
        if (timeout == INFINITE || until < timeout)
            timeout = until;
    }
    std::shared_ptr<Queue> self;
    {
        // The wait needs shared ownership, so the queue is looked up again by thread. The lock
        // must be free before blocking, or no other thread could add a message.
        Guard lock(Lock());
        self = QueueOf(q.tid);
    }
    if (self)
        plat::WaitForObjects({self}, false, timeout);
    q.wakeMask.store(QS_ALLINPUT);
    q.inputAvailable.store(false);
}

// Sends to a window of another thread and waits for the answer, handling what is sent to this
// thread meanwhile. Answers false on time-out.
bool SendAcross(Wnd* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t timeout,
                LRESULT* result, Guard& lock) {
    // Holds the queue itself, because w may be destroyed once the lock is released; w is not used
    // after this point.
    auto target = w->queue;
    auto me = QueueOf(plat::CurrentThreadId());
    lock.unlock();
    if (!me)
        me = CurrentQueue();
    lock.lock();
    // The receiving thread may have ended while the lock was free. That counts as an answer of 0,
    // not as a time-out. The lock is held again on each return from this function.
    if (!target || !target->alive) {
        *result = 0;
        return true;
    }
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->sender = me;
    target->sent.push_back(s);
    Wake(*target, QS_SENDMESSAGE);
    lock.unlock();
    // A timeout of 500 at time 10000 gives 10500, so a pass at 10200 waits only the remaining 300
    // ms.
    const uint64_t deadline = timeout == INFINITE ? UINT64_MAX : plat::Clock::PeekMs() + timeout;
    for (;;) {
        // Recorded before s is examined. An answer that arrives after the check then leaves
        // replies different from seenReplies, so it is not mistaken for one already looked at.
        me->seenReplies = me->replies.load();
        {
            Guard l(Lock());
            if (s->replied || s->done) {
                *result = s->result;
                lock.lock();
                return true;
            }
        }
        // Two threads sending to each other would block forever if neither served its own queue
        // here. Window procedures run inside this call, so it can take long and s is checked once
        // more afterwards.
        ProcessSentMessages(*me);
        {
            Guard l(Lock());
            if (s->replied || s->done) {
                *result = s->result;
                lock.lock();
                return true;
            }
        }
        uint64_t now = plat::Clock::PeekMs();
        if (now >= deadline) {
            Guard l(Lock());
            // Nobody waits for this one any more; the receiver still handles it.
            s->wantsReply = false;
            lock.lock();
            return false;
        }
        uint32_t wait = deadline == UINT64_MAX ? INFINITE : static_cast<uint32_t>(deadline - now);
        WaitQueue(*me, QS_SENDMESSAGE | kReplyBit, true, wait);
    }
}

struct PeekResult {
    bool got = false;
};

// Tries each source in order and returns on the first match. Work that needs the lock released,
// such as internal messages, frame painting or input handling, ends in a jump to "again", because
// iterators and window pointers found earlier may no longer be valid. Without PM_REMOVE the
// message found stays queued.
bool PeekInternal(MSG* out, HWND filter, UINT lo, UINT hi, UINT flags) {
    Queue* q = &CurrentQueueRef();
    const bool remove = (flags & PM_REMOVE) != 0;
    // The high word of flags can limit the search to certain kinds of message; zero means all of
    // them.
    UINT kinds = HIWORD(flags) ? HIWORD(flags) : QS_ALLINPUT;
    for (int round = 0;; ++round) {
        // Cleared before the scan, not after: something that arrives during the scan sets it
        // again, and the WaitQueue that follows in GetMessageA does not sleep through it.
        q->changed.store(0);
        Guard lock(Lock());
        // Sent messages are handled whatever the filter or the kinds asked for, since a sender may
        // be blocked on them. The lock is released because this runs window procedures.
        if (!q->sent.empty()) {
            lock.unlock();
            ProcessSentMessages(*q);
            lock.lock();
        }
        // Posted messages.
        if (kinds & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
            for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
                // Internal messages are run even when the filter would not match them. The message
                // is copied first, as erasing the entry invalidates it.
                if (it->internal) {
                    MSG m = it->msg;
                    q->posted.erase(it);
                    RefreshPresent(*q);
                    lock.unlock();
                    RunInternal(m);
                    goto again;
                }
                // Non-matching messages are stepped over and keep their place in the queue.
                if (!MatchWindow(it->msg.hwnd, filter) || !InRange(it->msg.message, lo, hi))
                    continue;
                *out = it->msg;
                if (remove) {
                    q->posted.erase(it);
                    RefreshPresent(*q);
                }
                q->lastTime = out->time;
                q->lastPos = out->pt;
                return true;
            }
        }
        // The quit request, once the posted messages are gone.
        if (q->quit && (!filter || filter == reinterpret_cast<HWND>(-1)) &&
            InRange(WM_QUIT, lo, hi)) {
            *out =
                MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, Now(), Input().cursor};
            // The request is a flag, not a queue entry, so a peek without PM_REMOVE finds WM_QUIT
            // again next time.
            if (remove) {
                q->quit = false;
                RefreshPresent(*q);
            }
            return true;
        }
        // Input.
        if (kinds & QS_INPUT) {
            // The index moves on only past an event that was kept but did not match. When
            // CookInput answers false the same index is examined again, and the size is read
            // afresh on each pass.
            for (size_t i = 0; i < q->input.size();) {
                // Cooking may hand the event to another thread or drop it.
                if (!q->input[i].cooked && !CookInput(*q, i, lock))
                    continue;
                // Taken only after cooking, which can change the queue and so invalidate an
                // earlier reference.
                InputEvent& e = q->input[i];
                bool keyKind = e.msg.message >= WM_KEYFIRST && e.msg.message <= WM_KEYLAST;
                bool mouseKind = !keyKind;
                if (((keyKind && (kinds & QS_KEY)) || (mouseKind && (kinds & QS_MOUSE))) &&
                    MatchWindow(e.msg.hwnd, filter) && InRange(e.msg.message, lo, hi)) {
                    *out = e.msg;
                    if (!remove)
                        return true;
                    // Copied because e refers into the queue and is invalid after the erase, while
                    // the key state and OnInputRemoved still need the event.
                    InputEvent taken = e;
                    q->input.erase(q->input.begin() + static_cast<ptrdiff_t>(i));
                    RefreshPresent(*q);
                    q->lastTime = out->time;
                    q->lastPos = out->pt;
                    // The thread's key state advances when it takes the event, not when the event
                    // arrives. TranslateMessage therefore sees the modifiers that belong to the
                    // message being handled.
                    std::copy(std::begin(taken.keyState), std::end(taken.keyState), q->keyState);
                    lock.unlock();
                    // Called without the lock. A false answer means the message is not to be
                    // delivered, so the search starts again.
                    if (!OnInputRemoved(*q, *out, taken))
                        goto again;
                    return true;
                }
                ++i;
            }
        }
        // Paint.
        if ((kinds & QS_PAINT) && q->paintCount > 0 && InRange(WM_PAINT, lo, hi) &&
            filter != reinterpret_cast<HWND>(-1)) {
            if (Wnd* w = FindPaintWindow(*q, filter)) {
                // Moves the client rectangle into window coordinates to compare it with the update
                // region: a window at (100, 100) with its client area at (104, 130) gives a top
                // left of (4, 30).
                RECT cr = OffsetR(w->client, -w->window.left, -w->window.top);
                bool clientDirty = w->update.Intersects(cr) || w->internalPaint;
                if (!clientDirty) {
                    // Only the frame needs it: painted here, no WM_PAINT.
                    HWND h = w->handle;
                    // The handle was copied first, since w may not survive once the lock is free.
                    lock.unlock();
                    PaintFrameNow(h);
                    goto again;
                }
                *out = MSG{w->handle, WM_PAINT, 0, 0, Now(), Input().cursor};
                // Removing WM_PAINT does not empty the update region, so the message keeps coming
                // until the window is validated. Only the internal paint request is used up here.
                if (remove && w->internalPaint) {
                    w->internalPaint = false;
                    UpdatePaintCount(w);
                }
                return true;
            }
        }
        // Timers.
        if (kinds & QS_TIMER) {
            if (TakeTimer(*q, filter, lo, hi, remove, out)) {
                if (out->message == WM_NULL)
                    goto again;  // an internal timer ran
                q->lastTime = out->time;
                return true;
            }
        }
        return false;
    again:
        // Bounds the restarts, so that work which keeps producing more of itself ends as "no
        // message" instead of looping forever.
        if (round > 100000)
            return false;
    }
}

}  // namespace

// The counter answers the common case without the lock. Otherwise a hook counts if it is for all
// threads or for the calling one.
bool HasHooks(int id) {
    if (g_hookCount.load() == 0)
        return false;
    std::lock_guard<std::mutex> guard(g_msgHookLock);
    uint32_t tid = plat::CurrentThreadId();
    for (auto& h : g_hooks)
        if (h.id == id && (h.tid == 0 || h.tid == tid))
            return true;
    return false;
}

// Calls only the newest matching hook; older ones run if that hook passes the call on through
// CallNextHookEx. The procedure is copied out so that it runs without the lock. With no match the
// result is 0.
LRESULT CallHooks(int id, int code, WPARAM wParam, LPARAM lParam) {
    HOOKPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_msgHookLock);
        uint32_t tid = plat::CurrentThreadId();
        for (auto& h : g_hooks)
            if (h.id == id && (h.tid == 0 || h.tid == tid)) {
                proc = h.proc;
                break;
            }
    }
    return proc ? proc(code, wParam, lParam) : 0;
}

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = ProcOf(hwnd);
    // A missing procedure has two causes: the window is gone, which gives 0, or it exists without
    // one, in which case CallProcOf falls back to DefWindowProcA.
    if (!proc) {
        Guard lock(Lock());
        if (!Find(hwnd))
            return 0;
    }
    return CallProcOf(proc, hwnd, msg, wParam, lParam);
}

// The hooks run on the calling thread, around the window procedure. The structures live on this
// stack, so a hook must not keep the pointer. The second hook gets a copy of the result, so
// changing it there does not alter what is returned.
LRESULT CallProcOf(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_hookCount.load() && HasHooks(WH_CALLWNDPROC)) {
        CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
        CallHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp));
    }
    LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
    if (g_hookCount.load() && HasHooks(WH_CALLWNDPROCRET)) {
        CWPRETSTRUCT ret{r, lParam, wParam, msg, hwnd};
        CallHooks(WH_CALLWNDPROCRET, HC_ACTION, 0, reinterpret_cast<LPARAM>(&ret));
    }
    return r;
}

// Calls the procedure directly for a window of this thread, or when the owning thread's queue is
// gone; otherwise the message goes through SendAcross without a time limit. The lock is released
// before any procedure runs. An unknown window gives 0.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w)
        return 0;
    if (w->isDesktop) {
        lock.unlock();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    if (w->tid == plat::CurrentThreadId() || !w->queue || !w->queue->alive) {
        lock.unlock();
        return CallProc(hwnd, msg, wParam, lParam);
    }
    LRESULT result = 0;
    SendAcross(w, hwnd, msg, wParam, lParam, INFINITE, &result, lock);
    return result;
}

// Handles messages one at a time and takes the lock only around the queue changes, so procedures
// run unlocked and may send or receive more. Returns whether there was anything to do.
bool ProcessSentMessages(Queue& q) {
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> s;
        {
            Guard lock(Lock());
            if (q.sent.empty())
                break;
            s = q.sent.front();
            q.sent.pop_front();
            RefreshPresent(q);
            // Used as a stack: a procedure that sends a message can be handed another one while it
            // waits, so the back is the innermost message. InSendMessageEx and ReplyMessage work
            // on that one.
            q.receiving.push_back(s);
        }
        any = true;
        LRESULT r = CallProc(s->hwnd, s->msg, s->wParam, s->lParam);
        Guard lock(Lock());
        q.receiving.pop_back();
        // Must come before done is set, because Reply ignores a message already marked done and
        // the sender would then miss the result.
        Reply(s, r);
        s->done = true;
    }
    return any;
}

// Stamps the message with the time and cursor position of posting, which GetMessageTime and
// GetMessagePos report once it is retrieved. The internal flag makes PeekInternal run the message
// itself. Fails when the owning thread's queue is gone.
bool PostLocal(Wnd* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool internal) {
    // Under the lock.
    auto q = w->queue;
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    PostedMessage p;
    p.msg = MSG{hwnd, msg, wParam, lParam, Now(), Input().cursor};
    p.internal = internal;
    q->posted.push_back(p);
    Wake(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return true;
}

}  // namespace plat::user

using namespace plat::user;

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
    if (!msg)
        return FALSE;
    if (!PeekInternal(msg, hwnd, lo, hi, flags))
        return FALSE;
    // The hook gets the caller's own structure and can change the message before the caller sees
    // it. Its wParam tells whether the message was removed.
    if (HasHooks(WH_GETMESSAGE))
        CallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
    return TRUE;
}

// Returns -1 for a bad argument, 0 for WM_QUIT and 1 for any other message, so a loop that tests
// only for nonzero keeps running on errors.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
    if (!msg)
        return -1;
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto q = CurrentQueue();
    for (;;) {
        if (PeekInternal(msg, hwnd, lo, hi, PM_REMOVE)) {
            if (HasHooks(WH_GETMESSAGE))
                CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(msg));
            // Read after the hook has run, so a hook that rewrites the message also decides
            // whether the loop ends.
            return msg->message != WM_QUIT;
        }
        // Waits for something new rather than something present: messages the filter rejected are
        // still queued and would otherwise end the wait at once, again and again.
        WaitQueue(*q, QS_ALLINPUT, false, INFINITE);
    }
}

BOOL WINAPI WaitMessage(void) {
    auto q = CurrentQueue();
    // Messages already seen by an earlier peek do not end this wait, because that peek cleared the
    // record of changes.
    WaitQueue(*q, QS_ALLINPUT, false, INFINITE);
    return TRUE;
}

// Posts the characters of a key press as separate messages and leaves the original alone. Key
// releases return TRUE without producing characters.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP)
        return FALSE;
    if (m == WM_KEYUP || m == WM_SYSKEYUP)
        return TRUE;
    auto q = CurrentQueue();
    std::string chars;
    bool fromKeyboard = false;
    BYTE state[256];
    {
        Guard lock(Lock());
        const MSG& k = q->lastKey;
        // The characters recorded with the last key are used only if all five fields agree; a
        // message the program built or altered goes through the layout instead. A recorded
        // WM_KEYDOWN with no characters stays without any.
        if (q->lastKeyHasChars && k.hwnd == msg->hwnd && k.message == m &&
            k.wParam == msg->wParam && k.lParam == msg->lParam && k.time == msg->time) {
            fromKeyboard = true;
            chars = q->lastKeyChars;
        }
        std::copy(std::begin(q->keyState), std::end(q->keyState), state);
    }
    UINT charMsg = m == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    if (!fromKeyboard || (chars.empty() && m == WM_SYSKEYDOWN)) {
        // Keys that did not come from the keyboard (or Alt combinations, which the keyboard sends
        // no characters for) are translated with the layout.
        int c = KeyToChar(static_cast<UINT>(msg->wParam), state);
        if (c > 0)
            chars.assign(1, static_cast<char>(c));
    }
    // A key that yields several characters posts one message for each, in order, all with the
    // key's lParam.
    for (unsigned char c : chars)
        PostMessageA(msg->hwnd, charMsg, c, msg->lParam);
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    // The lParam of a timer message is a procedure to call. It is called only if a timer now set
    // on this thread has that procedure; a message left over from a removed timer goes on to the
    // window instead.
    if ((msg->message == WM_TIMER || msg->message == 0x0118 /* WM_SYSTIMER */) && msg->lParam) {
        TIMERPROC proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        bool known = false;
        {
            Guard lock(Lock());
            if (auto q = QueueOf(plat::CurrentThreadId()))
                for (auto& t : q->timers)
                    if (t.proc == proc)
                        known = true;
        }
        if (known) {
            proc(msg->hwnd, msg->message, msg->wParam, GetTickCount());
            return 0;
        }
    }
    // Thread messages have no window to go to, so they end here with 0.
    if (!msg->hwnd)
        return 0;
    WNDPROC proc = nullptr;
    {
        Guard lock(Lock());
        Wnd* w = Find(msg->hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = w->proc;
    }
    LRESULT r = CallProcOf(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // Send the frame and erase messages the window's own painting left out.
        Guard lock(Lock());
        // Looked up again by handle, because the window procedure may have destroyed the window.
        Wnd* w = Find(msg->hwnd);
        if (w && w->frameDirty) {
            lock.unlock();
            PaintFrameNow(msg->hwnd);
        }
    }
    return r;
}

// A message without a window goes to the calling thread. A broadcast reaches the top-level windows
// here and in other processes and returns TRUE whatever became of the single posts. Otherwise a
// local window is tried first and a remote one only if there is none.
BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd)
        return PostThreadMessageA(GetCurrentThreadId(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> local;
        {
            Guard lock(Lock());
            for (auto& c : Desktop()->children)
                PostLocal(c.get(), c->handle, msg, wParam, lParam);
        }
        for (const RemoteWindow& r : RemoteWindows())
            PostRemote(r, msg, wParam, lParam);
        return TRUE;
    }
    {
        Guard lock(Lock());
        if (Wnd* w = Find(hwnd)) {
            if (w->isDesktop)
                return TRUE;
            return PostLocal(w, hwnd, msg, wParam, lParam) ? TRUE : FALSE;
        }
    }
    RemoteWindow r;
    if (FindRemote(hwnd, &r))
        return PostRemote(r, msg, wParam, lParam) ? TRUE : FALSE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// The message carries no window, so a peek filtered on a window passes over it, while a null or -1
// filter finds it. Fails if the thread has no live queue.
BOOL WINAPI PostThreadMessageA(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam) {
    Guard lock(Lock());
    auto q = QueueOf(tid);
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    PostedMessage p;
    p.msg = MSG{nullptr, msg, wParam, lParam, Now(), Input().cursor};
    q->posted.push_back(p);
    Wake(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return TRUE;
}

void WINAPI PostQuitMessage(int code) {
    auto q = CurrentQueue();
    Guard lock(Lock());
    // Sets a flag instead of queueing a message, so matching posted messages are delivered first.
    // Two calls before retrieval give a single WM_QUIT carrying the later code.
    q->quit = true;
    q->quitCode = code;
    Wake(*q, QS_POSTMESSAGE);
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd == HWND_BROADCAST) {
        // The handles are copied because each send runs without the lock and may create or destroy
        // windows. Send answers 0 for one that has gone meanwhile.
        std::vector<HWND> list;
        {
            Guard lock(Lock());
            for (auto& c : Desktop()->children)
                list.push_back(c->handle);
        }
        for (HWND h : list)
            Send(h, msg, wParam, lParam);
        for (const RemoteWindow& r : RemoteWindows())
            PostRemote(r, msg, wParam, lParam);
        return 0;
    }
    {
        Guard lock(Lock());
        if (!Find(hwnd)) {
            lock.unlock();
            RemoteWindow r;
            if (FindRemote(hwnd, &r)) {
                // Nothing waits across processes: the message arrives as a notification.
                PostRemote(r, msg, wParam, lParam);
                return 0;
            }
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return Send(hwnd, msg, wParam, lParam);
}

// Returns 1 with the procedure's answer in *result, or 0 on failure with *result untouched. The
// time limit applies only when another thread has to answer; a procedure called directly runs to
// its end.
LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                   UINT timeout, DWORD_PTR* result) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = 0;
    if (w->tid == plat::CurrentThreadId() || w->isDesktop || !w->queue || !w->queue->alive) {
        lock.unlock();
        r = CallProc(hwnd, msg, wParam, lParam);
    } else if (!SendAcross(w, hwnd, msg, wParam, lParam, timeout, &r, lock)) {
        SetLastError(ERROR_TIMEOUT);
        return 0;
    }
    if (result)
        *result = static_cast<DWORD_PTR>(r);
    (void)flags;
    return 1;
}

// Calls the procedure directly for a window of this thread. For another thread it queues the
// message without a sender and returns at once; the message still overtakes posted ones, since
// PeekInternal empties the sent queue first.
BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    if (!w) {
        lock.unlock();
        RemoteWindow r;
        if (FindRemote(hwnd, &r))
            return PostRemote(r, msg, wParam, lParam);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->tid == plat::CurrentThreadId() || !w->queue || !w->queue->alive) {
        lock.unlock();
        CallProc(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    // Makes InSendMessageEx report ISMEX_NOTIFY to the receiver.
    s->wantsReply = false;
    w->queue->sent.push_back(s);
    Wake(*w->queue, QS_SENDMESSAGE);
    return TRUE;
}

// True only inside a procedure started by ProcessSentMessages; a direct call within the same
// thread never enters the receiving list.
BOOL WINAPI InSendMessage(void) {
    Guard lock(Lock());
    auto q = QueueOf(plat::CurrentThreadId());
    return q && !q->receiving.empty();
}

DWORD WINAPI InSendMessageEx(LPVOID) {
    Guard lock(Lock());
    auto q = QueueOf(plat::CurrentThreadId());
    if (!q || q->receiving.empty())
        return ISMEX_NOSEND;
    auto& s = q->receiving.back();
    DWORD r = s->wantsReply ? ISMEX_SEND : ISMEX_NOTIFY;
    if (s->replied)
        r |= ISMEX_REPLIED;
    return r;
}

// Lets the waiting sender continue while the procedure is still running. A second reply to the
// same message returns FALSE and keeps the first result.
BOOL WINAPI ReplyMessage(LRESULT result) {
    Guard lock(Lock());
    auto q = QueueOf(plat::CurrentThreadId());
    if (!q || q->receiving.empty())
        return FALSE;
    auto& s = q->receiving.back();
    if (s->replied)
        return FALSE;
    Reply(s, result);
    return TRUE;
}

LONG WINAPI GetMessageTime(void) {
    auto q = CurrentQueue();
    Guard lock(Lock());
    return static_cast<LONG>(q->lastTime);
}

DWORD WINAPI GetMessagePos(void) {
    auto q = CurrentQueue();
    Guard lock(Lock());
    // Packs x in the low word and y in the high word: (300, 200) gives 0x00C8012C. Negative
    // coordinates survive only if the caller reads each word as signed.
    return MAKELONG(static_cast<WORD>(q->lastPos.x), static_cast<WORD>(q->lastPos.y));
}

LPARAM WINAPI GetMessageExtraInfo(void) { return 0; }

// The low word holds what has arrived since the last check, the high word what is present now.
// Only the bits asked for are cleared from the change record, so the others are still reported
// later.
DWORD WINAPI GetQueueStatus(UINT flags) {
    auto q = CurrentQueue();
    Guard lock(Lock());
    RefreshPresent(*q);
    uint32_t present = q->present.load();
    // A due timer is found by comparing times, as it may not be marked in present yet.
    if (q->nextTimer.load() <= plat::Clock::PeekMs())
        present |= QS_TIMER;
    uint32_t changed = q->changed.load() & flags;
    q->changed.fetch_and(~flags);
    return MAKELONG(changed, present & flags);
}

BOOL WINAPI GetInputState(void) {
    auto q = CurrentQueue();
    Guard lock(Lock());
    RefreshPresent(*q);
    // Counts keys and mouse buttons only; waiting mouse moves do not make this true.
    return (q->present.load() & (QS_KEY | QS_MOUSEBUTTON)) != 0;
}

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Shared by name with the other processes of the root, from 0xC000 on, as atoms are.
    return GlobalAddAtomA(name);
}

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeout,
                                         DWORD mask, DWORD flags) {
    // One slot fewer than the limit, because the queue itself is added to the objects.
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<plat::Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto w = plat::LookupHandleAs<plat::Waitable>(handles[i]);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(w));
    }
    auto q = CurrentQueue();
    {
        Guard lock(Lock());
        RefreshPresent(*q);
    }
    // Added last, so a result of WAIT_OBJECT_0 + count means the queue and lower values match the
    // caller's handles.
    objects.push_back(q);
    // Sent messages are always included, even if the caller did not ask for them, so that senders
    // are served during the wait.
    q->wakeMask.store(mask | QS_SENDMESSAGE);
    q->inputAvailable.store((flags & MWMO_INPUTAVAILABLE) != 0);
    const bool waitAll = (flags & MWMO_WAITALL) != 0;
    const uint64_t deadline = timeout == INFINITE ? UINT64_MAX : plat::Clock::PeekMs() + timeout;
    DWORD r;
    for (;;) {
        uint64_t now = plat::Clock::PeekMs();
        uint64_t until = deadline;
        uint64_t next = q->nextTimer.load();
        // A timer can end the wait early, though the timeout is later: one due in 40 ms turns an
        // infinite wait into 40. An overdue timer is raised to now, so that the difference below
        // is 0 and does not wrap.
        if ((mask & QS_TIMER) && next < until)
            until = std::max(next, now);
        uint32_t slice = until == UINT64_MAX
                             ? INFINITE
                             : static_cast<uint32_t>(std::min<uint64_t>(until - now, 0x7FFFFFFE));
        r = plat::WaitForObjects(objects, waitAll, slice);
        if (r == WAIT_TIMEOUT) {
            // Running out of a slice set by a timer is not the caller's time-out; only the real
            // deadline ends the wait this way.
            if (plat::Clock::PeekMs() >= deadline)
                break;
            continue;
        }
        if (!waitAll && r == WAIT_OBJECT_0 + count && !(mask & QS_SENDMESSAGE)) {
            // Messages sent to this thread are handled by the wait itself; it goes on unless what
            // the caller asked for came too.
            ProcessSentMessages(*q);
            // Uses the same measure as the wait itself: everything present with
            // MWMO_INPUTAVAILABLE, otherwise only what is new.
            uint32_t bits = q->inputAvailable.load() ? q->present.load() : q->changed.load();
            bool timerDue = (mask & QS_TIMER) && q->nextTimer.load() <= plat::Clock::PeekMs();
            if (!(bits & mask) && !timerDue) {
                // The sent messages have been dealt with, so their mark is removed before waiting
                // again.
                q->changed.fetch_and(~static_cast<uint32_t>(QS_SENDMESSAGE));
                continue;
            }
        }
        break;
    }
    q->wakeMask.store(QS_ALLINPUT);
    q->inputAvailable.store(false);
    return r;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD timeout, DWORD mask) {
    return MsgWaitForMultipleObjectsEx(count, handles, timeout, mask, waitAll ? MWMO_WAITALL : 0);
}

// ---- hooks --------------------------------------------------------------------------------------

HHOOK WINAPI SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD tid) {
    // A missing procedure and an id outside the known hooks report different errors.
    if (!proc || id < WH_MSGFILTER || id > WH_CALLWNDPROCRET) {
        SetLastError(proc ? ERROR_INVALID_HOOK_FILTER : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_msgHookLock);
    // Handles only count up, so that of a removed hook does not come to mean a newer one.
    HHOOK h = reinterpret_cast<HHOOK>(++g_nextHook);
    // Placed at the front, which makes the newest hook run first in CallHooks.
    g_hooks.insert(g_hooks.begin(), Hook{h, id, proc, tid});
    g_hookCount.fetch_add(1);
    return h;
}

// Removal does not wait for a hook that is running: callers copy the procedure before calling it,
// so it can still be entered shortly after this returns.
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::mutex> guard(g_msgHookLock);
    for (auto it = g_hooks.begin(); it != g_hooks.end(); ++it)
        if (it->handle == hook) {
            g_hooks.erase(it);
            g_hookCount.fetch_sub(1);
            return TRUE;
        }
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
}

// Finds the current hook by its handle, then takes the next older one with the same id that
// applies to this thread. With hooks of ids 3, 2 and 3 in the list, the first passes on to the
// third. At the end of the chain, or if the current hook has been removed, the result is 0.
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    HOOKPROC next = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_msgHookLock);
        uint32_t tid = plat::CurrentThreadId();
        int id = 0;
        bool found = false;
        for (auto& h : g_hooks) {
            if (!found) {
                if (h.handle == hook) {
                    found = true;
                    id = h.id;
                }
                continue;
            }
            if (h.id == id && (h.tid == 0 || h.tid == tid)) {
                next = h.proc;
                hook = h.handle;
                break;
            }
        }
    }
    return next ? next(code, wParam, lParam) : 0;
}

BOOL WINAPI CallMsgFilterA(LPMSG msg, int code) {
    // The system filter is asked first; if it returns nonzero the message is taken and
    // WH_MSGFILTER is not called.
    if (HasHooks(WH_SYSMSGFILTER) &&
        CallHooks(WH_SYSMSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)))
        return TRUE;
    if (HasHooks(WH_MSGFILTER) && CallHooks(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)))
        return TRUE;
    return FALSE;
}
