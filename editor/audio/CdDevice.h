// The program's CD drive and whether a disc is in it. The drive's state is the bench's [CD]
// section: Disc names the disc's contents when one is in (empty: none), Label and Serial name it.
#pragma once
#include <afx.h>

class CdDevice {
public:
    CdDevice() = default;
    // Whether a disc is in the drive (read again on every call).
    BOOL MediaPresent();
    CString GetLabel();
    CString GetSerial();
};

// The program's one CD device.
CdDevice* GetCdDevice();
