// The share table of a root: every open file handle and claimed port of every process of the root,
// in one shared segment under a robust process-shared mutex. Entries of processes that died are
// dropped whenever they are met.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "file/FileInternal.h"
#include "plat/Root.h"
#include "plat/Shared.h"

namespace plat {
namespace {

constexpr uint32_t kCapacity = 4096;
constexpr uint32_t kFile = 1, kPort = 2;
// Stands in the dev field of port entries, whose ino field holds the hash from PortKey.
constexpr uint64_t kPortDev = ~0ull;

// A pid of 0 marks a free slot, so zeroing an entry is what frees it.
struct Entry {
    int32_t pid;
    uint32_t kind;
    uint32_t access;
    uint32_t share;
    uint64_t dev;
    uint64_t ino;
    uint64_t token;
};

// Lies in memory mapped by several processes, so it holds plain data and no pointers.
struct Table {
    SharedMutexStorage lock;
    uint64_t nextToken;
    Entry entries[kCapacity];
};

struct Holder {
    std::mutex lock;
    std::shared_ptr<SharedSegment> segment;
    std::string root;
    int pid = 0;
    uint64_t generation = 0;  // tokens of an earlier table never match entries of a later one
    Table* table = nullptr;
    Table* local = nullptr;  // when shared memory is not available
};

// Allocated once and never deleted, so handles released during static destruction can still reach
// it.
Holder& TheHolder() {
    static Holder* h = new Holder;
    return *h;
}

Table* GetTable() {
    Holder& h = TheHolder();
    std::lock_guard<std::mutex> guard(h.lock);
    const std::string& root = MachineRoot();
    // The pid is compared too: after a fork the child holds the parent's copy of this state and
    // must open the table under its own pid.
    if (h.table && h.root == root && h.pid == getpid())
        return h.table;
    h.segment.reset();
    h.table = nullptr;
    uint32_t error = 0;
    bool existed = false;
    h.segment = SharedSegment::Open("files", "shares", sizeof(Table), SharedSegment::Mode::OpenOrCreate,
                                    &existed, &error);
    if (h.segment) {
        h.segment->KeepMappedForever();  // its robust mutex may sit in a thread's held list
        auto* t = static_cast<Table*>(h.segment->Data());
        // Only the creator fills in the table, and MarkReady comes last so that the mutex and the
        // counter are set before the segment is announced as usable.
        if (h.segment->Created()) {
            std::memset(static_cast<void*>(t), 0, sizeof(Table));
            SharedMutex::Init(&t->lock);
            t->nextToken = 1;
            h.segment->MarkReady();
        }
        h.table = t;
    } else {
        // Without shared memory, sharing is still enforced between the handles of this process,
        // though not against other processes.
        if (!h.local) {
            h.local = static_cast<Table*>(::operator new(sizeof(Table)));
            std::memset(static_cast<void*>(h.local), 0, sizeof(Table));
            SharedMutex::Init(&h.local->lock);
            h.local->nextToken = 1;
        }
        h.table = h.local;
    }
    h.root = root;
    h.pid = getpid();
    ++h.generation;
    return h.table;
}

// Per-thread nesting state: ShareRelease and ClaimPort take a ShareLock themselves, so they may
// run while the thread already holds one.
thread_local Table* t_locked = nullptr;
thread_local int t_depth = 0;

bool Alive(int32_t pid) { return ProcessRunning(pid); }

// An entry that belongs to a live process; clears it otherwise.
bool Live(Entry& e) {
    if (!e.pid)
        return false;
    if (e.pid == getpid() || Alive(e.pid))
        return true;
    std::memset(&e, 0, sizeof e);
    return false;
}

// Sharing is checked both ways: the first three tests hold the new access against what the
// existing entry shares, the last three the existing access against what the new open shares. An
// entry opened with FILE_SHARE_READ alone refuses a new writer at the second test.
bool Conflicts(const Entry& e, uint32_t access, uint32_t share) {
    if ((access & kAccessRead) && !(e.share & FILE_SHARE_READ))
        return true;
    if ((access & kAccessWrite) && !(e.share & FILE_SHARE_WRITE))
        return true;
    if ((access & kAccessDelete) && !(e.share & FILE_SHARE_DELETE))
        return true;
    if ((e.access & kAccessRead) && !(share & FILE_SHARE_READ))
        return true;
    if ((e.access & kAccessWrite) && !(share & FILE_SHARE_WRITE))
        return true;
    if ((e.access & kAccessDelete) && !(share & FILE_SHARE_DELETE))
        return true;
    return false;
}

// Needs the table lock. Takes the first free slot, and probes for dead owners only when there is
// none; 0 means that all 4096 slots belong to live processes.
uint64_t Insert(Table* t, uint32_t kind, uint64_t dev, uint64_t ino, uint32_t access, uint32_t share) {
    Entry* slot = nullptr;
    for (Entry& e : t->entries) {
        if (!e.pid) {
            slot = &e;
            break;
        }
    }
    if (!slot) {
        for (Entry& e : t->entries) {
            if (!Live(e)) {
                slot = &e;
                break;
            }
        }
    }
    if (!slot)
        return 0;
    slot->pid = getpid();
    slot->kind = kind;
    slot->access = access;
    slot->share = share;
    slot->dev = dev;
    slot->ino = ino;
    // The generation sits above bit 40 and the counter below it: generation 1 with counter 1 gives
    // 2^40 + 1. The generation is at least 1 here, so early tokens cannot be the 0 that means "not
    // recorded".
    slot->token = (TheHolder().generation << 40) | (t->nextToken++ & ((1ull << 40) - 1));
    return slot->token;
}

// Letters are folded to upper case first, so "com1" and "COM1" give one key. The table keeps this
// hash, not the name.
uint64_t PortKey(const std::string& port) {
    uint64_t h = 1469598103934665603ull;
    for (char c : port) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

ShareLock::ShareLock() {
    if (t_depth++ == 0) {
        t_locked = GetTable();
        SharedMutex::Lock(&t_locked->lock);
    }
    held_ = true;
}

ShareLock::~ShareLock() {
    // Only the outermost lock of the thread unlocks; t_locked is cleared after that because the
    // unlock still needs it.
    if (--t_depth == 0) {
        SharedMutex::Unlock(&t_locked->lock);
        t_locked = nullptr;
    }
}

// Only tests, and only while this thread holds a ShareLock. Keep that same lock until ShareRecord
// has run, or another process could record a conflicting open in between.
bool ShareConflict(uint64_t dev, uint64_t ino, uint32_t access, uint32_t share) {
    Table* t = t_locked;
    if (!t || (access & (kAccessRead | kAccessWrite | kAccessDelete)) == 0)
        return false;  // an open for attributes only takes part in no sharing
    for (Entry& e : t->entries) {
        if (e.pid && e.kind == kFile && e.dev == dev && e.ino == ino && Live(e) && Conflicts(e, access, share))
            return true;
    }
    return false;
}

// The 0 returned for an attributes-only open, a missing lock or a full table can go to
// ShareRelease, which ignores it.
uint64_t ShareRecord(uint64_t dev, uint64_t ino, uint32_t access, uint32_t share) {
    if (!t_locked || (access & (kAccessRead | kAccessWrite | kAccessDelete)) == 0)
        return 0;
    return Insert(t_locked, kFile, dev, ino, access, share);
}

void ShareRelease(uint64_t token) {
    if (!token)
        return;
    ShareLock lock;
    int self = getpid();
    for (Entry& e : t_locked->entries) {
        // The pid must match as well, so a forked child that releases an inherited token leaves
        // the parent's entry in place.
        if (e.pid == self && e.token == token) {
            std::memset(&e, 0, sizeof e);
            return;
        }
    }
}

// A second claim from the same process fails too. When the port is taken *token is left untouched;
// when the table is full it becomes 0.
bool ClaimPort(const std::string& port, uint64_t* token) {
    ShareLock lock;
    uint64_t key = PortKey(port);
    for (Entry& e : t_locked->entries)
        if (e.pid && e.kind == kPort && e.dev == kPortDev && e.ino == key && Live(e))
            return false;
    *token = Insert(t_locked, kPort, kPortDev, key, kAccessRead | kAccessWrite, 0);
    return *token != 0;
}

}  // namespace plat
