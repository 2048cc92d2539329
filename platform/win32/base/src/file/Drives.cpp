// Drives and volumes from the root's machine.ini: [Drives] kinds, [Volumes] labels and serial
// numbers, [Connections] network drives; free space from [Drive Sizes] (KB) less what the drive's
// folder holds, so that a drive can run low, else from the file system of the drive's folder.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "file/FileInternal.h"
#include "plat/IniFile.h"
#include "plat/Paths.h"
#include "plat/System.h"
#include "w32system.h"

using namespace plat;

namespace {

// The drive letter of a root argument ("C:\", "C:", "c"); NULL means the current drive. Answers
// 0 for a path that is not a drive root.
char RootLetter(LPCSTR root) {
    // The first three characters of a current directory such as "C:\Work" are its root, "C:\". If
    // the directory is a network path they begin with a slash and the letter check below rejects
    // them.
    std::string r = root ? std::string(root) : CurrentDirectory().substr(0, 3);
    if (r.empty())
        return 0;
    char c = r[0];
    if (c >= 'a' && c <= 'z')
        c = char(c - 32);
    if (c < 'A' || c > 'Z')
        return 0;
    // Accepts exactly three shapes: the letter alone, the letter and a colon, or those and one
    // slash of either kind. "C:\Windows" falls through to 0.
    if (r.size() == 1 || r == std::string(1, r[0]) + ":" || (r.size() == 3 && r[1] == ':' && (r[2] == '\\' || r[2] == '/')))
        return c;
    return 0;
}

// None leaves the switch and shares the answer DRIVE_NO_ROOT_DIR with a value that matches no
// case.
UINT TypeOf(DriveKind kind) {
    switch (kind) {
    case DriveKind::Fixed: return DRIVE_FIXED;
    case DriveKind::Cdrom: return DRIVE_CDROM;
    case DriveKind::Removable: return DRIVE_REMOVABLE;
    case DriveKind::Remote: return DRIVE_REMOTE;
    case DriveKind::Ram: return DRIVE_RAMDISK;
    case DriveKind::None: break;
    }
    return DRIVE_NO_ROOT_DIR;
}

// Bit 0 is A and bit 25 is Z: a machine with only A and C gives 1 + 4 = 5.
DWORD DriveMask() {
    DWORD mask = 0;
    for (char c = 'A'; c <= 'Z'; ++c)
        if (KindOfDrive(c) != DriveKind::None)
            mask |= 1u << (c - 'A');
    return mask;
}

// Resolves a root argument to the folder a volume query looks at.
bool VolumeFolder(LPCSTR root, char* letter, std::string* linux, uint32_t* error) {
    // Repeats the NULL rule of RootLetter because the text itself is needed below, for the network
    // check and for choosing the error.
    std::string r = root ? std::string(root) : CurrentDirectory().substr(0, 3);
    // Two leading slashes mean a network path. It has no drive letter, and the 0 stored for it
    // tells callers to skip the settings kept per letter.
    if (r.size() >= 2 && (r[0] == '\\' || r[0] == '/') && (r[1] == '\\' || r[1] == '/')) {
        Target t;
        if (!ResolveTarget(r.c_str(), &t, error))
            return false;
        *letter = 0;
        *linux = t.linux;
        return true;
    }
    char c = RootLetter(root);
    // The length separates the two failures: "C:\Windows" is longer than a root and gives
    // ERROR_DIR_NOT_ROOT, while "1:" gives ERROR_INVALID_NAME.
    if (!c) {
        *error = r.size() > 3 ? ERROR_DIR_NOT_ROOT : ERROR_INVALID_NAME;
        return false;
    }
    Target t;
    // Rebuilt with its backslash so that "c" and "C:" also resolve to the root; a bare "C:" in
    // Win32 means the current directory on that drive. The outputs are written only once this has
    // succeeded.
    std::string path = std::string(1, c) + ":\\";
    if (!ResolveTarget(path.c_str(), &t, error))
        return false;
    *letter = c;
    *linux = t.linux;
    return true;
}

// The size the machine gives a drive in [Drive Sizes] (KB), and the bytes still free in it: the size
// less the files under the drive's folder. False when the drive has no size of its own.
bool LimitedSpace(char letter, const std::string& linux, uint64_t* total, uint64_t* free) {
    // A network folder has no letter to look up, so it never has a configured size.
    if (!letter)
        return false;
    const std::string text = MachineSetting("Drive Sizes", std::string(1, letter));
    if (text.empty())
        return false;
    // The setting is in KB: 1000 becomes 1024000 bytes. Text that does not start with a number
    // reads as 0 and makes a full drive of no size, which differs from an absent setting.
    const uint64_t size = std::strtoull(text.c_str(), nullptr, 10) * 1024;
    namespace fs = std::filesystem;
    // Added up afresh by walking the whole tree on every query, so files written or deleted count
    // at once, at a cost that grows with the folder. When the files exceed the size the free space
    // is held at 0, since the unsigned subtraction would wrap to a huge number.
    uint64_t used = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(linux, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which controls the loop, so that failing to examine one entry does
        // not end the walk.
        std::error_code fileError;
        if (it->is_regular_file(fileError))
            used += it->file_size(fileError);
    }
    *total = size;
    *free = used < size ? size - used : 0;
    return true;
}

}  // namespace

