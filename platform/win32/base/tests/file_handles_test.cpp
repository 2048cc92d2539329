// File handles: dispositions, reads and writes, positions, share modes within and across
// processes, attributes, whole-file operations, and the DOS devices of the bench.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kavlo/TempRoot.h"
#include "plat/Devices.h"
#include "plat/MachineLayout.h"
#include "plat/Paths.h"
#include "plat/Root.h"
#include "plat/Shared.h"
#include "windows.h"

using kavlo::test::RunInChildProcess;
using kavlo::test::TempRoot;
namespace fs = std::filesystem;

namespace {

// Exercises the Win32 file calls inside a temporary machine root and checks them from two sides:
// by handles, results and last errors, and by looking at the same files on the host with Slurp and
// std::filesystem. The FileHandles fixture gives each test a root of its own, whose TEMP folder is
// known both as a host path and as C:\WINDOWS\TEMP. Claims that must hold between processes are
// tried from child processes, which answer with an exit code. CountingPort plays the device behind
// a port. A last error must be read directly after the call it belongs to.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates missing folders and replaces any earlier content, which the copy test uses to tell a
// refused copy from one that was made. Binary mode keeps the bytes as given.
void Put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Opens an existing file unless told otherwise. The last parameter carries file attributes as well
// as FILE_FLAG values, because CreateFileA takes both in one argument.
HANDLE FileHandlesOpen(const char* name, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING, DWORD flags = 0) {
    return CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
}

class FileHandles : public ::testing::Test {
protected:
    TempRoot root;
    // Built from root, so it must stay declared after it: members are initialized in the order of
    // declaration.
    const std::string temp = root.Linux("drive_c/WINDOWS/TEMP");
};

TEST_F(FileHandles, Dispositions) {
    const char* name = "C:\\Windows\\Temp\\Data.bin";
    HANDLE h = FileHandlesOpen(name, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A missing folder is told apart from a missing file in an existing folder.
    EXPECT_EQ(FileHandlesOpen("C:\\Windows\\NoSuch\\Data.bin", GENERIC_READ, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Truncating needs write access. The file does not exist yet either, so this also shows that
    // the arguments are checked before the file is looked for.
    EXPECT_EQ(FileHandlesOpen(name, GENERIC_READ, 0, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    h = FileHandlesOpen(name, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Success has to clear the last error, which still held the failure of the refused truncation.
    EXPECT_EQ(GetLastError(), 0u);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    CloseHandle(h);
    EXPECT_EQ(Slurp(temp + "/Data.bin"), "hello world");  // created under the name as written

    EXPECT_EQ(FileHandlesOpen(name, GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    // Another spelling finds the same file. The open succeeds and still sets ERROR_ALREADY_EXISTS,
    // so the handle decides about success and the last error only tells whether the file was
    // there. The size of 11 shows that the content was kept.
    h = FileHandlesOpen("c:\\windows\\temp\\DATA.BIN", GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);
    CloseHandle(h);

    // Reports the existing file in the same way as OPEN_ALWAYS but empties it.
    h = FileHandlesOpen(name, GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);

    Put(temp + "/Data.bin", "abc");
    h = FileHandlesOpen(name, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);

    h = FileHandlesOpen("C:\\WINDOWS\\TEMP\\fresh.bin", GENERIC_WRITE, 0, OPEN_ALWAYS);
    // Zero is how OPEN_ALWAYS says that it had to create the file.
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(h);
    EXPECT_TRUE(fs::exists(temp + "/fresh.bin"));

    // A wildcard cannot be part of a name to create.
    EXPECT_EQ(FileHandlesOpen("C:\\WINDOWS\\TEMP\\bad?name", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    EXPECT_EQ(FileHandlesOpen("Q:\\x", GENERIC_READ, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileHandles, FoldersOpenOnlyWithBackupSemantics) {
    EXPECT_EQ(FileHandlesOpen("C:\\WINDOWS", GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The backup flag allows a handle on a folder, good for queries such as the one below, but
    // reading bytes from it must still fail.
    HANDLE h = FileHandlesOpen("C:\\WINDOWS", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info;
    EXPECT_TRUE(GetFileInformationByHandle(h, &info));
    EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // The same serial number that GetVolumeInformationA reports for C: in the drive tests.
    EXPECT_EQ(info.dwVolumeSerialNumber, 0x1C2A3E4Fu);
    char byte;
    DWORD n;
    EXPECT_FALSE(ReadFile(h, &byte, 1, &n, nullptr));
    CloseHandle(h);
}

TEST_F(FileHandles, PositionsAndSizes) {
    HANDLE h = FileHandlesOpen("C:\\pos.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(h, "0123456789", 10, &n, nullptr);
    // The position is followed through the next steps: 2, then 5 after reading three bytes, 9 from
    // the end of ten bytes, and back to 5.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buf[16] = {};
    EXPECT_TRUE(ReadFile(h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "234");
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), 5u);
    // before the start: refused, position kept
    EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);
    // a position past 4 GB needs the high part
    LONG high = 1;
    // High part 1 and low part 16 make 4294967312. Only the low part is returned, and the last
    // error must be cleared of the refused seek before it.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(high, 1);
    high = 0;
    // Moving by zero asks for the position, and the high part comes back through the pointer.
    EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 16u);
    EXPECT_EQ(high, 1);
    // Without a pointer for the high part a position past 4 GB cannot be reported, so even a move
    // by zero fails here.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    // 0xFFFFFFFF is a valid low part: the last error tells
    high = 0;
    // With a high part of 0 the low part -1 is read as unsigned, which makes the position
    // 4294967295. The return value equals the failure value although the call succeeded.
    EXPECT_EQ(SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), 0u);

    LARGE_INTEGER to, now;
    to.QuadPart = 4;
    EXPECT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, 4);
    // Cuts the file at the current position, so the ten bytes become four. The far positions above
    // did not make the file longer.
    EXPECT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 4);
    // reading at the end answers no bytes and success
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_EQ(GetFileType(h), static_cast<DWORD>(FILE_TYPE_DISK));

    FILETIME write{};
    // The fields are year, month, day of week, day and then the time: 3 February 2001, 04:05:06.
    // The day of week is ignored in the conversion.
    SYSTEMTIME st = {2001, 2, 0, 3, 4, 5, 6, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &write));
    // A null pointer leaves that time as it is; here the access time is not set.
    EXPECT_TRUE(SetFileTime(h, &write, nullptr, &write));
    FILETIME c{}, a{}, w{};
    EXPECT_TRUE(GetFileTime(h, &c, &a, &w));
    EXPECT_EQ(CompareFileTime(&w, &write), 0);
    EXPECT_EQ(CompareFileTime(&c, &write), 0);
    CloseHandle(h);
    EXPECT_EQ(fs::file_size(root.Linux("drive_c/pos.bin")), 4u);
}

TEST_F(FileHandles, ReadAndWriteNeedTheirAccess) {
    Put(temp + "/a.txt", "abc");
    HANDLE r = FileHandlesOpen("C:\\WINDOWS\\TEMP\\a.txt", GENERIC_READ, FILE_SHARE_READ);
    DWORD n;
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(r);
    // The handle was closed just above and is used again on purpose: a closed handle must be
    // recognized as invalid.
    EXPECT_FALSE(ReadFile(r, &n, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Two opens of the same file, in order, and whether the second one may succeed while the first is
// still held.
struct ShareCase {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool allowed;
};

TEST_F(FileHandles, ShareModes) {
    Put(temp + "/shared.dat", "data");
    const char* name = "C:\\WINDOWS\\TEMP\\SHARED.DAT";
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = R | W;
    const DWORD denyWrite = FILE_SHARE_READ, denyNone = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The check runs both ways: the second access must be allowed by the first share mode, and the
    // first access by the second share mode. In the fourth row the first handle would let the
    // reader in, but the reader does not share writing and the first handle writes, so it is
    // refused. In the seventh row the first handle shares only writing, so a reader fails.
    const ShareCase cases[] = {
        {R, denyWrite, R, denyWrite, true},     // two readers that deny writing
        {R, denyWrite, W, denyNone, false},     // deny-write blocks a writer
        {RW, denyWrite, R, denyNone, true},     // a reader that shares writing joins a writer
        {RW, denyNone, R, denyWrite, false},    // one that denies writing cannot
        {RW, denyNone, RW, denyNone, true},     // deny-none allows all
        {R, 0, R, denyNone, false},             // exclusive
        {W, FILE_SHARE_WRITE, R, denyNone, false},
        {0, 0, RW, 0, true},                    // attribute-only opens take no part
    };
    for (const auto& c : cases) {
        HANDLE first = FileHandlesOpen(name, c.firstAccess, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = FileHandlesOpen(name, c.secondAccess, c.secondShare);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed)
            << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        CloseHandle(first);
    }
    // closing releases the claim
    HANDLE h = FileHandlesOpen(name, RW, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    h = FileHandlesOpen(name, RW, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(FileHandles, DeleteOfAnOpenFile) {
    Put(temp + "/open.dat", "x");
    const char* name = "C:\\WINDOWS\\TEMP\\open.dat";
    // Deleting is not shared here, so both deleting and renaming must fail while the handle is
    // open.
    HANDLE h = FileHandlesOpen(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_FALSE(DeleteFileA(name));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFileA(name, "C:\\WINDOWS\\TEMP\\moved.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(h);
    // With FILE_SHARE_DELETE the delete succeeds under the open handle, and once that is closed
    // the name is gone.
    h = FileHandlesOpen(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    EXPECT_TRUE(DeleteFileA(name));
    CloseHandle(h);
    EXPECT_FALSE(DeleteFileA(name));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // delete on close
    h = FileHandlesOpen("C:\\WINDOWS\\TEMP\\scratch", GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(temp + "/scratch"));
    CloseHandle(h);
    EXPECT_FALSE(fs::exists(temp + "/scratch"));
}

TEST_F(FileHandles, SharingHoldsAcrossProcessesOfOneRoot) {
    Put(temp + "/movie.avi", "frames");
    const char* name = "C:\\WINDOWS\\TEMP\\movie.avi";
    HANDLE h = FileHandlesOpen(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);  // deny write
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The child answers with its exit code: 1 to 5 name the step that went wrong, 0 means that all
    // of them held.
    int rc = RunInChildProcess([name] {
        HANDLE w = FileHandlesOpen(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (w != INVALID_HANDLE_VALUE)
            return 1;
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return 2;
        // Reading is what the parent shares, and this open in turn shares the writing that the
        // parent already does, so it must succeed.
        HANDLE r = FileHandlesOpen(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (r == INVALID_HANDLE_VALUE)
            return 3;
        if (DeleteFileA(name) || GetLastError() != ERROR_SHARING_VIOLATION)
            return 4;
        // this child holds a claim of its own, left behind when it dies
        return FileHandlesOpen("C:\\WINDOWS\\TEMP\\movie.avi", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE) ==
                       INVALID_HANDLE_VALUE
                   ? 5
                   : 0;
    });
    EXPECT_EQ(rc, 0);
    CloseHandle(h);
    // the dead child's handles do not block anyone
    h = FileHandlesOpen(name, GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    // Now the parent shares nothing, so the child is refused even though it shares everything
    // itself.
    EXPECT_EQ(RunInChildProcess([name] {
                  return FileHandlesOpen(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) ==
                                 INVALID_HANDLE_VALUE
                             ? 0
                             : 1;
              }),
              0);
    CloseHandle(h);
}

TEST_F(FileHandles, Attributes) {
    Put(temp + "/attr.txt", "x");
    const char* name = "C:\\WINDOWS\\TEMP\\ATTR.TXT";
    EXPECT_EQ(GetFileAttributesA(name), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("C:\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    // The folder exists and the file does not; in the next check the folder is missing as well,
    // and the error changes with it.
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA("C:\\none\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_TRUE(SetFileAttributesA(name, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA(name), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // The read-only attribute shows on the host as a missing write permission for the owner.
    EXPECT_EQ(fs::status(temp + "/attr.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    // a read-only file can be neither written nor deleted, even by root
    EXPECT_EQ(FileHandlesOpen(name, GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileA(name));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Attributes and size can still be read while the file is read-only.
    EXPECT_TRUE(GetFileAttributesExA(name, GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 1u);
    // Setting FILE_ATTRIBUTE_NORMAL clears the read-only and hidden bits, after which the delete
    // goes through.
    EXPECT_TRUE(SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(name), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileA(name));

    // attributes given at creation
    HANDLE h = FileHandlesOpen("C:\\WINDOWS\\TEMP\\t.tmp", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY);
    CloseHandle(h);
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\TEMP\\t.tmp"), static_cast<DWORD>(FILE_ATTRIBUTE_TEMPORARY));
}

TEST_F(FileHandles, CopyMoveAndFolders) {
    Put(temp + "/src.txt", "source");
    const char* src = "C:\\WINDOWS\\TEMP\\src.txt";
    // Hidden is set first so that the copy can be seen to take over the attributes of the source
    // along with its content and write time.
    EXPECT_TRUE(SetFileAttributesA(src, FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(CopyFileA(src, "C:\\WINDOWS\\TEMP\\copy.txt", TRUE));
    EXPECT_EQ(Slurp(temp + "/copy.txt"), "source");
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS\\TEMP\\copy.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(fs::last_write_time(temp + "/copy.txt"), fs::last_write_time(temp + "/src.txt"));
    // refusing an existing target, also under another case
    Put(temp + "/copy.txt", "kept");
    // The last argument asks for failure when the target exists. The content "kept" proves that
    // nothing was written before the refusal.
    EXPECT_FALSE(CopyFileA(src, "C:\\WINDOWS\\TEMP\\COPY.TXT", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Slurp(temp + "/copy.txt"), "kept");
    EXPECT_TRUE(CopyFileA(src, "C:\\WINDOWS\\TEMP\\COPY.TXT", FALSE));
    EXPECT_EQ(Slurp(temp + "/copy.txt"), "source");
    EXPECT_FALSE(CopyFileA("C:\\WINDOWS\\TEMP\\none", "C:\\WINDOWS\\TEMP\\x", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A move onto an existing file is refused with ERROR_ALREADY_EXISTS, where the copy above gave
    // ERROR_FILE_EXISTS. Callers that compare the codes depend on the difference.
    EXPECT_FALSE(MoveFileA(src, "C:\\WINDOWS\\TEMP\\copy.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA(src, "C:\\WINDOWS\\TEMP\\copy.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(temp + "/src.txt"));
    // The target name matches the source itself when case is ignored, and this must not count as
    // an existing target. The checks after it tell the two spellings apart on the host, so they
    // need a case-sensitive file system there.
    EXPECT_TRUE(MoveFileA("C:\\WINDOWS\\TEMP\\COPY.TXT", "C:\\WINDOWS\\TEMP\\Copy.Txt"));  // case only
    EXPECT_TRUE(fs::exists(temp + "/Copy.Txt"));
    EXPECT_FALSE(fs::exists(temp + "/copy.txt"));

    EXPECT_TRUE(CreateDirectoryA("C:\\Work", nullptr));
    EXPECT_FALSE(CreateDirectoryA("c:\\WORK", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created; a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryA("C:\\No\\Work", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(MoveFileA("C:\\WINDOWS\\TEMP\\Copy.Txt", "C:\\work\\moved.txt"));
    // The file just moved in keeps the folder from being removed.
    EXPECT_FALSE(RemoveDirectoryA("C:\\Work"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA("C:\\Work\\moved.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_TRUE(DeleteFileA("C:\\Work\\moved.txt"));
    EXPECT_TRUE(SetCurrentDirectoryA("C:\\Work"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\Work"));  // the current directory is in use
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Leaving the folder releases it, so the same removal now succeeds.
    EXPECT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\Work"));
    EXPECT_FALSE(DeleteFileA("C:\\WINDOWS"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FileHandles, TempFileNames) {
    char name[MAX_PATH];
    UINT n = GetTempFileNameA("C:\\WINDOWS\\TEMP", "vxa", 0, name);
    ASSERT_NE(n, 0u);
    char expected[MAX_PATH];
    // The return value is the number used in the name, written as upper-case hexadecimal without
    // padding.
    std::snprintf(expected, sizeof expected, "C:\\WINDOWS\\TEMP\\vxa%X.tmp", n);
    EXPECT_STREQ(name, expected);
    EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // made when uUnique is 0
    char second[MAX_PATH];
    // A trailing backslash on the folder is accepted. The file of the first call still exists, so
    // this one has to settle on another number.
    EXPECT_NE(GetTempFileNameA("C:\\WINDOWS\\TEMP\\", "vxa", 0, second), 0u);
    EXPECT_STRNE(name, second);
    // Only three characters of the prefix are used, so "undo" becomes "und". A number other than 0
    // is used and returned as given, and no file is made for it.
    EXPECT_EQ(GetTempFileNameA("C:\\WINDOWS\\TEMP", "undo", 0x1A2B, name), 0x1A2Bu);
    EXPECT_STREQ(name, "C:\\WINDOWS\\TEMP\\und1A2B.tmp");
    EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);  // only named
    EXPECT_EQ(GetTempFileNameA("C:\\NoFolder", "x", 0, name), 0u);
}

TEST_F(FileHandles, LocksBetweenHandles) {
    Put(temp + "/lock.dat", std::string(100, 'x'));
    const char* name = "C:\\WINDOWS\\TEMP\\lock.dat";
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE a = FileHandlesOpen(name, GENERIC_READ | GENERIC_WRITE, share);
    HANDLE b = FileHandlesOpen(name, GENERIC_READ | GENERIC_WRITE, share);
    // Offset and length are each given as a low and a high part, so this locks bytes 10 to 19.
    EXPECT_TRUE(LockFile(a, 10, 0, 10, 0));
    // Bytes 15 to 24 overlap the lock in 15 to 19.
    EXPECT_FALSE(LockFile(b, 15, 0, 10, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(LockFile(a, 12, 0, 1, 0));  // not even through the same handle
    // Bytes 20 to 29 only touch the first range, so both locks can stand side by side.
    EXPECT_TRUE(LockFile(b, 20, 0, 10, 0));
    // A lock is released only by the exact range that was locked; half of it is not enough.
    EXPECT_FALSE(UnlockFile(a, 10, 0, 5, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    EXPECT_TRUE(UnlockFile(a, 10, 0, 10, 0));
    // The range that handle a has just given up is free for handle b.
    EXPECT_TRUE(LockFile(b, 10, 0, 10, 0));
    CloseHandle(a);
    CloseHandle(b);
}

// A port device that accepts every request and records what reached it. Each method returns 0,
// which the file calls turn into success.
class CountingPort : public plat::PortDevice {
public:
    uint32_t Read(void* buffer, uint32_t size, uint32_t* done) override {
        // A fixed pattern lets the test see that the bytes really came from here.
        std::memset(buffer, 0x5A, size);
        *done = size;
        return 0;
    }
    uint32_t Write(const void* data, uint32_t size, uint32_t* done) override {
        written.append(static_cast<const char*>(data), size);
        *done = size;
        return 0;
    }
    // Keeps only the control code and answers without any output data.
    uint32_t IoControl(uint32_t code, const void* in, uint32_t inSize, void*, uint32_t, uint32_t* returned) override {
        lastCode = code;
        *returned = 0;
        return 0;
    }
    // Counted rather than flagged, so that a second call for one handle would show.
    void Closed() override { ++closed; }
    std::string written;
    uint32_t lastCode = 0;
    int closed = 0;
};

TEST_F(FileHandles, PortsAreExclusiveWithinARoot) {
    HANDLE lpt = FileHandlesOpen("LPT1", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(lpt, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(lpt), static_cast<DWORD>(FILE_TYPE_CHAR));
    // nothing attached: reads give nothing, writes are taken
    char buf[4];
    // Starts at a value other than 0, so the check after the read proves that the count was
    // written.
    DWORD n = 9;
    EXPECT_TRUE(ReadFile(lpt, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_TRUE(WriteFile(lpt, "ab", 2, &n, nullptr));
    EXPECT_EQ(n, 2u);
    // Without a device there is nobody to answer a control code. The same code succeeds in the
    // next test, where one is attached.
    EXPECT_FALSE(DeviceIoControl(lpt, 0x222004, nullptr, 0, nullptr, 0, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));

    // All three spellings mean the port already held above.
    for (const char* again : {"LPT1", "lpt1:", "\\\\.\\LPT1"}) {
        EXPECT_EQ(FileHandlesOpen(again, GENERIC_READ | GENERIC_WRITE, 0), INVALID_HANDLE_VALUE) << again;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    // another process of the same root sees the claim; one of another root does not
    EXPECT_EQ(RunInChildProcess([] { return FileHandlesOpen("LPT1", GENERIC_WRITE, 0) == INVALID_HANDLE_VALUE ? 0 : 1; }), 0);
    std::string otherRoot = root.Path() + "-other";
    // The other root is laid out inside the child, so the parent goes on with its own. Exit code 2
    // means that the layout failed, 1 that the port was refused.
    int rc = RunInChildProcess([otherRoot] {
        std::string error;
        if (!plat::LayOutMachineRoot(otherRoot, {}, &error))
            return 2;
        // The result is stored first because the shared objects of the other root have to be
        // removed before the child ends.
        int result = FileHandlesOpen("LPT1", GENERIC_WRITE, 0) == INVALID_HANDLE_VALUE ? 1 : 0;
        plat::RemoveRootSharedObjects();  // of the other root
        return result;
    });
    EXPECT_EQ(rc, 0);
    fs::remove_all(otherRoot);
    CloseHandle(lpt);
    lpt = FileHandlesOpen("\\\\.\\LPT1", GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(lpt, INVALID_HANDLE_VALUE);  // free again after CloseHandle
    CloseHandle(lpt);

    EXPECT_EQ(FileHandlesOpen("COM3", GENERIC_READ | GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);  // not on the bench
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE com = FileHandlesOpen("COM1", GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_NE(com, INVALID_HANDLE_VALUE);
    CloseHandle(com);

    HANDLE nul = FileHandlesOpen("NUL", GENERIC_READ | GENERIC_WRITE, 0);
    EXPECT_TRUE(WriteFile(nul, "xyz", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    // The first NUL handle is still open and was opened with share mode 0, which would shut out a
    // second open of a port.
    HANDLE nul2 = FileHandlesOpen("nul", GENERIC_WRITE, 0);
    EXPECT_NE(nul2, INVALID_HANDLE_VALUE);  // NUL is never exclusive
    CloseHandle(nul);
    CloseHandle(nul2);
}

TEST_F(FileHandles, AttachedDeviceAnswersThePort) {
    // The test keeps its own reference, so it can look at the records after the handle is closed.
    auto dev = std::make_shared<CountingPort>();
    // Attached in lower case and opened in upper case: port names are matched without regard to
    // case.
    plat::AttachPortDevice("lpt1", dev);
    HANDLE lpt = FileHandlesOpen("LPT1", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_NE(lpt, INVALID_HANDLE_VALUE);
    unsigned char buf[3] = {};
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(lpt, buf, 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    // The last byte shows that the buffer was filled to its full length.
    EXPECT_EQ(buf[2], 0x5A);
    EXPECT_TRUE(WriteFile(lpt, "go", 2, &n, nullptr));
    EXPECT_EQ(dev->written, "go");
    DWORD value = 7;
    EXPECT_TRUE(DeviceIoControl(lpt, 0x222004, &value, 4, nullptr, 0, &n, nullptr));
    EXPECT_EQ(dev->lastCode, 0x222004u);
    CloseHandle(lpt);
    // One handle was closed, so the device must have been told exactly once.
    EXPECT_EQ(dev->closed, 1);
    // A null device detaches the port again, so that it does not stay attached for whatever runs
    // next in this process.
    plat::AttachPortDevice("LPT1", nullptr);
    EXPECT_EQ(plat::PortDeviceOf("LPT1"), nullptr);
}

}  // namespace
