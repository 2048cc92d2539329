// Error codes, path resolution for access, drives of machine.ini, attributes and times.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/FileInternal.h"
#include "plat/IniFile.h"
#include "plat/Paths.h"
#include "plat/Root.h"

namespace plat {
namespace {

// Translates between Windows file conventions and what Linux stores. ResolveTarget takes a
// caller's path first: it checks the drive or share against the machine settings and the disk, and
// only then hands out a Linux path. That path feeds the information functions and StoreAttributes,
// and their errno values go through ErrnoToError. Marks that Linux has no place for live as text
// in two extended attributes, which FillInfo reads back and merges with the mode bits and times.
// No state is kept in memory here; settings are asked for on each call.
constexpr char kAttribName[] = "user.kavlo.attrib";
constexpr char kBirthName[] = "user.kavlo.btime";
constexpr uint64_t kEpochDelta = 116444736000000000ull;  // 1601 to 1970 in 100 ns
// Read-only is left out on purpose: files keep it in the mode bits, and only folders have it added
// to the stored value by hand.
constexpr DWORD kExtraMask = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                             FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;

// The root is its own parent: "/a" and a name without a slash both give "/", while "/a/b" gives
// "/a".
std::string ParentOf(const std::string& linuxPath) {
    size_t slash = linuxPath.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : linuxPath.substr(0, slash);
}

std::string Unquote(std::string v) {
    // Only one matching pair is removed. The length test keeps a lone quote from counting as both
    // ends.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Reads hexadecimal text such as "00000022", which is hidden (0x02) plus archive (0x20). A
// negative n, from a missing attribute or a file system without them, means no marks.
DWORD ParseExtra(const char* text, ssize_t n) {
    if (n <= 0)
        return 0;
    // getxattr does not terminate its value, so a bounded copy is made before strtoul.
    std::string s(text, static_cast<size_t>(n));
    return static_cast<DWORD>(std::strtoul(s.c_str(), nullptr, 16));
}

}  // namespace

uint32_t MissingError(const std::string& linuxPath) {
    // ENOENT does not say whether the last name or a folder above it is missing, so the parent is
    // looked up. This stat may change errno, which is why ErrnoToError receives the code by value.
    struct stat st {};
    std::string parent = ParentOf(linuxPath);
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

uint32_t ErrnoToError(int err, const std::string& linuxPath) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return MissingError(linuxPath);
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EBUSY: return ERROR_BUSY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EIO: return ERROR_GEN_FAILURE;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    default: return ERROR_GEN_FAILURE;
    }
}

// ---- drives -------------------------------------------------------------------------------------------

DriveKind KindOfDrive(char letter) {
    // Plain ASCII arithmetic keeps the result independent of the locale: 'c' (99) becomes 'C'
    // (67), the form used as the settings key.
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 32);
    if (letter < 'A' || letter > 'Z')
        return DriveKind::None;
    std::string kind = MachineSetting("Drives", std::string(1, letter));
    for (char& c : kind)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    if (kind == "fixed")
        return DriveKind::Fixed;
    if (kind == "cdrom")
        return DriveKind::Cdrom;
    if (kind == "removable")
        return DriveKind::Removable;
    if (kind == "remote")
        return DriveKind::Remote;
    if (kind == "ram")
        return DriveKind::Ram;
    // A letter with no recognised kind still counts as a network drive when it has a connection. A
    // kind that was recognised above wins over the connection.
    return ConnectionOf(letter).empty() ? DriveKind::None : DriveKind::Remote;
}

// The setting may be quoted and use either slash: "//srv/pub" gives "\\srv\pub". The result is
// rebuilt from server and share alone, so anything after the share is dropped.
std::string ConnectionOf(char letter) {
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 32);
    std::string unc = Unquote(MachineSetting("Connections", std::string(1, letter)));
    for (char& c : unc)
        if (c == '/')
            c = '\\';
    // The length test comes first because the two index reads need it; an absent setting ends here
    // as "no connection".
    if (unc.size() < 3 || unc[0] != '\\' || unc[1] != '\\')
        return {};
    SplitPath sp = Split(unc);
    if (sp.server.empty() || sp.share.empty())
        return {};
    return "\\\\" + sp.server + "\\" + sp.share;
}

// Any non-empty setting counts as a disc; the value is not checked against the disk.
bool CdDiscPresent() { return !BenchSetting("CD", "Disc").empty(); }

