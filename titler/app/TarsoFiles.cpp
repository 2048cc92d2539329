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
