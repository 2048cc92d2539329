// Whole-file operations: attributes, copy, move, delete, folders, and the path queries.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file/FileInternal.h"
#include "plat/CodePage.h"
#include "plat/Paths.h"
#include "plat/Root.h"

namespace plat {
namespace {

// Carries out Windows file calls on Linux files. Calls that touch the disk resolve their paths
// with ResolveTarget, apply the Windows rules that Linux does not enforce, such as read-only marks
// and share modes, and then report a failure through the last error. Copy, move, delete and folder
// removal hold a ShareLock from the share check until the change is made, so no other opener can
// come between. CopyFileContents does the work of CopyFileA and also serves MoveFileExA when a
// rename cannot cross devices. Most path queries answer through CopyOut and its length convention.
bool ValidLastName(const std::string& full) {
    size_t slash = full.find_last_of('\\');
    std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
    // Only the part after the last backslash is tested, so a drive's colon does no harm and a path
    // ending in a backslash passes. The unsigned type keeps bytes above 127 from counting as
    // control characters.
    for (unsigned char c : name)
        if (c < 32 || std::strchr("<>:\"|?*", c))
            return false;
    return true;
}

// The stored creation time is not copied, so the new file shows its own. Failures are passed over,
// since the target may lie on a file system without user attributes.
void CopyXattrs(int from, int to) {
    static const char* const names[] = {"user.kavlo.attrib"};
    for (const char* n : names) {
        char buf[64];
        ssize_t len = fgetxattr(from, n, buf, sizeof buf);
        if (len >= 0)
            fsetxattr(to, n, buf, static_cast<size_t>(len), 0);
    }
}

// The share check a delete or rename does: it needs delete access and shares everything.
bool OpenWithoutDeleteShare(const struct stat& st) {
    // The share table must not change between this answer and the act it permits, so callers hold
    // a ShareLock.
    return ShareConflict(st.st_dev, st.st_ino, kAccessDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

}  // namespace

// All checks come before the target is opened, because opening it with O_TRUNC already destroys
// its content. The lock lasts until the data is copied.
uint32_t CopyFileContents(const std::string& from, const std::string& to, bool failIfExists) {
    ShareLock lock;
    struct stat src {};
    if (stat(from.c_str(), &src) != 0)
        return ErrnoToError(errno, from);
    if (S_ISDIR(src.st_mode))
        return ERROR_ACCESS_DENIED;
    // Write sharing is not offered, so a source that someone has open for writing counts as a
    // conflict.
    if (ShareConflict(src.st_dev, src.st_ino, kAccessRead, FILE_SHARE_READ | FILE_SHARE_DELETE))
        return ERROR_SHARING_VIOLATION;
    struct stat dst {};
    bool exists = stat(to.c_str(), &dst) == 0;
    if (exists) {
        if (failIfExists)
            return ERROR_FILE_EXISTS;
        if (S_ISDIR(dst.st_mode) || IsReadOnly(to, dst))
            return ERROR_ACCESS_DENIED;
        // Comparing device and inode also catches links to the same file. Without this test,
        // O_TRUNC would empty the source before it is read.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
            return ERROR_SHARING_VIOLATION;  // a file copied onto itself is open twice
        // A share mode of 0 tolerates no other open handle on the file about to be overwritten.
        if (ShareConflict(dst.st_dev, dst.st_ino, kAccessWrite, 0))
            return ERROR_SHARING_VIOLATION;
    }
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return ErrnoToError(errno, from);
    // O_EXCL covers the time since the stat above: a file created in between makes the open fail
    // instead of being overwritten.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0), 0666);
    if (out < 0) {
        // ErrnoToError would turn EEXIST into ERROR_ALREADY_EXISTS, but a copy reports
        // ERROR_FILE_EXISTS. The code is taken before close can change errno.
        uint32_t e = errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToError(errno, to);
        close(in);
        return e;
    }
    uint32_t result = ERROR_SUCCESS;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = ErrnoToError(errno, from);
            break;
        }
        if (n == 0)
            break;
        // write may accept less than it is given. If 40000 of 65536 bytes go out, the next round
        // sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                // A write of zero bytes is treated as a full disk, which also keeps the loop from
                // running forever.
                result = w == 0 ? ERROR_DISK_FULL : ErrnoToError(errno, to);
                break;
            }
            done += w;
        }
        // The break above leaves only the inner loop; this one ends the copy.
        if (result)
            break;
    }
    if (result == ERROR_SUCCESS) {
        // The mode comes last, because setting a user attribute needs write permission on the
        // file, which a copied 0444 would take away. The times come from the stat made before
        // reading, so the access time is the one from before the copy.
        CopyXattrs(in, out);
        struct timespec times[2] = {src.st_atim, src.st_mtim};
        futimens(out, times);
        fchmod(out, src.st_mode & 07777);  // carries the read-only bit
    }
    close(in);
    close(out);
    // A partly written target is removed, so a failed copy does not leave a file that looks
    // complete.
    if (result != ERROR_SUCCESS)
        unlink(to.c_str());
    return result;
}

}  // namespace plat