// Writes the error only on failure, and sets drive and linux only on success, though full may
// already be filled when a later check fails. Success means the drive or share is usable, not that
// the file exists.
bool ResolveTarget(const char* path, Target* target, uint32_t* error) {
    if (!path || !*path) {
        *error = ERROR_PATH_NOT_FOUND;
        return false;
    }
    target->full = FullWindowsPath(path);
    SplitPath sp = Split(target->full);
    // Device paths have to leave before the drive test, since one without a drive letter would be
    // treated as a server name below.
    if (sp.device) {
        *error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    if (sp.drive) {
        DriveKind kind = KindOfDrive(sp.drive);
        if (kind == DriveKind::None) {
            *error = ERROR_PATH_NOT_FOUND;
            return false;
        }
        // An empty CD drive is a known drive, so it answers "not ready" where an unknown letter
        // answers "path not found".
        if (kind == DriveKind::Cdrom && !CdDiscPresent()) {
            *error = ERROR_NOT_READY;
            return false;
        }
    } else {
        // "." and ".." would act as folder steps in a Linux path and could pass the stat below
        // without naming a server.
        if (sp.server.empty() || sp.server == "." || sp.server == "..") {
            *error = ERROR_BAD_NETPATH;
            return false;
        }
        struct stat st {};
        // The server is tested before the share so that the two failures stay distinct: bad
        // network path for the server, bad network name for the share.
        if (stat(ToLinuxPath("\\\\" + sp.server).c_str(), &st) != 0) {
            *error = ERROR_BAD_NETPATH;
            return false;
        }
        if (sp.share.empty() || sp.share == "." || sp.share == ".." ||
            stat(ToLinuxPath("\\\\" + sp.server + "\\" + sp.share).c_str(), &st) != 0) {
            *error = ERROR_BAD_NET_NAME;
            return false;
        }
    }
    target->drive = sp.drive;
    target->linux = ToLinuxPath(target->full);
    return true;
}

// Accepts a bare name, one trailing colon and the device prefix: "lpt1:" and "\\.\LPT1" both give
// "LPT1". The view may hold a NUL, and text from there on is ignored.
std::string DeviceNameOf(std::string_view path) {
    std::string name(path.substr(0, std::min(path.find('\0'), path.size())));
    if (name.size() > 4 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/') &&
        name[2] == '.' && (name[3] == '\\' || name[3] == '/'))
        name.erase(0, 4);
    if (!name.empty() && name.back() == ':')
        name.pop_back();
    // Length four is the longest name accepted, so "COM10" is refused, as is the "C" left over
    // from "C:".
    if (name.size() < 3 || name.size() > 4)
        return {};
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    if (name == "NUL" || name == "CON")
        return name;
    // The digit must be 1 to 9; "COM0" is an ordinary name.
    if (name.size() == 4 && (name.rfind("LPT", 0) == 0 || name.rfind("COM", 0) == 0) && name[3] >= '1' &&
        name[3] <= '9')
        return name;
    return {};
}

DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
    // A null buffer counts as too small, which lets a caller ask for the size. For five
    // characters, size 5 returns 6 and writes nothing, while size 6 returns 5.
    if (!buffer || size < text.size() + 1)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// ---- attributes and times -------------------------------------------------------------------------------

FILETIME ToFileTime(const struct timespec& ts) {
    // The sum is signed so that times before 1970 work. One second and 500 ns after 1970 gives
    // 116444736010000005.
    uint64_t ticks = static_cast<uint64_t>(static_cast<int64_t>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100 +
                                           static_cast<int64_t>(kEpochDelta));
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(ticks);
    ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return ft;
}

struct timespec FromFileTime(const FILETIME& ft) {
    int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
                    static_cast<int64_t>(kEpochDelta);
    struct timespec ts {};
    ts.tv_sec = ticks / 10000000LL;
    ts.tv_nsec = (ticks % 10000000LL) * 100;
    // Division truncates toward zero, so times before 1970 leave a negative remainder, which a
    // timespec may not hold. Five ticks before 1970 give 0 s and -500 ns, corrected to -1 s and
    // 999999500 ns.
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000L;
        ts.tv_sec -= 1;
    }
    return ts;
}

// Linux offers no call to set a file's birth time, so it is kept as decimal text. The longest
// 64-bit value has 20 digits and fits the buffer.
void StoreCreationTime(const std::string& linuxPath, const FILETIME& ft) {
    char text[32];
    uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    int n = std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(v));
    // The result is ignored: where the attribute cannot be stored, FillInfo falls back to the file
    // system's own times.
    setxattr(linuxPath.c_str(), kBirthName, text, static_cast<size_t>(n), 0);
}

DWORD StoredExtraAttributes(const std::string& linuxPath) {
    char text[32];
    ssize_t n = getxattr(linuxPath.c_str(), kAttribName, text, sizeof text - 1);
    return ParseExtra(text, n);
}

// For files only the owner's write bit counts, whatever rights the calling user has. For folders
// st gives just the type and the mark is read from the path.
bool IsReadOnly(const std::string& linuxPath, const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return (StoredExtraAttributes(linuxPath) & FILE_ATTRIBUTE_READONLY) != 0;
    return (st.st_mode & S_IWUSR) == 0;
}

