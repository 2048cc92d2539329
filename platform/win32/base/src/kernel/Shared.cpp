#include "plat/Shared.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "plat/Root.h"
#include "winerror.h"

namespace plat {
namespace {

static_assert(sizeof(pthread_mutex_t) <= sizeof(SharedMutexStorage));

constexpr uint32_t kMagic = 0x4853564B;  // "KVSH"
constexpr uint32_t kCreating = 0, kReady = 2, kDead = 3;
constexpr int kSlots = 100;

struct Slot {
    int32_t pid;
    int32_t count;
};

struct Header {
    uint32_t magic;
    std::atomic<uint32_t> state;
    uint64_t dataSize;
    SharedMutexStorage slotLock;
    Slot slots[kSlots];
};
constexpr size_t kHeaderSize = 1024;
static_assert(sizeof(Header) <= kHeaderSize);

// Mappings kept after their segment went, by the object they show: opening the same object again
// takes one of them instead of mapping it anew, so that a process that opens and closes a named
// mutex over and over does not run out of mappings, and one that opens a block for each request
// finds its pages mapped already. A robust mutex's mapping stays for the process's life; spare ones
// (a block's) are few and go once their object went.
struct KeptMapping {
    dev_t device;
    ino_t inode;
    size_t length;
    void* base;
    bool spare;
};
constexpr size_t kSpareMappings = 2;
std::mutex& KeptLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<KeptMapping>& Kept() {
    static auto* kept = new std::vector<KeptMapping>;
    return *kept;
}
// tmpfs numbers its files from a counter, so a device and inode name one object for the system's
// life; an object that went (marked dead) is never taken again.
bool IsDead(void* base) { return static_cast<Header*>(base)->state.load() == kDead; }
// Under the lock: spare mappings of objects that went are given back.
void DropDeadSpares(std::vector<KeptMapping>& kept) {
    for (auto it = kept.begin(); it != kept.end();)
        if (it->spare && IsDead(it->base)) {
            munmap(it->base, it->length);
            it = kept.erase(it);
        } else {
            ++it;
        }
}
void* TakeKeptMapping(const struct stat& st, size_t length, bool* spare) {
    std::lock_guard guard(KeptLock());
    auto& kept = Kept();
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (it->device == st.st_dev && it->inode == st.st_ino && it->length == length) {
            void* base = it->base;
            *spare = it->spare;
            kept.erase(it);
            if (IsDead(base)) {
                if (*spare)
                    munmap(base, length);
                return nullptr;
            }
            return base;
        }
    return nullptr;
}
void KeepMapping(dev_t device, ino_t inode, size_t length, void* base, bool spare) {
    std::lock_guard guard(KeptLock());
    auto& kept = Kept();
    kept.push_back({device, inode, length, base, spare});
    DropDeadSpares(kept);
    // The oldest spares beyond the few allowed are given back.
    size_t spares = 0;
    for (const KeptMapping& k : kept)
        spares += k.spare;
    for (auto it = kept.begin(); spares > kSpareMappings && it != kept.end();)
        if (it->spare) {
            munmap(it->base, it->length);
            it = kept.erase(it);
            --spares;
        } else {
            ++it;
        }
}

std::string Encode(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    if (out.size() > 180) {  // keep within NAME_MAX: a long name is reduced to a hash
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : name) {
            h ^= c;
            h *= 1099511628211ull;
        }
        char buf[32];
        snprintf(buf, sizeof buf, "#%016llx", static_cast<unsigned long long>(h));
        out = out.substr(0, 160) + buf;
    }
    return out;
}

std::string Prefix() { return "kavlo." + RootTag() + "."; }

bool Alive(int pid) { return ProcessRunning(pid); }

// Under the slot lock: drops slots of processes that are gone; answers whether any holder lives.
bool PurgeDead(Header* h) {
    bool any = false;
    for (Slot& s : h->slots) {
        if (s.pid && (s.count <= 0 || !Alive(s.pid))) {
            s.pid = 0;
            s.count = 0;
        }
        if (s.pid)
            any = true;
    }
    return any;
}

bool AddHolder(Header* h) {
    int self = getpid();
    Slot* freeSlot = nullptr;
    for (Slot& s : h->slots) {
        if (s.pid == self) {
            ++s.count;
            return true;
        }
        if (!s.pid && !freeSlot)
            freeSlot = &s;
    }
    if (!freeSlot)
        return false;
    freeSlot->pid = self;
    freeSlot->count = 1;
    return true;
}

// Drops one hold of this process; answers whether no live holder remains.
bool DropHolder(Header* h) {
    int self = getpid();
    for (Slot& s : h->slots) {
        if (s.pid == self) {
            if (--s.count <= 0) {
                s.pid = 0;
                s.count = 0;
            }
            break;
        }
    }
    return !PurgeDead(h);
}

}  // namespace

