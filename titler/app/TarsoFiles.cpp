#include "app/TarsoFiles.h"

#include <windows.h>

#include <cmath>

#include "render/RASTER.h"

int GetMaxNameLength(const char* drivePath) {
    CString root(drivePath ? drivePath : "");
    if (root.IsEmpty())
        root = "\\";
    else if (root[root.GetLength() - 1] != '\\')
        root += '\\';
    DWORD maxLength = 0;
    DWORD flags = 0;
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, &maxLength, &flags, nullptr, 0) ||
        maxLength == 12)
        return 8;
    return static_cast<int>(maxLength);
}

BOOL TarsoFileReadAscii(const char* path, CString& text) {
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    ULONGLONG length = file.GetLength();
    if (length > 0x7FFFFFFE) {
        file.Close();
        return FALSE;
    }
    int n = static_cast<int>(length);
    char* buffer = text.GetBuffer(n + 1);
    UINT got = file.Read(buffer, static_cast<UINT>(n));
    buffer[got] = '\0';
    text.ReleaseBuffer(static_cast<int>(got));
    file.Close();
    return TRUE;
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
    for (const Standard& s : kStandards)
        if (raster.Width() == s.width && raster.Height() == s.height && std::fabs(raster.aspect - s.aspect) < 1e-6) {
            text = s.name;
            return 1;
        }
    text = "Custom";
    return 0;
}
