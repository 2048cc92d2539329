// Windows across the processes of one machine root: a shared table of top-level windows (class,
// title, process) that FindWindow reads, the shared counter that makes HWND values unique in the
// root, and per-process Unix datagram sockets in the root's system folder (owner-only) that carry
// posted messages to the process owning the window.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "UserInternal.h"
#include "plat/Display.h"
#include "plat/User.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "plat/Trace.h"

namespace plat::user {
namespace {

constexpr int kEntries = 512;
constexpr uint32_t kMagic = 0x4B574D31;  // "KWM1"

struct SharedEntry {
    uint64_t hwnd;
    uint32_t pid;
    uint32_t tid;
    uint32_t style;
    uint32_t exStyle;
    char className[96];
    char title[160];
};

struct SharedTable {
    SharedMutexStorage lock;
    uint32_t magic;
    uint32_t nextHandle;
    SharedEntry entries[kEntries];
};

struct Packet {
    uint32_t magic;
    uint32_t msg;
    uint64_t hwnd;
    uint64_t wParam;
    int64_t lParam;
};

std::mutex g_remoteLock;
std::shared_ptr<SharedSegment> g_segment;
std::string g_segmentRoot;
uint32_t g_localHandles = 0;

// The listener: one socket and thread per process and root.
int g_socket = -1;
std::string g_socketRoot;
std::string g_socketPath;
uint32_t g_socketPid = 0;

SharedTable* RemoteTable() {
    // Under g_remoteLock.
    if (!g_segment || g_segmentRoot != RootTag()) {
        g_segment.reset();
        uint32_t error = 0;
        auto segment = SharedSegment::Open("user", "windows", sizeof(SharedTable),
                                           SharedSegment::Mode::OpenOrCreate, nullptr, &error);
        if (!segment)
            return nullptr;
        auto* t = static_cast<SharedTable*>(segment->Data());
        if (segment->Created()) {
            std::memset(t, 0, sizeof *t);
            SharedMutex::Init(&t->lock);
            t->magic = kMagic;
            segment->MarkReady();
        }
        segment->KeepMappedForever();
        g_segment = segment;
        g_segmentRoot = RootTag();
    }
    return static_cast<SharedTable*>(g_segment->Data());
}

bool Alive(uint32_t pid) {
    return pid && ProcessRunning(pid);
}

void Copy(char* dst, size_t size, const std::string& s) {
    size_t n = std::min(s.size(), size - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
}

RemoteWindow FromEntry(const SharedEntry& e) {
    RemoteWindow r;
    r.hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(e.hwnd));
    r.pid = e.pid;
    r.tid = e.tid;
    r.style = e.style;
    r.exStyle = e.exStyle;
    r.className = e.className;
    r.title = e.title;
    return r;
}

std::string SocketPath(uint32_t pid) { return RootFile("wm-" + std::to_string(pid) + ".sock"); }

// Unix socket addresses are short: a long root goes through the folder's descriptor.
bool MakeAddress(const std::string& path, sockaddr_un* addr, socklen_t* len, int* dirFd) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    *dirFd = -1;
    std::string use = path;
    if (use.size() >= sizeof addr->sun_path) {
        size_t slash = path.rfind('/');
        *dirFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (*dirFd < 0)
            return false;
        use = "/proc/self/fd/" + std::to_string(*dirFd) + path.substr(slash);
        if (use.size() >= sizeof addr->sun_path)
            return false;
    }
    std::memcpy(addr->sun_path, use.c_str(), use.size() + 1);
    *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + use.size() + 1);
    return true;
}

// System messages whose parameters are pointers (or handles to memory) in the sender's address
// space. Another process cannot post them: here they would point at anything. The platform's own
// rule for posting them at all, applied where the datagram arrives.
bool CarriesPointer(UINT msg) {
    switch (msg) {
    case WM_CREATE: case WM_SETTEXT: case WM_GETTEXT: case WM_WININICHANGE:
    case WM_DEVMODECHANGE: case WM_GETMINMAXINFO: case WM_DRAWITEM: case WM_MEASUREITEM:
    case WM_DELETEITEM: case WM_COMPAREITEM: case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED: case WM_COPYDATA: case WM_NOTIFY: case WM_HELP:
    case WM_STYLECHANGING: case WM_STYLECHANGED: case WM_NCCREATE: case WM_NCCALCSIZE:
    case WM_GETDLGCODE: case WM_NEXTMENU: case WM_SIZING: case WM_MOVING:
    case WM_MDICREATE: case WM_MDIGETACTIVE: case WM_DROPFILES: case WM_PAINTCLIPBOARD:
    case WM_SIZECLIPBOARD: case WM_ASKCBFORMATNAME:
        return true;
    }
    // the standard controls' messages: edit, combo box, list box and scroll bar ranges
    return (msg >= 0x00B0 && msg <= 0x00FF) || (msg >= 0x0140 && msg <= 0x01AF);
}