std::shared_ptr<SharedSegment> SharedSegment::Open(const std::string& kind, const std::string& name,
                                                   size_t size, Mode mode, bool* existed,
                                                   uint32_t* error) {
    const std::string osName = "/" + Prefix() + kind + "." + Encode(name);
    auto fail = [&](uint32_t code) -> std::shared_ptr<SharedSegment> {
        if (error)
            *error = code;
        return nullptr;
    };
    if (existed)
        *existed = false;
    {
        std::lock_guard guard(KeptLock());
        DropDeadSpares(Kept());
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (mode != Mode::OpenExisting) {
            int fd = shm_open(osName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                size_t total = kHeaderSize + size;
                if (ftruncate(fd, static_cast<off_t>(total)) != 0) {
                    close(fd);
                    shm_unlink(osName.c_str());
                    return fail(ERROR_NOT_ENOUGH_MEMORY);
                }
                void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                struct stat made {};
                fstat(fd, &made);
                close(fd);
                if (base == MAP_FAILED) {
                    shm_unlink(osName.c_str());
                    return fail(ERROR_NOT_ENOUGH_MEMORY);
                }
                auto* h = new (base) Header;
                h->magic = kMagic;
                h->dataSize = size;
                SharedMutex::Init(&h->slotLock);
                AddHolder(h);
                std::shared_ptr<SharedSegment> seg(new SharedSegment);
                seg->base_ = base;
                seg->data_ = static_cast<char*>(base) + kHeaderSize;
                seg->size_ = size;
                seg->mapped_ = total;
                seg->created_ = true;
                seg->osName_ = osName;
                seg->device_ = made.st_dev;
                seg->inode_ = made.st_ino;
                return seg;
            }
            if (errno != EEXIST)
                return fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        }
        int fd = shm_open(osName.c_str(), O_RDWR, 0600);
        if (fd < 0) {
            if (errno == ENOENT) {
                if (mode == Mode::OpenExisting)
                    return fail(ERROR_FILE_NOT_FOUND);
                continue;  // vanished between the two calls: create again
            }
            return fail(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
        }
        struct stat st {};
        fstat(fd, &st);
        if (static_cast<size_t>(st.st_size) < kHeaderSize) {
            close(fd);  // a creator is still sizing it
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        size_t total = static_cast<size_t>(st.st_size);
        // A mapping of this very object that an earlier segment kept is as good as a new one.
        bool spare = false;
        void* base = TakeKeptMapping(st, total, &spare);
        const bool reused = base != nullptr;
        if (!reused)
            base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (base == MAP_FAILED)
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        // Given up below: a kept mapping goes back to the kept ones, a new one is unmapped.
        auto release = [&] {
            if (reused)
                KeepMapping(st.st_dev, st.st_ino, total, base, spare);
            else
                munmap(base, total);
        };
        auto* h = static_cast<Header*>(base);
        for (int wait = 0; wait < 5000 && h->state.load() == kCreating; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (h->magic != kMagic || h->state.load() != kReady) {
            bool dead = h->state.load() == kDead;
            release();
            if (dead) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            return fail(ERROR_INVALID_HANDLE);
        }
        bool stale = false;
        {
            SharedMutexGuard guard(&h->slotLock);
            if (h->state.load() == kDead) {
                stale = true;
            } else if (!PurgeDead(h)) {
                // every holder is gone: the object no longer exists
                h->state.store(kDead);
                shm_unlink(osName.c_str());
                stale = true;
            } else if (mode == Mode::CreateNew) {
                release();
                if (existed)
                    *existed = true;
                return fail(ERROR_ALREADY_EXISTS);
            } else if (!AddHolder(h)) {
                release();
                return fail(ERROR_TOO_MANY_OPEN_FILES);
            }
        }
        if (stale) {
            release();
            continue;
        }
        if (existed)
            *existed = true;
        std::shared_ptr<SharedSegment> seg(new SharedSegment);
        seg->base_ = base;
        seg->data_ = static_cast<char*>(base) + kHeaderSize;
        seg->size_ = h->dataSize;
        seg->mapped_ = total;
        seg->osName_ = osName;
        seg->device_ = st.st_dev;
        seg->inode_ = st.st_ino;
        return seg;
    }
    return fail(ERROR_INVALID_HANDLE);
}

void SharedSegment::MarkReady() {
    static_cast<Header*>(base_)->state.store(kReady);
}

SharedSegment::~SharedSegment() {
    if (!base_)
        return;
    auto* h = static_cast<Header*>(base_);
    if (h->state.load() == kCreating)
        h->state.store(kReady);  // a creator that never finished still leaves a usable object
    {
        SharedMutexGuard guard(&h->slotLock);
        if (DropHolder(h) && h->state.load() == kReady) {
            h->state.store(kDead);
            shm_unlink(osName_.c_str());
        }
    }
    if (keepMapped_ || reuseMapped_) {
        if (h->state.load() != kDead)
            KeepMapping(device_, inode_, mapped_, base_, !keepMapped_);
        else if (!keepMapped_)
            munmap(base_, mapped_);
    } else {
        munmap(base_, mapped_);
    }
}

bool ProcessRunning(long pid) {
    if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
        return false;
    // The state follows the name in parentheses, which may itself hold blanks and parentheses.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    std::string stat;
    if (FILE* f = std::fopen(path, "r")) {
        char buffer[512];
        stat.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || (stat[close + 2] != 'Z' && stat[close + 2] != 'X');
}

void RemoveRootSharedObjects() { RemoveRootSharedObjects(RootTag()); }

void RemoveRootSharedObjects(const std::string& rootTag) {
    if (rootTag.empty())
        return;
    const std::string prefix = "kavlo." + rootTag + ".";
    DIR* dir = opendir("/dev/shm");
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
            shm_unlink((std::string("/") + e->d_name).c_str());
    }
    closedir(dir);
}

// ---- the shared mutex ---------------------------------------------------------------------------

void SharedMutex::Init(SharedMutexStorage* storage) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(storage->bytes), &attr);
    pthread_mutexattr_destroy(&attr);
}

static SharedMutex::Result Interpret(pthread_mutex_t* m, int rc) {
    if (rc == 0)
        return SharedMutex::Result::Taken;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(m);
        return SharedMutex::Result::TakenAbandoned;
    }
    return SharedMutex::Result::Busy;
}