using namespace plat;

// ---- attributes -------------------------------------------------------------------------------------------

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpFileName, &t, &error)) {
        SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    FileInfo info;
    if (!InfoOfPath(t.linux, &info)) {
        SetLastError(ErrnoToError(errno, t.linux));
        return INVALID_FILE_ATTRIBUTES;
    }
    return info.attributes;
}

BOOL WINAPI GetFileAttributesExA(LPCSTR lpFileName, GET_FILEEX_INFO_LEVELS level, LPVOID lpFileInformation) {
    if (level != GetFileExInfoStandard || !lpFileInformation)
        return Fail(ERROR_INVALID_PARAMETER);
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpFileName, &t, &error))
        return Fail(error);
    FileInfo info;
    if (!InfoOfPath(t.linux, &info))
        return Fail(ErrnoToError(errno, t.linux));
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    data->dwFileAttributes = info.attributes;
    data->ftCreationTime = info.creation;
    data->ftLastAccessTime = info.access;
    data->ftLastWriteTime = info.write;
    // The size is split into two 32-bit halves: 5 GiB (0x140000000) gives high 1 and low
    // 0x40000000.
    data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(info.size);
    return TRUE;
}

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpFileName, &t, &error))
        return Fail(error);
    struct stat st {};
    if (stat(t.linux.c_str(), &st) != 0)
        return Fail(ErrnoToError(errno, t.linux));
    // Callers often pass back what GetFileAttributesA gave them, so the two marks that cannot be
    // stored are dropped. NORMAL alone becomes 0, which clears the other marks and makes a file
    // writable again.
    if (!StoreAttributes(t.linux, dwFileAttributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL)))
        return Fail(ErrnoToError(errno, t.linux));
    return TRUE;
}

// ---- copy, move, delete ------------------------------------------------------------------------------------

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    Target from, to;
    uint32_t error = 0;
    // The paths are resolved in order, so when both are bad the source decides the error.
    if (!ResolveTarget(lpExistingFileName, &from, &error) || !ResolveTarget(lpNewFileName, &to, &error))
        return Fail(error);
    if (!ValidLastName(to.full))
        return Fail(ERROR_INVALID_NAME);
    error = CopyFileContents(from.linux, to.linux, bFailIfExists != 0);
    return error ? Fail(error) : TRUE;
}

