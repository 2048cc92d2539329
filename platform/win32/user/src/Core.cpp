// The window manager's state: the lock, the handle table, the desktop window, per-thread queues and
// their end with their threads, and a fresh start in a forked child.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "UserInternal.h"
#include "plat/Display.h"
#include "plat/Trace.h"

namespace plat::user {
namespace {

constexpr uintptr_t kDesktopHandle = 0x00010010;

struct CoreState {
    std::recursive_mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Wnd>> windows;
    std::shared_ptr<Wnd> desktop;
    std::unordered_map<uint32_t, std::shared_ptr<Queue>> queues;
    InputState input;
    uint32_t pid = static_cast<uint32_t>(getpid());
};

CoreState* g_state = nullptr;
std::atomic<bool> g_ready{false};  // g_state is made: the common path skips call_once
std::atomic<bool> g_exiting{false};
std::once_flag g_setupOnce;

void MarkExiting() { g_exiting = true; }

void ForkPrepare() {
    if (g_state)
        g_state->lock.lock();
}
void ForkParent() {
    if (g_state)
        g_state->lock.unlock();
}
void CoreForkChild() {
    // The child owns none of its parent's windows or queues: start over (the old state is left
    // behind unreleased, its objects belong to the parent).
    if (!g_state)
        return;
    g_state->lock.unlock();
    g_state = new CoreState;
}

void ScreenChanged() {
    {
        Guard lock(Lock());
        if (Wnd* d = Desktop()) {
            d->window = d->client = RECT{0, 0, display::ScreenWidth(), display::ScreenHeight()};
        }
    }
    RepaintDesktop();
}

CoreState& TheCoreState() {
    if (!g_ready.load(std::memory_order_acquire)) {
        std::call_once(g_setupOnce, [] {
            g_state = new CoreState;
            std::atexit(MarkExiting);
            pthread_atfork(ForkPrepare, ForkParent, CoreForkChild);
            display::AddScreenChangeCallback(ScreenChanged);
        });
        g_ready.store(true, std::memory_order_release);
    }
    return *g_state;
}

// Ends a thread's part of the window manager with the thread: its windows go (without messages:
// nobody is left to answer them), waiting senders get 0, and the queue stops taking messages.
// It also keeps the thread's queue at hand, so that finding it takes neither the lock nor the table.
struct ThreadEnd {
    uint32_t tid = 0;
    std::shared_ptr<Queue> queue;
    const CoreState* state = nullptr;  // the state the kept queue belongs to (a forked child starts over)
    ~ThreadEnd() {
        if (!tid || g_exiting)
            return;
        std::vector<HWND> mine;
        std::shared_ptr<Queue> q;
        {
            Guard lock(Lock());
            q = QueueOf(tid);
            if (!q)
                return;
            for (auto& child : Desktop()->children)
                if (child->tid == tid)
                    mine.push_back(child->handle);
        }
        for (HWND h : mine)
            DestroyWindow(h);
        Guard lock(Lock());
        q->alive = false;
        for (auto& s : q->sent) {
            s->done = true;
            if (auto sender = s->sender.lock()) {
                sender->replies.fetch_add(1);
                Wake(*sender, 0);
            }
        }
        q->sent.clear();
        q->timers.clear();
        TheCoreState().queues.erase(tid);
        queue.reset();
    }
};
thread_local ThreadEnd t_threadEnd;

}  // namespace

std::recursive_mutex& Lock() {
    CoreState& s = TheCoreState();
    // The first use of the window manager installs its input sink, with no lock of ours held (the
    // display calls the sink under its own).
    static std::atomic<bool> sinkInstalled{false};
    if (!sinkInstalled.load(std::memory_order_acquire) && !sinkInstalled.exchange(true))
        InstallInputSink();
    return s.lock;
}

bool Exiting() { return g_exiting; }
uint32_t ProcessId() { return TheCoreState().pid; }

InputState& Input() { return TheCoreState().input; }

Wnd* Desktop() {
    CoreState& s = TheCoreState();
    if (!s.desktop) {
        auto d = std::make_shared<Wnd>();
        d->handle = reinterpret_cast<HWND>(kDesktopHandle);
        d->isDesktop = true;
        d->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_POPUP;
        d->window = d->client = RECT{0, 0, display::ScreenWidth(), display::ScreenHeight()};
        d->creating = false;
        d->cls = FindClass("#32769", nullptr);
        s.desktop = d;
        s.windows[kDesktopHandle] = d;
        PaintDesktopBackground(Region(d->window));
    }
    return s.desktop.get();
}

Wnd* Find(HWND hwnd) {
    CoreState& s = TheCoreState();
    if (!hwnd)
        return nullptr;
    if (!s.desktop && reinterpret_cast<uintptr_t>(hwnd) == kDesktopHandle)
        return Desktop();
    auto it = s.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == s.windows.end() || it->second->destroyed)
        return nullptr;
    return it->second.get();
}