SharedMutex::Result SharedMutex::TryLock(SharedMutexStorage* storage) {
    auto* m = reinterpret_cast<pthread_mutex_t*>(storage->bytes);
    return Interpret(m, pthread_mutex_trylock(m));
}

SharedMutex::Result SharedMutex::Lock(SharedMutexStorage* storage) {
    auto* m = reinterpret_cast<pthread_mutex_t*>(storage->bytes);
    return Interpret(m, pthread_mutex_lock(m));
}

bool SharedMutex::Unlock(SharedMutexStorage* storage) {
    return pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage->bytes)) == 0;
}

// ---- file locks and whole files ---------------------------------------------------------------------

FileLock::FileLock(const std::string& linuxPath) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(linuxPath).parent_path(), ec);
    fd_ = open(linuxPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
                break;
            }
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}

namespace {

bool WriteAll(int fd, const std::string& contents) {
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t n = write(fd, contents.data() + done, contents.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SyncFolder(const std::string& folder) {
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
    close(fd);
    return ok;
}

bool ProcessGone(long pid) { return pid > 0 && !ProcessRunning(pid); }

// Removes "<name>.tmp.<pid>.<tid>" files beside the target whose process no longer runs. Once per
// target while a root is in use: a save killed in another process is cleaned up at our next start
// (or change of root), and frequent saves do not list the folder each time.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
    static std::mutex* lock = new std::mutex;
    static auto* cleaned = [] {
        auto* set = new std::unordered_set<std::string>;
        OnRootChange([set] {
            std::lock_guard<std::mutex> guard(*lock);
            set->clear();
        });
        return set;
    }();
    {
        std::lock_guard<std::mutex> guard(*lock);
        if (!cleaned->insert(folder + '/' + name).second)
            return;
    }
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const std::string prefix = name + ".tmp.";
    while (dirent* e = readdir(dir)) {
        std::string_view entry = e->d_name;
        if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view rest = entry.substr(prefix.size());
        size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string_view::npos || dot > 9)
            continue;
        long pid = 0;
        bool digits = true;
        for (char c : rest.substr(0, dot)) {
            digits = digits && c >= '0' && c <= '9';
            pid = pid * 10 + (c - '0');
        }
        if (digits && rest.find_first_not_of("0123456789", dot + 1) == std::string_view::npos &&
            ProcessGone(pid))
            unlinkat(dirfd(dir), e->d_name, 0);
    }
    closedir(dir);
}

std::mutex& InjectedLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::unordered_map<std::string, int>& Injected() {
    static auto* m = new std::unordered_map<std::string, int>;
    return *m;
}
std::atomic<bool> anyInjected{false};

}  // namespace

