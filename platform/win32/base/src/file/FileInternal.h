// Helpers shared by the file area: error codes from errno, path resolution with drive checks,
// attributes and times, the cross-process share table, and drive descriptions.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "w32file.h"
#include "w32kernel.h"

namespace plat {

// Sets the last error and answers false (for BOOL functions).
inline bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

// ERROR_FILE_NOT_FOUND when the folder of the path exists, else ERROR_PATH_NOT_FOUND.
uint32_t MissingError(const std::string& linuxPath);
uint32_t ErrnoToError(int err, const std::string& linuxPath);

// ---- paths ------------------------------------------------------------------------------------------
struct Target {
    std::string full;   // full Windows path
    std::string linux;  // where it lives
    char drive = 0;     // 0 for UNC
};
// Resolves a caller's path for file access: unknown drives, missing shares and empty CD drives fail.
bool ResolveTarget(const char* path, Target* target, uint32_t* error);

// Splits a full Windows path: prefix ("C:" or "\\server\share"), components, trailing separator.
struct SplitPath {
    std::string prefix;
    char drive = 0;
    std::string server, share;
    std::vector<std::string> parts;
    bool device = false;  // "\\.\NAME"
    bool trailing = false;
};
SplitPath Split(std::string_view fullPath);

// The stored name of a folder entry that matches name case-insensitively (ANSI folding), from a
// cached listing of the folder. Without scan, a listing that may be stale answers Unknown.
enum class Lookup { Found, Missing, Unknown };
Lookup LookupName(const std::string& folderLinux, const struct stat& folderStat, const std::string& nameUtf8,
                  bool scan, std::string* stored);

// Windows case folding of an ANSI name (for comparisons).
std::string FoldName(std::string_view ansi);

// ---- drives -----------------------------------------------------------------------------------------
enum class DriveKind { None, Fixed, Cdrom, Removable, Remote, Ram };
DriveKind KindOfDrive(char letter);
// The UNC share ("\\SERVER\SHARE") a network drive letter stands for, or "".
std::string ConnectionOf(char letter);
bool CdDiscPresent();

// ---- attributes and times ---------------------------------------------------------------------------
struct FileInfo {
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME creation{}, access{}, write{};
    uint64_t dev = 0, ino = 0;
    uint32_t links = 0;
};
// From a Linux path (follows links) or an open descriptor; false with errno set.
bool InfoOfPath(const std::string& linuxPath, FileInfo* info);
bool InfoOfFd(int fd, const std::string& linuxPath, FileInfo* info);
// Read-only goes to the owner write bit (folders keep it with the rest); hidden, system, archive
// and temporary to an extended attribute where the file system has them.
bool StoreAttributes(const std::string& linuxPath, DWORD attributes);
DWORD StoredExtraAttributes(const std::string& linuxPath);
bool IsReadOnly(const std::string& linuxPath, const struct stat& st);

FILETIME ToFileTime(const struct timespec& ts);
struct timespec FromFileTime(const FILETIME& ft);
void StoreCreationTime(const std::string& linuxPath, const FILETIME& ft);

// ---- sharing ----------------------------------------------------------------------------------------
enum : uint32_t { kAccessRead = 1, kAccessWrite = 2, kAccessDelete = 4 };
uint32_t AccessBits(DWORD desiredAccess, DWORD flags);

// The share table of the root, shared by all its processes. Hold a ShareLock around a check and
// the matching Record, so that no other opener slips in between.
class ShareLock {
public:
    ShareLock();
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;
    bool Held() const { return held_; }

private:
    bool held_ = false;
};
// Under a ShareLock: would an open with this access and share mode conflict with the open handles?
bool ShareConflict(uint64_t dev, uint64_t ino, uint32_t access, uint32_t share);
// Under a ShareLock: records an open; answers its token (0 when the table is full or not needed).
uint64_t ShareRecord(uint64_t dev, uint64_t ino, uint32_t access, uint32_t share);
// Releases an entry (takes the lock itself).
void ShareRelease(uint64_t token);
// Ports: a claim of a device key, exclusive within the root. False when it is taken.
bool ClaimPort(const std::string& port, uint64_t* token);

// Copies the bytes, times and attributes of one file to another path (the target is created or
// replaced). Answers a Windows error.
uint32_t CopyFileContents(const std::string& from, const std::string& to, bool failIfExists);

// The key name of a DOS device ("LPT1", "COM2", "NUL", "CON") in a path, or "".
std::string DeviceNameOf(std::string_view path);

// Copies a string into a caller's buffer the way the path functions do: the length without the
// terminator on success, the size needed with the terminator when the buffer is too small.
DWORD CopyOut(const std::string& text, char* buffer, DWORD size);

}  // namespace plat
