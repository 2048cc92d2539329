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
    // The letter of the index-th CD-ROM drive from A to Z (counted from 0), the index moved on by
    // one; after the last one an empty text and the index -1.
    static CString FindCdDrive(int& index);
};

// The volume label of the drive of a root path ("D:\"); empty when it has none or no disc.
CString GetVolumeLabel(const CString& root);

// The program's one CD device.
CdDevice* GetCdDevice();