bool WriteFileAtomically(const std::string& linuxPath, const std::string& contents) {
    std::error_code ec;
    const std::filesystem::path target(linuxPath);
    const std::string folder = target.parent_path().string();
    std::filesystem::create_directories(target.parent_path(), ec);
    RemoveStaleTemporaries(folder, target.filename().string());
    std::string temp = linuxPath + ".tmp." + std::to_string(getpid()) + "." +
                       std::to_string(static_cast<long>(gettid()));
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes must be on the disk before the new name points at them, or a crash right after the
    // rename can leave an empty or partial file where the old one was.
    bool ok = WriteAll(fd, contents) && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (!ok || rename(temp.c_str(), linuxPath.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(folder);  // the rename itself; the file is already whole under either name
    return true;
}

void InjectReadFailure(const std::string& linuxPath, int error) {
    std::lock_guard<std::mutex> guard(InjectedLock());
    if (error)
        Injected()[linuxPath] = error;
    else
        Injected().erase(linuxPath);
    anyInjected = !Injected().empty();
}

ReadOutcome ReadFileWhole(const std::string& linuxPath, std::string* contents, int* error) {
    contents->clear();
    auto fail = [&](int err) {
        contents->clear();
        if (error)
            *error = err;
        return err == ENOENT || err == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
    };
    if (anyInjected) {
        std::lock_guard<std::mutex> guard(InjectedLock());
        auto it = Injected().find(linuxPath);
        if (it != Injected().end() && access(linuxPath.c_str(), F_OK) == 0)
            return fail(it->second);
    }
    int fd = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            return fail(err);
        }
        if (n == 0)
            break;
        contents->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ReadOutcome::Read;
}

bool ReadWholeFile(const std::string& linuxPath, std::string* contents) {
    return ReadFileWhole(linuxPath, contents) == ReadOutcome::Read;
}

}  // namespace plat