std::shared_ptr<Wnd> FindShared(HWND hwnd) {
    CoreState& s = TheCoreState();
    if (!hwnd)
        return nullptr;
    if (Find(hwnd) == nullptr)
        return nullptr;
    return s.windows[reinterpret_cast<uintptr_t>(hwnd)];
}

void RegisterHandle(const std::shared_ptr<Wnd>& wnd) {
    TheCoreState().windows[reinterpret_cast<uintptr_t>(wnd->handle)] = wnd;
}

void UnregisterHandle(HWND hwnd) { TheCoreState().windows.erase(reinterpret_cast<uintptr_t>(hwnd)); }

bool HandleInUse(HWND hwnd) { return TheCoreState().windows.count(reinterpret_cast<uintptr_t>(hwnd)) != 0; }

int LiveWindowCount() {
    Guard lock(Lock());
    int n = 0;
    for (auto& [h, w] : TheCoreState().windows)
        if (!w->isDesktop && !w->destroyed)
            ++n;
    return n;
}

void ForEachWindow(const std::function<void(Wnd*)>& f) {
    std::function<void(Wnd*)> walk = [&](Wnd* w) {
        f(w);
        auto kids = w->children;  // f may not change the tree, but stay safe
        for (auto& c : kids)
            walk(c.get());
    };
    walk(Desktop());
}

std::shared_ptr<Queue> QueueOf(uint32_t tid) {
    auto& qs = TheCoreState().queues;
    auto it = qs.find(tid);
    return it == qs.end() ? nullptr : it->second;
}

Queue& CurrentQueueRef() {
    // Only the thread itself ends its queue (alive goes false at its end), so the kept one needs
    // no lock to be trusted.
    ThreadEnd& me = t_threadEnd;
    if (me.queue && me.state == &TheCoreState() && me.queue->alive)
        return *me.queue;
    return *CurrentQueue();
}

std::shared_ptr<Queue> CurrentQueue() {
    ThreadEnd& me = t_threadEnd;
    if (me.queue && me.state == &TheCoreState() && me.queue->alive)
        return me.queue;
    uint32_t tid = plat::CurrentThreadId();
    Guard lock(Lock());
    auto q = QueueOf(tid);
    if (q) {
        me.queue = q;
        me.state = &TheCoreState();
    } else {
        q = std::make_shared<Queue>(tid);
        TheCoreState().queues[tid] = q;
        me.tid = tid;
        me.queue = q;
        me.state = &TheCoreState();
        // GetKeyState answers from the keyboard as it is now until the thread takes input.
        std::copy(std::begin(Input().async), std::end(Input().async), q->keyState);
        for (BYTE& b : q->keyState)
            b &= 0x81;
    }
    return q;
}

bool Queue::IsSignalledFor(uint32_t) const {
    uint32_t mask = wakeMask.load();
    uint32_t bits = inputAvailable.load() ? present.load() : changed.load();
    if (bits & mask)
        return true;
    if ((mask & kReplyBit) && replies.load() != seenReplies.load())
        return true;
    if ((mask & QS_TIMER) && nextTimer.load() <= plat::Clock::PeekMs())
        return true;
    return false;
}

void Wake(Queue& q, uint32_t bits) {
    q.changed.fetch_or(bits);
    q.present.fetch_or(bits);
    plat::KernelSignal();
}

void RefreshPresent(Queue& q) {
    uint32_t bits = 0;
    if (!q.posted.empty())
        bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q.sent.empty())
        bits |= QS_SENDMESSAGE;
    for (auto& e : q.input) {
        if (e.kind == InputEvent::MouseMove)
            bits |= QS_MOUSEMOVE;
        else if (e.kind == InputEvent::MouseButton || e.kind == InputEvent::Wheel)
            bits |= QS_MOUSEBUTTON;
        else
            bits |= QS_KEY;
    }
    if (q.paintCount > 0)
        bits |= QS_PAINT;
    if (q.quit)
        bits |= QS_POSTMESSAGE;
    q.present.store(bits);
}

int WindowCount() { return LiveWindowCount(); }

}  // namespace plat::user