// Tries a plain rename first and copies only when the two paths lie on different devices and the
// caller allows it. The checks before it are needed because Linux rename replaces an existing file
// without asking.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (!lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);  // delete at reboot is not for this machine
    Target from, to;
    uint32_t error = 0;
    if (!ResolveTarget(lpExistingFileName, &from, &error) || !ResolveTarget(lpNewFileName, &to, &error))
        return Fail(error);
    if (!ValidLastName(to.full))
        return Fail(ERROR_INVALID_NAME);
    ShareLock lock;
    struct stat src {};
    // lstat looks at a link itself, which is also what rename moves.
    if (lstat(from.linux.c_str(), &src) != 0)
        return Fail(ErrnoToError(errno, from.linux));
    if (OpenWithoutDeleteShare(src))
        return Fail(ERROR_SHARING_VIOLATION);
    // The target keeps the spelling the caller gave; a rename that only changes case is allowed.
    std::string target = to.linux;
    size_t slash = target.find_last_of('/');
    size_t wslash = to.full.find_last_of('\\');
    // The resolved path may carry the stored spelling of an existing file, so the caller's
    // spelling is taken from the Windows path and converted for Linux.
    std::string spelled = AnsiToUtf8(to.full.substr(wslash + 1));
    struct stat dst {};
    bool exists = lstat(target.c_str(), &dst) == 0;
    bool same = exists && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino;
    // Renaming "README.TXT" to "ReadMe.txt" can find the same file under both names. The last
    // component is then replaced by the caller's spelling, and the test for an existing target
    // does not apply.
    if (same) {
        target = target.substr(0, slash + 1) + spelled;
    } else if (exists) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
            return Fail(ERROR_ALREADY_EXISTS);
        // Folders are never replaced and never replace anything, even with the replace flag.
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || IsReadOnly(target, dst))
            return Fail(ERROR_ACCESS_DENIED);
        if (OpenWithoutDeleteShare(dst))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    if (rename(from.linux.c_str(), target.c_str()) == 0) {
        if (dwFlags & MOVEFILE_WRITE_THROUGH) {
            // the new name is on the disk when the call returns
            int dir = open(target.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                // The new name is an entry of the target's folder, so it is the folder that is
                // flushed.
                fsync(dir);
                close(dir);
            }
        }
        return TRUE;
    }
    // The source was found just before, so ENOENT points to the target's folder; passing the
    // target lets MissingError look there.
    if (errno != EXDEV)
        return Fail(ErrnoToError(errno, errno == ENOENT ? target : from.linux));
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode))
        return Fail(ERROR_NOT_SAME_DEVICE);
    // An existing target was already dealt with above, so overwriting is allowed here.
    // CopyFileContents takes its own ShareLock while this one is held, so this path relies on the
    // lock being nestable.
    error = CopyFileContents(from.linux, target, false);
    if (error)
        return Fail(error);
    // The source goes only after a complete copy; a failed one leaves it in place.
    unlink(from.linux.c_str());
    return TRUE;
}

// Without the replace flag an existing target fails with ERROR_ALREADY_EXISTS, while a file may
// still move between devices by copying.
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpFileName, &t, &error))
        return Fail(error);
    ShareLock lock;
    struct stat st {};
    if (lstat(t.linux.c_str(), &st) != 0)
        return Fail(ErrnoToError(errno, t.linux));
    if (S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // Linux lets a file be unlinked whatever its own mode, so the read-only rule is applied here.
    // Links are exempt: the mark belongs to the target, and only the link is removed.
    if (!S_ISLNK(st.st_mode) && IsReadOnly(t.linux, st))
        return Fail(ERROR_ACCESS_DENIED);
    if (OpenWithoutDeleteShare(st))
        return Fail(ERROR_SHARING_VIOLATION);
    if (unlink(t.linux.c_str()) != 0)
        return Fail(ErrnoToError(errno, t.linux));
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpPathName, &t, &error))
        return Fail(error);
    if (!ValidLastName(t.full))
        return Fail(ERROR_INVALID_NAME);
    // For mkdir, ENOENT means that a folder on the way is missing, so no lookup is needed to
    // choose the error. An existing name gives ERROR_ALREADY_EXISTS.
    if (mkdir(t.linux.c_str(), 0777) != 0)
        return Fail(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToError(errno, t.linux));
    return TRUE;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpPathName, &t, &error))
        return Fail(error);
    struct stat st {};
    if (lstat(t.linux.c_str(), &st) != 0)
        return Fail(ErrnoToError(errno, t.linux));
    // lstat does not follow links, so a link to a folder is refused here too.
    if (!S_ISDIR(st.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (IsReadOnly(t.linux, st))
        return Fail(ERROR_ACCESS_DENIED);
    // The current directory is held open by the process, as on Windows.
    std::string cwd = ToLinuxPath(CurrentDirectory());
    // The added slash limits the match to whole components: with "/a/b" as the folder, a current
    // directory of "/a/b/c" blocks the removal, but "/a/bc" does not.
    if (cwd == t.linux || cwd.rfind(t.linux + "/", 0) == 0)
        return Fail(ERROR_SHARING_VIOLATION);
    ShareLock lock;
    if (OpenWithoutDeleteShare(st))
        return Fail(ERROR_SHARING_VIOLATION);
    // rmdir may report a folder with content as EEXIST, which ErrnoToError would turn into
    // "already exists".
    if (rmdir(t.linux.c_str()) != 0)
        return Fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrnoToError(errno, t.linux));
    return TRUE;
}

