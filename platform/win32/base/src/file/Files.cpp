// File handles: CreateFile with its dispositions and share modes, reads, writes, positions, sizes,
// times, locks, and the DOS devices of the bench.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "file/FileInternal.h"
#include "plat/Devices.h"
#include "plat/IniFile.h"
#include "plat/Kernel.h"
#include "plat/Paths.h"

namespace plat {
namespace {

// ---- the port registry -----------------------------------------------------------------------------------

struct PortRegistry {
    // Guards devices only. The resolver is atomic instead, so PortDeviceOf can load and call it
    // after this lock is released.
    std::mutex lock;
    std::map<std::string, std::shared_ptr<PortDevice>> devices;
    std::atomic<PortDeviceResolver> resolver{nullptr};
};

// The registry is allocated once and not freed, so handles that outlive static destruction can
// still reach it at exit.
PortRegistry& Ports() {
    static PortRegistry* r = new PortRegistry;
    return *r;
}

// Shifts the ASCII letters a to z only and leaves other bytes alone, so the result does not depend
// on the locale: "com1" becomes "COM1".
std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return s;
}

// ---- the handle object ----------------------------------------------------------------------------------

class FileObject : public KernelObject {
public:
    enum class Kind { Disk, Directory, Null, Console, Port };

    // Runs when the last reference goes, be it the handle's or that of a call still at work.
    // CreateFileA also ends here when it fails half way, so each step copes with fields still at
    // their defaults.
    ~FileObject() override {
        if (deleteOnClose && fd >= 0) {
            // The path is removed only while it still leads to the file this handle opened. If
            // that file was renamed and another took its name, inode or device differ and the
            // newcomer stays. The descriptor must still be open for fstat, hence unlink before
            // close.
            struct stat now {}, mine {};
            if (fstat(fd, &mine) == 0 && lstat(linux.c_str(), &now) == 0 && now.st_ino == mine.st_ino &&
                now.st_dev == mine.st_dev)
                unlink(linux.c_str());
        }
        if (fd >= 0)
            close(fd);
        // Pairs with the Opened call in OpenDevice.
        if (device)
            device->Closed();
        // The token comes from ShareRecord for files and folders and from ClaimPort for ports; it
        // is still 0 if the opening failed before either.
        ShareRelease(token);
    }
    const char* TypeName() const override { return "File"; }

    Kind kind = Kind::Disk;
    // Stays -1 for NUL, the console and ports, so a test for fd < 0 tells devices from files and
    // folders.
    int fd = -1;
    // The path as it was at opening; nothing here updates it after a rename. It serves error
    // mapping, delete on close and the stored creation time.
    std::string linux;
    char drive = 0;
    // The access that was asked for, which may be less than the descriptor allows. ReadFile and
    // WriteFile go by these bits, not by the open flags.
    uint32_t access = 0;
    bool deleteOnClose = false;
    uint64_t token = 0;
    std::string port;
    // May be null for an open port: reads then give no bytes and writes count as done.
    std::shared_ptr<PortDevice> device;

    struct Range {
        uint64_t offset, length;
    };
    std::mutex lockRanges;
    // The locks taken through this handle, guarded by lockRanges. They are kept because
    // open-file-description locks never conflict with others on the same descriptor, so the kernel
    // would not refuse a second overlapping lock here.
    std::vector<Range> ranges;
};

// Answers null for both values callers use for "no handle". The shared pointer keeps the object
// and its descriptor alive until the caller is done, even if another thread closes the handle
// meanwhile.
std::shared_ptr<FileObject> FileOf(HANDLE h) {
    if (h == INVALID_HANDLE_VALUE || !h)
        return nullptr;
    return LookupHandleAs<FileObject>(h);
}

// Checks the last component only, and CreateFileA asks only when it is about to create:
// "C:\data\a?b" gives "a?b" and is refused. The bytes are unsigned so that characters from 128 up
// do not count as control characters.
bool ValidComponent(const std::string& full) {
    size_t slash = full.find_last_of('\\');
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    for (unsigned char c : name)
        if (c < 32 || std::strchr("<>:\"|?*", c))
            return false;
    return true;
}

// Opens a device by the name DeviceNameOf gave. Disposition, share mode and flags play no part on
// this path.
HANDLE OpenDevice(const std::string& name, DWORD access) {
    auto obj = std::make_shared<FileObject>();
    obj->access = AccessBits(access, 0);
    if (name == "NUL") {
        obj->kind = FileObject::Kind::Null;
    } else if (name == "CON") {
        obj->kind = FileObject::Kind::Console;
    } else {
        // Any name other than NUL and CON must be listed among the bench's ports, or it counts as
        // a missing file.
        bool exists = false;
        for (const std::string& key : BenchKeys("Ports"))
            exists = exists || NamesEqual(key, name);
        if (!exists) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        // The claim comes before the device hears of the opening, so a refused caller does not
        // disturb the present holder. The token keeps the claim until the object is destroyed.
        if (!ClaimPort(name, &obj->token)) {
            SetLastError(ERROR_ACCESS_DENIED);  // as a port another program holds
            return INVALID_HANDLE_VALUE;
        }
        obj->kind = FileObject::Kind::Port;
        obj->port = name;
        // The device is looked up once and kept. Attaching or removing a device later does not
        // change handles that are already open.
        obj->device = PortDeviceOf(name);
        if (obj->device)
            obj->device->Opened();
    }
    HANDLE h = AddHandle(obj);
    SetLastError(ERROR_SUCCESS);
    return h;
}

}  // namespace

