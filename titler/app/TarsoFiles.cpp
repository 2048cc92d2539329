/*
 * Answers questions about volumes and files with the ANSI Windows calls and CFile, and matches a
 * raster against a table of video standards. The functions share no state and can be called in any
 * order. A path that cannot be used yields a fallback value (8, FALSE or an empty string), so
 * callers have to test the result.
 */
#include "app/TarsoFiles.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <vector>

#include "lang/KError.h"
#include "render/RASTER.h"

int GetMaxNameLength(const char* drivePath) {
    // The volume that holds the path: its drive, or the server and share of a network path; a
    // path without either asks the current drive's root.
    CString path(drivePath ? drivePath : "");
    path.Replace('/', '\\');
    CString root;
    if (path.GetLength() >= 2 && path[1] == ':') {
        root = path.Left(2);
    } else if (path.Left(2) == "\\\\") {
        // For "\\srv\share\dir" the first search finds the backslash after srv and the second the
        // one after share, which leaves "\\srv\share". If either is missing, the whole path is
        // taken.
        int end = path.Find('\\', 2);
        end = end < 0 ? -1 : path.Find('\\', end + 1);
        root = end < 0 ? path : path.Left(end);
    }
    // GetVolumeInformation requires the trailing backslash. A path with no drive or share arrives
    // here empty and becomes "\", the current drive's root.
    if (root.IsEmpty() || root[root.GetLength() - 1] != '\\')
        root += '\\';
    DWORD maxLength = 0;
    DWORD flags = 0;
    // 12 is the length of an 8.3 name with its dot; the part before the dot has 8.
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, &maxLength, &flags, nullptr, 0) ||
        maxLength == 12)
        return 8;
    return static_cast<int>(maxLength);
}

BOOL TarsoFileReadAscii(const char* path, CString& text) {
    text.Empty();
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    const ULONGLONG length = file.GetLength();
    std::vector<char> buffer;
    try {
        // The limit keeps the length plus one within an int, which the casts below rely on. A file
        // too long is handled like a failed allocation.
        if (length > 0x7FFFFFFE)
            throw std::bad_alloc();
        // The extra byte keeps the buffer from being empty for a file of length 0.
        buffer.resize(static_cast<size_t>(length) + 1);
    } catch (const std::bad_alloc&) {
        k_message("TarsoFileReadAscii:memory exception");
        return FALSE;
    }
    const UINT got = file.Read(buffer.data(), static_cast<UINT>(length));
    if (got != length)
        return FALSE;
    if (got >= 2 && static_cast<BYTE>(buffer[0]) == 0xFF && static_cast<BYTE>(buffer[1]) == 0xFE) {
        // A file of 7 bytes gives (7 - 2) / 2 = 2 units; the odd last byte is dropped.
        const int units = static_cast<int>((got - 2) / 2);
        // A file of only the mark (and perhaps one odd byte) is an empty text.
        if (units == 0)
            return TRUE;
        std::vector<WCHAR> wide(static_cast<size_t>(units));
        std::memcpy(wide.data(), buffer.data() + 2, static_cast<size_t>(units) * 2);
        // The first call only measures. As the unit count is passed, no terminating zero is
        // counted, and ReleaseBuffer gets the exact length.
        const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            char* out = text.GetBuffer(bytes);
            WideCharToMultiByte(CP_ACP, 0, wide.data(), units, out, bytes, nullptr, nullptr);
            text.ReleaseBuffer(bytes);
        }
        return TRUE;
    }
    // Giving the length keeps zero bytes inside the text, where a plain C string would end.
    text = CString(buffer.data(), static_cast<int>(got));
    return TRUE;
}

BOOL FileExists(const char* path) {
    return path && *path && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

CString FileDateText(const char* path) {
    // Sharing for writing lets the date be read while another program has the file open for
    // writing.
    HANDLE file = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                     nullptr)
                       : INVALID_HANDLE_VALUE;
    if (file == INVALID_HANDLE_VALUE)
        return CString();
    FILETIME written{}, local{};
    SYSTEMTIME time{};
    const BOOL read = GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
                      FileTimeToSystemTime(&local, &time);
    // The handle is closed before the result is tested, so both ways out release it.
    CloseHandle(file);
    if (!read)
        return CString();
    char date[64] = "", clock[64] = "";
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, sizeof date);
    GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, sizeof clock);
    return CString(date) + " " + clock;
}

int GetRasterStandardName(const RASTER& raster, CString& text) {
    struct Standard {
        const char* name;
        int width;
        int height;
        double aspect;
    };
    static const Standard kStandards[] = {
        {"VGA", 640, 480, 4.0 / 3.0},          {"NTSC", 720, 486, 4.0 / 3.0},
        {"PAL", 720, 576, 4.0 / 3.0},          {"PAL VGA", 768, 576, 4.0 / 3.0},
        {"NTSC 16x9", 720, 486, 16.0 / 9.0},   {"PAL 16x9", 720, 576, 16.0 / 9.0},
        {"NTSC 480", 720, 480, 4.0 / 3.0},     {"PAL572", 720, 572, 4.0 / 3.0},
        {"PAL572 16x9", 720, 572, 16.0 / 9.0}, {"NTSC 480 16x9", 720, 480, 16.0 / 9.0},
    };
    if (raster.IsEmpty()) {
        text = "Unknown";
        return 0;
    }
    // The aspect must be equal to the last bit, so a raster has to compute it as the table does:
    // 720 by 486 with 1.333 is "Custom", with 4.0 / 3.0 "NTSC".
    for (const Standard& s : kStandards)
        if (raster.Width() == s.width && raster.Height() == s.height && raster.aspect == s.aspect) {
            text = s.name;
            return 1;
        }
    text = "Custom";
    return 0;
}
