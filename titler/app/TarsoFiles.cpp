#include "app/TarsoFiles.h"

#include <windows.h>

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