// ---- path queries -------------------------------------------------------------------------------------------

DWORD WINAPI GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart) {
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string full = FullWindowsPath(lpFileName);
    DWORD n = CopyOut(full, lpBuffer, nBufferLength);
    // A length equal to the path's own means that the copy took place; a short buffer gives one
    // more, and lpFilePart is then left alone. For "C:\DATA\A.TXT" it points to offset 8, and a
    // path ending in a backslash has no file part.
    if (lpFilePart && n == full.size()) {
        size_t slash = full.find_last_of('\\');
        *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
    }
    return n;
}

DWORD WINAPI GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
    if (!lpszLongPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string path = lpszLongPath;  // names are never shortened here
    Target t;
    uint32_t error = 0;
    struct stat st {};
    if (!ResolveTarget(lpszLongPath, &t, &error)) {
        SetLastError(error);
        return 0;
    }
    // The file must exist, although the answer is simply the caller's own text.
    if (stat(t.linux.c_str(), &st) != 0) {
        SetLastError(ErrnoToError(errno, t.linux));
        return 0;
    }
    return CopyOut(path, lpszShortPath, cchBuffer);
}

// Puts the stored spelling into the caller's path from the right. With "data\a.txt" given and
// "C:\Work\Data\A.TXT" stored, two components are named out of three, so the walk starts at index
// 1 and gives "Data\A.TXT".
DWORD WINAPI GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
    if (!lpszShortPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(lpszShortPath, &t, &error)) {
        SetLastError(error);
        return 0;
    }
    struct stat st {};
    if (stat(t.linux.c_str(), &st) != 0) {
        SetLastError(ErrnoToError(errno, t.linux));
        return 0;
    }
    // Every component of the resolved Linux path already carries its stored spelling: keep the
    // caller's shape (relative stays relative) and take the stored names for its last components.
    std::string input = lpszShortPath;
    // The walk further down looks only for backslashes.
    for (char& c : input)
        if (c == '/')
            c = '\\';
    SplitPath given = Split(input);
    std::string stored = ToWindowsPath(t.linux);
    // When the Linux path has no Windows form, the caller's full path supplies the components.
    SplitPath real = Split(stored.empty() ? t.full : stored);
    size_t named = 0;
    for (const auto& p : given.parts) {
        // Dot components have no counterpart among the stored names, so counting from the right
        // would go wrong; the full path is the answer instead.
        if (p == "." || p == "..")
            return CopyOut(stored.empty() ? t.full : stored, lpszLongPath, cchBuffer);
        ++named;
    }
    std::string out;
    size_t prefixLen = input.size();
    // find where the components of the input start after its prefix
    if (!given.prefix.empty())
        prefixLen = given.prefix.size();
    else
        prefixLen = 0;
    out = input.substr(0, prefixLen);
    // The sizes are unsigned, so the comparison keeps the difference from wrapping when fewer
    // components are stored than given.
    size_t fromReal = real.parts.size() >= named ? real.parts.size() - named : 0;
    size_t pos = prefixLen;
    size_t k = fromReal;
    while (pos < input.size()) {
        // Separators are copied one at a time, so doubled and trailing ones stay as the caller
        // wrote them.
        if (input[pos] == '\\') {
            out += '\\';
            ++pos;
            continue;
        }
        size_t end = input.find('\\', pos);
        if (end == std::string::npos)
            end = input.size();
        std::string comp = input.substr(pos, end - pos);
        if (comp == "." || comp == "..")
            out += comp;
        else
            out += k < real.parts.size() ? real.parts[k++] : comp;
        pos = end;
    }
    return CopyOut(out, lpszLongPath, cchBuffer);
}

DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    // The result ends in a backslash, so a file name can be appended directly. The folder is
    // neither checked nor created.
    return CopyOut(std::string(kWindowsFolder) + "\\TEMP\\", lpBuffer, nBufferLength);
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    // Fail sets the last error, and the comma expression then returns the 0 that means failure.
    if (!lpPathName || !lpTempFileName)
        return Fail(ERROR_INVALID_PARAMETER), 0;
    std::string folder = lpPathName;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    Target t;
    uint32_t error = 0;
    struct stat st {};
    // Every failure about the folder is reported as ERROR_DIRECTORY, whichever step found it.
    if (!ResolveTarget(folder.empty() ? "." : folder.c_str(), &t, &error) || stat(t.linux.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // The number appears as up to four hexadecimal digits without padding: "C:\T\", "abc" and
    // 0x1A2B give "C:\T\abc1A2B.tmp".
    auto compose = [&](unsigned number) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return folder + prefix + hex + ".tmp";
    };
    // With a number from the caller the name is only composed: no file is created and none is
    // looked for. Only the low 16 bits count, so 0x10000 starts a search just as 0 does.
    if (uUnique & 0xFFFF) {
        std::string name = compose(uUnique);
        // The terminator must fit within MAX_PATH too, so a name of exactly that length is already
        // too long.
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFF;
    }
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Clock and process id spread the starting points, so processes that ask together seldom try
    // the same names.
    unsigned start = static_cast<unsigned>((now.tv_nsec / 1000 + getpid()) & 0xFFFF);
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        // Yields each number from 1 to 0xFFFF once and never 0, which would mean failure. A start
        // of 0xFFFE gives 0xFFFF, then 1.
        unsigned number = (start + i) % 0xFFFF + 1;
        std::string name = compose(number);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        Target file;
        if (!ResolveTarget(name.c_str(), &file, &error))
            break;
        // O_EXCL tests and creates in one step, so two processes cannot get the same name. The
        // empty file stays behind to reserve it.
        int fd = open(file.linux.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        // Only a taken name is worth another number; any other error would come back each time.
        if (errno != EEXIST) {
            error = ErrnoToError(errno, file.linux);
            break;
        }
    }
    // If all numbers were taken, error is still 0 from the successful resolutions.
    SetLastError(error ? error : ERROR_FILE_EXISTS);
    return 0;
}

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOut(kWindowsFolder, lpBuffer, uSize);
}

UINT WINAPI GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
    return CopyOut(std::string(kWindowsFolder) + "\\SYSTEM32", lpBuffer, uSize);
}

// Returns 0 on success, a negative value for a name without a valid title, and otherwise the
// buffer size needed.
short WINAPI GetFileTitleA(LPCSTR lpszFile, LPSTR lpszTitle, WORD cchSize) {
    if (!lpszFile || !*lpszFile)
        return -1;
    std::string path = lpszFile;
    // The colon counts as a separator, so "C:a.txt" gives "a.txt".
    size_t cut = path.find_last_of("\\/:");
    std::string title = cut == std::string::npos ? path : path.substr(cut + 1);
    if (title.empty())
        return -1;  // a folder has no title
    for (unsigned char c : title)
        if (c < 32 || std::strchr("<>|\"*?", c))
            return -1;
    // The size includes the terminator: "a.txt" needs 6, and a smaller or null buffer gets 6 back
    // with nothing written.
    if (!lpszTitle || cchSize < title.size() + 1)
        return static_cast<short>(title.size() + 1);
    std::memcpy(lpszTitle, title.c_str(), title.size() + 1);
    return 0;
}
