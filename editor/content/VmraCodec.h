// The editor's handle on the installed decompressor of the box's stream formats ('vmra', 'nbxl',
// 'YVU9'). One decompressor is opened for the whole process by the first object and closed when
// the last one goes; any part of the editor decodes a frame at a time through it.
#pragma once
#include <afxwin.h>

#include "vfw.h"

class VmraCodec {
public:
    VmraCodec();
    ~VmraCodec();
    VmraCodec(const VmraCodec&) = delete;
    VmraCodec& operator=(const VmraCodec&) = delete;

    // True when the decompressor decoded the frame; the output is left as it was otherwise.
    bool Decompress(BITMAPINFOHEADER* inHeader, void* inBits, BITMAPINFOHEADER* outHeader, void* outBits);

    // For inspection: objects alive and whether the decompressor is open.
    static int GetUserCount();
    static bool IsOpen();
};
