// The process's registry: the hives in memory, the shared generation numbers that tell when another
// process changed a hive file, and the table of open key handles.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "reg/Hive.h"
#include "winreg.h"

namespace plat {
class SharedSegment;
}

namespace plat::reg {

enum HiveIndex { kUserHive = 0, kMachineHive = 1, kUsersHive = 2, kHiveCount = 3 };

// What an HKEY stands for: a key named by its path from the hive's own key, so that it survives
// reloads of the hive. The resolved node is cached until the hive's tree changes shape.
struct KeyHandle {
    int hive = 0;
    std::vector<std::string> path;
    REGSAM access = 0;
    bool predefined = false;
    Key* cached = nullptr;
    uint64_t cachedVersion = ~0ull;
};

class Store {
public:
    static Store& Instance();

    // Every call below runs under this lock.
    std::unique_lock<std::mutex> Acquire() { return std::unique_lock<std::mutex>(lock_); }

    // The handle behind an HKEY (predefined or opened), or null: ERROR_INVALID_HANDLE.
    KeyHandle* Lookup(HKEY hKey);
    // The rights a handle holds now (a predefined key's follow the hive's read-only state).
    REGSAM Access(const KeyHandle& handle);
    // The key of a handle in the hive's current tree (reloaded first when another process wrote);
    // ERROR_KEY_DELETED when it is gone.
    LONG ResolveKey(KeyHandle& handle, Key** key);

    HKEY AddHandle(int hive, std::vector<std::string> path, REGSAM access);
    bool RemoveHandle(HKEY hKey);

    bool Writable(int hive);
    // Maps generic and maximum rights to key rights; ERROR_ACCESS_DENIED for write rights on a
    // hive this user may not change.
    LONG Grant(int hive, REGSAM desired, REGSAM* granted);

    // Changes a hive: takes its file lock, brings the tree up to date, runs change (which looks its
    // keys up again and sets *changed when it changed something), then writes the whole hive and
    // tells the other processes. A failed write reloads the old file, undoing the change.
    LONG Write(int hive, const std::function<LONG(bool* changed)>& change);
    // A key was removed from the hive's tree: cached nodes of handles are stale.
    void TreeReshaped(int hive);

    uint64_t Session();
    static FILETIME Now();

    void SetMachineReadOnly(bool readOnly);
    bool MachineReadOnly();
    void FailNextWrite() { failNextWrite_ = true; }

private:
    Store();
    struct Hive {
        const char* title = "";
        const char* file = nullptr;  // null: not persisted
        std::unique_ptr<Key> root;
        uint64_t loadedGeneration = ~0ull;
        uint64_t version = 0;
        size_t lastSize = 0;
        bool unreadable = false;  // the file exists but could not be read: no key opens or changes
        std::string path, lockPath;
    };
    void ResetForRoot();
    void EnsureShared();
    uint64_t Generation(int hive);
    uint64_t BumpGeneration(int hive);
    void EnsurePaths(int hive);
    void Refresh(int hive);
    void Load(int hive);
    void EnsureFixedKeys(int hive);

    std::mutex lock_;
    Hive hives_[kHiveCount];
    std::shared_ptr<SharedSegment> segment_;
    struct SharedState* shared_ = nullptr;
    bool sharedTried_ = false;
    uint64_t session_ = 0;
    std::atomic<uint64_t> localGeneration_[kHiveCount] = {};
    int readOnly_ = -1;  // unknown until first asked: then from the environment
    bool failNextWrite_ = false;

    std::vector<std::unique_ptr<KeyHandle>> slots_;
    std::deque<size_t> freeSlots_;
    KeyHandle predefined_[4];
};

}  // namespace plat::reg