// A null device removes the entry; any other replaces what was there. Names are stored in upper
// case, and PortDeviceOf folds its argument the same way.
void AttachPortDevice(std::string port, std::shared_ptr<PortDevice> device) {
    PortRegistry& r = Ports();
    std::lock_guard<std::mutex> guard(r.lock);
    if (device)
        r.devices[UpperAscii(std::move(port))] = std::move(device);
    else
        r.devices.erase(UpperAscii(std::move(port)));
}

// An attached device wins over the resolver. The inner block drops the lock before the resolver
// runs, so a resolver may itself call AttachPortDevice without a deadlock.
std::shared_ptr<PortDevice> PortDeviceOf(const std::string& port) {
    PortRegistry& r = Ports();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.devices.find(UpperAscii(port));
        if (it != r.devices.end())
            return it->second;
    }
    PortDeviceResolver resolver = r.resolver.load();
    return resolver ? resolver(UpperAscii(port)) : nullptr;
}

void SetPortDeviceResolver(PortDeviceResolver resolver) { Ports().resolver.store(resolver); }

}  // namespace plat

using namespace plat;

// Devices branch off first; for the rest the path is resolved, checked against what exists and who
// shares it, opened, recorded and only then given a handle. The security attributes and the
// template handle are ignored.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string device = DeviceNameOf(lpFileName);
    if (!device.empty())
        return OpenDevice(device, dwDesiredAccess);
    // The range test relies on the five dispositions being consecutive, from CREATE_NEW as 1 to
    // TRUNCATE_EXISTING as 5. Truncating also needs write access.
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
        (dwCreationDisposition == TRUNCATE_EXISTING && !(AccessBits(dwDesiredAccess, 0) & kAccessWrite))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpFileName, &t, &error)) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    const uint32_t access = AccessBits(dwDesiredAccess, dwFlagsAndAttributes);
    const bool wantWrite = access & kAccessWrite;
    // A caller that asks for neither reading nor writing, say to query times only, still needs a
    // descriptor, so the file is opened for reading. The object keeps the requested bits, and
    // ReadFile still refuses.
    const bool wantRead = (access & kAccessRead) || !wantWrite;
    auto fail = [](uint32_t code) {
        SetLastError(code);
        return INVALID_HANDLE_VALUE;
    };

    // Stays in scope over the conflict check, the opening and ShareRecord. It is declared before
    // obj, so on a failing return obj is destroyed while the lock still exists.
    ShareLock lock;
    struct stat st {};
    bool exists = stat(t.linux.c_str(), &st) == 0;
    // Only ENOENT means that the file may be created; any other failure of stat ends the call.
    if (!exists && errno != ENOENT)
        return fail(ErrnoToError(errno, t.linux));
    auto obj = std::make_shared<FileObject>();
    obj->linux = t.linux;
    obj->drive = t.drive;
    obj->access = access;
    obj->deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    bool created = false;

    if (exists && S_ISDIR(st.st_mode)) {
        // As on Windows, a folder opens only with the backup flag, and it can be neither replaced
        // nor truncated.
        if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || dwCreationDisposition == CREATE_ALWAYS ||
            dwCreationDisposition == TRUNCATE_EXISTING)
            return fail(ERROR_ACCESS_DENIED);
        if (dwCreationDisposition == CREATE_NEW)
            return fail(ERROR_FILE_EXISTS);
        if (ShareConflict(st.st_dev, st.st_ino, access, dwShareMode))
            return fail(ERROR_SHARING_VIOLATION);
        // Folders are opened for reading whatever access was asked for, as Linux does not open
        // them for writing.
        obj->fd = open(t.linux.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        obj->kind = FileObject::Kind::Directory;
        // unlink does not remove folders on Linux, so the flag is dropped.
        obj->deleteOnClose = false;
    } else if (exists) {
        if (dwCreationDisposition == CREATE_NEW)
            return fail(ERROR_FILE_EXISTS);
        bool truncating = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
        // Truncating and deleting on close change the file even without write access, so the
        // read-only attribute stops them too.
        if ((wantWrite || truncating || obj->deleteOnClose) && IsReadOnly(t.linux, st))
            return fail(ERROR_ACCESS_DENIED);
        // Must come before the truncation below, or a refused open would already have emptied a
        // file someone else is using.
        if (ShareConflict(st.st_dev, st.st_ino, access, dwShareMode))
            return fail(ERROR_SHARING_VIOLATION);
        int flags = O_CLOEXEC | (wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY);
        // With write access, open empties the file itself. CREATE_ALWAYS with read access only has
        // to truncate by path, since O_TRUNC together with O_RDONLY is undefined in POSIX.
        if (truncating && wantWrite)
            flags |= O_TRUNC;
        else if (truncating && truncate(t.linux.c_str(), 0) != 0)
            return fail(ErrnoToError(errno, t.linux));
        obj->fd = open(t.linux.c_str(), flags);
    } else {
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)
            return fail(MissingError(t.linux));
        if (!ValidComponent(t.full))
            return fail(ERROR_INVALID_NAME);
        // O_EXCL makes the open fail if the file has appeared since stat, instead of opening one
        // that skipped the read-only and share checks above.
        int flags = O_CLOEXEC | O_CREAT | O_EXCL | (wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY);
        obj->fd = open(t.linux.c_str(), flags, 0666);
        created = true;
    }
    // Shared by all three branches. Nothing that may change errno can go between their open calls
    // and this test.
    if (obj->fd < 0)
        return fail(ErrnoToError(errno, t.linux));
    struct stat opened {};
    fstat(obj->fd, &opened);
    // A new file has no inode until it is open, so its conflict check comes only now. Clearing
    // deleteOnClose keeps the destructor from unlinking the file.
    if (created && ShareConflict(opened.st_dev, opened.st_ino, access, dwShareMode)) {
        obj->deleteOnClose = false;
        return fail(ERROR_SHARING_VIOLATION);
    }
    // Recorded under the device and inode of the open descriptor, which also covers the file just
    // created.
    obj->token = ShareRecord(opened.st_dev, opened.st_ino, access, dwShareMode);
    if (created || dwCreationDisposition == CREATE_ALWAYS) {
        DWORD attrs = dwFlagsAndAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE);
        // A new file needs a store only if an attribute was asked for. A file replaced by
        // CREATE_ALWAYS gets one even for 0, so that its former attributes do not survive.
        if (attrs || !created)
            StoreAttributes(t.linux, attrs);
    }
    HANDLE h = AddHandle(obj);
    // These two dispositions succeed on an existing file but still report ERROR_ALREADY_EXISTS, so
    // callers can tell opened from created. The code must be set last, after all other calls.
    bool existed = exists && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// Reads until the buffer is full or the file ends. Meeting the end is no error: the call succeeds
