// Objects shared between the processes of one machine root: named POSIX shared memory (owner-only),
// a robust recursive process-shared mutex placed in it, and file locks for persisted tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// A named segment of this root. Its name lives as long as some live process holds it open, as a
// named object does on Windows; segments of processes that died are not counted.
class SharedSegment {
public:
    enum class Mode { OpenExisting, OpenOrCreate, CreateNew };

    // kind separates name spaces ("map", "mutex", "atoms" ...). size is what a creator asks for;
    // an opener gets the existing size. Answers null with errno-free Windows error in *error.
    // *existed tells whether the object was there already (ERROR_ALREADY_EXISTS semantics).
    // When created is true the caller must initialise the data and call MarkReady(); openers wait
    // for that in Open.
    static std::shared_ptr<SharedSegment> Open(const std::string& kind, const std::string& name,
                                               size_t size, Mode mode, bool* existed,
                                               uint32_t* error);
    ~SharedSegment();

    void* Data() const { return data_; }
    size_t Size() const { return size_; }
    bool Created() const { return created_; }
    void MarkReady();
    // Leaves the memory mapped when the segment is released. A robust mutex must never be unmapped
    // while some thread of this process may still hold it: the thread's list of held robust mutexes
    // points into it.
    void KeepMappedForever() { keepMapped_ = true; }
    // Leaves the memory mapped for the next open of the same object by this process while the
    // object lives: a block opened for each request then finds its pages mapped already. Only a
    // few such mappings are kept.
    void KeepMappedForReuse() { reuseMapped_ = true; }

    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

private:
    SharedSegment() = default;
    void* base_ = nullptr;
    void* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0;
    bool created_ = false;
    bool keepMapped_ = false;
    bool reuseMapped_ = false;
    std::string osName_;
    unsigned long long device_ = 0, inode_ = 0;  // the object mapped, for a kept mapping's reuse
};

// Whether the process still runs. One that has ended but that its parent has not yet collected (a
// zombie) does not: it holds nothing and owns no window any more, as a process that ended on the
// platform does.
bool ProcessRunning(long pid);

// Unlinks every shared object of the current root (a test's teardown), or of the root with the
// given tag (RootTag() while that root was current).
void RemoveRootSharedObjects();
void RemoveRootSharedObjects(const std::string& rootTag);

// Storage for a process-shared, robust, recursive mutex inside a shared segment.
struct alignas(16) SharedMutexStorage {
    unsigned char bytes[64];
};

class SharedMutex {
public:
    enum class Result { Taken, TakenAbandoned, Busy };
    static void Init(SharedMutexStorage* storage);  // once, by the segment's creator
    static Result TryLock(SharedMutexStorage* storage);
    static Result Lock(SharedMutexStorage* storage);  // blocks without limit
    static bool Unlock(SharedMutexStorage* storage);  // false when the caller does not own it
};

// Holds a shared mutex for a scope.
class SharedMutexGuard {
public:
    explicit SharedMutexGuard(SharedMutexStorage* storage) : storage_(storage) { SharedMutex::Lock(storage_); }
    ~SharedMutexGuard() { SharedMutex::Unlock(storage_); }
    SharedMutexGuard(const SharedMutexGuard&) = delete;
    SharedMutexGuard& operator=(const SharedMutexGuard&) = delete;

private:
    SharedMutexStorage* storage_;
};

// An exclusive advisory lock on a Linux file (created when missing), between processes and threads.
class FileLock {
public:
    explicit FileLock(const std::string& linuxPath);
    ~FileLock();
    bool Held() const { return fd_ >= 0; }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// Writes a file atomically: a temporary file beside it (<name>.tmp.<pid>.<tid>), flushed to the
// disk, then renamed into place and the folder flushed. False leaves the old file. Temporaries of
// the same target left by processes that are gone (a killed save) are removed first.
bool WriteFileAtomically(const std::string& linuxPath, const std::string& contents);

// What reading a whole file found. Failed: it exists but could not be read whole; a caller must
// never take that for an empty file.
enum class ReadOutcome { Read, Missing, Failed };
// Reads a whole Linux file; contents stay empty unless Read. *error gets the errno of a failure.
ReadOutcome ReadFileWhole(const std::string& linuxPath, std::string* contents, int* error = nullptr);
// Reads a whole Linux file; false when it is missing or cannot be read whole.
bool ReadWholeFile(const std::string& linuxPath, std::string* contents);

// Test hook: whole-file reads of this Linux path fail with the errno error (as a file the process
// has no read right on does for a user who is not root); 0 lifts it.
void InjectReadFailure(const std::string& linuxPath, int error);

}  // namespace plat