// False means stat or chmod failed, with errno left for the caller. Read-only plus hidden on a
// 0644 file gives mode 0444 and "00000002"; on a folder the mode stays and "00000003" is stored.
bool StoreAttributes(const std::string& linuxPath, DWORD attributes) {
    struct stat st {};
    if (stat(linuxPath.c_str(), &st) != 0)
        return false;
    DWORD extra = attributes & kExtraMask;
    if (S_ISDIR(st.st_mode)) {
        extra |= attributes & FILE_ATTRIBUTE_READONLY;  // a folder's write bit stays usable
    } else {
        mode_t mode = st.st_mode & 07777;
        // Setting the mark clears all three write bits, but removing it gives back only the
        // owner's: 0664 becomes 0444, then 0644.
        mode_t want = (attributes & FILE_ATTRIBUTE_READONLY) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
        // chmod is for the owner only, so skipping it when nothing changes lets the other marks be
        // set without that demand.
        if (want != mode && chmod(linuxPath.c_str(), want) != 0)
            return false;
    }
    if (extra == 0) {
        // A missing attribute reads as zero, so nothing needs to be stored; failure because there
        // was none is harmless to the result.
        removexattr(linuxPath.c_str(), kAttribName);
    } else {
        char text[16];
        int n = std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(extra));
        setxattr(linuxPath.c_str(), kAttribName, text, static_cast<size_t>(n), 0);
        // file systems without user attributes keep the read-only bit only
    }
    return true;
}

namespace {

bool FillInfo(const struct statx& sx, const std::string& linuxPath, int fd, FileInfo* info) {
    bool dir = S_ISDIR(sx.stx_mode);
    char text[32];
    // With a descriptor the attributes come from the open file itself, even if its path has been
    // renamed or removed meanwhile.
    ssize_t n = fd >= 0 ? fgetxattr(fd, kAttribName, text, sizeof text - 1)
                        : getxattr(linuxPath.c_str(), kAttribName, text, sizeof text - 1);
    DWORD extra = ParseExtra(text, n);
    DWORD attrs = extra & kExtraMask;
    // Folders take read-only from the stored value, files from the owner's write bit.
    if (dir)
        attrs |= FILE_ATTRIBUTE_DIRECTORY | (extra & FILE_ATTRIBUTE_READONLY);
    else if ((sx.stx_mode & S_IWUSR) == 0)
        attrs |= FILE_ATTRIBUTE_READONLY;
    // NORMAL is valid only by itself, so it is set when no other mark is.
    if (attrs == 0)
        attrs = FILE_ATTRIBUTE_NORMAL;
    info->attributes = attrs;
    info->size = dir ? 0 : sx.stx_size;
    auto ts = [](const struct statx_timestamp& t) {
        struct timespec s {};
        s.tv_sec = t.tv_sec;
        s.tv_nsec = t.tv_nsec;
        return s;
    };
    info->write = ToFileTime(ts(sx.stx_mtime));
    info->access = ToFileTime(ts(sx.stx_atime));
    // Not every file system records a birth time; stx_mask tells whether this one did, and the
    // write time stands in otherwise. A stored creation time replaces either.
    info->creation = (sx.stx_mask & STATX_BTIME) ? ToFileTime(ts(sx.stx_btime)) : info->write;
    n = fd >= 0 ? fgetxattr(fd, kBirthName, text, sizeof text - 1)
                : getxattr(linuxPath.c_str(), kBirthName, text, sizeof text - 1);
    if (n > 0) {
        // At most 31 bytes were read, so the terminator that strtoull needs always fits.
        text[n] = 0;
        uint64_t v = std::strtoull(text, nullptr, 10);
        info->creation.dwLowDateTime = static_cast<DWORD>(v);
        info->creation.dwHighDateTime = static_cast<DWORD>(v >> 32);
    }
    info->dev = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    info->ino = sx.stx_ino;
    info->links = sx.stx_nlink;
    return true;
}

}  // namespace

bool InfoOfPath(const std::string& linuxPath, FileInfo* info) {
    struct statx sx {};
    // Flags of 0 follow links, so a link whose target is gone fails here.
    if (statx(AT_FDCWD, linuxPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    if (!FillInfo(sx, linuxPath, -1, info))
        return false;
    // A symbolic link shows its target's information with the link's own mark, as on Windows.
    struct stat own {};
    if (lstat(linuxPath.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
        // NORMAL cannot be combined with another mark, so it gives way to the link's.
        if (info->attributes == FILE_ATTRIBUTE_NORMAL)
            info->attributes = 0;
        info->attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return true;
}

bool InfoOfFd(int fd, const std::string& linuxPath, FileInfo* info) {
    struct statx sx {};
    // An empty path with AT_EMPTY_PATH makes statx describe the descriptor itself.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    return FillInfo(sx, linuxPath, fd, info);
}

// Reduces the Windows rights to the three bits of the share table: GENERIC_READ with GENERIC_WRITE
// gives 3, and executing counts as reading. A request for none of these rights gives 0.
uint32_t AccessBits(DWORD desired, DWORD flags) {
    uint32_t bits = 0;
    if (desired & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA | GENERIC_EXECUTE | FILE_EXECUTE))
        bits |= kAccessRead;
    if (desired & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA))
        bits |= kAccessWrite;
    if ((desired & (DELETE | GENERIC_ALL)) || (flags & FILE_FLAG_DELETE_ON_CLOSE))
        bits |= kAccessDelete;
    return bits;
}

}  // namespace plat
