/*
 * Keeps the registry as in-memory trees, one per hive, two of them backed by files under the root
 * that several processes may share. An HKEY leads to a KeyHandle holding a hive and a path of
 * names; ResolveKey brings the hive up to date and walks that path to a Key. Changes go through
 * Write, which locks the file, reloads if needed, applies the change, writes the file and raises a
 * shared generation that tells other processes to reload. A separate version per hive tells
 * handles in this process when cached Key pointers are stale. Callers hold the store's lock
 * throughout.
 */
#include "reg/Store.h"

#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "plat/Registry.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "plat/Trace.h"
#include "w32kernel.h"

namespace plat::reg {

// The segment every process of the root maps: one generation number per persisted hive, bumped
// after each write of its file, and the session that volatile keys belong to.
struct SharedState {
    uint32_t magic;
    uint32_t reserved;
    uint64_t session;
    // Indexed by hive number. HKEY_USERS has no file, and Refresh returns before asking for its
    // generation.
    std::atomic<uint64_t> generation[2];
};

namespace {

constexpr uint32_t kSharedMagic = 0x47455256;  // "VREG"
// Slot n becomes this base plus 4n: slot 3 is 0x5200000C.
constexpr uintptr_t kHandleBase = 0x52000000;   // away from kernel handles and predefined keys
// Stored as a loaded generation, it matches no real count and so forces a load.
constexpr uint64_t kNever = ~0ull;

// Handles of the predefined keys this registry serves, by their low word.
int PredefinedSlot(HKEY hKey) {
    // The numbers are places in predefined_, so they must keep the order in which the constructor
    // fills it.
    if (hKey == HKEY_CLASSES_ROOT)
        return 0;
    if (hKey == HKEY_CURRENT_USER)
        return 1;
    if (hKey == HKEY_LOCAL_MACHINE)
        return 2;
    if (hKey == HKEY_USERS)
        return 3;
    return -1;
}

uint64_t RandomSession() {
    std::random_device device;
    uint64_t s = (static_cast<uint64_t>(device()) << 32) ^ device() ^
                 static_cast<uint64_t>(getpid());
    // 0 is kept free because it marks a key that is not volatile.
    return s ? s : 1;
}

// Unix time 0 becomes 116444736000000000 units, which is then split into two 32-bit halves.
FILETIME ToFileTime(const timespec& ts) {
    // 100 ns units since 1601
    uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                 static_cast<uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

}  // namespace

Store& Store::Instance() {
    static Store* store = new Store;  // lives past static destructors of the modules that use it
    return *store;
}

Store::Store() {
    hives_[kUserHive].title = "HKEY_CURRENT_USER";
    hives_[kUserHive].file = "registry/HKCU.reg";
    hives_[kMachineHive].title = "HKEY_LOCAL_MACHINE";
    hives_[kMachineHive].file = "registry/HKLM.reg";
    hives_[kUsersHive].title = "HKEY_USERS";
    // This hive has no file, so Load never builds its tree; it is made once here and stays empty.
    hives_[kUsersHive].root = std::make_unique<Key>(std::string());

    static const char* const classes[] = {"Software", "Classes"};
    // HKEY_CLASSES_ROOT is no hive of its own but a path in the machine hive, so both ways to it
    // reach the same keys.
    predefined_[0] = KeyHandle{kMachineHive, {classes[0], classes[1]}, 0, true};
    predefined_[1] = KeyHandle{kUserHive, {}, 0, true};
    predefined_[2] = KeyHandle{kMachineHive, {}, 0, true};
    predefined_[3] = KeyHandle{kUsersHive, {}, 0, true};

    // The callback takes the lock itself, so the root must not be changed by a thread that already
    // holds it.
    OnRootChange([this] {
        std::lock_guard<std::mutex> guard(lock_);
        ResetForRoot();
    });
    // A child forked while another thread was inside the registry must not inherit a held lock.
    pthread_atfork([] { Instance().lock_.lock(); }, [] { Instance().lock_.unlock(); },
                   [] { Instance().lock_.unlock(); });
}

// Forgets what was loaded from the old root. Open handles survive, since they hold names: they
// resolve against the new root's hives, or answer ERROR_KEY_DELETED if the path is not there.
void Store::ResetForRoot() {
    for (int i = 0; i < kHiveCount; ++i) {
        Hive& h = hives_[i];
        if (!h.file)
            continue;
        h.root.reset();
        h.loadedGeneration = kNever;
        // The trees are gone, so pointers cached in handles must no longer match.
        ++h.version;
        h.path.clear();
        h.lockPath.clear();
    }
    segment_.reset();
    shared_ = nullptr;
    sharedTried_ = false;
    session_ = 0;
}

void Store::EnsureShared() {
    if (sharedTried_)
        return;
    // Set before the attempt, so a failure is not tried again until the root changes.
    sharedTried_ = true;
    bool existed = false;
    uint32_t error = 0;
    segment_ = SharedSegment::Open("registry", "hives", sizeof(SharedState),
                                   SharedSegment::Mode::OpenOrCreate, &existed, &error);
    if (!segment_ || segment_->Size() < sizeof(SharedState)) {
        Trace("registry: no shared segment (error %u); other processes' writes go unseen", error);
        segment_.reset();
        // Without the segment the process uses a session of its own and local generation counters.
        session_ = RandomSession();
        return;
    }
    shared_ = static_cast<SharedState*>(segment_->Data());
    // Only the creator fills in the fields, and it does so before MarkReady, so that others do not
    // take up a session that is not set yet.
    if (segment_->Created()) {
        shared_->magic = kSharedMagic;
        shared_->session = RandomSession();
        shared_->generation[0].store(0);
        shared_->generation[1].store(0);
        segment_->MarkReady();
    }
    session_ = shared_->session;
}

uint64_t Store::Session() {
    EnsureShared();
    return session_;
}

uint64_t Store::Generation(int hive) {
    EnsureShared();
    // The acquire load pairs with the increment made after a file is written: a process that sees
    // the new number also finds the new file.
    if (shared_)
        return shared_->generation[hive].load(std::memory_order_acquire);
    return localGeneration_[hive].load(std::memory_order_acquire);
}

// Returns the new number. Write has called Refresh by then, which has already settled whether
// shared_ is in use.
uint64_t Store::BumpGeneration(int hive) {
    if (shared_)
        return shared_->generation[hive].fetch_add(1, std::memory_order_acq_rel) + 1;
    return localGeneration_[hive].fetch_add(1) + 1;
}

FILETIME Store::Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ToFileTime(ts);
}

void Store::Refresh(int hive) {
    Hive& h = hives_[hive];
    if (!h.file)
        return;
    // If this reads 5 and another process writes and moves to 6 during the load, 5 is recorded and
    // the next access loads again.
    uint64_t g = Generation(hive);
    if (g == h.loadedGeneration && h.root && !h.unreadable)
        return;
    Load(hive);  // the generation read before the file: a write in between reloads again later
    // an unreadable file is tried again at the next access
    h.loadedGeneration = h.unreadable ? kNever : g;
}

void Store::EnsurePaths(int hive) {
    Hive& h = hives_[hive];
    if (h.path.empty()) {
        h.path = RootFile(h.file);
        // The 4 is the length of ".reg", so the file names given in the constructor must keep a
        // suffix of that length.
        h.lockPath = h.path.substr(0, h.path.size() - 4) + ".lock";  // beside it: HKCU.lock
    }
}

void Store::Load(int hive) {
    Hive& h = hives_[hive];
    EnsurePaths(hive);
    std::string text;
    struct stat st {};
    // Stands in as the time of the keys when there is no file to take one from.
    FILETIME when = Now();
    int error = 0;
    ReadOutcome outcome = ReadFileWhole(h.path, &text, &error);
    if (outcome == ReadOutcome::Failed) {
        // Never an empty hive: that would be written over the file at the next change.
        if (!h.unreadable)
            Trace("registry: cannot read %s (%s); its keys cannot be opened or changed",
                  h.path.c_str(), std::strerror(error));
        h.unreadable = true;
        // An empty tree keeps root non-null, while the unreadable flag makes ResolveKey and Write
        // refuse to use it.
        h.root = std::make_unique<Key>(std::string());
        ++h.version;
        EnsureFixedKeys(hive);
        return;
    }
    h.unreadable = false;
    if (outcome == ReadOutcome::Read && stat(h.path.c_str(), &st) == 0)
        when = ToFileTime(st.st_mtim);
    bool damaged = false;
    h.root = ParseHive(text, h.path, Session(), when, &damaged);
    // The next write replaces the file with what could be parsed, so the original text is put
    // aside first.
    if (damaged && !WriteFileAtomically(h.path + ".damaged", text))
        Trace("registry: cannot keep a copy of the damaged %s", h.path.c_str());
    ++h.version;
    EnsureFixedKeys(hive);
}

// HKEY_CLASSES_ROOT is a key of the machine hive and must exist for it to open.
void Store::EnsureFixedKeys(int hive) {
    // Only the machine hive has such keys. They are added in memory and reach the file with the
    // next change that is written.
    if (hive != kMachineHive || !hives_[hive].root)
        return;
    Key* key = hives_[hive].root.get();
    for (const std::string& name : predefined_[0].path) {
        Key* child = key->FindChild(name);
        if (!child) {
            child = key->AddChild(name);
            child->lastWrite = key->lastWrite;
        }
        key = child;
    }
}

KeyHandle* Store::Lookup(HKEY hKey) {
    int pre = PredefinedSlot(hKey);
    if (pre >= 0)
        return &predefined_[pre];
    uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
    // Handles lie 4 apart: 0x52000008 is slot 2, while 0x52000006 is no handle.
    if (v < kHandleBase || (v - kHandleBase) % 4)
        return nullptr;
    size_t slot = (v - kHandleBase) / 4;
    // A closed slot holds null, so its old handle is refused until the slot is given out again.
    return slot < slots_.size() ? slots_[slot].get() : nullptr;
}

REGSAM Store::Access(const KeyHandle& handle) {
    // Worked out at each call, as the access stored for predefined handles is 0; it follows the
    // machine hive's read-only setting.
    if (handle.predefined)
        return Writable(handle.hive) ? KEY_ALL_ACCESS : KEY_READ;
    return handle.access;
}

LONG Store::ResolveKey(KeyHandle& handle, Key** key) {
    // This comes first because a reload raises the version that the cached pointer is checked
    // against.
    Refresh(handle.hive);
    Hive& h = hives_[handle.hive];
    if (h.unreadable)
        return ERROR_CANTREAD;
    if (handle.cached && handle.cachedVersion == h.version) {
        *key = handle.cached;
        return ERROR_SUCCESS;
    }
    // The classes key can be deleted through HKEY_LOCAL_MACHINE, so it is put back before the
    // walk.
    if (handle.predefined)
        EnsureFixedKeys(handle.hive);
    Key* k = h.root.get();
    // The walk goes by name, so a key deleted and created again at the same path is found by an
    // old handle.
    for (const std::string& name : handle.path) {
        k = k->FindChild(name);
        if (!k) {
            handle.cached = nullptr;
            return ERROR_KEY_DELETED;
        }
    }
    handle.cached = k;
    handle.cachedVersion = h.version;
    *key = k;
    return ERROR_SUCCESS;
}

HKEY Store::AddHandle(int hive, std::vector<std::string> path, REGSAM access) {
    size_t slot;
    // A slot is reused only once more than 64 are free, and the oldest goes first; until then the
    // table grows.
    if (!freeSlots_.empty() && freeSlots_.size() > 64) {
        // reuse the longest-closed slot, so that a stale handle rarely names a new key at once
        slot = freeSlots_.front();
        freeSlots_.pop_front();
    } else {
        slot = slots_.size();
        slots_.emplace_back();
    }
    auto h = std::make_unique<KeyHandle>();
    h->hive = hive;
    h->path = std::move(path);
    h->access = access;
    slots_[slot] = std::move(h);
    return reinterpret_cast<HKEY>(kHandleBase + slot * 4);
}

bool Store::RemoveHandle(HKEY hKey) {
    uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
    if (v < kHandleBase || (v - kHandleBase) % 4)
        return false;
    size_t slot = (v - kHandleBase) / 4;
    // A second close must stop here, or the slot would be queued twice and later given to two
    // keys.
    if (slot >= slots_.size() || !slots_[slot])
        return false;
    slots_[slot].reset();
    freeSlots_.push_back(slot);
    return true;
}

bool Store::MachineReadOnly() {
    // A negative value means not decided yet; the environment is read once and the answer kept.
    if (readOnly_ < 0) {
        const char* env = std::getenv("KAVLO_HKLM_READONLY");
        readOnly_ = env && env[0] == '1' ? 1 : 0;
    }
    return readOnly_ == 1;
}

void Store::SetMachineReadOnly(bool readOnly) {
    readOnly_ = readOnly ? 1 : 0;
    // The variable is changed as well, so processes started with this environment take the same
    // setting.
    if (readOnly)
        setenv("KAVLO_HKLM_READONLY", "1", 1);
    else
        unsetenv("KAVLO_HKLM_READONLY");
}

bool Store::Writable(int hive) {
    if (hive == kUserHive)
        return true;
    if (hive == kMachineHive)
        return !MachineReadOnly();
    return false;
}

LONG Store::Grant(int hive, REGSAM desired, REGSAM* granted) {
    const bool writable = Writable(hive);
    // The two view flags are dropped: both views share one tree here.
    REGSAM sam = desired & ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (sam & GENERIC_READ)
        sam = (sam & ~static_cast<REGSAM>(GENERIC_READ)) | KEY_READ;
    if (sam & GENERIC_EXECUTE)
        sam = (sam & ~static_cast<REGSAM>(GENERIC_EXECUTE)) | KEY_EXECUTE;
    if (sam & GENERIC_WRITE)
        sam = (sam & ~static_cast<REGSAM>(GENERIC_WRITE)) | KEY_WRITE;
    if (sam & GENERIC_ALL)
        sam = (sam & ~static_cast<REGSAM>(GENERIC_ALL)) | KEY_ALL_ACCESS;
    // Takes what the hive allows instead of failing: KEY_READ on a read-only hive.
    if (sam & MAXIMUM_ALLOWED)
        sam = (sam & ~static_cast<REGSAM>(MAXIMUM_ALLOWED)) | (writable ? KEY_ALL_ACCESS : KEY_READ);
    constexpr REGSAM kWriteRights =
        KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | 0x00040000 /* WRITE_DAC */ |
        0x00080000 /* WRITE_OWNER */;
    // Checked after the generic rights are spelled out, so GENERIC_WRITE on a read-only hive is
    // caught here. The request is refused whole, not trimmed.
    if (!writable && (sam & kWriteRights))
        return ERROR_ACCESS_DENIED;
    *granted = sam;
    return ERROR_SUCCESS;
}

void Store::TreeReshaped(int hive) {
    ++hives_[hive].version;
}

LONG Store::Write(int hive, const std::function<LONG(bool* changed)>& change) {
    Hive& h = hives_[hive];
    if (!h.file)
        return ERROR_ACCESS_DENIED;
    EnsurePaths(hive);
    // Held from the reload to the new file, so two processes cannot each write a tree that lacks
    // the other's change.
    FileLock lock(h.lockPath);
    if (!lock.Held()) {
        Trace("registry: cannot lock %s", h.lockPath.c_str());
        return ERROR_CANTWRITE;
    }
    // This may replace the tree, so change must resolve its keys itself and not use pointers taken
    // before.
    Refresh(hive);
    if (h.unreadable)
        return ERROR_CANTREAD;  // the file is left as it is
    bool changed = false;
    LONG rc = change(&changed);
    // The tree is not restored here, so change must return its errors before it modifies anything.
    if (rc != ERROR_SUCCESS || !changed)
        return rc;
    std::string text = WriteHive(*h.root, h.title, h.lastSize);
    h.lastSize = text.size();
    bool ok = !failNextWrite_ && WriteFileAtomically(h.path, text);
    // The forced failure serves one write only.
    failNextWrite_ = false;
    if (!ok) {
        Trace("registry: cannot write %s; the change is undone", h.path.c_str());
        // The reload also raises the version, so handles drop pointers to keys that were undone.
        Load(hive);  // the file still holds the tree as it was before the change
        return ERROR_CANTWRITE;
    }
    // Raised only once the file is in place. Going from 7 to 8 makes others reload, while
    // recording 8 here spares this process a reload of its own write.
    h.loadedGeneration = BumpGeneration(hive);
    return ERROR_SUCCESS;
}

}  // namespace plat::reg

namespace plat {

void SetMachineHiveReadOnly(bool readOnly) {
    auto& store = reg::Store::Instance();
    auto lock = store.Acquire();
    store.SetMachineReadOnly(readOnly);
}

bool MachineHiveReadOnly() {
    auto& store = reg::Store::Instance();
    auto lock = store.Acquire();
    return store.MachineReadOnly();
}

// A Write that ends early, with an error or no change, leaves the failure waiting for the next one
// that reaches the file.
void FailNextHiveWrite() {
    auto& store = reg::Store::Instance();
    auto lock = store.Acquire();
    store.FailNextWrite();
}

}  // namespace plat
