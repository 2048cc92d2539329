#include "audio/CdDevice.h"

#include "plat/IniFile.h"

BOOL CdDevice::MediaPresent() { return plat::BenchSetting("CD", "Disc").empty() ? FALSE : TRUE; }

CString CdDevice::GetLabel() { return CString(plat::BenchSetting("CD", "Label").c_str()); }

CString CdDevice::GetSerial() { return CString(plat::BenchSetting("CD", "Serial").c_str()); }

CdDevice* GetCdDevice() {
    static CdDevice device;
    return &device;
}
