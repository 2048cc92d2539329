#include "audio/CdDevice.h"

#include <windows.h>

#include "plat/IniFile.h"

BOOL CdDevice::MediaPresent() { return plat::BenchSetting("CD", "Disc").empty() ? FALSE : TRUE; }

CString CdDevice::GetLabel() { return CString(plat::BenchSetting("CD", "Label").c_str()); }

CString CdDevice::GetSerial() { return CString(plat::BenchSetting("CD", "Serial").c_str()); }

CString CdDevice::FindCdDrive(int& index) {
    int counted = 0;
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        const char root[4] = {letter, ':', '\\', 0};
        if (::GetDriveTypeA(root) != DRIVE_CDROM)
            continue;
        if (counted++ == index) {
            index++;
            return CString(letter);
        }
    }
    index = -1;
    return CString();
}

CString GetVolumeLabel(const CString& root) {
    char label[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationA(root, label, sizeof label, NULL, NULL, NULL, NULL, 0))
        return CString();
    return CString(label);
}

CdDevice* GetCdDevice() {
    static CdDevice device;
    return &device;
}