void Listen(int fd) {
    for (;;) {
        Packet p{};
        ssize_t n = recv(fd, &p, sizeof p, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Shut down: the root changed. The descriptor is this thread's to close.
            close(fd);
            return;
        }
        ReceiveRemotePacket(&p, static_cast<size_t>(n));
    }
}

void RemoteForkChild() {
    // The parent's listener stays the parent's.
    if (g_socket >= 0)
        close(g_socket);
    g_socket = -1;
    g_socketRoot.clear();
    g_socketPid = 0;
}

void RemoveSocketFile() {
    if (g_socket >= 0 && g_socketPid == static_cast<uint32_t>(getpid()))
        unlink(g_socketPath.c_str());
}

struct AtFork {
    AtFork() {
        pthread_atfork(nullptr, nullptr, RemoteForkChild);
        std::atexit(RemoveSocketFile);
    }
} g_atFork;

}  // namespace

HWND AllocateHandle() {
    // Under the window manager's lock.
    for (;;) {
        uint32_t n;
        {
            std::lock_guard<std::mutex> guard(g_remoteLock);
            SharedTable* t = RemoteTable();
            if (t) {
                SharedMutexGuard shared(&t->lock);
                n = ++t->nextHandle;
                if (n >= 0x3FFF0000u)
                    t->nextHandle = n = 1;
            } else {
                n = ++g_localHandles;
            }
        }
        HWND h =
            reinterpret_cast<HWND>(static_cast<uintptr_t>(0x00020000u + 4u * (n & 0x0FFFFFFFu)));
        if (!HandleInUse(h))
            return h;
    }
}

void PublishWindow(Wnd* w) {
    std::string cls = w->cls->name, title = w->text;
    uint64_t h = reinterpret_cast<uintptr_t>(w->handle);
    uint32_t pid = ProcessId();
    // Listening first: another process may post to the window as soon as it finds it in the table.
    EnsureListener();
    {
        std::lock_guard<std::mutex> guard(g_remoteLock);
        SharedTable* t = RemoteTable();
        if (!t)
            return;
        SharedMutexGuard shared(&t->lock);
        SharedEntry* slot = nullptr;
        for (auto& e : t->entries)
            if (e.hwnd == h && e.pid == pid) {
                slot = &e;
                break;
            }
        if (!slot)
            for (auto& e : t->entries)
                if (!e.hwnd || !Alive(e.pid)) {
                    slot = &e;
                    break;
                }
        if (!slot)
            return;
        slot->hwnd = h;
        slot->pid = pid;
        slot->tid = w->tid;
        slot->style = w->style;
        slot->exStyle = w->exStyle;
        Copy(slot->className, sizeof slot->className, cls);
        Copy(slot->title, sizeof slot->title, title);
    }
    NoteDesktopShowing();
}

void NoteDesktopShowing() {
    bool showing = false;
    for (auto& c : Desktop()->children)
        if (!c->destroyed && c->Visible() && !(c->style & WS_MINIMIZE)) {
            showing = true;
            break;
        }
    display::SetDesktopShowing(showing);
}

void UnpublishWindow(HWND hwnd) {
    uint64_t h = reinterpret_cast<uintptr_t>(hwnd);
    std::lock_guard<std::mutex> guard(g_remoteLock);
    SharedTable* t = RemoteTable();
    if (!t)
        return;
    SharedMutexGuard shared(&t->lock);
    for (auto& e : t->entries)
        if (e.hwnd == h && e.pid == ProcessId())
            e = SharedEntry{};
}