UINT WINAPI GetDriveTypeA(LPCSTR lpRootPathName) {
    std::string r = lpRootPathName ? lpRootPathName : "";
    // A network path counts as a remote drive only if it resolves to an existing directory. The
    // error code is dropped, as the only answer this call gives is a drive type.
    if (r.size() >= 2 && (r[0] == '\\' || r[0] == '/') && (r[1] == '\\' || r[1] == '/')) {
        Target t;
        uint32_t error = 0;
        struct stat st {};
        if (ResolveTarget(r.c_str(), &t, &error) && stat(t.linux.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return DRIVE_REMOTE;
        return DRIVE_NO_ROOT_DIR;
    }
    // Passes the original pointer, not r: NULL must reach RootLetter to mean the current drive,
    // whereas r has already turned it into an empty string, which is no root.
    char c = RootLetter(lpRootPathName);
    return c ? TypeOf(KindOfDrive(c)) : DRIVE_NO_ROOT_DIR;
}

DWORD WINAPI GetLogicalDrives(void) {
    // Clears the last error so that a mask of 0 reads as a machine without drives, not as a
    // failure.
    SetLastError(ERROR_SUCCESS);
    return DriveMask();
}

DWORD WINAPI GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string list;
    DWORD mask = DriveMask();
    for (int i = 0; i < 26; ++i) {
        // Each drive adds four characters, its own terminator included, and one more zero ends the
        // list. A and C make 8 characters.
        if (mask & (1u << i)) {
            list += char('A' + i);
            list += ":\\";
            list += '\0';
        }
    }
    // Too small a buffer gets the size needed with the final zero, 9 for two drives, and success
    // gets the length without it, 8. A result larger than nBufferLength therefore means nothing
    // was copied.
    if (!lpBuffer || nBufferLength < list.size() + 1)
        return static_cast<DWORD>(list.size() + 1);
    std::memcpy(lpBuffer, list.data(), list.size());
    lpBuffer[list.size()] = 0;
    return static_cast<DWORD>(list.size());
}

BOOL WINAPI GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                  LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                  LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                                  DWORD nFileSystemNameSize) {
    char letter = 0;
    std::string linux;
    uint32_t error = 0;
    if (!VolumeFolder(lpRootPathName, &letter, &linux, &error))
        return Fail(error);
    // Letter 0 means a network folder, which is reported as remote with an empty label and serial
    // number 0.
    DriveKind kind = letter ? KindOfDrive(letter) : DriveKind::Remote;
    std::string label, serialText;
    if (letter) {
        // The setting has the form label,serial: "DATA,1A2B" gives the label DATA and the serial
        // text 1A2B. Without a comma the whole text is the label and the serial text stays empty.
        std::string volume = MachineSetting("Volumes", std::string(1, letter));
        size_t comma = volume.find(',');
        label = volume.substr(0, comma);
        serialText = comma == std::string::npos ? std::string() : volume.substr(comma + 1);
        if (kind == DriveKind::Cdrom) {
            // the loaded disc may bring its own label and number
            label = BenchSetting("CD", "Label", label);
            serialText = BenchSetting("CD", "Serial", serialText);
        }
    }
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    // Read as hexadecimal without needing a 0x. Reading stops at the first other character, so a
    // dash would cut the number short, and empty text gives 0.
    DWORD serial = static_cast<DWORD>(std::strtoul(serialText.c_str(), nullptr, 16));
    // Fixed, remote and RAM drives all take the last branch, here and in the flags below, so the
    // name and the flags have to be changed together.
    const char* fs = kind == DriveKind::Cdrom ? "CDFS" : kind == DriveKind::Removable ? "FAT" : "NTFS";
    DWORD flags = kind == DriveKind::Cdrom
                      ? (FILE_READ_ONLY_VOLUME | FILE_UNICODE_ON_DISK | FILE_CASE_SENSITIVE_SEARCH)
                      : kind == DriveKind::Removable
                            ? (FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK)
                            : (FILE_CASE_SENSITIVE_SEARCH | FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK |
                               FILE_PERSISTENT_ACLS);
    if (lpVolumeNameBuffer) {
        // The size must cover the terminator. The buffers are filled in turn, so when the file
        // system name does not fit, the label has already been written although the call fails.
        if (nVolumeNameSize < label.size() + 1)
            return Fail(ERROR_BAD_LENGTH);
        std::memcpy(lpVolumeNameBuffer, label.c_str(), label.size() + 1);
    }
    if (lpFileSystemNameBuffer) {
        if (nFileSystemNameSize < std::strlen(fs) + 1)
            return Fail(ERROR_BAD_LENGTH);
        std::memcpy(lpFileSystemNameBuffer, fs, std::strlen(fs) + 1);
    }
    if (lpVolumeSerialNumber)
        *lpVolumeSerialNumber = serial;
    if (lpMaximumComponentLength)
        *lpMaximumComponentLength = 255;
    if (lpFileSystemFlags)
        *lpFileSystemFlags = flags;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                              LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
    char letter = 0;
    std::string linux;
    uint32_t error = 0;
    if (!VolumeFolder(lpRootPathName, &letter, &linux, &error))
        return Fail(error);
    struct statvfs vfs {};
    if (statvfs(linux.c_str(), &vfs) != 0)
        return Fail(ErrnoToError(errno, linux));
    // The old call speaks of 32 KB clusters. On the 95 family it never reports more than the 65526
    // clusters of the file systems it was made for, so it tops out just under 2 GB as it did there;
    // the NT family reports the whole drive, so both calls give one answer for the same drive.
    constexpr uint64_t kCluster = 32768;
    // 65526 clusters of 32768 bytes are 2147155968 bytes, which still fits a signed 32-bit number.
    // The other limit is the largest DWORD, so the casts below cannot wrap.
    const uint64_t kMaxClusters =
        CurrentOsVersion().platformId == VER_PLATFORM_WIN32_WINDOWS ? 65526 : 0xFFFFFFFFull;
    // statvfs counts in units of f_frsize, and the cast makes the product 64 bits wide before the
    // division. A million blocks of 4096 bytes become 125000 clusters.
    uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize / kCluster;
    uint64_t free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize / kCluster;
    uint64_t limitTotal = 0, limitFree = 0;
    // The configured size replaces the total, but the free count is the smaller of the two, so the
    // answer never promises more than the host file system can hold.
    if (LimitedSpace(letter, linux, &limitTotal, &limitFree)) {
        total = limitTotal / kCluster;
        free = std::min(free, limitFree / kCluster);
    }
    // A disc takes no writes, so it reports no free space whatever the host folder has.
    if (letter && KindOfDrive(letter) == DriveKind::Cdrom)
        free = 0;
    // 32768 / 512 gives 64 sectors, which keeps sectors times bytes equal to the cluster size used
    // for the counts.
    if (lpSectorsPerCluster)
        *lpSectorsPerCluster = kCluster / 512;
    if (lpBytesPerSector)
        *lpBytesPerSector = 512;
    if (lpNumberOfFreeClusters)
        *lpNumberOfFreeClusters = static_cast<DWORD>(std::min(free, kMaxClusters));
    if (lpTotalNumberOfClusters)
        *lpTotalNumberOfClusters = static_cast<DWORD>(std::min(total, kMaxClusters));
    return TRUE;
}

BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
    // Takes any directory, not just a root, and NULL means the whole current directory. This is
    // why it goes through ResolveTarget and checks for a directory itself instead of relying on
    // VolumeFolder.
    std::string folder = lpDirectoryName ? lpDirectoryName : CurrentDirectory();
    Target t;
    uint32_t error = 0;
    if (!ResolveTarget(folder.c_str(), &t, &error))
        return Fail(error);
    struct stat st {};
    if (stat(t.linux.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND);
    struct statvfs vfs {};
    if (statvfs(t.linux.c_str(), &vfs) != 0)
        return Fail(ErrnoToError(errno, t.linux));
    bool cd = t.drive && KindOfDrive(t.drive) == DriveKind::Cdrom;
    // f_bavail is what an ordinary user may still take, while f_bfree also counts blocks reserved
    // for the superuser, so the two answers can differ.
    uint64_t avail = cd ? 0 : static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    uint64_t freeAll = cd ? 0 : static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize;
    uint64_t total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    char letter = 0;
    std::string root;
    uint64_t limitTotal = 0, limitFree = 0;
    // The limit belongs to the whole drive, so its files are counted from the root; measuring from
    // the directory asked about would miss the rest. Unlike GetDiskFreeSpaceA, this call works in
    // bytes and applies no cluster limit.
    if (t.drive && VolumeFolder((std::string(1, t.drive) + ":\\").c_str(), &letter, &root, &error) &&
        LimitedSpace(letter, root, &limitTotal, &limitFree)) {
        total = limitTotal;
        avail = std::min(avail, limitFree);
        freeAll = std::min(freeAll, limitFree);
    }
    if (lpFreeBytesAvailableToCaller)
        lpFreeBytesAvailableToCaller->QuadPart = avail;
    if (lpTotalNumberOfBytes)
        lpTotalNumberOfBytes->QuadPart = total;
    if (lpTotalNumberOfFreeBytes)
        lpTotalNumberOfFreeBytes->QuadPart = freeAll;
    return TRUE;
}