// with a smaller count, or with 0.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    // Cleared first, so that each early failure below reports 0 bytes.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (!(f->access & kAccessRead))
        return Fail(ERROR_ACCESS_DENIED);
    uint32_t done = 0;
    switch (f->kind) {
    case FileObject::Kind::Directory: return Fail(ERROR_INVALID_FUNCTION);
    // Both read as an empty file: success with 0 bytes.
    case FileObject::Kind::Null:
    case FileObject::Kind::Console: break;
    case FileObject::Kind::Port:
        if (f->device) {
            uint32_t err = f->device->Read(lpBuffer, nNumberOfBytesToRead, &done);
            // The count is handed over before the error is looked at, so a device that fails part
            // way still reports what it delivered.
            if (lpNumberOfBytesRead)
                *lpNumberOfBytesRead = done;
            if (err)
                return Fail(err);
        }
        break;
    case FileObject::Kind::Disk: {
        auto* p = static_cast<char*>(lpBuffer);
        // -1 means "use the file position". With an OVERLAPPED the offset is joined from its
        // halves: OffsetHigh 1 and Offset 0x10 give 0x100000010.
        off_t at = -1;
        if (lpOverlapped)
            at = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
        // A single read may return less than asked or be interrupted by a signal, so the loop goes
        // on from done.
        while (done < nNumberOfBytesToRead) {
            ssize_t n = at >= 0 ? pread(f->fd, p + done, nNumberOfBytesToRead - done, at + done)
                                : read(f->fd, p + done, nNumberOfBytesToRead - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                if (lpNumberOfBytesRead)
                    *lpNumberOfBytesRead = done;
                return Fail(ErrnoToError(errno, f->linux));
            }
            if (n == 0)
                break;
            done += static_cast<uint32_t>(n);
        }
        // pread leaves the position alone, whereas Windows moves it past the data on a synchronous
        // handle. The lseek makes up for that, so a following plain read goes on from there.
        if (at >= 0) {
            lseek(f->fd, at + done, SEEK_SET);
            lpOverlapped->InternalHigh = done;
        }
        break;
    }
    }
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The counterpart of ReadFile, with the same order: count cleared, handle and access checked, then
// the kind decides where the bytes go.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (!(f->access & kAccessWrite))
        return Fail(ERROR_ACCESS_DENIED);
    uint32_t done = 0;
    switch (f->kind) {
    case FileObject::Kind::Directory: return Fail(ERROR_INVALID_FUNCTION);
    case FileObject::Kind::Null: done = nNumberOfBytesToWrite; break;
    case FileObject::Kind::Console:
        done = static_cast<uint32_t>(fwrite(lpBuffer, 1, nNumberOfBytesToWrite, stdout));
        // Flushed at each call, so that the text shows at once and keeps its order with later
        // output.
        fflush(stdout);
        break;
    case FileObject::Kind::Port:
        // Without a device the port swallows everything and reports it as written. With one, the
        // device gets done to fill in.
        done = nNumberOfBytesToWrite;
        if (f->device) {
            uint32_t err = f->device->Write(lpBuffer, nNumberOfBytesToWrite, &done);
            if (lpNumberOfBytesWritten)
                *lpNumberOfBytesWritten = done;
            if (err)
                return Fail(err);
        }
        break;
    case FileObject::Kind::Disk: {
        const auto* p = static_cast<const char*>(lpBuffer);
        off_t at = -1;
        if (lpOverlapped)
            at = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
        while (done < nNumberOfBytesToWrite) {
            ssize_t n = at >= 0 ? pwrite(f->fd, p + done, nNumberOfBytesToWrite - done, at + done)
                                : write(f->fd, p + done, nNumberOfBytesToWrite - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes is treated as a full disk; going on would loop without end. The
            // bytes written so far are reported along with the error.
            if (n <= 0) {
                if (lpNumberOfBytesWritten)
                    *lpNumberOfBytesWritten = done;
                return Fail(n == 0 ? ERROR_DISK_FULL : ErrnoToError(errno, f->linux));
            }
            done += static_cast<uint32_t>(n);
        }
        if (at >= 0) {
            lseek(f->fd, at + done, SEEK_SET);
            lpOverlapped->InternalHigh = done;
        }
        break;
    }
    }
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = done;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

// Moves the position; answers false with the last error set. With limit32 a position that does
// not fit in 32 bits is refused (SetFilePointer without a high part).
bool Seek(FileObject& f, int64_t distance, DWORD method, bool limit32, int64_t* result) {
    if (f.kind != FileObject::Kind::Disk) {
        *result = 0;
        return true;  // devices have no position
    }
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = lseek(f.fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st {};
        // The size may lie beyond 32 bits. A failed fstat gives -1, which the common test below
        // turns into an error from errno.
        base = fstat(f.fd, &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (base < 0)
        return Fail(ErrnoToError(errno, f.linux));
    // Past the end is allowed: the file grows only when something is written there or SetEndOfFile
    // is called. Before the start is refused, and the position stays as it was.
    int64_t target = base + distance;
    if (target < 0)
        return Fail(ERROR_NEGATIVE_SEEK);
    if (limit32 && target > 0xFFFFFFFFll)
        return Fail(ERROR_INVALID_PARAMETER);
    if (lseek(f.fd, static_cast<off_t>(target), SEEK_SET) < 0)
        return Fail(ErrnoToError(errno, f.linux));
    *result = target;
    return true;
}

}  // namespace

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
    auto f = FileOf(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With a high part the low half is taken unsigned: high -1 and low -10 give -10, but high 0
    // and low -10 give 4294967286. Without one the low half carries the sign itself, so -10 means
    // ten bytes back.
    int64_t distance =
        lpDistanceToMoveHigh
            ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                   static_cast<uint32_t>(lDistanceToMove))
            : static_cast<int64_t>(lDistanceToMove);
    int64_t pos = 0;
    if (!Seek(*f, distance, dwMoveMethod, lpDistanceToMoveHigh == nullptr, &pos))
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    // A valid position such as 0x1FFFFFFFF has a low half equal to INVALID_SET_FILE_POINTER. The
    // caller tells it from a failure by this cleared error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(pos);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    int64_t pos = 0;
    if (!Seek(*f, liDistanceToMove.QuadPart, dwMoveMethod, false, &pos))
        return FALSE;
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = pos;
    return TRUE;
}

// Folders and devices report size 0. Without a high pointer the caller sees only the low 32 bits.
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto f = FileOf(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    uint64_t size = 0;
    if (f->kind == FileObject::Kind::Disk) {
        struct stat st {};
        if (fstat(f->fd, &st) != 0) {
            SetLastError(ErrnoToError(errno, f->linux));
            return INVALID_FILE_SIZE;
        }
        size = static_cast<uint64_t>(st.st_size);
    }
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    // Needed because a size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE;
    // GetFileSizeEx relies on this to tell them apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    DWORD high = 0;
    DWORD low = GetFileSize(hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return FALSE;
    if (lpFileSize)
        lpFileSize->QuadPart = static_cast<LONGLONG>((static_cast<uint64_t>(high) << 32) | low);
    return TRUE;
}

// Cuts or extends the file to the current position; on extending, the new bytes read as zeros.
// NUL, console and ports accept the call and do nothing.
BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (f->kind != FileObject::Kind::Disk)
        return f->kind == FileObject::Kind::Directory ? Fail(ERROR_INVALID_FUNCTION) : TRUE;
    if (!(f->access & kAccessWrite))
        return Fail(ERROR_ACCESS_DENIED);
    off_t pos = lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(f->fd, pos) != 0)
        return Fail(ErrnoToError(errno, f->linux));
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (f->kind == FileObject::Kind::Disk) {
        if (!(f->access & kAccessWrite))
            return Fail(ERROR_ACCESS_DENIED);
        // data and metadata (size, times) on the disk, so that a save may rename the file next
        if (fsync(f->fd) != 0)
            return Fail(ErrnoToError(errno, f->linux));
    } else if (f->kind == FileObject::Kind::Console) {
        fflush(stdout);
    }
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    // Folders have a descriptor and pass; devices do not.
    if (f->fd < 0)
        return Fail(ERROR_INVALID_FUNCTION);
    FileInfo info;
    if (!InfoOfFd(f->fd, f->linux, &info))
        return Fail(ErrnoToError(errno, f->linux));
    if (lpCreationTime)
        *lpCreationTime = info.creation;
    if (lpLastAccessTime)
        *lpLastAccessTime = info.access;
    if (lpLastWriteTime)
        *lpLastWriteTime = info.write;
    return TRUE;
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (f->fd < 0)
        return Fail(ERROR_INVALID_FUNCTION);
    // A null pointer, an all-zero time and an all-ones time each mean "leave this one as it is".
    auto given = [](const FILETIME* ft) {
        return ft && !(ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) &&
               !(ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF);
    };
    struct timespec times[2];
    // UTIME_OMIT makes futimens keep that time, so setting one of the two does not disturb the
    // other.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (given(lpLastAccessTime))
        times[0] = FromFileTime(*lpLastAccessTime);
    if (given(lpLastWriteTime))
        times[1] = FromFileTime(*lpLastWriteTime);
    if (futimens(f->fd, times) != 0)
        return Fail(ErrnoToError(errno, f->linux));
    // futimens knows only access and write time, so the creation time is stored separately, by
    // path.
    if (given(lpCreationTime))
        StoreCreationTime(f->linux, *lpCreationTime);
    return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    auto f = FileOf(hFile);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    return f->kind == FileObject::Kind::Disk || f->kind == FileObject::Kind::Directory ? FILE_TYPE_DISK
                                                                                       : FILE_TYPE_CHAR;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (f->fd < 0 || !info)
        return Fail(ERROR_INVALID_FUNCTION);
    FileInfo fi;
    if (!InfoOfFd(f->fd, f->linux, &fi))
        return Fail(ErrnoToError(errno, f->linux));
    std::memset(info, 0, sizeof *info);
    info->dwFileAttributes = fi.attributes;
    info->ftCreationTime = fi.creation;
    info->ftLastAccessTime = fi.access;
    info->ftLastWriteTime = fi.write;
    // Stays 0 if no drive letter is known. Otherwise the root, such as "C:\", is asked for its
    // serial number.
    DWORD serial = 0;
    if (f->drive) {
        char root[4] = {f->drive, ':', '\\', 0};
        GetVolumeInformationA(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
    }
    info->dwVolumeSerialNumber = serial;
    info->nFileSizeHigh = static_cast<DWORD>(fi.size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(fi.size);
    info->nNumberOfLinks = fi.links;
    // The inode split in two halves. Callers compare it together with the volume serial to see
    // whether two handles lead to one file.
    info->nFileIndexHigh = static_cast<DWORD>(fi.ino >> 32);
    info->nFileIndexLow = static_cast<DWORD>(fi.ino);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Locks are open-file-description locks, so they hold between handles of one process as between
// processes. A handle opened for reading only can take a shared lock only.
BOOL WINAPI LockFile(HANDLE hFile, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (f->kind != FileObject::Kind::Disk)
        return Fail(ERROR_INVALID_FUNCTION);
    uint64_t offset = (static_cast<uint64_t>(offHigh) << 32) | offLow;
    uint64_t length = (static_cast<uint64_t>(lenHigh) << 32) | lenLow;
    std::lock_guard<std::mutex> guard(f->lockRanges);
    // Ranges that only touch do not clash: with 0 to 99 held, offset 50 length 10 is refused,
    // while offset 100 length 10 passes.
    for (const auto& r : f->ranges)
        if (length && r.length && offset < r.offset + r.length && r.offset < offset + length)
            return Fail(ERROR_LOCK_VIOLATION);
    // A length of 0 must not reach fcntl, where it would mean "to the end of the file".
    if (length) {
        struct flock fl {};
        fl.l_type = (f->access & kAccessWrite) ? F_WRLCK : F_RDLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        // Windows lengths are unsigned 64-bit, l_len is signed. A lock of the whole range, offset
        // 0 and length 2^64 - 1, is cut to INT64_MAX.
        fl.l_len = static_cast<off_t>(std::min<uint64_t>(length, INT64_MAX - offset));
        if (fcntl(f->fd, F_OFD_SETLK, &fl) != 0)
            return Fail(errno == EAGAIN || errno == EACCES ? ERROR_LOCK_VIOLATION : ErrnoToError(errno, f->linux));
    }
    // Recorded only once the kernel has agreed. Empty ranges are kept as well, so that UnlockFile
    // finds them.
    f->ranges.push_back({offset, length});
    return TRUE;
}

// Offset and length must equal those of an earlier LockFile on this handle. After locking 0 to 99,
// unlocking only the first 50 bytes gives ERROR_NOT_LOCKED.
BOOL WINAPI UnlockFile(HANDLE hFile, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
    auto f = FileOf(hFile);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    uint64_t offset = (static_cast<uint64_t>(offHigh) << 32) | offLow;
    uint64_t length = (static_cast<uint64_t>(lenHigh) << 32) | lenLow;
    std::lock_guard<std::mutex> guard(f->lockRanges);
    for (auto it = f->ranges.begin(); it != f->ranges.end(); ++it) {
        if (it->offset != offset || it->length != length)
            continue;
        if (length) {
            struct flock fl {};
            fl.l_type = F_UNLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = static_cast<off_t>(offset);
            // The same cut as in LockFile, so that exactly the bytes locked there are released.
            fl.l_len = static_cast<off_t>(std::min<uint64_t>(length, INT64_MAX - offset));
            fcntl(f->fd, F_OFD_SETLK, &fl);
        }
        f->ranges.erase(it);
        return TRUE;
    }
    return Fail(ERROR_NOT_LOCKED);
}

// Passes the request on to the port's device; files, folders, NUL, console and ports without a
// device refuse it. The returned size is set even when the device reports an error.
BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned, LPOVERLAPPED) {
    if (lpBytesReturned)
        *lpBytesReturned = 0;
    auto f = FileOf(hDevice);
    if (!f)
        return Fail(ERROR_INVALID_HANDLE);
    if (f->kind != FileObject::Kind::Port || !f->device)
        return Fail(ERROR_INVALID_FUNCTION);
    uint32_t returned = 0;
    uint32_t err = f->device->IoControl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize,
                                        &returned);
    if (lpBytesReturned)
        *lpBytesReturned = returned;
    if (err)
        return Fail(err);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