bool FindRemote(HWND hwnd, RemoteWindow* out) {
    if (!hwnd)
        return false;
    uint64_t h = reinterpret_cast<uintptr_t>(hwnd);
    uint32_t me = ProcessId();
    std::lock_guard<std::mutex> guard(g_remoteLock);
    SharedTable* t = RemoteTable();
    if (!t)
        return false;
    SharedMutexGuard shared(&t->lock);
    for (auto& e : t->entries)
        if (e.hwnd == h && e.pid != me && Alive(e.pid)) {
            if (out)
                *out = FromEntry(e);
            return true;
        }
    return false;
}

std::vector<RemoteWindow> RemoteWindows() {
    std::vector<RemoteWindow> list;
    uint32_t me = ProcessId();
    std::lock_guard<std::mutex> guard(g_remoteLock);
    SharedTable* t = RemoteTable();
    if (!t)
        return list;
    SharedMutexGuard shared(&t->lock);
    for (auto& e : t->entries)
        if (e.hwnd && e.pid != me && Alive(e.pid))
            list.push_back(FromEntry(e));
    return list;
}

bool ReceiveRemotePacket(const void* data, size_t size) {
    Packet p{};
    if (size != sizeof p)
        return false;
    std::memcpy(&p, data, sizeof p);
    if (p.magic != kMagic || CarriesPointer(p.msg))
        return false;
    HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(p.hwnd));
    Guard lock(Lock());
    Wnd* w = Find(hwnd);
    // Other processes know only the top-level windows published for them.
    if (!w || w->isDesktop || !w->parent || !w->parent->isDesktop)
        return false;
    bool internal = p.msg == kInternalShowWindow || p.msg == kInternalSetForeground;
    // A built-in control's own messages carry pointers too (tool tips and drop-down lists are
    // top-level); application classes and dialogs give WM_USER and up their own meaning.
    if (!internal && p.msg >= WM_USER && p.msg < WM_APP && w->cls && w->cls->system &&
        w->cls->name != "#32770")
        return false;
    return PostLocal(w, hwnd, p.msg, static_cast<WPARAM>(p.wParam), static_cast<LPARAM>(p.lParam),
                     internal);
}

std::string RemotePacket(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Packet p{kMagic, msg, reinterpret_cast<uintptr_t>(hwnd), static_cast<uint64_t>(wParam),
             static_cast<int64_t>(lParam)};
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

bool PostRemote(const RemoteWindow& target, UINT msg, WPARAM wParam, LPARAM lParam) {
    sockaddr_un addr;
    socklen_t len;
    int dirFd;
    if (!MakeAddress(SocketPath(target.pid), &addr, &len, &dirFd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bool ok = false;
    if (fd >= 0) {
        Packet p{kMagic, msg, reinterpret_cast<uintptr_t>(target.hwnd),
                 static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)};
        ok = sendto(fd, &p, sizeof p, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), len) ==
             static_cast<ssize_t>(sizeof p);
        close(fd);
    }
    if (dirFd >= 0)
        close(dirFd);
    if (!ok) {
        plat::Trace("window manager: posting %u to window %p of process %u failed", msg,
                    static_cast<void*>(target.hwnd), target.pid);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return ok;
}

void EnsureListener() {
    std::lock_guard<std::mutex> guard(g_remoteLock);
    uint32_t pid = ProcessId();
    if (g_socket >= 0 && g_socketRoot == RootTag() && g_socketPid == pid)
        return;
    if (g_socket >= 0) {
        // Another root: the old listener ends when its socket is shut down.
        shutdown(g_socket, SHUT_RDWR);
        unlink(g_socketPath.c_str());
        g_socket = -1;
    }
    std::string path = SocketPath(pid);
    sockaddr_un addr;
    socklen_t len;
    int dirFd;
    if (!MakeAddress(path, &addr, &len, &dirFd))
        return;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (dirFd >= 0)
            close(dirFd);
        return;
    }
    unlink(path.c_str());
    mode_t old = umask(0077);
    int r = bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    umask(old);
    if (dirFd >= 0)
        close(dirFd);
    if (r != 0) {
        plat::Trace("window manager: cannot listen at %s: %s", path.c_str(), std::strerror(errno));
        close(fd);
        return;
    }
    chmod(path.c_str(), 0600);
    // Messages from other processes carry global atoms (file names at start-up): keeping the
    // root's atom table open here lets them outlive the process that added them.
    GlobalFindAtomA("kavlo.window-manager");
    g_socket = fd;
    g_socketRoot = RootTag();
    g_socketPath = path;
    g_socketPid = pid;
    std::thread(Listen, fd).detach();
}

}  // namespace plat::user
